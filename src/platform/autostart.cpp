#include "platform/autostart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// `text` as a string value of a desktop entry: the escapes its readers
// undo, so the value is the path byte for byte.
std::string StringValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string AutostartFilePath()
{
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    return base + "/autostart/tavrel32.desktop";
}

std::string ExecArgument(const std::string& path)
{
    bool plain = !path.empty();
    for (unsigned char c : path)
        if (!(std::isalnum(c) || std::strchr("/._-+,:@", c)))
            plain = false;
    std::string quoted;
    if (plain) {
        quoted = path;
    } else {
        // Inside double quotes `"`, backquote, `$` and backslash take a
        // backslash.
        quoted = "\"";
        for (char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // Then the file's own string escapes, which also keep a tab or a line
    // break from ending the value; `%` would start a field code.
    std::string out;
    for (char c : StringValue(quoted)) {
        if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

bool IsAutostartEnabled()
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(AutostartFilePath())));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

bool SetAutostart(bool on, const std::string& programPath, std::string* error)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(AutostartFilePath()));
    if (!on) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = "cannot remove " + AutostartFilePath();
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = "cannot create the folder of " + AutostartFilePath();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString().toStdString();
        return false;
    }
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tavrel 32\n"
                             "Comment=Changes the desktop wallpaper\n"
                             "Exec=" +
                             ExecArgument(programPath) +
                             "\n"
                             // Once the program is removed the session skips
                             // the entry instead of failing at every login.
                             "TryExec=" +
                             StringValue(programPath) +
                             "\n"
                             "Icon=tavrel32\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) {
        if (error)
            *error = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace platform

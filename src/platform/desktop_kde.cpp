// KDE Plasma: the shell runs a script of ours that sets every desktop's
// wallpaper plugin and its settings. The picture's name ends up inside a
// JavaScript string, so it is percent-encoded into a URI and then escaped as
// a string literal: no file name can change what the script does.

#include "platform/desktop_backends.h"
#include "platform/desktopcolor.h"
#include "platform/shownfile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <cstdio>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
constexpr int kTimeoutMs = 10000;

// Values of QtQuick's Image.fillMode, which the image plugin stores.
enum FillMode { kStretch = 0, kFit = 1, kCrop = 2, kTile = 3, kPad = 6 };

QString ColorText(uint32_t color)
{
    return QString::fromStdString(DesktopColorHex(color));
}

// A file:// URI made from the path's bytes; going through QString first
// would lose bytes that are not UTF-8.
QString FileUriFromBytes(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
}

// A JavaScript string literal, escaped as JSON escapes it, plus the two line
// separators that end a line in older JavaScript.
QString JsString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0x7f) {
                out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(c), 4, 16, QChar('0'));
            } else {
                out += ch;
            }
        }
    }
    out += QChar('"');
    return out;
}

class CKdeDesktop : public DesktopBackend {
public:
    std::string Name() const override { return "kde"; }

    bool Show(const DesktopPicture& picture, std::string* error) override
    {
        std::string why;
        // Plasma turns the URI back into text, so the name must be UTF-8.
        std::optional<std::string> shown = m_Shown.Prepare(picture.path, &why, ShownName::Utf8);
        if (!shown)
            return Fail(error, why);
        const QString color = JsString(ColorText(picture.color));
        QString body;
        if (shown->empty()) {
            // No picture: the plain-colour plugin shows the desktop colour.
            body = QStringLiteral("    d.wallpaperPlugin = \"org.kde.color\";\n"
                                  "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.color\", "
                                  "\"General\"];\n"
                                  "    d.writeConfig(\"Color\", %1);\n")
                       .arg(color);
        } else {
            const int fill = picture.tile                     ? kTile
                             : picture.style == kStyleStretch ? kStretch
                             : picture.style == kStyleFit     ? kFit
                             : picture.style == kStyleFill    ? kCrop
                                                              : kPad;
            body = QStringLiteral("    d.wallpaperPlugin = \"org.kde.image\";\n"
                                  "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", "
                                  "\"General\"];\n"
                                  "    d.writeConfig(\"Color\", %1);\n"
                                  "    d.writeConfig(\"FillMode\", %2);\n"
                                  "    d.writeConfig(\"Image\", %3);\n")
                       .arg(color)
                       .arg(fill)
                       .arg(JsString(FileUriFromBytes(*shown)));
        }
        if (!Run(body, &why)) {
            m_Shown.Abandon();
            return Fail(error, why);
        }
        m_Shown.Commit();
        return true;
    }

    bool SetBackgroundColor(uint32_t color, std::string* error) override
    {
        const QString body =
            QStringLiteral("    var plugin = d.wallpaperPlugin == \"org.kde.color\" ? "
                           "\"org.kde.color\" : \"org.kde.image\";\n"
                           "    d.currentConfigGroup = [\"Wallpaper\", plugin, \"General\"];\n"
                           "    d.writeConfig(\"Color\", %1);\n")
                .arg(JsString(ColorText(color)));
        std::string why;
        return Run(body, &why) || Fail(error, why);
    }

private:
    static bool Fail(std::string* error, const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Runs `body` once for each desktop `d`.
    static bool Run(const QString& body, std::string* why)
    {
        const QString script = QStringLiteral("var all = desktops();\n"
                                              "for (var i = 0; i < all.length; i++) {\n"
                                              "    var d = all[i];\n") +
                               body + QStringLiteral("}\n");
        QDBusMessage msg =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "evaluateScript");
        msg << script;
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(msg, QDBus::Block, kTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            *why = "KDE Plasma (plasmashell) is not running";
        else
            *why = "KDE Plasma refused the wallpaper: " + reply.errorMessage().toStdString();
        return false;
    }

    ShownFile m_Shown;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateKdeBackend()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<CKdeDesktop>();
}

} // namespace platform

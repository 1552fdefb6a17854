/*
 * Gathers the facts for the About box and turns them into display text. AboutText() ties it
 * together: it reads the memory figures and fills one translatable template with them, the build
 * stamp, the platform line, the picture library versions and the program version. A platform or
 * memory figure that cannot be read becomes a short error text, so the box still opens. The
 * parsers take their strings or file path as arguments and can run on other input than the live
 * system's.
 */
#include "about/aboutinfo.h"
#include "image/picture.h"

#include "platform/osinfo.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The information field's text: the name and version on one line, the
// notice, then the three fields. The version is the build's.
const char kAboutFormat[] =
    QT_TRANSLATE_NOOP("CAboutDlg", "Tavrel 32 Version %5\n"
                                   "Free software by the Tavrel 32 developers.\n"
                                   "Keeps your desktop fresh all day.\n"
                                   "\n"
                                   "Compile date: %1\n"
                                   "Platform: %2\n"
                                   "Pictures: %4\n"
                                   "\n"
                                   "%3");

} // namespace

QString FormatMegabytes(uint64_t bytes)
{
    const uint64_t whole = bytes / 1048576;
    // Dividing to kilobytes first keeps the product by 10 from overflowing. 16252928 bytes are
    // 15872 KB; 158720 / 1024 is 155, and its last digit 5 is the decimal of "15.5 MB".
    const uint64_t tenth = ((bytes / 1024) * 10 / 1024) % 10;
    return QStringLiteral("%1.%2 MB").arg(whole).arg(tenth);
}

QString FormatPlatform(const std::string& systemName, const std::string& kernelRelease)
{
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long patch = 0;
    // Set by %n to the number of characters read so far. %n does not count in sscanf's result,
    // which is why two conversions are enough. For "6.1.0-18-amd64" it becomes 3.
    int used = 0;
    // The release starts "major.minor", usually followed by ".patch" and a
    // distribution suffix ("6.1.0-18-amd64").
    if (kernelRelease.empty() ||
        std::sscanf(kernelRelease.c_str(), "%lu.%lu%n", &major, &minor, &used) < 2)
        return QCoreApplication::translate("CAboutDlg", "Error");
    // When the release ends after the minor number this index equals the length, where a
    // std::string holds a null character, so patch just stays 0.
    if (kernelRelease[static_cast<size_t>(used)] == '.')
        std::sscanf(kernelRelease.c_str() + used + 1, "%lu", &patch);
    const QString name = QString::fromUtf8(systemName.empty() ? std::string("Linux") : systemName);
    return QCoreApplication::translate("CAboutDlg", "%1 version %2.%3, Build %4")
        .arg(name)
        .arg(major)
        .arg(minor)
        .arg(patch);
}

QString FormatPlatform()
{
    return FormatPlatform(platform::OsPrettyName(), platform::KernelRelease());
}

std::optional<MemoryStatus> ReadMemoryStatus(const std::string& meminfoPath)
{
    std::ifstream in(meminfoPath);
    if (!in)
        return std::nullopt;
    MemoryStatus status;
    int found = 0;
    uint64_t memFree = 0;
    bool haveAvailable = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kb = 0;
        // The unit after the number is not read; the figure is taken as kilobytes, so 2048 becomes
        // 2097152 bytes. Lines without a word and a number are skipped.
        if (!(fields >> key >> kb))
            continue;
        const uint64_t bytes = kb * 1024;
        if (key == "MemTotal:") {
            status.totalPhys = bytes;
            ++found;
        } else if (key == "MemAvailable:") {
            status.availPhys = bytes;
            haveAvailable = true;
        } else if (key == "MemFree:") {
            memFree = bytes;
        } else if (key == "SwapTotal:") {
            status.totalSwap = bytes;
            ++found;
        } else if (key == "SwapFree:") {
            status.availSwap = bytes;
        }
    }
    // Only the two totals are counted. One of them is enough for a result, and the other then
    // stays 0.
    if (found == 0)
        return std::nullopt;
    // Kernels before 3.14 have no MemAvailable; free memory is the nearest.
    if (!haveAvailable)
        status.availPhys = memFree;
    return status;
}

QString FormatMemory(const MemoryStatus& s)
{
    return QCoreApplication::translate(
               "CAboutDlg",
               "Physical Memory:\n   Total: %1, Free: %2\nVirtual Memory:\n   Total: %3, "
               "Free: %4")
        .arg(FormatMegabytes(s.totalPhys), FormatMegabytes(s.availPhys),
             FormatMegabytes(s.totalSwap), FormatMegabytes(s.availSwap));
}

// The preprocessor fills in both macros when this source is compiled, so a build that does not
// recompile it keeps the earlier stamp.
QString CompileDate()
{
    // __DATE__ pads a one-digit day with a space: "Dec  8 2026".
    QString date = QString::fromLatin1(__DATE__).simplified();
    return date + QStringLiteral(", ") + QString::fromLatin1(__TIME__);
}

QString AboutText()
{
    const std::optional<MemoryStatus> memory = ReadMemoryStatus();
    const QString memoryText =
        memory ? FormatMemory(*memory) : QCoreApplication::translate("CAboutDlg", "Memory: Error");
    // One arg() call with all the values replaces the markers in a single pass, so a percent sign
    // and digit inside an inserted value, such as a system name, is not taken for another marker.
    // The values stand in marker order, %1 to %5, which differs from their order in the text.
    return QCoreApplication::translate("CAboutDlg", kAboutFormat)
        .arg(CompileDate(), FormatPlatform(), memoryText,
             QString::fromStdString(PictureLibraryVersions()), QStringLiteral(TAVREL32_VERSION));
}

QFont AboutTitleFont(bool haveArialBlack)
{
    QFont font;
    if (haveArialBlack) {
        font.setFamily(QStringLiteral("Arial Black"));
        font.setPixelSize(25);
        font.setWeight(QFont::Normal);
    } else {
        font.setFamily(QStringLiteral("Arial"));
        font.setPixelSize(31);
        // The heaviest weight there is; the font engine picks the boldest face.
        font.setWeight(static_cast<QFont::Weight>(1000));
    }
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

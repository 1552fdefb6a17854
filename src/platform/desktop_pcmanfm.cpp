// LXDE's pcmanfm and LXQt's pcmanfm-qt draw the wallpaper in their own
// desktop window over the root, and take a new one from a second run of the
// program that hands it to the running desktop. Neither takes a colour on
// its command line and both paint their own around a centred or fitted
// picture, so those and the plain colour are laid out at screen size first.

#include "platform/composedpicture.h"
#include "platform/desktop_backends.h"
#include "platform/desktopcommand.h"
#include "platform/desktopwindow.h"
#include "platform/shownfile.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace platform {

namespace {

struct Program {
    const char* name;    // as in TAVREL32_DESKTOP
    const char* command; // the program run
    bool joinedOptions;  // "--set-wallpaper=FILE" instead of "--set-wallpaper FILE"
    // Its name for a picture that covers the screen keeping its shape;
    // null when it takes none from its command line (pcmanfm-qt 1.2 lists
    // "zoom" there but keeps its previous mode), and such a picture is laid
    // out at screen size too.
    const char* fillMode;
};

constexpr Program kPcmanfm{"pcmanfm", "pcmanfm", true, "crop"};
constexpr Program kPcmanfmQt{"pcmanfm-qt", "pcmanfm-qt", false, nullptr};

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

class CPcmanfmDesktop : public DesktopBackend {
public:
    explicit CPcmanfmDesktop(const Program& p) : m_Program(p) {}

    std::string Name() const override { return m_Program.name; }

    bool Show(const DesktopPicture& picture, std::string* error) override
    {
        // Without its desktop running, a second pcmanfm would become the
        // desktop's stand-in and only show an error box; the root window is
        // what the screen shows then.
        const std::optional<DesktopWindowInfo> window = FindDesktopWindow();
        if (!window || window->program != m_Program.command) {
            if (!m_Root)
                m_Root = CreateX11RootBackend();
            if (!m_Root)
                return Fail(error,
                            std::string("the desktop of ") + m_Program.command + " is not running");
            return m_Root->Show(picture, error);
        }
        std::string why;
        std::string source = picture.path;
        const bool fill = !picture.tile && picture.style == kStyleFill;
        QString mode = picture.tile                     ? QStringLiteral("tile")
                       : picture.style == kStyleStretch ? QStringLiteral("stretch")
                       : fill && m_Program.fillMode     ? QString::fromLatin1(m_Program.fillMode)
                                                        : QStringLiteral("center");
        if (!CoversTheScreen(picture) || (fill && !m_Program.fillMode)) {
            // Laid out at screen size it shows one to one. A fitted one is
            // still handed over as fitted, so it stays whole, and a filled
            // one as stretched, so it still covers the screen, should the
            // screen change.
            const bool any = !picture.path.empty();
            std::optional<std::string> composed = ComposeCentredForScreen(picture, &why);
            if (!composed)
                return Fail(error, why);
            source = *composed;
            mode = any && !picture.tile && picture.style == kStyleFit ? QStringLiteral("fit")
                   : any && fill                                      ? QStringLiteral("stretch")
                                                                      : QStringLiteral("center");
        }
        // Both keep the name as text in their settings.
        std::optional<std::string> shown = m_Shown.Prepare(source, &why, ShownName::Utf8);
        if (!shown)
            return Fail(error, why);
        const QString file = QFile::decodeName(QByteArray::fromStdString(*shown));
        QStringList args;
        if (m_Program.joinedOptions)
            args << QStringLiteral("--set-wallpaper=") + file
                 << QStringLiteral("--wallpaper-mode=") + mode;
        else
            args << QStringLiteral("--set-wallpaper") << file << QStringLiteral("--wallpaper-mode")
                 << mode;
        if (!Run(args, &why)) {
            m_Shown.Abandon();
            return Fail(error, why);
        }
        m_Shown.Commit();
        // The desktop has its own name for the laid-out picture.
        if (source != picture.path)
            ::unlink(source.c_str());
        m_Last = picture;
        m_HasLast = true;
        return true;
    }

    // The colour is part of the composed picture, which is laid out again.
    bool SetBackgroundColor(uint32_t color, std::string* error) override
    {
        if (!m_HasLast || CoversTheScreen(m_Last)) {
            m_Last.color = color;
            return true;
        }
        DesktopPicture again = m_Last;
        again.color = color;
        return Show(again, error);
    }

private:
    // Nothing of the desktop's own colour shows around the picture.
    static bool CoversTheScreen(const DesktopPicture& p)
    {
        return !p.path.empty() && (p.tile || p.style == kStyleStretch || p.style == kStyleFill);
    }

    bool Run(const QStringList& args, std::string* why) const
    {
        return RunDesktopCommand(QString::fromLatin1(m_Program.command), args, m_Program.command,
                                 why);
    }

    Program m_Program;
    std::unique_ptr<DesktopBackend> m_Root;
    ShownFile m_Shown;
    DesktopPicture m_Last;
    bool m_HasLast = false;
};

} // namespace

std::unique_ptr<DesktopBackend> CreatePcmanfmBackend()
{
    return std::make_unique<CPcmanfmDesktop>(kPcmanfm);
}

std::unique_ptr<DesktopBackend> CreatePcmanfmQtBackend()
{
    return std::make_unique<CPcmanfmDesktop>(kPcmanfmQt);
}

} // namespace platform

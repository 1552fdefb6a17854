// The About box: its texts, the choice between the two variants and the
// picture variant's title font and background.

#include "mainwndtest.h"

#include "about/aboutdlg.h"
#include "about/aboutinfo.h"
#include "app/commands.h"
#include "platform/osinfo.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace {

// A megabyte is 1048576 bytes here and one decimal is shown even when it is 0. One byte less than
// a megabyte is 0.999999, which rounding would turn into 1.0. The last row is 17179869184 bytes,
// more than 32 bits hold, so a narrower byte count would show up.
TEST(AboutText, FormatMegabytes)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0.0 MB"},
        {32ull * 1048576, "32.0 MB"},
        {31ull * 1048576 + 1048576 / 2, "31.5 MB"},
        // The decimal is cut, not rounded.
        {1048575, "0.9 MB"},
        {16ull * 1024 * 1048576, "16384.0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatMegabytes(bytes), QString::fromLatin1(text)) << bytes;
    // 15.5 * 1048576 is exactly 16252928, so the cast to an integer loses nothing.
    EXPECT_EQ(FormatMegabytes(static_cast<uint64_t>(15.5 * 1048576)), QStringLiteral("15.5 MB"));
}

// The first two numbers of the release give the version and the third the build:
// 6.7.11-200.fc39.x86_64 becomes 6.7 and Build 11. A missing third number reads as 0, and an empty
// system name becomes "Linux". A release without numbers makes the whole text "Error", even when
// the name is good.
TEST(AboutText, PlatformFromSystemNameAndKernel)
{
    const struct {
        const char* name;
        const char* release;
        const char* text;
    } cases[] = {
        {"Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64",
         "Debian GNU/Linux 12 (bookworm) version 6.1, Build 0"},
        {"Fedora Linux 39", "6.7.11-200.fc39.x86_64", "Fedora Linux 39 version 6.7, Build 11"},
        {"", "5.15", "Linux version 5.15, Build 0"},
        // The query failed, or answered nonsense.
        {"Debian", "", "Error"},
        {"Debian", "unknown", "Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPlatform(c.name, c.release), QString::fromUtf8(c.text)) << c.release;
    // The running system is named truly: never a Windows name.
    EXPECT_FALSE(FormatPlatform().contains(QStringLiteral("Windows")));
}

// The figures come from a file the test writes, so the result does not depend on the machine. They
// are in kB: 16384000 / 1024 is 16000.0 MB. Free physical memory is taken from MemAvailable, here
// 8000.0 MB, and not from the 1000 kB of MemFree. The virtual figures are those of the swap space
// alone.
TEST(AboutText, MemoryFromTheKernelsFigures)
{
    testenv::PrivateHome home;
    const std::string path = home.path() + "/meminfo";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "MemTotal:       16384000 kB\nMemFree:         1000 kB\n"
                           "MemAvailable:    8192000 kB\nSwapTotal:       2097152 kB\n"
                           "SwapFree:        1048576 kB\n";
    const auto status = ReadMemoryStatus(path);
    ASSERT_TRUE(status);
    EXPECT_EQ(FormatMemory(*status),
              QStringLiteral("Physical Memory:\n   Total: 16000.0 MB, Free: 8000.0 MB\n"
                             "Virtual Memory:\n   Total: 2048.0 MB, Free: 1024.0 MB"));
    // An old kernel without MemAvailable: free memory instead.
    std::ofstream(path) << "MemTotal: 2048 kB\nMemFree: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    EXPECT_EQ(ReadMemoryStatus(path)->availPhys, 1024u * 1024);
    EXPECT_FALSE(ReadMemoryStatus(home.path() + "/missing"));
}

TEST(AboutText, TheInformationFieldIsFilledIn)
{
    const QString text = AboutText();
    // The name and the build's version share the first line.
    EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Tavrel 32 Version " TAVREL32_VERSION));
    // "Dec 18 2026, 13:57:11"
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nCompile date: [A-Z][a-z]{2} \\d{1,2} \\d{4}, "
                                                  "\\d\\d:\\d\\d:\\d\\d\n"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // The expected text calls FormatPlatform() too, so the check holds on whichever system runs
    // it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nPlatform: ") + FormatPlatform() +
                              QStringLiteral("\nPictures: libwebp ")));
    // Each decoder with the version it runs with.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nPictures: libwebp \\d+\\.\\d+\\.\\d+, librsvg "
                                                  "\\d+\\.\\d+\\.\\d+, libavif [0-9.]+, libjxl "
                                                  "[0-9.]+, libheif [0-9.]+\n\n"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("Free: ") + text.section(QStringLiteral("Free: "), -1)));
    EXPECT_TRUE(text.contains(QStringLiteral("Physical Memory:\n   Total: ")));
}

// Arial Black is heavy by itself and is used at normal weight and 25 pixels. The substitute, plain
// Arial, is larger at 31 pixels and has to get its heaviness from a weight above QFont::Black.
TEST(AboutBox, TitleFontFollowsTheFontsAtHand)
{
    const QFont black = AboutTitleFont(true);
    EXPECT_EQ(black.family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(black.pixelSize(), 25);
    EXPECT_EQ(black.weight(), QFont::Normal);
    const QFont arial = AboutTitleFont(false);
    EXPECT_EQ(arial.family(), QStringLiteral("Arial"));
    EXPECT_EQ(arial.pixelSize(), 31);
    EXPECT_GT(arial.weight(), QFont::Black);
}

TEST(AboutBox, PictureVariantDrawsTitleOrFallsBackWithoutPicture)
{
    CAboutDlg withPicture(QStringLiteral("Tavrel"), QStringLiteral("32"));
    withPicture.show();
    // The position of m_Text is read further down, so the window has to be laid out and shown
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withPicture));
    EXPECT_EQ(withPicture.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(withPicture.BackgroundLoaded());
    EXPECT_EQ(withPicture.m_Text->textFormat(), Qt::PlainText);
    const QImage shot = withPicture.grab().toImage();
    // The title runs up the left edge: black and white pixels in the strip
    // the text leaves free.
    const int strip = withPicture.m_Text->geometry().left() - 4;
    bool black = false;
    bool white = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < strip; ++x) {
            const QRgb p = shot.pixel(x, y);
            // Near black and near white are enough, so smoothed glyph edges and small colour
            // differences do no harm. All three channels must agree: pure red has a red value of
            // 255 and would otherwise count as white.
            black = black || (qRed(p) < 30 && qGreen(p) < 30 && qBlue(p) < 30);
            white = white || (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235);
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);

    // Without its picture: the normal background, no vertical title.
    CAboutDlg plain(QStringLiteral("Tavrel"), QStringLiteral("32"), nullptr,
                    QStringLiteral(":/about/none.png"));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_FALSE(plain.BackgroundLoaded());
    const QImage bare = plain.grab().toImage();
    const QColor window = plain.palette().color(QPalette::Window);
    // Column 2 lies at the left edge, where the title would run; each sampled row must have
    // exactly the window colour.
    for (int y = 0; y < bare.height(); y += 7)
        EXPECT_EQ(QColor(bare.pixel(2, y)), window) << y;
}

class AboutCommandTest : public MainWindowTest {
protected:
    // Runs command 32771 and answers the box it opens; its object name.
    QString OpenedBox(std::function<void(QDialog*)> inside = {})
    {
        QString name;
        // The command opens a modal box and returns only when that is closed, so the look inside
        // has to be queued first: the timer fires in the box's own event loop. An empty name as
        // the result means that no modal dialog was found.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            name = box->objectName();
            if (inside)
                inside(box);
            // Without this the box would stay open and OnCommand would not return.
            box->accept();
        });
        dlg->OnCommand(cmd::About);
        return name;
    }
};

// The picture variant needs three things at once: more than 4 bits per pixel, a setting other than
// 0 and a system that is not too old. UseBmpAboutDlg is asked directly, and the object name of the
// opened box shows that the command follows it.
TEST_F(AboutCommandTest, ChoosesTheVariantByDisplaySettingAndSystem)
{
    Start();
    EXPECT_TRUE(dlg->UseBmpAboutDlg(24));
    EXPECT_TRUE(dlg->UseBmpAboutDlg(8));
    // 16 colours.
    EXPECT_FALSE(dlg->UseBmpAboutDlg(4));
    EXPECT_EQ(OpenedBox(), QStringLiteral("aboutDlg"));

    dlg->Settings().ShowBmpAboutDlg = 0;
    EXPECT_FALSE(dlg->UseBmpAboutDlg(24));
    // The box's widgets are looked at inside the callback, while it is open; the tooltips are
    // carried out in this string and compared afterwards.
    QString tips;
    EXPECT_EQ(
        OpenedBox([&](QDialog* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("About Tavrel 32"));
            tips = box->findChild<QPushButton*>(QStringLiteral("okButton"))->toolTip() + u'|' +
                   box->findChild<QPushButton*>(QStringLiteral("creditsButton"))->toolTip();
            EXPECT_FALSE(box->findChild<QLabel*>(QStringLiteral("aboutText"))->toolTip().isEmpty());
            EXPECT_FALSE(box->findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
        }),
        QStringLiteral("plainAboutDlg"));
    EXPECT_EQ(tips, QStringLiteral("Dismiss Dialog|Display Program Credits"));

    // An old system: the plain box whatever the setting says.
    dlg->Settings().ShowBmpAboutDlg = 1;
    platform::SetOsVersionOverride(351);
    EXPECT_FALSE(dlg->UseBmpAboutDlg(24));
    // The override holds for the whole process, so later tests would see the old system if it were
    // not taken back with -1.
    platform::SetOsVersionOverride(-1);
}

} // namespace

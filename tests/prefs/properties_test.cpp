// The Properties sheet: the thumbnail's loading, fitting and drawing, and
// the Properties command with the entry's options in and out.

#include "app/commands.h"
#include "image/imagelib.h"
#include "list/imageprobe.h"
#include "listui/keepselectionedit.h"
#include "mainwndtest.h"
#include "modalanswerer.h"
#include "prefs/bmppages.h"
#include "prefs/thumbnail.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using testenv::ModalAnswerer;

namespace {

// The temporary folder is a private one, so that a "cwp" file left behind
// shows.
class ThumbnailTest : public ::testing::Test {
protected:
    ThumbnailTest()
    {
        const char* old = std::getenv("TMPDIR");
        m_Had = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TMPDIR", m_Temp.path().c_str(), 1);
    }
    ~ThumbnailTest() override
    {
        if (m_Had)
            setenv("TMPDIR", m_Old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    int TempFiles() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_Temp.path()))
            n += e.path().filename().string().find("cwp") != std::string::npos ? 1 : 0;
        return n;
    }
    std::string Solid(const std::string& name, int w, int h, QRgb rgb, const char* format)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(rgb);
        const std::string path = m_Files.file(name);
        EXPECT_TRUE(img.save(QString::fromStdString(path), format));
        return path;
    }

    testenv::TempDir m_Files;

private:
    testenv::TempDir m_Temp;
    bool m_Had = false;
    std::string m_Old;
};

TEST(ThumbnailGeometry, FitsWithoutEverEnlarging)
{
    const QRect r(10, 20, 192, 144);
    struct Case {
        int wi, hi;
        QSize drawn;
    } cases[] = {
        {100, 50, {100, 50}},     // 1:1
        {192, 144, {192, 144}},   // exactly the frame
        {384, 144, {192, 72}},    // 2 Wf x Hf: Wf x Hf/2
        {100, 400, {36, 144}},    // tall: Hf x Wi / Hi wide
        {6000, 4000, {192, 128}}, // a camera picture
        {1000, 1, {192, 0}},      // a line keeps its proportion
    };
    for (const Case& c : cases) {
        const QRect d = FitThumbnail(c.wi, c.hi, r);
        EXPECT_EQ(d.topLeft(), r.topLeft());
        EXPECT_EQ(d.size(), c.drawn) << c.wi << "x" << c.hi;
    }
}

TEST_F(ThumbnailTest, ConvertedPicturesLoadAndLeaveNoTemporaryFile)
{
    struct Case {
        const char* name;
        const char* format;
        int type;
    } cases[] = {{"p.jpg", "JPG", kImageTypeJpeg},
                 {"p.png", "PNG", kImageTypePng},
                 {"p.bmp", "BMP", kImageTypeBmp},
                 {"p0.bmp", "BMP", kImageTypeUnknown}};
    for (const Case& c : cases) {
        const std::string path = Solid(c.name, 400, 100, qRgb(0, 0, 255), c.format);
        const ThumbnailLoad load = LoadThumbnail(path, c.type, 0, QSize(192, 144));
        EXPECT_TRUE(load.conversionError.isEmpty()) << c.name;
        ASSERT_TRUE(load.thumbnail.loaded) << c.name;
        EXPECT_EQ(load.thumbnail.width, 400);
        EXPECT_EQ(load.thumbnail.height, 100);
        EXPECT_EQ(load.thumbnail.image.size(), QSize(192, 48));
        EXPECT_EQ(TempFiles(), 0) << c.name;
        // The picture itself is never removed.
        EXPECT_TRUE(std::filesystem::exists(path)) << c.name;
    }
    const std::string gif = testenv::DataPath("engine/quad.gif");
    EXPECT_TRUE(LoadThumbnail(gif, kImageTypeGif, 0, QSize(192, 144)).thumbnail.loaded);
    EXPECT_EQ(TempFiles(), 0);

    // The newer formats, their top left quarter red as in every quad fixture.
    const std::pair<const char*, int> newer[] = {{"quad.webp", kImageTypeWebp},
                                                 {"quad.svg", kImageTypeSvg},
                                                 {"quad.avif", kImageTypeAvif},
                                                 {"quad.jxl", kImageTypeJxl},
                                                 {"quad.heic", kImageTypeHeif}};
    for (const auto& [name, type] : newer) {
        SCOPED_TRACE(name);
        const ThumbnailLoad load = LoadThumbnail(testenv::DataPath(std::string("engine/") + name),
                                                 type, 0, QSize(192, 144));
        EXPECT_TRUE(load.conversionError.isEmpty());
        ASSERT_TRUE(load.thumbnail.loaded);
        EXPECT_EQ(load.thumbnail.width, 40);
        EXPECT_EQ(load.thumbnail.height, 30);
        const QRgb corner = load.thumbnail.image.pixel(2, 2);
        EXPECT_GT(qRed(corner), 200);
        EXPECT_LT(qGreen(corner), 60);
        EXPECT_EQ(TempFiles(), 0);
    }
    // A transparent picture shows the colour it is given: the entry's.
    const ThumbnailLoad logo = LoadThumbnail(testenv::DataPath("engine/logo.png"), kImageTypePng, 0,
                                             QSize(192, 144), 0x00ff00);
    ASSERT_TRUE(logo.thumbnail.loaded);
    EXPECT_EQ(logo.thumbnail.image.pixel(0, 0) & 0xffffff, 0x00ff00u);
}

TEST_F(ThumbnailTest, FailuresGiveNoThumbnailAndOnlyConversionsAMessage)
{
    const std::string junk = m_Files.file("junk");
    ASSERT_TRUE(testenv::WriteFile(junk, std::string(4096, 'x')));
    struct Case {
        int type;
        const char* message;
    } cases[] = {{kImageTypeJpeg, "Unable to convert JPEG image"},
                 {kImageTypeGif, "Unable to convert GIF image"},
                 {kImageTypePng, "Unable to convert PNG image"},
                 {kImageTypeWebp, "Unable to convert WebP image"},
                 {kImageTypeSvg, "Unable to convert SVG image"},
                 {kImageTypeAvif, "Unable to convert AVIF image"},
                 {kImageTypeJxl, "Unable to convert JPEG XL image"},
                 {kImageTypeHeif, "Unable to convert HEIF image"},
                 {kImageTypeBmp, ""},
                 {kImageTypeUnknown, ""}};
    for (const Case& c : cases) {
        const ThumbnailLoad load = LoadThumbnail(junk, c.type, 2, QSize(192, 144));
        EXPECT_FALSE(load.thumbnail.loaded);
        EXPECT_EQ(load.conversionError, QString::fromLatin1(c.message));
        EXPECT_EQ(TempFiles(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(junk));
    EXPECT_FALSE(LoadThumbnail(m_Files.file("gone.bmp"), kImageTypeBmp, 0, QSize(192, 144))
                     .thumbnail.loaded);
}

TEST_F(ThumbnailTest, APictureOverThePixelLimitIsUnavailable)
{
    const std::string bmp = Solid("big.bmp", 100, 50, qRgb(1, 2, 3), "BMP");
    const std::string png = Solid("big.png", 100, 50, qRgb(1, 2, 3), "PNG");
    const uint64_t limit = GetImagePixelLimit();
    SetImagePixelLimit(4999);
    const ThumbnailLoad fromBmp = LoadThumbnail(bmp, kImageTypeBmp, 0, QSize(192, 144));
    const ThumbnailLoad fromPng = LoadThumbnail(png, kImageTypePng, 0, QSize(192, 144));
    SetImagePixelLimit(limit);
    EXPECT_FALSE(fromBmp.thumbnail.loaded);
    EXPECT_FALSE(fromPng.thumbnail.loaded);
    EXPECT_EQ(fromPng.conversionError, QStringLiteral("Unable to convert PNG image"));
    EXPECT_EQ(TempFiles(), 0);
}

// The page drawn offscreen, read back pixel by pixel.
QImage PaintedPage(CPropPageBmpInfo& page)
{
    page.EnsureCreated();
    page.resize(page.sizeHint().expandedTo(QSize(400, 300)));
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    return page.grab().toImage();
}

TEST_F(ThumbnailTest, ASmallPictureIsDrawnOneToOneInsideItsBorder)
{
    CWallpaperEntry entry(Solid("small.bmp", 100, 50, qRgb(0, 200, 0), "BMP"));
    CPropPageBmpInfo page;
    page.SetEntry(entry, 0, nullptr);
    const QImage img = PaintedPage(page);
    const QRect r = page.TargetRect();
    const int l = r.left(), t = r.top();
    const QRgb green = qRgb(0, 200, 0), black = qRgb(0, 0, 0);
    EXPECT_EQ(img.pixel(l, t), green);
    EXPECT_EQ(img.pixel(l + 99, t + 49), green);
    // The black line runs right around the 100 x 50 pixels, not the frame.
    EXPECT_EQ(img.pixel(l - 1, t - 1), black);
    EXPECT_EQ(img.pixel(l + 100, t + 20), black);
    EXPECT_EQ(img.pixel(l + 50, t + 50), black);
    EXPECT_EQ(img.pixel(l + 100, t + 50), black);
    EXPECT_NE(img.pixel(l + 101, t + 20), green);
    EXPECT_NE(img.pixel(l + 120, t + 20), black);
}

TEST_F(ThumbnailTest, AWidePictureIsShrunkToTheFrameWidth)
{
    const int wf = CPropPageBmpInfo::kFrameWidth, hf = CPropPageBmpInfo::kFrameHeight;
    CWallpaperEntry entry(Solid("wide.png", 2 * wf, hf, qRgb(200, 0, 0), "PNG"));
    CPropPageBmpInfo page;
    page.SetEntry(entry, 0, nullptr);
    const QImage img = PaintedPage(page);
    const QRect r = page.TargetRect();
    EXPECT_EQ(img.pixel(r.left() + wf - 1, r.top() + hf / 2 - 1), qRgb(200, 0, 0));
    EXPECT_EQ(img.pixel(r.left() + wf, r.top()), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(r.left(), r.top() + hf / 2), qRgb(0, 0, 0));
}

TEST_F(ThumbnailTest, AnUnreadablePictureShowsTheRedBox)
{
    CWallpaperEntry entry;
    entry.m_Path = m_Files.file("missing.bmp");
    entry.m_ImageType = kImageTypeBmp;
    entry.m_Width = 640;
    entry.m_Height = 480;
    entry.m_BitsPerPixel = 8;
    entry.m_Size = 1234;
    CPropPageBmpInfo page;
    page.SetEntry(entry, 0, nullptr);
    const QImage img = PaintedPage(page);
    const QRect inner = page.TargetRect().adjusted(10, 10, -10, -10);
    // Outline and diagonal are red, the inside is white.
    EXPECT_EQ(img.pixel(inner.left(), inner.center().y()), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(inner.center()), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(inner.left() + 20, inner.top() + 5), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(page.TargetRect().left() - 1, page.TargetRect().top() - 1), qRgb(0, 0, 0));
    // The fields come from the entry all the same, caret at the start.
    auto* resolution = page.findChild<CKeepSelectionEdit*>(QStringLiteral("resolutionField"));
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->text(), QStringLiteral("640 x 480 x 8bpp"));
    EXPECT_EQ(resolution->cursorPosition(), 0);
    EXPECT_EQ(page.findChild<CKeepSelectionEdit*>(QStringLiteral("sizeField"))->text(),
              QStringLiteral("1234 bytes"));
    auto* name = page.findChild<CKeepSelectionEdit*>(QStringLiteral("fileNameField"));
    EXPECT_EQ(name->text(), QString::fromStdString(entry.m_Path));
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->cursorPosition(), 0);
}

// Fit and Fill beside the four modes: each mode shows its button and reads
// back from it, and no two controls of the page share a mnemonic.
TEST(PropertiesOptions, FitAndFillAreModesFourAndFive)
{
    const char* buttons[] = {"neverTileButton",     "alwaysTileButton", "defaultTileButton",
                             "scaleToScreenButton", "fitButton",        "fillButton"};
    for (int mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        CPropPageBmpOptions page;
        page.m_TileMode = mode;
        page.EnsureCreated();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(page.findChild<QRadioButton*>(QString::fromLatin1(buttons[i]))->isChecked(),
                      i == mode);
        page.OnOK();
        EXPECT_EQ(page.m_TileMode, mode);
        page.findChild<QRadioButton*>(QString::fromLatin1(buttons[5 - mode]))->click();
        page.OnOK();
        EXPECT_EQ(page.m_TileMode, 5 - mode);
    }
    CPropPageBmpOptions page;
    page.EnsureCreated();
    EXPECT_EQ(page.findChild<QRadioButton*>(QStringLiteral("fitButton"))->text(),
              QStringLiteral("F&it"));
    EXPECT_EQ(page.findChild<QRadioButton*>(QStringLiteral("fillButton"))->text(),
              QStringLiteral("Fi&ll"));
    std::vector<char> letters = Mnemonics(&page);
    EXPECT_EQ(letters.size(), 10u);
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(std::adjacent_find(letters.begin(), letters.end()), letters.end())
        << std::string(letters.begin(), letters.end());
}

// ---- the command ----

class PropertiesCommand : public MainWindowTest {
protected:
    void SetUp() override
    {
        Start();
        SetList({Picture("a.bmp"), Picture("b.bmp")});
        CWallpaperEntry& e = dlg->List().GetAt(0);
        e.m_TileMode = kTileScale;
        e.m_BkColor = 0x112233;
        e.m_UseDefaultBkColor = 0;
        dlg->List().m_Modified = 0;
        Select({0});
    }
    const CWallpaperEntry& Entry() { return dlg->List().GetAt(0); }
};

TEST_F(PropertiesCommand, OkWithoutTheOptionsTabKeepsTheEntry)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(sheet->findChild<QRadioButton*>(QStringLiteral("alwaysTileButton")), nullptr);
        auto* info = sheet->findChild<CPropPageBmpInfo*>();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->GetThumbnail().loaded);
        sheet->accept();
    });
    dlg->OnCommand(cmd::Properties);
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(Entry().m_TileMode, kTileScale);
    EXPECT_EQ(Entry().m_BkColor, 0x112233u);
    EXPECT_EQ(Entry().m_UseDefaultBkColor, 0);
    EXPECT_EQ(dlg->List().m_Modified, 1);
}

TEST_F(PropertiesCommand, FillChosenOnTheOptionsPageIsTheEntrysMode)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        sheet->findChild<QRadioButton*>(QStringLiteral("fillButton"))->click();
        sheet->accept();
    });
    dlg->OnCommand(cmd::Properties);
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(Entry().m_TileMode, kTileFill);
}

TEST_F(PropertiesCommand, CancelStillMarksTheListModified)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        sheet->findChild<QRadioButton*>(QStringLiteral("alwaysTileButton"))->click();
        sheet->reject();
    });
    dlg->OnCommand(cmd::Properties);
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(Entry().m_TileMode, kTileScale);
    EXPECT_EQ(dlg->List().m_Modified, 1);
}

TEST_F(PropertiesCommand, ChangeThenDefaultAgainKeepsTheChosenColour)
{
    for (bool defaultAgain : {false, true}) {
        ModalAnswerer answers;
        answers.Then([](QWidget* w) {
            auto* sheet = qobject_cast<CPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->SetActivePage(1));
            EXPECT_TRUE(sheet->findChild<QRadioButton*>(QStringLiteral("scaleToScreenButton"))
                            ->isChecked());
            sheet->findChild<QCheckBox*>(QStringLiteral("defaultColorBox"))->setChecked(true);
            // Queued: the answerer's timer does not fire again inside its own call.
            QMetaObject::invokeMethod(
                sheet->findChild<QPushButton*>(QStringLiteral("changeColorButton")),
                &QPushButton::click, Qt::QueuedConnection);
        });
        answers.Then([](QWidget* w) {
            auto* chooser = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            // The chooser starts at the entry's colour, not the default shown.
            EXPECT_EQ(chooser->currentColor(), QColor(0x33, 0x22, 0x11));
            chooser->setCurrentColor(QColor(1, 2, 3));
            chooser->accept();
        });
        answers.Then([defaultAgain](QWidget* w) {
            auto* sheet = qobject_cast<CPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            auto* box = sheet->findChild<QCheckBox*>(QStringLiteral("defaultColorBox"));
            EXPECT_FALSE(box->isChecked());
            if (defaultAgain)
                box->setChecked(true);
            sheet->findChild<QRadioButton*>(QStringLiteral("neverTileButton"))->click();
            sheet->accept();
        });
        dlg->OnCommand(cmd::Properties);
        EXPECT_EQ(answers.Pending(), 0u);
        EXPECT_EQ(Entry().m_BkColor, 0x030201u);
        EXPECT_EQ(Entry().m_UseDefaultBkColor, defaultAgain ? 1 : 0);
        EXPECT_EQ(Entry().m_TileMode, kTileNever);
        dlg->List().GetAt(0).m_BkColor = 0x112233;
        dlg->List().GetAt(0).m_TileMode = kTileScale;
    }
}

TEST_F(PropertiesCommand, AFailedConversionIsReportedAndTheSheetStillOpens)
{
    testenv::TempDir temp;
    setenv("TMPDIR", temp.path().c_str(), 1);
    const std::string junk = home.path() + "/pictures/junk.jpg";
    ASSERT_TRUE(testenv::WriteFile(junk, "not a picture"));
    CWallpaperEntry& e = dlg->List().GetAt(1);
    e.m_Path = junk;
    e.m_ImageType = kImageTypeJpeg;
    Select({1});
    ModalAnswerer answers;
    answers.Press(QMessageBox::Ok);
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->findChild<CPropPageBmpInfo*>()->GetThumbnail().loaded);
        sheet->reject();
    });
    dlg->OnCommand(cmd::Properties);
    unsetenv("TMPDIR");
    EXPECT_EQ(answers.Pending(), 0u);
    ASSERT_GE(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(answers.Seen()[0].text, QStringLiteral("Unable to convert JPEG image"));
    EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    EXPECT_TRUE(std::filesystem::exists(junk));
}

TEST_F(PropertiesCommand, TwoSelectedRowsDoNothing)
{
    Select({0, 1});
    ModalAnswerer answers;
    QTest::keyClick(dlg.get(), Qt::Key_Return, Qt::AltModifier);
    dlg->OnCommand(cmd::Properties);
    QTest::qWait(50);
    EXPECT_TRUE(answers.Seen().empty());
    EXPECT_EQ(dlg->List().m_Modified, 0);
}

} // namespace

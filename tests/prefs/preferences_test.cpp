// The Preferences sheet: its pages alone, and the Preferences command of the
// main window with its copies in and out.

#include "app/commands.h"
#include "engine/applier.h"
#include "mainwndtest.h"
#include "modalanswerer.h"
#include "platform/autostart.h"
#include "prefs/colorswatch.h"
#include "prefs/hotkeyfield.h"
#include "prefs/prefpages.h"
#include "prefs/updownedit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

using testenv::ModalAnswerer;

namespace {

template <class T> T* Find(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

struct IntervalCase {
    const char *hours, *minutes, *seconds;
    const char* message; // empty: accepted
    const char* focus;
    int timeout;
};

class IntervalTest : public ::testing::TestWithParam<IntervalCase> {};

// OK while the Options page is current runs the same check as leaving it.
TEST_P(IntervalTest, OkChecksTheFieldsInOrder)
{
    const IntervalCase& c = GetParam();
    CPropertySheet sheet(QStringLiteral("Preferences"));
    auto* view = new CPropPageOptions;
    auto* options = new CPropPageWallpaperOpts;
    options->m_Timeout = 1800;
    sheet.AddPage(view);
    sheet.AddPage(options);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.SetActivePage(1));
    Find<CUpDownEdit>(options, "hoursEdit")->SetText(QString::fromLatin1(c.hours));
    Find<CUpDownEdit>(options, "minutesEdit")->SetText(QString::fromLatin1(c.minutes));
    Find<CUpDownEdit>(options, "secondsEdit")->SetText(QString::fromLatin1(c.seconds));

    ModalAnswerer answers;
    QString focused;
    if (*c.message)
        answers.Press(QMessageBox::Ok);
    sheet.accept();
    // The focus the sheet's window has (or gets back when it is active).
    for (QWidget* w = sheet.focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<CUpDownEdit*>(w))
            focused = w->objectName();

    if (*c.message) {
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_EQ(answers.Seen()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Information);
        EXPECT_EQ(answers.Seen()[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.ActiveIndex(), 1);
        EXPECT_EQ(focused, QString::fromLatin1(c.focus));
        EXPECT_EQ(options->m_Timeout, 1800);
    } else {
        EXPECT_TRUE(answers.Seen().empty());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(options->m_Timeout, c.timeout);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalTest,
    ::testing::Values(
        IntervalCase{"0", "0", "0", "There must be at least one second between wallpaper changes",
                     "secondsEdit", 0},
        IntervalCase{"24", "0", "0", "The valid range for hours is 0 through 23", "hoursEdit", 0},
        IntervalCase{"0", "-1", "0", "The valid range for minutes is 0 through 59", "minutesEdit",
                     0},
        IntervalCase{"0", "0", "60", "The valid range for seconds is 0 through 59", "secondsEdit",
                     0},
        // The first failing check wins.
        IntervalCase{"99", "-1", "x", "The valid range for hours is 0 through 23", "hoursEdit", 0},
        // Letters count as 0; so do they after digits are gone.
        IntervalCase{"0", "0", "abc", "There must be at least one second between wallpaper changes",
                     "secondsEdit", 0},
        IntervalCase{"0", "5", "abc", "", "", 300}, IntervalCase{"0", "0", "1", "", "", 1},
        IntervalCase{" 2x", "+3", "04", "", "", 2 * 3600 + 3 * 60 + 4},
        IntervalCase{"23", "59", "59", "", "", 86399}));

TEST(PreferencesPages, LeavingTheOptionsPageWithABadIntervalKeepsItCurrent)
{
    CPropertySheet sheet(QStringLiteral("Preferences"));
    auto* options = new CPropPageWallpaperOpts;
    options->m_Timeout = 60;
    sheet.AddPage(options);
    sheet.AddPage(new CPropPageJpeg);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    Find<CUpDownEdit>(options, "minutesEdit")->SetText(QStringLiteral("0"));
    ModalAnswerer answers;
    answers.Press(QMessageBox::Ok);
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(Find<QTabWidget>(&sheet, "sheetTabs")->currentIndex(), 0);
    ASSERT_EQ(answers.Seen().size(), 1u);
    Find<CUpDownEdit>(options, "secondsEdit")->SetText(QStringLiteral("7"));
    EXPECT_TRUE(sheet.SetActivePage(1));
}

TEST(PreferencesPages, UpDownWrapsAtBothEnds)
{
    CUpDownEdit edit;
    edit.SetRange(0, 23);
    edit.SetPosition(23);
    edit.stepBy(1);
    EXPECT_EQ(edit.Text(), QStringLiteral("0"));
    edit.stepBy(-1);
    EXPECT_EQ(edit.Text(), QStringLiteral("23"));
    // A value outside the range steps from the control's own position.
    edit.SetText(QStringLiteral("40"));
    edit.stepBy(1);
    EXPECT_EQ(edit.Text(), QStringLiteral("0"));
}

TEST(PreferencesPages, ViewPageShowsTheAdvancedBoxesOnlyWhenAsked)
{
    for (int advanced : {0, 1}) {
        CPropPageOptions page;
        page.m_ShowAdvancedOptions = advanced;
        page.m_NoExitConfirmation = 1;
        page.EnsureCreated();
        int shown = 0;
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->objectName() != QLatin1String("autostartBox"))
                shown += box->isVisibleTo(&page) ? 1 : 0;
        EXPECT_EQ(shown, advanced ? 10 : 7);
        EXPECT_TRUE(Find<QCheckBox>(&page, "autostartBox")->isVisibleTo(&page));
        EXPECT_EQ(Find<QCheckBox>(&page, "hideWhenMinimizedBox")->text(),
                  QStringLiteral("M&inimize to system tray"));
        EXPECT_TRUE(Find<QCheckBox>(&page, "noExitConfirmationBox")->isChecked());
    }
}

TEST(PreferencesPages, StoredValuesOutsideTheChoicesShowAsTheirDefaultChoice)
{
    CPropPageAppearance desktop;
    desktop.m_Scale = 7;
    desktop.EnsureCreated();
    EXPECT_TRUE(Find<QRadioButton>(&desktop, "scaleNoneButton")->isChecked());
    EXPECT_TRUE(Find<QWidget>(&desktop, "scalingGroup")->isEnabled());
    desktop.OnOK();
    EXPECT_EQ(desktop.m_Scale, 0);

    CPropPageJpeg jpeg;
    jpeg.m_JpegQuantize = 5;
    jpeg.EnsureCreated();
    EXPECT_TRUE(Find<QRadioButton>(&jpeg, "jpegDitherButton")->isChecked());
    Find<QRadioButton>(&jpeg, "jpegGrayscaleButton")->click();
    jpeg.OnOK();
    EXPECT_EQ(jpeg.m_JpegQuantize, 1);
}

// Fit and Fill follow the four choices as Scale 4 and 5, each shown for its
// value and read back from its button, with mnemonics of their own.
TEST(PreferencesPages, FitAndFillAreScaleValuesFourAndFive)
{
    const char* buttons[] = {"scaleNoneButton",         "scaleAllButton", "scaleSmallButton",
                             "scaleProportionalButton", "scaleFitButton", "scaleFillButton"};
    for (int scale = 0; scale < 6; ++scale) {
        SCOPED_TRACE(scale);
        CPropPageAppearance desktop;
        desktop.m_Scale = scale;
        desktop.EnsureCreated();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Find<QRadioButton>(&desktop, buttons[i])->isChecked(), i == scale);
        desktop.OnOK();
        EXPECT_EQ(desktop.m_Scale, scale);
        Find<QRadioButton>(&desktop, buttons[5 - scale])->click();
        desktop.OnOK();
        EXPECT_EQ(desktop.m_Scale, 5 - scale);
    }
    CPropPageAppearance desktop;
    desktop.EnsureCreated();
    EXPECT_EQ(Find<QRadioButton>(&desktop, "scaleFitButton")->text(),
              QStringLiteral("&Fit all images to the screen"));
    EXPECT_EQ(Find<QRadioButton>(&desktop, "scaleFillButton")->text(),
              QStringLiteral("Fill the scr&een with all images"));
    std::vector<char> letters = Mnemonics(&desktop);
    EXPECT_EQ(letters.size(), 9u); // Change, tiling, the group and its six
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(std::adjacent_find(letters.begin(), letters.end()), letters.end())
        << std::string(letters.begin(), letters.end());
}

// The per-monitor box shows the value it is given and hands back its state,
// and its mnemonic is the page's only one of that letter.
TEST(PreferencesPages, ThePerMonitorBoxRoundTripsWithAMnemonicOfItsOwn)
{
    for (int value : {0, 1}) {
        SCOPED_TRACE(value);
        CPropPageWallpaperOpts options;
        options.m_Timeout = 1800;
        options.m_PerMonitor = value;
        options.EnsureCreated();
        QCheckBox* box = Find<QCheckBox>(&options, "perMonitorBox");
        EXPECT_EQ(box->text(), QStringLiteral("A different &picture on each monitor"));
        EXPECT_EQ(box->isChecked(), value != 0);
        box->click();
        options.OnOK();
        EXPECT_EQ(options.m_PerMonitor, 1 - value);
        std::vector<char> letters = Mnemonics(&options);
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(std::adjacent_find(letters.begin(), letters.end()), letters.end())
            << std::string(letters.begin(), letters.end());
        EXPECT_NE(std::find(letters.begin(), letters.end(), 'p'), letters.end())
            << std::string(letters.begin(), letters.end());
    }
}

TEST(PreferencesPages, SwatchTextIsBlackOnlyAboveAnAverageOf127)
{
    EXPECT_FALSE(SwatchTextIsBlack(0x7f8080)); // RGB 128,128,127
    EXPECT_TRUE(SwatchTextIsBlack(0x808080));
    EXPECT_EQ(SwatchText(0x7f8080), QStringLiteral("128 128 127"));

    // The text is drawn in that colour over the filled inside.
    for (uint32_t color : {0x7f8080u, 0x808080u}) {
        CColorSwatch swatch;
        swatch.resize(120, 30);
        swatch.SetColor(color);
        const QImage img = swatch.grab().toImage();
        EXPECT_EQ(img.pixelColor(3, 3), ColorFromColorRef(color));
        const QRgb text = SwatchTextIsBlack(color) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        bool found = false;
        for (int y = 0; y < img.height() && !found; ++y)
            for (int x = 0; x < img.width() && !found; ++x)
                found = (img.pixel(x, y) & 0xffffff) == (text & 0xffffff);
        EXPECT_TRUE(found) << std::hex << color;
    }
}

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    uint8_t vk;
    uint8_t flags;
};

TEST(PreferencesPages, HotKeyFieldReplacesTheCombinationsItDoesNotTake)
{
    const KeyCase cases[] = {
        {Qt::Key_X, Qt::NoModifier, 0x58, 6},
        {Qt::Key_X, Qt::ShiftModifier, 0x58, 6},
        {Qt::Key_X, Qt::AltModifier, 0x58, 6},
        {Qt::Key_X, Qt::ShiftModifier | Qt::AltModifier, 0x58, 6},
        {Qt::Key_X, Qt::ControlModifier, 0x58, 2},
        {Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, 0x7b, 3},
        {Qt::Key_Home, Qt::ControlModifier | Qt::AltModifier, 0x24, 2 | 4 | 8},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0x31, 3},
    };
    for (const KeyCase& c : cases) {
        CHotKeyField field;
        QTest::keyClick(&field, c.key, c.mods);
        EXPECT_EQ(field.HotKey(), (HotKeyValue{c.vk, c.flags})) << c.key << " " << int(c.mods);
    }
    CHotKeyField field;
    QTest::keyClick(&field, Qt::Key_P, Qt::NoModifier);
    EXPECT_EQ(field.text(), QStringLiteral("Ctrl + Alt + P"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.HotKey(), HotKeyValue{});
    EXPECT_EQ(field.text(), QStringLiteral("None"));
}

TEST(PreferencesPages, HotKeysPageReadsBackBothFieldsAndTheWindowsKeys)
{
    CPropPageHotkeys page;
    page.m_NextHotKey = 0x58;
    page.m_NextHotKeyMod = 6;
    page.m_PrevHotKey = 0x50;
    page.m_PrevHotKeyMod = 6;
    page.m_UseWinKeys = 0;
    page.EnsureCreated();
    auto* names = Find<QLabel>(&page, "winKeyNamesLabel");
    auto* actions = Find<QLabel>(&page, "winKeyActionsLabel");
    EXPECT_FALSE(names->isEnabled());
    EXPECT_FALSE(actions->isEnabled());
    Find<QCheckBox>(&page, "useWinKeysBox")->click();
    EXPECT_TRUE(names->isEnabled());
    EXPECT_TRUE(actions->isEnabled());
    QTest::keyClick(Find<CHotKeyField>(&page, "prevHotKeyField"), Qt::Key_F12,
                    Qt::ShiftModifier | Qt::ControlModifier);
    page.OnOK();
    EXPECT_EQ(page.m_NextHotKey, 0x58);
    EXPECT_EQ(page.m_NextHotKeyMod, 6);
    EXPECT_EQ(page.m_PrevHotKey, 0x7b);
    EXPECT_EQ(page.m_PrevHotKeyMod, 3);
    EXPECT_EQ(page.m_UseWinKeys, 1);
}

// ---- the command ----

class PreferencesCommand : public MainWindowTest {};

TEST_F(PreferencesCommand, OkWithoutVisitingOptionsKeepsATimeoutTheFieldsCannotShow)
{
    StoreSetting("Timeout", 90000);
    Start();
    dlg->Settings().Seconds = 100;
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Preferences"));
        EXPECT_EQ(sheet->ActiveIndex(), 0);
        const QTabWidget* tabs = sheet->findChild<QTabWidget*>(QStringLiteral("sheetTabs"));
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i)
            labels << tabs->tabText(i);
        EXPECT_EQ(labels, (QStringList{"View", "Options", "Desktop", "JPEG", "Hot Keys"}));
        // No page but the first was built.
        EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("hoursEdit")), nullptr);
        sheet->findChild<QCheckBox*>(QStringLiteral("viewToolBarBox"))->setChecked(false);
        sheet->accept();
    });
    dlg->OnCommand(cmd::Preferences);
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(dlg->Settings().Timeout, 90000);
    EXPECT_EQ(dlg->Settings().ViewToolBar, 0);
    EXPECT_EQ(dlg->Settings().Seconds, 100);
    EXPECT_TRUE(Child<QWidget>("nextButton")->isHidden());
}

TEST_F(PreferencesCommand, CancelAfterEditingEveryPageChangesNothing)
{
    Start();
    const AppSettings before = dlg->Settings();
    const uint32_t color = GetDefaultBkColor();
    const int jpeg = GetJpegQuantize();
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
            box->toggle();
        ASSERT_TRUE(sheet->SetActivePage(1));
        sheet->findChild<CUpDownEdit*>(QStringLiteral("hoursEdit"))->SetText(QStringLiteral("5"));
        sheet->findChild<QRadioButton*>(QStringLiteral("randomButton"))->click();
        ASSERT_TRUE(sheet->SetActivePage(2));
        sheet->findChild<QRadioButton*>(QStringLiteral("scaleAllButton"))->click();
        ASSERT_TRUE(sheet->SetActivePage(3));
        sheet->findChild<QRadioButton*>(QStringLiteral("jpegGrayscaleButton"))->click();
        ASSERT_TRUE(sheet->SetActivePage(4));
        QTest::keyClick(sheet->findChild<CHotKeyField*>(QStringLiteral("nextHotKeyField")),
                        Qt::Key_F5, Qt::ControlModifier);
        for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
            box->toggle();
        sheet->reject();
    });
    dlg->OnCommand(cmd::Preferences);
    EXPECT_EQ(answers.Pending(), 0u);
    const AppSettings& after = dlg->Settings();
    EXPECT_EQ(after.Timeout, before.Timeout);
    EXPECT_EQ(after.InSequence, before.InSequence);
    EXPECT_EQ(after.Scale, before.Scale);
    EXPECT_EQ(after.ViewToolBar, before.ViewToolBar);
    EXPECT_EQ(after.HideWhenMinimized, before.HideWhenMinimized);
    EXPECT_EQ(after.ExitConfirmation, before.ExitConfirmation);
    EXPECT_EQ(after.NextHotKey, before.NextHotKey);
    EXPECT_EQ(after.NextHotKeyMod, before.NextHotKeyMod);
    EXPECT_EQ(after.UseWinKeys, before.UseWinKeys);
    EXPECT_EQ(GetDefaultBkColor(), color);
    EXPECT_EQ(GetJpegQuantize(), jpeg);
}

TEST_F(PreferencesCommand, OkPutsEveryPageBack)
{
    StoreSetting("ExitConfirmation", 1);
    Start();
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QCheckBox*>(QStringLiteral("noExitConfirmationBox"))->setChecked(true);
        sheet->findChild<QCheckBox*>(QStringLiteral("autostartBox"))->setChecked(true);
        ASSERT_TRUE(sheet->SetActivePage(1));
        sheet->findChild<CUpDownEdit*>(QStringLiteral("hoursEdit"))->SetText(QStringLiteral("1"));
        sheet->findChild<CUpDownEdit*>(QStringLiteral("minutesEdit"))->SetText(QStringLiteral("2"));
        sheet->findChild<CUpDownEdit*>(QStringLiteral("secondsEdit"))->SetText(QStringLiteral("3"));
        sheet->findChild<QRadioButton*>(QStringLiteral("randomButton"))->click();
        ASSERT_TRUE(sheet->SetActivePage(2));
        // Queued: the answerer's timer does not fire again inside its own call.
        QMetaObject::invokeMethod(
            sheet->findChild<QPushButton*>(QStringLiteral("changeColorButton")),
            &QPushButton::click, Qt::QueuedConnection);
    });
    answers.Then([](QWidget* w) {
        auto* chooser = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
    });
    answers.Then([](QWidget* w) {
        auto* sheet = qobject_cast<CPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QRadioButton*>(QStringLiteral("scaleProportionalButton"))->click();
        ASSERT_TRUE(sheet->SetActivePage(3));
        sheet->findChild<QRadioButton*>(QStringLiteral("jpegFullColorButton"))->click();
        // OK on another page than Options: its values were checked on leaving.
        sheet->accept();
    });
    dlg->OnCommand(cmd::Preferences);
    EXPECT_EQ(answers.Pending(), 0u);
    const AppSettings& s = dlg->Settings();
    EXPECT_EQ(s.ExitConfirmation, 0);
    EXPECT_EQ(s.Timeout, 3723);
    EXPECT_EQ(s.InSequence, 0);
    EXPECT_EQ(s.Scale, 3);
    EXPECT_EQ(GetDefaultBkColor(), 0x1e140au);
    EXPECT_EQ(GetJpegQuantize(), 0);
    EXPECT_TRUE(platform::IsAutostartEnabled());
}

} // namespace

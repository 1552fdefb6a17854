// The window program in German, with the program's own catalogue built into
// this test as into the window module, and the language given by LANGUAGE
// alone (the test runs with LANGUAGE=de).

#include "../mainwnd/mainwndtest.h"

#include "app/commands.h"
#include "app/translations.h"
#include "listui/filemenu.h"
#include "prefs/bmppages.h"
#include "prefs/prefpages.h"
#include "prefs/propertysheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTranslator>

#include <set>

namespace {

class GermanTest : public MainWindowTest {
protected:
    GermanTest() : m_Translators(InstallTranslations()) {}
    ~GermanTest() override
    {
        dlg.reset();
        for (QTranslator* t : m_Translators) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

private:
    QList<QTranslator*> m_Translators;
};

// The letters after '&' in the texts, with every letter that is there twice.
std::vector<QChar> Repeated(const QStringList& texts)
{
    std::set<QChar> seen;
    std::vector<QChar> twice;
    for (const QString& text : texts) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        const QChar c = text.at(amp + 1).toLower();
        if (!seen.insert(c).second)
            twice.push_back(c);
    }
    return twice;
}

QStringList Texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            out << a->text();
    return out;
}

} // namespace

TEST_F(GermanTest, MainWindowSpeaksGerman)
{
    Start();
    QStringList titles;
    for (const QAction* a : Child<QMenuBar>("menuBar")->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"),
                                   QStringLiteral("&Optionen"), QStringLiteral("&Ansicht"),
                                   QStringLiteral("&Hilfe")}));
    EXPECT_TRUE(TimeLeftText().startsWith(QStringLiteral("Restzeit\n")))
        << TimeLeftText().toStdString();
    EXPECT_EQ(Child<QWidget>("preferencesButton")->toolTip(),
              QStringLiteral("Programmeinstellungen"));
    // The accelerator after the tab stays the key's own name.
    EXPECT_EQ(Texts(Child<QMenu>("fileMenu")).first(), QStringLiteral("&Neu\tCtrl+N"));
    // Typing in the owner-drawn File menu follows the German letters.
    EXPECT_EQ(FileMenuRowOfMnemonic(QLatin1Char('f')), FileMenuRowOf(cmd::Open));
    EXPECT_EQ(FileMenuRowOfMnemonic(QLatin1Char('b')), FileMenuRowOf(cmd::Exit));
    EXPECT_EQ(FileMenuRowOfText(FileMenuText(FileMenuRowOf(cmd::Save))), FileMenuRowOf(cmd::Save));
}

TEST_F(GermanTest, NoMenuRepeatsAMnemonic)
{
    Start();
    std::vector<QMenu*> menus = {Child<QMenu>("fileMenu"),    Child<QMenu>("editMenu"),
                                 Child<QMenu>("optionsMenu"), Child<QMenu>("viewMenu"),
                                 Child<QMenu>("sortMenu"),    Child<QMenu>("helpMenu"),
                                 Child<QMenu>("listMenu")};
    QStringList titles;
    for (const QAction* a : Child<QMenuBar>("menuBar")->actions())
        titles << a->text();
    EXPECT_TRUE(Repeated(titles).empty());
    for (QMenu* menu : menus) {
        ASSERT_NE(menu, nullptr);
        // Each menu as it shows when it opens.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        EXPECT_TRUE(Repeated(Texts(menu)).empty()) << menu->objectName().toStdString();
    }
}

TEST_F(GermanTest, NoPreferencesOrPropertiesPageRepeatsAMnemonic)
{
    CPropertySheet sheet(QStringLiteral("Einstellungen"));
    auto* view = new CPropPageOptions;
    view->m_ShowAdvancedOptions = 1;
    auto* options = new CPropPageWallpaperOpts;
    // A valid interval, so leaving the page asks nothing.
    options->m_Timeout = 1800;
    const std::vector<CPropertyPage*> pages = {view,
                                               options,
                                               new CPropPageAppearance,
                                               new CPropPageJpeg,
                                               new CPropPageHotkeys,
                                               new CPropPageBmpOptions};
    for (CPropertyPage* p : pages)
        sheet.AddPage(p);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (int i = 0; i < int(pages.size()); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        const std::vector<char> letters = Mnemonics(pages[i]);
        EXPECT_FALSE(letters.empty()) << i;
        EXPECT_EQ(std::set<char>(letters.begin(), letters.end()).size(), letters.size())
            << "page " << i;
    }
    EXPECT_TRUE(view->findChild<QCheckBox*>(QStringLiteral("viewToolBarBox"))
                    ->text()
                    .contains(QStringLiteral("Symbolleiste")));
}

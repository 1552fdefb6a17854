// The menus: the File menu's rows and their owner-drawn look, typing in it,
// what every menu shows as it opens, the Apps key and the hints in the title.

#include "../mainwnd/mainwndtest.h"

#include "app/commands.h"
#include "listui/filemenu.h"
#include "listui/wallpaperlistbox.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

QAction* Find(QMenu* menu, int command)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        if (!a->isSeparator() && a->data().toInt() == command)
            return a;
    return nullptr;
}

// The menu's items as text, separators as "-".
QStringList Items(QMenu* menu)
{
    QStringList out;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A File menu drawn with the given menu-bar height, outside any window.
struct DrawnFileMenu {
    explicit DrawnFileMenu(int m)
        : style(m, QImage(QStringLiteral(":/menu/banner-16.png")),
                QImage(QStringLiteral(":/menu/banner-256.png")))
    {
        for (const FileMenuItem& row : kFileMenuItems)
            menu.addAction(QString::fromLatin1(row.text))->setData(int(row.command));
        menu.setStyle(&style);
        menu.ensurePolished();
        menu.adjustSize();
    }
    ~DrawnFileMenu() { menu.setStyle(nullptr); }
    QImage Render() { return menu.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CFileMenuStyle style;
    QMenu menu;
};

class MenusTest : public MainWindowTest {
protected:
    CWallpaperDlg& StartShown()
    {
        StoreSetting("StartMinimized", 0);
        StoreSetting("ExitConfirmation", 0);
        return Start();
    }
    QMenu* Menu(const char* name) const { return Child<QMenu>(name); }
    void MakeList(int n)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i)
            paths.push_back(home.path() + "/pictures/p" + std::to_string(i) + ".bmp");
        SetList(paths);
    }
};

TEST(FileMenuRows, HeightsSeparatorsAndBannerWithMenuBarHeight19)
{
    // Plain rows 19, rows ending a group 19 + 7; the nine rows make 185,
    // 15 more than the 170-pixel banner.
    int total = 0;
    for (int r = 0; r < kFileMenuRows; ++r) {
        const bool group = r == 3 || r == 7;
        EXPECT_EQ(FileMenuRowHeight(r, 19), group ? 26 : 19) << r;
        EXPECT_EQ(FileMenuRowHeight(r, 19, false), 19) << r;
        total += FileMenuRowHeight(r, 19);
    }
    EXPECT_EQ(total, 185);
    EXPECT_EQ(FileMenuBannerSourceY(0, 19, 170), -15);
    EXPECT_EQ(FileMenuBannerSourceY(8, 19, 170), 151);
    EXPECT_EQ(FileMenuSeparatorY(0, 26, 19), 21);
    EXPECT_EQ(FileMenuRowHeight(9, 19), -1);
    EXPECT_EQ(FileMenuRowOf(cmd::Exit), 8);
    EXPECT_EQ(FileMenuRowOf(cmd::About), -1);
    EXPECT_EQ(FileMenuRowOfMnemonic(QLatin1Char('x')), 8);
    EXPECT_EQ(FileMenuRowOfMnemonic(QLatin1Char('q')), -1);
}

TEST(FileMenuRows, DrawnMenuShowsTheBannerAlignedWithItsBottom)
{
    DrawnFileMenu drawn(19);
    ASSERT_EQ(drawn.menu.height(), 185);
    const QImage image = drawn.Render();
    const QImage banner(QStringLiteral(":/menu/banner-256.png"));
    const QPalette pal = drawn.menu.palette();
    // Black above the picture in the New row, the picture's top below it,
    // and the picture's bottom at the menu's bottom.
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 14), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 15), banner.pixel(3, 0));
    EXPECT_EQ(image.pixel(3, 184), banner.pixel(3, 169));
    // The Save as row (top 57) has its lines at 21 and 22 below its top,
    // from the banner's right edge on.
    EXPECT_EQ(image.pixel(40, 57 + 21), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(40, 57 + 22), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(20, 57 + 21), banner.pixel(20, 57 + 21 - 15));
    // Row widths: banner, widest label and accelerator text, and 25.
    const FileMenuTextWidths w = MeasureFileMenuText(QFontMetrics(drawn.menu.font()));
    EXPECT_EQ(drawn.menu.width(), 26 + w.label + w.accelerator + 25);

    // The selection covers the text band only, never the banner or the
    // separator space.
    drawn.menu.setActiveAction(drawn.menu.actions().at(3));
    const QImage selected = drawn.Render();
    const QRgb highlight = pal.color(QPalette::Highlight).rgb();
    EXPECT_EQ(selected.pixel(drawn.menu.width() - 3, 57 + 1), highlight);
    EXPECT_NE(selected.pixel(drawn.menu.width() - 3, 57 + 19), highlight);
    EXPECT_EQ(selected.pixel(3, 60), image.pixel(3, 60));
}

TEST_F(MenusTest, PlainFileMenuHasNineTextItemsAndTwoSeparators)
{
    StoreSetting("OwnerDrawnMenu", 0);
    StartShown();
    EXPECT_EQ(
        Items(Menu("fileMenu")),
        QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &as...", "-",
                     "Set as &wallpaper\tEnter", "S&can disks...", "N&ext wallpaper file\tCtrl+X",
                     "&Previous wallpaper file\tCtrl+P", "-", "E&xit\tAlt+F4"}));
    EXPECT_EQ(qobject_cast<CFileMenuStyle*>(Menu("fileMenu")->style()), nullptr);
}

TEST_F(MenusTest, OwnerDrawnFileMenuRowsFollowTheMenuBarHeight)
{
    StartShown();
    QMenu* file = Menu("fileMenu");
    ASSERT_NE(qobject_cast<CFileMenuStyle*>(file->style()), nullptr);
    ASSERT_EQ(file->actions().size(), 9);
    const int m = dlg->MenuBarHeight();
    EXPECT_EQ(dlg->GetMenuItemHeight(cmd::SaveAs), m + m * 40 / 100);
    EXPECT_EQ(dlg->GetMenuItemHeight(cmd::Exit), m);
    EXPECT_EQ(dlg->GetMenuItemIndexFromId(cmd::ScanDisks), 5);
    file->popup(QPoint(10, 10));
    int y = 0;
    for (int r = 0; r < 9; ++r) {
        const QRect g = file->actionGeometry(file->actions().at(r));
        EXPECT_EQ(g.top(), y) << r;
        EXPECT_EQ(g.height(), FileMenuRowHeight(r, m)) << r;
        y += g.height();
    }
    file->hide();
}

TEST_F(MenusTest, MnemonicRunsItsRowAndOtherLettersKeepTheMenuOpen)
{
    StartShown();
    QMenu* file = Menu("fileMenu");
    file->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::keyClick(file, Qt::Key_Q);
    QCoreApplication::processEvents();
    EXPECT_TRUE(file->isVisible());
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(file, Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 2000));
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(MenusTest, ItemsFollowTheSelectionOrderAndListFile)
{
    StartShown();
    MakeList(3);
    QMenu* edit = Menu("editMenu");
    QMenu* list = Menu("listMenu");
    struct Case {
        std::vector<int> rows;
        const char* remove;
        const char* del;
        bool single;
        bool any;
    } cases[] = {
        {{0, 2}, "&Remove files\tDel", "&Delete files\tCtrl+Del", false, true},
        {{1}, "&Remove file\tDel", "&Delete file\tCtrl+Del", true, true},
    };
    for (const Case& c : cases) {
        Select(c.rows);
        for (QMenu* menu : {edit, list}) {
            dlg->OnInitMenu(menu);
            EXPECT_EQ(Find(menu, cmd::RemoveFiles)->text(), QString::fromLatin1(c.remove));
            EXPECT_EQ(Find(menu, cmd::DeleteFiles)->text(), QString::fromLatin1(c.del));
            EXPECT_EQ(Find(menu, cmd::Properties)->isEnabled(), c.single);
            EXPECT_EQ(Find(menu, cmd::RemoveFiles)->isEnabled(), c.any);
        }
        EXPECT_EQ(Find(edit, cmd::EditBitmapFile)->isEnabled(), c.single);
        EXPECT_EQ(Find(list, cmd::SetAsWallpaper)->isEnabled(), c.single);
    }

    // Random order: no Previous in any menu; in sequence it comes back.
    QMenu* file = Menu("fileMenu");
    for (int inSequence : {0, 1}) {
        dlg->Settings().InSequence = inSequence;
        for (QMenu* menu : {file, list}) {
            dlg->OnInitMenu(menu);
            EXPECT_EQ(Find(menu, cmd::PreviousWallpaper)->isEnabled(), inSequence == 1);
            EXPECT_TRUE(Find(menu, cmd::NextWallpaper)->isEnabled());
        }
    }

    // Suspend names what it will do, with its key outside the tray menu.
    dlg->Settings().Suspended = 1;
    dlg->OnInitMenu(Menu("optionsMenu"));
    EXPECT_EQ(Find(Menu("optionsMenu"), cmd::Suspend)->text(), QStringLiteral("Res&ume\tCtrl+U"));

    // Check marks.
    dlg->Settings().ShowFullname = 1;
    dlg->Settings().ViewToolBar = 0;
    dlg->OnInitMenu(Menu("viewMenu"));
    EXPECT_TRUE(Find(Menu("viewMenu"), cmd::ShowFullPathname)->isChecked());
    EXPECT_FALSE(Find(Menu("viewMenu"), cmd::Toolbar)->isChecked());

    // Save needs a file name, which a new list gets from Save As.
    dlg->List().m_FileName.clear();
    dlg->OnInitMenu(file);
    EXPECT_FALSE(Find(file, cmd::Save)->isEnabled());
    dlg->List().m_FileName = home.path() + "/holiday.wpr";
    dlg->OnInitMenu(file);
    EXPECT_TRUE(Find(file, cmd::Save)->isEnabled());

    // One row: no Next.
    MakeList(1);
    dlg->OnInitMenu(file);
    EXPECT_FALSE(Find(file, cmd::NextWallpaper)->isEnabled());
}

TEST_F(MenusTest, AppsKeyOpensTheListMenuUnderTheLastSelectedRow)
{
    StartShown();
    dlg->move(100, 100);
    MakeList(4);
    auto* box = Child<CWallpaperListBox>("wallpaperList");
    QMenu* list = Menu("listMenu");

    box->selectionModel()->clearSelection();
    dlg->OnCommand(cmd::ListContextMenu);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), box->viewport()->mapToGlobal(QPoint(30, 30)));
    list->hide();

    Select({0, 2});
    dlg->OnCommand(cmd::ListContextMenu);
    const QRect r = box->visualRect(box->Model()->index(2));
    EXPECT_EQ(list->pos(), box->viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1)));
    list->hide();
}

TEST_F(MenusTest, HintOfTheHighlightedItemReplacesTheTitleWhileTheMenuIsOpen)
{
    for (int hints : {1, 0}) {
        StoreSetting("ShowMenuHints", hints);
        StartShown();
        dlg->List().m_FileName = home.path() + "/holiday.wpr";
        dlg->UpdateTitle();
        const QString title = QStringLiteral("holiday.wpr - Tavrel 32");
        ASSERT_EQ(dlg->windowTitle(), title);

        QMenu* file = Menu("fileMenu");
        file->popup(QPoint(10, 10));
        EXPECT_EQ(dlg->windowTitle(), hints ? QStringLiteral("File related operations") : title);
        // Down from the menu's top: New, Open, Save, Save as.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(file, Qt::Key_Down);
        ASSERT_EQ(file->activeAction(), Find(file, cmd::SaveAs));
        EXPECT_EQ(dlg->windowTitle(),
                  hints ? QStringLiteral("Save the current wallpaper list with a new name")
                        : title);
        file->hide();
        EXPECT_EQ(dlg->windowTitle(), title);
        dlg.reset();
    }
}

} // namespace

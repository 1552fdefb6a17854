#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "listui/wallpaperlistbox.h"
#include "platform/osinfo.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

// What a menu shows each time it opens, and the hints of the highlighted
// items. The window manager draws the title bar, so a hint takes the place
// of the window's title while a menu is open; the window menu belongs to the
// window manager and has no hints.

namespace {

struct Hint {
    int id;
    const char* text;
};

// By command; 11000 + position for the menu bar's menus. 10000 to 10288
// are the window menu's commands, which only a window manager that asked
// for them would show.
constexpr Hint kHints[] = {
    {1001, QT_TRANSLATE_NOOP("CWallpaperDlg", "Add new BMP and JPEG files to the current list")},
    {1002,
     QT_TRANSLATE_NOOP("CWallpaperDlg", "Remove the currently selected file(s) from the list")},
    {1003,
     QT_TRANSLATE_NOOP("CWallpaperDlg", "Set the properties for the currently selected file")},
    {1004, QT_TRANSLATE_NOOP("CWallpaperDlg", "Close Tavrel 32")},
    {1005, QT_TRANSLATE_NOOP("CWallpaperDlg", "Use the currently selected file as wallpaper")},
    {1006, QT_TRANSLATE_NOOP("CWallpaperDlg", "Change the program appearance and behavior")},
    {1008, QT_TRANSLATE_NOOP("CWallpaperDlg", "Stop or start automatically changing wallpaper")},
    {1009, QT_TRANSLATE_NOOP("CWallpaperDlg", "Scan disks for BMP and JPEG files")},
    {1042, QT_TRANSLATE_NOOP("CWallpaperDlg",
                             "Edit the currently selected file with an external program")},
    {2001, QT_TRANSLATE_NOOP("CWallpaperDlg", "Select the next file as wallpaper")},
    {2002, QT_TRANSLATE_NOOP("CWallpaperDlg", "Select the previous file as wallpaper")},
    {10000, QT_TRANSLATE_NOOP("CWallpaperDlg", "Change the size of the Tavrel 32 window")},
    {10016, QT_TRANSLATE_NOOP("CWallpaperDlg", "Move the Tavrel 32 window")},
    {10032, QT_TRANSLATE_NOOP("CWallpaperDlg", "Minimize the Tavrel 32 window")},
    {10048, QT_TRANSLATE_NOOP("CWallpaperDlg", "Maximize the Tavrel 32 window")},
    {10096, QT_TRANSLATE_NOOP("CWallpaperDlg", "Close Tavrel 32")},
    {10288, QT_TRANSLATE_NOOP("CWallpaperDlg", "Restore the Tavrel 32 window")},
    {11000, QT_TRANSLATE_NOOP("CWallpaperDlg", "File related operations")},
    {11001, QT_TRANSLATE_NOOP("CWallpaperDlg", "Editing operations")},
    {11002, QT_TRANSLATE_NOOP("CWallpaperDlg", "General program options")},
    {11003, QT_TRANSLATE_NOOP("CWallpaperDlg", "Program appearance options")},
    {11004, QT_TRANSLATE_NOOP("CWallpaperDlg", "Program help and copyright information")},
    {32771, QT_TRANSLATE_NOOP("CWallpaperDlg", "Show program information and copyright text")},
    {32774, QT_TRANSLATE_NOOP("CWallpaperDlg", "Open an existing wallpaper list")},
    {32775, QT_TRANSLATE_NOOP("CWallpaperDlg", "Create a new, empty wallpaper list")},
    {32776, QT_TRANSLATE_NOOP("CWallpaperDlg", "Save the current wallpaper list")},
    {32777, QT_TRANSLATE_NOOP("CWallpaperDlg", "Save the current wallpaper list with a new name")},
    {32778, QT_TRANSLATE_NOOP("CWallpaperDlg", "Change the font used to display the list")},
    {32780, QT_TRANSLATE_NOOP("CWallpaperDlg", "Show or hide the application toolbar")},
    {32781, QT_TRANSLATE_NOOP("CWallpaperDlg", "Show or hide the hint text under the mouse")},
    {32782, QT_TRANSLATE_NOOP("CWallpaperDlg", "Permanently delete the current file(s)")},
    {32784, QT_TRANSLATE_NOOP("CWallpaperDlg", "Hide the desktop icons")},
    {32785, QT_TRANSLATE_NOOP("CWallpaperDlg", "Move list items up in the wallpaper list")},
    {32786, QT_TRANSLATE_NOOP("CWallpaperDlg", "Move list items down in the wallpaper list")},
    {32787, QT_TRANSLATE_NOOP("CWallpaperDlg",
                              "Display the table of contents for the online documentation")},
    {32788, QT_TRANSLATE_NOOP("CWallpaperDlg", "Search the online documentation")},
    {32789, QT_TRANSLATE_NOOP("CWallpaperDlg", "Show all keyboard commands")},
    {32791, QT_TRANSLATE_NOOP("CWallpaperDlg",
                              "Sort filelist in ascending order, using the entire pathname")},
    {32792, QT_TRANSLATE_NOOP("CWallpaperDlg",
                              "Sort filelist in descending order, using the entire pathname")},
    {32793, QT_TRANSLATE_NOOP("CWallpaperDlg",
                              "Sort filelist in ascending order, using the filename only")},
    {32794, QT_TRANSLATE_NOOP("CWallpaperDlg",
                              "Sort filelist in descending order, using the filename only")},
    {32795,
     QT_TRANSLATE_NOOP("CWallpaperDlg", "Show the full pathnames of the files in the filelist")},
    {32796, QT_TRANSLATE_NOOP("CWallpaperDlg", "Refresh the file list.")},
    {32797, QT_TRANSLATE_NOOP("CWallpaperDlg", "Clear desktop wallpaper")},
    {32799,
     QT_TRANSLATE_NOOP("CWallpaperDlg", "Set the wallpaper that appears on the logon screen")},
};

constexpr int kMenuBarHintBase = 11000;

QString HintText(int id)
{
    for (const Hint& h : kHints)
        if (h.id == id)
            return QCoreApplication::translate("CWallpaperDlg", h.text);
    return {};
}

// Every command item of the menu and of its sub-menus, with the menu that
// holds it.
void CollectItems(QMenu* menu, std::vector<std::pair<QMenu*, QAction*>>& items)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            CollectItems(a->menu(), items);
        else
            items.emplace_back(menu, a);
    }
}

} // namespace

void CWallpaperDlg::OnInitMenu(QMenu* menu)
{
    if (!menu)
        return;
    std::vector<std::pair<QMenu*, QAction*>> items;
    CollectItems(menu, items);
    // Items are found by command: one absent from this menu is left alone.
    auto each = [&items](int command, auto&& apply) {
        for (auto& [owner, action] : items)
            if (action && action->data().toInt() == command)
                apply(owner, action);
    };

    if (GetOsVersion() < 400)
        each(cmd::HideDesktopIcons, [](QMenu* owner, QAction*& action) {
            owner->removeAction(action);
            action = nullptr;
        });

    const int selected = GetSelectedCount();
    each(cmd::RemoveFiles, [selected](QMenu*, QAction* a) {
        a->setText(selected == 1 ? tr("&Remove file\tDel") : tr("&Remove files\tDel"));
    });
    each(cmd::DeleteFiles, [selected](QMenu*, QAction* a) {
        a->setText(selected == 1 ? tr("&Delete file\tCtrl+Del") : tr("&Delete files\tCtrl+Del"));
    });

    // The tray menu shows no accelerators: its keys work only in the window.
    const bool tray = menu == m_TrayMenu;
    const bool suspended = m_Settings.Suspended != 0;
    each(cmd::Suspend, [tray, suspended](QMenu*, QAction* a) {
        QString text = suspended ? tr("Res&ume") : tr("S&uspend");
        if (!tray)
            text += QStringLiteral("\tCtrl+U");
        a->setText(text);
    });

    const std::pair<int, bool> checks[] = {
        {cmd::Toolbar, m_Settings.ViewToolBar != 0},
        {cmd::Tooltips, m_Settings.ShowTooltips != 0},
        {cmd::HideDesktopIcons, m_Settings.m_ProgManHidden != 0},
        {cmd::ShowFullPathname, m_Settings.ShowFullname != 0},
    };
    for (const auto& [command, on] : checks)
        each(command, [on](QMenu*, QAction* a) {
            a->setCheckable(true);
            a->setChecked(on);
        });

    for (int command : {int(cmd::SetAsWallpaper), int(cmd::SetAsDefaultWallpaper),
                        int(cmd::Properties), int(cmd::EditBitmapFile)})
        each(command, [selected](QMenu*, QAction* a) { a->setEnabled(selected == 1); });

    const int rows = m_ListBox ? m_ListBox->Model()->rowCount() : 0;
    each(cmd::NextWallpaper, [rows](QMenu*, QAction* a) { a->setEnabled(rows >= 2); });
    const bool inSequence = m_Settings.InSequence != 0;
    each(cmd::PreviousWallpaper,
         [rows, inSequence](QMenu*, QAction* a) { a->setEnabled(rows >= 2 && inSequence); });

    for (int command :
         {int(cmd::RemoveFiles), int(cmd::DeleteFiles), int(cmd::MoveDown), int(cmd::MoveUp)})
        each(command, [selected](QMenu*, QAction* a) { a->setEnabled(selected >= 1); });

    const bool named = !m_List.m_FileName.empty();
    each(cmd::Save, [named](QMenu*, QAction* a) { a->setEnabled(named); });
}

void CWallpaperDlg::WatchMenu(QMenu* menu, bool topLevel)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu, topLevel] {
        OnInitMenu(menu);
        // An opened menu of the menu bar is itself the first highlighted item.
        if (topLevel && m_MenuBar)
            OnMenuSelect(nullptr, menu->menuAction());
    });
    connect(menu, &QMenu::hovered, this,
            [this, menu](QAction* action) { OnMenuSelect(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // The menu loop's count has been brought down already.
        if (m_OpenMenus == 0)
            RestoreTitleAfterHint();
    });
}

void CWallpaperDlg::OnMenuSelect(QMenu* menu, QAction* action)
{
    if (!m_Settings.ShowMenuHints || !action)
        return;
    int id = 0;
    if (!menu) {
        // A menu of the menu bar, by its position there.
        const qsizetype position = m_MenuBar ? m_MenuBar->actions().indexOf(action) : -1;
        if (position >= 0)
            id = kMenuBarHintBase + int(position);
    } else if (!action->isSeparator() && !action->menu()) {
        id = action->data().toInt();
    }
    // A sub-menu inside a menu (View's Sort) has no hint of its own: its
    // position would name one of the menu bar's menus.
    ShowMenuHint(id);
}

void CWallpaperDlg::ShowMenuHint(int id)
{
    const QString text = HintText(id);
    if (text.isEmpty()) {
        RestoreTitleAfterHint();
        return;
    }
    // A title set while the hint was shown (a wallpaper change by hot key)
    // is the real one from then on.
    if (!m_HintShown || windowTitle() != m_HintTitle)
        m_RealTitle = windowTitle();
    m_HintTitle = text;
    m_HintShown = true;
    setWindowTitle(text);
}

void CWallpaperDlg::RestoreTitleAfterHint()
{
    if (!m_HintShown)
        return;
    m_HintShown = false;
    if (windowTitle() == m_HintTitle)
        setWindowTitle(m_RealTitle);
}

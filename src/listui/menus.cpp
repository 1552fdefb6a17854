#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "listui/wallpaperlistbox.h"
#include "platform/osinfo.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

// The menu bar, the list's pop-up menu and the File menu.

namespace {

struct MenuItem {
    int command; // 0: a separator
    const char* text;
};

// The File menu, rebuilt from this table.
constexpr MenuItem kFileMenu[] = {
    {cmd::New, "&New\tCtrl+N"},
    {cmd::Open, "&Open...\tCtrl+O"},
    {cmd::Save, "&Save\tCtrl+S"},
    {cmd::SaveAs, "Save &as..."},
    {0, nullptr},
    {cmd::SetAsWallpaper, "Set as &wallpaper\tEnter"},
    {cmd::ScanDisks, "S&can disks..."},
    {cmd::NextWallpaper, "N&ext wallpaper file\tCtrl+X"},
    {cmd::PreviousWallpaper, "&Previous wallpaper file\tCtrl+P"},
    {0, nullptr},
    {cmd::Exit, "E&xit\tAlt+F4"},
};

constexpr MenuItem kEditMenu[] = {
    {cmd::RemoveFiles, "&Remove files\tDel"},
    {cmd::DeleteFiles, "&Delete files\tCtrl+Del"},
    {cmd::AddFiles, "&Add files...\tIns"},
    {cmd::Properties, "&Properties...\tAlt+Enter"},
    {0, nullptr},
    {cmd::MoveUp, "Move &up\tAlt+Up Arrow"},
    {cmd::MoveDown, "Move do&wn\tAlt+Down Arrow"},
    {0, nullptr},
    {cmd::EditBitmapFile, "&Edit bitmap file\tCtrl+Enter"},
    {0, nullptr},
    {cmd::ClearWallpaper, "&Clear wallpaper\tCtrl+R"},
};

constexpr MenuItem kOptionsMenu[] = {
    {cmd::Preferences, "&Preferences..."},
    {cmd::Suspend, "&Suspend\tCtrl+U"},
    {cmd::Font, "&Font\tCtrl+F"},
};

constexpr MenuItem kViewMenuTop[] = {
    {cmd::Toolbar, "&Toolbar"},
    {cmd::Tooltips, "Too&ltips"},
    {cmd::HideDesktopIcons, "Hide &desktop icons\tCtrl+I"},
    {cmd::ShowFullPathname, "Show &full pathname in list\tCtrl+D"},
};

constexpr MenuItem kSortMenu[] = {
    {cmd::SortAscendingPath, "Ascending, full &pathname"},
    {cmd::SortDescendingPath, "Descending, &full pathname"},
    {cmd::SortAscendingName, "Ascending, filename &only"},
    {cmd::SortDescendingName, "Descending, file&name only"},
};

constexpr MenuItem kHelpMenu[] = {
    {cmd::HelpContents, "&Contents\tF1"},
    {cmd::HelpSearch, "&Search..."},
    {cmd::HelpKeyboard, "&Keyboard"},
    {0, nullptr},
    {cmd::About, "&About..."},
};

} // namespace

namespace {

// Menu items post their command, so it runs after the menu has closed (and
// the countdown runs again).
template <size_t N> void AddItems(QMenu* menu, const MenuItem (&items)[N], CWallpaperDlg* dlg)
{
    for (const MenuItem& item : items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        const int command = item.command;
        action->setData(command);
        QObject::connect(action, &QAction::triggered, dlg,
                         [dlg, command] { dlg->PostCommand(command); });
    }
}

QMenu* AddMenu(QMenuBar* bar, const char* title, const char* objectName)
{
    QMenu* menu = bar->addMenu(QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

} // namespace

void CWallpaperDlg::BuildMenuBar()
{
    m_MenuBar = new QMenuBar(this);
    m_MenuBar->setObjectName(QStringLiteral("menuBar"));
    m_FileMenu = AddMenu(m_MenuBar, "&File", "fileMenu");
    QMenu* edit = AddMenu(m_MenuBar, "&Edit", "editMenu");
    AddItems(edit, kEditMenu, this);
    QMenu* options = AddMenu(m_MenuBar, "&Options", "optionsMenu");
    AddItems(options, kOptionsMenu, this);
    QMenu* view = AddMenu(m_MenuBar, "&View", "viewMenu");
    AddItems(view, kViewMenuTop, this);
    QMenu* sort = view->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("sortMenu"));
    AddItems(sort, kSortMenu, this);
    view->addSeparator();
    AddItems(view, {{cmd::RefreshList, "&Refresh list\tF5"}}, this);
    QMenu* help = AddMenu(m_MenuBar, "&Help", "helpMenu");
    AddItems(help, kHelpMenu, this);
    for (QMenu* menu : {m_FileMenu, edit, options, view, sort, help})
        WatchMenuLoop(menu);
    RebuildFileMenu();
}

void CWallpaperDlg::RebuildFileMenu()
{
    if (!m_MenuBar || !m_FileMenu) {
        QMessageBox::information(this, QStringLiteral("Tavrel 32"),
                                 QStringLiteral("Unable to obtain the main menu for this window"));
        return;
    }
    m_FileMenu->clear();
    AddItems(m_FileMenu, kFileMenu, this);
}

void CWallpaperDlg::BuildPopupMenus()
{
    if (m_ListMenu)
        return;
    m_ListMenu = new QMenu(this);
    m_ListMenu->setObjectName(QStringLiteral("listMenu"));
    AddItems(m_ListMenu, {{cmd::SetAsWallpaper, "Set as &wallpaper\tEnter"}}, this);
    m_ListMenu->setDefaultAction(m_ListMenu->actions().constFirst());
    // The logon screen's picture exists only on a multi-user system.
    if (GetOsPlatform() == 2)
        AddItems(m_ListMenu,
                 {{cmd::SetAsDefaultWallpaper, "Set as defaul&t wallpaper\tShift+Enter"}}, this);
    constexpr MenuItem rest[] = {
        {cmd::AddFiles, "&Add files...\tIns"},
        {cmd::RemoveFiles, "&Remove files\tDel"},
        {cmd::DeleteFiles, "&Delete files\tCtrl+Del"},
        {cmd::Properties, "&Properties...\tAlt+Enter"},
        {cmd::Preferences, "Pre&ferences..."},
        {0, nullptr},
        {cmd::Suspend, "&Suspend\tCtrl+U"},
        {0, nullptr},
        {cmd::NextWallpaper, "N&ext Wallpaper File\tCtrl+X"},
        {cmd::PreviousWallpaper, "Pre&vious Wallpaper File\tCtrl+P"},
        {0, nullptr},
        {cmd::Exit, "E&xit\tAlt+F4"},
    };
    AddItems(m_ListMenu, rest, this);
    WatchMenuLoop(m_ListMenu);
}

void CWallpaperDlg::OnListContextMenu()
{
    if (!m_ListMenu || !m_ListBox)
        return;
    // Under the last selected row from the top visible row on (even one
    // scrolled out of view below), else 30 pixels into the list.
    QPoint at(30, 30);
    const std::vector<int> rows = m_ListBox->SelectedRows();
    const int top = std::max(0, m_ListBox->TopRow());
    for (auto it = rows.rbegin(); it != rows.rend() && *it >= top; ++it) {
        const QRect r = m_ListBox->visualRect(m_ListBox->Model()->index(*it));
        if (r.isValid()) {
            at = r.bottomLeft() + QPoint(0, 1);
            break;
        }
    }
    m_ListMenu->popup(m_ListBox->viewport()->mapToGlobal(at));
}

#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "listui/filemenu.h"
#include "listui/menuaccessible.h"
#include "listui/wallpaperlistbox.h"
#include "platform/osinfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>

// The menu bar, the list's pop-up menu and the File menu.

namespace {

struct MenuItem {
    int command; // 0: a separator
    const char* text;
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
QAction* AddCommand(QMenu* menu, int command, const QString& text, CWallpaperDlg* dlg)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
    QObject::connect(action, &QAction::triggered, dlg,
                     [dlg, command] { dlg->PostCommand(command); });
    return action;
}

template <size_t N> void AddItems(QMenu* menu, const MenuItem (&items)[N], CWallpaperDlg* dlg)
{
    for (const MenuItem& item : items) {
        if (item.command == 0)
            menu->addSeparator();
        else
            AddCommand(menu, item.command, QString::fromLatin1(item.text), dlg);
    }
}

// Typed characters in the owner-drawn File menu go to OnMenuChar.
class CMenuCharFilter : public QObject {
public:
    explicit CMenuCharFilter(CWallpaperDlg* dlg) : QObject(dlg), m_Dlg(dlg) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !qobject_cast<CFileMenuStyle*>(menu->style()))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).isSpace())
            return false;
        m_Dlg->OnMenuChar(text.at(0));
        return true;
    }

private:
    CWallpaperDlg* m_Dlg;
};

QMenu* AddMenu(QMenuBar* bar, const char* title, const char* objectName)
{
    QMenu* menu = bar->addMenu(QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

} // namespace

void CWallpaperDlg::BuildMenuBar()
{
    InstallMenuAccessibility();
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
    for (QMenu* menu : {m_FileMenu, edit, options, view, help})
        WatchMenu(menu, true);
    WatchMenu(sort, false);
    m_FileMenu->installEventFilter(new CMenuCharFilter(this));
    connect(m_MenuBar, &QMenuBar::hovered, this, [this](QAction* action) {
        // A title highlighted while a menu is open. The bar also passes on
        // the items highlighted in its menus, which their menus report.
        if (m_OpenMenus > 0 && m_MenuBar->actions().contains(action))
            OnMenuSelect(nullptr, action);
    });
    // F1 opens the help's contents, as it is shown beside Help Contents.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { OnCommand(cmd::HelpContents); });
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
    auto* oldStyle = qobject_cast<CFileMenuStyle*>(m_FileMenu->style());
    if (m_Settings.OwnerDrawnMenu) {
        // Drawn by the style, so no separator items: the rows that end a
        // group draw their line themselves.
        for (const FileMenuItem& row : kFileMenuItems)
            AddCommand(m_FileMenu, int(row.command), QString::fromLatin1(row.text), this);
        auto* style =
            new CFileMenuStyle(MenuBarHeight(), QImage(QStringLiteral(":/menu/banner-16.png")),
                               QImage(QStringLiteral(":/menu/banner-256.png")));
        style->setParent(m_FileMenu);
        m_FileMenu->setStyle(style);
    } else {
        for (const FileMenuItem& row : kFileMenuItems) {
            AddCommand(m_FileMenu, int(row.command), QString::fromLatin1(row.text), this);
            if (row.separatorAfter)
                m_FileMenu->addSeparator();
        }
        if (oldStyle)
            m_FileMenu->setStyle(nullptr);
    }
    delete oldStyle;
}

int CWallpaperDlg::MenuBarHeight() const
{
    if (m_MenuBar)
        return m_MenuBar->sizeHint().height();
    QMenuBar probe;
    return probe.sizeHint().height();
}

int CWallpaperDlg::GetMenuItemIndexFromId(unsigned id)
{
    const int row = FileMenuRowOf(id);
    if (row < 0) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Internal Error!!!"),
                        QStringLiteral("GetMenuItemIndexFromId Failure!!!"), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    return row;
}

int CWallpaperDlg::GetMenuItemHeight(unsigned id)
{
    const int row = GetMenuItemIndexFromId(id);
    return row < 0 ? -1 : FileMenuRowHeight(row, MenuBarHeight());
}

FileMenuTextWidths CWallpaperDlg::MeasureFileMenuText() const
{
    return ::MeasureFileMenuText(QFontMetrics(QApplication::font("QMenu")));
}

bool CWallpaperDlg::OnMenuChar(QChar c)
{
    // A row is an item position only in the owner-drawn menu, which has
    // no separator items.
    const int row = FileMenuRowOfMnemonic(c);
    const QList<QAction*> actions = m_FileMenu ? m_FileMenu->actions() : QList<QAction*>();
    if (row < 0 || row >= actions.size() || !actions.at(row)->isEnabled()) {
        QApplication::beep();
        return false;
    }
    // Carried out as Enter on the highlighted row would be: the menus close
    // and the command runs.
    m_FileMenu->setActiveAction(actions.at(row));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(m_FileMenu, &enter);
    return true;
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
    WatchMenu(m_ListMenu, false);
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

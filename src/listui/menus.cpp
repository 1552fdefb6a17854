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
    {cmd::RemoveFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Remove files\tDel")},
    {cmd::DeleteFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Delete files\tCtrl+Del")},
    {cmd::AddFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Add files...\tIns")},
    {cmd::Properties, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Properties...\tAlt+Enter")},
    {0, nullptr},
    {cmd::MoveUp, QT_TRANSLATE_NOOP("CWallpaperDlg", "Move &up\tAlt+Up Arrow")},
    {cmd::MoveDown, QT_TRANSLATE_NOOP("CWallpaperDlg", "Move do&wn\tAlt+Down Arrow")},
    {0, nullptr},
    {cmd::EditBitmapFile, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Edit bitmap file\tCtrl+Enter")},
    {0, nullptr},
    {cmd::ClearWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Clear wallpaper\tCtrl+R")},
};

constexpr MenuItem kOptionsMenu[] = {
    {cmd::Preferences, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Preferences...")},
    {cmd::Suspend, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Suspend\tCtrl+U")},
    {cmd::Font, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Font\tCtrl+F")},
};

constexpr MenuItem kViewMenuTop[] = {
    {cmd::Toolbar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Toolbar")},
    {cmd::Tooltips, QT_TRANSLATE_NOOP("CWallpaperDlg", "Too&ltips")},
    {cmd::HideDesktopIcons, QT_TRANSLATE_NOOP("CWallpaperDlg", "Hide &desktop icons\tCtrl+I")},
    {cmd::ShowFullPathname,
     QT_TRANSLATE_NOOP("CWallpaperDlg", "Show &full pathname in list\tCtrl+D")},
};

constexpr MenuItem kSortMenu[] = {
    {cmd::SortAscendingPath, QT_TRANSLATE_NOOP("CWallpaperDlg", "Ascending, full &pathname")},
    {cmd::SortDescendingPath, QT_TRANSLATE_NOOP("CWallpaperDlg", "Descending, &full pathname")},
    {cmd::SortAscendingName, QT_TRANSLATE_NOOP("CWallpaperDlg", "Ascending, filename &only")},
    {cmd::SortDescendingName, QT_TRANSLATE_NOOP("CWallpaperDlg", "Descending, file&name only")},
};

constexpr MenuItem kHelpMenu[] = {
    {cmd::HelpContents, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Contents\tF1")},
    {cmd::HelpSearch, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Search...")},
    {cmd::HelpKeyboard, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Keyboard")},
    {0, nullptr},
    {cmd::About, QT_TRANSLATE_NOOP("CWallpaperDlg", "&About...")},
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
            AddCommand(menu, item.command, CWallpaperDlg::tr(item.text), dlg);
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
    QMenu* menu = bar->addMenu(CWallpaperDlg::tr(title));
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

} // namespace

void CWallpaperDlg::BuildMenuBar()
{
    InstallMenuAccessibility();
    m_MenuBar = new QMenuBar(this);
    m_MenuBar->setObjectName(QStringLiteral("menuBar"));
    m_FileMenu = AddMenu(m_MenuBar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&File"), "fileMenu");
    QMenu* edit = AddMenu(m_MenuBar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Edit"), "editMenu");
    AddItems(edit, kEditMenu, this);
    QMenu* options =
        AddMenu(m_MenuBar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Options"), "optionsMenu");
    AddItems(options, kOptionsMenu, this);
    QMenu* view = AddMenu(m_MenuBar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&View"), "viewMenu");
    AddItems(view, kViewMenuTop, this);
    QMenu* sort = view->addMenu(tr("&Sort"));
    sort->setObjectName(QStringLiteral("sortMenu"));
    AddItems(sort, kSortMenu, this);
    view->addSeparator();
    AddItems(view, {{cmd::RefreshList, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Refresh list\tF5")}},
             this);
    QMenu* help = AddMenu(m_MenuBar, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Help"), "helpMenu");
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
                                 tr("Unable to obtain the main menu for this window"));
        return;
    }
    m_FileMenu->clear();
    auto* oldStyle = qobject_cast<CFileMenuStyle*>(m_FileMenu->style());
    if (m_Settings.OwnerDrawnMenu) {
        // Drawn by the style, so no separator items: the rows that end a
        // group draw their line themselves.
        for (int r = 0; r < kFileMenuRows; ++r)
            AddCommand(m_FileMenu, int(kFileMenuItems[r].command), FileMenuText(r), this);
        auto* style =
            new CFileMenuStyle(MenuBarHeight(), QImage(QStringLiteral(":/menu/banner-16.png")),
                               QImage(QStringLiteral(":/menu/banner-256.png")));
        style->setParent(m_FileMenu);
        m_FileMenu->setStyle(style);
    } else {
        for (int r = 0; r < kFileMenuRows; ++r) {
            AddCommand(m_FileMenu, int(kFileMenuItems[r].command), FileMenuText(r), this);
            if (kFileMenuItems[r].separatorAfter)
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
        QMessageBox box(QMessageBox::Critical, tr("Internal Error!!!"),
                        tr("GetMenuItemIndexFromId Failure!!!"), QMessageBox::Ok);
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
    AddItems(
        m_ListMenu,
        {{cmd::SetAsWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "Set as &wallpaper\tEnter")}},
        this);
    m_ListMenu->setDefaultAction(m_ListMenu->actions().constFirst());
    // The logon screen's picture exists only on a multi-user system.
    if (GetOsPlatform() == 2)
        AddItems(m_ListMenu,
                 {{cmd::SetAsDefaultWallpaper,
                   QT_TRANSLATE_NOOP("CWallpaperDlg", "Set as defaul&t wallpaper\tShift+Enter")}},
                 this);
    constexpr MenuItem rest[] = {
        {cmd::AddFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Add files...\tIns")},
        {cmd::RemoveFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Remove files\tDel")},
        {cmd::DeleteFiles, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Delete files\tCtrl+Del")},
        {cmd::Properties, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Properties...\tAlt+Enter")},
        {cmd::Preferences, QT_TRANSLATE_NOOP("CWallpaperDlg", "Pre&ferences...")},
        {0, nullptr},
        {cmd::Suspend, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Suspend\tCtrl+U")},
        {0, nullptr},
        {cmd::NextWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "N&ext Wallpaper File\tCtrl+X")},
        {cmd::PreviousWallpaper,
         QT_TRANSLATE_NOOP("CWallpaperDlg", "Pre&vious Wallpaper File\tCtrl+P")},
        {0, nullptr},
        {cmd::Exit, QT_TRANSLATE_NOOP("CWallpaperDlg", "E&xit\tAlt+F4")},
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

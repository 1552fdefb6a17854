#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"
#include "platform/osinfo.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

// The tray icon, its menu and the minimize handling.

namespace {

// The tip field holds 63 characters and its terminator; a name that does
// not fit is cut, never split inside a character.
QString TrayTipText(const QString& name)
{
    QString tip = QStringLiteral("Current Wallpaper: ") + name;
    constexpr int kMaxChars = 63;
    int chars = 0;
    for (int i = 0; i < tip.size(); ++i) {
        if (tip.at(i).isLowSurrogate())
            continue;
        if (++chars > kMaxChars)
            return tip.left(i);
    }
    return tip;
}

struct TrayItem {
    int command;
    const char* text;
};

constexpr TrayItem kTrayItems[] = {
    {cmd::RestoreWindow, "&Restore Window"},
    {cmd::Preferences, "&Preferences"},
    {cmd::NextWallpaper, "Next &Wallpaper File"},
    {cmd::PreviousWallpaper, "Pre&vious Wallpaper File"},
    {cmd::HideDesktopIcons, "Hide desktop &icons"},
    {cmd::Suspend, "&Suspend"},
    {cmd::ClearWallpaper, "&Clear wallpaper"},
    {0, nullptr},
    {cmd::Exit, "E&xit"},
};

QAction* FindAction(QMenu* menu, int command)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        if (!a->isSeparator() && a->data().toInt() == command)
            return a;
    return nullptr;
}

} // namespace

bool CWallpaperDlg::OnDesktopCommand(int id)
{
    switch (id) {
    case cmd::RestoreWindow:
        OnRestoreWindow();
        return true;
    case cmd::MinimizeHandling:
        OnMinimizeHandling();
        return true;
    case cmd::HideDesktopIcons:
        OnHideDesktopIcons();
        return true;
    case cmd::ClearWallpaper:
        OnClearWallpaper();
        return true;
    case cmd::SetAsDefaultWallpaper:
        OnSetAsDefaultWallpaper();
        return true;
    default:
        return false;
    }
}

void CWallpaperDlg::OnMinimizeHandling()
{
    if (m_Settings.HideWhenMinimized) {
        // Without a tray the hidden window could only come back through a
        // second start; a normal minimize keeps it in reach.
        const bool old = GetOsVersion() < 400;
        if (old || QSystemTrayIcon::isSystemTrayAvailable()) {
            hide();
            if (!old)
                AddTrayIcon();
            return;
        }
    }
    // At start the window is minimized before it is first shown, and a
    // window manager that has not taken the window on yet maps it normally
    // whatever Qt asked: ask again once the window is on the screen.
    QWindow* w = windowHandle();
    if (w && !w->isExposed() && m_MinimizeRetries < 20) {
        ++m_MinimizeRetries;
        QTimer::singleShot(100, this, [this] { OnMinimizeHandling(); });
        return;
    }
    m_MinimizeRetries = 0;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    showMinimized();
}

void CWallpaperDlg::BuildTrayMenu()
{
    m_TrayMenu = new QMenu(this);
    m_TrayMenu->setObjectName(QStringLiteral("trayMenu"));
    for (const TrayItem& item : kTrayItems) {
        if (!item.text) {
            m_TrayMenu->addSeparator();
            continue;
        }
        QAction* a = m_TrayMenu->addAction(QString::fromLatin1(item.text));
        a->setData(item.command);
        if (item.command == cmd::HideDesktopIcons)
            a->setCheckable(true);
    }
    m_TrayMenu->setDefaultAction(FindAction(m_TrayMenu, cmd::RestoreWindow));
    connect(m_TrayMenu, &QMenu::aboutToShow, this, &CWallpaperDlg::InitTrayMenu);
    // The chosen command runs after the menu has closed.
    connect(m_TrayMenu, &QMenu::triggered, this,
            [this](QAction* a) { PostCommand(a->data().toInt()); });
}

void CWallpaperDlg::InitTrayMenu()
{
    // The same rules as every other menu of the window.
    OnInitMenu(m_TrayMenu);
}

void CWallpaperDlg::AddTrayIcon()
{
    if (!m_TrayMenu)
        BuildTrayMenu();
    if (!m_TrayIcon) {
        m_TrayIcon = new QSystemTrayIcon(m_Icon, this);
        m_TrayIcon->setObjectName(QStringLiteral("trayIcon"));
        m_TrayIcon->setContextMenu(m_TrayMenu);
        connect(m_TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A single click does nothing. The restore is posted: it removes
                    // the icon whose event handler is still running.
                    if (reason == QSystemTrayIcon::DoubleClick)
                        PostCommand(cmd::RestoreWindow);
                });
    }
    m_TrayIcon->setToolTip(TrayTipText(m_CurrentWallpaperName));
    if (!m_TrayIconShown)
        m_TrayIcon->show();
    m_TrayIconShown = true;
}

void CWallpaperDlg::UpdateTrayTip()
{
    if (m_TrayIconShown && m_TrayIcon)
        m_TrayIcon->setToolTip(TrayTipText(m_CurrentWallpaperName));
}

void CWallpaperDlg::RemoveTrayIcon()
{
    if (m_TrayIcon)
        m_TrayIcon->hide();
    m_TrayIconShown = false;
}

#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"

// The tray icon and the global hot keys.
void CWallpaperDlg::RemoveTrayIcon() { m_TrayIconShown = false; }
void CWallpaperDlg::RegisterHotKeys() {}

bool CWallpaperDlg::OnDesktopCommand(int id)
{
    switch (id) {
    case cmd::RestoreWindow:
        OnRestoreWindow();
        return true;
    case cmd::MinimizeHandling:
        // Until the tray exists a minimized window simply stays minimized.
        return true;
    default:
        return false;
    }
}

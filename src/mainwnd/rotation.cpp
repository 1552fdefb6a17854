#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"

// The change timer and the rotation.
void CWallpaperDlg::ShowTimeLeft() {}
void CWallpaperDlg::StartChangeTimer() {}
void CWallpaperDlg::StopChangeTimer() {}
void CWallpaperDlg::AdvanceWallpaper(int step) {}

bool CWallpaperDlg::OnWindowCommand(int id)
{
    switch (id) {
    case cmd::NextWallpaper:
        AdvanceWallpaper(+1);
        m_Settings.Seconds = 0;
        return true;
    case cmd::PreviousWallpaper:
        AdvanceWallpaper(-1);
        m_Settings.Seconds = 0;
        return true;
    default:
        return false;
    }
}

#include "mainwnd/wallpaperdlg.h"

// Hiding the desktop icons.
void CWallpaperDlg::ApplyDesktopIconsAtStart() {}

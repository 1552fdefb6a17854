#include "mainwnd/wallpaperdlg.h"

// The list font.
void CWallpaperDlg::CreateListFont() {}

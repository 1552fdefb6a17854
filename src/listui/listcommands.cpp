#include "mainwnd/wallpaperdlg.h"

// The commands that edit the list and its file.
bool CWallpaperDlg::OnListCommand(int id) { return false; }

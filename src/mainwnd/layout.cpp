#include "mainwnd/wallpaperdlg.h"

#include <QLabel>
#include <QMenuBar>

// The toolbar, the status lines and their tooltips come with the main
// window's own controls; until then the menu bar sits on top of the client
// area.
void CWallpaperDlg::LoadToolbarImages() {}
void CWallpaperDlg::CreateTooltips() {}

void CWallpaperDlg::ApplyStayOnTop()
{
    if (m_Settings.StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void CWallpaperDlg::LayoutControls()
{
    if (!m_MenuBar)
        return;
    const int mh = m_MenuBar->sizeHint().height();
    m_MenuBar->setGeometry(0, 0, width(), mh);
    if (m_Placeholder)
        m_Placeholder->setGeometry(0, mh, width(), height() - mh);
}

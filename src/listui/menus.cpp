#include "mainwnd/wallpaperdlg.h"

#include "app/commands.h"

#include <QMenuBar>

// The menu bar, the list and tray pop-up menus and the File menu.
void CWallpaperDlg::BuildMenuBar()
{
    m_MenuBar = new QMenuBar(this);
    m_MenuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = m_MenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* exit = file->addAction(QStringLiteral("E&xit\tAlt+F4"));
    connect(exit, &QAction::triggered, this, [this] { PostCommand(cmd::Exit); });
}

void CWallpaperDlg::BuildPopupMenus() {}
void CWallpaperDlg::RebuildFileMenu() {}

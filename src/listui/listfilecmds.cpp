#include "mainwnd/wallpaperdlg.h"

#include "engine/applier.h"
#include "list/listfile.h"
#include "listui/filenotfounddlg.h"

#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

// Start-up: the list named on the command line, else the one of the last
// run (an empty DataFile means the last run had no file).
void CWallpaperDlg::LoadListFile()
{
    if (m_List.m_FileName.empty())
        m_List.m_FileName = GetDefaultListPath().path;
    m_List.m_Modified = 0;
    if (m_List.m_FileName.empty())
        return;
    ListReadHooks hooks;
    hooks.askMissing = [this](const std::string& path) {
        CFileNotFoundDlg dlg(path, this);
        return dlg.exec();
    };
    hooks.desktopWallpaper = [] { return ReadDesktopWallpaper(); };
    ReadListFile(m_List, m_List.m_FileName, m_Settings.IgnoreNotFound != 0, hooks);
}

bool CWallpaperDlg::SaveListTo(const std::string& path)
{
    const std::string previous = m_List.m_FileName;
    m_List.m_FileName = path;
    std::string error;
    if (WriteListFile(m_List, &error))
        return true;
    m_List.m_FileName = previous;
    std::fprintf(stderr, "tavrel32: the list %s could not be saved: %s\n", path.c_str(), error.c_str());
    QMessageBox::warning(this, QStringLiteral("Tavrel 32"),
                         QStringLiteral("The wallpaper list %1 could not be saved:\n%2")
                             .arg(QFile::decodeName(QByteArray::fromStdString(path)),
                                  QString::fromLocal8Bit(error.c_str())));
    return false;
}

bool CWallpaperDlg::OnFileSaveAs()
{
    QFileDialog dlg(this, QStringLiteral("Save As"));
    dlg.setObjectName(QStringLiteral("saveAsDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("Tavrel Files (*.wpr)"), QStringLiteral("All Files (*)")});
    dlg.setDefaultSuffix(QStringLiteral("wpr"));
    if (!m_Settings.LastOpenDir.empty())
        dlg.setDirectory(QFile::decodeName(QByteArray::fromStdString(m_Settings.LastOpenDir)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    const std::string path = QFile::encodeName(dlg.selectedFiles().constFirst()).toStdString();
    if (!SaveListTo(path))
        return false;
    m_List.m_Modified = 0;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        m_Settings.LastOpenDir = path.substr(0, slash == 0 ? 1 : slash);
    UpdateTitle();
    return true;
}

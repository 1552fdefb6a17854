#include "mainwnd/wallpaperdlg.h"

#include "engine/applier.h"
#include "prefs/bmppages.h"

// The Properties command: one selected entry's facts, thumbnail and own
// display options.

void CWallpaperDlg::OnProperties()
{
    const std::vector<int> selected = GetSelectedIndices();
    if (selected.size() != 1)
        return;
    const int index = selected.front();
    if (index < 0 || index >= m_List.GetCount())
        return;
    CWallpaperEntry& entry = m_List.GetAt(index);

    CPropertySheet sheet(tr("Properties"), this);
    auto* info = new CPropPageBmpInfo;
    // The thumbnail is ready before the sheet shows.
    info->SetEntry(entry, GetJpegQuantize(), this);
    sheet.AddPage(info);
    auto* options = new CPropPageBmpOptions;
    options->m_TileMode = entry.m_TileMode;
    options->m_BkColor = entry.m_BkColor;
    options->m_UseDefaultBkColor = entry.m_UseDefaultBkColor;
    options->m_DefaultBkColor = GetDefaultBkColor();
    sheet.AddPage(options);

    if (sheet.exec() == QDialog::Accepted) {
        entry.m_BkColor = options->m_BkColor;
        entry.m_UseDefaultBkColor = options->m_UseDefaultBkColor;
        entry.m_TileMode = options->m_TileMode;
    }
    // Cancel marks the list too, so leaving afterwards asks about saving.
    m_List.m_Modified = 1;
}

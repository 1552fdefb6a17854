#include "listui/quickfinddlg.h"
#include "listui/quickfindindex.h"
#include "listui/wallpaperlistbox.h"
#include "mainwnd/wallpaperdlg.h"

#include <QFrame>

void CWallpaperDlg::OnQuickFind(const QString& typed)
{
    if (!m_ListBox || typed.isEmpty() || m_InQuickFind)
        return;
    const std::vector<int> selected = m_ListBox->SelectedRows();
    const int topRow = m_ListBox->TopRow();
    const int caretRow = m_ListBox->CaretRow();

    m_QuickFind = std::make_unique<CQuickFindIndex>();
    m_QuickFind->Build(m_List);
    // Selections made while searching are the search's, not the user's:
    // the toolbar and the status line keep showing what was selected before.
    m_InQuickFind = true;
    const QRect placement(m_HiddenFrame->mapToGlobal(QPoint(0, 0)), m_HiddenFrame->size());
    int result = QDialog::Rejected;
    {
        CQuickFindDlg dlg(typed, placement, this);
        result = dlg.exec();
    }
    if (result != QDialog::Accepted && m_ListBox->Model()->rowCount() > 0) {
        m_ListBox->SelectRows(selected);
        if (topRow >= 0)
            m_ListBox->SetTopRow(topRow);
        // The caret row may end up only partly visible, as it was.
        m_ListBox->SetCaretRow(caretRow);
    } else if (result == QDialog::Accepted) {
        // The found row is where the keys go on from: Down selects the row
        // after it, Shift extends from it.
        m_ListBox->CaretToSelection();
    }
    m_InQuickFind = false;
    m_QuickFind.reset();
    m_ListBox->setFocus(Qt::OtherFocusReason);
}

void CWallpaperDlg::QuickFindSelect(int row)
{
    m_ListBox->SelectRows({row});
    m_ListBox->SetTopRow(row);
}

namespace {

// The list as the search sees it; outside the pop-up (a test, a caller of
// its own) the folded paths are made for the one call.
const CQuickFindIndex& IndexFor(const std::unique_ptr<CQuickFindIndex>& open,
                                std::unique_ptr<CQuickFindIndex>& once, const CWallpaperList& list)
{
    if (open && open->Size() == list.GetCount())
        return *open;
    once = std::make_unique<CQuickFindIndex>();
    once->Build(list);
    return *once;
}

} // namespace

int CWallpaperDlg::QuickFindCount(const QString& text)
{
    if (!m_ListBox)
        return 0;
    const int n = m_List.GetCount();
    if (text.isEmpty()) {
        if (n > 0 && m_ListBox->Model()->rowCount() > 0)
            QuickFindSelect(0);
        return n;
    }
    std::unique_ptr<CQuickFindIndex> once;
    const CQuickFindIndex& index = IndexFor(m_QuickFind, once, m_List);
    int first = -1;
    const int count = index.Count(FoldForFind(text.toUtf8().toStdString()), &first);
    if (first >= 0)
        QuickFindSelect(first);
    return count;
}

bool CWallpaperDlg::QuickFindNext(const QString& text)
{
    if (!m_ListBox)
        return false;
    std::unique_ptr<CQuickFindIndex> once;
    const CQuickFindIndex& index = IndexFor(m_QuickFind, once, m_List);
    const std::vector<int> selected = m_ListBox->SelectedRows();
    const int row = index.Next(FoldForFind(text.toUtf8().toStdString()),
                               selected.empty() ? -1 : selected.front());
    if (row < 0)
        return false;
    QuickFindSelect(row);
    return true;
}

bool CWallpaperDlg::QuickFindPrevious(const QString& text)
{
    if (!m_ListBox)
        return false;
    std::unique_ptr<CQuickFindIndex> once;
    const CQuickFindIndex& index = IndexFor(m_QuickFind, once, m_List);
    const std::vector<int> selected = m_ListBox->SelectedRows();
    const int row = index.Previous(FoldForFind(text.toUtf8().toStdString()),
                                   selected.empty() ? -1 : selected.front());
    if (row < 0)
        return false;
    QuickFindSelect(row);
    return true;
}

#include "listui/keepselectionedit.h"

#include <QFocusEvent>

#include <algorithm>

CKeepSelectionEdit::CKeepSelectionEdit(QWidget* parent) : QLineEdit(parent) {}

void CKeepSelectionEdit::StoreSelection()
{
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int end = selectionEnd();
        // The caret end of the selection is the one to come back to.
        if (cursorPosition() == start) {
            m_SelStart = end;
            m_SelEnd = start;
        } else {
            m_SelStart = start;
            m_SelEnd = end;
        }
    } else {
        m_SelStart = m_SelEnd = cursorPosition();
    }
}

void CKeepSelectionEdit::RestoreSelection()
{
    const int length = static_cast<int>(text().size());
    const int start = std::clamp(m_SelStart, 0, length);
    const int end = std::clamp(m_SelEnd, 0, length);
    // setSelection leaves the caret at start + length, which may be negative
    // for a selection made backwards.
    if (start == end)
        setCursorPosition(end);
    else
        setSelection(start, end - start);
}

void CKeepSelectionEdit::focusInEvent(QFocusEvent* event)
{
    // The base class selects everything on a Tab; the stored pair wins.
    QLineEdit::focusInEvent(event);
    RestoreSelection();
}

void CKeepSelectionEdit::focusOutEvent(QFocusEvent* event)
{
    StoreSelection();
    QLineEdit::focusOutEvent(event);
}

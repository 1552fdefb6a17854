#pragma once

#include <QLineEdit>

// An edit field that keeps its selection across focus changes: leaving it
// stores the selection, coming back puts it back and scrolls the caret into
// view. Tabbing in therefore never selects the whole text; the first time
// the caret stands at the start with nothing selected.
class CKeepSelectionEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKeepSelectionEdit(QWidget* parent = nullptr);

    // The stored pair; the caret stands at m_SelEnd.
    int m_SelStart = 0;
    int m_SelEnd = 0;

    // Stores the field's selection now (as losing the focus does).
    void StoreSelection();
    // Puts the stored selection back (as getting the focus does).
    void RestoreSelection();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

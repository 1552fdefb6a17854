#pragma once

#include "listui/keepselectionedit.h"
#include "listui/tooltipdialog.h"

#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class CWallpaperDlg;

// The quick find's search field: Down and Up look for the next and the
// previous match instead of moving the caret; typed letters are kept in
// lower case, so the field shows the case the search ignores.
class CQuickFindEdit : public CKeepSelectionEdit {
    Q_OBJECT
public:
    explicit CQuickFindEdit(QWidget* parent = nullptr);

    // Called with true for Down, false for Up; answers whether a match was
    // found. Without a match the field beeps.
    std::function<bool(bool down)> m_OnArrow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The pop-up that opens over the main window's status area when a
// character is typed in the list: the search field and the number of
// matches. It ends with Accepted (Enter, a press outside) or Rejected
// (Escape, another application becoming active); the main window puts the
// list's selection back on Rejected.
class CQuickFindDlg : public CToolTipDialog {
    Q_OBJECT
public:
    CQuickFindDlg(const QString& firstChar, const QRect& placement, CWallpaperDlg* parent);

    CQuickFindEdit* m_Edit = nullptr;
    QLabel* m_CountLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChange();
    void LayoutControls();
    // A press outside the pop-up ends it with OK; one inside is ignored.
    void OnButtonPress(QMouseEvent* event);

    CWallpaperDlg* m_Owner;
    QString m_FirstChar;
    QRect m_Placement;
    bool m_InTextChange = false;
};

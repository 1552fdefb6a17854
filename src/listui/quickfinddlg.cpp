#include "listui/quickfinddlg.h"

#include "mainwnd/wallpaperdlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

CQuickFindEdit::CQuickFindEdit(QWidget* parent) : CKeepSelectionEdit(parent) {}

void CQuickFindEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        if (!m_OnArrow || !m_OnArrow(event->key() == Qt::Key_Down))
            QApplication::beep();
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && text != text.toLower()) {
        insert(text.toLower());
        event->accept();
        return;
    }
    CKeepSelectionEdit::keyPressEvent(event);
}

CQuickFindDlg::CQuickFindDlg(const QString& firstChar, const QRect& placement,
                             CWallpaperDlg* parent)
    : CToolTipDialog(
          parent, [parent] { return !parent || parent->Settings().ShowTooltips != 0; },
          // A pop-up holds the mouse while it is open: presses anywhere on
          // the screen come here first.
          Qt::Popup | Qt::FramelessWindowHint),
      m_Owner(parent), m_FirstChar(firstChar), m_Placement(placement)
{
    setObjectName(QStringLiteral("quickFindDlg"));
    // The press outside that ends the pop-up is its own: it does not also
    // select a row or press a button under the pointer.
    setAttribute(Qt::WA_NoMouseReplay);
    m_Edit = new CQuickFindEdit(this);
    m_Edit->setObjectName(QStringLiteral("quickFindEdit"));
    // The field has no label of its own to be named by.
    m_Edit->setAccessibleName(tr("Pattern to search for"));
    m_CountLabel = new QLabel(this);
    m_CountLabel->setObjectName(QStringLiteral("quickFindCount"));
    m_CountLabel->setTextFormat(Qt::PlainText);
    m_CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Edit->m_OnArrow = [this](bool down) {
        if (!m_Owner)
            return false;
        const QString text = m_Edit->text();
        return down ? m_Owner->QuickFindNext(text) : m_Owner->QuickFindPrevious(text);
    };
    connect(m_Edit, &QLineEdit::textChanged, this, &CQuickFindDlg::OnTextChange);
    connect(m_Edit, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Presses on the field would move its caret; the pop-up ignores them.
    m_Edit->installEventFilter(this);
    m_CountLabel->installEventFilter(this);
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            reject();
    });

    m_Edit->setText(m_FirstChar.toLower());
    m_Edit->m_SelStart = m_Edit->m_SelEnd = static_cast<int>(m_Edit->text().size());
    m_Edit->RestoreSelection();
    setGeometry(m_Placement);
    LayoutControls();
    AddTool(this, tr("Number of wallpaper files that match this pattern"));
    AddTool(m_CountLabel, tr("Number of wallpaper files that match this pattern"));
    AddTool(m_Edit, tr("Pattern to search for"));
}

void CQuickFindDlg::showEvent(QShowEvent* event)
{
    CToolTipDialog::showEvent(event);
    m_Edit->setFocus(Qt::OtherFocusReason);
}

void CQuickFindDlg::resizeEvent(QResizeEvent* event)
{
    CToolTipDialog::resizeEvent(event);
    LayoutControls();
}

void CQuickFindDlg::LayoutControls()
{
    // Room for four digits and the plural, whatever the count now is.
    const QFontMetrics fm(m_CountLabel->font());
    const int cx = fm.horizontalAdvance(tr("%1 Matches").arg(8888));
    const int cy = fm.height();
    const int gap = cx / 10;
    const int w = width();
    const int h = height();
    const int a = std::min(cx, w / 2);
    m_Edit->setGeometry(0, 0, std::max(0, w - a - gap), h);
    m_CountLabel->setGeometry(w - a, h - cy, a, cy);
}

void CQuickFindDlg::OnTextChange()
{
    if (m_InTextChange)
        return;
    m_InTextChange = true;
    // Pasted text keeps the lower case the field shows.
    const QString shown = m_Edit->text();
    QString t = shown.toLower();
    int selStart = m_Edit->hasSelectedText() ? m_Edit->selectionStart() : m_Edit->cursorPosition();
    int selEnd = m_Edit->hasSelectedText() ? m_Edit->selectionEnd() : m_Edit->cursorPosition();
    if (m_Edit->hasSelectedText() && m_Edit->cursorPosition() == selStart)
        std::swap(selStart, selEnd);

    int n = 0;
    while (!t.isEmpty()) {
        n = m_Owner ? m_Owner->QuickFindCount(t) : 0;
        if (n > 0)
            break;
        // A character that leads to no match is taken back.
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    if (t.isEmpty())
        n = m_Owner ? m_Owner->QuickFindCount(QString()) : 0;
    m_CountLabel->setText(n == 1 ? tr("1 Match") : tr("%1 Matches").arg(n));
    if (t != shown)
        m_Edit->setText(t);
    const int len = static_cast<int>(t.size());
    selStart = std::clamp(selStart, 0, len);
    selEnd = std::clamp(selEnd, 0, len);
    // The caret ends at selEnd, as the field had it.
    if (selStart == selEnd)
        m_Edit->setCursorPosition(selEnd);
    else
        m_Edit->setSelection(selStart, selEnd - selStart);
    m_InTextChange = false;
}

void CQuickFindDlg::OnButtonPress(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (frameGeometry().contains(global)) {
        event->accept();
        return;
    }
    event->accept();
    accept();
}

void CQuickFindDlg::mousePressEvent(QMouseEvent* event)
{
    OnButtonPress(event);
}

void CQuickFindDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    OnButtonPress(event);
}

bool CQuickFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Edit || watched == m_CountLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            OnButtonPress(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // No drag selection either: the field's caret stays where typing put it.
            return true;
        default:
            break;
        }
    }
    return CToolTipDialog::eventFilter(watched, event);
}

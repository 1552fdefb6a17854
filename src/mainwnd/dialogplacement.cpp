#include "mainwnd/dialogplacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// A window the user sees now: shown, and neither minimized nor hidden in
// the tray.
bool OnScreen(const QWidget* w)
{
    return w && w->isVisible() && !w->isMinimized();
}

} // namespace

CDialogPlacement::CDialogPlacement(QWidget* mainWindow)
    : QObject(mainWindow), m_MainWindow(mainWindow)
{
    qApp->installEventFilter(this);
}

CDialogPlacement::~CDialogPlacement()
{
    qApp->removeEventFilter(this);
}

QPoint CDialogPlacement::CentredPosition(QSize dialog, const QMargins& frame, const QRect& over,
                                         const QRect& screen)
{
    const QRect area = over.isEmpty() ? screen : over;
    const QSize outer = dialog.grownBy(frame);
    QPoint topLeft(area.x() + (area.width() - outer.width()) / 2,
                   area.y() + (area.height() - outer.height()) / 2);
    if (!screen.isEmpty()) {
        // Right and bottom first, so that a dialog larger than the screen
        // keeps its title bar on it.
        topLeft.setX(std::min(topLeft.x(), screen.right() + 1 - outer.width()));
        topLeft.setY(std::min(topLeft.y(), screen.bottom() + 1 - outer.height()));
        topLeft.setX(std::max(topLeft.x(), screen.left()));
        topLeft.setY(std::max(topLeft.y(), screen.top()));
    }
    // The position of a window is that of its frame's corner.
    return topLeft;
}

bool CDialogPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // Show comes after Qt's own placement and before the window is mapped:
    // the place is the one the window manager first sees. A message box
    // takes its final size in its own show handling, after this: a resize
    // until the show is over places it again.
    if (event->type() == QEvent::Resize) {
        if (watched == m_Showing && m_Showing)
            Place(m_Showing);
        return false;
    }
    if (event->type() != QEvent::Show)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || dialog == m_MainWindow || !dialog->isWindow() ||
        dialog->windowType() != Qt::Dialog || (dialog->windowFlags() & Qt::FramelessWindowHint))
        return false;
    Place(dialog);
    m_Showing = dialog;
    QTimer::singleShot(0, this, [this, dialog] {
        if (m_Showing == dialog)
            m_Showing = nullptr;
    });
    return false;
}

void CDialogPlacement::Place(QDialog* dialog) const
{
    const QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!OnScreen(parent))
        parent = OnScreen(m_MainWindow) ? m_MainWindow : nullptr;
    const QRect over = parent ? parent->frameGeometry() : QRect();
    // The dialog has no frame before it is mapped; it gets one like that of
    // the window it belongs to (none is known before the first show).
    const QWidget* framed = parent ? parent : m_MainWindow;
    QMargins frame;
    if (framed) {
        const QRect outer = framed->frameGeometry();
        const QRect inner = framed->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    // The screen the main window is on, or comes back on.
    QScreen* screen = nullptr;
    if (parent)
        screen = parent->screen();
    else if (m_MainWindow)
        screen = QGuiApplication::screenAt(m_MainWindow->normalGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    dialog->move(CentredPosition(dialog->size(), frame, over, available));
}

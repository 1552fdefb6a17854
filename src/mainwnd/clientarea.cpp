#include "mainwnd/clientarea.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

CClientArea::CClientArea(QWidget* parent) : QWidget(parent) {}

void CClientArea::SetEtchedLine(bool on)
{
    if (m_EtchedLine == on)
        return;
    m_EtchedLine = on;
    update(0, 0, width(), 2);
}

void CClientArea::paintEvent(QPaintEvent*)
{
    if (!m_EtchedLine)
        return;
    QPainter painter(this);
    const QPalette& p = palette();
    painter.setPen(p.color(QPalette::Dark));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(p.color(QPalette::Light));
    painter.drawLine(0, 1, width(), 1);
}

void CClientArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Labels let the mouse through to here, as static text does; buttons and
    // the list keep their own clicks.
    if (event->button() == Qt::RightButton && onRightButtonUp) {
        QWidget* child = childAt(event->position().toPoint());
        if (!child || qobject_cast<const QAbstractButton*>(child) == nullptr)
            onRightButtonUp(event->position().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

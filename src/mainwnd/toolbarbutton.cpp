#include "mainwnd/toolbarbutton.h"

#include <QMouseEvent>
#include <QPainter>

CToolbarButton::CToolbarButton(int id, int command, QWidget* parent)
    : QAbstractButton(parent), m_Id(id), m_Command(command)
{
    // Reachable with Tab (which shows the focused image), never by a click.
    setFocusPolicy(Qt::TabFocus);
}

void CToolbarButton::SetImages(const QPixmap& normal, const QPixmap& focused,
                               const QPixmap& disabled)
{
    m_Normal = normal;
    m_Focused = focused;
    m_Disabled = disabled;
    if (!m_Normal.isNull())
        resize(m_Normal.deviceIndependentSize().toSize());
    update();
}

const QPixmap& CToolbarButton::CurrentImage() const
{
    if (!isEnabled() && !m_Disabled.isNull())
        return m_Disabled;
    if (hasFocus() && !m_Focused.isNull())
        return m_Focused;
    return m_Normal;
}

QSize CToolbarButton::sizeHint() const
{
    return m_Normal.isNull() ? QSize(23, 22) : m_Normal.deviceIndependentSize().toSize();
}

void CToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, CurrentImage());
}

void CToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    // A button reached with Tab and then clicked passes the focus on.
    if (event->button() == Qt::LeftButton && hasFocus())
        focusNextChild();
}

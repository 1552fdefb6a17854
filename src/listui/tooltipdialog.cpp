#include "listui/tooltipdialog.h"

#include <QEvent>
#include <QWidget>

CToolTipDialog::CToolTipDialog(QWidget* parent, std::function<bool()> tooltipsOn,
                               Qt::WindowFlags flags)
    : QDialog(parent, flags), m_TooltipsOn(std::move(tooltipsOn))
{}

void CToolTipDialog::AddTool(QWidget* control, const QString& tip)
{
    control->setToolTip(tip);
    control->removeEventFilter(this);
    control->installEventFilter(this);
}

bool CToolTipDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !TooltipsShown())
        return true;
    return QDialog::eventFilter(watched, event);
}

#include "prefs/updownedit.h"

#include <QLineEdit>

#include <cstdlib>

CUpDownEdit::CUpDownEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAccelerated(false);
}

void CUpDownEdit::SetRange(int low, int high)
{
    m_Low = low;
    m_High = high;
}

void CUpDownEdit::SetPosition(int value)
{
    m_Position = value;
    lineEdit()->setText(QString::number(value));
}

QString CUpDownEdit::Text() const
{
    return lineEdit()->text();
}

void CUpDownEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

void CUpDownEdit::stepBy(int steps)
{
    // The step starts from what the field says when that is a value of the
    // range, else from the control's own position.
    bool ok = false;
    const int typed = Text().trimmed().toInt(&ok);
    int value = (ok && typed >= m_Low && typed <= m_High) ? typed : m_Position;
    const int span = m_High - m_Low + 1;
    value = m_Low + (((value - m_Low + steps) % span) + span) % span;
    SetPosition(value);
    lineEdit()->selectAll();
}

QValidator::State CUpDownEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CUpDownEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

#pragma once

#include <QAbstractSpinBox>

// An edit field with an up-down control beside it. The field takes any
// text (the page checks it when it is left); the arrows and the arrow keys
// step the value within its range, wrapping at the ends, and write it back
// as a plain integer.
class CUpDownEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CUpDownEdit(QWidget* parent = nullptr);

    void SetRange(int low, int high);
    void SetPosition(int value);
    int Position() const { return m_Position; }
    QString Text() const;
    void SetText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_Low = 0;
    int m_High = 0;
    int m_Position = 0;
};

#pragma once

#include <QProxyStyle>

// The user's style, except that the control with the focus always shows it.
// Fusion and others draw the focus frame only after the focus came with Tab,
// so after a click nothing said where typing would go.
class CFocusStyle : public QProxyStyle {
public:
    explicit CFocusStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

// Wraps the application's style (the one -style chose) in CFocusStyle.
void InstallFocusStyle();

#include "app/focusstyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The option's own subclass is not known here, so its state is changed in
// place for the one call and put back.
class CFocusShown {
public:
    explicit CFocusShown(const QStyleOption* option)
        : m_Option(const_cast<QStyleOption*>(option)),
          m_Saved(option ? option->state : QStyle::State_None)
    {
        if (m_Option && (m_Option->state & QStyle::State_HasFocus))
            m_Option->state |= QStyle::State_KeyboardFocusChange;
    }
    ~CFocusShown()
    {
        if (m_Option)
            m_Option->state = m_Saved;
    }
    CFocusShown(const CFocusShown&) = delete;
    CFocusShown& operator=(const CFocusShown&) = delete;

private:
    QStyleOption* m_Option;
    QStyle::State m_Saved;
};

} // namespace

void CFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    CFocusShown shown(option);
    if (element == PE_FrameFocusRect && option)
        const_cast<QStyleOption*>(option)->state |= State_KeyboardFocusChange;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CFocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    CFocusShown shown(option);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CFocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    CFocusShown shown(option);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void InstallFocusStyle()
{
    if (dynamic_cast<CFocusStyle*>(QApplication::style()))
        return;
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (!base)
        return;
    QApplication::setStyle(new CFocusStyle(base));
}

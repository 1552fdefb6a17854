#include "prefs/colorswatch.h"

#include <QColorDialog>
#include <QPainter>

QString SwatchText(uint32_t c)
{
    return QString::asprintf("%u %u %u", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

bool SwatchTextIsBlack(uint32_t c)
{
    return ((c & 0xff) + ((c >> 8) & 0xff) + ((c >> 16) & 0xff)) / 3 > 127;
}

bool ChooseColorRef(QWidget* parent, uint32_t initial, uint32_t* chosen)
{
    const QColor color = QColorDialog::getColor(ColorFromColorRef(initial), parent);
    if (!color.isValid())
        return false;
    *chosen = ColorRefFromColor(color);
    return true;
}

CColorSwatch::CColorSwatch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorSwatch"));
    setMinimumSize(sizeHint());
}

void CColorSwatch::SetColor(uint32_t colorRef)
{
    m_Color = colorRef & 0xffffff;
    update();
}

QSize CColorSwatch::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("255 255 255")) + 24, fm.height() + 12};
}

void CColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, ColorFromColorRef(m_Color));
    p.setPen(SwatchTextIsBlack(m_Color) ? Qt::black : Qt::white);
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, SwatchText(m_Color));
}

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

// 0x00BBGGRR, as settings and list entries keep colours.
inline QColor ColorFromColorRef(uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}
inline uint32_t ColorRefFromColor(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// "%u %u %u" with red, green and blue.
QString SwatchText(uint32_t colorRef);
// The swatch's text is black on a light colour, white on a dark one.
bool SwatchTextIsBlack(uint32_t colorRef);

// Opens the colour chooser at `initial`; true with the chosen colour in
// `chosen` when the user accepted it.
bool ChooseColorRef(QWidget* parent, uint32_t initial, uint32_t* chosen);

// A colour swatch with its red, green and blue values written on it.
class CColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit CColorSwatch(QWidget* parent = nullptr);
    void SetColor(uint32_t colorRef);
    uint32_t Color() const { return m_Color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_Color = 0;
};

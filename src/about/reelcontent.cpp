/*
 * Holds the ordered items and the settings of a credits reel, with the arithmetic used to draw it.
 * The Add methods append items, and the order of the calls is the order from top to bottom;
 * nothing is measured or drawn here. Colours stay plain numbers until they are resolved for
 * drawing.
 */
#include "about/reelcontent.h"

CReelContent::CReelContent()
{
    m_TextFont.setFamily(QStringLiteral("Arial"));
    m_TextFont.setPixelSize(11);
    m_TextFont.setWeight(QFont::Normal);
    m_HeadingFont.setFamily(QStringLiteral("Arial"));
    m_HeadingFont.setPixelSize(13);
    m_HeadingFont.setWeight(QFont::Bold);
    m_HeadingFont.setItalic(true);
}

namespace {

CReelContent::Item TextItem(const QString& text, int kind, int64_t colour)
{
    CReelContent::Item item;
    item.text = text;
    item.kind = kind;
    item.colour = colour;
    return item;
}

void Append(std::vector<CReelContent::Item>& items, const CReelContent::Item& item, int count)
{
    // A count of 0 or less appends nothing.
    for (int i = 0; i < count; ++i)
        items.push_back(item);
}

} // namespace

void CReelContent::AddBlank(int count)
{
    Append(m_Items, TextItem(QString(), Blank, DefaultColour), count);
}

void CReelContent::AddHeading(const QString& text, int64_t colour, int count)
{
    Append(m_Items, TextItem(text, Heading, colour), count);
}

void CReelContent::AddSeparator(int64_t colour, int count)
{
    Append(m_Items, TextItem(QString(), Separator, colour), count);
}

void CReelContent::AddNameRow(const QString& text, int64_t colour, int count)
{
    Append(m_Items, TextItem(text, NameRow, colour), count);
}

void CReelContent::AddParagraph(const QString& text, int64_t colour, int count)
{
    Append(m_Items, TextItem(text, Paragraph, colour), count);
}

void CReelContent::AddImage(const QString& image, int alignment, int imageMode, int count)
{
    Item item;
    item.kind = Image;
    item.image = image;
    item.alignment = alignment;
    item.imageMode = imageMode;
    Append(m_Items, item, count);
}

QColor CReelContent::ColourOf(const Item& item) const
{
    // The default is looked up at this moment, so the text colour may be set after the items were
    // added.
    if (item.colour < 0)
        return ColourFromRgbValue(m_TextColour);
    return ColourFromRgbValue(static_cast<uint32_t>(item.colour));
}

QColor ColourFromRgbValue(uint32_t bgr)
{
    // The lowest byte is red: 0x00FF0000 gives (0, 0, 255). The top byte is ignored.
    return QColor(static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                  static_cast<int>((bgr >> 16) & 0xff));
}

int RoundReelHeight(int height, int unit)
{
    if (unit <= 1 || height <= 0)
        return height;
    // A height of 500 with a unit of 234 gives 733 / 234 = 3 units, or 702.
    return (height + unit - 1) / unit * unit;
}

int DotLeaderCount(int lineWidth, int nameWidth, int addressWidth, int dotWidth)
{
    if (dotWidth <= 0)
        return 0;
    const int n = (nameWidth + dotWidth - 1) / dotWidth * dotWidth;
    const int a = (addressWidth + dotWidth - 1) / dotWidth * dotWidth;
    // On a line of 275 with 3-pixel dots, a name of 50 counts as 51 and an address of 61 as 63;
    // the 161 left hold 53 dots. Texts too wide for the line make the result negative.
    return (lineWidth - a - n) / dotWidth;
}

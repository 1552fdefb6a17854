#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

// The items of a credits reel and how they are laid out: the reel is drawn
// once from them (CSlotButton::Render) and then only scrolled.
class CReelContent {
public:
    enum Kind { Blank = 1, Heading = 2, NameRow = 3, Paragraph = 5, Separator = 6, Image = 8 };
    enum Alignment { Left = 0, Centred = 1, Right = 2 };
    // A column of copies from the item's place down to the reel's bottom.
    static constexpr int ImageColumn = 3;
    // Colour -1: the content's default text colour.
    static constexpr int64_t DefaultColour = -1;

    struct Item {
        QString text;
        int kind = Blank;
        int64_t colour = DefaultColour; // 0x00BBGGRR or -1
        QString image;                  // resource path, for images
        int alignment = Centred;
        int imageMode = 0;
    };

    CReelContent();

    // Each appends count identical items. Text items are centred; a name
    // row's text is "name\taddress".
    void AddBlank(int count = 1);
    void AddHeading(const QString& text, int64_t colour = DefaultColour, int count = 1);
    void AddSeparator(int64_t colour = DefaultColour, int count = 1);
    void AddNameRow(const QString& text, int64_t colour = DefaultColour, int count = 1);
    void AddParagraph(const QString& text, int64_t colour = DefaultColour, int count = 1);
    void AddImage(const QString& image, int alignment, int imageMode, int count = 1);

    void SetLeftMargin(int v) { m_LeftMargin = v; }
    void SetRightMargin(int v) { m_RightMargin = v; }
    void SetBorder(int v) { m_Border = v; }
    void SetTextColour(uint32_t v) { m_TextColour = v; }
    void SetBackgroundColour(const QColor& v) { m_Background = v; }
    void SetStep(int v) { m_Step = v; }
    void SetDelay(int v) { m_Delay = v; }
    void SetLineWidth(int v) { m_LineWidth = v; }
    void SetHeightUnit(int v) { m_HeightUnit = v; }

    const std::vector<Item>& Items() const { return m_Items; }
    int LeftMargin() const { return m_LeftMargin; }
    int RightMargin() const { return m_RightMargin; }
    int Border() const { return m_Border; }
    int Step() const { return m_Step; }
    int Delay() const { return m_Delay; }
    int LineWidth() const { return m_LineWidth; }
    int HeightUnit() const { return m_HeightUnit; }
    const QColor& Background() const { return m_Background; }
    // An item's colour, with -1 resolved.
    QColor ColourOf(const Item& item) const;

    QFont m_TextFont;
    QFont m_HeadingFont;

private:
    std::vector<Item> m_Items;
    int m_LeftMargin = 0;
    int m_RightMargin = 0;
    int m_Border = 0;
    uint32_t m_TextColour = 0;
    QColor m_Background = Qt::white;
    int m_Step = 1;
    int m_Delay = 60;
    int m_LineWidth = 1;
    int m_HeightUnit = 1;
};

// A colour stored as 0x00BBGGRR.
QColor ColourFromRgbValue(uint32_t bgr);
// The reel height: the sum rounded up to a whole number of units.
int RoundReelHeight(int height, int unit);
// The number of dot leaders between a name and an address on a line from
// left to right (each width rounded up to whole dots); 0 or less draws none.
int DotLeaderCount(int lineWidth, int nameWidth, int addressWidth, int dotWidth);

#pragma once

// The File menu's rows and the owner-drawn look of the menu: a banner strip
// at the left, label and accelerator columns, engraved disabled items and
// separator lines drawn inside the rows that end a group.

#include <QImage>
#include <QProxyStyle>

struct FileMenuItem {
    unsigned command;
    // The label, then optionally a tab and the accelerator text.
    const char* text;
    // Upper case: the letter marked in the English text. Typing the letter
    // marked in the text as shown runs the row.
    char mnemonic;
    // Of the style's menu-bar height.
    int heightPercent;
    bool separatorAfter;
};

inline constexpr int kFileMenuRows = 9;
extern const FileMenuItem kFileMenuItems[kFileMenuRows];

// The row's text in the user's language.
QString FileMenuText(int row);
// The row of a command, or -1.
int FileMenuRowOf(unsigned command);
// The row whose text is this one (the text a menu item shows), or -1.
int FileMenuRowOfText(const QString& text);
// The row a typed character runs, or -1.
int FileMenuRowOfMnemonic(QChar c);
// m: the menu-bar height. The separator space, m * 40 / 100, counts only
// with withSeparator and only in rows that end a group.
int FileMenuRowHeight(int row, int m, bool withSeparator = true);
// Where the row's banner strip starts in the banner image: the image is
// aligned with the menu's bottom, so this is negative in a menu taller than
// the image above its top.
int FileMenuBannerSourceY(int row, int m, int imageHeight);
// The first of the two separator lines of a row from top to bottom.
int FileMenuSeparatorY(int top, int bottom, int m);

struct FileMenuTextWidths {
    int label = 0;
    int accelerator = 0;
};
// The widest label and accelerator text of the nine rows in these metrics.
FileMenuTextWidths MeasureFileMenuText(const QFontMetrics& metrics);

// Draws the rows of the File menu it is set on. The menu keeps its actions,
// so keyboard navigation and accessibility are Qt's own.
class CFileMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    // menuBarHeight: m of the row heights. banner16 is drawn on devices of
    // fewer than 15 bits per pixel, banner256 on the others.
    CFileMenuStyle(int menuBarHeight, QImage banner16, QImage banner256);

    int MenuBarHeight() const { return m_MenuBarHeight; }
    int BannerWidth() const { return m_Banner16.width(); }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    int m_MenuBarHeight;
    QImage m_Banner16;
    QImage m_Banner256;
};

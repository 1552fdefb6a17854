/*
 * Defines the rows of the File menu and a proxy style that draws them beside a banner picture. The
 * table supplies commands, texts and heights; the free functions turn it into row lookups and
 * pixel positions. The style recognises its rows by their text, gives them their size in
 * sizeFromContents and paints them in drawControl, leaving other items to the base style. Both
 * steps use the same text measurements and row heights, so a change to one must be matched in the
 * other. Each row paints its own slice of the banner.
 */
#include "listui/filemenu.h"

#include "app/commands.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionMenuItem>

// A row number is a position in this table. QT_TRANSLATE_NOOP only marks a text for translation;
// FileMenuText looks it up under the same "CWallpaperDlg" context. The letter is the fallback
// mnemonic, 100 is the height in percent of the menu bar's, and true puts a separator below the
// row.
const FileMenuItem kFileMenuItems[kFileMenuRows] = {
    {cmd::New, QT_TRANSLATE_NOOP("CWallpaperDlg", "&New\tCtrl+N"), 'N', 100, false},
    {cmd::Open, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Open...\tCtrl+O"), 'O', 100, false},
    {cmd::Save, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Save\tCtrl+S"), 'S', 100, false},
    {cmd::SaveAs, QT_TRANSLATE_NOOP("CWallpaperDlg", "Save &as..."), 'A', 100, true},
    {cmd::SetAsWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "Set as &wallpaper\tEnter"), 'W', 100,
     false},
    {cmd::ScanDisks, QT_TRANSLATE_NOOP("CWallpaperDlg", "S&can disks..."), 'C', 100, false},
    {cmd::NextWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "N&ext wallpaper file\tCtrl+X"), 'E',
     100, false},
    {cmd::PreviousWallpaper, QT_TRANSLATE_NOOP("CWallpaperDlg", "&Previous wallpaper file\tCtrl+P"),
     'P', 100, true},
    {cmd::Exit, QT_TRANSLATE_NOOP("CWallpaperDlg", "E&xit\tAlt+F4"), 'X', 100, false},
};

namespace {

// Space between the banner and the label, between the label and
// accelerator columns, and in all beside the texts.
constexpr int kLabelGap = 5;
constexpr int kAcceleratorGap = 20;
// Equal to kLabelGap + kAcceleratorGap, 5 + 20. With labels 100 wide the accelerators start 125
// past the banner, which leaves them the width that QMenu adds; change the three together.
constexpr int kExtraWidth = 25;

struct SplitText {
    QString label;
    QString accelerator;
};

// Cuts at the first tab; a text without one is all label and has an empty accelerator.
SplitText Split(const QString& s)
{
    const qsizetype tab = s.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {s, {}};
    return {s.left(tab), s.mid(tab + 1)};
}

// Measured with the mnemonic flag, so the "&" that is not drawn adds no width.
int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, text).width();
}

// Returns null for options that are not menu items, for separators and other special items, and
// for texts not in the table; the callers then use the base style. Read row only when the result
// is not null.
const QStyleOptionMenuItem* OwnedItem(const QStyleOption* option, int* row)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->menuItemType != QStyleOptionMenuItem::Normal)
        return nullptr;
    *row = FileMenuRowOfText(item->text);
    return *row >= 0 ? item : nullptr;
}

} // namespace

// The row is not checked here: it must lie in 0 .. kFileMenuRows - 1.
QString FileMenuText(int row)
{
    return QCoreApplication::translate("CWallpaperDlg", kFileMenuItems[row].text);
}

int FileMenuRowOf(unsigned command)
{
    for (int r = 0; r < kFileMenuRows; ++r)
        if (kFileMenuItems[r].command == command)
            return r;
    return -1;
}

// Compares the whole translated text, tab and accelerator included. An action whose text differs
// in one character is not recognised, and the style draws it as an ordinary item.
int FileMenuRowOfText(const QString& text)
{
    for (int r = 0; r < kFileMenuRows; ++r)
        if (text == FileMenuText(r))
            return r;
    return -1;
}

// "S&can disks..." answers to C in either case. A text with no "&", or with one at its very end,
// falls back to the table's letter. If two rows mark the same letter, the upper one wins.
int FileMenuRowOfMnemonic(QChar c)
{
    // The letter marked in the text as shown, which a translation may move.
    const QChar upper = c.toUpper();
    for (int r = 0; r < kFileMenuRows; ++r) {
        const QString text = FileMenuText(r);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        const QChar marked = amp >= 0 && amp + 1 < text.size()
                                 ? text.at(amp + 1).toUpper()
                                 : QChar(QLatin1Char(kFileMenuItems[r].mnemonic));
        if (upper == marked)
            return r;
    }
    return -1;
}

// With m = 20 a 100 percent row is 20 high, and a separator adds 20 * 40 / 100 = 8, making 28. A
// row outside the table gives -1.
int FileMenuRowHeight(int row, int m, bool withSeparator)
{
    if (row < 0 || row >= kFileMenuRows)
        return -1;
    int h = m * kFileMenuItems[row].heightPercent / 100;
    if (withSeparator && kFileMenuItems[row].separatorAfter)
        h += m * 40 / 100;
    return h;
}

// Counts up from the bottom of the picture, so the last row ends at the image's last line. With m
// = 20 and an image 200 high, the last row starts at 200 - 20 = 180. The result is negative where
// the rows reach above the image.
int FileMenuBannerSourceY(int row, int m, int imageHeight)
{
    int below = 0;
    for (int r = row; r < kFileMenuRows; ++r)
        below += FileMenuRowHeight(r, m);
    return imageHeight - below;
}

// For a row from 0 to 28 with m = 20, lineTop is 8 and the result 8 + 3 * 20 / 4 = 23, inside the
// space from 20 to 28 below the text.
int FileMenuSeparatorY(int top, int bottom, int m)
{
    const int lineTop = top + m * 40 / 100;
    return lineTop + 3 * (bottom - lineTop) / 4;
}

// Takes the widest label and the widest accelerator over the whole table, not per row, so the
// columns line up down the menu.
FileMenuTextWidths MeasureFileMenuText(const QFontMetrics& metrics)
{
    FileMenuTextWidths w;
    for (int r = 0; r < kFileMenuRows; ++r) {
        const SplitText t = Split(FileMenuText(r));
        w.label = std::max(w.label, TextWidth(metrics, t.label));
        // Measured as QMenu measures the text after the tab.
        w.accelerator = std::max(w.accelerator, metrics.horizontalAdvance(t.accelerator));
    }
    return w;
}

CFileMenuStyle::CFileMenuStyle(int menuBarHeight, QImage banner16, QImage banner256)
    : m_MenuBarHeight(menuBarHeight), m_Banner16(std::move(banner16)),
      m_Banner256(std::move(banner256))
{}

QSize CFileMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const
{
    int row = -1;
    const QStyleOptionMenuItem* item = type == CT_MenuItem ? OwnedItem(option, &row) : nullptr;
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The item's own font is used here and again in drawControl; measuring with different fonts
    // would make the columns miss the reserved width.
    const FileMenuTextWidths w = MeasureFileMenuText(QFontMetrics(item->font));
    // QMenu adds the widest text after a tab to every row itself.
    return {BannerWidth() + w.label + kExtraWidth, FileMenuRowHeight(row, m_MenuBarHeight)};
}

// Paints in layers: banner strip, background, selection band, texts, then separator. The fills
// cover what lies under them, so the texts must come after both.
void CFileMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    int row = -1;
    const QStyleOptionMenuItem* item = element == CE_MenuItem ? OwnedItem(option, &row) : nullptr;
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect rect = item->rect;
    if (rect.isEmpty())
        return;
    const int m = m_MenuBarHeight;
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width(); // exclusive, as the arithmetic counts
    const int bottom = rect.top() + rect.height();
    const int band = FileMenuRowHeight(row, m, false);
    const FileMenuTextWidths widths = MeasureFileMenuText(QFontMetrics(item->font));
    // The engraved look needs the shadow and light colours of an enabled
    // item: a disabled item's palette has them washed out.
    const QPalette& pal = item->palette;

    // The font and pen are changed below; the restore at the end hands the painter back as it
    // came.
    painter->save();

    // The banner strip, aligned with the menu's bottom: black above the
    // image when the menu is taller than it.
    const QImage& banner =
        painter->device() && painter->device()->depth() >= 15 ? m_Banner256 : m_Banner16;
    const int bw = BannerWidth();
    const int sourceY = FileMenuBannerSourceY(row, m, banner.height());
    const int stripHeight = bottom - top;
    if (sourceY < 0)
        painter->fillRect(QRect(left, top, bw, stripHeight), Qt::black);
    const int from = std::max(sourceY, 0);
    const int to = std::min(sourceY + stripHeight, banner.height());
    if (to > from)
        painter->drawImage(QPoint(left, top + (from - sourceY)), banner,
                           QRect(0, from, bw, to - from));

    // Only the text band shows the selection; the separator space below it
    // keeps the menu's colour.
    const int bannerRight = left + bw;
    const bool selected = item->state & State_Selected;
    const bool enabled = item->state & State_Enabled;
    painter->fillRect(QRect(bannerRight, top, right - bannerRight, stripHeight),
                      pal.color(QPalette::Window));
    painter->fillRect(QRect(bannerRight, top, right - bannerRight, band),
                      pal.color(selected ? QPalette::Highlight : QPalette::Window));

    const SplitText text = Split(FileMenuText(row));
    const QRect labelRect(bannerRight + kLabelGap, top, widths.label, band);
    // Starts after the widest label rather than this row's own. The max keeps the width from going
    // negative when the row is narrower than the columns need.
    const QRect accelRect(
        labelRect.left() + labelRect.width() + kAcceleratorGap, top,
        std::max(0, right - (labelRect.left() + labelRect.width() + kAcceleratorGap)), band);
    painter->setFont(item->font);
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic;
    // Only whether offset is null counts here; the distance of the shift comes from the adjusted
    // rectangles.
    auto drawTexts = [&](const QColor& colour, QPoint offset) {
        painter->setPen(colour);
        // The engraved copy moves right by 1 and its top down by 2, which
        // shifts a vertically centred text down by 1.
        const QRect l = offset.isNull() ? labelRect : labelRect.adjusted(1, 2, 1, 0);
        const QRect a = offset.isNull() ? accelRect : accelRect.adjusted(1, 2, 1, 0);
        painter->drawText(l, flags, text.label);
        if (!text.accelerator.isEmpty())
            painter->drawText(a, flags, text.accelerator);
    };
    // The light copy goes first so that the dark text lies over it and leaves just an edge
    // showing. A disabled row that is selected gets the dark text alone, on the highlight.
    if (!enabled && !selected) {
        drawTexts(pal.color(QPalette::Active, QPalette::Light), QPoint(1, 2));
        drawTexts(pal.color(QPalette::Active, QPalette::Dark), QPoint());
    } else if (!enabled) {
        drawTexts(pal.color(QPalette::Active, QPalette::Dark), QPoint());
    } else {
        drawTexts(pal.color(selected ? QPalette::HighlightedText : QPalette::WindowText), QPoint());
    }

    if (kFileMenuItems[row].separatorAfter) {
        // A dark line with a light one directly below looks like a groove. drawLine includes its
        // end point, hence right - 1.
        const int y = FileMenuSeparatorY(top, bottom, m);
        painter->setPen(QPen(pal.color(QPalette::Active, QPalette::Dark), 1));
        painter->drawLine(bannerRight, y, right - 1, y);
        painter->setPen(QPen(pal.color(QPalette::Active, QPalette::Light), 1));
        painter->drawLine(bannerRight, y + 1, right - 1, y + 1);
    }
    painter->restore();
}

void CFileMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    // The rows cover the whole menu; the menu has no frame of its own.
    if (element == PE_FrameMenu)
        return;
    if (element == PE_PanelMenu) {
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CFileMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const
{
    // FileMenuBannerSourceY adds up row heights alone, so a margin here would leave a gap that its
    // sum does not account for.
    switch (metric) {
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        // No margins: the rows stack from the menu's top, so the banner
        // strips join into one picture ending at the menu's bottom.
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int CFileMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_Menu_AllowActiveAndDisabled:
        // Keyboard navigation highlights disabled rows too; they have a
        // look of their own when selected.
        return 1;
    // Zero keeps a chosen row from flashing before the menu closes.
    case SH_Menu_FlashTriggeredItem:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

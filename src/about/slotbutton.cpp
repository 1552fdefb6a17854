/*
 * Draws a credits content once into one tall picture and then scrolls that picture through the
 * control's inner area. Render() measures the items, allocates the picture and draws them in a
 * second pass; timer ticks move the offset, and painting copies rows from there, wrapping at the
 * end. The measuring and the drawing pass have to advance by the same height for each kind of
 * item, or the end of the reel is cut off or left empty.
 */
#include "about/slotbutton.h"

#include "about/reelcontent.h"

#include <QFontMetrics>
#include <QHideEvent>
#include <QPainter>
#include <QTimer>

namespace {

// One line of text: the font's height and the leading below it.
int LineHeight(const QFontMetrics& fm)
{
    // A negative leading counts as 0, so a line is not made shorter than the font's height.
    return fm.height() + std::max(0, fm.leading());
}

QString WithNewlines(QString text)
{
    // Works on the by-value copy, so the content's item keeps its text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

Qt::Alignment HorizontalAlignment(int alignment)
{
    switch (alignment) {
    case CReelContent::Left:
        return Qt::AlignLeft;
    case CReelContent::Right:
        return Qt::AlignRight;
    // Centred ends up here, and so does a value outside the enum.
    default:
        return Qt::AlignHCenter;
    }
}

} // namespace

CSlotButton::CSlotButton(QWidget* parent) : QAbstractButton(parent), m_Timer(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    // A disabled button takes no clicks; the control only displays.
    setEnabled(false);
    // Each tick is handled here, on the interface thread; a precise timer
    // keeps the 60 ms steps even, which a coarse one would not.
    m_Timer->setTimerType(Qt::PreciseTimer);
    connect(m_Timer, &QTimer::timeout, this, &CSlotButton::OnAnimate);
}

CSlotButton::~CSlotButton()
{
    Stop();
}

QRect CSlotButton::InnerRect() const
{
    return rect().adjusted(m_Border, m_Border, -m_Border, -m_Border);
}

bool CSlotButton::IsRunning() const
{
    return m_Timer->isActive();
}

void CSlotButton::Start()
{
    if (IsRunning())
        return;
    // At least 1 ms: an interval of 0 would fire each time the event loop has nothing else to do.
    m_Timer->start(std::max(1, m_Delay));
}

void CSlotButton::Stop()
{
    if (IsRunning())
        m_Timer->stop();
}

void CSlotButton::hideEvent(QHideEvent* event)
{
    // The window is going: no tick may come after it. A minimized window
    // hides too (spontaneously) and comes back running.
    if (!event->spontaneous())
        Stop();
    QAbstractButton::hideEvent(event);
}

void CSlotButton::OnAnimate()
{
    m_Offset += m_Step;
    // Going past the end restarts at row 0 and drops the excess: with a step of 3 and a height of
    // 100, offset 99 becomes 0, not 2. Without a picture the height is 0 and the offset stays 0.
    if (m_Offset >= m_Reel.height())
        m_Offset = 0;
    // Paints at once instead of queueing, so each tick shows its own step. The frame lies outside
    // this rectangle.
    repaint(InnerRect());
}

void CSlotButton::Render(const CReelContent& content)
{
    // Remembered because a running timer has to be stopped and started again to take up a new
    // delay; Start() does nothing while it runs.
    const bool wasRunning = IsRunning();
    Stop();
    m_Border = content.Border();
    m_Step = content.Step();
    m_Delay = content.Delay();
    // The picture takes the inner width of this moment, so the control needs its final size before
    // Render(). The border has to be stored first, as InnerRect() uses it.
    const QRect inner = InnerRect();
    const int w = inner.width();
    const int left = content.LeftMargin();
    const int right = w - content.RightMargin();
    const int lineWidth = content.LineWidth();

    const QFontMetrics text(content.m_TextFont);
    const QFontMetrics heading(content.m_HeadingFont);
    const int h = LineHeight(text);
    const int hh = LineHeight(heading);
    // Used by both passes, so a paragraph is given the height it was measured with. The tall
    // rectangle leaves room for any number of wrapped lines, and the width is kept at 1 or more
    // when the margins use up the whole area.
    auto paragraphHeight = [&](const CReelContent::Item& item) {
        return text
            .boundingRect(QRect(left, 0, std::max(1, right - left), 1 << 20),
                          Qt::TextWordWrap | HorizontalAlignment(item.alignment),
                          WithNewlines(item.text))
            .height();
    };

    int height = 0;
    for (const CReelContent::Item& item : content.Items()) {
        switch (item.kind) {
        case CReelContent::Blank:
        case CReelContent::NameRow:
            height += h;
            break;
        case CReelContent::Heading:
            height += hh;
            break;
        case CReelContent::Paragraph:
            height += paragraphHeight(item);
            break;
        case CReelContent::Separator:
            height += h + lineWidth;
            break;
        // Images add nothing to the height; they stand beside the text.
        default:
            break;
        }
    }
    height = RoundReelHeight(height, content.HeightUnit());
    // With nothing to draw the old picture is dropped, and a reel that was running stays stopped.
    if (w <= 0 || height <= 0) {
        m_Reel = QImage();
        m_Offset = 0;
        update();
        return;
    }

    m_Reel = QImage(w, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the rows added by rounding are not drawn on by any
    // text.
    m_Reel.fill(content.Background());
    QPainter p(&m_Reel);
    p.setBackgroundMode(Qt::TransparentMode);
    int y = 0;
    for (const CReelContent::Item& item : content.Items()) {
        const QColor colour = content.ColourOf(item);
        p.setPen(colour);
        switch (item.kind) {
        case CReelContent::Blank:
            y += h;
            break;
        case CReelContent::Heading:
            p.setFont(content.m_HeadingFont);
            p.drawText(QRect(left, y, right - left, hh),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, item.text);
            y += hh;
            break;
        case CReelContent::NameRow: {
            p.setFont(content.m_TextFont);
            const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
            const QString name = tab < 0 ? item.text : item.text.left(tab);
            const QString address = tab < 0 ? QString() : item.text.mid(tab + 1);
            const QRect line(left, y, right - left, h);
            p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
            p.drawText(line, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, address);
            if (!name.isEmpty() && !address.isEmpty()) {
                const int d = text.horizontalAdvance(QLatin1Char('.'));
                const int dots = DotLeaderCount(right - left, text.horizontalAdvance(name),
                                                text.horizontalAdvance(address), d);
                if (dots > 0) {
                    // The dots start at the next whole multiple of the dot width, matching the
                    // rounding in DotLeaderCount(): after a name of 50 with 3-pixel dots they
                    // begin at left + 51. Drawing at a point takes the baseline, hence the ascent
                    // in the next line.
                    const int n = (text.horizontalAdvance(name) + d - 1) / d * d;
                    p.drawText(QPoint(left + n, y + text.ascent()),
                               QString(dots, QLatin1Char('.')));
                }
            }
            y += h;
            break;
        }
        case CReelContent::Paragraph: {
            p.setFont(content.m_TextFont);
            const int ph = paragraphHeight(item);
            p.drawText(QRect(left, y, right - left, ph),
                       Qt::TextWordWrap | Qt::AlignTop | HorizontalAlignment(item.alignment),
                       WithNewlines(item.text));
            y += ph;
            break;
        }
        case CReelContent::Separator: {
            QPen pen(colour, lineWidth, Qt::SolidLine, Qt::FlatCap);
            p.setPen(pen);
            const int ly = y + (h + lineWidth) / 2;
            p.drawLine(left + lineWidth / 2, ly, right - lineWidth / 2, ly);
            y += h + lineWidth;
            break;
        }
        case CReelContent::Image: {
            const QImage image(item.image);
            // An image that does not load is left out. The loop below also needs a height above 0
            // to move on.
            if (image.isNull() || image.height() <= 0)
                break;
            int x = 0;
            if (item.alignment == CReelContent::Centred)
                x = (w - image.width()) / 2;
            else if (item.alignment == CReelContent::Right)
                x = w - image.width();
            // Copies run down to the bottom and the last is clipped: 200 rows in a reel of 702
            // give copies at 0, 200, 400 and 600. y is not advanced, so the next item starts on
            // the same row.
            for (int top = y; top < height; top += image.height())
                p.drawImage(x, top, image);
            break;
        }
        default:
            break;
        }
    }
    p.end();
    // The scroll position survives a new rendering unless it lies past the new end.
    if (m_Offset >= height)
        m_Offset = 0;
    if (wasRunning)
        Start();
}

void CSlotButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = InnerRect();
    // A one-pixel sunken frame around the inner area.
    const QRect frame = inner.adjusted(-1, -1, 0, 0);
    // The Active colours are named because the control is disabled, and its current group would
    // give the disabled ones.
    p.setPen(palette().color(QPalette::Active, QPalette::Dark));
    p.drawLine(frame.topLeft(), QPoint(frame.right() + 1, frame.top()));
    p.drawLine(frame.topLeft(), QPoint(frame.left(), frame.bottom() + 1));
    p.setPen(palette().color(QPalette::Active, QPalette::Light));
    p.drawLine(QPoint(frame.left(), frame.bottom() + 1),
               QPoint(frame.right() + 1, frame.bottom() + 1));
    p.drawLine(QPoint(frame.right() + 1, frame.top()),
               QPoint(frame.right() + 1, frame.bottom() + 1));
    if (m_Reel.isNull())
        return;
    // From the offset to the reel's end, then from row 0 again, until the
    // inner area is full: the end runs straight into the start.
    int dest = inner.top();
    int row = m_Offset;
    while (dest <= inner.bottom()) {
        // Takes what is left of the reel or of the area, whichever is less. With 702 rows, offset
        // 600 and an area 172 high, 102 rows come from the end and 70 from the start. The offset
        // stays below the height, so each turn copies at least one row, and a short reel simply
        // repeats.
        const int rows = std::min(m_Reel.height() - row, inner.bottom() + 1 - dest);
        p.drawImage(QRect(inner.left(), dest, inner.width(), rows), m_Reel,
                    QRect(0, row, inner.width(), rows));
        dest += rows;
        row = 0;
    }
}

#include "scan/fixedchecklistbox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QPair<QString, QString> SplitAtTab(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {text, QString()};
    return {text.left(tab), text.mid(tab + 1)};
}

class TwoColumnDelegate : public QStyledItemDelegate {
public:
    explicit TwoColumnDelegate(CFixedCheckListBox* list) : QStyledItemDelegate(list), m_List(list)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const bool enabled = (opt.state & QStyle::State_Enabled) && m_List->isEnabled();
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette& pal = opt.palette;

        QColor text;
        if (!enabled) {
            text = pal.color(QPalette::Disabled, QPalette::Text);
        } else if (selected) {
            painter->fillRect(opt.rect, pal.color(QPalette::Active, QPalette::Highlight));
            text = pal.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            painter->fillRect(opt.rect, pal.color(QPalette::Active, QPalette::Base));
            text = pal.color(QPalette::Active, QPalette::Text);
        }

        QStyleOptionViewItem check = opt;
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        check.state &= ~QStyle::State_HasFocus;
        check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, w);

        const auto [left, rest] = SplitAtTab(opt.text);
        const int column = m_List->ColumnX() - m_List->viewport()->x();
        painter->save();
        painter->setPen(text);
        painter->setFont(opt.font);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        const QRect leftRect(check.rect.right() + 1 + 4, opt.rect.top(),
                             column - (check.rect.right() + 5), opt.rect.height());
        // A mount point too long for its column keeps its start and its end,
        // which tell mounts apart best (/media/user/...Stick 2).
        painter->drawText(
            leftRect, flags,
            QFontMetrics(opt.font).elidedText(left, Qt::ElideMiddle, leftRect.width() - 4));
        // The list does not scroll sideways; the selected line's whole path
        // is in the field below it.
        const QRect restRect(column, opt.rect.top(), opt.rect.right() - column, opt.rect.height());
        painter->drawText(
            restRect, flags,
            QFontMetrics(opt.font).elidedText(rest, Qt::ElideMiddle, restRect.width() - 4));
        painter->restore();

        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.backgroundColor =
                selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
        }
    }

private:
    CFixedCheckListBox* m_List;
};

} // namespace

CFixedCheckListBox::CFixedCheckListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new TwoColumnDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The lines are drawn to the list's width, shortened where they must be.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QListWidgetItem* CFixedCheckListBox::AddLine(const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    viewport()->update();
    return item;
}

bool CFixedCheckListBox::IsChecked(int row) const
{
    const QListWidgetItem* it = item(row);
    return it && it->checkState() == Qt::Checked;
}

void CFixedCheckListBox::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* it = item(row))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int CFixedCheckListBox::ColumnX() const
{
    const QFontMetrics fm(font());
    // Four and a half average characters, as wide as a drive letter's column
    // would be; wider when a left part needs it, but never so wide that the
    // start folders leave the visible part of the list: longer mount points
    // are shortened in the middle instead.
    const int base = fm.averageCharWidth() * 18 / 4;
    const int widest = std::max(base, viewport()->width() * 3 / 5);
    int x = base;
    const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 8;
    for (int i = 0; i < count(); ++i) {
        const QString left = SplitAtTab(item(i)->text()).first;
        x = std::max(x, check + 4 + fm.horizontalAdvance(left) + 2 * fm.averageCharWidth());
    }
    return viewport()->x() + std::min(x, widest);
}

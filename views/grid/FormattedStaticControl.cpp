#include "views/grid/FormattedStaticControl.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/text/StringHelpers.h"
#include "views/grid/GridCells.h"
#include "views/grid/GridImages.h"
#include "views/grid/GridMetrics.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconHeight = 15;
constexpr std::uint32_t kSignalBits = dialogs::kFormatSignal | dialogs::kFormatSignalIconOnly;
// Pending and error suppress the icon; suspended cells still show one.
constexpr std::uint32_t kIconSuppressingBits = dialogs::kFormatPending | dialogs::kFormatError;

bool DrawsSignal(std::uint32_t flags)
{
    return (flags & kSignalBits) && !(flags & kIconSuppressingBits);
}

} // namespace

QString CFormattedStaticControl::GetControlText(const QModelIndex& index)
{
    const std::uint32_t flags = CellFlags(index);
    const QString value = CellValueText(index);
    if ((flags & dialogs::kFormatSignalIconOnly) && !(flags & kIconSuppressingBits) && !value.isEmpty())
        return QString::fromStdString(
            dialogs::SignalCellDescription(foundation::StringToDouble(value.toStdString()), flags));
    return GetCellDisplayText(index);
}

int CFormattedStaticControl::SignalIcon(const QModelIndex& index)
{
    const std::uint32_t flags = CellFlags(index);
    const QString value = CellValueText(index);
    if (!DrawsSignal(flags) || value.isEmpty())
        return -1;
    return dialogs::SignalIconIndex(foundation::StringToDouble(value.toStdString()), flags);
}

QPoint CFormattedStaticControl::SignalIconPosition(const QRect& cell, std::uint32_t flags)
{
    const int left = cell.left();
    const int right = cell.left() + cell.width();
    int x = left + views::kIconInset;
    if (flags & dialogs::kFormatSignalIconOnly)
        x = std::max(left + views::kIconInset, (left + right) / 2 - views::kIconHalf);
    return {x, cell.top() + (cell.height() - kIconHeight) / 2};
}

void CFormattedStaticControl::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = GetControlText(index);
    ApplyValueTextColor(*option, CellValueText(index), CellFlags(index));
}

void CFormattedStaticControl::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const std::uint32_t flags = CellFlags(index);
    if (!DrawsSignal(flags)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const int icon = SignalIcon(index);
    if (icon >= 0)
        painter->drawPixmap(SignalIconPosition(option.rect, flags),
                            views::GridImage(views::GridImageStrip::Signals, icon));
    if (flags & dialogs::kFormatSignal) {
        opt.text = text;
        opt.rect.setLeft(opt.rect.left() + views::kCellImageSize);
        opt.backgroundBrush = Qt::NoBrush;
        opt.state &= ~QStyle::State_Selected;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
}

QSize CFormattedStaticControl::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (CellFlags(index) & kSignalBits)
        size.rwidth() += views::kCellImageSize;
    return size;
}

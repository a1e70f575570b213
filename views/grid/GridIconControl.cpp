#include "views/grid/GridIconControl.h"

#include "views/grid/GridCells.h"
#include "views/grid/GridIconControlAttribute.h"
#include "views/grid/GridImages.h"
#include "views/grid/GridMetrics.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kTextShift = 19;

CGridIconControlAttribute Attribute(const QModelIndex& index)
{
    return index.data(views::kIconAttributeRole).value<CGridIconControlAttribute>();
}

} // namespace

QPoint CGridIconControl::IconPosition(const QRect& cell, const QModelIndex& index)
{
    const CGridIconControlAttribute attribute = Attribute(index);
    if (attribute.m_icon == 0)
        return {};
    const int right = cell.left() + cell.width();
    const int x = attribute.m_centred ? (cell.left() + right) / 2 - views::kIconHalf : cell.left() + views::kIconInset;
    if (x + views::kCellImageSize > right)
        return {};
    return {x, cell.top()};
}

QRect CGridIconControl::GetCellRect(const QRect& cell, const QModelIndex& index)
{
    const CGridIconControlAttribute attribute = Attribute(index);
    QRect text = cell;
    if (attribute.m_icon != 0 && !attribute.m_centred)
        text.setLeft(text.left() + kTextShift);
    return text;
}

void CGridIconControl::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.rect.width() < views::kSmallestCell || option.rect.height() < views::kSmallestCell)
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const CGridIconControlAttribute attribute = Attribute(index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (attribute.m_centred) {
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    } else {
        // The background over the whole cell, then the text beside the icon.
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        opt.text = text;
        opt.rect = GetCellRect(option.rect, index);
        opt.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
    const QPoint at = IconPosition(option.rect, index);
    if (!at.isNull())
        painter->drawPixmap(at, views::GridImage(views::GridImageStrip::Icons, attribute.m_icon));
}

QSize CGridIconControl::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (Attribute(index).m_icon != 0)
        size.rwidth() += views::kFitWidth;
    return size;
}

/*
 * Paints, sizes and hit-tests the cells of the portfolio tree, reading level, children, expansion,
 * signal icon and format flags through the model's roles. The window supplies the current cell and
 * carries out the toggling of a node. paint() takes one of three routes: a signal cell drawn
 * straight through the style, a plain cell left to the base class, or a tree cell whose
 * indentation and mark are drawn first. NodeMark() serves both paint() and editorEvent(), so the
 * clickable area follows the drawn mark.
 */
#include "views/panes/portfolio/PortfolioTreeDelegate.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridCells.h"
#include "views/grid/GridImages.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace views {

namespace {

QRect NodeMark(const QRect& cell, int level)
{
    // With the cell's left at 0 and level 2, x is 2 * 14 + 2 = 30, so the mark covers 30 to 38 and
    // ends before the text, which paint() starts at 44.
    const int size = 9;
    const int x = cell.left() + level * PortfolioTreeDelegate::kIndent + 2;
    return QRect(x, cell.center().y() - size / 2, size, size);
}

} // namespace

// The window is kept by reference and asked for its current cell during painting, so it must
// outlive the delegate.
PortfolioTreeDelegate::PortfolioTreeDelegate(CPortfolioTreeWindow& window, QObject* parent)
    : QStyledItemDelegate(parent), m_window(window)
{
}

QSize PortfolioTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Measured in the cell's own font: field names in the header rows are bold.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QFontMetrics metrics(opt.font);
    const std::uint32_t flags = index.data(PortfolioTreeModel::kFormatFlagsRole).toUInt();
    // A missing value converts to 0, which counts as an icon, so the model must give a negative
    // number for cells without a signal.
    const bool signal = index.data(PortfolioTreeModel::kSignalIconRole).toInt() >= 0;
    if (signal && (flags & dialogs::kFormatSignalIconOnly))
        return QSize(kCellImageSize + 10, 20);
    int width = metrics.horizontalAdvance(opt.text) + 10 + (signal ? kCellImageSize : 0);
    // Level 2 adds 3 * 14 + 4 = 46, which covers the 44 pixels that paint() takes off the left.
    if (index.column() == kTreeColumn)
        width += (index.data(PortfolioTreeModel::kLevelRole).toInt() + 1) * kIndent + 4;
    return QSize(width, 20);
}

void PortfolioTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool current = index.row() > kLastUpdatedRow && index.column() != 0 && index.row() == m_window.CurrentRow() &&
                         index.column() == m_window.CurrentColumn();
    if (current) {
        // The current cell is shown by its own colour rather than the selection's.
        opt.backgroundBrush = QBrush(QColor(0xBF, 0xBF, 0x7F));
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }
    if (const int icon = index.data(PortfolioTreeModel::kSignalIconRole).toInt(); icon >= 0) {
        // A signal as the grid's cells draw it: the icon (alone and centred for an icon-only
        // format), and the value beside it where the format shows one.
        const std::uint32_t flags = index.data(PortfolioTreeModel::kFormatFlagsRole).toUInt();
        const QString text = opt.text;
        opt.text.clear();
        // The style is called directly because the base paint() runs initStyleOption() again,
        // which would bring the cleared text back.
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->drawPixmap(CFormattedStaticControl::SignalIconPosition(option.rect, flags),
                            GridImage(GridImageStrip::Signals, icon));
        // The first pass has already covered the whole cell, so this one adds the text to the
        // right of the icon without a second background or selection.
        if (flags & dialogs::kFormatSignal) {
            opt.text = text;
            opt.rect.setLeft(opt.rect.left() + kCellImageSize);
            opt.backgroundBrush = Qt::NoBrush;
            opt.state &= ~QStyle::State_Selected;
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        }
        return;
    }
    if (index.column() != kTreeColumn || index.row() < kRootRow) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    // The tree column: the indentation and node mark are drawn here, the text by the style.
    const int level = index.data(PortfolioTreeModel::kLevelRole).toInt();
    const bool hasChildren = index.data(PortfolioTreeModel::kHasChildrenRole).toBool();
    const bool expanded = index.data(PortfolioTreeModel::kExpandedRole).toBool();
    const int indent = (level + 1) * kIndent + 2;
    painter->save();
    // The base call below gets a rect narrowed by the indentation, so the strip to its left has to
    // be filled here.
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    if (hasChildren) {
        const QRect mark = NodeMark(opt.rect, level);
        painter->setPen(opt.palette.color(QPalette::Text));
        QPolygon triangle;
        // Points down when expanded and right when collapsed.
        if (expanded)
            triangle << mark.topLeft() << mark.topRight() << QPoint(mark.center().x(), mark.bottom());
        else
            triangle << mark.topLeft() << mark.bottomLeft() << QPoint(mark.right(), mark.center().y());
        painter->setBrush(opt.palette.color(QPalette::Text));
        painter->drawPolygon(triangle);
    }
    painter->restore();
    opt.rect.setLeft(opt.rect.left() + indent);
    opt.backgroundBrush = Qt::NoBrush;
    QStyledItemDelegate::paint(painter, opt, index);
}

bool PortfolioTreeDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    // The second press of a double click arrives as MouseButtonDblClick, so it goes to the base
    // class and does not toggle the node again.
    if (event->type() == QEvent::MouseButtonPress && index.column() == kTreeColumn &&
        index.data(PortfolioTreeModel::kHasChildrenRole).toBool()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int level = index.data(PortfolioTreeModel::kLevelRole).toInt();
        // The 9-pixel mark is widened by 3 on each side, giving a 15-pixel target.
        if (NodeMark(option.rect, level).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) {
            m_window.ToggleNode(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace views

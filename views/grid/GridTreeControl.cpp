#include "views/grid/GridTreeControl.h"

#include "foundation/AppServices.h"
#include "views/grid/GridCells.h"
#include "views/grid/GridImages.h"
#include "views/grid/GridMetrics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kLineOffset = 10; // of a level's vertical line from its column's left
constexpr int kLineReach = 9;   // the room a level's lines need right of it
constexpr int kElbow = 8;       // the height of the elbow from the top dot
constexpr int kBoxShift = 7;    // of the expand box left of the line
constexpr int kImageInset = 3;
constexpr int kJoinOffset = 7; // of the line below a node image to its first child

// Dots on every second pixel, in black.
void DottedVertical(QPainter& p, int x, int from, int to)
{
    for (int y = from; y < to; y += 2)
        p.drawPoint(x, y);
}

void DottedHorizontal(QPainter& p, int y, int from, int to)
{
    for (int x = from; x < to; x += 2)
        p.drawPoint(x, y);
}

int EvenUp(int value)
{
    return value + (value & 1);
}

} // namespace

QRect CGridTreeCellTip::TipRect(const QSize& textSize, const QRect& textRect, const QRect& screen)
{
    QRect tip(textRect.topLeft(), QSize(textSize.width() + kWidthMargin, textSize.height() + kHeightMargin));
    if (tip.right() > screen.right())
        tip.moveRight(screen.right());
    if (tip.bottom() > screen.bottom())
        tip.moveBottom(screen.bottom());
    if (tip.left() < screen.left())
        tip.moveLeft(screen.left());
    if (tip.top() < screen.top())
        tip.moveTop(screen.top());
    return tip;
}

bool CGridTreeCellTip::ShowTip(const QString& text, const QRect& textRect, QWidget* view, const QFont& font)
{
    const QFontMetrics metrics(font);
    const QSize size = metrics.size(Qt::TextSingleLine, text);
    if (size.width() <= textRect.width())
        return false;
    const QRect global(view->mapToGlobal(textRect.topLeft()), textRect.size());
    const QScreen* screen = view->screen();
    const QRect tip = TipRect(size, global, screen ? screen->availableGeometry() : global);
    // Names come from outside: the tip shows them as they are, never as markup.
    QToolTip::showText(tip.topLeft(), "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>", view,
                       QRect(textRect));
    return true;
}

CGridTreeControlAttribute CGridTreeControl::Attribute(const QModelIndex& index)
{
    return index.data(views::kTreeAttributeRole).value<CGridTreeControlAttribute>();
}

QRect CGridTreeControl::GetCellRect(const QRect& cell, const CGridTreeControlAttribute& attribute)
{
    QRect text = cell;
    text.setLeft(cell.left() + kIndent * attribute.m_level + kTextOffset);
    return text;
}

int CGridTreeControl::ShownNodeImage(const CGridTreeControlAttribute& attribute, bool* streaming)
{
    const bool streams = attribute.m_dataId != 0 && attribute.m_alternateImage != 0 &&
                         foundation::App().IsSeriesStreaming(attribute.m_dataId);
    if (streaming)
        *streaming = streams;
    if (streams || (attribute.m_hasChildren && attribute.m_expanded && attribute.m_alternateImage != 0))
        return attribute.m_alternateImage;
    return attribute.m_nodeImage;
}

void CGridTreeControl::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    if (cell.width() < views::kSmallestCell || cell.height() < views::kSmallestCell)
        return;
    const CGridTreeControlAttribute attribute = Attribute(index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    opt.text = text;
    opt.rect = GetCellRect(cell, attribute);
    opt.backgroundBrush = Qt::NoBrush;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    painter->setPen(Qt::black);
    const int left = cell.left();
    const int right = cell.left() + cell.width();
    const int top = cell.top();
    const int bottom = cell.top() + cell.height();
    const int y0 = EvenUp(top);
    const int level = attribute.m_level;
    for (int i = 0; i < level; ++i) {
        const int x = left + kLineOffset + kIndent * i;
        if (x + kLineReach > right)
            continue;
        if (i == level - 1) {
            DottedVertical(*painter, x, y0, attribute.IsLastChildAt(level) ? y0 + kElbow : bottom);
            DottedHorizontal(*painter, y0 + kElbow, x + 2, x + kElbow);
            if (attribute.m_hasChildren)
                painter->drawPixmap(x - kBoxShift, top,
                                    views::GridImage(views::GridImageStrip::Boxes, attribute.m_expanded
                                                                                       ? views::kExpandedBox
                                                                                       : views::kCollapsedBox));
        } else if (!attribute.IsLastChildAt(i + 1)) {
            DottedVertical(*painter, x, y0, bottom);
        }
    }
    const int x = left + kImageInset + kIndent * level;
    if (x + views::kCellImageSize <= right) {
        bool streaming = false;
        const int image = ShownNodeImage(attribute, &streaming);
        painter->drawPixmap(x, top, views::GridImage(views::GridImageStrip::Nodes, image));
        const bool plain = image == attribute.m_nodeImage && !streaming;
        const QModelIndex next = index.sibling(index.row() + 1, index.column());
        if (!streaming && (!plain || level == 0) && next.isValid() && Attribute(next).m_level == level + 1)
            DottedVertical(*painter, x + kJoinOffset, EvenUp(top + kElbow), bottom);
    }
    painter->restore();
}

QSize CGridTreeControl::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += kIndent * Attribute(index).m_level + views::kFitWidth;
    return size;
}

void CGridTreeControl::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    opt.rect = GetCellRect(option.rect, Attribute(index));
    QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
}

void CGridTreeControl::Toggle(QAbstractItemModel* model, const QModelIndex& index, CGridTreeControlAttribute attribute,
                              const QStyleOptionViewItem& option)
{
    attribute.m_expanded = attribute.m_expanded ? 0 : 1;
    model->setData(index, QVariant::fromValue(attribute), views::kTreeAttributeRole);
    if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        view->viewport()->update();
    if (m_owner)
        m_owner->OnNodeToggled(index.row(), index.column(), attribute.m_expanded != 0);
}

bool CGridTreeControl::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    auto* view = const_cast<QAbstractItemView*>(qobject_cast<const QAbstractItemView*>(option.widget));
    CGridTreeControlAttribute attribute = Attribute(index);
    const int x = mouse->position().toPoint().x();
    const int left = option.rect.left();
    const int level = attribute.m_level;

    if (type == QEvent::MouseButtonPress) {
        attribute.m_clickOnCurrent = view && view->currentIndex() == index ? 1 : 0;
        model->setData(index, QVariant::fromValue(attribute), views::kTreeAttributeRole);
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (x >= left + kIndent * level + kTextOffset)
            return attribute.m_clickOnCurrent != 0;
        if (attribute.m_clickOnCurrent && view) {
            view->setCurrentIndex(index);
            view->scrollTo(index);
        }
        if (attribute.m_hasChildren && (x - left - kImageInset) / kIndent + 1 == level)
            Toggle(model, index, attribute, option);
        return true;
    }
    if (attribute.m_hasChildren && (x - left - kImageInset) / kIndent == level)
        Toggle(model, index, attribute, option);
    else if (m_owner)
        m_owner->OnNodeOpened(index.row(), index.column());
    return true;
}

bool CGridTreeControl::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QRect textRect = GetCellRect(option.rect, Attribute(index));
    if (!CGridTreeCellTip::ShowTip(index.data(Qt::DisplayRole).toString(), textRect, view->viewport(), option.font))
        QToolTip::hideText();
    return true;
}

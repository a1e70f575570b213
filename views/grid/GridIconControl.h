#pragma once

#include <QStyledItemDelegate>

// A cell with an icon of the grid's icon strip at its top left (the text moved past it) or alone
// in its middle, as its CGridIconControlAttribute says.
class CGridIconControl : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the icon goes in a cell, or a null point when it does not fit (or there is none).
    static QPoint IconPosition(const QRect& cell, const QModelIndex& index);
    // The rectangle the text is drawn in.
    static QRect GetCellRect(const QRect& cell, const QModelIndex& index);
};

#pragma once

#include "views/grid/FormattedCellBase.h"

#include <QStyledItemDelegate>

// A read-only number cell: the value text drawn under the cell's display flags, in their colour,
// with a signal icon ahead of the text or alone for signal formats.
class CFormattedStaticControl : public QStyledItemDelegate, public CFormattedCellBase {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What the cell shows, copies and tips: the display text, or for an icon-only signal cell
    // "Exit Short Signal (0.2000)".
    static QString GetControlText(const QModelIndex& index);
    // The signal icon a cell draws (-1 none) and where, for a cell rectangle.
    static int SignalIcon(const QModelIndex& index);
    static QPoint SignalIconPosition(const QRect& cell, std::uint32_t flags);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

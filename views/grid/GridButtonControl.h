#pragma once

#include <QStyledItemDelegate>

// A push button drawn in a cell, its caption the cell's text; a click on it reports the cell.
// Cells without a caption draw as plain cells.
class CGridButtonControl : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void Clicked(const QModelIndex& index);
};

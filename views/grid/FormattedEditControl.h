#pragma once

#include "views/grid/FormattedCellBase.h"

#include <QStyledItemDelegate>

// An editable number cell: drawn like the static one; the editor starts with the display text and
// accepts a number as users type it ("(1,234.5)", "12.5%", "1 3/4"), stored back as plain decimal
// text. A text that is not a number keeps the editor open and stores nothing.
class CFormattedEditControl : public QStyledItemDelegate, public CFormattedCellBase {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The stored value text of a typed text, or nothing when the edit is refused.
    static bool ConvertControlTextToValue(const QString& typed, QString& stored);
    // The decimal separator that the user types numbers with (the locale's, e.g. "," in German).
    static char TypedDecimalPoint();

signals:
    void EditRejected(const QModelIndex& index, const QString& typed) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

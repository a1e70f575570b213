#pragma once

#include <QModelIndex>
#include <QString>

#include <cstdint>

class QStyleOptionViewItem;

// What the formatted cells share: the value text and display flags of a cell, the text shown for
// them and the colour of that text. Stateless; the cells' delegates inherit it.
class CFormattedCellBase {
public:
    static QString CellValueText(const QModelIndex& index);
    static std::uint32_t CellFlags(const QModelIndex& index);
    // The status texts, the value text of text cells and "<" texts, or the formatted number.
    static QString GetCellDisplayText(const QModelIndex& index);
    // Sets the text colour that the flags give the value (red negatives, status blue, dimmed and
    // the fixed colours); leaves the option alone when that colour is black.
    static void ApplyValueTextColor(QStyleOptionViewItem& option, const QString& valueText, std::uint32_t flags);
};

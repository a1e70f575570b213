#pragma once

#include <Qt>

#include <cstdint>

namespace views {

// The cell controls a grid registers under fixed ids; a cell names its control through
// kControlRole, and CGridControlDispatcher hands the cell to that control.
enum GridControlId : int {
    kStandardControl = 0,          // the view's own text cell
    kTreeControl = 57348,          // CGridTreeControl
    kFormattedEditControl = 57350, // CFormattedEditControl
    kFormattedStaticControl = 57351,
    kIconControl = 57353,     // CGridIconControl
    kNoteEditControl = 57354, // CNoteEditControl
    kPushButtonControl = 1,   // a push button drawn in the cell (CGridButtonControl)
};

// What a grid model answers per cell, beside Qt's display, colour and font roles.
enum GridCellRole : int {
    // The stored value text: a number in plain or exponent notation, a status text beginning with
    // "<", or any text in a text cell (Qt::DisplayRole answers the same).
    kValueTextRole = Qt::UserRole + 1,
    kFormatFlagsRole,   // the cell's DisplayFormatFlags (quint32)
    kControlRole,       // a GridControlId
    kIconAttributeRole, // CGridIconControlAttribute
    kTreeAttributeRole, // CGridTreeControlAttribute
};

// The signal icons of a formatted cell: 16 pixels square, index 0 strong long to 6 strong short.
inline constexpr int kCellImageSize = 16;

} // namespace views

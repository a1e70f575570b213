#pragma once

namespace views {

// Sizes the grid's cell controls share, in pixels.
inline constexpr int kSmallestCell = 2; // a cell narrower or lower than this is left undrawn
inline constexpr int kIconInset = 3;    // of a cell's icon from the cell's left edge
inline constexpr int kIconHalf = 7;     // half an icon's width, for centring it
inline constexpr int kFitWidth = 25;    // the room a cell asks beyond its text when a column is fitted

} // namespace views

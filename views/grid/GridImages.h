#pragma once

#include <QPixmap>

namespace views {

// The program's cell pictures, 16 pixels square, drawn once on first use: the signal icons of the
// formatted cells (7), the icons of icon cells (16), the expand boxes of tree cells (10; 8
// collapsed, 9 expanded) and the tree's node images (54).
enum class GridImageStrip { Signals, Icons, Boxes, Nodes };
// The expand boxes of the Boxes strip.
inline constexpr int kCollapsedBox = 8;
inline constexpr int kExpandedBox = 9;

int GridImageCount(GridImageStrip strip);
// A transparent picture for an index outside the strip.
const QPixmap& GridImage(GridImageStrip strip, int index);

} // namespace views

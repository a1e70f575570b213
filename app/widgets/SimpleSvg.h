#pragma once

#include <QByteArray>
#include <QPixmap>

// Draws the program's own small vector icons. They are written in a plain subset of SVG (an
// outer "svg" with a viewBox; "g", "rect", "circle", "ellipse", "line", "polyline", "polygon" and
// "path" with the commands M, L, H, V, C, Q and Z in either case; the presentation attributes
// fill, stroke, stroke-width, stroke-linecap, stroke-linejoin and opacity, inherited from "g").
// Anything outside the subset makes the drawing fail rather than come out half drawn.
namespace widgets {

// The drawing scaled to a square of size pixels on a transparent ground; a null pixmap when the
// text is not a drawing of the subset.
QPixmap RenderSimpleSvg(const QByteArray& svg, int size);

} // namespace widgets

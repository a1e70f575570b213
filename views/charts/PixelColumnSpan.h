#pragma once

#include <cmath>
#include <cstddef>

namespace views {

// The pixel column of a bar on a key axis that is linear in the bar index (x0 + dx * bar). The
// drawing and the search for a column's last bar use this one expression, so that they agree on
// every bar.
inline int PixelOfBar(double x0, double dx, long bar)
{
    return static_cast<int>(std::floor(x0 + dx * static_cast<double>(bar)));
}

// The first bar after first that falls on another pixel column than first, for an axis that
// advances less than a pixel per bar (0 < dx < 1); end when the rest of the bars before end share
// first's column.
long NextColumnBar(double x0, double dx, long first, long end);

// The lowest and highest of count bar values, and whether every one of them can be drawn: none
// missing, infinite or NaN, and on a logarithmic axis all above zero. A full-range redraw meets
// every bar here, so the values are scanned several at a time.
struct SpanRange {
    double low = 0;
    double high = 0;
    bool usable = false;
};
SpanRange RangeOfSpan(const double* values, std::size_t count, bool logScale);

} // namespace views

/*
 * Splits the visible bars into runs that share a pixel column and reduces a run's values to its
 * extremes and one usable flag, so that a column can be drawn from a single scan.
 */
#include "views/charts/PixelColumnSpan.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace views {

long NextColumnBar(double x0, double dx, long first, long end)
{
    const int pixel = PixelOfBar(x0, dx, first);
    // Start from where the column's right edge falls, then settle on the exact bar.
    const double edge = std::ceil((static_cast<double>(pixel) + 1.0 - x0) / dx);
    long next = first + 1;
    // Compared as doubles before the cast, because a tiny dx can put the edge beyond the range of
    // long.
    if (edge > static_cast<double>(next))
        next = edge < static_cast<double>(end) ? static_cast<long>(edge) : end;
    // The division may round to either side, so both loops settle the bar with PixelOfBar itself.
    // With x0 = 0, dx = 0.25 and first = 0 the edge is 4; bar 3 is on column 0 and bar 4 on column
    // 1, so 4 stands.
    while (next > first + 1 && PixelOfBar(x0, dx, next - 1) != pixel)
        --next;
    while (next < end && PixelOfBar(x0, dx, next) == pixel)
        ++next;
    return next;
}

SpanRange RangeOfSpan(const double* values, std::size_t count, bool logScale)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double missing = foundation::kMissingValue;
    double low = kInfinity, high = -kInfinity;
    bool unusable = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four independent pairs of minima and maxima keep the vector units busy. A NaN or the missing
    // value marks the run; infinities show in its extremes.
    __m128d lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        lo[k] = _mm_set1_pd(kInfinity);
        hi[k] = _mm_set1_pd(-kInfinity);
    }
    __m128d marked = _mm_setzero_pd();
    const __m128d missingPair = _mm_set1_pd(missing);
    for (; i + 8 <= count; i += 8) {
        for (int k = 0; k < 4; ++k) {
            const __m128d x = _mm_loadu_pd(values + i + 2 * k);
            lo[k] = _mm_min_pd(lo[k], x);
            hi[k] = _mm_max_pd(hi[k], x);
            // _mm_min_pd and _mm_max_pd return their second operand when either is NaN, so the
            // next pair can wipe a NaN out of the extremes. Only this mask remembers it.
            marked = _mm_or_pd(marked, _mm_or_pd(_mm_cmpunord_pd(x, x), _mm_cmpeq_pd(x, missingPair)));
        }
    }
    const __m128d lows = _mm_min_pd(_mm_min_pd(lo[0], lo[1]), _mm_min_pd(lo[2], lo[3]));
    const __m128d highs = _mm_max_pd(_mm_max_pd(hi[0], hi[1]), _mm_max_pd(hi[2], hi[3]));
    double pair[2];
    _mm_storeu_pd(pair, lows);
    low = std::min(pair[0], pair[1]);
    _mm_storeu_pd(pair, highs);
    high = std::max(pair[0], pair[1]);
    unusable = _mm_movemask_pd(marked) != 0;
#endif
    for (; i < count; ++i) {
        const double x = values[i];
        if (x != x || x == missing)
            unusable = true;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    // An empty run still has its infinite starting extremes here and so comes out unusable.
    unusable = unusable || !std::isfinite(low) || !std::isfinite(high) || (logScale && !(low > 0));
    return {low, high, !unusable};
}

} // namespace views

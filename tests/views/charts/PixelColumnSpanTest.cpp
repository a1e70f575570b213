// The pixel columns of a wide chart view: where a column's bars end, and a run's extremes with
// the values that cannot be drawn.

#include "views/charts/PixelColumnSpan.h"

#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using views::NextColumnBar;
using views::PixelOfBar;
using views::RangeOfSpan;

// Every column's end is the first bar that the drawing puts on another column, for scales whose
// bars fall on column edges, just beside them and anywhere between.
TEST(PixelColumnSpan, AColumnEndsAtTheFirstBarOfTheNextColumn)
{
    struct Scale {
        double x0, dx;
    };
    std::vector<Scale> scales{{0.0, 0.25}, {37.25, 1.0 / 3.0}, {-12.0, 0.0016}, {100.0, 0.999999}, {3.0, 1e-7}};
    // Decimal steps and origins, whose sums round: the estimate of a column's end is off by one
    // now and then.
    for (int k = 1; k <= 40; ++k)
        scales.push_back({0.1 * k, 0.1 + 0.01 * k});
    for (const Scale scale : scales) {
        const long end = 5000;
        for (long first = 0; first < end;) {
            long expected = first + 1;
            while (expected < end && PixelOfBar(scale.x0, scale.dx, expected) == PixelOfBar(scale.x0, scale.dx, first))
                ++expected;
            const long next = NextColumnBar(scale.x0, scale.dx, first, end);
            ASSERT_EQ(next, expected) << "x0 " << scale.x0 << " dx " << scale.dx << " from bar " << first;
            first = next;
        }
    }
}

TEST(PixelColumnSpan, TheExtremesOfARunAndWhetherAllOfItCanBeDrawn)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double missing = foundation::kMissingValue;
    struct Case {
        const char* what;
        std::size_t at; // where the odd value goes (any position of the run)
        double odd;
        bool logScale;
        bool usable;
    };
    const Case cases[] = {
        {"a low at the start", 0, -5.0, false, true},
        {"a high in the middle", 9, 99.0, false, true},
        {"a low in the unpaired tail", 20, -7.0, false, true},
        {"a NaN in the middle", 11, kNaN, false, false},
        {"a NaN in the tail", 20, kNaN, false, false},
        {"the missing value", 3, missing, false, false},
        {"plus infinity", 15, kInf, false, false},
        {"minus infinity", 20, -kInf, false, false},
        {"zero on a log axis", 6, 0.0, true, false},
        {"a positive low on a log axis", 6, 0.5, true, true},
    };
    for (const Case& c : cases) {
        // 21 values: whole groups of eight and a tail.
        std::vector<double> values(21);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 10.0 + static_cast<double>(i % 7);
        values[c.at] = c.odd;
        const views::SpanRange range = RangeOfSpan(values.data(), values.size(), c.logScale);
        EXPECT_EQ(range.usable, c.usable) << c.what;
        if (c.usable) {
            EXPECT_EQ(range.low, std::min(10.0, c.odd)) << c.what;
            EXPECT_EQ(range.high, std::max(16.0, c.odd)) << c.what;
        }
    }
    const double one = 4.0;
    const views::SpanRange single = RangeOfSpan(&one, 1, false);
    EXPECT_TRUE(single.usable);
    EXPECT_EQ(single.low, 4.0);
    EXPECT_EQ(single.high, 4.0);
}

} // namespace

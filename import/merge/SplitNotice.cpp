/*
 * Turns the two bars at a seam into a warning sentence, or into nothing when the prices do not
 * look like a split. Missing bars, zero closes, a flat bar without volume and too wide a gap are
 * rejected first. The relative jump is then rounded to a simple ratio, which the text states with
 * its dates.
 */
#include "import/merge/SplitNotice.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "import/ImportServices.h"

#include <cmath>

namespace {

constexpr double kWeekDays = foundation::kDaysPerWeek;
constexpr double kMonthDays = 31.0;
// Relative jumps that may be splits: falls from 15 % to 96 %, rises from 20 % to 2400 %.
constexpr double kLargestFall = -0.96;
constexpr double kSmallestFall = -0.15;
constexpr double kSmallestRise = 0.2;
constexpr double kLargestRise = 24.0;

bool isZeroDate(foundation::DateTime date)
{
    return date.IsValid() && date.Value() == 0.0;
}

} // namespace

std::optional<std::string> SplitNoticeText(const SeamBars& bars, long periodicity, foundation::DateTime otherSeam)
{
    if (isZeroDate(bars.b) || bars.closeA == 0 || bars.closeB == 0)
        return std::nullopt;
    if (bars.hasOpen && bars.openB == bars.closeB && bars.volumeB == 0)
        return std::nullopt; // a flat bar without trading
    const double gap = bars.b.Value() - bars.a.Value();
    // A gap exactly at the limit still passes; a periodicity outside these branches has no limit.
    if (periodicity == foundation::kPeriodDaily || (periodicity & foundation::kPeriodIntradayBit) != 0) {
        if (gap > kWeekDays)
            return std::nullopt;
    } else if (periodicity == foundation::kPeriodWeekly) {
        // Without an open, v would be bar B's close, which already holds a whole week's price
        // moves.
        if (!bars.hasOpen || gap > kWeekDays)
            return std::nullopt;
    } else if (periodicity == foundation::kPeriodMonthly) {
        if (!bars.hasOpen || gap > kMonthDays)
            return std::nullopt;
    }
    const double v = bars.hasOpen ? bars.openB : bars.closeB;
    const double q = (v - bars.closeA) / bars.closeA;
    // Written as a negation so that a NaN jump, which fails each comparison, also gives nothing.
    if (!((q >= kLargestFall && q <= kSmallestFall) || (q >= kSmallestRise && q <= kLargestRise)))
        return std::nullopt;
    const bool fall = q < 0;
    double r = q + 1;
    if (fall)
        r = 1 / r;
    // Rounds r to the nearest half: a fall from 100 to 50 gives r 2, n 4 and finally 2-for-1. The
    // one quarter ratio accepted is 5-for-4: 100 to 80 gives r 1.25, n 3, then m 5.
    long n = static_cast<long>(std::floor(2 * r + 0.5));
    long den = 2;
    if (n <= 3) {
        const long m = static_cast<long>(std::floor(4 * r + 0.5));
        if (m == 5) {
            n = 5;
            den = 4;
        }
    }
    // A rise must reach a ratio of 1.75: 10 to 15 gives n 3 and is dropped. The den test stops 5
    // over 4, whose n alone would pass.
    if (fall ? n < 3 : (n < 4 || den != 2))
        return std::nullopt;
    if (n % den == 0) {
        n /= den;
        den = 1;
    }
    const long x = fall ? n : den;
    const long y = fall ? den : n;
    std::string text = "Split: A " + std::to_string(x) + "-for-" + std::to_string(y);
    text += x > y ? " stock split may have occurred " : " reverse split may have occurred ";
    const bool sameSeam = otherSeam.GetStatus() == bars.a.GetStatus() && otherSeam.Value() == bars.a.Value();
    if (isZeroDate(otherSeam) || sameSeam)
        text += "after " + import::NoticeDate(bars.a);
    else
        text += "between " + import::NoticeDate(bars.a) + " and " + import::NoticeDate(otherSeam);
    return text + ". Double-click on this message for more information.";
}

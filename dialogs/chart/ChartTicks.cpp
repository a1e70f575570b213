/*
 * Chooses tick positions and labels for chart axes. NiceTicks widens a value range to round limits
 * and lists the ticks between them, by decades on a logarithmic axis. CalendarTicks works on point
 * indexes: it picks a unit from the time span, then tries coarser and coarser steps until few
 * enough calendar boundaries remain, and DateLabel words a date in that unit. Dates are numbers of
 * days, with the time as the fraction.
 */
#include "dialogs/chart/ChartTicks.h"

#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {
constexpr int kTargetTicks = 5;
constexpr int kMaxTicks = 64;
} // namespace

AxisTicks NiceTicks(double low, double high, bool logarithmic)
{
    AxisTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
    if (high < low)
        std::swap(low, high);
    // A logarithmic axis needs a positive low; otherwise the linear ticks below are used. A range
    // of 3 to 450 gives 1, 10, 100 and 1000.
    if (logarithmic && low > 0.0) {
        if (low == high) {
            low /= 10.0;
            high *= 10.0;
        }
        const double first = std::floor(std::log10(low) + 1e-9);
        const double last = std::ceil(std::log10(high) - 1e-9);
        ticks.low = std::pow(10.0, first);
        // At least one full decade is kept, even when both limits round to the same power of ten.
        ticks.high = std::pow(10.0, std::max(last, first + 1));
        for (double e = first; e <= std::log10(ticks.high) + 1e-9 && ticks.values.size() < kMaxTicks; e += 1.0)
            ticks.values.push_back(std::pow(10.0, e));
        return ticks;
    }
    // Without this the step would be computed from the logarithm of zero.
    if (low == high) {
        low -= 0.5;
        high += 0.5;
    }
    const double raw = (high - low) / kTargetTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    // For 12 to 47 the raw step is 7, which rounds up to 10, so the axis runs from 10 to 50 with
    // five ticks.
    const double nice = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
    ticks.step = nice * magnitude;
    // The small tolerance keeps a limit that is already on a tick from being pushed one step out:
    // 0.3 / 0.1 comes out just under 3.
    ticks.low = std::floor(low / ticks.step + 1e-9) * ticks.step;
    ticks.high = std::ceil(high / ticks.step - 1e-9) * ticks.step;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double v = ticks.low + i * ticks.step;
        if (v > ticks.high + ticks.step * 1e-6)
            break;
        // Rounding can leave a tiny remainder where zero is meant, which would give an ugly label.
        ticks.values.push_back(std::abs(v) < ticks.step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

DateUnit DateUnitFor(double first, double last)
{
    // The span is in days and each limit is exclusive: 75 days still gives Days, 76 gives Months.
    const double span = last - first;
    if (span > 3 * 365.0)
        return DateUnit::Years;
    if (span > 75.0)
        return DateUnit::Months;
    if (span > 2.0)
        return DateUnit::Days;
    if (span > 4.0 / foundation::kHoursPerDay)
        return DateUnit::Hours;
    return DateUnit::Minutes;
}

std::string DateLabel(double date, DateUnit unit)
{
    const foundation::DateTime d(date);
    switch (unit) {
    case DateUnit::Years:
        return d.Format("%Y");
    case DateUnit::Months:
        return d.Format("%b %Y");
    case DateUnit::Days:
        return d.Format("%d %b");
    case DateUnit::Hours:
    case DateUnit::Minutes:
    default:
        return d.Format("%H:%M");
    }
}

namespace {

// The calendar key of a date in a unit of step units; a tick goes where the key changes.
long long KeyOf(double date, DateUnit unit, int step)
{
    switch (unit) {
    case DateUnit::Years:
        return foundation::DateTime(date).GetYear() / step;
    case DateUnit::Months: {
        const foundation::DateTime d(date);
        // Months are counted through the years, so step 3 gives quarters: January to March 2024
        // have key 8096 and April has 8097.
        return (d.GetYear() * 12LL + d.GetMonth() - 1) / step;
    }
    case DateUnit::Days:
        return static_cast<long long>(std::floor(date)) / step;
    case DateUnit::Hours:
        // The tolerance lets a time stored a hair before the hour, such as 8.99999999, count as 9.
        return static_cast<long long>(std::floor(date * foundation::kHoursPerDay + 1e-7)) / step;
    case DateUnit::Minutes:
    default:
        return static_cast<long long>(std::floor(date * foundation::kMinutesPerDay + 1e-7)) / step;
    }
}

} // namespace

DateTicks CalendarTicks(const std::vector<double>& dates, long first, long last, int target)
{
    DateTicks ticks;
    const long n = static_cast<long>(dates.size());
    first = std::max(0L, first);
    last = std::min(n - 1, last);
    const auto dated = [&](long i) { return std::isfinite(dates[static_cast<std::size_t>(i)]); };
    while (first <= last && !dated(first))
        ++first;
    while (last >= first && !dated(last))
        --last;
    if (first > last)
        return ticks;
    ticks.unit = DateUnitFor(dates[static_cast<std::size_t>(first)], dates[static_cast<std::size_t>(last)]);
    // The first dated point at or after i (last when none).
    const auto datedFrom = [&](long i) {
        while (i < last && !dated(i))
            ++i;
        return i;
    };
    const auto key = [&](long i, int step) { return KeyOf(dates[static_cast<std::size_t>(i)], ticks.unit, step); };
    static const int kSteps[] = {1, 2, 3, 5, 6, 10, 15, 20, 30, 50, 100};
    for (int step : kSteps) {
        ticks.indexes.clear();
        long before = first - 1;
        while (before >= 0 && !dated(before))
            --before;
        // Compares with the last dated point before the range, so a range that starts in mid-month
        // gets no tick at its edge. With no such point, the key is made to differ and the first
        // point gets a tick.
        long long previous = before >= 0 ? key(before, step) : key(first, step) - 1;
        // Sampling keeps a million-point span fast: each boundary is refined between two samples.
        const long stride = std::max(1L, (last - first) / 4000);
        long prevIndex = first;
        for (long i = first; i <= last; i += stride) {
            i = datedFrom(i);
            const long long k = key(i, step);
            if (k != previous) {
                // Halves the gap between two samples until hi is the first point with the new key.
                // This relies on the dates being in ascending order.
                long lo = prevIndex, hi = i; // the first point with the new key lies in (lo, hi]
                while (hi - lo > 1) {
                    // An undated point counts with the old key: the tick stays on a dated point.
                    const long mid = (lo + hi) / 2;
                    if (dated(mid) && key(mid, step) == k)
                        hi = mid;
                    else
                        lo = mid;
                }
                ticks.indexes.push_back(i == first ? i : hi);
                previous = k;
            }
            prevIndex = i;
            if (i == last)
                break;
        }
        // With a target of 5, fourteen whole months from January give 14 ticks at step 1 and 7 at
        // step 2, which is accepted. If no step is coarse enough, the ticks of the last one stay.
        if (static_cast<int>(ticks.indexes.size()) <= target + 2)
            break;
    }
    return ticks;
}

} // namespace dialogs

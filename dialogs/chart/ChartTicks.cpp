#include "dialogs/chart/ChartTicks.h"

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
    if (logarithmic && low > 0.0) {
        if (low == high) {
            low /= 10.0;
            high *= 10.0;
        }
        const double first = std::floor(std::log10(low) + 1e-9);
        const double last = std::ceil(std::log10(high) - 1e-9);
        ticks.low = std::pow(10.0, first);
        ticks.high = std::pow(10.0, std::max(last, first + 1));
        for (double e = first; e <= std::log10(ticks.high) + 1e-9 && ticks.values.size() < kMaxTicks; e += 1.0)
            ticks.values.push_back(std::pow(10.0, e));
        return ticks;
    }
    if (low == high) {
        low -= 0.5;
        high += 0.5;
    }
    const double raw = (high - low) / kTargetTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
    ticks.step = nice * magnitude;
    ticks.low = std::floor(low / ticks.step + 1e-9) * ticks.step;
    ticks.high = std::ceil(high / ticks.step - 1e-9) * ticks.step;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double v = ticks.low + i * ticks.step;
        if (v > ticks.high + ticks.step * 1e-6)
            break;
        ticks.values.push_back(std::abs(v) < ticks.step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

} // namespace dialogs

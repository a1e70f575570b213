#pragma once

#include <vector>

namespace dialogs {

// Tick marks of a value axis between low and high.
struct AxisTicks {
    double low = 0.0;
    double high = 1.0;
    double step = 0.0;          // linear step; 0 for logarithmic decades
    std::vector<double> values; // tick values inside [low, high]
};

// Rounds a range out to a 1-2-5 step of about five ticks; logarithmic ranges (positive bounds) to
// whole decades. A range whose bounds are equal is widened by 1.
AxisTicks NiceTicks(double low, double high, bool logarithmic);

} // namespace dialogs

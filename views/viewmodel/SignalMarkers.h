#pragma once

#include <vector>

// Where a signal field drawn over a price chart puts its markers: each signal value is read as a
// level (strong or weak long or short, or hold), and a marker is drawn where the level opens a
// new position against the state the earlier markers left. The chart draws the markers; this
// walk decides which bars get one, so it runs without a widget.
namespace viewmodel {

// Levels of a signal value.
inline constexpr double kLongLevel = 1.0;
inline constexpr double kWeakLongLevel = 0.3;
inline constexpr double kWeakShortLevel = -0.3;
inline constexpr double kShortLevel = -1.0;

// The level of a signal value: >= 0.5 long, >= 0.2 weak long, > -0.2 hold (0), > -0.5 weak short,
// else short.
double SignalLevel(double signal);

// A bar that gets a marker and the level drawn there.
struct SignalMarker {
    long bar = 0;
    double level = 0;
    bool operator==(const SignalMarker&) const = default;
};

// The state that the bars before `first` leave (marker mode 1): walking back, the first strong
// level met, unless a weak level of the other side came after it (then 0, neither side).
double SignalStateBefore(const double* signal, long first);

// Calls marker(bar, level) for each bar of first..last (clamped to the n values) that gets a
// marker in the mode (1 new signals from the start of data, 2 new signals from the start of the
// window, 3 every signal). Missing and non-finite values are skipped.
template <typename Marker>
void ForEachSignalMarker(const double* signal, long n, long first, long last, int mode, Marker&& marker)
{
    if (first < 0)
        first = 0;
    if (last > n - 1)
        last = n - 1;
    if (first > last || mode < 1 || mode > 3)
        return;
    double state = mode == 1 ? SignalStateBefore(signal, first) : 0.0;
    for (long i = first; i <= last; ++i) {
        const double level = SignalLevel(signal[i]);
        if (level == 0.0)
            continue;
        const bool draw =
            mode == 3 || (state == kLongLevel && level < 0) || (state == kShortLevel && level > 0) ||
            (state != kLongLevel && state != kShortLevel && (level == kLongLevel || level == kShortLevel));
        if (!draw)
            continue;
        marker(i, level);
        state = level;
    }
}

// The same markers as a list.
std::vector<SignalMarker> FindSignalMarkers(const std::vector<double>& signal, long first, long last, int mode);

} // namespace viewmodel

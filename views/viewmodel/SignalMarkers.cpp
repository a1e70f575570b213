/*
 * Turns raw signal values into five fixed levels and supplies the non-template parts of the marker
 * walk. FindSignalMarkers collects what ForEachSignalMarker reports, and that walk asks
 * SignalStateBefore for its starting state in mode 1.
 */
#include "views/viewmodel/SignalMarkers.h"

#include "foundation/numeric/MissingValue.h"

#include <cmath>

namespace viewmodel {

// Returns the named constants themselves, so callers can compare levels with == without rounding
// trouble.
double SignalLevel(double signal)
{
    // A missing or non-finite value is no signal.
    if (foundation::IsMissing(signal) || !std::isfinite(signal))
        return 0.0;
    if (signal >= 0.5)
        return kLongLevel;
    if (signal >= 0.2)
        return kWeakLongLevel;
    if (signal > -0.2)
        return 0.0;
    if (signal > -0.5)
        return kWeakShortLevel;
    return kShortLevel;
}

// For 1.0, -0.3 before `first` the result is 0, as the weak short cancels the older long; for 1.0,
// 0.3 it is 1.0.
double SignalStateBefore(const double* signal, long first)
{
    bool weakLong = false, weakShort = false;
    for (long i = first - 1; i >= 0; --i) {
        const double level = SignalLevel(signal[i]);
        if (level == kWeakLongLevel)
            weakLong = true;
        else if (level == kWeakShortLevel)
            weakShort = true;
        else if (level == kLongLevel)
            return weakShort ? 0.0 : kLongLevel;
        else if (level == kShortLevel)
            return weakLong ? 0.0 : kShortLevel;
    }
    return 0.0;
}

std::vector<SignalMarker> FindSignalMarkers(const std::vector<double>& signal, long first, long last, int mode)
{
    std::vector<SignalMarker> markers;
    ForEachSignalMarker(signal.data(), static_cast<long>(signal.size()), first, last, mode,
                        [&](long bar, double level) {
                            markers.push_back({bar, level});
                        });
    return markers;
}

} // namespace viewmodel

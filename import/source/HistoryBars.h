#pragma once

#include "foundation/time/DateTime.h"

#include <vector>

namespace import {

// The largest price or size any market sends. A vendor's value beyond it (a tick of 1e308) is a
// fault of the feed; below it the sizes of a bar's ticks never sum to an infinite or inexact volume.
inline constexpr double kMaxMarketValue = 1e15;

// A price or size a market can send: a number from 0 to kMaxMarketValue (never NaN or infinite).
inline bool IsMarketValue(double value)
{
    return value >= 0 && value <= kMaxMarketValue;
}

} // namespace import

// One bar as a data source delivers it (history or streaming).
struct CStreamBar {
    foundation::DateTime date{0.0};
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double openInterest = 0;
    bool valid = false;
};

// The bars a data source returned for one history request; received says how many of them count.
struct CHistoryRequest {
    std::vector<CStreamBar> bars;
    long received = 0;
};

#pragma once

#include <cstdint>
#include <vector>

// One sub-chart of a chart view as a saved view stores it: how its value axis is scaled and how
// much of the sub-chart area it takes.
struct CSubchartState {
    // Bits of the scaling word.
    static constexpr std::int32_t kIncludeZero = 0x1;       // the fitted value range always keeps zero
    static constexpr std::int32_t kPercentChange = 0x10000; // shown as percent change from the window's start
    static constexpr std::int32_t kLogScale = 0x100000;     // logarithmic value axis
    static constexpr std::int32_t kShareTotal = 1000;       // the shares of all sub-charts add up to this

    std::int32_t flags = 0;  // the scaling word, stored as [Flags]
    std::int32_t height = 0; // share of the sub-chart area in thousandths, stored as [Height]
};

using CSubchartStatePtrList = std::vector<CSubchartState>;

#pragma once

#include <cstdint>
#include <vector>

// One sub-chart of a chart view: its height and flags as a saved view stores them. Bit 0x10000
// of the height word marks a sub-chart shown as percent change from the window's start.
struct CSubchartState {
    static constexpr std::int32_t kPercentChange = 0x10000;
    std::int32_t height = 0; // stored as [Height]
    std::int32_t flags = 0;  // stored as [Flags]
};

using CSubchartStatePtrList = std::vector<CSubchartState>;

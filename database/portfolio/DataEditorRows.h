#pragma once

// The plain values the data editors hand to the portfolio object.

#include <cstdint>
#include <string>

namespace database {

// An empty series as the user describes it: its "Data" row, the market type of its "Data Trading"
// row and the group it joins.
struct NewSeries {
    std::string ticker{};
    // Empty: the ticker.
    std::string name{};
    std::int32_t periodFlags = 0;
    long exchangeId = 0;
    long sourceId = 0;
    // Bits of "[Flags]" (CUDBDataSet::kFlag...).
    std::int32_t flags = 0;
    short marketType = 0;
    long groupId = 0;
};

} // namespace database

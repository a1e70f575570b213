#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace database {

// The settings of a series' "Data" row that its editors change. An empty member leaves the
// stored column as it is.
struct SeriesSettings {
    std::optional<std::string> name{};
    std::optional<std::string> ticker{};
    std::optional<long> exchangeId{};
    std::optional<long> sourceId{};
    // Bits of "[Flags]" (CUDBDataSet::kFlag...).
    std::optional<std::int32_t> flags{};
};

} // namespace database

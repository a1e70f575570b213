#pragma once

#include "foundation/time/DateTime.h"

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
    // What an automation client keeps with the series.
    std::optional<std::string> lastFilePath{};
    std::optional<foundation::DateTime> lastFileTime{};
    std::optional<long> baseConversionDataId{};
};

} // namespace database

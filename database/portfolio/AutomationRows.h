#pragma once

#include <cstdint>
#include <string>

namespace database {

// The columns of a series' "Data" row that a client reads one at a time. A fixed set: the
// column of the query is chosen from it, never from text handed in.
enum class SeriesColumn {
    kName,
    kTicker,
    kPeriodFlags,
    kStartDate,
    kEndDate,
    kFlags,
    kLastFilePath,
    kLastFileTime,
    kDataSourceId,
    kExchangeId,
    kBaseConversionDataId,
};

// What a field's status is made of: its "[Origin Flags]" and "[Processing Type]".
struct FieldStateRow {
    std::uint32_t originFlags = 0;
    std::int16_t processingType = 0;
};

// One row of "SigAnal Settings": the name of a common signal analysis and its code.
struct SignalAnalysisSetting {
    std::string name;
    long flags = 0;
    bool operator==(const SignalAnalysisSetting&) const = default;
};

} // namespace database

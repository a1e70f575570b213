#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"

#include <cstdint>
#include <vector>

// One bar as the trade simulator reads it: its number and date, the signal and the prices of the
// trading style's seven trading-field lists (the missing value where a list has no value).
class CSignalAnalysisTradingValues {
public:
    void Reset() { *this = CSignalAnalysisTradingValues(); }
    void CopyFrom(const CSignalAnalysisTradingValues& other) { *this = other; }

    std::int32_t m_barNumber = 0; // 1 for the first bar of a list
    foundation::DateTime m_date{0.0};
    double m_signal = foundation::kMissingValue;
    double m_tradingValue = foundation::kMissingValue;
    double m_limitBasis = foundation::kMissingValue;
    double m_trailBasis = foundation::kMissingValue;
    double m_equityBasis = foundation::kMissingValue;
    double m_tradingHigh = foundation::kMissingValue;
    double m_tradingLow = foundation::kMissingValue;
    double m_tradingOpen = foundation::kMissingValue;
};

using CSignalAnalysisTradingValuesList = std::vector<CSignalAnalysisTradingValues>;

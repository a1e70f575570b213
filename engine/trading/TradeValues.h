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

    std::int32_t m_nBarNumber = 0; // 1 for the first bar of a list
    foundation::DateTime m_date{0.0};
    double m_dSignal = foundation::kMissingValue;
    double m_dTradingValue = foundation::kMissingValue;
    double m_dLimitBasis = foundation::kMissingValue;
    double m_dTrailBasis = foundation::kMissingValue;
    double m_dEquityBasis = foundation::kMissingValue;
    double m_dTradingHigh = foundation::kMissingValue;
    double m_dTradingLow = foundation::kMissingValue;
    double m_dTradingOpen = foundation::kMissingValue;
};

using CSignalAnalysisTradingValuesList = std::vector<CSignalAnalysisTradingValues>;

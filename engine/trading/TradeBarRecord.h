#pragma once

#include "engine/trading/TradeValues.h"
#include "foundation/numeric/MissingValue.h"

#include <cstdint>
#include <vector>

// What the trade simulator records for one bar for the equity-by-bar page: the signal acted on,
// the fill, the position and the account after the bar, and the bar's own values.
class CEquityByBarData {
public:
    double GetEquityChange() const;
    double GetEquityChangePercent() const;
    double GetMarginAvailable() const;
    // The signal as the style can trade it: with one direction only, entries the other way read as
    // exits (kCloseSignal). tradeTypes are the style's direction bits.
    double GetEffectiveSignal(int tradeTypes) const;

    double m_signal = foundation::kMissingValue;
    double m_actionPrice = foundation::kMissingValue;
    std::int32_t m_position = 0;
    std::int32_t m_action = 0;
    double m_account = foundation::kMissingValue;
    double m_openValue = foundation::kMissingValue;
    double m_positionValue = foundation::kMissingValue;
    double m_endEquity = foundation::kMissingValue;
    double m_marginRequirement = foundation::kMissingValue;
    double m_limitPrice = foundation::kMissingValue;
    double m_startEquity = foundation::kMissingValue;
    std::int32_t m_stopLengthCounter = 0;
    double m_stopLossLevel = foundation::kMissingValue;
    double m_stopProfitLevel = foundation::kMissingValue;
    std::int32_t m_tradeBar = 0;
    CSignalAnalysisTradingValues m_values;
};

// The bar records of one run, in bar order; owns its records.
class CEquityByBarDataPtrList : public std::vector<CEquityByBarData> {};

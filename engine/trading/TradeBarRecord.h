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

    double m_dSignal = foundation::kMissingValue;
    double m_dActionPrice = foundation::kMissingValue;
    std::int32_t m_nPosition = 0;
    std::int32_t m_nAction = 0;
    double m_dAccount = foundation::kMissingValue;
    double m_dOpenValue = foundation::kMissingValue;
    double m_dPositionValue = foundation::kMissingValue;
    double m_dEndEquity = foundation::kMissingValue;
    double m_dMarginRequirement = foundation::kMissingValue;
    double m_dLimitPrice = foundation::kMissingValue;
    double m_dStartEquity = foundation::kMissingValue;
    std::int32_t m_nStopLengthCounter = 0;
    double m_dStopLossLevel = foundation::kMissingValue;
    double m_dStopProfitLevel = foundation::kMissingValue;
    std::int32_t m_nTradeBar = 0;
    CSignalAnalysisTradingValues m_values;
};

// The bar records of one run, in bar order; owns its records.
class CEquityByBarDataPtrList : public std::vector<CEquityByBarData> {};

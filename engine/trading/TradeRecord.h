#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"

#include <cstdint>
#include <vector>

class CUDBTradingStyleData;

namespace engine {
class FunctionStateStore;
}

// Exit and failure codes of a trade record (the trade grid's "Exit Reason").
enum TradeExitType : std::int32_t {
    kExitNone = 0,
    kExitSignal = 1,
    kExitStopLoss = 2,
    kExitStopProfit = 3,
    kExitStopLength = 4,
    kExitMarginCall = 5,
    kExitTime = 6,
    kExitOpenAtEnd = 7,
    kFailLimit = 8,
    kFailReentry = 9,
    kFailTime = 10,
};

// One simulated trade, or one entry that failed, for the trade grid and the signal analysis: entry
// and exit, equity before and after, the trade's excursions and the stop and limit details.
class CEquityByTradeData {
public:
    void Reset() { *this = CEquityByTradeData(); }
    // Profit = the value change in the trade's direction; FOREX values counted in the base
    // currency are turned into the account's by the exit price.
    void ComputeProfit(const CUDBTradingStyleData& style);

    double GetPriceChange() const;
    double GetPriceChangePercent() const;
    double GetValueChange() const;
    double GetValueChangePercent() const;
    double GetPercentGain() const;
    double GetEquityChange() const;
    double GetEquityChangePercent() const;
    double GetTotalCommission() const;
    double GetMaxGainPercent() const;
    double GetMaxLossPercent() const;
    double GetEndDrop() const;
    double GetEndDropPercent() const;
    // 0x100 long, 0x200 short, 0x400 winners, 0x800 the others; only trades with units pass.
    bool MatchesTradeFilter(int flags) const;

    // The 13 numbers the signal analysis keeps of a trade between processing passes.
    bool Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    bool Restore(engine::FunctionStateStore& store);

    std::int32_t m_bars = 0;
    std::int32_t m_exitType = 0;
    double m_entryCommission = foundation::kMissingValue;
    foundation::DateTime m_entryDate{0.0};
    double m_initialMarginLeft = foundation::kMissingValue;
    double m_initialMarginRequirement = foundation::kMissingValue;
    double m_entryPrice = foundation::kMissingValue;
    double m_entrySignal = foundation::kMissingValue;
    double m_equityAfter = foundation::kMissingValue;
    double m_equityBefore = foundation::kMissingValue;
    double m_exitCommission = foundation::kMissingValue;
    foundation::DateTime m_exitDate{0.0};
    double m_exitPrice = foundation::kMissingValue;
    double m_exitSignal = foundation::kMissingValue;
    double m_limitPrice = foundation::kMissingValue;
    std::int32_t m_direction = 0;
    double m_startValue = foundation::kMissingValue;
    double m_endValue = foundation::kMissingValue;
    std::int32_t m_stopLengthAllowed = 0;
    double m_initialStopLevel = foundation::kMissingValue;
    double m_stopLossLevel = foundation::kMissingValue;
    double m_stopProfitLevel = foundation::kMissingValue;
    double m_limitHeadroom = foundation::kMissingValue;
    double m_limitHeadroomFraction = foundation::kMissingValue;
    double m_maxEquityGain = foundation::kMissingValue;
    double m_minEquityGain = foundation::kMissingValue;
    double m_maxEquityDrop = foundation::kMissingValue;
    double m_maxValueGain = foundation::kMissingValue;
    double m_minValueGain = foundation::kMissingValue;
    double m_maxValueDrop = foundation::kMissingValue;
    double m_maxValueDropFraction = foundation::kMissingValue;
    double m_minMarginLeft = foundation::kMissingValue;
    double m_profit = foundation::kMissingValue;
    double m_bestSignal = foundation::kMissingValue;
    double m_worstSignal = foundation::kMissingValue;
    std::int32_t m_stopLengthHeadroom = 0;
    std::int32_t m_highProfitBars = 0;
    std::int32_t m_minTrailBars = 0;
    double m_stopLossHeadroom = foundation::kMissingValue;
    double m_stopLossHeadroomFraction = foundation::kMissingValue;
    double m_adverseUnits = foundation::kMissingValue;
    double m_adverseFraction = foundation::kMissingValue;
    double m_trailUnits = foundation::kMissingValue;
    double m_trailFraction = foundation::kMissingValue;
    double m_stopProfitHeadroom = foundation::kMissingValue;
    double m_stopProfitHeadroomFraction = foundation::kMissingValue;
    double m_favourableUnits = foundation::kMissingValue;
    double m_favourableFraction = foundation::kMissingValue;
    double m_units = foundation::kMissingValue;
};

// The trades of a run in order; owns its records.
class CEquityByTradeDataPtrList : public std::vector<CEquityByTradeData> {
public:
    // The count, then each trade's numbers.
    bool Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    // Empties the list and reads it back, keeping the trades read before the first failure.
    bool Restore(engine::FunctionStateStore& store);
};

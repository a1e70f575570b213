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

    std::int32_t m_nBars = 0;
    std::int32_t m_nExitType = 0;
    double m_dEntryCommission = foundation::kMissingValue;
    foundation::DateTime m_entryDate{0.0};
    double m_dInitialMarginLeft = foundation::kMissingValue;
    double m_dInitialMarginRequirement = foundation::kMissingValue;
    double m_dEntryPrice = foundation::kMissingValue;
    double m_dEntrySignal = foundation::kMissingValue;
    double m_dEquityAfter = foundation::kMissingValue;
    double m_dEquityBefore = foundation::kMissingValue;
    double m_dExitCommission = foundation::kMissingValue;
    foundation::DateTime m_exitDate{0.0};
    double m_dExitPrice = foundation::kMissingValue;
    double m_dExitSignal = foundation::kMissingValue;
    double m_dLimitPrice = foundation::kMissingValue;
    std::int32_t m_nDirection = 0;
    double m_dStartValue = foundation::kMissingValue;
    double m_dEndValue = foundation::kMissingValue;
    std::int32_t m_nStopLengthAllowed = 0;
    double m_dInitialStopLevel = foundation::kMissingValue;
    double m_dStopLossLevel = foundation::kMissingValue;
    double m_dStopProfitLevel = foundation::kMissingValue;
    double m_dLimitHeadroom = foundation::kMissingValue;
    double m_dLimitHeadroomFraction = foundation::kMissingValue;
    double m_dMaxEquityGain = foundation::kMissingValue;
    double m_dMinEquityGain = foundation::kMissingValue;
    double m_dMaxEquityDrop = foundation::kMissingValue;
    double m_dMaxValueGain = foundation::kMissingValue;
    double m_dMinValueGain = foundation::kMissingValue;
    double m_dMaxValueDrop = foundation::kMissingValue;
    double m_dMaxValueDropFraction = foundation::kMissingValue;
    double m_dMinMarginLeft = foundation::kMissingValue;
    double m_dProfit = foundation::kMissingValue;
    double m_dBestSignal = foundation::kMissingValue;
    double m_dWorstSignal = foundation::kMissingValue;
    std::int32_t m_nStopLengthHeadroom = 0;
    std::int32_t m_nHighProfitBars = 0;
    std::int32_t m_nMinTrailBars = 0;
    double m_dStopLossHeadroom = foundation::kMissingValue;
    double m_dStopLossHeadroomFraction = foundation::kMissingValue;
    double m_dAdverseUnits = foundation::kMissingValue;
    double m_dAdverseFraction = foundation::kMissingValue;
    double m_dTrailUnits = foundation::kMissingValue;
    double m_dTrailFraction = foundation::kMissingValue;
    double m_dStopProfitHeadroom = foundation::kMissingValue;
    double m_dStopProfitHeadroomFraction = foundation::kMissingValue;
    double m_dFavourableUnits = foundation::kMissingValue;
    double m_dFavourableFraction = foundation::kMissingValue;
    double m_dUnits = foundation::kMissingValue;
};

// The trades of a run in order; owns its records.
class CEquityByTradeDataPtrList : public std::vector<CEquityByTradeData> {
public:
    // The count, then each trade's numbers.
    bool Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    // Empties the list and reads it back, keeping the trades read before the first failure.
    bool Restore(engine::FunctionStateStore& store);
};

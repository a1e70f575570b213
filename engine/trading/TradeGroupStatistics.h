#pragma once

#include "foundation/numeric/MissingValue.h"

#include <cstdint>

namespace engine {
class FunctionStateStore;
}

// Running figures of one group of trades (all, winners, losers, long, short and their winners and
// losers, or the out-of-market stretches): counts, gains, lengths, streaks and excursions.
class CTradeGroupStatistics {
public:
    static constexpr int kSavedValues = 24;

    void Reset() { *this = CTradeGroupStatistics(); }
    void CopyFrom(const CTradeGroupStatistics& other) { *this = other; }

    // The three counts, the six gain figures, the seven bar and streak counts, the eight excursion
    // figures.
    bool Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool overwrite) const;
    bool Restore(engine::FunctionStateStore& store);

    std::int32_t m_nTradeCount = 0;
    std::int32_t m_nStopsExecuted = 0;
    std::int32_t m_nLimitsNotReached = 0;
    double m_dPercentGain = 0.0; // a sum during a run, the average after it
    double m_dLargestPercentGain = foundation::kMissingValue;
    double m_dSmallestPercentGain = foundation::kMissingValue;
    double m_dTotalGain = 0.0;
    double m_dLargestGain = foundation::kMissingValue;
    double m_dSmallestGain = foundation::kMissingValue;
    std::int32_t m_nBarsInTrades = 0;
    std::int32_t m_nLongestTrade = -1;
    std::int32_t m_nShortestTrade = -1;
    std::int32_t m_nWinStreak = 0;
    std::int32_t m_nLossStreak = 0;
    std::int32_t m_nMaxConsecutiveWinners = 0;
    std::int32_t m_nMaxConsecutiveLosers = 0;
    double m_dMaxTradeEquityGain = foundation::kMissingValue;
    double m_dMaxDrawdownFromEntry = foundation::kMissingValue;
    double m_dMaxDrawdownFromTradeHigh = foundation::kMissingValue;
    double m_dMaxValueGainFraction = foundation::kMissingValue;
    double m_dMinValueGainFraction = foundation::kMissingValue;
    double m_dMaxValueDropFraction = foundation::kMissingValue;
    double m_dSumPercentGain = 0.0;
    double m_dSumMaxPercentGain = 0.0;
};

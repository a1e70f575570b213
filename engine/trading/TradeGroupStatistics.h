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

    std::int32_t m_tradeCount = 0;
    std::int32_t m_stopsExecuted = 0;
    std::int32_t m_limitsNotReached = 0;
    double m_percentGain = 0.0; // a sum during a run, the average after it
    double m_largestPercentGain = foundation::kMissingValue;
    double m_smallestPercentGain = foundation::kMissingValue;
    double m_totalGain = 0.0;
    double m_largestGain = foundation::kMissingValue;
    double m_smallestGain = foundation::kMissingValue;
    std::int32_t m_barsInTrades = 0;
    std::int32_t m_longestTrade = -1;
    std::int32_t m_shortestTrade = -1;
    std::int32_t m_winStreak = 0;
    std::int32_t m_lossStreak = 0;
    std::int32_t m_maxConsecutiveWinners = 0;
    std::int32_t m_maxConsecutiveLosers = 0;
    double m_maxTradeEquityGain = foundation::kMissingValue;
    double m_maxDrawdownFromEntry = foundation::kMissingValue;
    double m_maxDrawdownFromTradeHigh = foundation::kMissingValue;
    double m_maxValueGainFraction = foundation::kMissingValue;
    double m_minValueGainFraction = foundation::kMissingValue;
    double m_maxValueDropFraction = foundation::kMissingValue;
    double m_sumPercentGain = 0.0;
    double m_sumMaxPercentGain = 0.0;
};

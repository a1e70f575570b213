/*
 * Writes a group's running statistics to the function state store as a flat run of doubles and
 * reads them back, so that a later run can go on from them. Save and Restore share no field names
 * or tags, only the order of the values, so the two must be changed together.
 */
#include "engine/trading/TradeGroupStatistics.h"

#include "engine/functions/FunctionStateStore.h"

bool CTradeGroupStatistics::Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                 bool overwrite) const
{
    // The position in this list is the saved format: the sixth entry comes back as v[5]. Inserting
    // or reordering entries shifts what Restore assigns. Counts fit a double exactly.
    const double values[kSavedValues] = {double(m_tradeCount),
                                         double(m_stopsExecuted),
                                         double(m_limitsNotReached),
                                         m_percentGain,
                                         m_largestPercentGain,
                                         m_smallestPercentGain,
                                         m_totalGain,
                                         m_largestGain,
                                         m_smallestGain,
                                         double(m_barsInTrades),
                                         double(m_longestTrade),
                                         double(m_shortestTrade),
                                         double(m_winStreak),
                                         double(m_lossStreak),
                                         double(m_maxConsecutiveWinners),
                                         double(m_maxConsecutiveLosers),
                                         m_maxTradeEquityGain,
                                         m_maxDrawdownFromEntry,
                                         m_maxDrawdownFromTradeHigh,
                                         m_maxValueGainFraction,
                                         m_minValueGainFraction,
                                         m_maxValueDropFraction,
                                         m_sumPercentGain,
                                         m_sumMaxPercentGain};
    // The caller's index moves on with each attempt, the failed one included: starting at 10, a
    // failure on the third value leaves it at 13, with two values already written.
    for (double value : values)
        if (!store.WriteValue(fieldId, index++, value, overwrite))
            return false;
    return true;
}

bool CTradeGroupStatistics::Restore(engine::FunctionStateStore& store)
{
    double v[kSavedValues];
    // Everything is read into a local array first, so a failed read returns with the members
    // untouched. No index is passed; the values must come from the store in saved order.
    for (double& value : v) {
        bool ok = true;
        value = store.ReadValue(ok);
        if (!ok)
            return false;
    }
    // The cast drops any fraction, which is harmless for counts that Save widened from whole
    // numbers.
    auto i32 = [](double d) { return static_cast<std::int32_t>(d); };
    m_tradeCount = i32(v[0]);
    m_stopsExecuted = i32(v[1]);
    m_limitsNotReached = i32(v[2]);
    m_percentGain = v[3];
    m_largestPercentGain = v[4];
    m_smallestPercentGain = v[5];
    m_totalGain = v[6];
    m_largestGain = v[7];
    m_smallestGain = v[8];
    m_barsInTrades = i32(v[9]);
    m_longestTrade = i32(v[10]);
    m_shortestTrade = i32(v[11]);
    m_winStreak = i32(v[12]);
    m_lossStreak = i32(v[13]);
    m_maxConsecutiveWinners = i32(v[14]);
    m_maxConsecutiveLosers = i32(v[15]);
    m_maxTradeEquityGain = v[16];
    m_maxDrawdownFromEntry = v[17];
    m_maxDrawdownFromTradeHigh = v[18];
    m_maxValueGainFraction = v[19];
    m_minValueGainFraction = v[20];
    m_maxValueDropFraction = v[21];
    m_sumPercentGain = v[22];
    m_sumMaxPercentGain = v[23];
    return true;
}

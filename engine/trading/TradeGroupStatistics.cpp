#include "engine/trading/TradeGroupStatistics.h"

#include "engine/functions/FunctionStateStore.h"

bool CTradeGroupStatistics::Save(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                                 bool overwrite) const
{
    const double values[kSavedValues] = {double(m_nTradeCount),
                                         double(m_nStopsExecuted),
                                         double(m_nLimitsNotReached),
                                         m_dPercentGain,
                                         m_dLargestPercentGain,
                                         m_dSmallestPercentGain,
                                         m_dTotalGain,
                                         m_dLargestGain,
                                         m_dSmallestGain,
                                         double(m_nBarsInTrades),
                                         double(m_nLongestTrade),
                                         double(m_nShortestTrade),
                                         double(m_nWinStreak),
                                         double(m_nLossStreak),
                                         double(m_nMaxConsecutiveWinners),
                                         double(m_nMaxConsecutiveLosers),
                                         m_dMaxTradeEquityGain,
                                         m_dMaxDrawdownFromEntry,
                                         m_dMaxDrawdownFromTradeHigh,
                                         m_dMaxValueGainFraction,
                                         m_dMinValueGainFraction,
                                         m_dMaxValueDropFraction,
                                         m_dSumPercentGain,
                                         m_dSumMaxPercentGain};
    for (double value : values)
        if (!store.WriteValue(fieldId, index++, value, overwrite))
            return false;
    return true;
}

bool CTradeGroupStatistics::Restore(engine::FunctionStateStore& store)
{
    double v[kSavedValues];
    for (double& value : v) {
        bool ok = true;
        value = store.ReadValue(ok);
        if (!ok)
            return false;
    }
    auto i32 = [](double d) { return static_cast<std::int32_t>(d); };
    m_nTradeCount = i32(v[0]);
    m_nStopsExecuted = i32(v[1]);
    m_nLimitsNotReached = i32(v[2]);
    m_dPercentGain = v[3];
    m_dLargestPercentGain = v[4];
    m_dSmallestPercentGain = v[5];
    m_dTotalGain = v[6];
    m_dLargestGain = v[7];
    m_dSmallestGain = v[8];
    m_nBarsInTrades = i32(v[9]);
    m_nLongestTrade = i32(v[10]);
    m_nShortestTrade = i32(v[11]);
    m_nWinStreak = i32(v[12]);
    m_nLossStreak = i32(v[13]);
    m_nMaxConsecutiveWinners = i32(v[14]);
    m_nMaxConsecutiveLosers = i32(v[15]);
    m_dMaxTradeEquityGain = v[16];
    m_dMaxDrawdownFromEntry = v[17];
    m_dMaxDrawdownFromTradeHigh = v[18];
    m_dMaxValueGainFraction = v[19];
    m_dMinValueGainFraction = v[20];
    m_dMaxValueDropFraction = v[21];
    m_dSumPercentGain = v[22];
    m_dSumMaxPercentGain = v[23];
    return true;
}

// The figures of a trade simulation: the getters that turn the trade groups, the account
// drawdowns and the return sums into the numbers of the analysis pages and the fitness.

#include "engine/trading/TradeSimulator.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cmath>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

constexpr double kDaysPerYearInverse = 0.0027378507871321013; // 1 / 365.25
constexpr double kDaysPerWeekInverse = 0.14285714285714285;

bool validGroup(int group)
{
    return group >= 0 && group < kTradeGroupCount;
}

double ratio(double numerator, double denominator)
{
    if (IsMissing(numerator) || IsMissing(denominator) || denominator == 0.0)
        return kMissingValue;
    return numerator / denominator;
}

// The groups of all, winning and losing trades for a getter's type (0-2 all, 3-5 long, 6-8 short).
bool typeGroups(int type, int& all, int& winners, int& losers)
{
    if (type < 0 || type > 8)
        return false;
    all = type / 3 * 3;
    winners = all + 1;
    losers = all + 2;
    return true;
}

double deviation(double n, double sum, double squareSum)
{
    if (n <= 1.0)
        return 0.0;
    const double variance = (n * squareSum - sum * sum) / (n * (n - 1.0));
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

} // namespace

double CTradeSimulator::GetTestPeriodDays() const
{
    const double days = m_lastDate.Value() - m_firstDate.Value();
    if (isIntraday()) {
        // Whole minutes, with half a second of tolerance for bar times stored as fractions of a day.
        return std::trunc(days * 1440.0 + 0.5 / 60.0) / 1440.0;
    }
    return std::trunc(days);
}

double CTradeSimulator::GetBase() const
{
    return m_style.m_dInvestment != 0.0 ? m_style.m_dInvestment : m_dBaseAmount;
}

double CTradeSimulator::GetTotalGain(int group, bool relative) const
{
    if (!validGroup(group))
        return kMissingValue;
    const double total = m_groups[group].m_dTotalGain;
    return relative ? ratio(total, GetBase()) : total;
}

double CTradeSimulator::GetAnnualizedReturn() const
{
    const double days = GetTestPeriodDays();
    const double base = GetBase();
    const double total = m_groups[kGroupAll].m_dTotalGain;
    if (days == 0.0 || IsMissing(base) || base == 0.0 || IsMissing(total))
        return kMissingValue;
    const double r = (base + total) / base;
    const double sign = r < 0.0 ? -1.0 : 1.0;
    return sign * std::pow(std::fabs(r), 365.25 / days) - 1.0;
}

double CTradeSimulator::GetAverageTradeGain(int group, bool percent) const
{
    if (!validGroup(group) || m_groups[group].m_nTradeCount == 0)
        return kMissingValue;
    const CTradeGroupStatistics& g = m_groups[group];
    return percent ? g.m_dPercentGain : ratio(g.m_dTotalGain, g.m_nTradeCount);
}

double CTradeSimulator::GetLargestWin(int group, bool percent) const
{
    if (!validGroup(group))
        return kMissingValue;
    return percent ? m_groups[group].m_dLargestPercentGain : m_groups[group].m_dLargestGain;
}

double CTradeSimulator::GetLargestLoss(int group, bool percent) const
{
    if (!validGroup(group))
        return kMissingValue;
    return percent ? m_groups[group].m_dSmallestPercentGain : m_groups[group].m_dSmallestGain;
}

double CTradeSimulator::GetAverageBarsPerTrade(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_groups[group].m_nBarsInTrades, m_groups[group].m_nTradeCount);
}

double CTradeSimulator::GetPercentWins(int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    if (m_groups[all].m_nTradeCount == 0)
        return 0.0;
    return static_cast<double>(m_groups[winners].m_nTradeCount) / m_groups[all].m_nTradeCount;
}

double CTradeSimulator::GetProfitFactor(int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    const double r = ratio(m_groups[winners].m_dTotalGain, m_groups[losers].m_dTotalGain);
    return IsMissing(r) ? r : -r;
}

double CTradeSimulator::GetWinLossRatio(int type, bool percent) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    const double r = ratio(GetAverageTradeGain(winners, percent), GetAverageTradeGain(losers, percent));
    return IsMissing(r) ? r : -r;
}

double CTradeSimulator::GetExpectancy(bool percent, bool perLoss, int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers) || m_groups[all].m_nTradeCount == 0)
        return kMissingValue;
    // A side without trades has weight 0 in the expectancy, not a missing average.
    const double p = GetPercentWins(type);
    const double win = m_groups[winners].m_nTradeCount ? GetAverageTradeGain(winners, percent) : 0.0;
    const double loss = m_groups[losers].m_nTradeCount ? GetAverageTradeGain(losers, percent) : 0.0;
    if (IsMissing(win) || IsMissing(loss))
        return kMissingValue;
    double expectancy = p * win - (1.0 - p) * std::fabs(loss);
    if (perLoss)
        expectancy /= std::max(std::fabs(loss), 0.001);
    return expectancy;
}

double CTradeSimulator::GetAnnualExpectancy(bool percent, bool perLoss, int type) const
{
    const double trades = GetAnnualTrades(kGroupAll);
    const double expectancy = GetExpectancy(percent, perLoss, type);
    if (IsMissing(trades) || IsMissing(expectancy))
        return kMissingValue;
    return trades * expectancy;
}

double CTradeSimulator::GetAnnualTrades(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_groups[group].m_nTradeCount, GetTestPeriodDays() * kDaysPerYearInverse);
}

double CTradeSimulator::GetWeeklyTrades(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_groups[group].m_nTradeCount, GetTestPeriodDays() * kDaysPerWeekInverse);
}

double CTradeSimulator::GetStopsExecuted(int group, bool perTrade) const
{
    if (!validGroup(group))
        return kMissingValue;
    const CTradeGroupStatistics& g = m_groups[group];
    if (!perTrade)
        return g.m_nStopsExecuted;
    return g.m_nTradeCount == 0 ? 0.0 : static_cast<double>(g.m_nStopsExecuted) / g.m_nTradeCount;
}

double CTradeSimulator::GetLimitsNotReachedRatio(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    const CTradeGroupStatistics& g = m_groups[group];
    const int total = g.m_nLimitsNotReached + g.m_nTradeCount;
    return total == 0 ? 0.0 : static_cast<double>(g.m_nLimitsNotReached) / total;
}

double CTradeSimulator::GetExitEfficiency(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_groups[group].m_dSumPercentGain, m_groups[group].m_dSumMaxPercentGain);
}

double CTradeSimulator::GetPercentBarsInMarket() const
{
    const double out = m_groups[kGroupOutOfMarket].m_nBarsInTrades;
    const double in = m_groups[kGroupAll].m_nBarsInTrades;
    if (out + in == 0.0)
        return 0.0;
    return 1.0 - out / (out + in);
}

double CTradeSimulator::GetTradeDrawdownFromHigh(int group, bool fraction) const
{
    if (!validGroup(group))
        return kMissingValue;
    return fraction ? m_groups[group].m_dMaxValueDropFraction : m_groups[group].m_dMaxDrawdownFromTradeHigh;
}

double CTradeSimulator::GetTradeDrawdownFromEntry(int group, bool fraction) const
{
    if (!validGroup(group))
        return kMissingValue;
    return fraction ? m_groups[group].m_dMinValueGainFraction : m_groups[group].m_dMaxDrawdownFromEntry;
}

double CTradeSimulator::GetDrawdownFromHigh(bool fraction) const
{
    return fraction ? m_dDrawdownFromHighFraction : m_dDrawdownFromHigh;
}

double CTradeSimulator::GetDrawdownFromInvestment(bool fraction) const
{
    return fraction ? ratio(m_dDrawdownFromInvestment, GetBase()) : m_dDrawdownFromInvestment;
}

double CTradeSimulator::GetPeakGain(bool fraction) const
{
    return fraction ? ratio(m_dPeakGain, GetBase()) : m_dPeakGain;
}

double CTradeSimulator::GetCalmarRatio() const
{
    // Without trades there is no return to weigh against a drawdown.
    if (m_groups[kGroupAll].m_nTradeCount == 0)
        return kMissingValue;
    const double annual = GetAnnualizedReturn();
    if (IsMissing(annual) || IsMissing(m_dDrawdownFromHighFraction))
        return kMissingValue;
    return annual / std::max(std::fabs(m_dDrawdownFromHighFraction), 0.001);
}

double CTradeSimulator::GetMeanPeriodReturn(bool percent) const
{
    const int n = m_bar.m_nBarNumber;
    if (n == 0)
        return 0.0;
    return (percent ? m_dPercentReturnSum : m_dReturnSum) / n;
}

double CTradeSimulator::GetReturnDeviation(bool percent) const
{
    return percent ? deviation(m_bar.m_nBarNumber, m_dPercentReturnSum, m_dPercentReturnSquareSum)
                   : deviation(m_bar.m_nBarNumber, m_dReturnSum, m_dReturnSquareSum);
}

double CTradeSimulator::GetDownsideDeviation(bool percent) const
{
    return percent ? deviation(m_nDownCount, m_dDownPercentSum, m_dDownPercentSquareSum)
                   : deviation(m_nDownCount, m_dDownReturnSum, m_dDownReturnSquareSum);
}

double CTradeSimulator::GetSecondReturnDeviation(bool percent) const
{
    return percent ? deviation(m_nUpCount, m_dUpPercentSum, m_dUpPercentSquareSum)
                   : deviation(m_nUpCount, m_dUpReturnSum, m_dUpReturnSquareSum);
}

double CTradeSimulator::GetSharpeRatio(bool percent) const
{
    if (m_bar.m_nBarNumber == 0)
        return kMissingValue;
    return ratio(GetMeanPeriodReturn(percent), GetReturnDeviation(percent));
}

double CTradeSimulator::GetAnnualizedSharpeRatio(bool percent, double periods) const
{
    const double sharpe = GetSharpeRatio(percent);
    if (IsMissing(sharpe) || periods == 0.0 || IsMissing(periods))
        return kMissingValue;
    return sharpe * std::sqrt(periods);
}

double CTradeSimulator::GetSortinoRatio(bool percent) const
{
    if (m_bar.m_nBarNumber == 0)
        return kMissingValue;
    return ratio(GetMeanPeriodReturn(percent), GetDownsideDeviation(percent));
}

// The figures of a trade simulation: the getters that turn the trade groups, the account
// drawdowns and the return sums into the numbers of the analysis pages and the fitness.

#include "engine/trading/TradeSimulator.h"

#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cmath>

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// Dividing a period in days by these lengths becomes a multiplication by the inverse: a test of 14
// days times kDaysPerWeekInverse is 2 weeks when kDaysPerWeek is 7.
constexpr double kDaysPerYearInverse = 1.0 / foundation::kDaysPerMeanYear;
constexpr double kDaysPerWeekInverse = 1.0 / foundation::kDaysPerWeek;

// Guards every getter that indexes m_results.groups by a caller's number. A group outside the
// array must be turned away before the index is used, and the getters then answer with the missing
// value.
bool validGroup(int group)
{
    return group >= 0 && group < kTradeGroupCount;
}

// The common division of the getters. A missing operand or a zero denominator gives the missing
// value instead of an infinity or a NaN, so callers test the result with IsMissing and need no
// checks of their own.
double ratio(double numerator, double denominator)
{
    if (IsMissing(numerator) || IsMissing(denominator) || denominator == 0.0)
        return kMissingValue;
    return numerator / denominator;
}

// The groups of all, winning and losing trades for a getter's type (0-2 all, 3-5 long, 6-8 short).
bool typeGroups(int type, int& all, int& winners, int& losers)
{
    // The group array holds triples of all, winners and losers, one after the other. Any type of a
    // triple leads to the same three groups: type 4 gives 4 / 3 * 3 = 3, so all is 3, winners 4
    // and losers 5. The outputs stay unset when the type is refused, so callers must test the
    // result first.
    if (type < 0 || type > 8)
        return false;
    all = type / 3 * 3;
    winners = all + 1;
    losers = all + 2;
    return true;
}

// Sample standard deviation from running sums, with n - 1 in the divisor, so no list of returns
// has to be kept. Returns of 1, 2 and 3 have sum 6 and square sum 14: (3 * 14 - 36) / (3 * 2) = 1.
// The count comes in as a double, which also keeps n * (n - 1) from overflowing an integer.
double deviation(double n, double sum, double squareSum)
{
    if (n <= 1.0)
        return 0.0;
    const double variance = (n * squareSum - sum * sum) / (n * (n - 1.0));
    // Rounding can bring the variance of nearly equal returns slightly below zero, where sqrt
    // would give a NaN. Such a series counts as having no deviation.
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

} // namespace

// The span between the first and last date, not a count of bars, so a run whose dates are equal
// has 0 days. The yearly and weekly figures divide by this span and become missing then.
double CTradeSimulator::GetTestPeriodDays() const
{
    const double days = m_results.lastDate.Value() - m_results.firstDate.Value();
    if (isIntraday()) {
        // Whole minutes, with half a second of tolerance for bar times stored as fractions of a day.
        constexpr double kHalfSecondInMinutes = foundation::kHalfSecond * foundation::kMinutesPerDay;
        // Intraday spans keep their part of a day: one and a half days are 2160 minutes and come
        // back as 1.5. A difference stored as 2159.9999 minutes would be cut to 2159 without the
        // tolerance added before the truncation.
        return std::trunc(days * foundation::kMinutesPerDay + kHalfSecondInMinutes) / foundation::kMinutesPerDay;
    }
    return std::trunc(days);
}

double CTradeSimulator::GetTotalGain(int group, bool relative) const
{
    if (!validGroup(group))
        return kMissingValue;
    const double total = m_results.groups[group].m_totalGain;
    return relative ? ratio(total, GetBase()) : total;
}

// Compound yearly growth. A base of 10000 with a gain of 2100 over 730.5 days gives r = 1.21 and
// an exponent of 0.5, so 1.1 - 1 = 0.1, a fraction and not a percentage. No days, no base or a
// missing total gives the missing value.
double CTradeSimulator::GetAnnualizedReturn() const
{
    const double days = GetTestPeriodDays();
    const double base = GetBase();
    const double total = m_results.groups[kGroupAll].m_totalGain;
    if (days == 0.0 || IsMissing(base) || base == 0.0 || IsMissing(total))
        return kMissingValue;
    const double r = (base + total) / base;
    // A loss larger than the base makes r negative, and pow of a negative number with a fractional
    // exponent is a NaN. The power is taken of the magnitude and the sign put back, so r = -0.25
    // over 730.5 days becomes -0.5 - 1 = -1.5.
    const double sign = r < 0.0 ? -1.0 : 1.0;
    return sign * std::pow(std::fabs(r), 365.25 / days) - 1.0;
}

// The percent figure is read as the group holds it, while the money figure is divided here. A
// group without trades has no average and answers missing, which GetWinLossRatio passes on.
double CTradeSimulator::GetAverageTradeGain(int group, bool percent) const
{
    if (!validGroup(group) || m_results.groups[group].m_tradeCount == 0)
        return kMissingValue;
    const CTradeGroupStatistics& g = m_results.groups[group];
    return percent ? g.m_percentGain : ratio(g.m_totalGain, g.m_tradeCount);
}

double CTradeSimulator::GetLargestWin(int group, bool percent) const
{
    if (!validGroup(group))
        return kMissingValue;
    return percent ? m_results.groups[group].m_largestPercentGain : m_results.groups[group].m_largestGain;
}

double CTradeSimulator::GetLargestLoss(int group, bool percent) const
{
    if (!validGroup(group))
        return kMissingValue;
    return percent ? m_results.groups[group].m_smallestPercentGain : m_results.groups[group].m_smallestGain;
}

double CTradeSimulator::GetAverageBarsPerTrade(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_results.groups[group].m_barsInTrades, m_results.groups[group].m_tradeCount);
}

// A fraction from 0 to 1: 6 winners in 10 trades give 0.6. The cast is needed because two integer
// counts would divide to 0. No trades give 0 here and not the missing value, unlike the averages.
double CTradeSimulator::GetPercentWins(int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    if (m_results.groups[all].m_tradeCount == 0)
        return 0.0;
    return static_cast<double>(m_results.groups[winners].m_tradeCount) / m_results.groups[all].m_tradeCount;
}

// Total of the winners over total of the losers. The losers' total is negative, so the sign is
// turned: 3000 over -1500 is -2 and is returned as 2. Without losses the denominator is 0 and the
// factor is missing, which GetFitnessCriterionValue replaces by another figure.
double CTradeSimulator::GetProfitFactor(int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    const double r = ratio(m_results.groups[winners].m_totalGain, m_results.groups[losers].m_totalGain);
    return IsMissing(r) ? r : -r;
}

double CTradeSimulator::GetWinLossRatio(int type, bool percent) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers))
        return kMissingValue;
    // Either average is missing when its group has no trades, so the ratio exists only with at
    // least one winner and one loser. The negation below must skip a missing result, or it would
    // no longer be recognised as missing.
    const double r = ratio(GetAverageTradeGain(winners, percent), GetAverageTradeGain(losers, percent));
    return IsMissing(r) ? r : -r;
}

double CTradeSimulator::GetExpectancy(bool percent, bool perLoss, int type) const
{
    int all, winners, losers;
    if (!typeGroups(type, all, winners, losers) || m_results.groups[all].m_tradeCount == 0)
        return kMissingValue;
    // A side without trades has weight 0 in the expectancy, not a missing average.
    const double p = GetPercentWins(type);
    const double win = m_results.groups[winners].m_tradeCount ? GetAverageTradeGain(winners, percent) : 0.0;
    const double loss = m_results.groups[losers].m_tradeCount ? GetAverageTradeGain(losers, percent) : 0.0;
    if (IsMissing(win) || IsMissing(loss))
        return kMissingValue;
    // With 60% wins, an average win of 2 and an average loss of -1 this is 0.6 * 2 - 0.4 * 1 = 0.8
    // per trade. Everything that is not a winner is weighted with the average loss.
    double expectancy = p * win - (1.0 - p) * std::fabs(loss);
    // Restates the expectancy in units of the average loss. The floor of 0.001 keeps a run without
    // losers from dividing by zero: its expectancy is multiplied by 1000 instead.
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

// Trades per mean year of the tested span. A span of 0 days makes the denominator 0 and the result
// missing. GetFitness uses this rate for daily data and the weekly one for intraday data.
double CTradeSimulator::GetAnnualTrades(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_results.groups[group].m_tradeCount, GetTestPeriodDays() * kDaysPerYearInverse);
}

double CTradeSimulator::GetWeeklyTrades(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_results.groups[group].m_tradeCount, GetTestPeriodDays() * kDaysPerWeekInverse);
}

double CTradeSimulator::GetStopsExecuted(int group, bool perTrade) const
{
    if (!validGroup(group))
        return kMissingValue;
    const CTradeGroupStatistics& g = m_results.groups[group];
    if (!perTrade)
        return g.m_stopsExecuted;
    return g.m_tradeCount == 0 ? 0.0 : static_cast<double>(g.m_stopsExecuted) / g.m_tradeCount;
}

// The share of limit orders that were not filled, counted against those plus the trades made: 3
// not reached beside 9 trades give 3 / 12 = 0.25. With neither, the answer is 0.
double CTradeSimulator::GetLimitsNotReachedRatio(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    const CTradeGroupStatistics& g = m_results.groups[group];
    const int total = g.m_limitsNotReached + g.m_tradeCount;
    return total == 0 ? 0.0 : static_cast<double>(g.m_limitsNotReached) / total;
}

double CTradeSimulator::GetExitEfficiency(int group) const
{
    if (!validGroup(group))
        return kMissingValue;
    return ratio(m_results.groups[group].m_sumPercentGain, m_results.groups[group].m_sumMaxPercentGain);
}

// The bars outside the market are kept in a group of their own, so the share comes from two bar
// counts: 300 out and 700 in give 1 - 300 / 1000 = 0.7. The counts are read into doubles so that
// the division is not an integer one.
double CTradeSimulator::GetPercentBarsInMarket() const
{
    const double out = m_results.groups[kGroupOutOfMarket].m_barsInTrades;
    const double in = m_results.groups[kGroupAll].m_barsInTrades;
    if (out + in == 0.0)
        return 0.0;
    return 1.0 - out / (out + in);
}

double CTradeSimulator::GetTradeDrawdownFromHigh(int group, bool fraction) const
{
    if (!validGroup(group))
        return kMissingValue;
    return fraction ? m_results.groups[group].m_maxValueDropFraction
                    : m_results.groups[group].m_maxDrawdownFromTradeHigh;
}

double CTradeSimulator::GetTradeDrawdownFromEntry(int group, bool fraction) const
{
    if (!validGroup(group))
        return kMissingValue;
    return fraction ? m_results.groups[group].m_minValueGainFraction : m_results.groups[group].m_maxDrawdownFromEntry;
}

double CTradeSimulator::GetDrawdownFromHigh(bool fraction) const
{
    return fraction ? m_results.drawdownFromHighFraction : m_results.drawdownFromHigh;
}

double CTradeSimulator::GetDrawdownFromInvestment(bool fraction) const
{
    return fraction ? ratio(m_results.drawdownFromInvestment, GetBase()) : m_results.drawdownFromInvestment;
}

double CTradeSimulator::GetPeakGain(bool fraction) const
{
    return fraction ? ratio(m_results.peakGain, GetBase()) : m_results.peakGain;
}

double CTradeSimulator::GetCalmarRatio() const
{
    // Without trades there is no return to weigh against a drawdown.
    if (m_results.groups[kGroupAll].m_tradeCount == 0)
        return kMissingValue;
    const double annual = GetAnnualizedReturn();
    if (IsMissing(annual) || IsMissing(m_results.drawdownFromHighFraction))
        return kMissingValue;
    // The floor of 0.001 on the drawdown keeps a run that never fell from dividing by zero; a
    // yearly return of 0.1 then scores 100. The magnitude is used, so the stored sign of the
    // drawdown does not matter.
    return annual / std::max(std::fabs(m_results.drawdownFromHighFraction), 0.001);
}

// The number of the current bar serves as the count of periods, since bars are numbered from 1.
// Before the first bar it is 0 and the mean is 0. GetReturnDeviation uses the same count, so both
// parts of the Sharpe ratio cover the same periods.
double CTradeSimulator::GetMeanPeriodReturn(bool percent) const
{
    const int n = m_bar.m_barNumber;
    if (n == 0)
        return 0.0;
    return (percent ? m_results.returns.percentSum : m_results.returns.sum) / n;
}

double CTradeSimulator::GetReturnDeviation(bool percent) const
{
    return percent ? deviation(m_bar.m_barNumber, m_results.returns.percentSum, m_results.returns.percentSquareSum)
                   : deviation(m_bar.m_barNumber, m_results.returns.sum, m_results.returns.squareSum);
}

// Spread of the downside returns around their own mean, with downCount as the count. Fewer than
// two such returns give 0, and GetSortinoRatio is missing in that case because its denominator is
// 0.
double CTradeSimulator::GetDownsideDeviation(bool percent) const
{
    return percent ? deviation(m_results.downCount, m_results.downside.percentSum, m_results.downside.percentSquareSum)
                   : deviation(m_results.downCount, m_results.downside.sum, m_results.downside.squareSum);
}

double CTradeSimulator::GetSecondReturnDeviation(bool percent) const
{
    return percent ? deviation(m_results.upCount, m_results.upside.percentSum, m_results.upside.percentSquareSum)
                   : deviation(m_results.upCount, m_results.upside.sum, m_results.upside.squareSum);
}

// Mean over deviation per bar, with no risk-free rate taken off. Returns that do not vary have
// deviation 0 and so no ratio.
double CTradeSimulator::GetSharpeRatio(bool percent) const
{
    if (m_bar.m_barNumber == 0)
        return kMissingValue;
    return ratio(GetMeanPeriodReturn(percent), GetReturnDeviation(percent));
}

// Scales the per-bar ratio by the square root of the periods in a year: 0.1 with 252 periods gives
// about 1.59. The caller supplies the periods to match the bar length.
double CTradeSimulator::GetAnnualizedSharpeRatio(bool percent, double periods) const
{
    const double sharpe = GetSharpeRatio(percent);
    if (IsMissing(sharpe) || periods == 0.0 || IsMissing(periods))
        return kMissingValue;
    return sharpe * std::sqrt(periods);
}

double CTradeSimulator::GetSortinoRatio(bool percent) const
{
    if (m_bar.m_barNumber == 0)
        return kMissingValue;
    return ratio(GetMeanPeriodReturn(percent), GetDownsideDeviation(percent));
}

/*
 * Checks the performance figures a simulator derives from its collected results, and the getters
 * of single trade and bar records. Most tests write counts, gains and dates straight into the
 * results, so that the expected ratios can be worked out by hand; a few run short bar series to
 * see that the inputs are collected as the getters expect. A recurring subject is the line between
 * zero and kMissing: a figure whose divisor or data are lacking is mostly reported as missing,
 * while sums and counts stay at zero.
 */
#include "TradingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trading_test;

namespace {

// A simulator whose figures are set by hand.
CTradeSimulator Figures(double days = 365.0, bool intraday = false)
{
    // The starting capital comes from StockStyle and is 10000 in the expectations below. Dates are
    // set by hand because the yearly and weekly rates divide by the time between them.
    CTradeSimulator sim =
        MakeSimulator(StockStyle(), 0x17FF, intraday ? foundation::kPeriodIntradayBit | 5 : foundation::kPeriodDaily);
    EditResults(sim, [&](CTradeSimulator::Results& r) {
        r.firstDate = foundation::DateTime(43831.0);
        r.lastDate = foundation::DateTime(43831.0 + days);
    });
    return sim;
}

void AddTrades(CTradeSimulator& sim, int group, int count, double total, double percent, int bars)
{
    // Overwrites the group instead of adding to it, so a later call for the same group replaces
    // the earlier figures. Nothing is carried over to other groups: a caller who wants consistent
    // totals has to fill group 0 as well as the winners and losers. The total is a sum, whereas
    // the percent figure is taken by the getters as the group's average.
    EditResults(sim, [&](CTradeSimulator::Results& r) {
        CTradeGroupStatistics& g = r.groups[group];
        g.m_tradeCount = count;
        g.m_totalGain = total;
        g.m_percentGain = percent;
        g.m_barsInTrades = bars;
    });
}

} // namespace

TEST(TradeStatistics, GroupsWithoutTrades)
{
    CTradeSimulator sim = Figures();
    // The signal stays at 0, so no position is opened. Four bars count as three bars out of the
    // market.
    sim.Run(MakeValues(FlatBars({0, 0, 0, 0})), nullptr, nullptr);
    EXPECT_EQ(sim.GetAverageTradeGain(0, false), kMissing);
    EXPECT_EQ(sim.GetAverageTradeGain(0, true), kMissing);
    EXPECT_EQ(sim.GetAverageBarsPerTrade(0), kMissing);
    EXPECT_EQ(sim.GetLargestWin(0, true), kMissing);
    EXPECT_EQ(sim.GetProfitFactor(0), kMissing);
    EXPECT_EQ(sim.GetWinLossRatio(0, true), kMissing);
    EXPECT_EQ(sim.GetExpectancy(true, false, 0), kMissing);
    EXPECT_EQ(sim.GetExitEfficiency(0), kMissing);
    // Without trades the share of winners is 0, not missing, unlike the averages and ratios above.
    // A type outside the valid range gives kMissing even for a plain total.
    EXPECT_EQ(sim.GetPercentWins(0), 0.0);
    EXPECT_EQ(sim.GetStopsExecuted(0, true), 0.0);
    EXPECT_EQ(sim.GetTotalGain(0, true), 0.0);
    EXPECT_EQ(sim.GetTotalGain(10, false), kMissing);
    EXPECT_EQ(sim.GetPercentBarsInMarket(), 0.0); // out of the market all along
    EXPECT_EQ(sim.GetResults().groups[kGroupOutOfMarket].m_barsInTrades, 3);
}

TEST(TradeStatistics, RatiosByTradeType)
{
    CTradeSimulator sim = Figures();
    // Groups come in threes: all trades, winners, losers. 0 to 2 cover both directions, 3 to 5
    // long and 6 to 8 short trades. Any index within a triple selects the triple, so asking for
    // the percent wins of 4 gives the same 3 / 4 as asking for 3 would. The short groups stay
    // empty here.
    AddTrades(sim, 0, 4, 300, 0.03, 40);
    AddTrades(sim, 1, 3, 400, 0.05, 30);
    AddTrades(sim, 2, 1, -100, -0.03, 10);
    AddTrades(sim, 3, 4, 300, 0.03, 40);
    AddTrades(sim, 4, 3, 400, 0.05, 30);
    AddTrades(sim, 5, 1, -100, -0.03, 10);
    struct Case {
        const char* name;
        double value, expected;
    };
    // Win / loss in money divides averages, 400 / 3 against 100 / 1, while the profit factor
    // divides the sums, 400 / 100 = 4. Expectancy is 0.0375 - 0.0075 = 0.03 per trade; relative to
    // the average loss of 0.03 that makes 1.
    const Case cases[] = {
        {"percent wins", sim.GetPercentWins(0), 0.75},
        {"percent wins long", sim.GetPercentWins(4), 0.75},
        {"percent wins short (none)", sim.GetPercentWins(7), 0.0},
        {"profit factor", sim.GetProfitFactor(0), 4.0},
        {"profit factor short (none)", sim.GetProfitFactor(6), kMissing},
        {"win / loss", sim.GetWinLossRatio(0, false), (400.0 / 3) / 100},
        {"win / loss percent", sim.GetWinLossRatio(3, true), 0.05 / 0.03},
        {"expectancy", sim.GetExpectancy(true, false, 0), 0.75 * 0.05 - 0.25 * 0.03},
        {"expectancy per loss", sim.GetExpectancy(true, true, 0), (0.75 * 0.05 - 0.25 * 0.03) / 0.03},
        {"annual trades", sim.GetAnnualTrades(0), 4 * 365.25 / 365},
        {"weekly trades", sim.GetWeeklyTrades(0), 4 * 7.0 / 365},
        {"annual expectancy", sim.GetAnnualExpectancy(true, false, 0), 4 * 365.25 / 365 * (0.0375 - 0.0075)},
        {"average bars", sim.GetAverageBarsPerTrade(0), 10},
        {"type out of range", sim.GetPercentWins(9), kMissing},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.name;
}

TEST(TradeStatistics, ExpectancyOfAllWinners)
{
    CTradeSimulator sim = Figures();
    AddTrades(sim, 0, 2, 200, 0.04, 10);
    AddTrades(sim, 1, 2, 200, 0.04, 10);
    // No losers: the loss side weighs nothing rather than making the figure missing.
    EXPECT_DOUBLE_EQ(sim.GetExpectancy(true, false, 0), 0.04);
    // With no average loss to divide by, 0.001 takes its place, giving 40 instead of a division by
    // zero.
    EXPECT_DOUBLE_EQ(sim.GetExpectancy(true, true, 0), 0.04 / 0.001);
}

TEST(TradeStatistics, ReturnsAndDrawdowns)
{
    CTradeSimulator sim = Figures(730.5);
    AddTrades(sim, 0, 2, 2100, 0.1, 20);
    // Daily data count whole days, hence 730 rather than 730.5 in the exponent. The base is 1 +
    // 2100 / 10000 = 1.21, which comes to about 10 % a year.
    EXPECT_NEAR(sim.GetAnnualizedReturn(), std::pow(1.21, 365.25 / 730) - 1, 1e-12);
    AddTrades(sim, 0, 2, -25000, 0.1, 20); // lost more than the base: R = -1.5
    // A negative base has no real fractional power and std::pow would return NaN. The power is
    // taken of the magnitude and the sign put back: -(1.5 ^ 0.5003) - 1, about -2.22.
    EXPECT_NEAR(sim.GetAnnualizedReturn(), -std::pow(1.5, 365.25 / 730) - 1, 1e-12);

    EditResults(sim, [](CTradeSimulator::Results& r) { r.drawdownFromHighFraction = -0.2; });
    // Puts the gain back after the losing case above; the Calmar ratio divides the annualized
    // return by the size of the drawdown, so its negative sign drops out.
    AddTrades(sim, 0, 2, 2100, 0.1, 20);
    EXPECT_NEAR(sim.GetCalmarRatio(), (std::pow(1.21, 365.25 / 730) - 1) / 0.2, 1e-12);
    EditResults(sim, [](CTradeSimulator::Results& r) {
        r.drawdownFromInvestment = -500;
        r.peakGain = 3000;
    });
    EXPECT_DOUBLE_EQ(sim.GetDrawdownFromInvestment(true), -0.05);
    EXPECT_DOUBLE_EQ(sim.GetPeakGain(true), 0.3);

    EditStyle(sim, [](CUDBTradingStyleData& style) { style.m_investment = 0; }); // no base yet
    EXPECT_EQ(sim.GetAnnualizedReturn(), kMissing);
    EXPECT_EQ(sim.GetTotalGain(0, true), kMissing);
}

TEST(TradeStatistics, TestPeriod)
{
    struct Case {
        const char* name;
        double days;
        bool intraday;
        double expected;
    };
    const double minute = 1.0 / 1440, second = minute / 60;
    const Case cases[] = {
        {"daily truncated", 10.9, false, 10},
        {"under a day", 0.9, false, 0},
        {"intraday minutes", 390 * minute + 20 * second, true, 390 * minute},
        // Bar times stored as fractions of a day fall a hair short of the minute: half a second of
        // tolerance keeps the whole minute.
        {"a hair short of the minute", 390 * minute - 0.3 * second, true, 390 * minute},
        {"a second short", 390 * minute - 1 * second, true, 389 * minute},
    };
    // Near 43831 neighbouring doubles lie about 7e-12 apart, wider than the tolerance here. The
    // intraday cases can pass because the period is rebuilt from a whole number of minutes, not
    // taken as the raw difference of the dates.
    for (const Case& c : cases)
        EXPECT_NEAR(Figures(c.days, c.intraday).GetTestPeriodDays(), c.expected, 1e-12) << c.name;

    // 0.9 days are cut to 0, which leaves no period to divide by: the rates are missing although
    // there are two trades.
    CTradeSimulator shortRun = Figures(0.9);
    AddTrades(shortRun, 0, 2, 100, 0.01, 2);
    EXPECT_EQ(shortRun.GetAnnualTrades(0), kMissing);
    EXPECT_EQ(shortRun.GetAnnualizedReturn(), kMissing);
}

TEST(TradeStatistics, CountsAndEfficiency)
{
    CTradeSimulator sim = Figures();
    AddTrades(sim, 0, 3, 0, 0, 30);
    EditResults(sim, [](CTradeSimulator::Results& r) {
        r.groups[0].m_limitsNotReached = 1;
        r.groups[0].m_stopsExecuted = 2;
        r.groups[0].m_sumPercentGain = 0.3;
        r.groups[0].m_sumMaxPercentGain = 0.4;
        r.groups[kGroupOutOfMarket].m_barsInTrades = 10;
    });
    // Limits that were not reached are no trades, so they join the divisor: 1 / (3 + 1). Stops are
    // set against the trades alone, 2 / 3, and time in the market is 30 of 30 + 10 bars.
    EXPECT_DOUBLE_EQ(sim.GetLimitsNotReachedRatio(0), 0.25);
    EXPECT_DOUBLE_EQ(sim.GetStopsExecuted(0, true), 2.0 / 3);
    EXPECT_DOUBLE_EQ(sim.GetStopsExecuted(0, false), 2);
    EXPECT_DOUBLE_EQ(sim.GetExitEfficiency(0), 0.75);
    EXPECT_DOUBLE_EQ(sim.GetPercentBarsInMarket(), 0.75);
}

TEST(TradeStatistics, PerBarReturns)
{
    // Returns 1, -1, 2, 0 over four bars.
    CTradeSimulator sim = Figures();
    SetBarNumber(sim, 4);
    EditResults(sim, [](CTradeSimulator::Results& r) {
        r.returns.sum = 2;
        r.returns.squareSum = 6;
        r.downCount = 1;
        r.downside.sum = -1;
        r.downside.squareSum = 1;
    });
    // Sample deviation from the running sums, (n * squares - sum^2) / (n * (n - 1)), with n = 4:
    // (24 - 4) / 12. With a single downside bar n - 1 would be 0, so that deviation is reported as
    // 0 and the Sortino ratio as missing.
    const double deviation = std::sqrt((4 * 6 - 4) / 12.0);
    EXPECT_DOUBLE_EQ(sim.GetMeanPeriodReturn(false), 0.5);
    EXPECT_DOUBLE_EQ(sim.GetReturnDeviation(false), deviation);
    EXPECT_DOUBLE_EQ(sim.GetSharpeRatio(false), 0.5 / deviation);
    EXPECT_DOUBLE_EQ(sim.GetAnnualizedSharpeRatio(false, 252), 0.5 / deviation * std::sqrt(252.0));
    EXPECT_EQ(sim.GetDownsideDeviation(false), 0.0); // one bar: no deviation
    EXPECT_EQ(sim.GetSortinoRatio(false), kMissing);

    // Run collects them: a long position in rising bars gains every bar after the entry.
    CTradeSimulator run = MakeSimulator(StockStyle(), 0x0701);
    std::vector<Bar> bars;
    // The signal is set on the first bar alone, and prices rise by 1 a bar. Six bars give five
    // returns: one negative for the entry, then four of 50, which is 50 units times 1. Open equals
    // close, so the entry bar has no price gain to cover the commission.
    for (int i = 0; i < 6; ++i)
        bars.push_back({i == 0 ? 1.0 : 0.0, 100.0 + i, 100.0 + i, 100.0 + i, 100.0 + i});
    run.Run(MakeValues(bars), nullptr, nullptr);
    EXPECT_EQ(run.GetResults().downCount, 1); // the entry commission
    EXPECT_EQ(run.GetResults().upCount, 4);
    EXPECT_DOUBLE_EQ(run.GetResults().upside.sum, 4 * 50.0);
    EXPECT_DOUBLE_EQ(run.GetResults().returns.sum, run.GetPosition().account - 10000);
}

TEST(TradeStatistics, TradeRecordGetters)
{
    CEquityByTradeData t;
    t.m_direction = -1;
    t.m_entryPrice = 100;
    t.m_exitPrice = 90;
    t.m_startValue = 5000;
    t.m_endValue = 4500;
    t.m_equityBefore = 10000;
    t.m_equityAfter = 10480;
    t.m_entryCommission = t.m_exitCommission = 10;
    t.m_maxValueGain = 600;
    t.m_minValueGain = -50;
    t.m_units = 50;
    EXPECT_DOUBLE_EQ(t.GetPriceChangePercent(), -0.1);
    // A short position gains when the price falls, so the gain has the opposite sign of the price
    // change. The equity change is smaller, 480 / 10000, as both commissions come off the 500.
    EXPECT_DOUBLE_EQ(t.GetPercentGain(), 0.1);
    EXPECT_DOUBLE_EQ(t.GetEquityChangePercent(), 0.048);
    EXPECT_DOUBLE_EQ(t.GetTotalCommission(), 20);
    EXPECT_DOUBLE_EQ(t.GetMaxGainPercent(), 0.12);
    EXPECT_DOUBLE_EQ(t.GetEndDrop(), 500 - 600);
    // The drop from the best point is measured against the position's value at that point, 5000 -
    // 600 = 4400.
    EXPECT_DOUBLE_EQ(t.GetEndDropPercent(), -100.0 / 4400);
    // The two refused masks differ from the accepted one in one half each, so a trade has to
    // satisfy both halves.
    EXPECT_TRUE(t.MatchesTradeFilter(0x200 | 0x400));
    EXPECT_FALSE(t.MatchesTradeFilter(0x100 | 0x400));
    EXPECT_FALSE(t.MatchesTradeFilter(0x200 | 0x800));
    t.ComputeProfit(StockStyle());
    // 50 units times a fall of 10; commissions are not deducted here.
    EXPECT_DOUBLE_EQ(t.m_profit, 500);

    CEquityByBarData bar;
    bar.m_signal = -1;
    // Arguments 1 and 2 cut a strong signal down to 0.3 and keep its sign, while 3 lets it through
    // unchanged.
    EXPECT_EQ(bar.GetEffectiveSignal(1), -0.3);
    EXPECT_EQ(bar.GetEffectiveSignal(3), -1);
    bar.m_signal = 0.7;
    EXPECT_EQ(bar.GetEffectiveSignal(2), 0.3);
}

/*
 * Checks how a simulator turns its statistics into the single fitness number by which trading
 * styles are compared. The fitness mode in the style picks the base figure: total gain, one of the
 * risk ratios, annual expectancy or, for 240, a sum of weighted criteria. Frequency and length
 * limits then subtract large penalties, and a flag adjusts for risk. The tests set the results by
 * hand and change the style on the same simulator, so the getters have to work from the current
 * style. The last test covers which statistics a mode asks for.
 */
#include "TradingTestSupport.h"

#include "engine/trading/TradingFitness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trading_test;
using engine::kFitnessRiskAdjust;

namespace {

// Four years of daily data (1461 days: annual trades are a quarter of the count).
CTradeSimulator FourYears(int mode, int trades = 0)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_fitnessFlags = mode;
    CTradeSimulator sim = MakeSimulator(style, 0x17FF);
    // 41461 - 40000 = 1461 = 4 * 365.25, so 60 trades make exactly 15 a year. Trades last five
    // bars on average, and the gain of 1000 on a base of 10000 gives a plain fitness of 0.1. Tests
    // that need winners and losers fill groups 1 and 2 themselves.
    EditResults(sim, [&](CTradeSimulator::Results& r) {
        r.firstDate = foundation::DateTime(40000.0);
        r.lastDate = foundation::DateTime(41461.0);
        r.groups[0].m_tradeCount = trades;
        r.groups[0].m_barsInTrades = trades * 5;
        r.groups[0].m_totalGain = 1000;
    });
    SetBarNumber(sim, 1000);
    return sim;
}

CUDBTradingFitnessData Entry(short type, double threshold, short weight)
{
    CUDBTradingFitnessData e;
    e.m_type = type;
    e.m_threshold = threshold;
    e.m_weight = weight;
    return e;
}

} // namespace

TEST(TradingFitness, RunWithoutTrades)
{
    for (int mode : {0, 1, 2, 3, 4}) {
        for (double investment : {10000.0, 0.0}) {
            CUDBTradingStyleData style = StockStyle();
            style.m_fitnessFlags = mode;
            style.m_investment = investment;
            CTradeSimulator sim = MakeSimulator(style);
            sim.SetRequiredStatistics();
            sim.Run(MakeValues(FlatBars(std::vector<double>(30, 0.0))), nullptr, nullptr);
            // A total gain of 0 is a valid result as long as there is a capital to relate it to.
            // The ratios of modes 1 to 4 are missing without trades, and so is the gain without
            // capital; both turn into kNoFitness instead of passing the missing marker on.
            const double expected = mode == 0 && investment != 0 ? 0.0 : CTradeSimulator::kNoFitness;
            EXPECT_EQ(sim.GetFitness(), expected) << mode << " " << investment;
        }
    }
}

TEST(TradingFitness, TradeFrequencyAndLengthRanges)
{
    struct Case {
        const char* name;
        int trades;
        double minFrequency, maxFrequency, minLength, maxLength;
        double penalty;
    };
    // A violated range costs 10000 per unit of distance from the minimum, even where the maximum
    // was exceeded. 120 trades are 30 a year: (30 - 10) * 10000 = 200000, not 100000. Likewise
    // five bars against a maximum of 4 are counted from 1, giving 40000. Violations add up: 5
    // trades and 1 bar too few make 60000. An unset bound takes no part.
    const Case cases[] = {
        {"inside", 60, 10, 20, 1, 10, 0},
        {"too few", 20, 10, 20, 1, 10, 50000},
        {"too many: counted from the minimum", 120, 10, 20, 1, 10, 200000},
        {"too long", 60, 10, 20, 1, 4, 40000},
        {"too short and too few", 20, 10, 20, 6, 10, 60000},
        {"unset bounds", 20, kMissing, kMissing, kMissing, kMissing, 0},
    };
    for (const Case& c : cases) {
        CTradeSimulator sim = FourYears(0, c.trades);
        EditStyle(sim, [&](CUDBTradingStyleData& style) {
            style.m_fitnessMin = {c.minFrequency, c.minLength, kMissing, kMissing};
            style.m_fitnessMax = {c.maxFrequency, c.maxLength, kMissing, kMissing};
        });
        const double g = 0.1; // total gain 1000 over 10000
        EXPECT_NEAR(sim.GetFitness(), c.penalty ? std::min(g, 10000.0) - c.penalty : g, 1e-9) << c.name;
    }
    // Intraday data take the weekly pair.
    CTradeSimulator intraday = FourYears(0, 1461 * 2 / 7);
    intraday.SetDataPeriod(foundation::kPeriodIntradayBit | 5);
    EditStyle(intraday, [](CUDBTradingStyleData& style) { style.m_fitnessMin = {kMissing, kMissing, 3, kMissing}; });
    EXPECT_NEAR(intraday.GetFitness(), 0.1 - (3 - intraday.GetWeeklyTrades(0)) * 10000, 1e-6);
}

TEST(TradingFitness, RiskAdjustmentUsesWholeMultiples)
{
    CTradeSimulator sim = FourYears(kFitnessRiskAdjust | 0, 60);
    // 1000 bars over 300 bars in trades is 3.33 and counts as 3, so less time in the market
    // multiplies the gain in whole steps. With 0 bars in trades the divisor becomes 1 and the
    // factor 1000.
    EditResults(sim, [](CTradeSimulator::Results& r) { r.groups[0].m_barsInTrades = 300; });
    EXPECT_DOUBLE_EQ(sim.GetFitness(), 0.1 * 3);
    EditResults(sim, [](CTradeSimulator::Results& r) { r.groups[0].m_barsInTrades = 0; }); // divisor at least 1
    EXPECT_DOUBLE_EQ(sim.GetFitness(), 0.1 * 1000);
}

TEST(TradingFitness, ModesPickTheirFigure)
{
    CTradeSimulator sim = FourYears(1, 60);
    // Fills the inputs of all the ratios at once, so that a mode reading the wrong figure gives a
    // different number rather than a missing one.
    EditResults(sim, [](CTradeSimulator::Results& r) {
        r.returns.sum = 0;
        r.returns.percentSum = 0.5;
        r.returns.percentSquareSum = 0.01;
        r.downCount = 3;
        r.downside.percentSum = -0.03;
        r.downside.percentSquareSum = 0.0005;
        r.drawdownFromHighFraction = -0.25;
        r.groups[1].m_tradeCount = 40;
        r.groups[1].m_percentGain = 0.02;
        r.groups[2].m_tradeCount = 20;
        r.groups[2].m_percentGain = -0.01;
    });
    struct Case {
        int flags;
        double expected;
    };
    // The expected values are read from the getters before the loop changes the mode. With mode 4
    // the risk flag selects expectancy per unit of loss instead of applying a multiple of bars.
    // Mode 7 has no figure and gives 0.
    const Case cases[] = {
        {1, sim.GetSharpeRatio(true)},
        {2, sim.GetSortinoRatio(true)},
        {3, sim.GetCalmarRatio()},
        {4, sim.GetAnnualExpectancy(true, false, 0)},
        {4 | kFitnessRiskAdjust, sim.GetAnnualExpectancy(true, true, 0)},
        {7, 0.0},
    };
    for (const Case& c : cases) {
        EditStyle(sim, [&](CUDBTradingStyleData& style) { style.m_fitnessFlags = c.flags; });
        // Makes sure the comparison is about a real figure and not about two missing ones.
        ASSERT_NE(c.expected, kMissing);
        EXPECT_DOUBLE_EQ(sim.GetFitness(), c.expected) << c.flags;
    }
    // Ties the getter itself to a number worked out by hand: 60 trades in four years are 15 a
    // year, times 0.0133 - 0.0033 = 0.01, makes 0.15.
    EXPECT_DOUBLE_EQ(sim.GetAnnualExpectancy(true, false, 0), 15 * (2.0 / 3 * 0.02 - 1.0 / 3 * 0.01));
}

TEST(TradingFitness, CriterionScores)
{
    CTradeSimulator sim = FourYears(240, 10);
    EditResults(sim, [](CTradeSimulator::Results& r) { r.groups[1].m_tradeCount = 6; }); // 60 % winners
    struct Case {
        const char* name;
        CUDBTradingFitnessData entry;
        double expected;
    };
    // The distance from the threshold is first divided by the criterion's scale. For percent wins
    // that is 0.01, so 0.6 against 0.5 is 10 steps. When met, the weight multiplies the steps, 10
    // * 2 = 20. When missed, the weight acts as a power, so heavier criteria punish a miss much
    // harder. Limits on the number of trades can cost points but not earn them.
    const Case cases[] = {
        {"percent wins met", Entry(5, 0.5, 2), 20},
        {"percent wins at the threshold", Entry(5, 0.6, 2), 0},
        // Failed by ten scale steps: -((1 + 10)^2 - 1).
        {"percent wins failed", Entry(5, 0.7, 2), -120},
        {"minimum annual trades: no credit above", Entry(1, 2, 1), 0}, // 2.5 a year
        {"minimum annual trades failed", Entry(1, 3, 1), -1},          // (2.5 - 3) / 0.5 = -1
        {"maximum annual trades: no credit below", Entry(2, 50, 1), 0},
        {"maximum annual trades failed", Entry(2, 2, 1), -1},         // (2 - 2.5) / 0.5 = -1
        {"consecutive losers, lower is better", Entry(12, 3, 1), 15}, // none: (3 - 0) / 0.2
        {"unknown type", Entry(18, 1, 5), 0},
        {"weight 0", Entry(5, 0.9, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sim.ScoreFitnessCriterion(c.entry), c.expected, 1e-9) << c.name;

    EditStyle(sim, [](CUDBTradingStyleData& style) { style.m_fitnessList = {Entry(5, 0.5, 2), Entry(1, 3, 1)}; });
    // 20 for the met criterion and -1 for the missed one. In mode 240 the fitness is this sum.
    EXPECT_NEAR(sim.SumFitnessCriteria(), 19, 1e-9);
    EXPECT_NEAR(sim.GetFitness(), 19, 1e-9);
}

// A criterion that is missed scores 0 at its threshold and less the further it is missed, for
// every weight, also within one scale step of the threshold.
TEST(TradingFitness, FailedCriterionPenaltyIsMonotone)
{
    CTradeSimulator sim = FourYears(240, 10);
    EditResults(sim, [](CTradeSimulator::Results& r) { r.groups[1].m_tradeCount = 5; }); // 50 % winners
    for (short weight = 1; weight <= 5; ++weight) {
        double previous = sim.ScoreFitnessCriterion(Entry(5, 0.5, weight));
        EXPECT_EQ(previous, 0.0);
        // Steps 1 to 19 stay within one scale step of 0.01. There a bare power of the distance
        // would shrink with the weight, 0.05 ^ 5 being almost nothing; adding 1 first gives 1.05 ^
        // 5 - 1 = 0.28 as the penalty for weight 5. The comparison is strict, so a flat stretch
        // fails too.
        for (int step = 1; step <= 400; ++step) {
            const double threshold = 0.5 + step * 0.0005; // c from -0.05 down to -20
            const double score = sim.ScoreFitnessCriterion(Entry(5, threshold, weight));
            EXPECT_LT(score, previous) << weight << " " << threshold;
            previous = score;
        }
    }
    // Met criteria keep their linear score.
    EXPECT_NEAR(sim.ScoreFitnessCriterion(Entry(5, 0.45, 3)), 15, 1e-9);
}

TEST(TradingFitness, CriterionValues)
{
    // Four trades, all of them winners, so the figures that need an average loss have nothing to
    // divide by and fall back to the winners' side.
    CTradeSimulator sim = FourYears(240, 4);
    EditResults(sim, [](CTradeSimulator::Results& r) {
        r.drawdownFromInvestment = -2000;
        r.groups[1].m_tradeCount = 4;
        r.groups[1].m_totalGain = 1000;
        r.groups[1].m_percentGain = 0.03;
    });
    // The drawdown is stored as -2000 but returned as the positive share 2000 / 10000, which lets
    // a threshold be written as a positive number.
    EXPECT_DOUBLE_EQ(sim.GetFitnessCriterionValue(3), 0.2);
    EXPECT_DOUBLE_EQ(sim.GetFitnessCriterionValue(9), 0.03); // no losers: the winners' average
    EXPECT_DOUBLE_EQ(sim.GetFitnessCriterionValue(10), 0.1); // no losers: winners' gain / base
    EXPECT_EQ(sim.GetFitnessCriterionValue(13), 0.0);        // missing counts as 0
    // An unknown number yields 0 and must not read beyond the criteria table, which is indexed by
    // the same numbers.
    EXPECT_EQ(sim.GetFitnessCriterionValue(99), 0.0);
    EXPECT_STREQ(engine::kFitnessCriteria[9].name, "Average Win / Average Loss");
    EXPECT_EQ(engine::kFitnessCriteria[6].flags, 0x1300);
}

TEST(TradingFitness, RequiredStatisticsFollowTheFitness)
{
    struct Case {
        int mode;
        std::vector<short> types;
        std::uint16_t expected;
    };
    // For 240 the needs of the listed criteria are combined bit by bit, so one entry can add to
    // the set but not remove what another asks for. Bit 0x0001 is present in every row, even for
    // the unknown mode 9 and for criteria that need nothing more.
    const Case cases[] = {
        {0, {}, 0x0001},         {1, {}, 0x0101},         {2, {}, 0x0301},          {3, {}, 0x0011},
        {4, {}, 0x0003},         {9, {}, 0x0001},         {240, {0, 1, 2}, 0x0001}, {240, {3, 11}, 0x0031},
        {240, {12, 13}, 0x0123}, {240, {15, 17}, 0x0303},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style;
        style.m_fitnessFlags = c.mode;
        for (short type : c.types)
            style.AddFitnessEntry(type, 0, 1);
        CTradeSimulator sim;
        // The style is complete before it is handed over, and the statistics are derived from it
        // afterwards; no run is needed to read the result.
        sim.SetStyle(style);
        sim.SetRequiredStatistics();
        EXPECT_EQ(sim.GetSettings().requiredStatistics, c.expected) << c.mode;
    }
}

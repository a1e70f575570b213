/*
 * Runs a CTradeSimulator over a few hand-made bars and compares what it reports with figures
 * worked out by hand. The first two tests give Run a whole list and read the finished trade
 * record. The other two step bar by bar, because the traded signal, the waiting order's levels and
 * the bars left belong to the bar reached so far. A signal on one bar is executed in the next, so
 * the entry signal in bars[0] fills in bars[1].
 */
#include "TradingTestSupport.h"

#include <gtest/gtest.h>

using namespace trading_test;

namespace {

// Steps the half-open range from..to and leaves sim where it stopped, so a second call that starts
// at the previous end carries on with the same run. The index is not checked, so to must not
// exceed values.size().
void StepAll(CTradeSimulator& sim, const CSignalAnalysisTradingValuesList& values, std::size_t from, std::size_t to,
             CEquityByTradeDataPtrList* trades = nullptr)
{
    for (std::size_t i = from; i < to; ++i) {
        sim.SetBar(values[i]);
        sim.StepBar(trades);
    }
}

} // namespace

TEST(TradeSimulatorDetail, LimitHeadroomOfTheEntryBar)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kLimitOrders;
    style.m_limit = 1.0;
    std::vector<Bar> bars = FlatBars({1, 0, -0.3, 0});
    bars[1] = {0, 100, 101, 97, 100};
    CTradeSimulator sim = MakeSimulator(style, 0x107F);
    CEquityByTradeDataPtrList trades;
    sim.Run(MakeValues(bars), nullptr, &trades);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_DOUBLE_EQ(trades[0].m_entryPrice, 99);
    // Measured from 100 down to the low of 97, not from the fill at 99, which would give 2. The
    // fraction is 3 / 100.
    EXPECT_DOUBLE_EQ(trades[0].m_limitHeadroom, 3);
    EXPECT_DOUBLE_EQ(trades[0].m_limitHeadroomFraction, 0.03);
}

TEST(TradeSimulatorDetail, ExcursionsAndHeadroom)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kFixedStopLoss | kProfitStop;
    std::vector<Bar> bars = FlatBars({1, 0, 0, 0, -0.3, 0});
    bars[2] = {0, 100, 104, 97, 103};
    bars[3] = {0, 103, 106, 101, 102};
    CTradeSimulator sim = MakeSimulator(style, 0x107F);
    CEquityByTradeDataPtrList trades;
    sim.Run(MakeValues(bars), nullptr, &trades);
    ASSERT_EQ(trades.size(), 1u);
    const CEquityByTradeData& t = trades[0];
    EXPECT_DOUBLE_EQ(t.m_adverseUnits, 3);       // 100 - 97
    EXPECT_DOUBLE_EQ(t.m_favourableUnits, 6);    // 106 - 100
    EXPECT_DOUBLE_EQ(t.m_stopLossHeadroom, 2);   // 97 - 95
    EXPECT_DOUBLE_EQ(t.m_stopProfitHeadroom, 4); // 110 - 106
    EXPECT_DOUBLE_EQ(t.m_maxValueGain, 150);     // close 103: 50 x 3
    EXPECT_DOUBLE_EQ(t.m_maxEquityGain, 140);    // less the entry commission
    EXPECT_DOUBLE_EQ(t.m_bestSignal, 1);
    // The -0.3 that ends the trade is left out, or it would be the worst signal here.
    EXPECT_DOUBLE_EQ(t.m_worstSignal, 0);
    EXPECT_EQ(sim.GetResults().groups[0].m_maxConsecutiveWinners, 0);
    // Entry and exit both fill at 100, so the two commissions of 10 make this a losing trade.
    EXPECT_EQ(sim.GetResults().groups[0].m_maxConsecutiveLosers, 1);
}

TEST(TradeSimulatorDetail, TradedSignalFollowsTheStyle)
{
    struct Case {
        const char* name;
        std::int32_t directions;
        double signal, expected;
    };
    const Case cases[] = {
        {"long only refuses shorts", kTradeLong, -1, -0.499},
        {"short only refuses longs", kTradeShort, 1, 0.499},
        {"both keep the signal", kTradeLong | kTradeShort, -1, -1},
        {"holds stay", kTradeLong, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style = StockStyle();
        // StockStyle allows both directions, so the mask has to be cleared before one case's
        // directions go in.
        style.m_flags = (style.m_flags & ~kTradeDirectionMask) | c.directions;
        CTradeSimulator sim = MakeSimulator(style, 0x1000);
        StepAll(sim, MakeValues(FlatBars({c.signal})), 0, 1);
        EXPECT_DOUBLE_EQ(sim.GetTradedSignal(), c.expected) << c.name;
    }
    // An exit shows within the exit band of the closed position.
    CUDBTradingStyleData stopped = StockStyle();
    stopped.m_flags |= kFixedStopLoss;
    std::vector<Bar> bars = FlatBars({1, 0, 0, 0});
    // The low of 94 passes the stop at 95, 5 % under the entry at 100, while the bar's own signal
    // stays 0.
    bars[2] = {0, 97, 98, 94, 96};
    CTradeSimulator sim = MakeSimulator(stopped, 0x1000);
    StepAll(sim, MakeValues(bars), 0, 3);
    EXPECT_DOUBLE_EQ(sim.GetTradedSignal(), -0.2); // a stop while the signal held
    CTradeSimulator reversal = MakeSimulator(StockStyle(), 0x1000);
    StepAll(reversal, MakeValues(FlatBars({1, 0, -1, 0})), 0, 4);
    EXPECT_EQ(reversal.GetPosition().direction, -1);
    EXPECT_DOUBLE_EQ(reversal.GetTradedSignal(), -0.499); // the long's exit, within its band
}

TEST(TradeSimulatorDetail, ReadersBetweenBars)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kFixedStopLoss | kProfitStop | kFixedStopLength;
    style.m_stopLength = 5;
    CTradeSimulator sim = MakeSimulator(style, 0x707F);
    const CSignalAnalysisTradingValuesList values = MakeValues(FlatBars({1, 0, 0, 0}));
    StepAll(sim, values, 0, 1);
    // An entry waits: the levels it would get.
    EXPECT_TRUE(sim.IsEntrySignalActionable());
    EXPECT_DOUBLE_EQ(sim.GetOrderPrice(), 100);
    EXPECT_DOUBLE_EQ(sim.GetStopLossLevel(), 95);
    EXPECT_DOUBLE_EQ(sim.GetStopProfitLevel(), 110);
    StepAll(sim, values, 1, 3);
    EXPECT_FALSE(sim.IsEntrySignalActionable());
    EXPECT_EQ(sim.GetPosition().direction, 1);
    EXPECT_DOUBLE_EQ(sim.GetStopLengthLimit(), 5);
    EXPECT_DOUBLE_EQ(sim.GetStopLengthBarsLeft(), 4); // entered at bar 2, now bar 3
    EXPECT_EQ(sim.GetBarsSinceChange(), 1);
    EXPECT_FALSE(sim.HasInsufficientFunds());

    CTradeSimulator plain = MakeSimulator(StockStyle(), 0x707F);
    // kMissing is an exact marker for a level the style does not have, so it is compared without
    // tolerance.
    EXPECT_EQ(plain.GetStopLossLevel(), kMissing);
    EXPECT_EQ(plain.GetStopLengthLimit(), kMissing);
    plain.SetBar(values[0]);
    EXPECT_FALSE(plain.HasInsufficientFunds());
    // Only the size changes; the bar set above stays. The 50 units at 100 needed 5000 and fitted
    // the account.
    EditStyle(plain, [](CUDBTradingStyleData& style) { style.m_positionSize = 500; }); // 50000 of stock with 10000
    EXPECT_TRUE(plain.HasInsufficientFunds());
}

/*
 * Checks the simulator's trading rules and bookkeeping on small hand-made price series, then on
 * long random ones. Most tests change a StockStyle, build bars, turn them into values and pass
 * them to RunOver, which returns the simulator together with its bar and trade records so that all
 * three can be compared. Timing runs through everything: a signal on one bar is executed in the
 * next at the first bar's trading value, which MakeValues takes from the next open. Dates start at
 * 43831 for bar 1, so bar n carries 43831 + n - 1, while vector indexes start at zero.
 */
#include "TradingTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace trading_test;

namespace {

// The simulator is kept beside the lists because the tests also read its account and group
// statistics after the run. RunOver fills the members by position, so their order matters.
struct RunResult {
    CTradeSimulator sim;
    CEquityByBarDataPtrList bars;
    CEquityByTradeDataPtrList trades;
};

// Asks for both record lists, so these runs go through the recording path. Tests that compare runs
// with and without bar records build their simulators themselves.
RunResult RunOver(const CUDBTradingStyleData& style, const CSignalAnalysisTradingValuesList& values,
                  std::uint32_t period = 0x20001)
{
    RunResult r{MakeSimulator(style, 0x17FF, period), {}, {}};
    r.sim.Run(values, &r.bars, &r.trades);
    return r;
}

// Bars that rise by one a day from 100: opens at 100 + i, closes half a point higher.
std::vector<Bar> RisingBars(const std::vector<double>& signals)
{
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        // The index starts at zero, so bar 1 opens at 101 and bar 6, at index 5, opens at 106.
        const double open = 101.0 + static_cast<double>(i);
        bars.push_back({signals[i], open, open + 1.5, open - 1.0, open + 0.5});
    }
    return bars;
}

} // namespace

TEST(TradeSimulator, EmptyListLeavesTheStatisticsReset)
{
    RunResult r = RunOver(StockStyle(), {});
    EXPECT_TRUE(r.trades.empty());
    EXPECT_EQ(r.sim.GetResults().firstDate.Value(), 0.0);
    // With no bar to trade on, the account still holds the style's investment.
    EXPECT_EQ(r.sim.GetPosition().account, 10000.0);
    EXPECT_EQ(r.sim.GetResults().groups[0].m_tradeCount, 0);
}

TEST(TradeSimulator, OrdersExecuteInTheNextBar)
{
    // A signal at bar 5 enters in bar 6 at bar 5's trading value (bar 6's open, 106).
    RunResult r = RunOver(StockStyle(), MakeValues(RisingBars({0, 0, 0, 0, 1, 0, 0, 0})));
    ASSERT_EQ(r.trades.size(), 1u);
    const CEquityByTradeData& t = r.trades[0];
    EXPECT_EQ(t.m_entryDate.Value(), 43831.0 + 5);
    EXPECT_DOUBLE_EQ(t.m_entryPrice, 106.0);
    EXPECT_EQ(r.bars[5].m_position, 1);
    // The bar that gives the signal is still flat; the position shows from the bar of the fill.
    EXPECT_EQ(r.bars[4].m_position, 0);
    EXPECT_DOUBLE_EQ(r.bars[5].m_actionPrice, 106.0);
    // Still open at the end: closed at the last close without exit commission, one bar more.
    EXPECT_EQ(t.m_exitType, kExitOpenAtEnd);
    // Bar 8 opens at 101 + 7 = 108 and closes half a point higher.
    EXPECT_DOUBLE_EQ(t.m_exitPrice, 108.5);
    EXPECT_EQ(t.m_exitCommission, 0.0);
    // Bars 6 to 8 lie two apart, and the extra bar for a trade still open makes three.
    EXPECT_EQ(t.m_bars, 3);
    // Zero marks a trade that was still open at the end. The equity test below relies on this when
    // it matches trades to bars.
    EXPECT_EQ(t.m_exitDate.Value(), 0.0);
    // 5300 for the units and 10 commission leave 4690; the closing value of 5425 brings the
    // account to 10115.
    EXPECT_DOUBLE_EQ(r.sim.GetPosition().account, 10000.0 - 50 * 106.0 - 10 + 50 * 108.5);

    // An entry signal on the last bar trades nothing.
    EXPECT_TRUE(RunOver(StockStyle(), MakeValues(RisingBars({0, 0, 0, 1}))).trades.empty());
}

TEST(TradeSimulator, SlippageIsKeptWithinTheBar)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_slippage = 1.0;
    std::vector<Bar> bars = RisingBars({1, 0, 0});
    RunResult loose = RunOver(style, MakeValues(bars));
    // Bar 2 opens at 102, and 1 % against the buyer gives 103.02. That is still under the bar's
    // high of 103.5.
    EXPECT_DOUBLE_EQ(loose.trades.at(0).m_entryPrice, 102.0 * 1.01);
    style.m_flags |= kRestrictSlippage;
    // Lowers the high below the slipped price of 103.02, so the restriction has something to cut.
    // The open stays at 102, and so does the price before slippage.
    bars[1].high = 102.5;
    RunResult kept = RunOver(style, MakeValues(bars));
    EXPECT_DOUBLE_EQ(kept.trades.at(0).m_entryPrice, 102.5);
}

TEST(TradeSimulator, OpposingSignalReversesInOneStep)
{
    RunResult r = RunOver(StockStyle(), MakeValues(FlatBars({1, 0, -1, 0, 0})));
    ASSERT_EQ(r.trades.size(), 2u);
    EXPECT_EQ(r.trades[0].m_direction, 1);
    EXPECT_EQ(r.trades[0].m_exitType, kExitSignal);
    EXPECT_EQ(r.trades[1].m_direction, -1);
    // The long's exit and the short's entry share bar 4, the bar after the opposing signal, with
    // no flat bar between them.
    EXPECT_EQ(r.trades[0].m_exitDate, r.trades[1].m_entryDate);
    // The bar record shows the position after both steps, so the closed long no longer appears in
    // it.
    EXPECT_EQ(r.bars[3].m_position, -1);
}

TEST(TradeSimulator, LimitEntries)
{
    struct Case {
        const char* name;
        double open, low;
        int exitType; // of the first record
        double entryPrice;
    };
    // The buy limit lies 1 % below bar 1's close of 100.
    const Case cases[] = {
        {"touched: fills at the limit", 100.0, 98.5, kExitOpenAtEnd, 99.0},
        {"opens below: fills at the open", 98.0, 97.0, kExitOpenAtEnd, 98.0},
        {"not touched", 100.0, 99.5, kFailLimit, 99.0},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style = StockStyle();
        style.m_flags |= kLimitOrders;
        style.m_limit = 1.0;
        std::vector<Bar> bars = FlatBars({1, 0, 0});
        // This is the bar in which the order works. Its open decides between a fill at the limit
        // and a better one at the open; its low decides whether the limit is reached at all.
        bars[1] = {0, c.open, 101.0, c.low, 100.0};
        RunResult r = RunOver(style, MakeValues(bars));
        ASSERT_FALSE(r.trades.empty()) << c.name;
        EXPECT_EQ(r.trades[0].m_exitType, c.exitType) << c.name;
        EXPECT_DOUBLE_EQ(r.trades[0].m_entryPrice, c.entryPrice) << c.name;
        // A missed limit still leaves a trade record: no units, the limit as entry price and the
        // bar's low as exit price. Code that walks the trades has to skip such records by their
        // zero units.
        if (c.exitType == kFailLimit) {
            EXPECT_EQ(r.trades.size(), 1u);
            EXPECT_EQ(r.trades[0].m_units, 0.0);
            EXPECT_EQ(r.trades[0].m_exitPrice, c.low);
            EXPECT_EQ(r.bars[1].m_action, kFailLimit);
            EXPECT_EQ(r.sim.GetResults().groups[kGroupAll].m_limitsNotReached, 1);
            // A miss counts in the group of its direction as well as in the group of all trades.
            EXPECT_EQ(r.sim.GetResults().groups[kGroupLong].m_limitsNotReached, 1);
        }
    }
}

TEST(TradeSimulator, StopsAndTheirFills)
{
    struct Case {
        const char* name;
        std::int32_t flags;
        Bar trigger; // bar 4, after an entry at 100 in bar 2
        int exitType;
        double exitPrice;
    };
    // The entry at 100 puts the stop loss at 95 and the profit stop at 110. A bar that trades
    // through the level fills there; a bar that opens beyond it fills at its open, which is worse
    // for the loss (90) and better for the profit (115).
    const Case cases[] = {
        {"stop loss at its level", kFixedStopLoss, {0, 97, 98, 94, 96}, kExitStopLoss, 95},
        {"stop loss gapped through fills at the open", kFixedStopLoss, {0, 90, 91, 88, 89}, kExitStopLoss, 90},
        {"profit stop at its level", kProfitStop, {0, 105, 112, 104, 111}, kExitStopProfit, 110},
        {"profit stop gapped through", kProfitStop, {0, 115, 116, 114, 115}, kExitStopProfit, 115},
        {"stop loss as exit signal leaves next bar",
         kFixedStopLoss | kStopsAsExitSignals,
         {0, 97, 98, 94, 96},
         kExitStopLoss,
         100},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style = StockStyle();
        style.m_flags |= c.flags;
        std::vector<Bar> bars = FlatBars({1, 0, 0, 0, 0, 0});
        // Index 3 is bar 4. The bars around it stay at 100, so no other bar comes near a stop.
        bars[3] = c.trigger;
        RunResult r = RunOver(style, MakeValues(bars));
        ASSERT_GE(r.trades.size(), 1u) << c.name;
        EXPECT_EQ(r.trades[0].m_exitType, c.exitType) << c.name;
        EXPECT_DOUBLE_EQ(r.trades[0].m_exitPrice, c.exitPrice) << c.name;
        // As an exit signal the stop is only noted in bar 4 and executed in bar 5, at bar 5's open
        // of 100 instead of the level of 95. Hence the date one day later.
        const bool deferred = c.flags & kStopsAsExitSignals;
        EXPECT_EQ(r.trades[0].m_exitDate.Value(), 43831.0 + (deferred ? 4 : 3)) << c.name;
        EXPECT_EQ(r.sim.GetResults().groups[0].m_stopsExecuted, 1) << c.name;
    }
}

TEST(TradeSimulator, StopLengthHoldsTheGivenBars)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kFixedStopLength;
    style.m_stopLength = 10;
    // Twenty bars leave room for the stop to run out: entry in bar 2, exit in bar 12. A list that
    // ended sooner would close the trade as open at the end.
    std::vector<double> signals(20, 0.0);
    signals[0] = 1;
    RunResult r = RunOver(style, MakeValues(FlatBars(signals)));
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].m_exitType, kExitStopLength);
    EXPECT_EQ(r.trades[0].m_bars, 10);
    EXPECT_EQ(r.trades[0].m_exitDate - r.trades[0].m_entryDate, 10.0);
}

TEST(TradeSimulator, TrailingStopFollowsTheBestClose)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kTrailingStopLoss;
    style.m_stop = 10;
    std::vector<Bar> bars = FlatBars({1, 0, 0, 0, 0, 0});
    // The close counts, not the high: 10 % under 120 is 108, while the high of 121 would give
    // 108.9.
    bars[2] = {0, 100, 121, 100, 120}; // new best close: the stop moves to 108
    // The low of 109 stays above 108, so the trade survives, and the lower close of 110 must not
    // pull the stop down.
    bars[3] = {0, 118, 118, 109, 110};
    // The low of 107 passes the stop, and the open of 110 lies above it, so the fill is at 108.
    bars[4] = {0, 110, 110, 107, 108};
    RunResult r = RunOver(style, MakeValues(bars));
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].m_exitType, kExitStopLoss);
    EXPECT_DOUBLE_EQ(r.trades[0].m_exitPrice, 108);
    // The initial level stays at 10 % under the entry, although the stop has moved since.
    EXPECT_DOUBLE_EQ(r.trades[0].m_initialStopLevel, 90);
}

TEST(TradeSimulator, ReentryModesAfterAStop)
{
    // Long only; bar 2 enters at 100, bar 4 touches the stop (as an exit signal), bar 5 exits. The
    // signals after it try entries at bars 6, 8, 10, 12 and 14 with different signals between.
    const std::vector<double> signals = {1, 1, 1, 1, 1, 0.3, 1, 0, 1, -0.3, 1, -0.6, 1, 0, 0, 0};
    struct Case {
        std::int32_t mode;
        int reentryBar;
        int refused;
    };
    // Each signal of 1 after the exit is one attempt, and the signal between two attempts is a
    // step stronger each time: 0.3, 0, -0.3, -0.6. A mode refuses attempts until its kind of
    // signal has come. kReentryAfterExit, for one, refuses bars 6, 8 and 10 and enters at bar 12,
    // after the -0.3 of bar 10.
    const Case cases[] = {
        {kReentryAlways, 6, 0},     {kReentryAfterAnyOtherSignal, 8, 1}, {kReentryAfterHoldOrExit, 10, 2},
        {kReentryAfterExit, 12, 3}, {kReentryAfterOpposingEntry, 14, 4},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style = StockStyle();
        // Long only, so that the -0.6 can count as an opposing entry without opening a short,
        // which would upset the second trade record.
        style.m_flags =
            (style.m_flags & ~kTradeDirectionMask) | kTradeLong | kFixedStopLoss | kStopsAsExitSignals | c.mode;
        std::vector<Bar> bars = FlatBars(signals);
        // The signal stays at 1 in this bar, so it is the stop alone that ends the trade.
        bars[3] = {1, 97, 98, 94, 96};
        RunResult r = RunOver(style, MakeValues(bars));
        ASSERT_GE(r.trades.size(), 2u) << c.mode;
        EXPECT_EQ(r.trades[0].m_exitType, kExitStopLoss);
        // Bar numbers start at one and dates at 43831, hence the subtraction.
        EXPECT_EQ(r.trades[1].m_entryDate.Value(), 43831.0 + c.reentryBar - 1) << std::hex << c.mode;
        int refused = 0;
        // Refused attempts are counted from the bar records, where each shows as the action of its
        // bar.
        for (const CEquityByBarData& bar : r.bars)
            refused += bar.m_action == kFailReentry;
        EXPECT_EQ(refused, c.refused) << std::hex << c.mode;
    }
}

TEST(TradeSimulator, IntradayWindows)
{
    // Hourly bars 9:00 to 16:00 on two days; entries from 10:00 to before 14:00, exit at 15:00.
    CUDBTradingStyleData style = StockStyle();
    style.m_enterStart.SetTime(10, 0, 0);
    style.m_enterEnd.SetTime(14, 0, 0);
    style.m_exitTime.SetTime(15, 0, 0);
    CSignalAnalysisTradingValuesList values;
    for (int day = 0; day < 2; ++day) {
        for (int hour = 9; hour <= 16; ++hour) {
            CSignalAnalysisTradingValues v;
            v.m_barNumber = static_cast<int>(values.size()) + 1;
            v.m_date = foundation::DateTime(2020, 1, 6 + day, hour, 0, 0);
            v.m_signal = 1;
            // Unlike MakeValues, this gives a bar its own price as trading value. A price
            // therefore names its hour: 114 comes from the 14:00 bar.
            v.m_tradingValue = v.m_equityBasis = v.m_limitBasis = v.m_trailBasis = 100 + hour;
            v.m_tradingHigh = v.m_tradingLow = v.m_tradingOpen = 100 + hour;
            values.push_back(v);
        }
    }
    struct Expected {
        int type, entryHour, exitHour;
    };
    // The signal is 1 on every bar, so a flat simulator tries to enter on each bar after the
    // first. At 15:00 the trade closes and a new entry fails in the same bar. The 9:00 failure
    // comes from the signal of 16:00 the day before. Day one has no such record, as no bar
    // precedes its 9:00.
    const Expected expected[] = {{kExitTime, 10, 15}, {kFailTime, 15, 15}, {kFailTime, 16, 16}, {kFailTime, 9, 9},
                                 {kExitTime, 10, 15}, {kFailTime, 15, 15}, {kFailTime, 16, 16}};
    // The trade list has to be the same whether or not bar records are asked for.
    for (bool withBars : {false, true}) {
        CTradeSimulator sim = MakeSimulator(style, 0x17FF, foundation::kPeriodIntradayBit | 60);
        CEquityByBarDataPtrList bars;
        CEquityByTradeDataPtrList trades;
        sim.Run(values, withBars ? &bars : nullptr, &trades);
        ASSERT_EQ(trades.size(), std::size(expected));
        for (std::size_t i = 0; i < trades.size(); ++i) {
            EXPECT_EQ(trades[i].m_exitType, expected[i].type) << i;
            EXPECT_EQ(trades[i].m_entryDate.GetHour(), expected[i].entryHour) << i;
            EXPECT_EQ(trades[i].m_exitDate.GetHour(), expected[i].exitHour) << i;
        }
        // The time exit sells at the trading value of the bar before the exit time.
        EXPECT_DOUBLE_EQ(trades[0].m_exitPrice, 114);
        // From the 10:00 entry bar to the 14:00 bar whose value the exit uses.
        EXPECT_EQ(trades[0].m_bars, 4);
    }
}

TEST(TradeSimulator, TimeExitAcrossDaysIsTheSameWithAndWithoutBarRecords)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_exitTime.SetTime(15, 0, 0);
    CSignalAnalysisTradingValuesList values;
    for (int day = 0; day < 3; ++day) {
        for (int hour = 9; hour <= 14; ++hour) { // no bar at or after the exit time
            CSignalAnalysisTradingValues v;
            v.m_barNumber = static_cast<int>(values.size()) + 1;
            v.m_date = foundation::DateTime(2020, 1, 6 + day, hour, 0, 0);
            // One signal a day, at 10:00, so each day makes one trade, entered at 11:00.
            v.m_signal = hour == 10 ? 1 : 0;
            v.m_tradingValue = v.m_equityBasis = v.m_limitBasis = v.m_trailBasis = 100 + hour + day;
            v.m_tradingHigh = v.m_tradingLow = v.m_tradingOpen = 100 + hour + day;
            values.push_back(v);
        }
    }
    // A last bar on the fourth day closes the third day's trade.
    CSignalAnalysisTradingValues last = values.back();
    // The copy keeps the prices of the bar before; only its number, date and signal are set anew.
    last.m_barNumber += 1;
    last.m_date = foundation::DateTime(2020, 1, 9, 9, 0, 0);
    last.m_signal = 0;
    values.push_back(last);
    CEquityByTradeDataPtrList plain, recorded;
    CEquityByBarDataPtrList bars;
    // Each run gets a fresh simulator, since the account and statistics of a first run would carry
    // into the comparison.
    MakeSimulator(style, 0x17FF, foundation::kPeriodIntradayBit | 60).Run(values, nullptr, &plain);
    MakeSimulator(style, 0x17FF, foundation::kPeriodIntradayBit | 60).Run(values, &bars, &recorded);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(recorded.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].m_exitType, kExitTime);
        EXPECT_EQ(recorded[i].m_equityAfter, plain[i].m_equityAfter);
        EXPECT_EQ(recorded[i].m_exitDate, plain[i].m_exitDate);
        // No bar is dated 15:00. The exit is noticed at the next day's first bar but carries the
        // exit time of its own day.
        EXPECT_EQ(plain[i].m_exitDate.GetHour(), 15);
        // The day's last bar, 14:00, supplies the price, and prices rise by one a day: 114, 115,
        // 116.
        EXPECT_DOUBLE_EQ(plain[i].m_exitPrice, 114 + static_cast<double>(i));
    }
    // One extra bar record for each time exit, dated at the exit time.
    EXPECT_EQ(bars.size(), values.size() + 3);
    // The first day has six bars, at indexes 0 to 5, so its added exit record comes at index 6,
    // before the second day's 9:00 bar.
    EXPECT_EQ(bars[6].m_action, kExitTime);
    EXPECT_EQ(bars[6].m_values.m_date.GetHour(), 15);
}

TEST(TradeSimulator, MarginCalls)
{
    {
        // Futures: two contracts at 100 with 3000 maintenance each; 50 per point.
        std::vector<Bar> bars = FlatBars({1, 0, 0, 0, 0});
        // A loss of 10 points x 50 x 2 = 1000 leaves 8990, still above the 6000 of maintenance, so
        // no call comes yet.
        bars[2] = {0, 90, 90, 90, 90};
        // A loss of 41 points is 4100, which leaves 5890 after the commission of 10. That is under
        // 6000 and brings the call.
        bars[3] = {0, 59, 59, 59, 59};
        RunResult r = RunOver(FuturesStyle(), MakeValues(bars));
        ASSERT_EQ(r.trades.size(), 1u);
        EXPECT_EQ(r.trades[0].m_exitType, kExitMarginCall);
        EXPECT_DOUBLE_EQ(r.trades[0].m_exitPrice, 100); // the bar's trading value (next open)
        EXPECT_LT(r.trades[0].m_minMarginLeft, 0.0);
    }
    {
        // A stock short loses its equity when the price triples.
        std::vector<Bar> bars = FlatBars({-1, 0, 0, 0, 0});
        // The short is then worth 50 x (200 - 310) = -5500 against an account of 4990, so the
        // equity falls to -510.
        bars[3] = {0, 310, 310, 310, 310};
        RunResult r = RunOver(StockStyle(), MakeValues(bars));
        ASSERT_EQ(r.trades.size(), 1u);
        EXPECT_EQ(r.trades[0].m_exitType, kExitMarginCall);
    }
}

TEST(TradeSimulator, AccountingByMarket)
{
    struct Case {
        const char* name;
        CUDBTradingStyleData style;
        double signal, entry, exit;
        double accountAfterEntry, accountAfterExit;
    };
    // The gain arises in the quote currency, and dividing by the exit price turns it into the base
    // currency. The spread of 0.0002 is paid once, by the side that buys: at the entry for a long,
    // at the exit for a short.
    const double forexGain = (1.21 - 1.2002) / 1.21 * 500000;
    const double forexShortGain = -(1.1902 - 1.2) / 1.1902 * 500000;
    const Case cases[] = {
        {"stock long", StockStyle(), 1, 100, 104, 10000 - 5000 - 10, 10000 - 10 + 200 - 10},
        // Short: the collateral is set aside; back at units x (2 x entry - exit) - commission.
        {"stock short", StockStyle(), -1, 100, 104, 10000 - 5000 - 10, 4990 + 50 * (200 - 104) - 10},
        {"futures long", FuturesStyle(), 1, 100, 104, 10000 - 10, 10000 - 10 + 4 * 50 * 2 - 10},
        {"futures short", FuturesStyle(), -1, 100, 104, 10000 - 10, 10000 - 10 - 4 * 50 * 2 - 10},
        // FOREX: buys at the ask (2 pips up), gains in the quote currency turned into the base.
        {"FOREX long", ForexStyle(), 1, 1.2, 1.21, 10000, 10000 + forexGain},
        {"FOREX short", ForexStyle(), -1, 1.2, 1.19, 10000, 10000 + forexShortGain},
    };
    for (const Case& c : cases) {
        // The opposing signal stands in bar 3, so the exit comes in bar 4 at bar 3's trading
        // value, which is bar 4's open. Both bars below therefore need the exit price.
        std::vector<Bar> bars = FlatBars({c.signal, 0, -c.signal, 0}, c.entry);
        bars[2] = {-c.signal, c.exit, c.exit, c.exit, c.exit};
        bars[3] = {0, c.exit, c.exit, c.exit, c.exit};
        RunResult r = RunOver(c.style, MakeValues(bars));
        // The opposing signal also opens a trade the other way, so there may be a second record.
        // The checks read only the first, whose equity is taken before that entry costs anything.
        ASSERT_GE(r.trades.size(), 1u) << c.name;
        EXPECT_NEAR(r.bars[1].m_account, c.accountAfterEntry, 1e-6) << c.name;
        EXPECT_NEAR(r.trades[0].m_equityAfter, c.accountAfterExit, 1e-6) << c.name;
        EXPECT_EQ(r.trades[0].m_exitType, kExitSignal) << c.name;
    }
}

TEST(TradeSimulator, WithoutInvestmentTheFirstTradeIsTheBase)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_investment = 0;
    RunResult r = RunOver(style, MakeValues(FlatBars({1, 0, -0.3, 0})));
    ASSERT_EQ(r.trades.size(), 1u);
    // The first trade's outlay becomes the base: 50 x 100 plus the commission of 10.
    EXPECT_DOUBLE_EQ(r.sim.GetResults().baseAmount, 5010.0);
    EXPECT_DOUBLE_EQ(r.sim.GetBase(), 5010.0);
    EXPECT_DOUBLE_EQ(r.trades[0].m_equityBefore, 5010.0);
    // The price does not move, so the loss is the two commissions of 10, given here as a fraction
    // of the base.
    EXPECT_DOUBLE_EQ(r.sim.GetTotalGain(0, true), -20.0 / 5010.0);
}

TEST(TradeSimulator, CloseSignalAndMissingPrices)
{
    // DBL_MAX closes what is open; a missing trading value cancels the bar's exit.
    std::vector<Bar> bars = FlatBars({1, 0, DBL_MAX, 0, 0});
    CSignalAnalysisTradingValuesList values = MakeValues(bars);
    // Bar 3's trading value is the price at which the exit would be made in bar 4.
    values[2].m_tradingValue = kMissing;
    RunResult r = RunOver(StockStyle(), values);
    EXPECT_EQ(r.bars[3].m_position, 1); // no exit price: still long
    values = MakeValues(bars);
    r = RunOver(StockStyle(), values);
    // A single trade shows that the close signal only ends the long and does not open a short.
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].m_exitType, kExitSignal);
    EXPECT_EQ(r.bars[3].m_position, 0);
}

// Random runs over every market: the account and the open position always add up to the equity,
// valued here from the trade's own entry, and every trade's equity change is its market's profit.
TEST(TradeSimulator, EquityIsAccountPlusOpenValueOnEveryBar)
{
    const CUDBTradingStyleData styles[] = {StockStyle(), FuturesStyle(), ForexStyle()};
    for (const CUDBTradingStyleData& base : styles) {
        CUDBTradingStyleData style = base;
        style.m_flags |= kLimitOrders | kTrailingStopLoss | kProfitStop | kTrailingStopLength | kRestrictSlippage;
        style.m_limit = -0.2;
        style.m_stop = 3;
        style.m_stopProfit = 6;
        style.m_stopLength = 15;
        style.m_slippage = 0.1;
        // The check of the total gain at the end subtracts this same amount, so the two must
        // change together.
        style.m_investment = 1e6;
        if (base.m_marketType == kMarketStockEtf)
            style.m_commissionPercent = 0.1;
        const bool forex = base.m_marketType == kMarketForexSpot;
        if (forex)
            style.m_positionSize = 2; // percent of the account, at 100:1
        // The seed is the same for each market. The standard fixes the engine's numbers but not
        // those of the distributions, so the bars can differ between standard libraries; the
        // checks have to hold for other series too.
        std::mt19937 rng(17);
        std::normal_distribution<double> move(0.0, forex ? 0.004 : 1.0);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        std::vector<Bar> bars;
        double price = forex ? 1.3 : 200.0;
        for (int i = 0; i < 4000; ++i) {
            // A bar opens at the close before it, so there are no gaps, and the trading value
            // equals the bar's own close.
            const double open = price;
            price = std::max(price + move(rng), forex ? 0.5 : 20.0);
            const double high = std::max(open, price) + std::fabs(move(rng));
            const double low = std::min(open, price) - std::fabs(move(rng));
            double signal = uniform(rng);
            if (i % 97 == 0)
                signal = DBL_MAX;
            // Tested after the close signal, so the missing signal wins at i = 0, the one index
            // below 4000 that both divide.
            if (i % 89 == 0)
                signal = kMissing;
            bars.push_back({signal, open, high, low, price});
        }
        CSignalAnalysisTradingValuesList values = MakeValues(bars);
        RunResult r = RunOver(style, values);
        // Guards against an empty pass: with few trades the loops below would check next to
        // nothing.
        ASSERT_GT(r.trades.size(), 100u) << base.m_marketType;

        const double point = base.m_marketType == kMarketFutures ? 50.0 : 1.0;
        std::size_t tradeIndex = 0;
        for (const CEquityByBarData& bar : r.bars) {
            EXPECT_NEAR(bar.m_endEquity, bar.m_account + bar.m_openValue, 1e-6);
            // Moves on past failed entries and trades that have ended by this bar. The comparison
            // includes the bar's own date because a reversal closes one trade and opens the next
            // in the same bar, and the bar shows the new one. An exit date of zero is a trade open
            // to the end, which must not be passed over.
            while (tradeIndex < r.trades.size() &&
                   (r.trades[tradeIndex].m_units == 0.0 || (r.trades[tradeIndex].m_exitDate.Value() != 0.0 &&
                                                            r.trades[tradeIndex].m_exitDate <= bar.m_values.m_date)))
                ++tradeIndex;
            if (bar.m_position == 0)
                continue;
            ASSERT_LT(tradeIndex, r.trades.size());
            const CEquityByTradeData& t = r.trades[tradeIndex];
            ASSERT_EQ(t.m_direction, bar.m_position);
            double p = bar.m_values.m_equityBasis;
            const double units = t.m_units * t.m_direction;
            double open;
            // A FOREX short is closed at the ask, so it is valued 0.0002 above the bar's price.
            if (forex) {
                if (t.m_direction < 0)
                    p += 2 * 0.0001;
                open = (p - t.m_entryPrice) / p * units;
            } else if (point != 1.0) {
                open = (p - t.m_entryPrice) * point * units;
            } else {
                // A short's value is its collateral less its loss. With 50 units sold at 100 and a
                // price of 104, (104 - 200) x -50 = 4800, which is the 5000 set aside less 200.
                open = t.m_direction > 0 ? p * units : (p - 2 * t.m_entryPrice) * units;
            }
            EXPECT_NEAR(bar.m_endEquity, bar.m_account + open, 1e-6 * std::max(1.0, std::fabs(open)));
        }
        for (const CEquityByTradeData& t : r.trades) {
            if (t.m_units == 0.0)
                continue;
            // The recorded prices already contain slippage and spread, so neither is taken off
            // again; only the commissions are.
            const double move = (t.m_exitPrice - t.m_entryPrice) * t.m_direction * t.m_units;
            const double profit = forex ? move / t.m_exitPrice : move * point;
            EXPECT_NEAR(t.m_equityAfter - t.m_equityBefore, profit - t.m_entryCommission - t.m_exitCommission,
                        1e-6 * std::max(1.0, std::fabs(profit)));
        }
        // Every trade and every failed entry shows up in the groups.
        int trades = 0, misses = 0;
        for (const CEquityByTradeData& t : r.trades) {
            // Zero units mark an entry that failed, so the record does not count as a trade. Of
            // the failures only missed limits are counted, in the next line.
            trades += t.m_units != 0.0;
            misses += t.m_exitType == kFailLimit;
        }
        EXPECT_EQ(r.sim.GetResults().groups[0].m_tradeCount, trades);
        EXPECT_EQ(r.sim.GetResults().groups[0].m_limitsNotReached, misses);
        // Groups 1 and 2 together account for all trades, and so do groups 3 and 6.
        EXPECT_EQ(r.sim.GetResults().groups[1].m_tradeCount + r.sim.GetResults().groups[2].m_tradeCount, trades);
        EXPECT_EQ(r.sim.GetResults().groups[3].m_tradeCount + r.sim.GetResults().groups[6].m_tradeCount, trades);
        // A position still open at the end has been closed into the account by now, so the
        // account's change is the whole gain. The tolerance is wider because the sum runs over
        // many trades.
        EXPECT_NEAR(r.sim.GetResults().groups[0].m_totalGain, r.sim.GetPosition().account - 1e6, 1e-4);
    }
}

TEST(TradeSimulator, StepBarDoesNothingWithoutADataPeriod)
{
    CTradeSimulator sim = MakeSimulator(StockStyle(), 0x17FF, 0);
    sim.SetBar(MakeValues(FlatBars({1}))[0]);
    sim.StepBar(nullptr);
    // The signal of 1 would otherwise wait here as an entry for the next bar.
    EXPECT_EQ(sim.GetOrders().pendingSignal, kMissing);
}

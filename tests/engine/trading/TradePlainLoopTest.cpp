// Run takes a plain loop for daily stock runs without lists or progress; it must
// leave exactly what the general step leaves. Each case runs the same bars and style twice, with the
// plain loop allowed and with every bar through the general step, and compares the whole running
// state, every statistic and the fitness bit for bit.

#include "TradingTestSupport.h"

#include "database/common/SignalLevels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

using namespace trading_test;

namespace {

// Bars with gaps: missing prices, missing and closing signals, a zero trading value now and then.
CSignalAnalysisTradingValuesList RandomBars(std::mt19937& rng, int count, bool persistentSignal)
{
    std::normal_distribution<double> move(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    auto gap = [&](double value, double probability) { return chance(rng) < probability ? kMissing : value; };
    CSignalAnalysisTradingValuesList values(count);
    double price = 40.0 + 100.0 * chance(rng);
    double oscillator = 0.0;
    for (int i = 0; i < count; ++i) {
        const double open = price;
        price = std::max(price + move(rng), 5.0);
        oscillator = std::clamp(0.9 * oscillator + 0.3 * uniform(rng), -1.0, 1.0);
        CSignalAnalysisTradingValues& v = values[i];
        v.m_barNumber = i + 1;
        v.m_date = foundation::DateTime(43831.0 + i);
        const double draw = chance(rng);
        v.m_signal = draw < 0.02 ? DBL_MAX : draw < 0.05 ? kMissing : persistentSignal ? oscillator : uniform(rng);
        v.m_tradingOpen = gap(open, 0.03);
        v.m_tradingHigh = gap(std::max(open, price) + std::fabs(move(rng)), 0.03);
        v.m_tradingLow = gap(std::min(open, price) - std::fabs(move(rng)), 0.03);
        v.m_limitBasis = gap(price, 0.03);
        v.m_trailBasis = gap(price, 0.03);
        v.m_equityBasis = gap(price, 0.03);
    }
    for (int i = 0; i + 1 < count; ++i)
        values[i].m_tradingValue = chance(rng) < 0.01 ? 0.0 : gap(values[i + 1].m_tradingOpen, 0.02);
    return values;
}

// Styles the plain loop takes: any stock-like market, direction, sizing, commission, limit
// orders, fixed stops, re-entry mode and investment.
CUDBTradingStyleData RandomPlainStyle(std::mt19937& rng)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    CUDBTradingStyleData style = StockStyle();
    const short markets[] = {kMarketStockEtf, kMarketMutualFund, kMarketIndexData, kMarketUnknown};
    style.m_marketType = markets[pick(4)];
    const std::int32_t sizing[] = {kSizingFixedUnits, kSizingFixedAmount, kSizingPercentOfAccount, kSizingFixedLots};
    style.m_flags = (1 + pick(3)) | sizing[pick(4)];
    switch (style.m_flags & kSizingMask) {
    case kSizingFixedUnits:
        style.m_positionSize = 1 + pick(200);
        break;
    case kSizingFixedAmount:
        style.m_positionSize = 1000 + pick(20000);
        break;
    case kSizingPercentOfAccount:
        style.m_positionSize = 10 + pick(90);
        break;
    default:
        style.m_positionSize = 1 + pick(5);
        break;
    }
    style.m_lotSize = pick(3) == 0 ? 10.0 : 0.0;
    style.m_commissionMinimum = pick(3) == 0 ? 0.0 : 10.0;
    style.m_commissionPercent = pick(2) == 0 ? 0.0 : 0.1;
    if (pick(5) == 0)
        style.m_flags |= kCommissionPerLot;
    if (pick(3) != 0)
        style.m_flags |= kLimitOrders;
    style.m_limit = pick(4) == 0 ? 0.0 : 0.3 * (1 + pick(5));
    if (pick(3) != 0)
        style.m_flags |= kFixedStopLoss;
    style.m_stop = pick(4) == 0 ? 0.0 : 1.0 + pick(5);
    if (pick(3) != 0)
        style.m_flags |= kProfitStop;
    style.m_stopProfit = pick(4) == 0 ? 0.0 : 2.0 + pick(6);
    if (pick(6) == 0) {
        style.m_flags |= kOffsetsInPoints;
        style.m_dataTrading.m_minPriceMovement = 0.01;
    }
    style.m_flags |= pick(5) << 20; // the re-entry mode
    const double investments[] = {1e6, 10000.0, 2000.0, 0.0};
    style.m_investment = investments[pick(4)];
    return style;
}

// Everything a run leaves that can be read: the saved running state (the groups, account, orders,
// stops, open trade, excursions, detail, drawdowns, return sums, dates and base), the downside and
// upside sums, the bar's step results and the fitness, as raw bits.
std::vector<std::uint64_t> Fingerprint(const CTradeSimulator& sim)
{
    MemoryStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(sim.SaveState(store, 1, index, false));
    std::vector<double> figures = store.m_values;
    const CTradeSimulator::Results& r = sim.GetResults();
    for (const CTradeSimulator::ReturnSums& sums : {r.downside, r.upside})
        figures.insert(figures.end(), {sums.sum, sums.squareSum, sums.percentSum, sums.percentSquareSum});
    figures.insert(figures.end(), {double(r.downCount), double(r.upCount), sim.GetTradedSignal(),
                                   double(sim.GetPosition().action), sim.GetOrders().pendingExitSignal,
                                   sim.GetFitness(), sim.GetSharpeRatio(true), sim.GetSortinoRatio(false)});
    std::vector<std::uint64_t> bits;
    for (double value : figures)
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    return bits;
}

std::vector<std::uint64_t> RunOnce(const CUDBTradingStyleData& style, std::uint16_t statistics,
                                   const CSignalAnalysisTradingValuesList& values, bool plainLoop)
{
    CTradeSimulator sim = MakeSimulator(style, statistics);
    sim.SetPlainLoopAllowed(plainLoop);
    sim.Run(values, nullptr, nullptr);
    return Fingerprint(sim);
}

std::string Describe(const CUDBTradingStyleData& style, std::uint16_t statistics, int round)
{
    std::ostringstream text;
    text << "round " << round << " flags 0x" << std::hex << style.m_flags << " statistics 0x" << statistics << std::dec
         << " market " << style.m_marketType << " size " << style.m_positionSize << " lot " << style.m_lotSize
         << " investment " << style.m_investment;
    return text.str();
}

// The fitness presets, wider sets, the statistics that follow a position one by one and all.
constexpr std::uint16_t kPlainStatistics[] = {0x0000, 0x0001, 0x0003, 0x0007, 0x0101, 0x0301, 0x0F07,
                                              0x0011, 0x0021, 0x0040, 0x0047, 0x0070, 0x07FF, 0x17FF};

} // namespace

TEST(TradePlainLoop, EqualsTheGeneralStepBitForBit)
{
    std::mt19937 rng(2026);
    int trades = 0;
    for (int round = 0; round < 60; ++round) {
        const CUDBTradingStyleData style = RandomPlainStyle(rng);
        const CSignalAnalysisTradingValuesList values = RandomBars(rng, 300, round % 2 == 0);
        for (std::uint16_t statistics : kPlainStatistics) {
            ASSERT_EQ(RunOnce(style, statistics, values, true), RunOnce(style, statistics, values, false))
                << Describe(style, statistics, round);
        }
        CTradeSimulator counted = MakeSimulator(style, kStatTrades);
        counted.Run(values, nullptr, nullptr);
        trades += counted.GetResults().groups[kGroupAll].m_tradeCount;
    }
    EXPECT_GT(trades, 1000); // the cases trade, and not only at the end
}

// Prices on a tick grid, as exchanges quote them: trades enter at the same prices again and again,
// and a figure kept from one trade must never stand in for the next one's.
TEST(TradePlainLoop, PricesOnATickGridEqualTheGeneralStep)
{
    std::mt19937 rng(1904);
    auto onGrid = [](double& price) {
        if (!std::isnan(price) && price != kMissing && price != 0.0)
            price = std::round(price * 2.0) / 2.0;
    };
    for (int round = 0; round < 30; ++round) {
        const CUDBTradingStyleData style = RandomPlainStyle(rng);
        CSignalAnalysisTradingValuesList values = RandomBars(rng, 300, round % 2 == 0);
        for (CSignalAnalysisTradingValues& v : values)
            for (double* price : {&v.m_tradingValue, &v.m_tradingOpen, &v.m_tradingHigh, &v.m_tradingLow,
                                  &v.m_limitBasis, &v.m_trailBasis, &v.m_equityBasis})
                onGrid(*price);
        for (std::uint16_t statistics : kPlainStatistics) {
            ASSERT_EQ(RunOnce(style, statistics, values, true), RunOnce(style, statistics, values, false))
                << Describe(style, statistics, round);
        }
    }
}

// Short lists: nothing, one bar (no plain loop), two bars (one plain bar), and a position still
// open at the end.
TEST(TradePlainLoop, ShortListsAndAnOpenPositionEqualTheGeneralStep)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kLimitOrders | kFixedStopLoss | kProfitStop;
    const std::vector<Bar> bars = {
        {1.0, 100, 101, 99, 100}, {1.0, 100, 102, 98, 101}, {0.0, 101, 103, 100, 102}, {0.0, 102, 104, 101, 103}};
    for (std::size_t count = 0; count <= bars.size(); ++count) {
        const CSignalAnalysisTradingValuesList values =
            MakeValues(std::vector<Bar>(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(count)));
        for (std::uint16_t statistics : kPlainStatistics)
            EXPECT_EQ(RunOnce(style, statistics, values, true), RunOnce(style, statistics, values, false))
                << count << " bars, statistics " << statistics;
    }
    CTradeSimulator open = MakeSimulator(style, 0x0F07);
    open.Run(MakeValues(bars), nullptr, nullptr);
    EXPECT_EQ(open.GetResults().groups[kGroupAll].m_tradeCount, 1); // closed as still open at the end
}

// Runs the plain loop does not take still give the general step's results (the switch changes
// nothing there): lists, statistics that follow the position, other markets and stop forms.
TEST(TradePlainLoop, RunsOutsideThePlainLoopAreUnchangedByTheSwitch)
{
    std::mt19937 rng(7);
    const CSignalAnalysisTradingValuesList values = RandomBars(rng, 400, false);
    CUDBTradingStyleData trailing = StockStyle();
    trailing.m_flags |= kTrailingStopLoss | kFixedStopLength | kLimitOrders;
    CUDBTradingStyleData asSignals = StockStyle();
    asSignals.m_flags |= kFixedStopLoss | kStopsAsExitSignals;
    CUDBTradingStyleData slipping = StockStyle();
    slipping.m_slippage = 0.1;
    for (const CUDBTradingStyleData& style : {trailing, asSignals, slipping, FuturesStyle(), ForexStyle()})
        for (std::uint16_t statistics : {std::uint16_t(0x0101), std::uint16_t(0x17FF)})
            EXPECT_EQ(RunOnce(style, statistics, values, true), RunOnce(style, statistics, values, false))
                << Describe(style, statistics, 0);
}

// A short of the whole account whose price runs up until the equity no longer covers the entry
// commission: a margin call, at the trading value, else the equity basis, else the last one seen.
// The price runs up step by step, or dips to a new best for the short first and then jumps (the
// figures that follow a new best are then taken on the bar of the call too).
TEST(TradePlainLoop, MarginCallsEqualTheGeneralStep)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_flags = kTradeShort | kSizingPercentOfAccount;
    style.m_positionSize = 100.0;
    style.m_investment = 2000.0;
    std::vector<Bar> rising = {{-1.0, 10, 10, 10, 10}, {0.0, 10, 10, 10, 10}};
    for (double price = 11.0; price <= 30.0; price += 1.0)
        rising.push_back({0.0, price, price, price, price});
    const std::vector<Bar> jump = {{-1.0, 10, 10, 10, 10}, {0.0, 10, 10, 10, 10}, {0.0, 9, 9, 9, 9},
                                   {0.0, 40, 40, 40, 40},  {0.0, 40, 40, 40, 40}, {0.0, 40, 40, 40, 40}};
    for (int gaps = 0; gaps < 6; ++gaps) {
        CSignalAnalysisTradingValuesList values = MakeValues(gaps < 3 ? rising : jump);
        for (CSignalAnalysisTradingValues& v : values) {
            if (gaps % 3 >= 1 && v.m_barNumber > 2) // after the entry
                v.m_tradingValue = kMissing;
            if (gaps % 3 >= 2 && v.m_barNumber % 2 == 0)
                v.m_equityBasis = kMissing;
        }
        CTradeSimulator listed = MakeSimulator(style, 0x0101);
        CEquityByTradeDataPtrList trades;
        listed.Run(values, nullptr, &trades);
        ASSERT_FALSE(trades.empty());
        EXPECT_EQ(trades.front().m_exitType, kExitMarginCall) << gaps;
        for (std::uint16_t statistics : kPlainStatistics)
            EXPECT_EQ(RunOnce(style, statistics, values, true), RunOnce(style, statistics, values, false))
                << gaps << " gaps, statistics " << statistics;
    }
}

// The general step takes over from the plain loop at the last bar, whatever the open trade is in
// the middle of: each prefix of a list ends the plain loop one bar later, so the hand-over falls
// on entry bars, bars inside a trade, stop and signal exits and flat bars in turn.
TEST(TradePlainLoop, HandsAnOpenTradeToTheGeneralStepAtEveryBar)
{
    CUDBTradingStyleData held = StockStyle();
    held.m_investment = 1e6;
    CUDBTradingStyleData stopped = held;
    stopped.m_flags |= kLimitOrders | kFixedStopLoss | kProfitStop;
    stopped.m_limit = 0.3;
    stopped.m_stop = 3.0;
    stopped.m_stopProfit = 6.0;
    CUDBTradingStyleData longPercent = StockStyle();
    longPercent.m_flags = kTradeLong | kSizingPercentOfAccount | kFixedStopLoss;
    longPercent.m_positionSize = 50.0;
    longPercent.m_stop = 2.0;
    longPercent.m_investment = 10000.0;
    CUDBTradingStyleData shortAmount = StockStyle();
    shortAmount.m_flags = kTradeShort | kSizingFixedAmount | kProfitStop | kLimitOrders;
    shortAmount.m_positionSize = 5000.0;
    shortAmount.m_stopProfit = 4.0;
    shortAmount.m_limit = 0.5;

    std::mt19937 rng(26);
    constexpr int kBars = 80;
    constexpr std::uint16_t kFollowing[] = {0x0021, 0x0047, 0x07FF, 0x17FF};
    // Of the 632 hand-overs, this many at least fall inside an open trade.
    constexpr int kFewestOpenHandOvers = 150;
    int openAtHandOver = 0;
    for (const CUDBTradingStyleData& style : {held, stopped, longPercent, shortAmount}) {
        for (bool persistent : {true, false}) {
            const CSignalAnalysisTradingValuesList values = RandomBars(rng, kBars, persistent);
            for (int count = 2; count <= kBars; ++count) {
                const CSignalAnalysisTradingValuesList prefix(values.begin(), values.begin() + count);
                for (std::uint16_t statistics : kFollowing)
                    ASSERT_EQ(RunOnce(style, statistics, prefix, true), RunOnce(style, statistics, prefix, false))
                        << Describe(style, statistics, 0) << " bars " << count;
                CTradeSimulator stepped = MakeSimulator(style, kStatTrades);
                for (int i = 0; i + 1 < count; ++i) {
                    stepped.SetBar(prefix[i]);
                    stepped.StepBar(nullptr);
                }
                openAtHandOver += stepped.GetPosition().direction != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(openAtHandOver, kFewestOpenHandOvers);
}

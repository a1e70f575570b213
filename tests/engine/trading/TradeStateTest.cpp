#include "TradingTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace trading_test;

namespace {

CSignalAnalysisTradingValuesList RandomValues(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> move(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<Bar> bars;
    double price = 150.0;
    for (int i = 0; i < count; ++i) {
        const double open = price;
        price = std::max(price + move(rng), 20.0);
        const double high = std::max(open, price) + std::fabs(move(rng));
        const double low = std::min(open, price) - std::fabs(move(rng));
        bars.push_back({uniform(rng), open, high, low, price});
    }
    return MakeValues(bars);
}

CUDBTradingStyleData BusyStyle(bool stopsAsSignals)
{
    CUDBTradingStyleData style = StockStyle();
    style.m_lFlags |= kLimitOrders | kTrailingStopLoss | kProfitStop | kFixedStopLength | kReentryAfterExit;
    if (stopsAsSignals)
        style.m_lFlags |= kStopsAsExitSignals;
    style.m_dLimit = 0.3;
    style.m_dStop = 2;
    style.m_dStopProfit = 4;
    style.m_nStopLength = 6;
    return style;
}

// Every figure of a trade record, for whole-record comparisons.
std::vector<double> Flatten(const CEquityByTradeData& t)
{
    return {double(t.m_nBars),
            double(t.m_nExitType),
            t.m_dEntryCommission,
            t.m_entryDate.Value(),
            t.m_dInitialMarginLeft,
            t.m_dInitialMarginRequirement,
            t.m_dEntryPrice,
            t.m_dEntrySignal,
            t.m_dEquityAfter,
            t.m_dEquityBefore,
            t.m_dExitCommission,
            t.m_exitDate.Value(),
            t.m_dExitPrice,
            t.m_dExitSignal,
            t.m_dLimitPrice,
            double(t.m_nDirection),
            t.m_dStartValue,
            t.m_dEndValue,
            double(t.m_nStopLengthAllowed),
            t.m_dInitialStopLevel,
            t.m_dStopLossLevel,
            t.m_dStopProfitLevel,
            t.m_dLimitHeadroom,
            t.m_dLimitHeadroomFraction,
            t.m_dMaxEquityGain,
            t.m_dMinEquityGain,
            t.m_dMaxEquityDrop,
            t.m_dMaxValueGain,
            t.m_dMinValueGain,
            t.m_dMaxValueDrop,
            t.m_dMaxValueDropFraction,
            t.m_dMinMarginLeft,
            t.m_dProfit,
            t.m_dBestSignal,
            t.m_dWorstSignal,
            double(t.m_nStopLengthHeadroom),
            double(t.m_nHighProfitBars),
            double(t.m_nMinTrailBars),
            t.m_dStopLossHeadroom,
            t.m_dStopLossHeadroomFraction,
            t.m_dAdverseUnits,
            t.m_dAdverseFraction,
            t.m_dTrailUnits,
            t.m_dTrailFraction,
            t.m_dStopProfitHeadroom,
            t.m_dStopProfitHeadroomFraction,
            t.m_dFavourableUnits,
            t.m_dFavourableFraction,
            t.m_dUnits};
}

std::vector<double> SavedState(const CTradeSimulator& sim)
{
    MemoryStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(sim.SaveState(store, 1, index, false));
    return store.values;
}

std::vector<double> SavedTrades(const CEquityByTradeDataPtrList& trades)
{
    MemoryStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(trades.Save(store, 1, index, false));
    return store.values;
}

// The signal analysis' way of driving the simulator: one bar at a time.
void Step(CTradeSimulator& sim, const CSignalAnalysisTradingValuesList& values, std::size_t from, std::size_t to,
          CEquityByTradeDataPtrList& trades)
{
    for (std::size_t i = from; i < to; ++i) {
        sim.SetBar(values[i]);
        sim.StepBar(&trades);
    }
}

} // namespace

TEST(TradeSimulatorState, RestoredRunContinuesWithTheSameTrades)
{
    const CSignalAnalysisTradingValuesList values = RandomValues(5, 1500);
    for (bool stopsAsSignals : {false, true}) {
        const CUDBTradingStyleData style = BusyStyle(stopsAsSignals);
        CTradeSimulator reference = MakeSimulator(style, 0x707F);
        CEquityByTradeDataPtrList referenceTrades;
        // Save points: a few fixed ones and every bar after which a stop exit is pending.
        std::vector<std::size_t> points = {1, 2, 100, 777, 1499};
        int pendingStops = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            Step(reference, values, i, i + 1, referenceTrades);
            if (reference.GetOrders().pendingExitType != 0 && pendingStops++ < 12)
                points.push_back(i + 1);
        }
        ASSERT_GT(pendingStops, 0) << stopsAsSignals;
        ASSERT_GT(referenceTrades.size(), 50u);

        for (std::size_t k : points) {
            CTradeSimulator first = MakeSimulator(style, 0x707F);
            CEquityByTradeDataPtrList firstTrades;
            Step(first, values, 0, k, firstTrades);
            MemoryStore store;
            std::int32_t index = 0;
            ASSERT_TRUE(first.SaveState(store, 7, index, false));
            ASSERT_TRUE(firstTrades.Save(store, 7, index, false));

            CTradeSimulator second = MakeSimulator(style, 0x707F); // the owner sets style and flags again
            CEquityByTradeDataPtrList trades;
            ASSERT_TRUE(second.RestoreState(store)) << k;
            ASSERT_TRUE(trades.Restore(store)) << k;
            EXPECT_EQ(SavedTrades(trades), SavedTrades(firstTrades));
            const std::size_t restored = trades.size();
            Step(second, values, k, values.size(), trades);

            ASSERT_EQ(trades.size(), referenceTrades.size()) << k;
            for (std::size_t t = restored; t < trades.size(); ++t)
                EXPECT_EQ(Flatten(trades[t]), Flatten(referenceTrades[t])) << "save at " << k << ", trade " << t;
            EXPECT_EQ(SavedState(second), SavedState(reference)) << k;
        }
    }
}

TEST(TradeSimulatorState, RefusesForeignOrDamagedStates)
{
    CTradeSimulator sim = MakeSimulator(BusyStyle(false), 0x707F);
    CEquityByTradeDataPtrList trades;
    const CSignalAnalysisTradingValuesList values = RandomValues(9, 200);
    Step(sim, values, 0, values.size(), trades);
    const std::vector<double> good = SavedState(sim);
    ASSERT_EQ(good.front(), 10706.0);
    ASSERT_EQ(good.back(), DBL_MAX);

    struct Case {
        const char* name;
        std::vector<double> values;
        bool accepted;
    };
    std::vector<double> wrongVersion = good, wrongEnd = good, cut = good, older = good;
    wrongVersion[0] = 10705;
    wrongEnd.back() = 0.0;
    cut.pop_back();
    older.erase(older.end() - 3, older.end() - 1); // written before the pending-exit values
    const Case cases[] = {
        {"as saved", good, true},
        {"another version", wrongVersion, false},
        {"no terminator", wrongEnd, false},
        {"cut short", cut, false},
        {"empty", {}, false},
        {"older layout", older, true},
    };
    for (const Case& c : cases) {
        CTradeSimulator fresh = MakeSimulator(BusyStyle(false), 0x707F);
        MemoryStore store;
        store.values = c.values;
        EXPECT_EQ(fresh.RestoreState(store), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_DOUBLE_EQ(fresh.GetPosition().account, sim.GetPosition().account) << c.name;
        else
            EXPECT_EQ(SavedState(fresh), SavedState(MakeSimulator(BusyStyle(false), 0x707F))) << c.name;
    }
}

TEST(TradeSimulatorState, TradeListKeepsWhatWasReadBeforeAFailure)
{
    CEquityByTradeDataPtrList trades;
    trades.resize(3);
    for (std::size_t i = 0; i < trades.size(); ++i) {
        trades[i].m_nBars = static_cast<int>(i) + 1;
        trades[i].m_dUnits = 10.0 * static_cast<double>(i);
    }
    MemoryStore store;
    std::int32_t index = 0;
    ASSERT_TRUE(trades.Save(store, 3, index, false));
    EXPECT_EQ(store.values.size(), 1u + 3 * 13);
    EXPECT_EQ(index, 40);
    store.values.resize(1 + 2 * 13 + 5); // the third record cut short
    CEquityByTradeDataPtrList restored;
    EXPECT_FALSE(restored.Restore(store));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1].m_nBars, 2);
    EXPECT_EQ(restored[1].m_dUnits, 10.0);
    EXPECT_EQ(restored[1].m_dEntryPrice, kMissing); // not part of the saved numbers
}

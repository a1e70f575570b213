/*
 * Saves a simulator and its trade list to an in-memory store, restores them and checks that the
 * run goes on as if it had not been interrupted. A seeded random price series drives the simulator
 * bar by bar through a style with limits and stops switched on. An uninterrupted run serves as the
 * reference for runs cut at chosen bars. Further tests feed altered number sequences to the
 * restore methods and check what is refused, what is still accepted and what is left in the object
 * afterwards.
 */
#include "TradingTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace trading_test;

namespace {

// Builds a random walk that is the same for the same seed, so reference and restored runs see
// identical bars. A bar opens at the previous close, the close is held at 20 or above, and high
// and low are pushed outwards from the open-close range, which keeps low <= open, close <= high.
// The low itself may fall under 20.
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
    // Several exit kinds are switched on together so that a save can fall into many different
    // order situations. The parameter changes just the one flag, leaving both variants with the
    // same distances and lengths.
    CUDBTradingStyleData style = StockStyle();
    style.m_flags |= kLimitOrders | kTrailingStopLoss | kProfitStop | kFixedStopLength | kReentryAfterExit;
    if (stopsAsSignals)
        style.m_flags |= kStopsAsExitSignals;
    style.m_limit = 0.3;
    style.m_stop = 2;
    style.m_stopProfit = 4;
    style.m_stopLength = 6;
    return style;
}

// Every figure of a trade record, for whole-record comparisons.
std::vector<double> Flatten(const CEquityByTradeData& t)
{
    // Integer members are widened to double so that one vector comparison covers the record. The
    // comparison is exact, without tolerance: a restored run must repeat the arithmetic bit for
    // bit. A member added to the record has to be added here too, or a difference in it goes
    // unnoticed.
    return {double(t.m_bars),
            double(t.m_exitType),
            t.m_entryCommission,
            t.m_entryDate.Value(),
            t.m_initialMarginLeft,
            t.m_initialMarginRequirement,
            t.m_entryPrice,
            t.m_entrySignal,
            t.m_equityAfter,
            t.m_equityBefore,
            t.m_exitCommission,
            t.m_exitDate.Value(),
            t.m_exitPrice,
            t.m_exitSignal,
            t.m_limitPrice,
            double(t.m_direction),
            t.m_startValue,
            t.m_endValue,
            double(t.m_stopLengthAllowed),
            t.m_initialStopLevel,
            t.m_stopLossLevel,
            t.m_stopProfitLevel,
            t.m_limitHeadroom,
            t.m_limitHeadroomFraction,
            t.m_maxEquityGain,
            t.m_minEquityGain,
            t.m_maxEquityDrop,
            t.m_maxValueGain,
            t.m_minValueGain,
            t.m_maxValueDrop,
            t.m_maxValueDropFraction,
            t.m_minMarginLeft,
            t.m_profit,
            t.m_bestSignal,
            t.m_worstSignal,
            double(t.m_stopLengthHeadroom),
            double(t.m_highProfitBars),
            double(t.m_minTrailBars),
            t.m_stopLossHeadroom,
            t.m_stopLossHeadroomFraction,
            t.m_adverseUnits,
            t.m_adverseFraction,
            t.m_trailUnits,
            t.m_trailFraction,
            t.m_stopProfitHeadroom,
            t.m_stopProfitHeadroomFraction,
            t.m_favourableUnits,
            t.m_favourableFraction,
            t.m_units};
}

std::vector<double> SavedState(const CTradeSimulator& sim)
{
    MemoryStore store;
    std::int32_t index = 0;
    // A failed save is reported without ending the helper, so the caller still gets whatever
    // numbers reached the store.
    EXPECT_TRUE(sim.SaveState(store, 1, index, false));
    return store.m_values;
}

std::vector<double> SavedTrades(const CEquityByTradeDataPtrList& trades)
{
    MemoryStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(trades.Save(store, 1, index, false));
    return store.m_values;
}

// The signal analysis' way of driving the simulator: one bar at a time.
void Step(CTradeSimulator& sim, const CSignalAnalysisTradingValuesList& values, std::size_t from, std::size_t to,
          CEquityByTradeDataPtrList& trades)
{
    // The range is half open: stepping 0 to k and then k to the size feeds bar k once, in the
    // second call. With from equal to to nothing happens.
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
        // A save point k means that bars 0 to k - 1 are done and bar k comes next, so 1499 leaves
        // a single bar of the 1500 to run.
        int pendingStops = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            Step(reference, values, i, i + 1, referenceTrades);
            // The counter goes up at each bar with a pending exit, but just the first twelve
            // become save points. That bounds the number of reruns, since every point replays the
            // whole series.
            if (reference.GetOrders().pendingExitType != 0 && pendingStops++ < 12)
                points.push_back(i + 1);
        }
        // Guards against a test that passes for lack of material: without pending exits the
        // hardest save points would be missing, and with few trades the comparison would show
        // little.
        ASSERT_GT(pendingStops, 0) << stopsAsSignals;
        ASSERT_GT(referenceTrades.size(), 50u);

        for (std::size_t k : points) {
            CTradeSimulator first = MakeSimulator(style, 0x707F);
            CEquityByTradeDataPtrList firstTrades;
            Step(first, values, 0, k, firstTrades);
            MemoryStore store;
            std::int32_t index = 0;
            ASSERT_TRUE(first.SaveState(store, 7, index, false));
            // The list goes into the same store behind the simulator state and carries on with the
            // same index. The restore calls below therefore have to run in the same order, state
            // first.
            ASSERT_TRUE(firstTrades.Save(store, 7, index, false));

            CTradeSimulator second = MakeSimulator(style, 0x707F); // the owner sets style and flags again
            CEquityByTradeDataPtrList trades;
            ASSERT_TRUE(second.RestoreState(store)) << k;
            ASSERT_TRUE(trades.Restore(store)) << k;
            // Restored trades are compared in their saved form because a record stores just part
            // of its figures; the entry price, for one, does not come back. Full records are
            // compared further down, starting with the first trade added after the restore.
            EXPECT_EQ(SavedTrades(trades), SavedTrades(firstTrades));
            const std::size_t restored = trades.size();
            Step(second, values, k, values.size(), trades);

            ASSERT_EQ(trades.size(), referenceTrades.size()) << k;
            for (std::size_t t = restored; t < trades.size(); ++t)
                EXPECT_EQ(Flatten(trades[t]), Flatten(referenceTrades[t])) << "save at " << k << ", trade " << t;
            // Equal trades could still hide a difference in the running figures, so the final
            // states have to match as well.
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
    // The altered copies below rely on this layout: a version number in front and DBL_MAX as the
    // terminator at the end.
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
    // Takes out the two values just before the terminator and keeps the terminator itself: a, b,
    // DBL_MAX at the end becomes DBL_MAX. The shorter sequence must still be accepted.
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
        store.m_values = c.values;
        // A refused state must leave the simulator equal to a newly made one. The sequence with a
        // wrong end is the strict case, as its fault shows up after the other values have been
        // read.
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
        trades[i].m_bars = static_cast<int>(i) + 1;
        trades[i].m_units = 10.0 * static_cast<double>(i);
    }
    MemoryStore store;
    std::int32_t index = 0;
    ASSERT_TRUE(trades.Save(store, 3, index, false));
    // One leading value plus thirteen per record makes 40 numbers, and the index has moved on by
    // the same amount.
    EXPECT_EQ(store.m_values.size(), 1u + 3 * 13);
    EXPECT_EQ(index, 40);
    // Keeps 1 + 26 + 5 = 32 values, so two records are whole and the third breaks off after five
    // numbers. Restore reports failure but keeps those two.
    store.m_values.resize(1 + 2 * 13 + 5); // the third record cut short
    CEquityByTradeDataPtrList restored;
    EXPECT_FALSE(restored.Restore(store));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1].m_bars, 2);
    EXPECT_EQ(restored[1].m_units, 10.0);
    EXPECT_EQ(restored[1].m_entryPrice, kMissing); // not part of the saved numbers
}

// Simulates 250,000 bars of a signal with a limit entry, a stop loss and a profit stop through
// CTradeSimulator::Run, as a fitness evaluation does (no bar or trade lists), and in the same run
// through a minimal hand-written signal-to-equity loop with the same rules. Reports ns per bar of
// both and their ratio. Targets: the simulator within 2.5x of the minimal loop with the fitness
// statistics, within 4x with every statistic. Before timing, the run is checked against one with
// every bar through the general step (the plain loop must not change a figure).

#include "engine/trading/TradeSimulator.h"
#include "foundation/time/Period.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>

namespace {

constexpr int kBars = 250000;

// Signals: fresh noise every bar (the worst case for branch prediction) or a persistent
// oscillator, as indicator-based systems give.
CSignalAnalysisTradingValuesList makeBars(bool persistent)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> move(0.0, 0.8);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    CSignalAnalysisTradingValuesList values(kBars);
    double price = 100.0, oscillator = 0.0;
    for (int i = 0; i < kBars; ++i) {
        const double open = price;
        price = std::max(price + move(rng), 10.0);
        CSignalAnalysisTradingValues& v = values[i];
        v.m_barNumber = i + 1;
        v.m_date = foundation::DateTime(36526.0 + i);
        oscillator = std::clamp(0.92 * oscillator + 0.3 * uniform(rng), -1.0, 1.0);
        v.m_signal = persistent ? oscillator : uniform(rng);
        v.m_tradingOpen = open;
        v.m_tradingHigh = std::max(open, price) + std::fabs(move(rng));
        v.m_tradingLow = std::min(open, price) - std::fabs(move(rng));
        v.m_limitBasis = v.m_trailBasis = v.m_equityBasis = price;
    }
    for (int i = 0; i + 1 < kBars; ++i)
        values[i].m_tradingValue = values[i + 1].m_tradingOpen;
    return values;
}

CUDBTradingStyleData makeStyle()
{
    CUDBTradingStyleData style;
    style.m_flags = kTradeLong | kTradeShort | kSizingFixedUnits | kLimitOrders | kFixedStopLoss | kProfitStop;
    style.m_positionSize = 50;
    style.m_limit = 0.3;
    style.m_stop = 2;
    style.m_stopProfit = 4;
    style.m_investment = 1e6;
    style.m_fitnessFlags = 1; // Sharpe ratio: trade counts and per-bar returns
    return style;
}

// The same rules written out directly: next-bar execution, a limit entry below (above) the close,
// a stop loss and a profit stop on the entry price, stock accounting, equity every bar.
double minimalLoop(const CSignalAnalysisTradingValuesList& values, double& returnSum)
{
    double account = 1e6, units = 0, entry = 0, stopLevel = 0, profitLevel = 0;
    int position = 0;
    double pendingSignal = 0, orderPrice = 0, exitPrice = 0, lastEquity = account;
    const double commission = 10, size = 50;
    auto exitAt = [&](double price) {
        account += position > 0 ? price * units : (2 * entry - price) * units;
        account -= commission;
        position = 0;
        units = 0;
    };
    for (const CSignalAnalysisTradingValues& bar : values) {
        const double s = pendingSignal;
        if ((position > 0 && s <= -0.2) || (position < 0 && s >= 0.2))
            exitAt(exitPrice);
        if (position == 0 && std::fabs(s) >= 0.5) {
            const bool isLong = s > 0;
            if (isLong ? bar.m_tradingLow <= orderPrice : bar.m_tradingHigh >= orderPrice) {
                const double fill =
                    isLong ? std::min(orderPrice, bar.m_tradingOpen) : std::max(orderPrice, bar.m_tradingOpen);
                if (size * fill + commission <= account) {
                    entry = fill;
                    units = size;
                    position = isLong ? 1 : -1;
                    account -= size * fill + commission;
                    stopLevel = isLong ? fill * 0.98 : fill * 1.02;
                    profitLevel = isLong ? fill * 1.04 : fill * 0.96;
                }
            }
        }
        if (position > 0) {
            if (bar.m_tradingLow <= stopLevel)
                exitAt(std::min(stopLevel, bar.m_tradingOpen));
            else if (bar.m_tradingHigh >= profitLevel)
                exitAt(std::max(profitLevel, bar.m_tradingOpen));
        } else if (position < 0) {
            if (bar.m_tradingHigh >= stopLevel)
                exitAt(std::max(stopLevel, bar.m_tradingOpen));
            else if (bar.m_tradingLow <= profitLevel)
                exitAt(std::min(profitLevel, bar.m_tradingOpen));
        }
        pendingSignal = bar.m_signal;
        exitPrice = bar.m_tradingValue;
        orderPrice = pendingSignal >= 0.5 ? bar.m_limitBasis * 0.997 : bar.m_limitBasis * 1.003;
        const double p = bar.m_equityBasis;
        const double equity = position == 0 ? account : account + (position > 0 ? p * units : (p - 2 * entry) * units);
        returnSum += (equity - lastEquity) / lastEquity;
        lastEquity = equity;
    }
    return lastEquity;
}

// Thread CPU time: the machines that run benchmarks are often shared, and wall time then
// measures the neighbours.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_TradeSimulatorVsMinimalLoop(benchmark::State& state)
{
    const CSignalAnalysisTradingValuesList values = makeBars(state.range(1) != 0);
    CTradeSimulator sim;
    sim.SetStyle(makeStyle());
    sim.SetDataPeriod(foundation::kPeriodDaily);
    sim.SetRequiredStatistics();
    if (state.range(0))
        sim.SetRequiredStatistics(0x07FF); // every statistic but the traded signal
    CTradeSimulator general = sim;
    general.SetPlainLoopAllowed(false);
    general.Run(values, nullptr, nullptr);
    sim.Run(values, nullptr, nullptr);
    if (std::memcmp(&general.GetResults().returns, &sim.GetResults().returns, sizeof(sim.GetResults().returns)) != 0 ||
        general.GetResults().groups[0].m_totalGain != sim.GetResults().groups[0].m_totalGain ||
        general.GetPosition().account != sim.GetPosition().account) {
        state.SkipWithError("the plain loop's results differ from the general step's");
        return;
    }
    double simulator = 0, minimal = 0, sink = 0;
    int runs = 0;
    for (auto _ : state) {
        double start = cpuSeconds();
        sim.Run(values, nullptr, nullptr);
        sink += sim.GetFitness();
        simulator += cpuSeconds() - start;
        start = cpuSeconds();
        double returns = 0;
        sink += minimalLoop(values, returns) + returns;
        minimal += cpuSeconds() - start;
        ++runs;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["simulator_ns_per_bar"] = simulator * 1e9 / runs / kBars;
    state.counters["minimal_ns_per_bar"] = minimal * 1e9 / runs / kBars;
    state.counters["ratio"] = simulator / minimal;
    state.counters["trades"] = sim.GetResults().groups[0].m_tradeCount;
    state.counters["bars_in_trades"] = sim.GetResults().groups[0].m_barsInTrades;
    state.SetItemsProcessed(static_cast<int64_t>(runs) * kBars * 2);
}

} // namespace

BENCHMARK(BM_TradeSimulatorVsMinimalLoop)
    ->ArgNames({"all_statistics", "persistent_signal"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

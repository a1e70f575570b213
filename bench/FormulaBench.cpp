// Evaluates the difference of a 20- and a 50-bar moving average of Close over 1,000,000 bars held
// in memory through the formula engine, and in the same run two hand-written loops: one that
// scans each window from the newest bar back (the reference the engine's values must match within
// 1e-12 relative) and one that keeps running sums, adding the newest and dropping the oldest (the
// limit for this work). Reports nanoseconds per bar and the ratios. Targets: each form within 3x
// of the running-sum loop, and at least as fast as pandas' rolling means, which
// bench/peer-pandas.py times on the closes this benchmark writes to the build tree
// ("formula-closes.f64", with the engine's times in "formula-times.txt").
//
// Two forms of the formula: flat (Sum, Divide, Sum, Divide, Subtract) and as users write it, a
// moving-average definition called twice from the outer one.

#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/MemoryDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/numeric/MissingValue.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kBars = 1000000;
constexpr double kMissing = foundation::kMissingValue;
constexpr int kFlat = 20000;
constexpr int kMovingAverage = 20001;
constexpr int kNested = 20002;
constexpr int kShort = 20;
constexpr int kLong = 50;
// The engine's sums are exact sums rounded once; the scan rounds at every addition.
constexpr double kRelativeTolerance = 1e-12;

using engine::Primitive;

const std::vector<double>& Closes()
{
    static const std::vector<double> closes = [] {
        std::vector<double> v(kBars);
        constexpr double kLevel = 100.0;
        constexpr double kStep = 0.02;
        constexpr double kPull = 0.0005;
        double price = kLevel;
        std::uint32_t state = 12345;
        // A walk that returns towards its level: a plain multiplicative walk drifts down to a
        // price of 0.00 within the million bars.
        for (double& c : v) {
            state = state * 1664525u + 1013904223u;
            price *= 1.0 + ((state >> 8) / 16777216.0 - 0.5) * kStep;
            price += (kLevel - price) * kPull;
            c = std::round(price * 100.0) / 100.0;
        }
        return v;
    }();
    return closes;
}

engine::FunctionStepInputRow Input(short order, short column)
{
    return {order, column, 0.0};
}
engine::FunctionStepInputRow Constant(short order, double value)
{
    return {order, 0, value};
}
engine::MemoryDefinitionSource::Step Step(Primitive p, std::vector<engine::FunctionStepInputRow> inputs)
{
    return {static_cast<int>(p), std::move(inputs), 0};
}

engine::MemoryDefinitionSource& Source()
{
    static engine::MemoryDefinitionSource source = [] {
        engine::MemoryDefinitionSource s;
        s.AddDefinition({kFlat, engine::kDefinitionFunction, 1, 0},
                        {Step(Primitive::Sum, {Input(1, 1), Constant(2, 20)}),
                         Step(Primitive::Divide, {Input(1, -1), Constant(2, 20)}),
                         Step(Primitive::Sum, {Input(1, 1), Constant(2, 50)}),
                         Step(Primitive::Divide, {Input(1, -3), Constant(2, 50)}),
                         Step(Primitive::Subtract, {Input(1, -2), Input(2, -4)})});
        s.AddDefinition(
            {kMovingAverage, engine::kDefinitionFunction, 2, 0},
            {Step(Primitive::Sum, {Input(1, 1), Input(2, 2)}), Step(Primitive::Divide, {Input(1, -1), Input(2, 2)})});
        s.AddDefinition({kNested, engine::kDefinitionFunction, 1, 0},
                        {{kMovingAverage, {Input(1, 1), Constant(2, 20)}, 0},
                         {kMovingAverage, {Input(1, 1), Constant(2, 50)}, 0},
                         Step(Primitive::Subtract, {Input(1, -1), Input(2, -2)})});
        return s;
    }();
    return source;
}

std::unique_ptr<CFunctionDefinition> Prepared(int id)
{
    auto d = std::make_unique<CFunctionDefinition>();
    if (!d->Load(Source(), id) || !d->ComputeLags(CNumericVector(2))) {
        std::fprintf(stderr, "definition %d does not compile\n", id);
        std::abort();
    }
    return d;
}

// The whole column at once: the engine runs each step over blocks of bars.
void RunEngine(CFunctionDefinition& d, std::vector<double>& out)
{
    d.ClearState();
    d.EvaluateBlock(Closes().data(), 1, 1, kBars, out.data());
}

// One evaluation per bar, as a caller that has one bar at a time drives it.
void RunEngineBarByBar(CFunctionDefinition& d, std::vector<double>& out)
{
    const std::vector<double>& closes = Closes();
    d.ClearState();
    for (int t = 0; t < kBars; ++t)
        out[t] = d.Evaluate(&closes[t], 1);
}

double WindowMean(const double* newest, int t, int n)
{
    if (t + 1 < n)
        return kMissing;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += newest[-i];
    return sum / n;
}

void RunScanLoop(std::vector<double>& out)
{
    const double* closes = Closes().data();
    for (int t = 0; t < kBars; ++t) {
        const double a = WindowMean(closes + t, t, kShort);
        const double b = WindowMean(closes + t, t, kLong);
        out[t] = a == kMissing || b == kMissing ? kMissing : a - b;
    }
}

void RunRunningSumLoop(std::vector<double>& out)
{
    const double* closes = Closes().data();
    double shortSum = 0.0;
    double longSum = 0.0;
    for (int t = 0; t < kBars; ++t) {
        shortSum += closes[t];
        longSum += closes[t];
        if (t >= kShort)
            shortSum -= closes[t - kShort];
        if (t >= kLong)
            longSum -= closes[t - kLong];
        out[t] = t + 1 < kLong ? kMissing : shortSum / kShort - longSum / kLong;
    }
}

// Within the tolerance of the averages that were subtracted (the difference may be near zero).
bool Close(double a, double b, double scale)
{
    if (a == b)
        return true;
    if (a == kMissing || b == kMissing)
        return false;
    return std::fabs(a - b) <= kRelativeTolerance * std::fabs(scale);
}

void CheckSame(const std::vector<double>& engine, const std::vector<double>& scan, const char* form)
{
    const double* closes = Closes().data();
    for (int t = 0; t < kBars; ++t) {
        if (!Close(engine[t], scan[t], WindowMean(closes + t, t, kLong))) {
            std::fprintf(stderr, "%s formula differs from the scan at bar %d: %.17g vs %.17g\n", form, t, engine[t],
                         scan[t]);
            std::abort();
        }
    }
}

// Blocks and single bars give the same bits.
void CheckSameBits(const std::vector<double>& blocks, const std::vector<double>& bars, const char* form)
{
    for (int t = 0; t < kBars; ++t) {
        if (std::bit_cast<std::uint64_t>(blocks[t]) != std::bit_cast<std::uint64_t>(bars[t])) {
            std::fprintf(stderr, "%s formula in blocks differs from bar by bar at bar %d: %.17g vs %.17g\n", form, t,
                         blocks[t], bars[t]);
            std::abort();
        }
    }
}

void SetNsPerBar(benchmark::State& state)
{
    state.counters["per_bar"] =
        benchmark::Counter(kBars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScanLoop(benchmark::State& state)
{
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunScanLoop(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_RunningSumLoop(benchmark::State& state)
{
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunRunningSumLoop(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_Engine(benchmark::State& state, int id)
{
    auto d = Prepared(id);
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunEngine(*d, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_EngineBarByBar(benchmark::State& state, int id)
{
    auto d = Prepared(id);
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunEngineBarByBar(*d, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

// The closes for the pandas peer, as raw little-endian doubles, and the engine's times of this run.
void WriteForPeer(double runningNs, double flatNs, double nestedNs)
{
    const std::vector<double>& closes = Closes();
    std::ofstream data(ORVANTA_BENCH_DIR "/formula-closes.f64", std::ios::binary | std::ios::trunc);
    data.write(reinterpret_cast<const char*>(closes.data()), static_cast<std::streamsize>(closes.size() * sizeof(double)));
    std::ofstream times(ORVANTA_BENCH_DIR "/formula-times.txt", std::ios::trunc);
    times.imbue(std::locale::classic());
    times << "running_ns_per_bar " << runningNs << "\nflat_ns_per_bar " << flatNs << "\nnested_ns_per_bar " << nestedNs
          << "\n";
}

// CPU time of this thread: on a shared machine it counts what the work cost, not the waits.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both forms and the two hand loops in one run, checked against the scan, with the ratios to the
// running-sum loop.
void BM_RatioToHandLoop(benchmark::State& state)
{
    auto flat = Prepared(kFlat);
    auto nested = Prepared(kNested);
    std::vector<double> scan(kBars), running(kBars), outFlat(kBars), outNested(kBars);
    RunScanLoop(scan);
    RunRunningSumLoop(running);
    RunEngine(*flat, outFlat);
    RunEngine(*nested, outNested);
    CheckSame(outFlat, scan, "flat");
    CheckSame(outNested, scan, "nested");
    std::vector<double> barByBar(kBars);
    RunEngineBarByBar(*flat, barByBar);
    CheckSameBits(outFlat, barByBar, "flat");
    RunEngineBarByBar(*nested, barByBar);
    CheckSameBits(outNested, barByBar, "nested");
    // The running-sum loop is not checked: its rounding builds up (1e-11 relative by bar 200,000
    // here), which is what the engine's exact window sums avoid.

    double scanSeconds = 0, runningSeconds = 0, flatSeconds = 0, nestedSeconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        RunScanLoop(scan);
        const double t1 = ThreadSeconds();
        RunRunningSumLoop(running);
        const double t2 = ThreadSeconds();
        RunEngine(*flat, outFlat);
        const double t3 = ThreadSeconds();
        RunEngine(*nested, outNested);
        const double t4 = ThreadSeconds();
        benchmark::DoNotOptimize(scan.data());
        benchmark::DoNotOptimize(running.data());
        benchmark::DoNotOptimize(outFlat.data());
        benchmark::DoNotOptimize(outNested.data());
        scanSeconds += t1 - t0;
        runningSeconds += t2 - t1;
        flatSeconds += t3 - t2;
        nestedSeconds += t4 - t3;
    }
    const double bars = static_cast<double>(kBars) * state.iterations();
    state.counters["scan_ns_per_bar"] = scanSeconds * 1e9 / bars;
    state.counters["running_ns_per_bar"] = runningSeconds * 1e9 / bars;
    state.counters["flat_ns_per_bar"] = flatSeconds * 1e9 / bars;
    state.counters["nested_ns_per_bar"] = nestedSeconds * 1e9 / bars;
    state.counters["flat_ratio"] = flatSeconds / runningSeconds;
    state.counters["nested_ratio"] = nestedSeconds / runningSeconds;
    WriteForPeer(runningSeconds * 1e9 / bars, flatSeconds * 1e9 / bars, nestedSeconds * 1e9 / bars);
}

} // namespace

BENCHMARK(BM_ScanLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningSumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, flat, kFlat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, nested, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineBarByBar, flat, kFlat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineBarByBar, nested, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioToHandLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Evaluates the difference of a 20- and a 50-bar moving average of Close over 1,000,000 bars held
// in memory through the formula engine, and in the same run a hand-written loop that computes the
// same numbers (each window summed from the newest bar back, then divided), and reports
// nanoseconds per bar and their ratio. Target: the engine within 10x of the hand loop.
//
// Two forms of the formula: flat (Sum, Divide, Sum, Divide, Subtract) and as users write it, a
// moving-average definition called twice from the outer one.

#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/MemoryDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/numeric/MissingValue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBars = 1000000;
constexpr double kMissing = foundation::kMissingValue;
constexpr int kFlat = 20000;
constexpr int kMovingAverage = 20001;
constexpr int kNested = 20002;

using engine::Primitive;

const std::vector<double>& Closes()
{
    static const std::vector<double> closes = [] {
        std::vector<double> v(kBars);
        double price = 100.0;
        std::uint32_t state = 12345;
        for (double& c : v) {
            state = state * 1664525u + 1013904223u;
            price *= 1.0 + ((state >> 8) / 16777216.0 - 0.5) * 0.02;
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

void RunEngine(CFunctionDefinition& d, std::vector<double>& out)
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

void RunHandLoop(std::vector<double>& out)
{
    const double* closes = Closes().data();
    for (int t = 0; t < kBars; ++t) {
        const double a = WindowMean(closes + t, t, 20);
        const double b = WindowMean(closes + t, t, 50);
        out[t] = a == kMissing || b == kMissing ? kMissing : a - b;
    }
}

void CheckSame(const std::vector<double>& engine, const std::vector<double>& hand, const char* form)
{
    for (int t = 0; t < kBars; ++t) {
        if (engine[t] != hand[t]) {
            std::fprintf(stderr, "%s formula differs from the hand loop at bar %d: %.17g vs %.17g\n", form, t,
                         engine[t], hand[t]);
            std::abort();
        }
    }
}

void SetNsPerBar(benchmark::State& state)
{
    state.counters["per_bar"] =
        benchmark::Counter(kBars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HandLoop(benchmark::State& state)
{
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunHandLoop(out);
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

// Both forms and the hand loop in one run, checked against each other, with the ratios.
void BM_RatioToHandLoop(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto flat = Prepared(kFlat);
    auto nested = Prepared(kNested);
    std::vector<double> hand(kBars), outFlat(kBars), outNested(kBars);
    RunHandLoop(hand);
    RunEngine(*flat, outFlat);
    RunEngine(*nested, outNested);
    CheckSame(outFlat, hand, "flat");
    CheckSame(outNested, hand, "nested");

    double handSeconds = 0, flatSeconds = 0, nestedSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        RunHandLoop(hand);
        auto t1 = Clock::now();
        RunEngine(*flat, outFlat);
        auto t2 = Clock::now();
        RunEngine(*nested, outNested);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(hand.data());
        benchmark::DoNotOptimize(outFlat.data());
        benchmark::DoNotOptimize(outNested.data());
        handSeconds += std::chrono::duration<double>(t1 - t0).count();
        flatSeconds += std::chrono::duration<double>(t2 - t1).count();
        nestedSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double bars = static_cast<double>(kBars) * state.iterations();
    state.counters["hand_ns_per_bar"] = handSeconds * 1e9 / bars;
    state.counters["flat_ns_per_bar"] = flatSeconds * 1e9 / bars;
    state.counters["nested_ns_per_bar"] = nestedSeconds * 1e9 / bars;
    state.counters["flat_ratio"] = flatSeconds / handSeconds;
    state.counters["nested_ratio"] = nestedSeconds / handSeconds;
}

} // namespace

BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, flat, kFlat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, nested, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioToHandLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Windows that slide bar by bar: the exact sum behind them, and formulas whose windows must give
// what a newest-to-oldest scan gives, after any history and after a restore.

#include "../FormulaHarness.h"

#include "engine/formula/ExactSum.h"
#include "engine/functions/MemoryFunctionStateStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>

using namespace formula_test;

namespace {

double SumOf(const std::vector<double>& values)
{
    engine::ExactSum sum;
    for (double v : values)
        sum.Add(v);
    return sum.Value();
}

} // namespace

TEST(ExactSum, RoundsTheExactSumOnce)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double expected;
    };
    const Case cases[] = {
        {"nothing", {}, 0.0},
        {"cancelling giants keep the small value", {1e100, 1.0, -1e100}, 1.0},
        {"below half the last bit", {1.0, 0x1p-60, 0x1p-60}, 1.0},
        {"a tie rounds to even", {1.0, 0x1p-53}, 1.0},
        {"past a tie rounds up", {1.0, 0x1p-53, 0x1p-80}, 1.0 + 0x1p-52},
        {"negative", {-3.5, 1.25}, -2.25},
        {"subnormals",
         {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
         2 * std::numeric_limits<double>::denorm_min()},
        {"far apart", {0x1p1000, 0x1p-1000, -0x1p1000}, 0x1p-1000},
        {"overflow", {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}, kInf},
        {"infinity", {1.0, kInf}, kInf},
        {"minus infinity", {1.0, -kInf}, -kInf},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(SumOf(c.values), c.expected)) << c.name << ": " << SumOf(c.values);
    EXPECT_TRUE(std::isnan(SumOf({kInf, -kInf})));
    EXPECT_TRUE(std::isnan(SumOf({1.0, std::numeric_limits<double>::quiet_NaN()})));
}

// The sum depends on the values only: any order, any values added and taken out again, and a
// move from the 128-bit integer to the chunks give the same bits.
TEST(ExactSum, DependsOnTheValuesOnly)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (double spread : {1.0, 1e3, 1e30}) {
        std::vector<double> values(200);
        for (double& v : values)
            v = unit(random) * std::pow(spread, unit(random));
        const double expected = SumOf(values);

        std::vector<double> shuffled = values;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        engine::ExactSum slid;
        slid.Add(1e-300); // moves the sum to the chunks when the spread is small
        for (double v : shuffled) {
            slid.Add(v);
            slid.Add(v * 1e12);
            (void)slid.Value();
            slid.Subtract(v * 1e12);
        }
        slid.Subtract(1e-300);
        EXPECT_TRUE(SameBits(slid.Value(), expected)) << spread;

        // Within the scan's own rounding of the same values.
        double scan = 0.0;
        double magnitude = 0.0;
        for (double v : values) {
            scan += v;
            magnitude += std::fabs(v);
        }
        EXPECT_LE(std::fabs(scan - expected), 1e-13 * magnitude) << spread;
    }
}

namespace {

constexpr int kBars = 400;

// Random bars with runs of equal values, zeros and a few missing values.
std::vector<std::vector<double>> MixedBars()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<std::vector<double>> bars;
    double price = 100.0;
    for (int t = 0; t < kBars; ++t) {
        const int p = pick(random);
        if (p < 3)
            bars.push_back({M});
        else if (p < 10)
            bars.push_back({0.0});
        else if (p < 30 && !bars.empty() && !foundation::IsMissing(bars.back()[0]))
            bars.push_back(bars.back());
        else {
            price *= 1.0 + (pick(random) - 49.5) / 1000.0;
            bars.push_back({std::round(price * 100.0) / 100.0});
        }
    }
    return bars;
}

// The newest-to-oldest scan of an n-bar window ending at bar t.
double Scan(const std::vector<std::vector<double>>& bars, int t, int n, Primitive p)
{
    const auto at = [&](int bar) { return bar >= 0 ? bars[bar][0] : M; }; // before the data: missing
    double sum = 0.0;
    double best = 0.0;
    int bestOffset = 0;
    for (int i = 0; i < n; ++i) {
        const double v = at(t - i);
        const bool truth = p == Primitive::BarsSinceTrue || p == Primitive::AnyTrue;
        if (foundation::IsMissing(v)) {
            if (p != Primitive::AnyTrue)
                return M;
            for (int j = i + 1; j < n; ++j)
                if (at(t - j) != 0.0 && !foundation::IsMissing(at(t - j)))
                    return 1.0;
            return M;
        }
        if (truth && v != 0.0)
            return p == Primitive::AnyTrue ? 1.0 : i;
        sum += v;
        const bool better = p == Primitive::Lowest || p == Primitive::BarsSinceLowest ? v < best : v > best;
        if (i == 0 || better) {
            best = v;
            bestOffset = i;
        }
    }
    switch (p) {
    case Primitive::Sum:
        return sum;
    case Primitive::Highest:
    case Primitive::Lowest:
        return best;
    case Primitive::BarsSinceHighest:
    case Primitive::BarsSinceLowest:
        return bestOffset;
    default:
        return 0.0; // no true value
    }
}

} // namespace

TEST(SlidingWindow, WindowsGiveWhatTheScanGives)
{
    const auto bars = MixedBars();
    for (Primitive p : {Primitive::Sum, Primitive::Highest, Primitive::Lowest, Primitive::BarsSinceHighest,
                        Primitive::BarsSinceLowest, Primitive::BarsSinceTrue, Primitive::AnyTrue}) {
        for (int n : {1, 9, 25}) {
            engine::MemoryDefinitionSource source;
            source.AddDefinition(Def(kDefinition, 1), {S(p, {In(1), C(n)})});
            CFunctionDefinition d;
            Prepare(d, source, kDefinition);
            ASSERT_NE(d.GetStep(1)->Window(), nullptr);
            const auto out = RunBars(d, bars);
            for (int t = 0; t < kBars; ++t) {
                const double expected = Scan(bars, t, n, p);
                if (p == Primitive::Sum)
                    EXPECT_TRUE(SameValue(expected, out[t]))
                        << engine::PrimitiveName(static_cast<int>(p)) << n << " " << t;
                else
                    EXPECT_EQ(out[t], expected) << engine::PrimitiveName(static_cast<int>(p)) << n << " " << t;
            }
        }
    }
}

// A column that a later step rewrites, or a step that recomputes its history, keeps scanning;
// a window over an earlier step's value slides.
TEST(SlidingWindow, OnlyColumnsThatStayPutSlide)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(
        Def(kDefinition, 1),
        {S(Primitive::Multiply, {In(1), C(2)}), S(Primitive::Sum, {StepValue(1), C(12)}),
         S(Primitive::Identity, {In(1)}, engine::kStepBufferProp), S(Primitive::Sum, {StepValue(3), C(12)}),
         S(Primitive::Sum, {In(1), C(12)}, engine::kStepBufferRecalc), S(Primitive::Highest, {StepValue(7), C(12)}),
         S(Primitive::Identity, {In(1)}), S(Primitive::Sum, {C(1), C(12)})});
    CFunctionDefinition d;
    Prepare(d, source, kDefinition);
    EXPECT_NE(d.GetStep(2)->Window(), nullptr);
    EXPECT_EQ(d.GetStep(4)->Window(), nullptr); // reads a propagated column
    EXPECT_EQ(d.GetStep(5)->Window(), nullptr); // recomputed every bar
    EXPECT_EQ(d.GetStep(6)->Window(), nullptr); // reads a step that comes later
    EXPECT_EQ(d.GetStep(8)->Window(), nullptr); // a constant

    const auto bars = MixedBars();
    for (int t = 0; t < kBars; ++t) {
        EXPECT_EQ(d.Evaluate(bars[t].data(), 1), 12.0);
        double expected = M;
        if (t >= 11) {
            expected = 0.0;
            for (int i = 0; i < 12 && !foundation::IsMissing(expected); ++i)
                expected = foundation::IsMissing(bars[t - i][0]) ? M : expected + bars[t - i][0] * 2;
        }
        EXPECT_TRUE(SameValue(expected, d.GetValueBuffer().Cell(2, 0))) << t;
    }
}

// Restored at any bar, a formula with sliding windows goes on bit for bit as the unbroken run;
// so does one cleared and run again.
TEST(SlidingWindow, RestoredRunsEqualTheUnbrokenRun)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20001, 2),
                         {S(Primitive::Sum, {In(1), In(2)}), S(Primitive::Divide, {StepValue(1), In(2)})});
    source.AddDefinition(
        Def(kDefinition, 1),
        {S(20001, {In(1), C(20)}), S(Primitive::Sum, {In(1), C(50)}), S(Primitive::Highest, {StepValue(1), C(30)}),
         S(Primitive::BarsSinceLowest, {In(1), C(40)}), S(Primitive::Subtract, {StepValue(1), StepValue(3)}),
         S(Primitive::Add, {StepValue(5), StepValue(2)}), S(Primitive::Add, {StepValue(6), StepValue(4)})});
    std::vector<std::vector<double>> bars;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> step(-0.02, 0.02);
    double price = 50.0;
    for (int t = 0; t < kBars; ++t)
        bars.push_back({price *= 1.0 + step(random)});

    CFunctionDefinition unbroken;
    Prepare(unbroken, source, kDefinition);
    const auto expected = RunBars(unbroken, bars);
    EXPECT_EQ(RunBars(unbroken, bars).back(), expected.back()); // ran on without a clear: another history
    unbroken.ClearState();
    EXPECT_EQ(RunBars(unbroken, bars), expected);

    for (int k : {60, 133, 257}) {
        CFunctionDefinition first;
        Prepare(first, source, kDefinition);
        RunBars(first, {bars.begin(), bars.begin() + k});
        engine::MemoryFunctionStateStore store;
        std::int32_t index = 0;
        ASSERT_TRUE(first.SaveState(store, 1, index, false));
        CFunctionDefinition second;
        Prepare(second, source, kDefinition);
        store.Rewind();
        ASSERT_TRUE(second.RestoreState(store));
        const auto rest = RunBars(second, {bars.begin() + k, bars.end()});
        for (int t = k; t < kBars; ++t)
            ASSERT_TRUE(SameBits(rest[t - k], expected[t])) << k << " " << t;
    }
}

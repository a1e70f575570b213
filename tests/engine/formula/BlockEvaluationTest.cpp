// Blocks of bars against single bars: a formula evaluated over blocks must give the bits of the
// bar-by-bar run, leave the same state behind, and go on from a restore taken in the middle of a
// block as the unbroken run does.

#include "../FormulaHarness.h"

#include "engine/functions/MemoryFunctionStateStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <utility>

using namespace formula_test;

namespace {

constexpr int kDefinition = 20000;
constexpr int kMovingAverage = 20001;
constexpr int kInputs = 3;
// Longer than one block, so that runs cross the blocks' seams.
constexpr int kBars = CFunctionDefinition::kBlockBars + 300;

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Three inputs per bar: a price with missing values, zeros and repeats (and, when asked, a few
// values no exact sum keeps: infinities, NaN, subnormal and huge values), a small whole number
// that serves as a window or a count, and the bar's date.
std::vector<double> Inputs(std::uint32_t seed, bool oddValues)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 999);
    std::vector<double> rows;
    double price = 100.0;
    double date = 45000.0;
    for (int t = 0; t < kBars; ++t) {
        const int p = pick(random);
        double value;
        if (p < 15)
            value = M;
        else if (p < 40)
            value = 0.0;
        else if (oddValues && p < 44)
            value = std::array{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                               5e-320, 1e300}[p - 40];
        else {
            price *= 1.0 + (pick(random) - 499.5) / 20000.0;
            value = std::round(price * 100.0) / 100.0;
        }
        rows.push_back(value);
        rows.push_back(pick(random) < 950 ? 12.0 : pick(random) % 30 - 3);
        rows.push_back(date += 1.0 + pick(random) % 3);
    }
    return rows;
}

// The bar-by-bar run: the values and the state left behind.
struct Run {
    std::vector<double> values;
    std::vector<double> state;
};

std::vector<double> State(CFunctionDefinition& d)
{
    engine::MemoryFunctionStateStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(d.SaveState(store, 1, index, false));
    std::vector<double> values;
    for (const auto& row : store.Rows())
        values.push_back(row.value);
    return values;
}

Run BarByBar(CFunctionDefinition& d, const std::vector<double>& rows, int stride)
{
    d.ClearState();
    d.SetRandomSeed(7);
    Run run;
    for (int t = 0; t < kBars; ++t)
        run.values.push_back(d.Evaluate(rows.data() + static_cast<long long>(t) * stride, stride));
    run.state = State(d);
    return run;
}

// Blocks of the given lengths in turn, from bar first on.
void Blocks(CFunctionDefinition& d, const std::vector<double>& rows, int stride, int first, int last,
            const std::vector<int>& lengths, std::vector<double>& values)
{
    int t = first;
    for (std::size_t i = 0; t < last; ++i) {
        const int n = std::min(lengths[i % lengths.size()], last - t);
        d.EvaluateBlock(rows.data() + static_cast<long long>(t) * stride, stride, stride, n, values.data() + t);
        t += n;
    }
}

::testing::AssertionResult SameRun(const std::vector<double>& expected, const std::vector<double>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " values against " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!SameBits(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "at " << i << ": " << expected[i] << " against " << actual[i];
    return ::testing::AssertionSuccess();
}

// Blocks of several lengths (one bar, a few, more than one block at a time), a restore from the
// state saved in the middle of a block, each against the bar-by-bar run.
void CheckBlocks(engine::FunctionDefinitionSource& source, int id, const std::vector<double>& rows, int stride,
                 std::mt19937& random, const std::string& label)
{
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, id)) << label;
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d))) << label;
    const Run expected = BarByBar(d, rows, stride);

    std::uniform_int_distribution<int> length(1, CFunctionDefinition::kBlockBars + 100);
    for (const std::vector<int>& lengths : {std::vector<int>{kBars}, std::vector<int>{1, 7, 300},
                                            std::vector<int>{length(random), length(random), length(random)}}) {
        d.ClearState();
        d.SetRandomSeed(7);
        std::vector<double> values(kBars);
        Blocks(d, rows, stride, 0, kBars, lengths, values);
        ASSERT_TRUE(SameRun(expected.values, values)) << label << ", blocks of " << lengths[0];
        ASSERT_TRUE(SameRun(expected.state, State(d))) << label << ", state after blocks of " << lengths[0];
    }

    // Saved after bar k, inside what the first run took as one block, and restored into a fresh
    // object that goes on in blocks.
    const int k = std::uniform_int_distribution<int>(1, kBars - 1)(random);
    d.ClearState();
    d.SetRandomSeed(7);
    std::vector<double> values(kBars);
    Blocks(d, rows, stride, 0, k, {kBars}, values);
    engine::MemoryFunctionStateStore store;
    std::int32_t index = 0;
    ASSERT_TRUE(d.SaveState(store, 1, index, false));
    CFunctionDefinition restored;
    ASSERT_TRUE(restored.Load(source, id));
    ASSERT_TRUE(restored.ComputeLags(SeriesSetup(restored)));
    store.Rewind();
    ASSERT_TRUE(restored.RestoreState(store)) << label;
    restored.SetRandomSeed(7);
    Blocks(restored, rows, stride, k, kBars, {length(random)}, values);
    // The random primitive's generator is reseeded, so its values differ after the restore.
    if (!d.IsSelfContained())
        return;
    ASSERT_TRUE(SameRun(expected.values, values)) << label << ", restored after bar " << k;
    ASSERT_TRUE(SameRun(expected.state, State(restored))) << label << ", state after the restore at " << k;
}

// One step of a random primitive on random arguments: the definition's inputs, earlier steps
// (now and then a later one or the step itself), windows and counts as constants.
engine::MemoryDefinitionSource::Step RandomStep(std::mt19937& random, int order, bool nested)
{
    std::uniform_int_distribution<int> pick(0, 99);
    const auto argument = [&]() -> Arg {
        const int p = pick(random);
        if (p < 35)
            return In(1 + pick(random) % kInputs);
        if (p < 70 && order > 1)
            return StepValue(1 + pick(random) % (order - 1));
        if (p < 73)
            return StepValue(order + pick(random) % 2); // itself or the next step
        if (p < 90)
            return C(std::array{1.0, 3.0, 9.0, 12.0, 20.0, 0.0, -2.0, 2.5}[pick(random) % 8]);
        return In(2);
    };
    if (nested && pick(random) < 15)
        return S(kMovingAverage, {argument(), C(std::array{5.0, 10.0, 20.0}[pick(random) % 3])});
    const int id = pick(random) % kPrimitiveFunctionCount;
    std::vector<Arg> args;
    for (int i = 0; i < 3; ++i)
        args.push_back(argument());
    // The window and count primitives take their length from a constant mostly, as users write them.
    if (engine::GetPrimitiveExtentRule(id).position > 0 && pick(random) < 70)
        args[engine::GetPrimitiveExtentRule(id).position - 1] = C(1 + pick(random) % 25);
    const int flags = pick(random) < 3 ? engine::kStepBufferProp : pick(random) < 3 ? engine::kStepBufferRecalc : 0;
    return S(static_cast<Primitive>(id), args, flags);
}

void AddMovingAverage(engine::MemoryDefinitionSource& source)
{
    source.AddDefinition(Def(kMovingAverage, 2),
                         {S(Primitive::Sum, {In(1), In(2)}), S(Primitive::Divide, {StepValue(1), In(2)})});
}

} // namespace

// Every primitive as a one-step formula over the three inputs, over fixed windows and counts, and
// over a window that changes from bar to bar.
TEST(BlockEvaluation, EveryPrimitiveGivesTheBitsOfSingleBars)
{
    std::mt19937 random(5);
    for (bool oddValues : {false, true}) {
        const std::vector<double> rows = Inputs(oddValues ? 2 : 1, oddValues);
        for (int id = 0; id < kPrimitiveFunctionCount; ++id) {
            for (const std::vector<Arg>& args :
                 {std::vector<Arg>{In(1), In(2), In(3)}, std::vector<Arg>{In(1), C(12), C(20)},
                  std::vector<Arg>{In(1), C(3), C(5)}, std::vector<Arg>{C(2), In(2), In(1)}}) {
                engine::MemoryDefinitionSource source;
                source.AddDefinition(
                    Def(kDefinition, kInputs - 1, engine::kDefinitionFunction, engine::kDefinitionHasDate),
                    {S(Primitive::Multiply, {In(1), C(1.5)}),
                     S(static_cast<Primitive>(id), {args[0], args[1], args[2]}),
                     S(Primitive::Add, {StepValue(2), C(0)})});
                CheckBlocks(source, kDefinition, rows, kInputs, random,
                            std::string(engine::PrimitiveName(id)) + (oddValues ? " with odd values" : ""));
            }
        }
    }
}

TEST(BlockEvaluation, RandomFormulasGiveTheBitsOfSingleBars)
{
    std::mt19937 random(17);
    int blocked = 0;
    for (int formula = 0; formula < 400; ++formula) {
        engine::MemoryDefinitionSource source;
        AddMovingAverage(source);
        std::vector<engine::MemoryDefinitionSource::Step> steps;
        const int count = 2 + formula % 7;
        for (int order = 1; order <= count; ++order)
            steps.push_back(RandomStep(random, order, true));
        const short kind = formula % 10 == 9 ? engine::kDefinitionEntryExitSystem : engine::kDefinitionFunction;
        source.AddDefinition(Def(kDefinition, kInputs - 1, kind, engine::kDefinitionHasDate), steps);
        CFunctionDefinition probe;
        if (!probe.Load(source, kDefinition) || !probe.ComputeLags(SeriesSetup(probe)))
            continue; // a window from another step's value
        blocked += probe.EvaluatesBlocks() ? 1 : 0;
        CheckBlocks(source, kDefinition, Inputs(100 + formula, formula % 3 == 0), kInputs, random,
                    "formula " + std::to_string(formula));
    }
    EXPECT_GT(blocked, 80); // most of them run in blocks, not only bar by bar
}

// What runs in blocks: moving averages flat and nested; not what reads the formula's own output,
// draws random numbers or rewrites history.
TEST(BlockEvaluation, WhichFormulasRunInBlocks)
{
    engine::MemoryDefinitionSource source;
    AddMovingAverage(source);
    struct Case {
        const char* label;
        std::vector<engine::MemoryDefinitionSource::Step> steps;
        bool blocks;
    };
    const std::vector<Case> cases = {
        {"flat moving averages",
         {S(Primitive::Sum, {In(1), C(20)}), S(Primitive::Divide, {StepValue(1), C(20)}),
          S(Primitive::Sum, {In(1), C(50)}), S(Primitive::Divide, {StepValue(3), C(50)}),
          S(Primitive::Subtract, {StepValue(2), StepValue(4)})},
         true},
        {"nested moving averages",
         {S(kMovingAverage, {In(1), C(20)}), S(kMovingAverage, {In(1), C(50)}),
          S(Primitive::Subtract, {StepValue(1), StepValue(2)})},
         true},
        {"value of a step bars ago",
         {S(Primitive::Negate, {In(1)}), S(Primitive::ValueBarsAgo, {StepValue(1), C(3)})},
         true},
        {"value of a step a varying count of bars ago",
         {S(Primitive::Negate, {In(1)}), S(Primitive::ValueBarsAgo, {StepValue(1), In(1)})},
         false},
        {"own output", {S(Primitive::PreviousRuleOutput, {C(1)}), S(Primitive::Add, {StepValue(1), In(1)})}, false},
        {"random numbers", {S(Primitive::RandomUnit, {})}, false},
        {"a later step", {S(Primitive::Add, {StepValue(2), In(1)}), S(Primitive::Negate, {In(1)})}, false},
        {"propagated", {S(Primitive::Negate, {In(1)}, engine::kStepBufferProp)}, false},
    };
    for (const Case& c : cases) {
        source.AddDefinition(Def(kDefinition, 1), c.steps);
        CFunctionDefinition d;
        Prepare(d, source, kDefinition);
        EXPECT_EQ(d.EvaluatesBlocks(), c.blocks) << c.label;
    }
}

// The exact window sums over blocks, by the wide loops where the processor has them and by the
// portable ones, on columns without missing values (the running totals) and with them: prices in
// cents, values of very different sizes, signs and zeros, and values too widely spread to be held
// as whole numbers (those run bar by bar). Windows around and off the eight-value groups. A sum
// alone on its column, and sums of different windows over one column (an input, a step's values),
// which take their window sums from the same whole-number totals.
TEST(BlockEvaluation, ExactBlockSumsGiveTheBitsOfSingleBarsOnBothLoops)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::vector<std::pair<const char*, std::function<double(int)>>> columns = {
        {"cents",
         [&](int t) { return std::round((100.0 + 30.0 * std::sin(t * 0.01) + unit(random)) * 100.0) / 100.0; }},
        {"sizes", [&](int t) { return std::ldexp(std::round(unit(random) * 1e6), t % 40 - 20); }},
        {"signs", [&](int t) { return t % 5 == 0 ? 0.0 : std::round((unit(random) - 0.5) * 2e4) / 64.0; }},
        {"missing", [&](int t) { return t % 700 == 11 ? M : std::round(unit(random) * 1e5) / 100.0; }},
        {"spread", [&](int t) { return t % 97 == 3 ? 1e300 : unit(random); }},
    };
    for (const auto& [name, value] : columns) {
        std::vector<double> rows;
        for (int t = 0; t < kBars; ++t) {
            rows.push_back(value(t));
            rows.push_back(12.0);
            rows.push_back(45000.0 + t);
        }
        for (int window : {9, 20, 50, 333}) {
            const std::vector<std::pair<const char*, std::vector<engine::MemoryDefinitionSource::Step>>> formulas = {
                {"alone",
                 {S(Primitive::Sum, {In(1), C(window)}), S(kMovingAverage, {In(1), C(window + 1)}),
                  S(Primitive::Subtract, {StepValue(1), StepValue(2)})}},
                {"shared",
                 {S(Primitive::Sum, {In(1), C(window)}), S(Primitive::Sum, {In(1), C(2 * window + 5)}),
                  S(Primitive::Subtract, {StepValue(1), StepValue(2)}), S(Primitive::Multiply, {In(1), C(3)}),
                  S(Primitive::Sum, {StepValue(4), C(window + 2)}), S(Primitive::Sum, {In(1), C(window + 1)}),
                  S(Primitive::Sum, {StepValue(4), C(window)}), S(Primitive::Sum, {In(1), C(3)}),
                  S(Primitive::Add, {StepValue(5), StepValue(7)}), S(Primitive::Add, {StepValue(6), StepValue(8)}),
                  S(Primitive::Add, {StepValue(9), StepValue(10)}), S(Primitive::Add, {StepValue(3), StepValue(11)})}},
            };
            for (const auto& [form, steps] : formulas) {
                engine::MemoryDefinitionSource source;
                AddMovingAverage(source);
                source.AddDefinition(
                    Def(kDefinition, kInputs - 1, engine::kDefinitionFunction, engine::kDefinitionHasDate), steps);
                for (bool wide : {true, false}) {
                    engine::EnableWideBlockSums(wide);
                    CheckBlocks(source, kDefinition, rows, kInputs, random,
                                std::string(name) + ", " + form + ", window " + std::to_string(window) +
                                    (wide ? ", wide" : ""));
                }
            }
        }
    }
    engine::EnableWideBlockSums(true);
}

// Composite definitions: extents, the step walk (references, buffers, entry/exit mapping), nested
// definitions, a formula's own previous output, and the saved state.

#include "FormulaHarness.h"

#include "engine/functions/MemoryFunctionStateStore.h"
#include "engine/formula/RandomGenerator.h"
#include "foundation/time/ExchangeInfo.h"

#include <cmath>

using namespace formula_test;

namespace {

// A made-up price series with a little of everything: trends, reversals, fractions.
std::vector<std::vector<double>> Prices(int n)
{
    // The series depends on the index alone, so every run and every call gives the same prices,
    // starting at 100 for bar 0.
    std::vector<std::vector<double>> bars;
    for (int i = 0; i < n; ++i)
        bars.push_back({100.0 + 10.0 * std::sin(i * 0.3) + 0.37 * i});
    return bars;
}

// Sum(in1, in2) / in2: the moving average as users define it.
void AddMovingAverage(engine::MemoryDefinitionSource& source, int id)
{
    // The window is an input of the definition and not a fixed number, so a caller that passes a
    // constant such as C(3) decides how far back the sum reaches.
    source.AddDefinition(Def(id, 2), {S(Primitive::Sum, {In(1), In(2)}), S(Primitive::Divide, {StepValue(1), In(2)})});
}

// Independent reference for the definition above. It gives the missing value until n bars exist:
// with n = 3 the first average appears on bar 2.
double MovingAverage(const std::vector<std::vector<double>>& bars, int t, int n)
{
    if (t + 1 < n)
        return M;
    double sum = 0.0;
    // The sum runs from the newest bar back. Results are compared exactly, so the order of the
    // additions matters for rounding.
    for (int i = 0; i < n; ++i)
        sum += bars[t - i][0];
    return sum / n;
}

} // namespace

TEST(Definition, PrimitiveDefinitionEvaluatesLikeThePrimitive)
{
    engine::MemoryDefinitionSource source;
    // A primitive's own definition is added without steps. Loading it builds a single step that
    // performs the primitive and passes the definition's inputs straight through, input 1 to input
    // 1 and input 2 to input 2.
    source.AddDefinition(Def(static_cast<int>(Primitive::Sum), 2));
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, static_cast<int>(Primitive::Sum)));
    ASSERT_EQ(d.GetStepCount(), 1);
    EXPECT_EQ(d.GetStep(1)->GetInputSource(1), 1);
    EXPECT_EQ(d.GetStep(1)->GetInputSource(2), 2);

    CNumericVector setup(3);
    setup[1] = 3; // the window is a constant input
    ASSERT_TRUE(d.ComputeLags(setup));
    // A sum over 3 bars needs the current bar and 2 older ones.
    EXPECT_EQ(d.GetLag(), 2);
    const std::vector<double> out = RunBars(d, {{1, 3}, {2, 3}, {3, 3}, {4, 3}});
    // The first two bars lack a full window; then 1 + 2 + 3 = 6 and 2 + 3 + 4 = 9.
    EXPECT_EQ(out, (std::vector<double>{M, M, 6, 9}));

    // ID 0 is no definition to wrap.
    source.AddDefinition(Def(0, 0));
    CFunctionDefinition zero;
    EXPECT_FALSE(zero.Load(source, 0));
}

TEST(Definition, IdenticalStepsAreComputedOnce)
{
    engine::MemoryDefinitionSource source;
    // Step 2 repeats step 1 exactly. Step 3 differs only in a constant and step 4 only in its
    // flags, and either difference is enough to have a step computed on its own.
    source.AddDefinition(Def(20000, 1), {
                                            S(Primitive::Sum, {In(1), C(3)}),
                                            S(Primitive::Sum, {In(1), C(3)}),
                                            S(Primitive::Sum, {In(1), C(2)}),
                                            S(Primitive::Sum, {In(1), C(3)}, engine::kStepBufferProp),
                                            S(Primitive::Subtract, {StepValue(1), StepValue(2)}),
                                        });
    CFunctionDefinition d;
    Prepare(d, source, 20000);
    EXPECT_EQ(d.GetStep(1)->GetReferenceOrder(), 0);
    EXPECT_EQ(d.GetStep(2)->GetReferenceOrder(), 1);
    EXPECT_EQ(d.GetStep(3)->GetReferenceOrder(), 0); // another constant
    EXPECT_EQ(d.GetStep(4)->GetReferenceOrder(), 0); // other flags
    // A step that refers to another still reports that step's lag, so the extents do not depend on
    // which of the two is looked at.
    EXPECT_EQ(d.GetStep(2)->GetLag(), d.GetStep(1)->GetLag());

    const std::vector<double> out = RunBars(d, Column({1, 2, 3, 4}));
    EXPECT_EQ(out.back(), 0.0);
    const engine::ValueRing& ring = d.GetValueBuffer();
    // Column 0 holds the input and the steps follow from column 1. Both columns hold 2 + 3 + 4 =
    // 9, so the repeated step gets the value in its own column too, where later steps read it.
    EXPECT_EQ(ring.Cell(1, 0), 9.0);
    EXPECT_EQ(ring.Cell(2, 0), 9.0);
}

TEST(Definition, EntryExitSystemsMapHalfSignals)
{
    struct Case {
        short kind;
        double value;
        int flags;
        double expected;
    };
    // Only exactly half a signal is mapped, 0.5 to 0.3 and -0.5 to -0.3, and only in an entry/exit
    // system. Other values and the missing value pass unchanged, as does a half signal from a step
    // flagged for buffer recalculation.
    const Case cases[] = {
        {engine::kDefinitionEntryExitSystem, 0.5, 0, 0.3},
        {engine::kDefinitionEntryExitSystem, -0.5, 0, -0.3},
        {engine::kDefinitionEntryExitSystem, 0.4, 0, 0.4},
        {engine::kDefinitionEntryExitSystem, 1, 0, 1},
        {engine::kDefinitionEntryExitSystem, M, 0, M},
        {engine::kDefinitionFunction, 0.5, 0, 0.5},
        {engine::kDefinitionEntryExitSystem, 0.5, engine::kStepBufferRecalc, 0.5},
    };
    for (const Case& c : cases) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 1, c.kind), {S(Primitive::Identity, {In(1)}, c.flags)});
        CFunctionDefinition d;
        Prepare(d, source, 20000);
        EXPECT_TRUE(SameValue(c.expected, d.Evaluate(&c.value, 1))) << c.kind << " " << c.value;
    }
}

TEST(Definition, Extents)
{
    struct Case {
        const char* label;
        std::vector<engine::MemoryDefinitionSource::Step> steps;
        int lag;
        int lead;
        int depth;
    };
    // Lag and lead add up along a chain of steps, while depth is the farthest row that a single
    // step has to read. Highest over 5 and then Sum over 3 gives a lag of 5 + 2 = 7, but a depth
    // of only 5, since each window reads its own source column. After a lead of 2, the same sum
    // works on rows 2 to 4, hence a depth of 4.
    const std::vector<Case> cases = {
        {"no window", {S(Primitive::Add, {In(1), In(2)})}, 0, 0, 0},
        {"window", {S(Primitive::Highest, {In(1), C(5)})}, 5, 0, 5},
        {"window less one", {S(Primitive::Sum, {In(1), C(20)})}, 19, 0, 19},
        {"window from a series input", {S(Primitive::Sum, {In(1), In(2)})}, 0, 0, 0},
        {"window from a constant input", {S(Primitive::Highest, {In(1), In(3)})}, 10, 0, 10},
        {"window of a window",
         {S(Primitive::Highest, {In(1), C(5)}), S(Primitive::Sum, {StepValue(1), C(3)})},
         7,
         0,
         5},
        {"lead", {S(Primitive::ValueBarsAhead, {In(1), C(2)})}, 0, 2, 2},
        {"window after a lead",
         {S(Primitive::ValueBarsAhead, {In(1), C(2)}), S(Primitive::Sum, {StepValue(1), C(3)})},
         2,
         2,
         4},
        {"variable window", {S(Primitive::SumVariable, {In(1), In(2), C(8)})}, 7, 0, 7},
        {"variable lead", {S(Primitive::ValueBarsAheadVariable, {In(1), In(2), C(4)})}, 0, 4, 4},
        {"own output", {S(Primitive::PreviousRuleOutput, {C(3)}), S(Primitive::Add, {In(1), StepValue(1)})}, 3, 0, 3},
    };
    for (const Case& c : cases) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 3), c.steps);
        CFunctionDefinition d;
        ASSERT_TRUE(d.Load(source, 20000)) << c.label;
        CNumericVector setup(4);
        // The vector counts from 0. The other inputs stay unset and count as series, which is why
        // a window taken from input 2 adds no lag in the table above.
        setup[2] = 10; // input 3 is a constant
        ASSERT_TRUE(d.ComputeLags(setup)) << c.label;
        EXPECT_EQ(d.GetLag(), c.lag) << c.label;
        EXPECT_EQ(d.GetLead(), c.lead) << c.label;
        EXPECT_EQ(d.GetDepth(), c.depth) << c.label;
        // The buffer keeps the current row and as many older rows as the depth.
        EXPECT_EQ(d.GetValueBuffer().Rows(), c.depth + 1) << c.label;
        // The three inputs take the first columns, followed by one column for each step.
        EXPECT_EQ(d.GetValueBuffer().Columns(), 3 + static_cast<int>(c.steps.size())) << c.label;
    }
}

TEST(Definition, ExtentsThatCannotBeWorkedOut)
{
    struct Case {
        const char* label;
        std::vector<engine::MemoryDefinitionSource::Step> steps;
    };
    // A window or lead must be known before the first bar, so one computed by a step cannot be
    // used. The chained windows need 30000 + 30000 = 60000 bars together, so the limit applies to
    // the sum and not just to each step.
    const std::vector<Case> cases = {
        {"window from a step", {S(Primitive::Add, {In(1), C(1)}), S(Primitive::Sum, {In(1), StepValue(1)})}},
        {"window from an input beyond the set-up values", {S(Primitive::Sum, {In(1), In(7)})}},
        {"lead from a step", {S(Primitive::Add, {In(1), C(1)}), S(Primitive::ValueBarsAhead, {In(1), StepValue(1)})}},
        {"window longer than the buffer can be", {S(Primitive::Highest, {In(1), C(40000)})}},
        {"windows adding up beyond the buffer",
         {S(Primitive::Highest, {In(1), C(30000)}), S(Primitive::Highest, {StepValue(1), C(30000)})}},
        {"NaN window", {S(Primitive::Highest, {In(1), C(std::nan(""))})}},
    };
    for (const Case& c : cases) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 2), c.steps);
        CFunctionDefinition d;
        // Loading has to succeed, so that the failure below is known to come from working out the
        // extents.
        ASSERT_TRUE(d.Load(source, 20000)) << c.label;
        EXPECT_FALSE(d.ComputeLags(SeriesSetup(d))) << c.label;
    }
}

TEST(Definition, LookAheadReturnsTheCurrentInputForAnEarlierBar)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20001, 1), {S(Primitive::ValueBarsAhead, {In(1), C(2)})});
    // The same formula called from another one, and a window over its values.
    source.AddDefinition(Def(20002, 1), {S(20001, {In(1)})});
    // This sum runs over a nested look-ahead and the next one over a direct look-ahead. The two
    // must agree on every bar, which needs the caller to shift its window by the lead of the
    // definition it calls.
    source.AddDefinition(Def(20003, 1), {S(20001, {In(1)}), S(Primitive::Sum, {StepValue(1), C(2)})});
    source.AddDefinition(Def(20004, 1),
                         {S(Primitive::ValueBarsAhead, {In(1), C(2)}), S(Primitive::Sum, {StepValue(1), C(2)})});

    const auto bars = Column({10, 20, 30, 40, 50});
    CFunctionDefinition direct, nested, nestedSum, directSum;
    Prepare(direct, source, 20001);
    Prepare(nested, source, 20002);
    Prepare(nestedSum, source, 20003);
    Prepare(directSum, source, 20004);
    // With a lead of 2 an evaluation stands for the bar two back, whose value two bars ahead is
    // the current input. That is why even the first bar gives a result. The calling definition
    // takes over the same lead.
    EXPECT_EQ(direct.GetLead(), 2);
    EXPECT_EQ(nested.GetLead(), 2);

    // Each evaluation gives the value of the bar two back: the current input.
    EXPECT_EQ(RunBars(direct, bars), (std::vector<double>{10, 20, 30, 40, 50}));
    // Calling it through another definition changes nothing.
    EXPECT_EQ(RunBars(nested, bars), (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(RunBars(nestedSum, bars), RunBars(directSum, bars));
}

TEST(Definition, AlertsAlwaysReadTheDate)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 1, engine::kDefinitionAlert), {S(Primitive::Identity, {In(1)})});
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, 20000));
    // Loading alone does not ask for the date, since no step reads it; ComputeLags adds it because
    // of the definition's kind.
    EXPECT_FALSE(d.UsesDateInput());
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
    EXPECT_TRUE(d.UsesDateInput());
    // Identity needs no history of its own, so the older row is there because the definition is an
    // alert.
    EXPECT_GE(d.GetDepth(), 1);
    EXPECT_EQ(d.GetValueBuffer().Columns(), 3); // input, date, step
    // The date follows the inputs in the bar, here at index 1, which is also its column in the
    // buffer.
    const double bar[] = {5.0, 45000.0};
    EXPECT_EQ(d.Evaluate(bar, 2), 5.0);
    EXPECT_EQ(d.GetValueBuffer().Cell(1, 0), 45000.0);
}

TEST(Definition, NestedDefinitionsCompute)
{
    engine::MemoryDefinitionSource source;
    AddMovingAverage(source, 20001);
    source.AddDefinition(Def(20002, 1), {S(20001, {In(1), C(3)}), S(20001, {In(1), C(5)}),
                                         S(Primitive::Subtract, {StepValue(1), StepValue(2)})});
    CFunctionDefinition d;
    Prepare(d, source, 20002);
    // The window of 5 reaches 4 bars back and the window of 3 only 2; the larger one decides.
    EXPECT_EQ(d.GetLag(), 4);
    ASSERT_NE(d.GetStep(1)->GetNestedDefinition(), nullptr);
    // The nested definition keeps a link back to the step that calls it, so each calling step
    // needs a nested definition of its own.
    EXPECT_EQ(d.GetStep(1)->GetNestedDefinition()->GetCallingStep(), d.GetStep(1));
    EXPECT_EQ(d.GetStep(2)->GetReferenceOrder(), 0); // another window

    const auto bars = Prices(40);
    const std::vector<double> out = RunBars(d, bars);
    for (int t = 0; t < 40; ++t) {
        const double a = MovingAverage(bars, t, 3);
        const double b = MovingAverage(bars, t, 5);
        // Either average being missing makes the difference missing, so the first result appears
        // on bar 4, when the longer window is full.
        EXPECT_EQ(out[t], foundation::IsMissing(a) || foundation::IsMissing(b) ? M : a - b) << t;
    }
}

TEST(Definition, CallsThatCannotLoad)
{
    engine::MemoryDefinitionSource source;
    AddMovingAverage(source, 20001);
    source.AddDefinition(Def(20002, 1), {S(20001, {In(1), C(3), C(4)})}); // more inputs than it takes
    source.AddDefinition(Def(20003, 1), {S(29999, {In(1)})});             // no such definition
    source.AddDefinition(Def(20004, 1), {S(20004, {In(1)})});             // calls itself
    source.AddDefinition(Def(20005, 1), {S(20006, {In(1)})});             // calls one that calls it
    source.AddDefinition(Def(20006, 1), {S(20005, {In(1)})});
    // ID 29998 was never added, so it fails at the top level, while 20003 fails on the unknown
    // definition that its step calls. 20005 goes through 20006 and back to itself, a cycle that
    // comparing a definition with its direct caller would not find.
    for (int id : {20002, 20003, 20004, 20005, 29998}) {
        CFunctionDefinition d;
        EXPECT_FALSE(d.Load(source, id)) << id;
        EXPECT_TRUE(d.IsFailed()) << id;
        // A failed load must also stop the next stage, and SeriesSetup is called here on a
        // definition that did not load.
        EXPECT_FALSE(d.ComputeLags(SeriesSetup(d))) << id;
    }
}

TEST(Definition, OwnPreviousOutput)
{
    // Each case is a running sum of the input, reached through a different walk.
    engine::MemoryDefinitionSource source;
    // The formula reads its own output one bar back (0 on the first bar).
    source.AddDefinition(Def(20001, 1),
                         {S(Primitive::PreviousRuleOutput, {C(1)}), S(Primitive::Add, {In(1), StepValue(1)})});
    // A rule reads the output of the formula that calls it.
    source.AddDefinition(Def(20002, 1, engine::kDefinitionRule),
                         {S(Primitive::PreviousRuleOutput, {C(1)}), S(Primitive::Add, {In(1), StepValue(1)})});
    // The wrapper has no step that reads its own output; the read sits in the rule it calls but is
    // aimed at the wrapper's result.
    source.AddDefinition(Def(20003, 1), {S(20002, {In(1)})});
    // A rule inside an entry/exit system reads the system's output.
    source.AddDefinition(Def(20004, 1, engine::kDefinitionRule),
                         {S(Primitive::PreviousSystemOutput, {C(1)}), S(Primitive::Add, {In(1), StepValue(1)})});
    source.AddDefinition(Def(20005, 1, engine::kDefinitionEntryExitSystem), {S(20004, {In(1)})});
    // The variable form within its maximum.
    source.AddDefinition(Def(20006, 1), {S(Primitive::PreviousRuleOutputVariable, {C(1), C(2)}),
                                         S(Primitive::Add, {In(1), StepValue(1)})});
    // A function inside a function reads its own output, not its caller's.
    source.AddDefinition(Def(20007, 1), {S(20001, {In(1)})});

    struct Case {
        int id;
        // The answer expected when only reads of this definition's own output count. It is false
        // for 20007, where the function it calls keeps the running sum to itself.
        bool ruleLevel;
    };
    for (const Case c :
         {Case{20001, true}, Case{20003, true}, Case{20005, true}, Case{20006, true}, Case{20007, false}}) {
        CFunctionDefinition d;
        Prepare(d, source, c.id);
        // With false the question includes reads that stay inside nested functions, so it holds
        // for all five cases.
        EXPECT_TRUE(d.UsesOwnPreviousValues(false)) << c.id;
        EXPECT_EQ(d.UsesOwnPreviousValues(true), c.ruleLevel) << c.id;
        if (c.ruleLevel) { // the output's history is kept where it is read
            EXPECT_GE(d.GetDepth(), 1) << c.id;
        }
        // Every bar adds the input to the previous result: 0 + 1 = 1, 1 + 2 = 3, 3 + 3 = 6, 6 + 4
        // = 10.
        EXPECT_EQ(RunBars(d, Column({1, 2, 3, 4})), (std::vector<double>{1, 3, 6, 10})) << c.id;
    }
    // A formula without them.
    source.AddDefinition(Def(20008, 1), {S(Primitive::Add, {In(1), C(1)})});
    CFunctionDefinition plain;
    Prepare(plain, source, 20008);
    EXPECT_FALSE(plain.UsesOwnPreviousValues(false));
}

TEST(Definition, OwnPreviousOutputEdges)
{
    struct Case {
        const char* label;
        engine::MemoryDefinitionSource::Step first;
        std::vector<double> expected;
    };
    // An output from before the first bar counts as 0, so two bars back gives 0 + 1, 0 + 2, 1 + 3
    // = 4 and 2 + 4 = 6. A count that is below 1, over its maximum or missing gives the missing
    // value instead, which the addition passes on. Outside a system, the system variant reads the
    // formula's own output.
    const std::vector<Case> cases = {
        {"two bars back", S(Primitive::PreviousRuleOutput, {C(2)}), {1, 2, 4, 6}},
        {"count below 1", S(Primitive::PreviousRuleOutput, {C(0.5)}), {M, M, M, M}},
        {"variable over its maximum", S(Primitive::PreviousRuleOutputVariable, {C(3), C(2)}), {M, M, M, M}},
        {"variable with a missing count", S(Primitive::PreviousRuleOutputVariable, {In(2), C(2)}), {M, M, M, M}},
        {"system variant outside a system", S(Primitive::PreviousSystemOutputVariable, {C(1), C(1)}), {1, 3, 6, 10}},
    };
    for (const Case& c : cases) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 2), {c.first, S(Primitive::Add, {In(1), StepValue(1)})});
        CFunctionDefinition d;
        Prepare(d, source, 20000);
        // The second input is missing on every bar; only the case that takes its count from input
        // 2 reads it.
        const std::vector<double> out = RunBars(d, {{1, M}, {2, M}, {3, M}, {4, M}});
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(SameValue(c.expected[i], out[i])) << c.label << " bar " << i;
    }
}

TEST(Definition, BufferPropagationWritesEveryOlderRow)
{
    // The braces turn the flag into an int, because the elements of the list must all have one
    // type.
    for (const int flags : {0, int{engine::kStepBufferProp}}) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 1),
                             {S(Primitive::Identity, {In(1)}, flags), S(Primitive::Sum, {StepValue(1), C(3)})});
        CFunctionDefinition d;
        Prepare(d, source, 20000);
        // With the flag, step 1 writes its value into the older rows as well, so the window sees 3
        // + 3 + 3 = 9 instead of 1 + 2 + 3 = 6.
        const std::vector<double> out = RunBars(d, Column({1, 2, 3}));
        // Propagated, the newest value fills the whole window.
        EXPECT_EQ(out.back(), flags ? 9.0 : 6.0);
        if (flags) {
            // The first bar already has a full window of propagated values, 1 + 1 + 1 = 3, where
            // otherwise it would be missing.
            EXPECT_EQ(out.front(), 3.0);
        }
    }
}

TEST(Definition, BufferRecalculationRecomputesEveryRow)
{
    // Step 2 reads step 1 one bar back: recomputed, that row was drawn anew this bar.
    for (const int flags : {0, int{engine::kStepBufferRecalc}}) {
        engine::MemoryDefinitionSource source;
        source.AddDefinition(Def(20000, 0),
                             {S(Primitive::RandomUnit, {}, flags), S(Primitive::ValueBarsAgo, {StepValue(1), C(1)})});
        CFunctionDefinition d;
        Prepare(d, source, 20000);
        // The reference generator below gets the same seed but is a separate object, so its draws
        // have to be made in the same number and order as those of the definition.
        d.SetRandomSeed(7);
        engine::RandomGenerator reference;
        reference.Seed(7);
        // Reading one bar back makes the buffer two rows deep. Recomputing fills the older row
        // first, so each bar takes two draws and step 2 returns the first of them.
        if (flags) {
            for (int bar = 0; bar < 5; ++bar) {
                const double older = reference.Next() / 32767.0; // the row one back, first
                reference.Next();                                // then the current row
                EXPECT_EQ(d.Evaluate(nullptr, 0), older) << bar;
            }
        } else {
            // Without the flag each bar takes one draw and step 2 returns the one from the bar
            // before. The first bar has nothing to return, and from then on the reference runs one
            // bar behind.
            EXPECT_EQ(d.Evaluate(nullptr, 0), M);
            for (int bar = 1; bar < 5; ++bar)
                EXPECT_EQ(d.Evaluate(nullptr, 0), reference.Next() / 32767.0) << bar;
        }
    }
}

TEST(Definition, ClearStateForgetsAllHistory)
{
    engine::MemoryDefinitionSource source;
    AddMovingAverage(source, 20001);
    // The call gives the formula a second buffer inside the nested definition, which has to be
    // cleared along with the outer one.
    source.AddDefinition(Def(20002, 1), {S(20001, {In(1), C(3)}), S(Primitive::Identity, {StepValue(1)})});
    CFunctionDefinition d;
    Prepare(d, source, 20002);
    const auto bars = Prices(10);
    const std::vector<double> first = RunBars(d, bars);
    d.ClearState();
    // Checks every column of every row and also that the ring is back at row 0, as it would be
    // before the first bar.
    auto allMissing = [](const engine::ValueRing& ring) {
        for (int lag = 0; lag < ring.Rows(); ++lag)
            for (int c = 0; c < ring.Columns(); ++c)
                if (ring.Cell(c, lag) != M)
                    return false;
        return ring.CurrentRow() == 0;
    };
    EXPECT_TRUE(allMissing(d.GetValueBuffer()));
    EXPECT_TRUE(allMissing(d.GetStep(1)->GetNestedDefinition()->GetValueBuffer()));
    // The same bars must give the same results, including the missing ones at the start; leftover
    // history would fill those in.
    EXPECT_EQ(RunBars(d, bars), first);
}

TEST(Definition, SavedStateReproducesTheNextValue)
{
    engine::MemoryDefinitionSource source;
    AddMovingAverage(source, 20001);
    // Nested windows, a look-ahead and the formula's own output: every kind of history.
    source.AddDefinition(Def(20002, 1),
                         {S(20001, {In(1), C(4)}), S(Primitive::ValueBarsAhead, {In(1), C(1)}),
                          S(Primitive::PreviousRuleOutput, {C(2)}), S(Primitive::Add, {StepValue(1), StepValue(2)}),
                          S(Primitive::Multiply, {StepValue(3), C(0.5)}),
                          S(Primitive::Add, {StepValue(4), StepValue(5)})});
    const auto bars = Prices(60);
    // The first 40 bars build up the history that is saved; the last 20 are run afterwards to
    // compare the live object with the restored one.
    const std::vector<std::vector<double>> before(bars.begin(), bars.begin() + 40);
    const std::vector<std::vector<double>> after(bars.begin() + 40, bars.end());

    CFunctionDefinition a;
    Prepare(a, source, 20002);
    RunBars(a, before);
    engine::MemoryFunctionStateStore store;
    std::int32_t index = 0;
    ASSERT_TRUE(a.SaveState(store, 77, index, false));
    const int nestedCells = a.GetStep(1)->GetNestedDefinition()->GetValueBuffer().Rows() *
                            a.GetStep(1)->GetNestedDefinition()->GetValueBuffer().Columns();
    // The nested buffer is saved in the same sequence as the outer one, and the index passed by
    // reference counts on through both.
    EXPECT_EQ(index, a.GetValueBuffer().Rows() * a.GetValueBuffer().Columns() + nestedCells);
    EXPECT_EQ(static_cast<int>(store.Rows().size()), index);
    // Rows are numbered from 0 without gaps, and each carries the field ID given to SaveState.
    EXPECT_EQ(store.Rows()[5].index, 5);
    EXPECT_EQ(store.Rows()[5].fieldId, 77);

    CFunctionDefinition b;
    Prepare(b, source, 20002);
    // The store has one position for reading and writing, which is at the end after the save.
    store.Rewind();
    ASSERT_TRUE(b.RestoreState(store));
    // Restoring must read exactly as many values as were saved; a rest would mean that the two
    // walks over the buffers differ.
    EXPECT_TRUE(store.AtEnd());
    EXPECT_EQ(RunBars(b, after), RunBars(a, after));

    // Overwriting the same rows works; rows of another field are not overwritten.
    store.Rewind();
    // SaveState moved the index on, so it is set back to 0 to match the first stored row again.
    index = 0;
    EXPECT_TRUE(a.SaveState(store, 77, index, true));
    EXPECT_TRUE(store.AtEnd());
    store.Rewind();
    index = 0;
    // The stored rows belong to field 77, so overwriting them as field 78 is refused.
    EXPECT_FALSE(a.SaveState(store, 78, index, true));
}

TEST(Definition, RestoreStopsWhereTheSavedValuesEnd)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 1), {S(Primitive::Sum, {In(1), C(3)})});
    CFunctionDefinition d;
    Prepare(d, source, 20000);
    RunBars(d, Column({1, 2, 3}));
    engine::MemoryFunctionStateStore store;
    // A sum over 3 bars keeps 3 rows of 2 columns, 6 cells in all, but only two values are stored.
    store.WriteValue(1, 0, 42.0, false);
    store.WriteValue(1, 1, 43.0, false);
    // The values that were found stay in the buffer although the restore reports failure, so a
    // false result does not mean an unchanged state.
    EXPECT_FALSE(d.RestoreState(store));
    const engine::ValueRing& ring = d.GetValueBuffer();
    // The two values land in columns 0 and 1 of the same row, so cells are restored column by
    // column within a row before the next older row.
    EXPECT_EQ(ring.Cell(0, 0), 42.0);
    EXPECT_EQ(ring.Cell(1, 0), 43.0);
    // The bars run earlier left the input 2 in this cell, so the missing value must come from the
    // restore.
    EXPECT_EQ(ring.Cell(0, 1), M); // the cell that found the end
}

TEST(Definition, ExchangeInfoAndRandomReachNestedSteps)
{
    engine::MemoryDefinitionSource source;
    // The definition has no inputs, only the date, so its caller passes no arguments and the date
    // has to reach the nested steps by itself.
    source.AddDefinition(
        Def(20001, 0, engine::kDefinitionFunction, engine::kDefinitionHasDate),
        {S(Primitive::BarTimeUtc, {}), S(Primitive::RandomUnit, {}), S(Primitive::Add, {StepValue(1), StepValue(2)})});
    source.AddDefinition(Def(20002, 0, engine::kDefinitionFunction, engine::kDefinitionHasDate), {S(20001, {})});
    CFunctionDefinition d;
    Prepare(d, source, 20002);
    EXPECT_TRUE(d.UsesExchangeTime());
    CExchangeInfo exchange;
    // The bias is in minutes and is added to local time to get UTC, so -60 takes off one hour.
    exchange.m_zone.bias = -60;
    d.AttachExchangeInfo(&exchange);
    CFunctionDefinition* inner = d.GetStep(1)->GetNestedDefinition();
    // The exchange is attached to the outer definition after it was prepared, and the call must
    // hand it down to steps that already exist.
    EXPECT_EQ(inner->GetStep(1)->GetExchangeInfo(), &exchange);
    // The nested formula draws from the outer evaluation's generator.
    EXPECT_EQ(inner->GetRoot(), &d);
    d.SetRandomSeed(1);
    const double date = 45000.5;
    // Noon on the date becomes 11:00 UTC, which is the 1/24 of a day taken off. The first draw
    // after seeding with 1 is 16838, and it appears in the nested sum only if the nested step uses
    // the generator seeded on the outer definition.
    EXPECT_TRUE(SameValue(45000.5 - 1.0 / 24 + 16838.0 / 32767.0, d.Evaluate(&date, 1)));
}

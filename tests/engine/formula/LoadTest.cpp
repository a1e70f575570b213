// Compiling definitions from their rows: failures, read errors, input gene kinds, and the
// interface through which external-function libraries are driven.

#include "FormulaHarness.h"

#include "engine/formula/ExternalFunctionLibrary.h"
#include "engine/functions/MemoryFunctionStateStore.h"
#include "foundation/AppServices.h"

#include <stdexcept>
#include <vector>

using namespace formula_test;

namespace {

// A source whose step-input reads fail for one step.
class FailingInputsSource : public engine::MemoryDefinitionSource {
public:
    // A step id, not a position in the definition. The source assigns the ids, so a test reads the
    // steps back first to learn which one to set.
    std::int32_t m_failingStep = 0;
    std::vector<engine::FunctionStepInputRow> ReadStepInputs(std::int32_t stepId) override
    {
        if (stepId == m_failingStep)
            throw std::runtime_error("step inputs unreadable");
        return MemoryDefinitionSource::ReadStepInputs(stepId);
    }
};

// A source whose step rows come back with the orders given.
class ReorderedSource : public engine::MemoryDefinitionSource {
public:
    // Matched to the rows by position. Rows beyond the end of this list keep their own order, so
    // an empty list changes nothing.
    std::vector<short> m_orders;
    std::vector<engine::FunctionStepRow> ReadSteps(std::int32_t definitionId) override
    {
        // Only the returned rows are changed; the stored definition keeps its orders.
        std::vector<engine::FunctionStepRow> rows = MemoryDefinitionSource::ReadSteps(definitionId);
        for (size_t i = 0; i < rows.size() && i < m_orders.size(); ++i)
            rows[i].order = m_orders[i];
        return rows;
    }
};

// Looks through all messages recorded so far in the application-wide list. A test therefore clears
// that list before the load it examines, or a message from earlier work could match.
bool HasMessageContaining(const std::string& text)
{
    for (const foundation::RecordedMessage& m : foundation::App().Messages())
        if (m.text.find(text) != std::string::npos)
            return true;
    return false;
}

// A library that sums its inputs and keeps a count of its calls as its memory.
class FakeLibrary : public engine::ExternalFunctionLibrary {
public:
    // The library's whole memory: Perform raises it, ClearMemory zeroes it, and SaveState and
    // RestoreState carry it through a store. That makes a state round trip visible in one number.
    double m_calls = 0;
    bool m_createMemory = true;
    bool m_block = false; // offers the block form
    // Counts the blocks really computed; a refused request does not raise it. The tests use it to
    // tell which path the engine took.
    int m_blockCalls = 0;
    short m_lag = 3;
    bool m_ownPrevious = false;

    double Perform(const double* inputs, int count) override
    {
        ++m_calls;
        double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += inputs[i];
        return sum;
    }
    // Returns false, with nothing written to out, when the block form is not offered. Otherwise an
    // input with a run takes its value bar by bar, and one with a null run keeps its constant from
    // values: a run holding 0.5 beside the constant 10 gives 10.5. Each bar goes through Perform,
    // so both forms share one calculation and the call count rises per bar.
    bool PerformBlock(const double* const* runs, const double* values, int count, int bars, double* out) override
    {
        if (!m_block)
            return false;
        ++m_blockCalls;
        double row[8] = {};
        for (int bar = 0; bar < bars; ++bar) {
            for (int i = 0; i < count && i < 8; ++i)
                row[i] = runs[i] ? runs[i][bar] : values[i];
            out[bar] = Perform(row, count);
        }
        return true;
    }
    // The lag and lead are set even when the result is false; the result alone tells the caller
    // whether the memory could be made.
    bool ComputeExtents(const double*, int, short& outLag, short& outLead) override
    {
        outLag = m_lag;
        outLead = 1;
        return m_createMemory;
    }
    void ClearMemory() override { m_calls = 0; }
    bool UsesOwnPreviousValues() override { return m_ownPrevious; }
    bool SaveState(engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index,
                   bool overwrite) override
    {
        // The value is written at the index as it came in, and the index then moves on by one for
        // whoever saves next.
        return store.WriteValue(fieldId, index++, m_calls, overwrite);
    }
    bool RestoreState(engine::FunctionStateStore& store) override
    {
        bool ok = true;
        m_calls = store.ReadValue(ok);
        return ok;
    }
};

class FakeBinder : public engine::ExternalFunctionBinder {
public:
    // Borrowed: Bind hands ownership to its caller, so this pointer is valid only while that
    // caller keeps the library. Each successful Bind replaces it, while a failed one leaves it as
    // it was.
    FakeLibrary* m_last = nullptr;
    std::string m_file, m_prefix;
    std::unique_ptr<engine::ExternalFunctionLibrary> Bind(const std::string& fileName, const std::string& prefixName,
                                                          std::string& error) override
    {
        m_file = fileName;
        m_prefix = prefixName;
        // The one file name that fails to bind. The names are recorded before this check, so a
        // failed attempt overwrites them too.
        if (fileName == "missing.so") {
            error = "no such file";
            return nullptr;
        }
        auto library = std::make_unique<FakeLibrary>();
        m_last = library.get();
        return library;
    }
};

constexpr int kExternal = engine::kDefinitionExternalDll;

} // namespace

// After a failed load the definition still knows the id it was asked for, and evaluating it gives
// M without needing any inputs.
TEST(Load, MissingDefinitionFails)
{
    engine::MemoryDefinitionSource source;
    CFunctionDefinition d;
    EXPECT_FALSE(d.Load(source, 20000));
    EXPECT_TRUE(d.IsFailed());
    EXPECT_EQ(d.GetDefinitionId(), 20000);
    EXPECT_EQ(d.Evaluate(nullptr, 0), M);
}

TEST(Load, ReadsTheDefinitionRow)
{
    engine::MemoryDefinitionSource source;
    // Two chained steps: with inputs 2 and 3 the first gives 5 and the second negates it to -5. A
    // reference to the value of step 1 is stored as input source -1, which is what GetInputSource
    // returns below.
    source.AddDefinition(Def(20000, 2, engine::kDefinitionRuleSet, engine::kDefinitionHasDate),
                         {S(Primitive::Add, {In(1), In(2)}), S(Primitive::Negate, {StepValue(1)})});
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, 20000));
    EXPECT_EQ(d.GetInputCount(), 2);
    EXPECT_EQ(d.GetKind(), engine::kDefinitionRuleSet);
    EXPECT_TRUE(d.UsesDateInput());
    EXPECT_EQ(d.GetStepCount(), 2);
    EXPECT_EQ(d.GetStep(2)->GetInputSource(1), -1);
    EXPECT_EQ(d.GetStep(2)->GetInputCount(), 1);
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
    // Two inputs and then the date, the extra slot of a definition that has the date flag.
    const double bar[] = {2, 3, 45000};
    EXPECT_EQ(d.Evaluate(bar, 3), -5.0);

    // Loading again replaces everything.
    source.AddDefinition(Def(20001, 1), {S(Primitive::Identity, {In(1)})});
    // The same object is loaded again on purpose. The second definition has one step and no date,
    // so a leftover step, flag or value buffer from the first would show in the checks that
    // follow.
    ASSERT_TRUE(d.Load(source, 20001));
    EXPECT_EQ(d.GetStepCount(), 1);
    EXPECT_FALSE(d.UsesDateInput());
    EXPECT_TRUE(d.GetValueBuffer().IsEmpty());
}

// The boundary case: ids below this one are the built-in ones, so a comparison that is off by one
// would show here.
TEST(Load, TheFirstUserDefinitionIsCompiledFromItsSteps)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(kFirstUserFunctionDefId, 1), {S(Primitive::Negate, {In(1)})});
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, kFirstUserFunctionDefId));
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
    const double bar[] = {2, 45000};
    EXPECT_EQ(d.Evaluate(bar, 2), -2.0);
}

TEST(Load, StepInputsThatCannotBeReadAreReportedAndLoadingGoesOn)
{
    FailingInputsSource source;
    source.AddDefinition(Def(20000, 1), {S(Primitive::Identity, {In(1)}), S(Primitive::ConstantOne, {C(9)})});
    // Picks the second step by its id. The failing id is set only after this read, and the first
    // step stays readable.
    source.m_failingStep = source.ReadSteps(20000)[1].stepId;
    foundation::App().ClearMessages();
    CFunctionDefinition d;
    // The load succeeds although one step lost its inputs. That step ends with none instead of its
    // one constant, and the recorded message is the only other sign.
    EXPECT_TRUE(d.Load(source, 20000));
    EXPECT_TRUE(HasMessageContaining("step inputs unreadable"));
    EXPECT_EQ(d.GetStep(2)->GetInputCount(), 0);
}

TEST(Load, StepsOutOfOrderFail)
{
    ReorderedSource source;
    source.AddDefinition(Def(20000, 1), {S(Primitive::Identity, {In(1)}), S(Primitive::Negate, {StepValue(1)})});
    // The second row should carry order 2, so the gap after 1 makes the load fail, and the message
    // names the order that was found.
    source.m_orders = {1, 3};
    foundation::App().ClearMessages();
    CFunctionDefinition d;
    EXPECT_FALSE(d.Load(source, 20000));
    EXPECT_TRUE(HasMessageContaining("has the order 3"));
}

TEST(Load, StepInputRowsOutsideThePositionsAreCounted)
{
    engine::MemoryDefinitionSource source;
    engine::MemoryDefinitionSource::Step step = S(Primitive::Add, {In(1), C(2)});
    step.inputs.push_back({0, 1, 5.0});   // position 0: ignored, but counted
    step.inputs.push_back({300, 1, 5.0}); // position 300: ignored, but counted
    source.AddDefinition(Def(20000, 1), {step});
    CFunctionDefinition d;
    Prepare(d, source, 20000);
    // All four rows are counted, though Add gets only the two at valid positions: 1 + 2 gives 3.
    // The count is therefore one of rows, not of usable inputs.
    EXPECT_EQ(d.GetStep(1)->GetInputCount(), 4);
    const double x = 1;
    EXPECT_EQ(d.Evaluate(&x, 1), 3.0);
}

// Rows number the inputs from 1, while GetInputGeneKind counts from 0. Series, integer and float
// give 1, 2 and 3. A numeric default constant is judged by its value: the whole number 3.0 gives
// 2, and 3.5 gives 3. The sixth input has no row and gives 1, the same answer as an index out of
// range.
TEST(Load, InputGeneKinds)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 6), {S(Primitive::Add, {In(1), In(2)})},
                         {
                             {1, 0.0, engine::kInputSeries},
                             {2, 5.0, engine::kInputInteger},
                             {3, 2.5, engine::kInputFloat},
                             {4, 3.0, engine::kInputNumericDefaultConstant},
                             {5, 3.5, engine::kInputNumericDefaultConstant},
                             {9, 1.0, engine::kInputInteger}, // beyond the inputs: ignored
                         });
    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, 20000));
    EXPECT_EQ(d.GetInputGeneKind(1), 1); // nothing loaded yet
    // The casts choose between the two overloads. A null source fails without using up the single
    // load, so the real one below still succeeds.
    EXPECT_FALSE(d.LoadInputGeneKinds(static_cast<engine::FunctionDefinitionSource*>(nullptr)));
    EXPECT_FALSE(d.LoadInputGeneKinds(static_cast<CKDBDatabase*>(nullptr)));
    ASSERT_TRUE(d.LoadInputGeneKinds(&source));
    EXPECT_FALSE(d.LoadInputGeneKinds(&source)); // only once
    const short expected[] = {1, 2, 3, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.GetInputGeneKind(i), expected[i]) << i;
    EXPECT_EQ(d.GetInputGeneKind(-1), 1);
    EXPECT_EQ(d.GetInputGeneKind(6), 1);

    // A definition without inputs has nothing to read, and its load still counts as a success.
    source.AddDefinition(Def(20001, 0), {S(Primitive::ConstantOne, {})});
    CFunctionDefinition none;
    ASSERT_TRUE(none.Load(source, 20001));
    EXPECT_TRUE(none.LoadInputGeneKinds(&source));
}

// Relies on no binder being installed, which is why the tests that install one take it out again
// at their end. The step count is 1 even though the load fails.
TEST(Load, ExternalDefinitionWithoutABinderFails)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 1, engine::kDefinitionFunction, kExternal));
    source.SetExternalLibrary(20000, "/opt/lib/libmine.so", "Mine");
    foundation::App().ClearMessages();
    CFunctionDefinition d;
    EXPECT_FALSE(d.Load(source, 20000));
    EXPECT_EQ(d.GetStepCount(), 1);
    EXPECT_TRUE(HasMessageContaining("external-function libraries cannot be loaded"));
}

// Covers two cases: no library row at all, and a row with an empty file name. Both load as
// external definitions, but ComputeLags then fails and evaluation gives M.
TEST(Load, ExternalDefinitionWithoutALibraryRowLoadsButCannotRun)
{
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 1, engine::kDefinitionFunction, kExternal));
    source.AddDefinition(Def(20001, 1, engine::kDefinitionFunction, kExternal));
    source.SetExternalLibrary(20001, "", "Mine");
    for (int id : {20000, 20001}) {
        CFunctionDefinition d;
        EXPECT_TRUE(d.Load(source, id)) << id;
        EXPECT_TRUE(d.IsExternal()) << id;
        EXPECT_FALSE(d.ComputeLags(SeriesSetup(d))) << id;
        const double x = 1;
        EXPECT_EQ(d.Evaluate(&x, 1), M) << id;
        EXPECT_FALSE(d.UsesOwnPreviousValues(false)) << id;
    }
}

TEST(Load, ExternalDefinitionsAreDrivenThroughTheirLibrary)
{
    FakeBinder binder;
    // The installed binder is a pointer to a local object shared by every later load, so the last
    // line of the test removes it before that object goes away.
    engine::InstallExternalFunctionBinder(&binder);
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 2, engine::kDefinitionFunction, kExternal));
    source.SetExternalLibrary(20000, "/home/u/Functions/libmine.so", "Mine");
    source.AddDefinition(Def(20001, 2, engine::kDefinitionFunction, kExternal));
    source.SetExternalLibrary(20001, "missing.so", "Mine");

    // The failing load comes first, because each Bind overwrites the recorded names and the checks
    // below are about the successful one.
    CFunctionDefinition failed;
    EXPECT_FALSE(failed.Load(source, 20001));

    CFunctionDefinition d;
    ASSERT_TRUE(d.Load(source, 20000));
    EXPECT_EQ(binder.m_file, "/home/u/Functions/libmine.so");
    EXPECT_EQ(binder.m_prefix, "Mine");
    FakeLibrary* library = binder.m_last;
    ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
    // Lag 3 and lead 1 are the numbers FakeLibrary reports. The definition keeps no depth or value
    // buffer of its own, since the memory lies in the library.
    EXPECT_EQ(d.GetLag(), 3);
    EXPECT_EQ(d.GetLead(), 1);
    EXPECT_EQ(d.GetDepth(), 0);
    EXPECT_TRUE(d.GetValueBuffer().IsEmpty());
    const double bar[] = {2, 3};
    // Gives 2 + 3 and raises the library's call count to 1, the number that the save, clear and
    // restore below must bring back.
    EXPECT_EQ(d.Evaluate(bar, 2), 5.0);
    EXPECT_FALSE(d.UsesOwnPreviousValues(false));
    library->m_ownPrevious = true;
    EXPECT_TRUE(d.UsesOwnPreviousValues(true));

    engine::MemoryFunctionStateStore store;
    // Starts away from 0 to show that saving continues from the index given: one value is written,
    // so 10 becomes 11.
    std::int32_t index = 10;
    EXPECT_TRUE(d.SaveState(store, 5, index, false));
    EXPECT_EQ(index, 11);
    d.ClearState();
    EXPECT_EQ(library->m_calls, 0.0);
    EXPECT_TRUE(d.RestoreState(store));
    EXPECT_EQ(library->m_calls, 1.0);

    // Makes the library report that its memory could not be made, which must turn up as a failure
    // of ComputeLags.
    library->m_createMemory = false;
    EXPECT_FALSE(d.ComputeLags(SeriesSetup(d)));
    engine::InstallExternalFunctionBinder(nullptr);
}

TEST(Load, AFormulaRunsItsExternalLibraryOverBlocksWithTheSameValues)
{
    FakeBinder binder;
    engine::InstallExternalFunctionBinder(&binder);
    engine::MemoryDefinitionSource source;
    source.AddDefinition(Def(20000, 2, engine::kDefinitionFunction, kExternal));
    source.SetExternalLibrary(20000, "libmine.so", "Mine");
    using Step = engine::MemoryDefinitionSource::Step;
    // A formula of one step that calls the external definition: position 1 takes the formula's own
    // input, and position 2 has source 0, the constant 10. For the close 0.5 on bar 1 the sum is
    // 10.5.
    source.AddDefinition(Def(20001, 1), {Step{20000, {{1, 1, 0.0}, {2, 0, 10.0}}, 0}});
    constexpr int kBars = 2500; // more than one block
    std::vector<double> closes(kBars);
    // Every seventh bar, from bar 3 on, has no close, so both ways of evaluating also meet missing
    // inputs, in the middle of blocks as well.
    for (int t = 0; t < kBars; ++t)
        closes[t] = t % 7 == 3 ? foundation::kMissingValue : 0.5 * t;
    // In the first pass the library refuses the block form, so EvaluateBlock has to manage without
    // it; in the second it accepts. The values must agree with the bar-by-bar run both times.
    for (const bool block : {false, true}) {
        CFunctionDefinition d;
        ASSERT_TRUE(d.Load(source, 20001));
        // Read after the load, because every Bind makes a new library and this must be the one
        // that belongs to d.
        FakeLibrary* library = binder.m_last;
        library->m_block = block;
        ASSERT_TRUE(d.ComputeLags(SeriesSetup(d)));
        std::vector<double> byBlock(kBars), byBar(kBars);
        d.ClearState();
        d.EvaluateBlock(closes.data(), 1, 1, kBars, byBlock.data());
        // Both runs must start from cleared state, or the second would carry on from the history
        // of the first.
        d.ClearState();
        for (int t = 0; t < kBars; ++t)
            byBar[t] = d.Evaluate(&closes[t], 1);
        // Exact equality, with no tolerance: the two paths may not differ even in rounding.
        EXPECT_EQ(byBlock, byBar) << block;
        // Shows that the block form really ran when offered. Without this check, a run that went
        // bar by bar throughout would pass the comparison as well.
        EXPECT_EQ(library->m_blockCalls > 0, block);
    }
    engine::InstallExternalFunctionBinder(nullptr);
}

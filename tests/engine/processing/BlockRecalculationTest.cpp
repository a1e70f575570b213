// The recalculation of calculation fields through the block path against the bar-by-bar path: a
// table of formulas (flat, nested, windows, look-ahead, dated, a second series that lacks bars,
// missing closes) recalculated in full, continued from the saved state on appended bars, stopped
// midway and completed, failed midway and completed, continued for a few bars, and asked for a
// range in the middle. Every column value, the saved state, the progress reported and the result
// must be the same bits on both paths.

#include "CalculationTestFixture.h"

#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/processing/FieldProcessing.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using namespace calctest;

namespace {

constexpr int kBlock = CFunctionDefinition::kBlockBars;
// Bars at first and bars appended: both cross blocks' seams and end inside a block.
constexpr int kFirstBars = 2 * kBlock + 500;
constexpr int kAppendedBars = kBlock + 900;
// Stop checks before a stop: inside the second block of a run, away from its seams.
constexpr int kStopAfter = kBlock + 300;

// Services that count the sub-task's progress and stop it after a number of stop checks, or fail
// there (an exception out of the bar loop).
class StopServices : public LockServices {
public:
    bool ShouldTaskStop(foundation::TaskHandle task, bool) const override
    {
        if (task != kSubTask)
            return false;
        const bool reached = m_stopAfter >= 0 && ++m_checks > m_stopAfter;
        if (reached && m_fail)
            throw std::runtime_error("the task manager failed");
        return reached;
    }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int, long long, int) override { return kSubTask; }
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps) override
    {
        if (task == kSubTask)
            m_progress += steps;
    }

    int m_stopAfter = -1;
    bool m_fail = false;
    mutable int m_checks = 0;
    long long m_progress = 0;
};

// One formula of the table: the definition's id, the constants after the close, whether a second
// series is input 2, and whether the block path runs it in blocks.
struct Formula {
    const char* name;
    int definition;
    std::vector<double> constants;
    bool secondSeries;
    bool blocks;
};

constexpr int kFlat = 21001;
constexpr int kWindowAverage = 21002;
constexpr int kNested = 21003;
constexpr int kWindows = 21004;
constexpr int kLookAhead = 21005;
constexpr int kDated = 21006;
constexpr int kTwoSeries = 21007;
constexpr int kCounter = 21008;

// What one run leaves: its result, the progress it reported, the field's column, its saved state
// (null cells as the missing value), its code and last processed date.
struct Outcome {
    int result = 0;
    long long progress = 0;
    std::vector<double> column;
    std::vector<double> state;
    short code = 0;
    double lastProcessed = 0.0;
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]))
            return false;
    return true;
}

class BlockRecalculationTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        CreateProcessingTables();
        foundation::InstallAppServices(&m_tasks);
        engine::RegisterCalculationFunction();
        AddFormulas();
    }
    void TearDown() override
    {
        CCalculationFunction::EnableBlocks(true);
        engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
        foundation::InstallAppServices(&m_services);
        CalculationTest::TearDown();
    }

    void AddFormulas()
    {
        AddDefinition(kFlat, engine::kDefinitionFunction, 1);
        AddStep(kFlat, Primitive::Sum, {In(1), C(20)});
        AddStep(kFlat, Primitive::Divide, {StepValue(1), C(20)});
        AddStep(kFlat, Primitive::Sum, {In(1), C(50)});
        AddStep(kFlat, Primitive::Divide, {StepValue(3), C(50)});
        AddStep(kFlat, Primitive::Subtract, {StepValue(2), StepValue(4)});

        AddDefinition(kWindowAverage, engine::kDefinitionFunction, 2);
        AddStep(kWindowAverage, Primitive::Sum, {In(1), In(2)});
        AddStep(kWindowAverage, Primitive::Divide, {StepValue(1), In(2)});
        AddDefinition(kNested, engine::kDefinitionFunction, 3);
        AddStep(kNested, kWindowAverage, {In(1), In(2)});
        AddStep(kNested, kWindowAverage, {In(1), In(3)});
        AddStep(kNested, Primitive::Subtract, {StepValue(1), StepValue(2)});

        // Extremes, a look-back, a long exact sum and a median over the closes.
        AddDefinition(kWindows, engine::kDefinitionFunction, 1);
        AddStep(kWindows, Primitive::Highest, {In(1), C(10)});
        AddStep(kWindows, Primitive::Lowest, {In(1), C(30)});
        AddStep(kWindows, Primitive::ValueBarsAgo, {In(1), C(5)});
        AddStep(kWindows, Primitive::Sum, {In(1), C(120)});
        AddStep(kWindows, Primitive::BarsSinceHighest, {In(1), C(40)});
        AddStep(kWindows, Primitive::Median, {In(1), C(7)});
        AddStep(kWindows, Primitive::Subtract, {StepValue(1), StepValue(2)});
        AddStep(kWindows, Primitive::Multiply, {StepValue(7), StepValue(3)});
        AddStep(kWindows, Primitive::Divide, {StepValue(4), C(120)});
        AddStep(kWindows, Primitive::Add, {StepValue(8), StepValue(9)});
        AddStep(kWindows, Primitive::Add, {StepValue(10), StepValue(5)});
        AddStep(kWindows, Primitive::Subtract, {StepValue(11), StepValue(6)});

        // Three bars ahead: the inputs are read with a lag that counts down at the start.
        AddDefinition(kLookAhead, engine::kDefinitionFunction, 1);
        AddStep(kLookAhead, Primitive::ValueBarsAhead, {In(1), C(3)});
        AddStep(kLookAhead, Primitive::Subtract, {StepValue(1), In(1)});

        AddDefinition(kDated, engine::kDefinitionFunction, 1, engine::kDefinitionHasDate);
        AddStep(kDated, Primitive::BarDayOfWeek, {});
        AddStep(kDated, Primitive::Sum, {In(1), C(5)});
        AddStep(kDated, Primitive::Multiply, {StepValue(1), StepValue(2)});

        AddDefinition(kTwoSeries, engine::kDefinitionFunction, 2);
        AddStep(kTwoSeries, Primitive::Sum, {In(2), C(4)});
        AddStep(kTwoSeries, Primitive::Subtract, {In(1), StepValue(1)});

        // A counter rewrites its column's history every bar: never in blocks.
        AddDefinition(kCounter, engine::kDefinitionFunction, 1);
        AddStep(kCounter, Primitive::BarsBackCounter, {});
        AddStep(kCounter, Primitive::Sum, {In(1), C(3)});
        AddStep(kCounter, Primitive::Add, {StepValue(1), StepValue(2)});
    }

    // The series (with a column per formula and path) and a second one that lacks every third
    // bar; a few closes of both are missing.
    void AddData(const std::vector<Formula>& formulas)
    {
        std::vector<std::string> columns{"Close"};
        for (const Formula& f : formulas)
            for (const char* path : {"B", "P"})
                columns.push_back(std::string(f.name) + path);
        m_series = AddSeries(columns);
        m_other = AddSeries({"Close"});
        m_close = AddField(m_series, "Close");
        m_otherClose = AddField(m_other, "Close");
        AppendBars(0, kFirstBars);
    }
    // Thousands of bars in one transaction, appended later without the marks of a program-added
    // bar: each test sets the request it compares the two paths on.
    void AppendBars(int from, int to)
    {
        m_db.BeginTrans("test");
        for (int i = from; i < to; ++i) {
            InsertBar(m_series, i, (i * 7919) % 397 == 3 ? DbValue() : DbValue(Close(i)));
            if (i % 3 != 1)
                InsertBar(m_other, i, i % 89 == 5 ? DbValue() : DbValue(Close(i + 17) * 0.5));
        }
        m_db.CommitTrans("test");
    }
    void InsertBar(long series, int bar, const DbValue& close)
    {
        m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) +
                         " ([Date], [Close]) VALUES (?, ?)",
                     {DbValue(Day(bar)), close});
    }
    static double Close(int bar)
    {
        // Cents, with repeats and jumps, so that windows see ties and exact sums see spread.
        return std::round((100.0 + 20.0 * std::sin(bar * 0.013) + (bar * 37 % 101) * 0.07) * 100.0) / 100.0;
    }

    long AddFormulaField(const Formula& f, const char* path)
    {
        const long field = AddCalculation(m_series, std::string(f.name) + path, f.definition);
        AddInput(field, 1, m_close);
        short order = 1;
        if (f.secondSeries)
            AddInput(field, ++order, m_otherClose);
        for (double c : f.constants)
            AddInput(field, ++order, 0, {.value = c});
        return field;
    }
    void SetCode(long field, const DateTime& start = DateTime(0.0), const DateTime& end = DateTime(0.0))
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = ?, "
                     "[Processing End Date] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<int>(kProcessRecalculate)), DbValue(start.Value()), DbValue(end.Value()),
                      DbValue(static_cast<std::int32_t>(field))});
    }

    void Spoil(const std::string& column, const DateTime& from, const DateTime& to)
    {
        m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) + " SET [" + column +
                         "] = 999 WHERE [Date] >= ? AND [Date] <= ?",
                     {DbValue(from), DbValue(to)});
    }

    // Processes the field on one path, stopped after stopAfter checks (-1: not stopped).
    Outcome Run(long field, const std::string& column, bool blocks, int stopAfter, bool fail)
    {
        m_tasks.m_fail = fail;
        CCalculationFunction::EnableBlocks(blocks);
        m_tasks.m_stopAfter = stopAfter;
        m_tasks.m_checks = 0;
        m_tasks.m_progress = 0;
        Outcome outcome;
        std::int32_t wait = 0;
        outcome.result = engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait);
        outcome.progress = m_tasks.m_progress;
        CUDBSeriesSet set(&m_db, m_series, 0);
        set.SelectColumn(column);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            outcome.column.push_back(set.GetValueAt(1, true));
        set.Close();
        auto state = m_db.Connection()->Prepare(
            "SELECT \"Value\" FROM \"Field Function State\" WHERE \"Field ID\" = ? ORDER BY \"Index\"");
        state->BindInt64(1, field);
        while (state->Step())
            outcome.state.push_back(state->ColumnType(0) == SQLITE_NULL ? M : state->ColumnDouble(0));
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, field);
        row.Open();
        outcome.code = row.m_processingType;
        outcome.lastProcessed = row.m_lastProcessed.Value();
        return outcome;
    }

    StopServices m_tasks;
    long m_series = 0;
    long m_other = 0;
    long m_close = 0;
    long m_otherClose = 0;
};

TEST_F(BlockRecalculationTest, BlocksGiveTheBitsOfTheBarByBarRun)
{
    const std::vector<Formula> formulas = {
        {"Flat", kFlat, {}, false, true},        {"Nested", kNested, {20, 50}, false, true},
        {"Windows", kWindows, {}, false, true},  {"Ahead", kLookAhead, {}, false, true},
        {"Dated", kDated, {}, false, true},      {"Two", kTwoSeries, {}, true, true},
        {"Counter", kCounter, {}, false, false},
    };
    AddData(formulas);
    struct Pair {
        long block = 0;
        long bar = 0;
    };
    std::vector<Pair> fields;
    for (const Formula& f : formulas) {
        fields.push_back({AddFormulaField(f, "B"), AddFormulaField(f, "P")});
        // The path the field takes.
        auto function = MakeFunction(fields.back().block);
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        LoadInputs(inputs, fields.back().block, m_series);
        LoadOutputs(outputs, fields.back().block);
        function->Initialize(inputs, outputs, false);
        ASSERT_FALSE(function->HasDefinitionError()) << f.name;
        EXPECT_EQ(function->PerformsBlocks(), f.blocks) << f.name;
    }

    // Each stage runs every field on both paths; then the outcomes are compared.
    const auto stage = [&](const char* what, int stopAfter,
                           const std::function<void(long, const std::string&)>& prepare, int expectedResult,
                           bool fail = false) {
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            const Formula& f = formulas[i];
            SCOPED_TRACE(std::string(what) + ": " + f.name);
            prepare(fields[i].block, std::string(f.name) + "B");
            prepare(fields[i].bar, std::string(f.name) + "P");
            const Outcome block = Run(fields[i].block, std::string(f.name) + "B", true, stopAfter, fail);
            const Outcome bar = Run(fields[i].bar, std::string(f.name) + "P", false, stopAfter, fail);
            EXPECT_EQ(block.result, expectedResult) << MessageTexts();
            EXPECT_EQ(block.result, bar.result);
            EXPECT_EQ(block.progress, bar.progress);
            EXPECT_TRUE(SameBits(block.column, bar.column));
            EXPECT_TRUE(SameBits(block.state, bar.state));
            EXPECT_EQ(block.code, bar.code);
            EXPECT_EQ(block.lastProcessed, bar.lastProcessed);
            // Not a vacuous comparison: the run computed values and, when it completed, saved state.
            int present = 0;
            for (double v : block.column)
                present += foundation::IsMissing(v) ? 0 : 1;
            EXPECT_GT(present, kBlock) << "values written";

            if (expectedResult == engine::kProcessDone) {
                EXPECT_FALSE(block.state.empty());
            }
        }
    };
    const auto whole = [&](long field, const std::string&) { SetCode(field); };
    stage("full", -1, whole, engine::kProcessDone);
    // A stop in the middle of a whole recalculation, then the recalculation completed.
    stage("full, stopped", kStopAfter, whole, engine::kProcessStopped);
    stage(
        "full, completed", -1, [](long, const std::string&) {}, engine::kProcessDone);

    // Appended bars from the saved state: stopped midway, then done.
    AppendBars(kFirstBars, kFirstBars + kAppendedBars);
    const auto appended = [&](long field, const std::string&) { SetCode(field, Day(kFirstBars)); };
    stage("appended, stopped", kStopAfter, appended, engine::kProcessStopped);
    stage(
        "appended, resumed", -1, [](long, const std::string&) {}, engine::kProcessDone);

    // A failure in the middle of a whole recalculation over spoilt values: the values of the bars
    // before it are kept, the first changed one toggled; then the recalculation completed.
    const auto spoilt = [&](long field, const std::string& column) {
        Spoil(column, Day(0), Day(kFirstBars + kAppendedBars));
        SetCode(field);
    };
    stage("failed", kStopAfter, spoilt, engine::kProcessException, true);
    stage("after the failure", -1, whole, engine::kProcessDone);

    // A few bars more, as a streaming update brings them.
    constexpr int kFewBars = 5;
    constexpr int kBarsBefore = kFirstBars + kAppendedBars;
    AppendBars(kBarsBefore, kBarsBefore + kFewBars);
    stage(
        "a few appended", -1, [&](long field, const std::string&) { SetCode(field, Day(kBarsBefore)); },
        engine::kProcessDone);

    // A range in the middle whose stored values were spoilt: only the range is written.
    const auto range = [&](long field, const std::string& column) {
        Spoil(column, Day(900), Day(1900));
        SetCode(field, Day(1000), Day(1800));
    };
    stage("range", -1, range, engine::kProcessDone);
}

} // namespace

// The field-processing driver and the recalculation of a field: values written into the series
// table, the pending code cleared, incremental runs from the saved state, a stop in the middle of a
// run, and the results of fields that cannot be processed now.

#include "CalculationTestFixture.h"

#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionPtrList.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldProcessingOperations.h"
#include "platform/SqliteConnection.h"

#include <functional>

using namespace calctest;

namespace {

constexpr int kMomentum = 20001;
constexpr int kAverage = 20002;
constexpr std::uint32_t kFailedFlag = 0x10000000;
constexpr std::uint32_t kInputErrorFlag = 0x20000000;

// Services whose task manager hands out one progress sub-task and can be told to stop it after a
// number of stop checks; a test can act at each check (once per bar of a run).
class TaskServices : public LockServices {
public:
    bool ShouldTaskStop(foundation::TaskHandle task, bool) const override
    {
        if (task != kSubTask)
            return false;
        ++m_subTaskChecks;
        if (m_onCheck)
            m_onCheck(m_subTaskChecks);
        return m_stopAfter >= 0 && m_subTaskChecks > m_stopAfter;
    }
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int kind, long long, int steps) override
    {
        m_subTaskKinds.push_back(kind);
        m_subTaskSteps.push_back(steps);
        return kSubTask;
    }

    int m_stopAfter = -1;
    mutable int m_subTaskChecks = 0;
    std::function<void(int check)> m_onCheck;
    std::vector<int> m_subTaskKinds;
    std::vector<int> m_subTaskSteps;
};

// What a test reads back of a field's row.
struct FieldState {
    short processingType = 0;
    std::uint32_t origin = 0;
    DateTime start, end, lastProcessed;
};

class FieldProcessingTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        CreateProcessingTables();
        foundation::InstallAppServices(&m_tasks);
        engine::RegisterCalculationFunction();

        AddMomentumAndAverage(kMomentum, kAverage);

        m_series = AddSeries({"Close", "Mom", "Avg", "Other"});
        m_close = AddField(m_series, "Close");
        AddCloses(m_series, m_closes);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_tasks.HeldReadLocks(), 0) << "every read lock is given back";
        engine::StreamingFunctionCache().clear();
        engine::SetFunctionCreator(engine::FunctionClass::kCalculation, nullptr);
        foundation::InstallAppServices(&m_services);
        CalculationTest::TearDown();
    }

    // A calculation field on the close with its constants, its processing code pending.
    long AddPendingCalculation(const std::string& name, int definition, const std::vector<double>& constants = {},
                               short code = kProcessRecalculate)
    {
        const long field = AddCalculationOn(m_series, m_close, name, definition, constants);
        SetCode(field, code);
        return field;
    }
    void SetCode(long field, short code, const DateTime& start = DateTime(0.0), const DateTime& end = DateTime(0.0))
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = ?, "
                     "[Processing End Date] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<int>(code)), DbValue(start.Value()), DbValue(end.Value()),
                      DbValue(static_cast<std::int32_t>(field))});
    }
    void SetOrigin(long field, std::uint32_t origin)
    {
        m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<std::int32_t>(origin)), DbValue(static_cast<std::int32_t>(field))});
    }

    int Process(long field, std::int32_t& wait)
    {
        return engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait);
    }
    int Process(long field)
    {
        std::int32_t wait = 0;
        return Process(field, wait);
    }

    FieldState ReadField(long field)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, field);
        row.Open();
        EXPECT_FALSE(row.IsEOF());
        return {row.m_processingType, row.m_originFlags, row.m_processingStart, row.m_processingEnd,
                row.m_lastProcessed};
    }

    // The column's value on every bar, M for an empty cell.
    std::vector<double> Column(const std::string& name)
    {
        CUDBSeriesSet set(&m_db, m_series, 0);
        set.SelectColumn(name);
        set.Open();
        std::vector<double> values;
        for (; !set.IsEOF(); set.MoveNext())
            values.push_back(set.GetValueAt(1, true));
        set.Close();
        return values;
    }
    void WriteCell(const std::string& column, int bar, double value)
    {
        m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) + " SET [" + column +
                         "] = ? WHERE [Date] = ?",
                     {DbValue(value), DbValue(Day(bar))});
    }
    // Written straight into the table: the tests set the processing request of the new bars
    // themselves, which the marking of a program-added bar would come before.
    void AppendBars(const std::vector<double>& values)
    {
        m_db.BeginTrans("test");
        for (std::size_t i = 0; i < values.size(); ++i)
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                             " ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(Day(static_cast<int>(m_closes.size() + i))), DbValue(values[i])});
        m_db.CommitTrans("test");
        m_closes.insert(m_closes.end(), values.begin(), values.end());
    }

    double Momentum(int bar) const
    {
        return bar < 1 ? M : m_closes[static_cast<std::size_t>(bar)] - m_closes[static_cast<std::size_t>(bar) - 1];
    }
    std::string SeriesTable() const { return CUDBSeriesTable::TableNameFor(m_series, 0); }

    double Average(int bar, int n) const
    {
        if (bar < n - 1)
            return M;
        double sum = 0;
        for (int i = bar - n + 1; i <= bar; ++i)
            sum += m_closes[static_cast<std::size_t>(i)];
        return sum / n;
    }

    static std::string Messages(int type)
    {
        std::string texts;
        for (const auto& m : foundation::App().Messages())
            if (m.type == type)
                texts += m.text + "\n";
        return texts;
    }

    TaskServices m_tasks;
    std::vector<double> m_closes{10, 12, 11, 15, 14, 18, 20, 19, 25, 24};
    long m_series = 0;
    long m_close = 0;
};

// A pending recalculation is computed over the whole series into the field's column; the code
// and both processing dates are cleared and the state saved at the last bar.
TEST_F(FieldProcessingTest, RecalculatesThePendingFieldIntoItsColumn)
{
    struct Case {
        const char* name;
        int definition;
        std::vector<double> constants;
        std::function<double(int)> expected;
    };
    const std::vector<Case> cases = {
        {"Mom", kMomentum, {}, [&](int i) { return i < 1 ? M : m_closes[i] - m_closes[i - 1]; }},
        {"Avg", kAverage, {3}, [&](int i) { return Average(i, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long field = AddPendingCalculation(c.name, c.definition, c.constants);
        std::int32_t wait = -1;
        ASSERT_EQ(Process(field, wait), engine::kProcessDone) << MessageTexts();
        EXPECT_EQ(wait, 0);

        const std::vector<double> values = Column(c.name);
        ASSERT_EQ(values.size(), m_closes.size());
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            EXPECT_DOUBLE_EQ(values[i], c.expected(i)) << "bar " << i;

        const FieldState state = ReadField(field);
        EXPECT_EQ(state.processingType, 0);
        EXPECT_EQ(state.start.Value(), 0.0);
        EXPECT_EQ(state.end.Value(), 0.0);
        EXPECT_EQ(state.lastProcessed, Day(static_cast<int>(m_closes.size()) - 1));
        EXPECT_EQ(state.origin & (kFailedFlag | kInputErrorFlag), 0u);
    }
    EXPECT_EQ(m_tasks.m_subTaskKinds, (std::vector<int>{4, 4}));
    EXPECT_EQ(m_tasks.m_subTaskSteps, (std::vector<int>{10, 10}));
    EXPECT_EQ(Messages(foundation::kMessageError), "");
}

// Bars appended later and a request from the first new bar: only the new bars are computed, and
// from the saved state. Closes of old bars changed behind the field's back show it: a run that
// read its warm-up again would average the changed closes.
TEST_F(FieldProcessingTest, AppendedBarsContinueFromTheSavedState)
{
    const long field = AddPendingCalculation("Avg", kAverage, {3});
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    const std::vector<double> before = Column("Avg");

    WriteCell("Close", 8, 1000);
    WriteCell("Close", 9, 1000);
    WriteCell("Avg", 4, 999); // an old row that must not be rewritten
    AppendBars({30, 28, 33});
    SetCode(field, kProcessRecalculate, Day(10));
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();

    const std::vector<double> after = Column("Avg");
    ASSERT_EQ(after.size(), 13u);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(after[i], i == 4 ? 999 : before[i]) << "old bar " << i;
    for (int i = 10; i < 13; ++i)
        EXPECT_DOUBLE_EQ(after[i], Average(i, 3)) << "new bar " << i; // the closes as they were saved
    EXPECT_EQ(m_tasks.m_subTaskKinds.back(), 5) << "a run continued from its state";
    EXPECT_EQ(m_tasks.m_subTaskSteps.back(), 3);

    const FieldState state = ReadField(field);
    EXPECT_EQ(state.processingType, 0);
    EXPECT_EQ(state.start.Value(), 0.0);
    EXPECT_EQ(state.lastProcessed, Day(12));
}

// A recalculated field hands the work on to the fields that read it, the one held back by the
// input errors it had included.
TEST_F(FieldProcessingTest, DependantsAreMarkedForRecalculation)
{
    const long mom = AddPendingCalculation("Mom", kMomentum);
    const long clean = AddCalculation(m_series, "Avg", kAverage);
    const long heldBack = AddCalculation(m_series, "Other", kMomentum);
    SetOrigin(heldBack, 0x32 | kInputErrorFlag);
    for (long dependant : {clean, heldBack}) {
        AddInput(dependant, 1, mom);
        m_db.Execute("INSERT INTO [Field Dependency] ([Field ID], [Required ID], [Type], [Reference], "
                     "[Required Data ID]) VALUES (?, ?, 1, 1, ?)",
                     {DbValue(static_cast<std::int32_t>(dependant)), DbValue(static_cast<std::int32_t>(mom)),
                      DbValue(static_cast<std::int32_t>(m_series))});
    }
    ASSERT_EQ(Process(mom), engine::kProcessDone) << MessageTexts();
    EXPECT_EQ(ReadField(mom).processingType, 0);
    EXPECT_EQ(ReadField(clean).processingType, kProcessRecalculate);
    EXPECT_EQ(ReadField(heldBack).processingType, kProcessRecalculate);
}

// A request for one bar of a field with a lag of 2 reads 2 bars before it and writes up to 2 bars
// after it, the bars whose values it changes; nothing outside is touched.
TEST_F(FieldProcessingTest, PartialRequestWritesTheBarsItsLagReaches)
{
    const long field = AddPendingCalculation("Avg", kAverage, {3});
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    for (int i = 2; i <= 9; ++i)
        WriteCell("Avg", i, 999);
    SetCode(field, kProcessRecalculate, Day(5), Day(5));
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();

    const std::vector<double> values = Column("Avg");
    for (int i = 2; i <= 9; ++i)
        EXPECT_DOUBLE_EQ(values[i], i >= 5 && i <= 7 ? Average(i, 3) : 999) << "bar " << i;
    EXPECT_EQ(m_tasks.m_subTaskSteps.back(), 5) << "bars 3 to 7 read";
    EXPECT_EQ(ReadField(field).processingType, 0);
}

// On a streaming intraday series the function goes to the streaming cache after its run, and the
// next recalculation takes it back with its memory: with the saved rows spoilt and old closes
// changed, only the kept memory gives the values of the closes as they were.
TEST_F(FieldProcessingTest, StreamingSeriesReusesTheCachedFunction)
{
    m_db.Execute("UPDATE [Data] SET [Period Flags] = ? WHERE [Data ID] = ?",
                 {DbValue(0x1000F), DbValue(static_cast<std::int32_t>(m_series))});
    m_tasks.streaming.insert(m_series);
    const long field = AddPendingCalculation("Avg", kAverage, {3});
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    ASSERT_EQ(engine::StreamingFunctionCache().size(), 1u);

    m_db.Execute("UPDATE [Field Function State] SET [Value] = 1000");
    WriteCell("Close", 8, 1000);
    WriteCell("Close", 9, 1000);
    AppendBars({30});
    SetCode(field, kProcessRecalculate, Day(10));
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    EXPECT_DOUBLE_EQ(Column("Avg")[10], Average(10, 3));
    EXPECT_EQ(m_tasks.m_subTaskSteps.back(), 1) << "only the new bar";
    EXPECT_EQ(engine::StreamingFunctionCache().size(), 1u) << "back in the cache";
    EXPECT_EQ(ReadField(field).lastProcessed, Day(10));
}

// A stop during the run: result 9, the code stays pending, the values written so far stay but the
// first changed one is toggled (a computed value becomes missing), later bars are not touched.
TEST_F(FieldProcessingTest, StopDuringTheRunKeepsTheCodePending)
{
    const long field = AddPendingCalculation("Mom", kMomentum);
    m_tasks.m_stopAfter = 4; // the fifth bar's check stops
    EXPECT_EQ(Process(field), engine::kProcessStopped);

    const std::vector<double> values = Column("Mom");
    EXPECT_EQ(values[0], M);
    EXPECT_EQ(values[1], M) << "the first changed value (2) toggled";
    for (int i = 2; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(values[i], m_closes[i] - m_closes[i - 1]) << "bar " << i;
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(values[i], M) << "bar " << i;

    const FieldState state = ReadField(field);
    EXPECT_EQ(state.processingType, kProcessRecalculate);
    EXPECT_EQ(state.origin & (kFailedFlag | kInputErrorFlag), 0u);
    EXPECT_EQ(Messages(foundation::kMessageError), "");

    // The next run writes every bar again, the toggled one included.
    m_tasks.m_stopAfter = -1;
    ASSERT_EQ(Process(field), engine::kProcessDone);
    EXPECT_DOUBLE_EQ(Column("Mom")[1], 2);
}

// Fields that cannot be processed now: the result, the input waited for, the error marks on the
// field and the message.
TEST_F(FieldProcessingTest, ResultsOfFieldsThatCannotBeProcessed)
{
    struct Case {
        const char* name;
        std::function<long()> make; // the field, with what it needs
        int result;
        std::uint32_t marks;
        const char* message;
        bool waitsForInput = false;
    };
    long waitedFor = 0;
    const std::vector<Case> cases = {
        {"no processing code", [&] { return AddPendingCalculation("Other", kMomentum, {}, 0); }, engine::kProcessDone,
         0, nullptr},
        {"pending deletion",
         [&] {
             const long f = AddPendingCalculation("Other", kMomentum);
             m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?",
                          {DbValue(static_cast<std::int32_t>(f))});
             return f;
         },
         engine::kProcessFieldGone, 0, nullptr},
        {"secondary output",
         [&] {
             const long f = AddPendingCalculation("Other", kMomentum);
             SetOrigin(f, 0x12);
             return f;
         },
         engine::kProcessFailed, kFailedFlag, "Internal Error. Processing secondary output."},
        {"deleted input",
         [&] {
             const long gone = AddField(m_series, "Gone", {.pendingUpdate = 3});
             const long f = AddCalculation(m_series, "Other", kMomentum);
             AddInput(f, 1, gone);
             SetCode(f, kProcessRecalculate);
             return f;
         },
         engine::kProcessInputsGone, kFailedFlag, "because they no longer exist."},
        {"input with errors",
         [&] {
             const long failed = AddField(m_series, "Failed", {.origin = 0x1 | kFailedFlag});
             const long f = AddCalculation(m_series, "Other", kMomentum);
             AddInput(f, 1, failed);
             SetCode(f, kProcessRecalculate);
             return f;
         },
         engine::kProcessInputErrors, kInputErrorFlag, "because they contain errors"},
        {"input still to be processed",
         [&] {
             waitedFor = AddPendingCalculation("Mom", kMomentum);
             const long f = AddCalculation(m_series, "Other", kMomentum);
             AddInput(f, 1, waitedFor);
             SetCode(f, kProcessRecalculate);
             return f;
         },
         engine::kProcessWaiting, 0, nullptr, true},
        {"a kind this program cannot compute yet",
         [&] { return AddField(m_series, "Other", {.origin = 0x34, .processingType = kProcessTrain}); },
         engine::kProcessSetupFailed, kFailedFlag, engine::kFunctionNotAvailableText},
        {"unknown code", [&] { return AddPendingCalculation("Other", kMomentum, {}, 5); }, engine::kProcessFailed,
         kFailedFlag, "Internal Error. Unknown processing type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db.Execute("DELETE FROM [Fields] WHERE [Field ID] <> ?", {DbValue(static_cast<std::int32_t>(m_close))});
        m_db.Execute("DELETE FROM [Field Inputs]");
        foundation::App().ClearMessages();
        const long field = c.make();
        const FieldState before = ReadField(field);
        std::int32_t wait = -1;
        EXPECT_EQ(Process(field, wait), c.result) << MessageTexts();
        EXPECT_EQ(wait, c.waitsForInput ? waitedFor : 0);
        const FieldState after = ReadField(field);
        EXPECT_EQ(after.origin, before.origin | c.marks);
        EXPECT_EQ(after.processingType, before.processingType) << "the code stays as it was";
        const std::string messages = MessageTexts();
        if (c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "");
        EXPECT_EQ(Column("Other"), std::vector<double>(m_closes.size(), M)) << "nothing written";
    }
}

// An input-error mark goes once the inputs are clean and a run succeeds.
TEST_F(FieldProcessingTest, InputErrorMarkGoesAfterACleanRun)
{
    const long input = AddField(m_series, "Avg", {.origin = 0x1 | kFailedFlag});
    const long field = AddCalculation(m_series, "Other", kMomentum);
    AddInput(field, 1, input);
    SetCode(field, kProcessRecalculate);
    ASSERT_EQ(Process(field), engine::kProcessInputErrors);
    ASSERT_EQ(ReadField(field).origin & kInputErrorFlag, kInputErrorFlag);

    SetOrigin(input, 0x1);
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    EXPECT_EQ(ReadField(field).origin & (kFailedFlag | kInputErrorFlag), 0u);
}

// An alert field without its alert priority asks the data manager for it once.
TEST_F(FieldProcessingTest, AlertFieldAsksForItsPriorityOnce)
{
    const long field = AddPendingCalculation("Mom", kMomentum);
    SetOrigin(field, 0x10032);
    for (int run = 0; run < 2; ++run) {
        SetCode(field, kProcessRecalculate);
        ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    }
    CUDBFieldUpdatesSet rows(&m_db);
    rows.Open();
    ASSERT_FALSE(rows.IsEOF());
    EXPECT_EQ(rows.m_fieldID, field);
    EXPECT_EQ(rows.m_action, kPrioritySet);
    EXPECT_EQ(rows.m_priorityUpdate, 0x4u);
    rows.MoveNext();
    EXPECT_TRUE(rows.IsEOF());
}

// A signal field goes on to its signal analysis in the same call; in a portfolio without trading
// styles the analysis ends with 18 and leaves its code pending, the values written.
TEST_F(FieldProcessingTest, SignalAnalysisStageWithoutTradingStylesAsksForThem)
{
    const long field = AddPendingCalculation("Mom", kMomentum);
    m_db.Execute("UPDATE [Fields] SET [Type] = 40 WHERE [Field ID] = ?", {DbValue(static_cast<std::int32_t>(field))});
    EXPECT_EQ(Process(field), engine::kProcessNoDataTrading);
    EXPECT_EQ(ReadField(field).processingType, kProcessAnalyzeSignal);
    EXPECT_DOUBLE_EQ(Column("Mom")[9], m_closes[9] - m_closes[8]);
    EXPECT_NE(MessageTexts().find("No trading styles are available for this data."), std::string::npos);
}

// A signal analysis that completes its code: the recalculation and the analysis run in one call.
// On a streaming series the analysis is skipped with result 1 and the code stays.
TEST_F(FieldProcessingTest, StagesRunInOneCallThroughTheInstalledOperations)
{
    struct Analysis : engine::FieldProcessingOperations {
        int AnalyzeSignal(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle) override
        {
            ++calls;
            (void)database.SetFieldProcessingCode(fieldId, kProcessAnalyzeSignal, false, DateTime(0.0), DateTime(0.0),
                                                  0, DateTime(0.0));
            return engine::kProcessDone;
        }
        int calls = 0;
    } analysis;
    engine::InstallProcessingOperations(&analysis);

    const long field = AddPendingCalculation("Mom", kMomentum);
    m_db.Execute("UPDATE [Fields] SET [Type] = 40 WHERE [Field ID] = ?", {DbValue(static_cast<std::int32_t>(field))});
    EXPECT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    EXPECT_EQ(analysis.calls, 1);
    EXPECT_EQ(ReadField(field).processingType, 0);
    EXPECT_DOUBLE_EQ(Column("Mom")[9], m_closes[9] - m_closes[8]);

    m_tasks.streaming.insert(m_series);
    SetCode(field, kProcessAnalyzeSignal);
    EXPECT_EQ(Process(field), engine::kProcessNothingFurther);
    EXPECT_EQ(analysis.calls, 1);
    EXPECT_EQ(ReadField(field).processingType, kProcessAnalyzeSignal);
    engine::InstallProcessingOperations(nullptr);
}

// A series without bars: nothing to compute, no sub-task, and the request is done.
TEST_F(FieldProcessingTest, SeriesWithoutBarsCompletesTheRequest)
{
    const long empty = AddSeries({"Close", "Mom"});
    const long input = AddField(empty, "Close");
    const long field = AddCalculation(empty, "Mom", kMomentum);
    AddInput(field, 1, input);
    SetCode(field, kProcessRecalculate);
    EXPECT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    EXPECT_EQ(ReadField(field).processingType, 0);
    EXPECT_TRUE(m_tasks.m_subTaskKinds.empty());
    EXPECT_EQ(Messages(foundation::kMessageError), "");
}

// Progress steps by code, for a value field and a signal field.
TEST_F(FieldProcessingTest, StepCountsByCode)
{
    struct Case {
        short code;
        std::uint32_t origin;
        int value, signal;
    };
    const std::vector<Case> cases = {
        {kProcessAnalyzeSignal, 0x32, 1, 1},
        {kProcessAnalyzePrediction, 0x34, 1, 2},
        {kProcessRecalculate, 0x32, 1, 2},
        {kProcessRecalculate, 0x34, 2, 3},
        {kProcessPostprocess, 0x32, 2, 3},
        {kProcessAnalyzeBeforePostprocess, 0x34, 4, 5},
        {kProcessRecalculateBeforeAnalysis, 0x34, 5, 6},
        {kProcessReuseTraining, 0x34, 3, 7},
        {kProcessReuseTraining, 0x8034, 3, 6},
        {kProcessTrain, 0x34, 4, 8},
        {kProcessOptimize, 0x34, 4, 8},
        {kProcessRecalculate, 0x12, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " origin " + std::to_string(c.origin));
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_close);
        row.Open();
        row.m_processingType = c.code;
        row.m_originFlags = c.origin;
        row.m_type = 30;
        EXPECT_EQ(engine::GetProcessingStepCount(row), c.value);
        row.m_type = 40;
        EXPECT_EQ(engine::GetProcessingStepCount(row), c.signal);
    }
}

} // namespace

// A run longer than one write burst, stopped in the middle: every bar computed before the stop is
// written (a burst and the rest after it), the first changed value toggled and nothing after the
// stop; the code stays pending and no state is saved. The next run completes every bar.
TEST_F(FieldProcessingTest, StopInALongRunKeepsTheValuesComputedSoFar)
{
    constexpr int kBars = 6000;
    constexpr int kStopAfter = 4500;
    std::vector<double> more;
    for (int i = static_cast<int>(m_closes.size()); i < kBars; ++i)
        more.push_back(50.0 + static_cast<double>(i * 37 % 101));
    AppendBars(more);
    const long field = AddPendingCalculation("Mom", kMomentum);
    m_tasks.m_stopAfter = kStopAfter;
    EXPECT_EQ(Process(field), engine::kProcessStopped);

    std::vector<double> values = Column("Mom");
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kBars));
    EXPECT_EQ(values[1], M) << "the first changed value toggled";
    int wrong = 0;
    for (int i = 0; i < kBars; ++i)
        if (i != 1)
            wrong += values[i] != (i <= kStopAfter ? Momentum(i) : M);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ReadField(field).processingType, kProcessRecalculate);
    EXPECT_EQ(m_db.Connection()->QueryInt64("SELECT count(*) FROM \"Field Function State\""), 0);

    m_tasks.m_stopAfter = -1;
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    values = Column("Mom");
    wrong = 0;
    for (int i = 0; i < kBars; ++i)
        wrong += values[i] != Momentum(i);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ReadField(field).lastProcessed, Day(kBars - 1));
}

// The series is read once and the values are written by date afterwards. Changes made between the
// read and the write stand: a row deleted stays deleted, a row added gets no value, another column
// keeps what was written into it, and the values follow the closes as they were read. Meanwhile
// the output series stays read-locked, so that writers through the series gate wait.
TEST_F(FieldProcessingTest, SeriesChangedBetweenTheReadAndTheWrite)
{
    const long field = AddPendingCalculation("Mom", kMomentum);
    const double added = Day(5).Value() + 0.5;
    int readersAtChange = 0;
    m_tasks.m_onCheck = [&](int check) {
        if (check != 3)
            return;
        readersAtChange = m_tasks.readers[m_series];
        const std::string table = kdb::Bracketed(SeriesTable());
        // Another writer's rows, without the marks a program-added bar would give the running field.
        m_db.Execute("DELETE FROM " + table + " WHERE [Date] = ?", {DbValue(Day(7))});
        m_db.Execute("INSERT INTO " + table + " ([Date], [Close]) VALUES (?, ?)",
                     {DbValue(DateTime(added)), DbValue(500.0)});
        WriteCell("Other", 8, 77);
        WriteCell("Close", 9, 1000);
    };
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    EXPECT_GT(readersAtChange, 0);

    // Rows now: bars 0-5, the added one, bars 6, 8 and 9.
    std::vector<double> expected;
    for (int i : {0, 1, 2, 3, 4, 5})
        expected.push_back(Momentum(i));
    expected.push_back(M);
    for (int i : {6, 8, 9})
        expected.push_back(Momentum(i));
    EXPECT_EQ(Column("Mom"), expected);
    EXPECT_EQ(Column("Other"), (std::vector<double>{M, M, M, M, M, M, M, M, 77, M}));
    EXPECT_EQ(ReadField(field).processingType, 0);
}

// A run over values already stored rewrites only the cells whose values differ; the others are not
// written at all.
TEST_F(FieldProcessingTest, OnlyChangedValuesAreWritten)
{
    const long field = AddPendingCalculation("Mom", kMomentum);
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    WriteCell("Mom", 3, 999);
    WriteCell("Mom", 6, 999);
    platform::SqliteConnection& connection = *m_db.Connection();
    connection.Exec("CREATE TEMP TABLE written (day REAL)");
    connection.Exec("CREATE TEMP TRIGGER log_written AFTER UPDATE OF \"Mom\" ON main.\"" + SeriesTable() +
                    "\" BEGIN INSERT INTO written VALUES (new.\"Date\"); END");

    SetCode(field, kProcessRecalculate);
    ASSERT_EQ(Process(field), engine::kProcessDone) << MessageTexts();
    std::vector<double> days;
    auto read = connection.Prepare("SELECT day FROM written ORDER BY day");
    while (read->Step())
        days.push_back(read->ColumnDouble(0));
    EXPECT_EQ(days, (std::vector<double>{Day(3).Value(), Day(6).Value()}));
    std::vector<double> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(Momentum(i));
    EXPECT_EQ(Column("Mom"), expected);
}

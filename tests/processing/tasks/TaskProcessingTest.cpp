// The task manager with the real field-processing driver: a portfolio processed to completion by
// the two worker slots, values equal to the driver's own, appended bars recomputed, and shut-down
// with a worker that does not end.

#include "TaskProcessingFixture.h"

#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "platform/StageMarks.h"

#include <condition_variable>
#include <set>
#include <thread>

using namespace tasktest;

namespace {

constexpr int kSeries = 20;
constexpr int kBars = 300;

// Every pending field of a portfolio of 20 series x 10 fields is processed by the workers; the
// values equal those of the driver called directly, and no two workers ever share a series.
TEST_F(TaskProcessingTest, PortfolioIsProcessedByTwoWorkersAsByTheDriver)
{
    std::vector<long> fields;
    std::vector<long> series;
    for (int s = 0; s < kSeries; ++s)
        series.push_back(AddSeriesWithFields(kBars, fields));
    for (long f : fields)
        SetPending(f);

    m_manager->AttachWindow(false);
    m_manager->Suspend(false);
    for (long f : fields)
        m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
    EXPECT_EQ(m_manager->GetProcessingTaskCount(), processing::kProcessingSlots);
    EXPECT_EQ(m_manager->GetDeferredCount(), 1) << "the table is full; the last field waits for a rescan";
    // Both workers are held inside their first task until the two are seen at once: sampling
    // alone would miss the overlap whenever a loaded machine runs one worker at a time.
    CloseGate();
    m_manager->Resume();
    ASSERT_TRUE(WaitForWorkers(2)) << "both slots took a task";
    bool bothBusy = m_manager->GetWorkerTask(0) != nullptr && m_manager->GetWorkerTask(1) != nullptr;
    bool sameSeries =
        bothBusy && m_manager->GetWorkerTask(0)->GetSeriesId() == m_manager->GetWorkerTask(1)->GetSeriesId();
    OpenGate();

    const bool idle = m_host.PumpUntil(
        [&] {
            const processing::TaskRef a = m_manager->GetWorkerTask(0);
            const processing::TaskRef b = m_manager->GetWorkerTask(1);
            if (a && b) {
                bothBusy = true;
                sameSeries = sameSeries || a->GetSeriesId() == b->GetSeriesId();
            }
            return m_manager->GetProcessingTaskCount() == 0 && m_manager->GetRunningWorkerCount() == 0;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(idle) << m_manager->GetProcessingTaskCount() << " tasks left\n" << MessageTexts();
    EXPECT_FALSE(sameSeries);
    EXPECT_TRUE(bothBusy) << "both slots worked";
    EXPECT_EQ(MessageTexts(), "");
    for (long f : fields)
        ASSERT_EQ(Code(f), 0) << "field " << f;

    std::map<std::pair<long, int>, std::vector<double>> byWorkers;
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            byWorkers[{s, i}] = Values(s, Column(i));
    // A hand check: the momentum of the close.
    const auto& closes = m_closes[series[0]];
    const std::vector<double>& momentum = byWorkers[std::make_pair(series[0], 1)];
    EXPECT_DOUBLE_EQ(momentum[kBars - 1], closes[kBars - 1] - closes[kBars - 2]);

    for (long s : series)
        WipeColumns(s);
    for (long f : fields)
        SetPending(f);
    ProcessDirectly(fields);
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            EXPECT_EQ(Values(s, Column(i)), (byWorkers[{s, i}])) << "series " << s << " " << Column(i);
}

// Bars appended to a series mark its fields; the workers compute the new bars from the saved state.
// Heavy processing (two series of 6,000 bars, ten fields each, recomputed by both workers, whose
// bursts of values take the portfolio's write turn again and again) while the main thread deletes
// the ten fields of a third series one after another: every deletion goes through whole (no
// refusal, no 3218, no dependency row left behind) and the processing ends without a message.
TEST_F(TaskProcessingTest, FieldsDeletedBesideHeavyProcessingGoWholeAndNoneIsRefused)
{
    std::vector<long> busy;
    for (int s = 0; s < 2; ++s)
        AddSeriesWithFields(6000, busy);
    std::vector<long> doomed;
    AddSeriesWithFields(50, doomed);
    for (long f : doomed)
        m_db.Execute("INSERT INTO [Field Dependency] ([Field ID]) VALUES (?)", {DbValue(static_cast<std::int32_t>(f))});
    for (long f : busy)
        SetPending(f);
    m_manager->AttachWindow(false);
    for (long f : busy)
        m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
    ASSERT_TRUE(m_host.PumpUntil([&] { return m_manager->GetRunningWorkerCount() > 0; }, std::chrono::seconds(10)));

    std::vector<std::string> refusals;
    int besideWorkers = 0;
    for (long f : doomed) {
        besideWorkers += m_manager->GetRunningWorkerCount() > 0 ? 1 : 0;
        try {
            m_db.DeleteField(f, true, 0);
        } catch (const CDaoException& e) {
            refusals.push_back(e.GetDescription());
        }
        m_host.PumpUntil([] { return true; }, std::chrono::milliseconds(0));
    }
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
    EXPECT_GT(besideWorkers, 0) << "the deletions ran beside the workers";
    EXPECT_EQ(refusals, std::vector<std::string>{});
    EXPECT_EQ(MessageTexts().find("3218"), std::string::npos) << MessageTexts();
    for (long f : doomed) {
        CDaoRecordset rows(&m_db);
        rows.Open(kScan, "SELECT COUNT(*) FROM [Field Dependency] WHERE [Field ID] = " + std::to_string(f));
        EXPECT_EQ(rows.GetFieldVariantByIndex(0).AsDouble(), 0.0) << "field " << f;
    }
    for (long f : busy)
        EXPECT_EQ(Code(f), 0) << "field " << f;
}

TEST_F(TaskProcessingTest, AppendedBarsAreRecomputed)
{
    std::vector<long> fields;
    const long series = AddSeriesWithFields(50, fields);
    const long other = AddSeriesWithFields(50, fields);
    ASSERT_NO_FATAL_FAILURE(ProcessAllPending(fields));
    const std::vector<double> otherBefore = Values(other, Column(2));

    auto& closes = m_closes[series];
    for (int i = 0; i < 5; ++i) {
        const double close = 200.0 + i;
        // By hand: the bar write would mark the fields itself, and the marking below is what is tested.
        m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) +
                         " ([Date], [Close]) VALUES (?, ?)",
                     {DbValue(Day(static_cast<int>(closes.size()))), DbValue(close)});
        closes.push_back(close);
    }
    m_db.MarkFieldsForChangedData(series, Day(50), Day(54), 0);
    EXPECT_GT(m_manager->GetProcessingTaskCount() + m_manager->GetRunningWorkerCount(), 0) << "dependants queued";
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();

    const std::vector<double> momentum = Values(series, Column(1));
    const std::vector<double> average = Values(series, Column(2));
    ASSERT_EQ(momentum.size(), 55u);
    for (int i = 50; i < 55; ++i) {
        EXPECT_DOUBLE_EQ(momentum[i], closes[i] - closes[i - 1]) << "bar " << i;
        EXPECT_DOUBLE_EQ(average[i], (closes[i] + closes[i - 1] + closes[i - 2]) / 3) << "bar " << i;
    }
    const std::vector<double> chained = Values(series, Column(3)); // momentum of the average
    EXPECT_DOUBLE_EQ(chained[54], average[54] - average[53]);
    EXPECT_EQ(Values(other, Column(2)), otherBefore);
    for (long f : fields)
        EXPECT_EQ(Code(f), 0);
}

// Each worker slot keeps its connection from one task to the next (every task on a thread of its
// own). A kept connection reads what the other slot and the main connection committed meanwhile:
// the values equal the driver's, and bars appended later are recomputed from the saved state. The
// slots' connections are closed when processing stops.
TEST_F(TaskProcessingTest, WorkerSlotsKeepTheirConnectionsAcrossTasks)
{
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    const std::string portfolio = m_db.GetName();
    m_host.SetDatabaseAccess(
        [&, portfolio](const std::string& tag) -> CUDBDatabase* {
            opened += tag == "TTM" ? 1 : 0;
            return new OpenedPortfolio(portfolio);
        },
        [&](const std::string& tag, CUDBDatabase* db) {
            closed += tag == "TTM" ? 1 : 0;
            delete db;
        });
    m_host.SetKeepWorkerConnections(true);
    std::vector<long> fields;
    std::vector<long> series;
    for (int s = 0; s < 4; ++s)
        series.push_back(AddSeriesWithFields(60, fields));
    ASSERT_NO_FATAL_FAILURE(ProcessAllPending(fields));
    EXPECT_LE(opened.load(), 2) << "one connection per slot for " << fields.size() << " tasks";
    EXPECT_EQ(closed.load(), 0);
    EXPECT_EQ(m_host.KeptCount(), static_cast<std::size_t>(opened.load()));

    // Bars appended through the main connection, seen by the kept connections.
    auto& closes = m_closes[series[0]];
    for (int i = 0; i < 3; ++i) {
        // By hand: the bar write would mark the fields itself, and the marking below is what is tested.
        m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series[0], 0)) +
                         " ([Date], [Close]) VALUES (?, ?)",
                     {DbValue(Day(static_cast<int>(closes.size()))), DbValue(300.0 + i)});
        closes.push_back(300.0 + i);
    }
    m_db.MarkFieldsForChangedData(series[0], Day(60), Day(62), 0);
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
    EXPECT_LE(opened.load(), 2);

    std::map<std::pair<long, int>, std::vector<double>> byWorkers;
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            byWorkers[{s, i}] = Values(s, Column(i));
    EXPECT_DOUBLE_EQ(byWorkers[std::make_pair(series[0], 1)][62], closes[62] - closes[61]);
    for (long s : series)
        WipeColumns(s);
    for (long f : fields)
        SetPending(f);
    ProcessDirectly(fields);
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            EXPECT_EQ(Values(s, Column(i)), (byWorkers[{s, i}])) << "series " << s << " " << Column(i);

    EXPECT_TRUE(m_manager->StopProcessing());
    EXPECT_EQ(m_host.KeptCount(), 0u);
    EXPECT_EQ(closed.load(), opened.load()) << "the slots' connections end with the processing";
}

// A slot's thread waits for the slot's next task instead of ending: forty tasks run on at most two
// threads. (A slot whose task was removed while its thread ran waits for that thread: see
// TaskRecordsUnderAWorker.)
TEST_F(TaskProcessingTest, SlotThreadsServeTaskAfterTask)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const std::string portfolio = m_db.GetName();
    m_host.SetDatabaseAccess(
        [&, portfolio](const std::string& tag) -> CUDBDatabase* {
            if (tag == "TTM") {
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            return new OpenedPortfolio(portfolio);
        },
        [](const std::string&, CUDBDatabase* db) { delete db; });
    std::vector<long> fields;
    for (int s = 0; s < 4; ++s)
        AddSeriesWithFields(40, fields);
    ASSERT_NO_FATAL_FAILURE(ProcessAllPending(fields));
    EXPECT_LE(threads.size(), 2u) << "threads for " << fields.size() << " tasks";
}

// A worker that never ends: shut-down answers false within its (shortened) wait, the manager can
// still be destroyed, and the thread frees its task when it finally ends.
TEST_F(TaskProcessingTest, StuckWorkerMakesShutdownFailWithoutCrashing)
{
    std::vector<long> fields;
    AddSeriesWithFields(20, fields);
    SetPending(fields[0]);

    // The gate is shared with the stuck thread, which may still be leaving it after the test.
    auto gate = std::make_shared<StuckGate>();
    const std::string portfolio = m_db.GetName();
    m_host.SetDatabaseAccess(
        [gate, portfolio](const std::string& tag) -> CUDBDatabase* {
            if (tag == "TTM")
                gate->Pass();
            return new OpenedPortfolio(portfolio);
        },
        [gate](const std::string& tag, CUDBDatabase* db) {
            delete db;
            if (tag == "TTM")
                gate->m_workerClosed = true; // the thread's last use of the host
        });

    m_manager->AttachWindow(false);
    m_manager->SetCancelWait(10, 50);
    ASSERT_NE(m_manager->AddFieldProcessingTask(fields[0], &m_db, false, false, false), 0);
    ASSERT_TRUE(m_host.PumpUntil([&] { return gate->m_entered.load(); }, std::chrono::seconds(10)));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_manager->StopProcessing());
    EXPECT_FALSE(m_manager->IsStopped()) << "a stop that timed out leaves processing running";
    EXPECT_FALSE(m_manager->DeleteAllThreads(0, false, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1) << "the stuck worker stays counted";

    m_app.Detach();
    m_manager.reset();
    gate->Open();
    // The thread ends on its own, with its task, and reaches no manager.
    EXPECT_TRUE(m_host.PumpUntil([&] { return gate->m_workerClosed.load(); }, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_host.PumpMainThread();
}

} // namespace

namespace {

// Training needs the second slot: a second training waits while slot 2 is busy even with slot 1
// free, and a recalculation takes slot 1 meanwhile.
TEST_F(TaskProcessingTest, TrainingRunsOnlyInTheSecondSlot)
{
    std::vector<long> fields;
    long training[2] = {};
    for (long& t : training) {
        const long series = AddSeries({"Close", "Net"});
        AddRows(series, {1, 2, 3});
        t = AddField(series, "Net", {.origin = 0x34, .processingType = kProcessTrain});
    }
    AddSeriesWithFields(10, fields);
    SetPending(fields[1]);
    CloseGate();
    m_manager->AttachWindow(false);
    m_manager->AddFieldProcessingTask(training[0], &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(1));
    m_manager->AddFieldProcessingTask(training[1], &m_db, false, false, false);
    m_host.PumpMainThread();
    EXPECT_EQ(WorkerField(1), training[0]);
    EXPECT_EQ(WorkerField(0), 0) << "the second training waits for slot 2";
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1);

    m_manager->AddFieldProcessingTask(fields[1], &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(2));
    EXPECT_EQ(WorkerField(0), fields[1]) << "a recalculation takes slot 1";
    OpenGate();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Code(fields[1]), 0);
}

// Two fields of different series whose definitions use one library never run at once.
TEST_F(TaskProcessingTest, OneLibraryIsNeverUsedByBothWorkers)
{
    std::vector<long> fields;
    AddSeriesWithFields(10, fields);
    AddSeriesWithFields(10, fields);
    const long first = fields[0];
    const long second = fields[kFieldsPerSeries];
    for (long f : {first, second}) {
        m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                     {DbValue(0x800032), DbValue(static_cast<std::int32_t>(f))});
        SetPending(f);
    }
    CloseGate();
    m_manager->AttachWindow(false);
    m_manager->AddFieldProcessingTask(first, &m_db, false, false, false);
    m_manager->AddFieldProcessingTask(second, &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_host.PumpMainThread();
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 1);
    EXPECT_EQ(m_manager->GetTask(1)->GetLibraryPath(), "Functions/VQB_20001.so");
    OpenGate();
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
}

// A field whose structural update never completes is requeued without end: each time the bound
// is reached processing pauses (the pause shortened here) and the field goes to the data manager;
// the fifth time processing stops.
TEST_F(TaskProcessingTest, RunawayRequeuesPauseFourTimesThenStopProcessing)
{
    std::vector<long> fields;
    AddSeriesWithFields(5, fields);
    const long field = fields[0];
    SetPending(field);
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 1 WHERE [Field ID] = ?",
                 {DbValue(static_cast<std::int32_t>(field))});
    m_manager->SetRequeuePauses(5, 1);
    m_manager->AttachWindow(false);
    m_manager->AddFieldProcessingTask(field, &m_db, false, false, false);
    ASSERT_TRUE(m_host.PumpUntil([&] { return m_manager->IsStopped(); }, std::chrono::seconds(120)));

    int warnings = 0;
    int errors = 0;
    for (const auto& m : foundation::App().Messages()) {
        EXPECT_EQ(m.fieldId, field) << "one task: a message of its field";
        EXPECT_NE(m.text.find("Unexpected number of consecutive requeue requests for one or more fields. "
                              "Field pending create. "),
                  std::string::npos)
            << m.text;
        EXPECT_NE(m.text.find("(Last RC=14)."), std::string::npos) << m.text;
        if (m.type == foundation::kMessageWarning && m.text.find("Pausing processing. ") != std::string::npos)
            ++warnings;
        if (m.type == foundation::kMessageError &&
            m.text.find("Waiting failed, stopping processing. ") != std::string::npos)
            ++errors;
    }
    EXPECT_EQ(warnings, 4);
    EXPECT_EQ(errors, 1);
    EXPECT_GE(m_host.m_queuedUpdates.load(), 4) << "handed to the data manager at each pause";
    EXPECT_EQ(m_manager->GetRequeueFailures(), 0);
    EXPECT_TRUE(m_manager->HasTaskForField(field)) << "the task waits for processing to start again";
}

// The rank of a daily field: without priority bits it comes after every field that has some.
TEST_F(TaskProcessingTest, PriorityOfADailyField)
{
    const long series = AddSeries({"Close", "A", "B"});
    const long plain = AddField(series, "A", {.origin = 0x32, .processingType = kProcessRecalculate});
    const long urgent = AddField(series, "B", {.origin = 0x32, .processingType = kProcessRecalculate});
    m_db.Execute("UPDATE [Fields] SET [Priority Flags] = 8 WHERE [Field ID] = ?",
                 {DbValue(static_cast<std::int32_t>(urgent))});
    m_manager->AttachWindow(true);
    const int a = m_manager->AddFieldProcessingTask(plain, &m_db, false, false, false);
    const int b = m_manager->AddFieldProcessingTask(urgent, &m_db, false, false, false);
    EXPECT_EQ(m_manager->GetTask(a)->GetPriority(), 256 + 1440 * 256 + 0xAE6000);
    EXPECT_EQ(m_manager->GetTask(b)->GetPriority(), 128 + 1440 * 256);
    EXPECT_EQ(m_manager->GetDisplayOrder(), (std::vector<int>{b, a}));
    EXPECT_EQ(m_manager->GetTask(a)->GetPrimaryName(), "S1");
    EXPECT_EQ(m_manager->GetTask(a)->GetSecondaryName(), "A");
}

} // namespace

namespace {

// A field deleted while its task runs: the run ends stopped (9) and the task is removed, not
// requeued.
TEST_F(TaskProcessingTest, DeletedFieldEndsItsRunningTask)
{
    std::vector<long> fields;
    AddSeriesWithFields(20, fields);
    SetPending(fields[0]);
    CloseGate();
    m_manager->AttachWindow(false);
    const int id = m_manager->AddFieldProcessingTask(fields[0], &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(1));
    m_manager->NotifyFieldChanged({.fieldId = fields[0], .flags = database::kChangeFieldDeleted});
    OpenGate();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(m_manager->GetTask(id), nullptr);
    EXPECT_FALSE(m_manager->HasTaskForField(fields[0])) << "not requeued";
    EXPECT_EQ(Code(fields[0]), kProcessRecalculate) << "stopped before it computed anything";
}

// A series change announced while a task of the series runs: the task stops and is requeued, it
// waits while the series is being changed, and runs again once the change has ended.
TEST_F(TaskProcessingTest, SeriesChangeRestartsTheRunningTaskAfterwards)
{
    std::vector<long> fields;
    const long series = AddSeriesWithFields(20, fields);
    SetPending(fields[0]);
    CloseGate();
    m_manager->AttachWindow(false);
    const int id = m_manager->AddFieldProcessingTask(fields[0], &m_db, false, false, false);
    ASSERT_TRUE(WaitForWorkers(1));
    m_manager->BeginSeriesChange(series, 0, true);
    EXPECT_TRUE(m_manager->GetTask(id)->IsCancelled());
    OpenGate();
    ASSERT_TRUE(m_host.PumpUntil(
        [&] { return m_manager->GetRunningWorkerCount() == 0 && m_manager->GetTask(id)->GetState() == 1; },
        std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_host.PumpMainThread();
    EXPECT_EQ(m_manager->GetRunningWorkerCount(), 0) << "held back while the series changes";
    EXPECT_EQ(Code(fields[0]), kProcessRecalculate);

    m_manager->EndSeriesChange(series, 0);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Code(fields[0]), 0);
}

// A signal field left at the analysis stage (as a saved optimal signal is) is analysed by the
// program's own signal analysis under the task manager: its row is written, its code cleared, and
// processing goes on with later changes instead of requeueing the field until it stops itself.
TEST_F(TaskProcessingTest, SignalAnalysisStageCompletesAndProcessingKeepsRunning)
{
    CUDBFieldSigAnalTable analysis(&m_db);
    CUDBTradingStylesTable styles(&m_db);
    CUDBTradingFieldsTable tradingFields(&m_db);
    CUDBTradingFitnessTable fitness(&m_db);
    CUDBTradingUsageTable usage(&m_db);
    CUDBDataTradingTable dataTrading(&m_db);
    CreateTables({&analysis, &styles, &tradingFields, &fitness, &usage, &dataTrading});
    m_db.CreateDefaultTradingStyles();
    engine::InstallProcessingOperations(nullptr);

    std::vector<long> fields;
    AddSeriesWithFields(60, fields);
    for (long f : fields)
        SetPending(f);
    m_manager->AttachWindow(false);
    for (long f : fields)
        m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
    ASSERT_TRUE(RunUntilIdle()) << MessageTexts();
    const long signal = fields[4]; // a sign of the momentum, analysed after its recalculation
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                 {DbValue(static_cast<int>(kProcessAnalyzeSignal)), DbValue(static_cast<std::int32_t>(signal))});
    m_db.Execute("DELETE FROM [Field Signal Analysis]");
    m_manager->AddFieldProcessingTask(signal, &m_db, false, false, false);
    ASSERT_TRUE(RunUntilIdle(std::chrono::seconds(20))) << MessageTexts();

    EXPECT_EQ(Code(signal), 0);
    CUDBFieldSigAnalSet row(&m_db);
    row.SetFilterId(CUDBFieldSigAnalTable::kFieldID, signal);
    row.Open();
    EXPECT_FALSE(row.IsEOF()) << "the analysis was stored";
    row.Close();
    EXPECT_FALSE(m_manager->IsStopped()) << MessageTexts();
    EXPECT_EQ(MessageTexts().find("consecutive requeue"), std::string::npos) << MessageTexts();

    // A later change is still processed.
    SetPending(fields[0]);
    m_manager->AddFieldProcessingTask(fields[0], &m_db, false, false, false);
    ASSERT_TRUE(RunUntilIdle(std::chrono::seconds(20))) << MessageTexts();
    EXPECT_EQ(Code(fields[0]), 0);
}

} // namespace

namespace {

// A stop of the managers (the exit, a change of work directory, a compaction, a repair) while a
// series changes or a worker is inside one of its fields, then their start: what the stop left
// behind never holds the series back. Each row makes one such state; afterwards a field of the
// series and one of another series both compute and the task list ends empty.
class ManagersStoppedAroundASeries : public TaskProcessingTest {
public:
    // What the rows below reach.
    using TaskProcessingTest::CloseGate;
    using TaskProcessingTest::m_app;
    using TaskProcessingTest::m_db;
    using TaskProcessingTest::m_host;
    using TaskProcessingTest::m_manager;
    using TaskProcessingTest::OpenGate;
    using TaskProcessingTest::WaitForWorkers;

    void SetUp() override
    {
        TaskProcessingTest::SetUp();
        m_series = AddSeriesWithFields(200, m_fields);
        AddSeriesWithFields(20, m_other);
        SetPending(m_fields[0]);
        m_manager->AttachWindow(false);
        m_manager->SetCancelWait(10, 50);
    }
    // The program's stop of the task manager: its threads deleted, then the services detached.
    void StopManagers(const std::function<void()>& whileDisabled = {})
    {
        m_host.m_stopping = true;
        m_manager->DeleteAllThreads(0, false, false);
        if (whileDisabled)
            whileDisabled();
        m_app.Detach();
    }
    void StartManagers()
    {
        m_host.m_stopping = false;
        m_app.Attach(m_manager.get());
        m_manager->AttachWindow(false);
    }
    // New work on the series after the start computes (alone: no other worker's end comes to
    // collect what the stop left), then work on another series; nothing is left.
    void ExpectBothSeriesCompute()
    {
        SetPending(m_fields[1]);
        m_manager->AddFieldProcessingTask(m_fields[1], &m_db, false, false, false);
        ASSERT_TRUE(RunUntilIdle(std::chrono::seconds(20))) << MessageTexts();
        EXPECT_EQ(Code(m_fields[1]), 0) << "the series' field computes";
        SetPending(m_other[0]);
        m_manager->AddFieldProcessingTask(m_other[0], &m_db, false, false, false);
        ASSERT_TRUE(RunUntilIdle(std::chrono::seconds(20))) << MessageTexts();
        EXPECT_EQ(Code(m_other[0]), 0) << "the other series' field computes";
        EXPECT_EQ(m_manager->GetProcessingTaskCount(), 0);
        EXPECT_FALSE(m_manager->IsSeriesBeingChanged(m_series));
        EXPECT_EQ(m_manager->GetSuspendCount(), 0);
    }

    long m_series = 0;
    std::vector<long> m_fields;
    std::vector<long> m_other;
};

// One state a stop can leave: what happens while the managers run, while the stopped task manager
// is still attached, and while none is attached.
struct LeftState {
    const char* name;
    std::function<void(ManagersStoppedAroundASeries&)> before;
    std::function<void(ManagersStoppedAroundASeries&)> whileDisabled;
    std::function<void(ManagersStoppedAroundASeries&)> whileDetached;
};

void PrintTo(const LeftState& state, std::ostream* os)
{
    *os << state.name;
}

class StatesAStopLeaves : public ManagersStoppedAroundASeries, public testing::WithParamInterface<LeftState> {};

TEST_P(StatesAStopLeaves, NeverHoldTheSeriesBackAfterTheStart)
{
    const LeftState& state = GetParam();
    ASSERT_NO_FATAL_FAILURE(state.before(*this));
    StopManagers([&] {
        if (state.whileDisabled)
            state.whileDisabled(*this);
    });
    if (state.whileDetached)
        ASSERT_NO_FATAL_FAILURE(state.whileDetached(*this));
    StartManagers();
    ASSERT_NO_FATAL_FAILURE(ExpectBothSeriesCompute());
}

void beginChange(ManagersStoppedAroundASeries& f)
{
    f.m_app.BeginSeriesChange(f.m_series, 0, true);
}
void endChange(ManagersStoppedAroundASeries& f)
{
    f.m_app.EndSeriesChange(f.m_series, 0);
}
void suspend(ManagersStoppedAroundASeries& f)
{
    f.m_app.SuspendTaskManager();
}
void resume(ManagersStoppedAroundASeries& f)
{
    f.m_app.ResumeTaskManager();
}
// A worker inside a field of the series as the managers stop.
void workerInsideTheSeries(ManagersStoppedAroundASeries& f)
{
    f.CloseGate();
    f.m_manager->AddFieldProcessingTask(f.m_fields[0], &f.m_db, false, false, false);
    ASSERT_TRUE(f.WaitForWorkers(1));
}
// Its thread reports while the managers are stopped, and its message finds the main thread
// inside a lock: it is not handled then.
void reportUnhandled(ManagersStoppedAroundASeries& f)
{
    EXPECT_EQ(f.m_manager->GetRunningWorkerCount(), 1) << "the worker is still inside its field";
    platform::ResetStageMarks();
    constexpr int kSomeLock = 5;
    ASSERT_TRUE(f.m_host.AcquireGlobalLock(kSomeLock));
    f.OpenGate();
    const bool reported = f.m_host.PumpUntil(
        [] { return platform::ReadStageMarks().last[static_cast<int>(platform::Stage::kWorkerReported)] != 0; },
        std::chrono::seconds(10));
    f.m_host.PumpMainThread(); // its message, posted before the mark
    f.m_host.ReleaseGlobalLock(kSomeLock);
    ASSERT_TRUE(reported);
    f.m_host.PumpMainThread();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatesAStopLeaves,
    testing::Values(LeftState{"EndOfAChangeUnheardWhileDetached", beginChange, {}, endChange},
                    LeftState{"EndOfAChangeHeardButUnmatchedWhileDisabled", beginChange, endChange, {}},
                    LeftState{"SuspensionResumedWhileDetached", suspend, {}, resume},
                    LeftState{"ChangeAndSuspensionEndedWhileDetached",
                              [](ManagersStoppedAroundASeries& f) { beginChange(f), suspend(f); }, {},
                              [](ManagersStoppedAroundASeries& f) { resume(f), endChange(f); }},
                    LeftState{"SlotOfAWorkerThatReportedWhileStopped", workerInsideTheSeries, {}, reportUnhandled},
                    LeftState{"ChangeEndedWhileAWorkerReportedWhileStopped",
                              [](ManagersStoppedAroundASeries& f) { workerInsideTheSeries(f), beginChange(f); },
                              endChange, reportUnhandled}),
    [](const testing::TestParamInfo<LeftState>& info) { return std::string(info.param.name); });

// A change begun while no manager is attached is still under way at the start: the series waits
// for its end, then computes.
TEST_F(ManagersStoppedAroundASeries, AChangeBegunWhileStoppedHoldsTheSeriesUntilItsEnd)
{
    StopManagers();
    m_app.BeginSeriesChange(m_series, 0, true);
    StartManagers();
    EXPECT_TRUE(m_manager->IsSeriesBeingChanged(m_series));
    m_app.EndSeriesChange(m_series, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectBothSeriesCompute());
}

// Stop and Restart Processing while a series change ends: the series computes after the restart.
TEST_F(ManagersStoppedAroundASeries, StopAndRestartProcessingAroundASeriesChange)
{
    m_app.BeginSeriesChange(m_series, 0, true);
    ASSERT_TRUE(m_manager->StopProcessing());
    m_app.EndSeriesChange(m_series, 0);
    m_host.PumpMainThread();
    ASSERT_TRUE(m_manager->StartProcessing());
    ASSERT_NO_FATAL_FAILURE(ExpectBothSeriesCompute());
}

} // namespace

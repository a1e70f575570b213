// The whole background processing as the program runs it: the runtime's services installed, the
// data manager's scan handing pending fields to the task manager's two workers through the
// connection pool, notifications reaching the task manager, and the stops in order.

#include "tasks/TaskProcessingFixture.h"

#include "database/functiondb/MDBSettingsTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/tables/UDBMessagesTable.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/ProcessingRuntime.h"
#include "processing/ProcessingServices.h"
#include "processing/data/DataManager.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/NotificationCenter.h"

#include <thread>

using namespace tasktest;

namespace {

using namespace std::chrono_literals;
using processing::ProcessingRuntime;

constexpr int kScanForProcessing = CDataManager::kScanFieldsForProcessing;

class Runtime : public TaskProcessingTest {
protected:
    void SetUp() override
    {
        TaskProcessingTest::SetUp();
        // The fixture's own manager gives way to the runtime's.
        m_app.Detach();
        m_manager.reset();
        CUDBMessagesTable messages(&m_db);
        ASSERT_TRUE(messages.OpenOrCreate(true, 0));
        messages.Close();
        // The function database's settings, where the task manager publishes whether it runs.
        CMDBSettingsTable settings(&m_functions);
        ASSERT_TRUE(settings.OpenOrCreate(true, 0));
        settings.Close();
        m_pool = std::make_unique<CDatabaseManager>();
    }
    void TearDown() override
    {
        OpenGate();
        m_runtime.reset();
        m_pool.reset();
        TaskProcessingTest::TearDown();
    }

    void Make(ProcessingRuntime::Options options = {})
    {
        options.pool = m_pool.get();
        options.dispatcher = &m_dispatcher;
        options.pumpMainThread = [this] { m_dispatcher.Drain(); };
        options.pauseStep = 10ms;
        options.cancelStep = 10ms;
        m_runtime = std::make_unique<ProcessingRuntime>(std::move(options));
        m_runtime->Services().SetWorkDirectory(m_dir.string() + "/");
    }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_dispatcher.Drain();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    bool Idle()
    {
        processing::CTaskManager& tasks = m_runtime->TaskManager();
        return tasks.GetProcessingTaskCount() == 0 && tasks.GetRunningWorkerCount() == 0 && m_dispatcher.Pending() == 0;
    }
    // Every field done and the task manager idle.
    bool ProcessedAll(const std::vector<long>& fields)
    {
        return PumpUntil([&] {
            if (!Idle())
                return false;
            for (long f : fields)
                if (Code(f) != 0)
                    return false;
            return true;
        });
    }
    std::string MessageRows()
    {
        std::string texts;
        CDaoRecordset set(&m_db);
        set.Open(kScan, "SELECT [Text] FROM [Messages]");
        for (; !set.IsEOF(); set.MoveNext())
            texts += set.GetFieldVariantByIndex(0).AsText() + "\n";
        return texts;
    }
    long MessageCount(const std::string& text)
    {
        CDaoRecordset set(&m_db);
        set.Open(kScan, "SELECT [Text] FROM [Messages]");
        long n = 0;
        for (; !set.IsEOF(); set.MoveNext())
            n += set.GetFieldVariantByIndex(0).AsText() == text ? 1 : 0;
        return n;
    }

    processing::QueuedMainThreadDispatcher m_dispatcher;
    std::unique_ptr<CDatabaseManager> m_pool;
    std::unique_ptr<ProcessingRuntime> m_runtime;
};

// A portfolio with every field pending: the data manager's scan hands the fields to the task
// manager through the installed services, the two workers process them all, and the values equal
// those of the driver called directly. Each recalculation brackets its code changes in an update:
// the bracket closes, so the data manager is not left suspended and the scans for the fields the
// full task table deferred still run.
TEST_F(Runtime, PendingPortfolioIsProcessedAsByTheDriver)
{
    constexpr int kSeries = 20;
    constexpr int kBars = 300;
    std::vector<long> fields;
    std::vector<long> series;
    for (int s = 0; s < kSeries; ++s)
        series.push_back(AddSeriesWithFields(kBars, fields));
    for (long f : fields)
        SetPending(f);

    Make();
    EXPECT_EQ(&foundation::App(), &m_runtime->Services()) << "the runtime's services are installed";
    m_runtime->Start(false);
    foundation::App().RequestDataUpdate(kScanForProcessing);
    // More fields than the task table holds: the rest wait for a later scan, asked here whenever
    // the manager runs dry.
    const bool processed = PumpUntil([&] {
        if (!Idle())
            return false;
        for (long f : fields)
            if (Code(f) != 0) {
                foundation::App().RequestDataUpdate(kScanForProcessing);
                return false;
            }
        return true;
    });
    ASSERT_TRUE(processed) << m_runtime->TaskManager().GetProcessingTaskCount() << " tasks left\n" << MessageRows();
    EXPECT_EQ(MessageRows(), "");
    EXPECT_EQ(m_runtime->Services().Notifications().GetUpdateCount(), 0) << "every update ended";
    EXPECT_EQ(m_runtime->DataManager().GetSuspendCount(), 0) << "the data manager resumed";
    EXPECT_TRUE(m_runtime->Stop());
    m_runtime.reset();
    EXPECT_EQ(&foundation::App(), &m_app) << "the previous services are back";

    std::map<std::pair<long, int>, std::vector<double>> byWorkers;
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            byWorkers[{s, i}] = Values(s, Column(i));
    const auto& closes = m_closes[series[0]];
    EXPECT_DOUBLE_EQ(byWorkers[std::make_pair(series[0], 1)][kBars - 1], closes[kBars - 1] - closes[kBars - 2]);

    for (long s : series)
        WipeColumns(s);
    for (long f : fields)
        SetPending(f);
    ProcessDirectly(fields);
    for (long s : series)
        for (int i = 1; i <= kFieldsPerSeries; ++i)
            EXPECT_EQ(Values(s, Column(i)), (byWorkers[{s, i}])) << "series " << s << " " << Column(i);
}

// Bars appended to a series: the change notification marks its dependants through the services'
// fan-out, and the workers recompute them from their saved state; the other series stays.
TEST_F(Runtime, AppendedBarsMarkDependantsWhichAreRecomputed)
{
    std::vector<long> fields;
    const long series = AddSeriesWithFields(50, fields);
    const long other = AddSeriesWithFields(50, fields);
    for (long f : fields)
        SetPending(f);
    Make();
    m_runtime->Start(false);
    foundation::App().RequestDataUpdate(kScanForProcessing);
    ASSERT_TRUE(ProcessedAll(fields)) << MessageRows();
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
    ASSERT_TRUE(ProcessedAll(fields)) << MessageRows();

    const std::vector<double> momentum = Values(series, Column(1));
    const std::vector<double> average = Values(series, Column(2));
    ASSERT_EQ(momentum.size(), 55u);
    for (int i = 50; i < 55; ++i) {
        EXPECT_DOUBLE_EQ(momentum[i], closes[i] - closes[i - 1]) << "bar " << i;
        EXPECT_DOUBLE_EQ(average[i], (closes[i] + closes[i - 1] + closes[i - 2]) / 3) << "bar " << i;
    }
    EXPECT_DOUBLE_EQ(Values(series, Column(3))[54], average[54] - average[53]);
    EXPECT_EQ(Values(other, Column(2)), otherBefore);
    EXPECT_TRUE(m_runtime->Stop());
}

// The pool keeps each worker slot's connection between its tasks. Closing the portfolio (the pool's
// wait for every object) does not wait for them: they are closed, and the next tasks open new ones
// and see everything committed meanwhile. Stopping the processing closes the slots' connections.
TEST_F(Runtime, WorkerConnectionsAreKeptUntilThePortfolioClosesOrProcessingStops)
{
    std::vector<long> fields;
    const long series = AddSeriesWithFields(50, fields);
    AddSeriesWithFields(50, fields);
    for (long f : fields)
        SetPending(f);
    Make();
    m_runtime->Start(false);
    foundation::App().RequestDataUpdate(kScanForProcessing);
    ASSERT_TRUE(ProcessedAll(fields)) << MessageRows();
    const std::size_t kept = m_pool->GetKeptCount();
    EXPECT_GE(kept, 1u);
    EXPECT_LE(kept, 2u);

    m_pool->SetWaitFunction([](int) {});
    EXPECT_TRUE(m_pool->WaitForAllReleased()) << "kept connections do not hold the portfolio open";
    EXPECT_EQ(m_pool->GetKeptCount(), 0u);
    m_pool->ClearShutdownState();

    auto& closes = m_closes[series];
    for (int i = 0; i < 3; ++i) {
        // By hand: the bar write would mark the fields itself, and the marking below is what is tested.
        m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) +
                         " ([Date], [Close]) VALUES (?, ?)",
                     {DbValue(Day(static_cast<int>(closes.size()))), DbValue(150.0 + i)});
        closes.push_back(150.0 + i);
    }
    m_db.MarkFieldsForChangedData(series, Day(50), Day(52), 0);
    ASSERT_TRUE(ProcessedAll(fields)) << MessageRows();
    const std::vector<double> momentum = Values(series, Column(1));
    ASSERT_EQ(momentum.size(), 53u);
    for (int i = 50; i < 53; ++i)
        EXPECT_DOUBLE_EQ(momentum[i], closes[i] - closes[i - 1]) << "bar " << i;
    EXPECT_GE(m_pool->GetKeptCount(), 1u) << "kept again";

    EXPECT_TRUE(m_runtime->StopTaskManager(false));
    EXPECT_EQ(m_pool->GetKeptCount(), 0u);
    EXPECT_TRUE(m_runtime->Stop());
    EXPECT_TRUE(m_pool->AreAllReleased());
}

// A field saved with a new column while a reader holds its series: the data manager cannot add the
// column yet, and the field's task waits for it instead of being run again and again (which ran
// into the runaway bound and its pause, here a minute). When the reader leaves, the column is
// added and the data manager's word starts the task at once. Either order of the Save's two
// requests: the column first, or the task first (its run finds the column missing and hands the
// field to the data manager).
class SavedField : public Runtime {
protected:
    void SaveWhileItsSeriesIsRead(bool columnFirst)
    {
        std::vector<long> fields;
        const long series = AddSeriesWithFields(50, fields);
        for (long f : fields)
            SetPending(f);
        Make();
        m_runtime->TaskManager().SetRequeuePauses(60000, 60000);
        m_runtime->Start(false);
        foundation::App().RequestDataUpdate(kScanForProcessing);
        ASSERT_TRUE(ProcessedAll(fields)) << MessageRows();

        // The field of the ninth column (an average of the last two closes) saved anew.
        const long field = fields[8];
        m_db.Execute("ALTER TABLE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) + " DROP COLUMN [" +
                     Column(9) + "]");
        m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<int>(kPendingAdd)), DbValue(static_cast<std::int32_t>(field))});
        SetPending(field);
        CDataManager& data = m_runtime->DataManager();
        ASSERT_EQ(data.LockSeriesForRead(series, false), processing::SeriesAccess::kGranted);
        processing::CTaskManager& tasks = m_runtime->TaskManager();
        const long requeues = tasks.GetColumnUpdateRequeueCount();
        if (columnFirst)
            foundation::App().QueueFieldUpdate(field);
        foundation::App().AddFieldProcessingTask(field, &m_db, false, false);
        ASSERT_TRUE(PumpUntil([&] { return data.HoldsFieldUpdate(field); }));
        // Long enough for a task run again at once to reach the runaway bound many times over.
        PumpUntil([] { return false; }, 500ms);
        EXPECT_LE(tasks.GetColumnUpdateRequeueCount() - requeues, 1) << "the task waited for its column";
        EXPECT_EQ(tasks.GetRequeueFailures(), 0) << "no runaway pause";
        EXPECT_NE(Code(field), 0);

        data.UnlockSeriesForRead(series);
        ASSERT_TRUE(PumpUntil([&] { return Idle() && Code(field) == 0; }, 30s)) << MessageRows();
        EXPECT_FALSE(data.HoldsFieldUpdate(field));
        const std::vector<double> average = Values(series, Column(9));
        const auto& closes = m_closes[series];
        ASSERT_EQ(average.size(), closes.size());
        EXPECT_DOUBLE_EQ(average.back(), (closes[closes.size() - 1] + closes[closes.size() - 2]) / 2);
        EXPECT_EQ(MessageRows().find("Unexpected number of consecutive requeue requests"), std::string::npos);
        EXPECT_TRUE(m_runtime->Stop());
    }
};

TEST_F(SavedField, WaitsForItsColumnQueuedFirst)
{
    SaveWhileItsSeriesIsRead(true);
}

TEST_F(SavedField, WaitsForItsColumnHandedOverByItsTask)
{
    SaveWhileItsSeriesIsRead(false);
}

// The workers processing fields, the data manager adding columns and other threads reporting, all
// at once through the installed services (the run the thread sanitizer checks).
TEST_F(Runtime, WorkersDataManagerAndMessageManagerTogether)
{
    constexpr int kSeries = 4;
    constexpr int kReporters = 2;
    constexpr int kReports = 20;
    std::vector<long> fields;
    std::vector<long> series;
    for (int s = 0; s < kSeries; ++s)
        series.push_back(AddSeriesWithFields(200, fields));
    for (long f : fields)
        SetPending(f);
    // Fields whose columns the data manager adds.
    std::vector<long> added;
    for (long s : series) {
        // By hand: the facade's creation shares the field through group tables this portfolio lacks.
        m_db.Execute("INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Type], [Pending Update Type]) "
                     "VALUES (?, 0, ?, 30, ?)",
                     {DbValue(static_cast<std::int32_t>(s)), DbValue(std::string("Added")),
                      DbValue(static_cast<std::int32_t>(kPendingAdd))});
        CDaoRecordset last(&m_db);
        last.Open(kScan, "SELECT MAX([Field ID]) FROM [Fields]");
        added.push_back(static_cast<long>(last.GetFieldVariantByIndex(0).AsInt()));
    }

    Make();
    m_runtime->Start(false);
    foundation::App().RequestDataUpdate(kScanForProcessing);
    std::vector<std::thread> reporters;
    for (int r = 0; r < kReporters; ++r)
        reporters.emplace_back([r] {
            for (int i = 0; i < kReports; ++i) {
                foundation::App().AddMessage(foundation::kSourceProcessing, "reporter " + std::to_string(r),
                                             foundation::kMessageInfo);
                std::this_thread::yield();
            }
        });
    for (long f : added)
        foundation::App().QueueFieldUpdate(f);

    CDataManager& data = m_runtime->DataManager();
    const bool done =
        ProcessedAll(fields) && PumpUntil([&] { return data.QueuedEntryCount(CDataManager::kUpdateThread) == 0; });
    for (auto& t : reporters)
        t.join();
    ASSERT_TRUE(done) << MessageRows();
    // The slots handed their connections from task to task (and their threads took task after
    // task) while both wrote values through the per-file write turn.
    EXPECT_GE(m_pool->GetKeptCount(), 1u);
    EXPECT_TRUE(m_runtime->Stop());
    m_dispatcher.DrainAll();

    for (long s : series) {
        CUDBSeriesTable table(&m_db, s, 0);
        EXPECT_TRUE(table.HasField("Added")) << "series " << s;
    }
    EXPECT_EQ(MessageCount("reporter 0") + MessageCount("reporter 1"), kReporters * kReports);
    for (long f : fields)
        EXPECT_EQ(Code(f), 0) << "field " << f;
}

// "Task Manager Started" mirrors processing: "True" while it runs, "False" once stopped or when the
// runtime starts with processing stopped (the program reads a "True" left behind as an abnormal end).
TEST_F(Runtime, TheStartedSettingMirrorsProcessing)
{
    std::vector<std::string> written;
    ProcessingRuntime::Options options;
    options.publishSetting = [&written](const std::string& key, const std::string& value) {
        EXPECT_EQ(key, "Task Manager Started");
        written.push_back(value);
    };
    Make(std::move(options));
    m_runtime->Start(false);
    EXPECT_EQ(written, std::vector<std::string>{"True"});
    EXPECT_TRUE(m_runtime->StopTaskManager(false));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "False");
    EXPECT_TRUE(m_runtime->Stop());
    m_runtime.reset();

    written.clear();
    ProcessingRuntime::Options stopped;
    stopped.publishSetting = [&written](const std::string&, const std::string& value) { written.push_back(value); };
    Make(std::move(stopped));
    m_runtime->Start(true);
    EXPECT_EQ(written, std::vector<std::string>{"False"});
    m_runtime->TaskManager().StartProcessing();
    EXPECT_EQ(written.back(), "True");
    EXPECT_TRUE(m_runtime->Stop());
    EXPECT_EQ(written.back(), "False");
    // The task manager's shut-down writes it once more; the writer's list lives only here.
    m_runtime.reset();
    EXPECT_EQ(written.back(), "False");
}

// Without a writer of its own the runtime writes the setting through the pool's function database.
TEST_F(Runtime, TheStartedSettingGoesToThePool)
{
    Make();
    m_runtime->Start(false);
    EXPECT_EQ(m_pool->GetSetting("Task Manager Started", "unset"), "True") << MessageRows();
    EXPECT_TRUE(m_runtime->Stop());
    EXPECT_EQ(m_pool->GetSetting("Task Manager Started", "unset"), "False");
}

// A worker that never ends: the runtime's stop answers false within its bound, and destroying the
// runtime keeps the parts the thread still reaches instead of freeing them.
TEST_F(Runtime, StuckWorkerMakesStopFailAndKeepsTheManagers)
{
    std::vector<long> fields;
    AddSeriesWithFields(20, fields);
    SetPending(fields[0]);

    auto gate = std::make_shared<StuckGate>();
    ProcessingRuntime::Options options;
    options.cancelLimit = 50ms;
    CDatabaseManager* pool = m_pool.get();
    options.acquirePortfolio = [gate, pool](const std::string& tag, unsigned flags) -> CUDBDatabase* {
        if (tag == "TTM")
            gate->Pass();
        return pool->AcquirePortfolioDatabase(tag, flags);
    };
    Make(std::move(options));
    m_runtime->Start(false);
    ASSERT_NE(foundation::App().AddFieldProcessingTask(fields[0], &m_db, false, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return gate->m_entered.load(); }, 10s));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_runtime->StopTaskManager(false));
    EXPECT_TRUE(m_runtime->StopDataManager());
    EXPECT_TRUE(m_runtime->StopMessageManager());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(m_runtime->HasLiveThreads());
    m_runtime.reset();
    EXPECT_EQ(m_runtime, nullptr);
    gate->Open();
    // The worker ends on its own against the kept parts.
    EXPECT_TRUE(PumpUntil([&] { return gate->m_left.load(); }, 10s));
    std::this_thread::sleep_for(300ms);
    m_dispatcher.DrainAll();
}

} // namespace

// The task manager against its peers in the same run, on a portfolio of 20 series x 10 fields
// (calculation and signal fields, 5,000 bars each):
//  - StartPendingTasks with 199 pending tasks that all wait for a pending input: the time and the
//    SQL statements of one pass, against the same pass over tasks that need no look-up (their
//    series are being changed);
//  - fields per second with two workers against the same fields processed one after another by
//    the driver on one thread (target: at least 1.6x on two cores);
//  - the same with a new connection for every task, the driver itself on two plain threads, the
//    driver with a new thread and connection for each field, and plain arithmetic on two threads,
//    as controls: the ratios above mean something only when the process really gets two cores;
//  - a field's latency from its Save to its committed first value, through the task manager alone
//    and through the whole processing runtime with the data manager (a new field whose column the
//    data manager adds first, as an automation client's Save leaves it), each against the driver.
// The machine is shared: beside wall times the process CPU time of each phase is reported, which
// shows how much of a phase was spent waiting rather than computing.

#include "BenchPortfolio.h"
#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FunctionPtrList.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldProcessingOperations.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"
#include "platform/SqliteConnection.h"
#include "platform/StageMarks.h"
#include "platform/WaitTally.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/ProcessingRuntime.h"
#include "processing/ProcessingServices.h"
#include "processing/data/DataManager.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskForwarders.h"
#include "processing/tasks/TaskManager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using foundation::DateTime;
using foundation::DbValue;

constexpr int kSeries = 20;
// The fields of one block: calculations and signals over the close and over each other.
constexpr int kBlockFields = 10;
constexpr int kBars = 5000;
constexpr int kMomentum = 20001;
constexpr int kAverage = 20002;
constexpr int kSignalType = 40;

using Portfolio = bench::PortfolioFile;

// Counts the SQL statements a connection runs.
int countStatement(unsigned, void* counter, void*, void*)
{
    ++*static_cast<std::atomic<long>*>(counter);
    return 0;
}

// Counts the commits of a connection.
int countCommit(void* counter)
{
    ++*static_cast<std::atomic<long>*>(counter);
    return 0;
}

// Services whose task calls reach the task manager; the data manager grants every read lock.
// While the driver is called directly (no manager attached) its task is never told to stop.
class Services : public processing::TaskForwarders {
public:
    bool m_direct = false;

    int LockSeriesForRead(long long) override { return 0; }
    bool ShouldTaskStop(foundation::TaskHandle t, bool ask) const override
    {
        return !m_direct && TaskForwarders::ShouldTaskStop(t, ask);
    }
};

struct SignalAnalysis : engine::FieldProcessingOperations {
    int AnalyzeSignal(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle) override
    {
        (void)database.SetFieldProcessingCode(fieldId, kProcessAnalyzeSignal, false, DateTime(0.0), DateTime(0.0), 0,
                                              DateTime(0.0));
        return engine::kProcessDone;
    }
};

// The portfolio and function database files of one run, with every field of every series.
class Bench {
public:
    // series series of blocks blocks of fields each.
    Bench(int series, int blocks) : m_blocks(blocks)
    {
        foundation::InstallAppServices(&m_services);
        m_db.CreateFile((m_dir.Path() / "BWVQPort.mdb").string());
        // A table that cannot be made is not fatal here: the processing that needs it shows it.
        bench::CreateTables<CUDBDataTable, CUDBFieldsTable, CUDBFieldInputsTable, CUDBFieldFunctionStateTable,
                            CUDBFieldDependencyTable, CUDBFieldUpdatesTable, CUDBFieldAnalysisTable,
                            CUDBFieldOptimizationTable, CUDBFieldGeneticTable>(m_db);
        bench::CreateFunctionDatabase(m_functions, m_dir.Path());
        AddDefinitions();
        Activate();
        engine::RegisterCalculationFunction();
        m_db.BeginTrans("bench");
        for (int s = 0; s < series; ++s)
            AddSeriesWithFields();
        m_db.CommitTrans("bench");

        // As the connection pool does: the main thread keeps its object, every other thread gets
        // a new one that is closed on release, except that a worker slot keeps its connection
        // from one task to the next (the host's keeping, switched per benchmark).
        const std::string portfolio = m_db.GetName();
        sqlite3_trace_v2(m_db.Connection()->Handle(), SQLITE_TRACE_STMT, countStatement, &m_statements);
        m_host.SetDatabaseAccess(
            [this, portfolio](const std::string&) -> CUDBDatabase* {
                if (m_host.IsMainThread())
                    return &m_db;
                auto* db = new Portfolio;
                db->OpenFile(portfolio);
                sqlite3_commit_hook(db->Connection()->Handle(), countCommit, &m_commits);
                ++m_opened;
                return db;
            },
            [this](const std::string&, CUDBDatabase* db) {
                if (db != &m_db)
                    delete db;
            });
        m_manager = std::make_unique<processing::CTaskManager>(m_host);
        m_services.Attach(m_manager.get());
    }
    ~Bench()
    {
        m_manager->DeleteAllThreads(0, false, false);
        m_services.Detach();
        m_manager.reset();
        engine::InstallProcessingOperations(nullptr);
        engine::StreamingFunctionCache().clear();
        engine::SetFunctionDatabaseAccess({});
        m_db.Close();
        m_functions.Close();
        foundation::InstallAppServices(nullptr);
    }

    // The process-wide services are this run's (two portfolios take turns).
    void Activate()
    {
        foundation::InstallAppServices(&m_services);
        const std::string functions = m_functions.GetName();
        engine::SetFunctionDatabaseAccess({[functions](const std::string&) -> CKDBDatabase* {
                                               auto* db = new CMDBDatabase;
                                               db->CDaoDatabase::Open(functions);
                                               return db;
                                           },
                                           [](const std::string&, CKDBDatabase* db) { delete db; }});
        engine::InstallProcessingOperations(&m_analysis);
    }
    int Columns() const { return m_blocks * kBlockFields; }

    void SetAllPending()
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = 0, [Processing End Date] "
                     "= 0, [Origin Flags] = 50 WHERE [Field ID] IN (" +
                         IdList(m_fields) + ")",
                     {DbValue(static_cast<int>(kProcessRecalculate))});
        m_db.Execute("DELETE FROM [Field Function State]");
        // Every run computes and writes every value: a value equal to the stored one is not written.
        for (long series : m_series) {
            std::string columns;
            for (int i = 1; i <= Columns(); ++i)
                columns += std::string(i == 1 ? "" : ", ") + "[C" + std::to_string(i) + "] = NULL";
            m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) + " SET " + columns);
        }
    }
    bool AllDone()
    {
        CUDBFieldsSet rows(&m_db);
        rows.Open(kScan);
        for (; !rows.IsEOF(); rows.MoveNext())
            if (rows.m_processingType != 0)
                return false;
        return true;
    }
    void QueueAll()
    {
        for (long f : m_fields)
            m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
    }
    // The data manager's rescan: a task for every field still pending.
    void QueuePending()
    {
        std::vector<long> pending;
        CUDBFieldsSet rows(&m_db);
        rows.Open(kScan);
        for (; !rows.IsEOF(); rows.MoveNext())
            if (rows.m_processingType != 0)
                pending.push_back(rows.m_fieldID);
        rows.Close();
        for (long f : pending)
            m_manager->AddFieldProcessingTask(f, &m_db, false, false, false);
    }
    // The driver alone: the task manager is detached meanwhile.
    void Direct(bool on)
    {
        if (on) {
            m_services.Detach();
            m_services.m_direct = true;
        } else {
            m_services.m_direct = false;
            m_services.Attach(m_manager.get());
        }
    }
    void ProcessDirectly()
    {
        Direct(true);
        for (int round = 0; round < 10 && !AllDone(); ++round)
            for (long f : m_fields) {
                std::int32_t wait = 0;
                engine::ProcessField(m_db, static_cast<std::int32_t>(f), 1, wait);
            }
        Direct(false);
    }

    // First, so that it goes last: the files in it are closed by then.
    bench::TempDir m_dir{"orvanta-taskbench"};
    Services m_services;
    SignalAnalysis m_analysis;
    processing::HeadlessTaskHost m_host;
    std::unique_ptr<processing::CTaskManager> m_manager;
    Portfolio m_db;
    CMDBDatabase m_functions;
    std::vector<long> m_fields;
    // Per field of m_fields: its series and its column's number (Cn).
    std::vector<std::pair<long, int>> m_fieldPlaces;
    std::vector<long> m_series;
    std::atomic<long> m_statements{0};
    // Commits of the workers' connections: each empties the page cache of every other connection.
    std::atomic<long> m_commits{0};
    std::atomic<long> m_opened{0}; // connections opened for other threads than the main one

private:
    static std::string IdList(const std::vector<long>& ids)
    {
        std::string text;
        for (long id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    void AddDefinitions()
    {
        auto def = [&](int id, int inputs) {
            m_functions.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Number Of Inputs], [Flags], "
                                "[Name In Formula]) VALUES (?, ?, ?, 0, ?)",
                                {id, static_cast<int>(engine::kDefinitionFunction), inputs, "F" + std::to_string(id)});
        };
        auto step = [&](int definition, int order, engine::Primitive p, std::vector<std::pair<int, double>> args) {
            const int stepId = ++m_lastStep;
            m_functions.Execute("INSERT INTO [Function Steps] ([Function Step ID], [Function Def ID], [Order], "
                                "[Perform Function Def ID], [Flags]) VALUES (?, ?, ?, ?, 0)",
                                {stepId, definition, order, static_cast<int>(p)});
            for (int i = 0; i < static_cast<int>(args.size()); ++i)
                m_functions.Execute(
                    "INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], [Input Column], "
                    "[Numeric Value]) VALUES (?, ?, ?, ?)",
                    {stepId, i + 1, args[static_cast<std::size_t>(i)].first, args[static_cast<std::size_t>(i)].second});
        };
        def(kMomentum, 1);
        step(kMomentum, 1, engine::Primitive::ValueBarsAgo, {{1, 0.0}, {0, 1.0}});
        step(kMomentum, 2, engine::Primitive::Subtract, {{1, 0.0}, {-1, 0.0}});
        def(kAverage, 2);
        step(kAverage, 1, engine::Primitive::Sum, {{1, 0.0}, {2, 0.0}});
        step(kAverage, 2, engine::Primitive::Divide, {{-1, 0.0}, {2, 0.0}});
    }
    long AddField(long series, const std::string& name, std::uint32_t origin, int definition)
    {
        m_db.Execute(
            "INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Origin Flags], [Type], [Definition Field ID], "
            "[Primary Output Field ID], [Output Field Order], [Processing Type], [Pending Update Type], "
            "[Function Def ID]) VALUES (?, 0, ?, ?, 30, 0, 0, 1, 0, 0, ?)",
            {DbValue(static_cast<std::int32_t>(series)), DbValue(name), DbValue(static_cast<std::int32_t>(origin)),
             DbValue(definition)});
        return bench::LastFieldId(m_db);
    }
    void AddInput(long owner, int order, long source, double value)
    {
        m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID], "
                     "[Numeric Value], [Lead Size], [Processing], [Processing Size], [Samples]) "
                     "VALUES (?, ?, ?, ?, 0, 0, 0, 1)",
                     {DbValue(static_cast<std::int32_t>(owner)), DbValue(order),
                      DbValue(static_cast<std::int32_t>(source)), DbValue(value)});
    }
    void AddSeriesWithFields()
    {
        const long series = bench::AddDailySeries(m_db, "S" + std::to_string(m_series.size() + 1));
        m_series.push_back(series);
        CUDBSeriesTable table(&m_db, series, 0);
        table.OpenOrCreate(true, 0);
        table.AddFieldColumn("Close", kFieldTypeValue);
        for (int i = 1; i <= Columns(); ++i)
            table.AddFieldColumn("C" + std::to_string(i), kFieldTypeValue);
        const std::string name = kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0));
        for (int i = 0; i < kBars; ++i)
            m_db.Execute("INSERT INTO " + name + " ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(DateTime(2000, 1, 1).Value() + i),
                          DbValue(100.0 + 10.0 * std::sin(i * 0.1 + static_cast<double>(series)))});
        const long close = AddField(series, "Close", 0x1, 0);
        constexpr double kNone = foundation::kMissingValue;
        auto calc = [&](int n, long source, int definition, double constant, bool signal) {
            const long f = AddField(series, "C" + std::to_string(n), 0x32, definition);
            AddInput(f, 1, source, kNone);
            if (constant != 0.0)
                AddInput(f, 2, 0, constant);
            if (signal)
                m_db.Execute("UPDATE [Fields] SET [Type] = ? WHERE [Field ID] = ?",
                             {DbValue(kSignalType), DbValue(static_cast<std::int32_t>(f))});
            m_fields.push_back(f);
            m_fieldPlaces.push_back({series, n});
            return f;
        };
        for (int block = 0; block < m_blocks; ++block) {
            const int n = block * kBlockFields;
            const long c1 = calc(n + 1, close, kMomentum, 0, false);
            const long c2 = calc(n + 2, close, kAverage, 3 + block, false);
            calc(n + 3, c2, kMomentum, 0, false);
            calc(n + 4, c1, kAverage, 5 + block, false);
            calc(n + 5, close, kMomentum, 0, true);
            calc(n + 6, c2, kAverage, 4 + block, true);
            const long c7 = calc(n + 7, close, kAverage, 10 + block, false);
            calc(n + 8, c7, kMomentum, 0, true);
            calc(n + 9, close, kAverage, 2 + block, false);
            calc(n + 10, c1, kMomentum, 0, true);
        }
    }

    int m_blocks = 1;
    int m_lastStep = 0;
};

Bench& bench()
{
    platform::NameWaitThread("driver");
    static Bench b(kSeries, 1);
    b.Activate();
    return b;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of the whole process (every thread) so far.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What each thread waited on, in ms per field: the file's write lock (another connection's
// transaction), the turn of the value bursts, the bursts' own hold of the lock, checkpoints, and
// (workers) the wait for the next task between two tasks.
void reportWaits(benchmark::State& state, const std::string& phase, double fields)
{
    static const char* const kKinds[] = {"lock_wait", "turn_wait", "write_held", "checkpoint", "next_task_wait"};
    for (const platform::WaitTotals& t : platform::WaitTotalsByThread()) {
        std::string who = t.thread;
        if (who.rfind("worker ", 0) == 0)
            who = "w" + who.substr(7);
        else if (who != "driver" && who != "checkpoints")
            continue;
        for (int k = 0; k < static_cast<int>(platform::WaitKind::kCount); ++k)
            if (t.counts[static_cast<std::size_t>(k)] > 0)
                state.counters[phase + "_" + who + "_" + kKinds[k] + "_ms"] =
                    t.seconds[static_cast<std::size_t>(k)] * 1e3 / fields;
    }
}

// One scheduler pass over 199 pending tasks that all wait for a pending input with a task of
// its own (two look-ups each, nothing started), against the same pass over tasks of series that
// are being changed (no look-up).
void BM_StartPendingTasks(benchmark::State& state)
{
    Bench& b = bench();
    b.SetAllPending();
    b.m_manager->AttachWindow(true); // stopped while the table fills
    b.QueueAll();
    // Task 1 runs elsewhere; every other task waits for its field, so each is skipped after the
    // two look-ups of its input and nothing is started.
    const processing::TaskRef input = b.m_manager->GetTask(processing::kFirstProcessingId);
    input->SetState(processing::kTaskRunning);
    std::vector<int> waiting;
    for (int id = processing::kFirstProcessingId + 1; id <= processing::kLastProcessingId; ++id)
        if (const processing::TaskRef t = b.m_manager->GetTask(id)) {
            t->SetBlockingInput(input->GetFieldId());
            waiting.push_back(id);
        }
    b.m_manager->StartProcessing();
    double withLookUps = 0.0;
    double withoutLookUps = 0.0;
    long statements = 0;
    long passes = 0;
    for (auto _ : state) {
        for (int id : waiting)
            b.m_manager->GetTask(id)->SetBlockingInput(input->GetFieldId());
        b.m_statements = 0;
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.m_manager->StartPendingTasks());
        withLookUps += seconds(start);
        statements += b.m_statements.load();

        state.PauseTiming();
        for (int id : waiting)
            b.m_manager->GetTask(id)->SetBlockingInput(0);
        for (long s : b.m_series)
            b.m_manager->BeginSeriesChange(s, 0, false);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.m_manager->StartPendingTasks());
        withoutLookUps += seconds(start);
        state.PauseTiming();
        for (long s : b.m_series)
            b.m_manager->EndSeriesChange(s, 0);
        b.m_host.PumpMainThread();
        state.ResumeTiming();
        ++passes;
    }
    state.counters["tasks"] = static_cast<double>(waiting.size() + 1);
    state.counters["running_workers"] = b.m_manager->GetRunningWorkerCount();
    state.counters["pass_us"] = withLookUps * 1e6 / static_cast<double>(passes);
    state.counters["queries_per_pass"] = static_cast<double>(statements) / static_cast<double>(passes);
    state.counters["walk_only_us"] = withoutLookUps * 1e6 / static_cast<double>(passes);
    state.counters["ratio"] = withLookUps / withoutLookUps;
    b.m_manager->DeleteAllThreads(0, false, false);
}

// The 200 fields by two workers against the driver on one thread, each from a clean start; with
// keep, the worker slots keep their connections from one field to the next (as the program does).
void fieldsPerSecond(benchmark::State& state, bool keep)
{
    Bench& b = bench();
    b.m_host.SetKeepWorkerConnections(keep);
    const long opened = b.m_opened.load();
    const long commits = b.m_commits.load();
    double workers = 0.0;
    double direct = 0.0;
    double workersCpu = 0.0;
    double directCpu = 0.0;
    platform::ResetWaitTotals();
    for (auto _ : state) {
        state.PauseTiming();
        b.SetAllPending();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        double cpu = processCpuSeconds();
        b.ProcessDirectly();
        direct += seconds(start);
        directCpu += processCpuSeconds() - cpu;

        state.PauseTiming();
        b.SetAllPending();
        b.m_manager->AttachWindow(false);
        b.m_manager->Suspend(false);
        if (state.iterations() == 0)
            reportWaits(state, "driver", static_cast<double>(b.m_fields.size()));
        platform::ResetWaitTotals();
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        cpu = processCpuSeconds();
        b.QueueAll();
        b.m_manager->Resume();
        // The 200th field waits for the data manager's rescan, as the overflow asks for.
        b.m_host.PumpUntil(
            [&] {
                if (b.m_manager->IsOverflowing() == false && b.m_manager->GetDeferredCount() == 0 &&
                    b.m_manager->GetProcessingTaskCount() == 0 && b.m_manager->GetRunningWorkerCount() == 0) {
                    if (b.AllDone())
                        return true;
                    b.QueuePending();
                }
                return false;
            },
            std::chrono::minutes(10));
        workers += seconds(start);
        workersCpu += processCpuSeconds() - cpu;
    }
    const double fields = static_cast<double>(b.m_fields.size()) * static_cast<double>(state.iterations());
    state.counters["fields_per_s_workers"] = fields / workers;
    state.counters["fields_per_s_driver"] = fields / direct;
    state.counters["ratio"] = direct / workers;
    // CPU per field in each phase, and the cores the workers kept busy on average (2 at best).
    state.counters["driver_cpu_ms_per_field"] = directCpu * 1e3 / fields;
    state.counters["workers_cpu_ms_per_field"] = workersCpu * 1e3 / fields;
    state.counters["workers_cores_busy"] = workersCpu / workers;
    state.counters["worker_commits_per_field"] = static_cast<double>(b.m_commits.load() - commits) / fields;
    state.counters["worker_connections_opened"] = static_cast<double>(b.m_opened.load() - opened);
    reportWaits(state, "workers", fields);
    // The slots' connections end with the processing.
    b.m_manager->StopProcessing();
    b.m_host.SetKeepWorkerConnections(false);
}

void BM_FieldsPerSecond(benchmark::State& state)
{
    fieldsPerSecond(state, true);
}

// Control: the same with a new connection for every task (as before the slots kept theirs).
void BM_FieldsPerSecondConnectionPerTask(benchmark::State& state)
{
    fieldsPerSecond(state, false);
}

// What a new connection costs a field: each field on a thread and a connection of its own, one
// after another, against the driver on one thread with its one connection.
void BM_DriverFreshConnectionPerField(benchmark::State& state)
{
    Bench& b = bench();
    double shared = 0.0;
    double fresh = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        b.SetAllPending();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        b.ProcessDirectly();
        shared += seconds(start);

        state.PauseTiming();
        b.SetAllPending();
        b.Direct(true);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        for (int round = 0; round < 10 && !b.AllDone(); ++round)
            for (long f : b.m_fields) {
                std::thread worker([&] {
                    Portfolio db;
                    db.OpenFile(b.m_db.GetName());
                    std::int32_t wait = 0;
                    engine::ProcessField(db, static_cast<std::int32_t>(f), 1, wait);
                });
                worker.join();
            }
        fresh += seconds(start);
        b.Direct(false);
    }
    state.counters["one_connection_s"] = shared;
    state.counters["connection_per_field_s"] = fresh;
    state.counters["ratio"] = shared / fresh;
}

// The storage bound behind the worker ratio: the driver itself on two threads (each its own
// connection, each the fields of half the series), against the driver on one thread.
void BM_DriverOnTwoThreads(benchmark::State& state)
{
    Bench& b = bench();
    double one = 0.0;
    double two = 0.0;
    double oneCpu = 0.0;
    double twoCpu = 0.0;
    const std::size_t half = b.m_fields.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        b.SetAllPending();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        double cpu = processCpuSeconds();
        b.ProcessDirectly();
        one += seconds(start);
        oneCpu += processCpuSeconds() - cpu;

        state.PauseTiming();
        b.SetAllPending();
        b.Direct(true);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        auto run = [&](std::size_t from, std::size_t to) {
            platform::NameWaitThread("worker " + std::to_string(from == 0 ? 1 : 2));
            Portfolio db;
            db.OpenFile(b.m_db.GetName());
            for (int round = 0; round < 10; ++round)
                for (std::size_t i = from; i < to; ++i) {
                    std::int32_t wait = 0;
                    engine::ProcessField(db, static_cast<std::int32_t>(b.m_fields[i]), 1, wait);
                }
        };
        platform::ResetWaitTotals();
        cpu = processCpuSeconds();
        std::thread first(run, 0, half);
        std::thread second(run, half, b.m_fields.size());
        first.join();
        second.join();
        two += seconds(start);
        twoCpu += processCpuSeconds() - cpu;
        b.Direct(false);
        reportWaits(state, "two", static_cast<double>(b.m_fields.size()));
    }
    state.counters["one_thread_s"] = one;
    state.counters["two_threads_s"] = two;
    // CPU per field on one thread and on two: what sharing the file and the cores costs a field.
    const double fields = static_cast<double>(b.m_fields.size()) * static_cast<double>(state.iterations());
    state.counters["one_thread_cpu_ms_per_field"] = oneCpu * 1e3 / fields;
    state.counters["two_threads_cpu_ms_per_field"] = twoCpu * 1e3 / fields;
    state.counters["ratio"] = one / two;
}

// The control for both ratios above: the same arithmetic on two threads against one, showing how
// many cores this process really gets (a loaded shared machine may give it one at most).
void BM_CpuScalingControl(benchmark::State& state)
{
    constexpr long kSteps = 200'000'000;
    auto spin = [](long steps) {
        volatile double x = 1.0;
        for (long i = 0; i < steps; ++i)
            x = x * 1.0000001 + 1e-9;
    };
    double one = 0.0;
    double two = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        spin(kSteps);
        one += seconds(start);
        start = std::chrono::steady_clock::now();
        std::thread first(spin, kSteps / 2);
        std::thread second(spin, kSteps / 2);
        first.join();
        second.join();
        two += seconds(start);
    }
    state.counters["ratio"] = one / two;
}

Bench& latencyBench()
{
    platform::NameWaitThread("driver");
    static Bench b(10, 2);
    b.Activate();
    return b;
}

// One field as a Save leaves it: its values gone (every value is written again), its state gone
// (computed from the first bar), recalculation requested; the marks the field's earlier runs left
// on its dependants are cleared.
void prepareField(Bench& b, std::size_t i)
{
    const auto [series, column] = b.m_fieldPlaces[i];
    const auto field = static_cast<std::int32_t>(b.m_fields[i]);
    b.m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Processing Type] <> 0");
    b.m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) + " SET [C" +
                   std::to_string(column) + "] = NULL");
    b.m_db.Execute("DELETE FROM [Field Function State] WHERE [Field ID] = ?", {DbValue(field)});
    b.m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = 0, [Processing End Date] = 0, "
                   "[Origin Flags] = 50 WHERE [Field ID] = ?",
                   {DbValue(static_cast<int>(kProcessRecalculate)), DbValue(field)});
}

// Whether the field's recalculation is committed, as another connection (the user's) reads it.
bool fieldDone(Bench& b, long field)
{
    auto statement = b.m_db.Connection()->Acquire("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?");
    statement->BindInt64(1, field);
    return statement->Step() && statement->ColumnInt64(0) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A field from its Save to its values through the task manager, against the driver called
// directly on the same field: 200 fields over 10 series one after another, each from a quiet
// manager (the workers idle, their connections kept, as between a user's edits).
void BM_FieldLatency(benchmark::State& state)
{
    Bench& b = latencyBench();
    b.m_host.SetKeepWorkerConnections(true);
    b.m_manager->AttachWindow(false);
    b.m_manager->StartProcessing();
    std::vector<double> direct;
    std::vector<double> managed;
    auto quiet = [&] {
        return b.m_host.PumpUntil(
            [&] { return b.m_manager->GetProcessingTaskCount() == 0 && b.m_manager->GetRunningWorkerCount() == 0; },
            std::chrono::minutes(1));
    };
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.m_fields.size(); ++i) {
            const long field = b.m_fields[i];
            state.PauseTiming();
            prepareField(b, i);
            b.Direct(true);
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            std::int32_t wait = 0;
            engine::ProcessField(b.m_db, static_cast<std::int32_t>(field), 1, wait);
            direct.push_back(seconds(start));
            b.Direct(false);

            state.PauseTiming();
            prepareField(b, i);
            quiet();
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
            // What the field's Save does once its rows are stored.
            b.m_manager->AddFieldProcessingTask(field, &b.m_db, false, false, false);
            b.m_host.PumpUntil([&] { return fieldDone(b, field); }, std::chrono::minutes(1));
            managed.push_back(seconds(start));
            state.PauseTiming();
            quiet();
            state.ResumeTiming();
        }
    }
    const double directMedian = median(direct);
    const double managedMedian = median(managed);
    state.counters["direct_median_ms"] = directMedian * 1e3;
    state.counters["managed_median_ms"] = managedMedian * 1e3;
    state.counters["managed_max_ms"] = *std::max_element(managed.begin(), managed.end()) * 1e3;
    state.counters["managed_max_over_median"] = *std::max_element(managed.begin(), managed.end()) / managedMedian;
    state.counters["fixed_cost_ms"] = (managedMedian - directMedian) * 1e3;
    state.counters["ratio"] = managedMedian / directMedian;
    b.m_manager->StopProcessing();
    b.m_host.SetKeepWorkerConnections(false);
}

// A new field beside field i of the portfolio, as a Save stores it: same definition and inputs, a
// column still to be added by the data manager, recalculation requested. Its id.
long addSavedField(Bench& b, std::size_t i, const std::string& name)
{
    const auto model = static_cast<std::int32_t>(b.m_fields[i]);
    b.m_db.Execute(
        "INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Origin Flags], [Type], [Definition Field ID], "
        "[Primary Output Field ID], [Output Field Order], [Processing Type], [Pending Update Type], "
        "[Function Def ID]) SELECT [Data ID], 0, ?, 50, [Type], 0, 0, 1, ?, ?, [Function Def ID] FROM "
        "[Fields] WHERE [Field ID] = ?",
        {DbValue(name), DbValue(static_cast<int>(kProcessRecalculate)), DbValue(static_cast<int>(kPendingAdd)),
         DbValue(model)});
    const std::int32_t field = bench::LastFieldId(b.m_db);
    b.m_db.Execute("INSERT INTO [Field Inputs] ([Primary Output Field ID], [Order], [Input Field ID], [Numeric Value], "
                   "[Lead Size], [Processing], [Processing Size], [Samples]) SELECT ?, [Order], [Input Field ID], "
                   "[Numeric Value], [Lead Size], [Processing], [Processing Size], [Samples] FROM [Field Inputs] "
                   "WHERE [Primary Output Field ID] = ?",
                   {DbValue(field), DbValue(model)});
    return field;
}

// The stages of a field's way from its Save to its first values, each from the mark before it:
// the Save itself and the notice to the data manager, the column's update, the task manager's
// wake-up and start of the task, the worker thread's start, the driver's computing and writing,
// and the time until the field is seen done. Beside them the notice back: from the worker's end
// to the main thread's collection of its task.
struct StageStep {
    const char* name;
    platform::Stage to;
};
constexpr StageStep kStageSteps[] = {
    {"1_notice", platform::Stage::kUpdateTaken},           {"2_data_manager", platform::Stage::kUpdateApplied},
    {"3_task_wake", platform::Stage::kTaskStarted},        {"4_worker_start", platform::Stage::kWorkerRunning},
    {"5_compute_write", platform::Stage::kFieldProcessed}, {"6_seen_done", platform::Stage::kCount},
    {"7_notice_back", platform::Stage::kTaskCollected},
};

// The steps of one field, from the Save (saved) to the moment it was seen done (seen); a stage
// that was not marked counts as no time.
void addStageSteps(const platform::StageTimes& marks, std::int64_t saved, std::int64_t seen,
                   std::vector<std::vector<double>>& steps)
{
    auto last = [&](platform::Stage s) { return marks.last[static_cast<std::size_t>(s)]; };
    std::int64_t before = saved;
    for (std::size_t k = 0; k < std::size(kStageSteps); ++k) {
        const platform::Stage to = kStageSteps[k].to;
        std::int64_t at = 0;
        if (to == platform::Stage::kCount)
            at = seen;
        else if (to == platform::Stage::kTaskCollected)
            before = last(platform::Stage::kFieldProcessed), at = last(to);
        else
            at = last(to);
        if (at == 0 || before == 0) {
            steps[k].push_back(0.0);
            continue;
        }
        steps[k].push_back(static_cast<double>(at - before) * 1e-6);
        before = at;
    }
}

// A field from an automation client's Save to its first committed value through the processing
// runtime as the automation server runs it (data manager, task manager, notifications, the
// connection pool), against the driver called directly on a field of the same kind whose column
// is already there. 100 new fields over 10 series, one after another from a quiet runtime.
void BM_FieldLatencyThroughRuntime(benchmark::State& state)
{
    static Bench b(10, 1);
    b.Activate();
    processing::QueuedMainThreadDispatcher dispatcher;
    CDatabaseManager pool;
    processing::ProcessingRuntime::Options options;
    options.pool = &pool;
    options.dispatcher = &dispatcher;
    options.pumpMainThread = [&dispatcher] { dispatcher.Drain(); };
    auto runtime = std::make_unique<processing::ProcessingRuntime>(options);
    runtime->Services().SetWorkDirectory(b.m_dir.Path().string() + "/");
    runtime->Start(false);
    processing::CTaskManager& tasks = runtime->TaskManager();
    auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            dispatcher.Drain();
            // The main thread sleeps until work is posted to it, as the program's event loop
            // does; what is not posted (the committed values) is looked at every 200 us.
            dispatcher.WaitForCall(std::chrono::microseconds(200));
        }
        return true;
    };
    auto quiet = [&] {
        return pumpUntil([&] {
            return tasks.GetProcessingTaskCount() == 0 && tasks.GetRunningWorkerCount() == 0 &&
                   dispatcher.Pending() == 0;
        });
    };
    std::vector<double> direct;
    std::vector<double> managed;
    // Per field, the milliseconds from one stage to the next (see StageSteps).
    std::vector<std::vector<double>> steps(std::size(kStageSteps));
    long stuck = 0;
    long failedDirect = 0;
    const long pausesBefore = tasks.GetRecentChangePauseCount();
    const long requeuesBefore = tasks.GetColumnUpdateRequeueCount();
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.m_fields.size(); ++i) {
            state.PauseTiming();
            const long peer = addSavedField(b, i, "D" + std::to_string(i));
            {
                CUDBSeriesTable table(&b.m_db, b.m_fieldPlaces[i].first, 0);
                table.OpenOrCreate(false, 0);
                table.AddFieldColumn("D" + std::to_string(i), kFieldTypeValue);
            }
            b.m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 0 WHERE [Field ID] = ?",
                           {DbValue(static_cast<std::int32_t>(peer))});
            quiet();
            // The driver alone, with the benchmark's own services (every series lock granted).
            foundation::AppServices* runtimeServices = foundation::InstallAppServices(&b.m_services);
            b.Direct(true);
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            std::int32_t wait = 0;
            const int rc = engine::ProcessField(b.m_db, static_cast<std::int32_t>(peer), 1, wait);
            direct.push_back(seconds(start));
            state.PauseTiming();
            b.Direct(false);
            foundation::InstallAppServices(runtimeServices);
            if (rc != engine::kProcessDone || !fieldDone(b, peer))
                ++failedDirect;
            state.ResumeTiming();

            state.PauseTiming();
            quiet();
            state.ResumeTiming();
            platform::ResetStageMarks();
            start = std::chrono::steady_clock::now();
            const std::int64_t saved = platform::StageClockNow();
            // What the Save does once the field's rows are stored: its column goes to the data
            // manager, its processing to the task manager.
            const long field = addSavedField(b, i, "M" + std::to_string(i));
            foundation::App().QueueFieldUpdate(field);
            foundation::App().AddFieldProcessingTask(field, &b.m_db, false, false);
            if (!pumpUntil([&] { return fieldDone(b, field); }))
                ++stuck;
            managed.push_back(seconds(start));
            const std::int64_t seen = platform::StageClockNow();
            state.PauseTiming();
            quiet();
            addStageSteps(platform::ReadStageMarks(), saved, seen, steps);
            state.ResumeTiming();
        }
    }
    quiet();
    // What a connection of its own costs the stages that open one for a look-up (the Save's
    // notice to the data manager, the task manager's choice of the next task): opened, one
    // field's name read, closed.
    {
        constexpr int kOpens = 20;
        const auto opened = std::chrono::steady_clock::now();
        for (int k = 0; k < kOpens; ++k) {
            database::PortfolioHold hold(&pool, nullptr, "BENCH");
            long dataId = 0;
            long groupId = 0;
            if (hold)
                hold->GetFieldName(b.m_fields[0], &dataId, &groupId, false, true);
        }
        state.counters["connection_open_ms"] = seconds(opened) * 1e3 / kOpens;
    }
    state.counters["recent_change_pauses"] = static_cast<double>(tasks.GetRecentChangePauseCount() - pausesBefore);
    state.counters["column_update_requeues"] =
        static_cast<double>(tasks.GetColumnUpdateRequeueCount() - requeuesBefore);
    runtime->Stop();
    runtime.reset();
    b.Activate();
    const double directMedian = median(direct);
    const double managedMedian = median(managed);
    state.counters["stuck_fields"] = static_cast<double>(stuck);
    state.counters["failed_direct"] = static_cast<double>(failedDirect);
    state.counters["direct_median_ms"] = directMedian * 1e3;
    state.counters["managed_median_ms"] = managedMedian * 1e3;
    state.counters["managed_max_ms"] = *std::max_element(managed.begin(), managed.end()) * 1e3;
    state.counters["managed_max_over_median"] = *std::max_element(managed.begin(), managed.end()) / managedMedian;
    state.counters["fixed_cost_ms"] = (managedMedian - directMedian) * 1e3;
    state.counters["ratio"] = managedMedian / directMedian;
    for (std::size_t k = 0; k < std::size(kStageSteps); ++k)
        state.counters[std::string("stage_") + kStageSteps[k].name + "_ms"] = median(steps[k]);
}

// The main thread's turns while the task manager works through a client's queue of imports: 142
// imports of a 200,000-bar file, each announcing its bars in 100 batches, against 199 pending
// tasks. The longest turn is reported against an idle turn (the same bookkeeping with a single
// notice queued): bounded bookkeeping keeps the ratio near its share of the queue, not near the
// length of the queue.
void BM_NotifyQueueLongestTurn(benchmark::State& state)
{
    constexpr int kImports = 142;
    constexpr int kBatchesPerImport = 100;
    Bench& b = bench();
    b.SetAllPending();
    b.m_manager->AttachWindow(true); // stopped: the tasks stay pending, the table stays full
    b.QueueAll();
    b.m_host.PumpMainThread();
    auto queue = [&](int notices) {
        for (int n = 0; n < notices; ++n)
            b.m_manager->NotifySeriesChanged(
                {.dataId = b.m_series[static_cast<std::size_t>(n) % b.m_series.size()], .flags = kChangeValues});
    };
    // Turns until the queue is worked through; the longest of them.
    auto run = [&](long& turns) {
        double longest = 0.0;
        b.m_host.PostToMainThread([&] { b.m_manager->QueueNextPendingUpdates(); });
        while (b.m_host.PostedCount() != 0) {
            const auto start = std::chrono::steady_clock::now();
            b.m_host.PumpMainThread();
            longest = std::max(longest, seconds(start));
            ++turns;
        }
        return longest;
    };
    double longest = 0.0;
    double idle = 0.0;
    long turns = 0;
    long idleTurns = 0;
    long rounds = 0;
    for (auto _ : state) {
        queue(1);
        idle += run(idleTurns);
        queue(kImports * kBatchesPerImport);
        longest += run(turns);
        ++rounds;
    }
    const auto perRound = static_cast<double>(rounds);
    state.counters["tasks"] = static_cast<double>(b.m_manager->GetProcessingTaskCount());
    state.counters["notices"] = kImports * kBatchesPerImport;
    state.counters["turns"] = static_cast<double>(turns) / perRound;
    state.counters["longest_turn_us"] = longest * 1e6 / perRound;
    state.counters["idle_turn_us"] = idle * 1e6 / perRound;
    state.counters["ratio"] = longest / idle;
    b.m_manager->DeleteAllThreads(0, false, false);
}

} // namespace

BENCHMARK(BM_StartPendingTasks)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FieldsPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FieldsPerSecondConnectionPerTask)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverOnTwoThreads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverFreshConnectionPerField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CpuScalingControl)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FieldLatency)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FieldLatencyThroughRuntime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NotifyQueueLongestTurn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

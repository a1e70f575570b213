// The column of a field just saved, added by the data manager while a worker reads the field's
// series (as when a field is saved on a series whose other fields are being computed): the time
// from the reader giving the series back to the column being there, against the same column added
// on a series nobody reads, in the same run. The program's pause unit of 100 ms is used.
//
// The write wanted behind readers: two workers read a 200,000-bar series for the hold's length
// (1 s and 3 s) while the data manager wants its write (a field's column), its announcements
// reaching the task manager, whose main thread turns as a message loop does. Reported: the main
// thread's longest turn, the most series-change records the task manager kept and the write's
// attempts, each as a ratio to the same run without the readers; flat in the hold's length.

#include "BenchViews.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "platform/SqliteConnection.h"
#include "processing/data/DataManager.h"
#include "processing/data/DataManagerHost.h"
#include "processing/services/GlobalLockSet.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using foundation::DbValue;

constexpr int kFields = 10;
// What a worker's field takes on its series: the reader holds the series this long.
constexpr auto kReadHold = std::chrono::milliseconds(25);

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long addPendingField(CUDBDatabase& db, long series, const std::string& name)
{
    db.Execute(
        "INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Origin Flags], [Type], [Pending Update Type]) "
        "VALUES (?, 0, ?, 0, 30, ?)",
        {DbValue(static_cast<std::int32_t>(series)), DbValue(name), DbValue(static_cast<std::int32_t>(kPendingAdd))});
    return bench::LastFieldId(db);
}

bool hasColumn(CUDBDatabase& db, long series, const std::string& name)
{
    CUDBSeriesTable table(&db, series, 0);
    return table.HasField(name);
}

// Seconds until the column is there (10 s at most).
double untilColumn(CUDBDatabase& db, long series, const std::string& name, std::chrono::steady_clock::time_point from)
{
    const auto limit = from + std::chrono::seconds(10);
    while (!hasColumn(db, series, name) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return seconds(from);
}

void BM_ColumnAfterReader(benchmark::State& state)
{
    bench::ViewPortfolio portfolio("orvanta-datamanagerbench");
    CUDBDatabase& db = *portfolio.db;
    CGlobalLockSet locks;
    CDataManager manager(locks, portfolio.pool.get(), nullptr, std::chrono::milliseconds(100));
    manager.StartQueuedWork();
    const long series = bench::AddDailySeries(db, "S");
    {
        CUDBSeriesTable table(&db, series, 0);
        table.OpenOrCreate(true, 0);
    }
    std::vector<double> free;
    std::vector<double> afterReader;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFields; ++i) {
            const std::string quiet = "Q" + std::to_string(++n);
            const long q = addPendingField(db, series, quiet);
            auto start = std::chrono::steady_clock::now();
            manager.QueueFieldUpdate(q);
            free.push_back(untilColumn(db, series, quiet, start));

            const std::string read = "R" + std::to_string(n);
            const long r = addPendingField(db, series, read);
            manager.LockSeriesForRead(series, true);
            manager.QueueFieldUpdate(r);
            std::this_thread::sleep_for(kReadHold);
            manager.UnlockSeriesForRead(series);
            start = std::chrono::steady_clock::now();
            afterReader.push_back(untilColumn(db, series, read, start));
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["free_ms"] = median(free) * 1e3;
    state.counters["after_reader_ms"] = median(afterReader) * 1e3;
    state.counters["after_reader_max_ms"] = *std::max_element(afterReader.begin(), afterReader.end()) * 1e3;
    state.counters["ratio"] = median(afterReader) / median(free);
    manager.Shutdown(0);
}

constexpr int kHeldBars = 200000;

// The data manager's announcements go to the task manager, as the program's services pass them.
class ForwardingHost : public processing::DataManagerHost {
public:
    explicit ForwardingHost(processing::CTaskManager& tasks) : m_tasks(tasks) {}
    bool IsMainThread() const override { return false; }
    bool IsDiagnosticMode() const override { return false; }
    void AddMessage(int, const std::string&, int, int) override {}
    void AddFieldMessage(long, const std::string&, int, int) override {}
    void BeginSeriesChange(long dataId, long groupId, bool stopUsers) override
    {
        ++m_begun;
        m_tasks.BeginSeriesChange(dataId, groupId, stopUsers);
    }
    void EndSeriesChange(long dataId, long groupId) override { m_tasks.EndSeriesChange(dataId, groupId); }

    processing::CTaskManager& m_tasks;
    std::atomic<long> m_begun{0};
};

long addHeldSeries(CUDBDatabase& db)
{
    const long series = bench::AddDailySeries(db, "H");
    CUDBSeriesTable table(&db, series, 0);
    table.OpenOrCreate(true, 0);
    table.AddFieldColumn("Close", kFieldTypeValue);
    table.Close();
    bench::InsertBars(
        db.Connection()->Handle(), CUDBSeriesTable::TableNameFor(series, 0), {"Close"}, kHeldBars,
        [](int row) { return 30000.0 + row; }, [](int row, int) { return 100.0 + row % 97; });
    return series;
}

struct HeldRun {
    double longestTurn = 0.0; // seconds
    std::size_t records = 0;  // the most series-change records at once
    long attempts = 0;        // the write's announcements
};

// One write wanted on the series, with two workers reading it for hold (none when zero).
HeldRun runHeld(bench::ViewPortfolio& portfolio, long series, std::chrono::milliseconds hold, int n)
{
    CUDBDatabase& db = *portfolio.db;
    processing::HeadlessTaskHost taskHost;
    processing::CTaskManager tasks(taskHost);
    tasks.AttachWindow(true);
    ForwardingHost host(tasks);
    CGlobalLockSet locks;
    CDataManager manager(locks, portfolio.pool.get(), &host, std::chrono::milliseconds(100));
    manager.StartQueuedWork();
    const std::string name = "W" + std::to_string(n);
    const long field = addPendingField(db, series, name);
    std::atomic<int> reading{0};
    std::vector<std::thread> workers;
    if (hold.count() > 0) {
        for (int w = 0; w < 2; ++w)
            workers.emplace_back([&, w] {
                manager.LockSeriesForRead(series, true);
                ++reading;
                CUDBDatabase* own =
                    portfolio.pool->AcquirePortfolioDatabase("R" + std::to_string(w), kAcquireNoMessageBox);
                const std::string sql =
                    "SELECT SUM(\"Close\") FROM \"" + CUDBSeriesTable::TableNameFor(series, 0) + "\"";
                const auto end = std::chrono::steady_clock::now() + hold;
                while (own && std::chrono::steady_clock::now() < end) {
                    sqlite3_stmt* read = nullptr;
                    sqlite3_prepare_v2(own->Connection()->Handle(), sql.c_str(), -1, &read, nullptr);
                    sqlite3_step(read);
                    benchmark::DoNotOptimize(sqlite3_column_double(read, 0));
                    sqlite3_finalize(read);
                }
                if (own)
                    portfolio.pool->ReleaseDatabase("R" + std::to_string(w), own);
                manager.UnlockSeriesForRead(series);
            });
        while (reading < 2)
            std::this_thread::yield();
    }
    manager.QueueFieldUpdate(field);
    HeldRun run;
    const auto limit = std::chrono::steady_clock::now() + hold + std::chrono::seconds(20);
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        taskHost.PumpMainThread();
        run.longestTurn = std::max(run.longestTurn, seconds(start));
        run.records = std::max(run.records, tasks.GetSeriesChangeRecordCount());
        if ((hasColumn(db, series, name) && tasks.GetSeriesChangeRecordCount() == 0) ||
            std::chrono::steady_clock::now() > limit)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : workers)
        t.join();
    run.attempts = host.m_begun.load();
    manager.Shutdown(0);
    tasks.DeleteAllThreads(0, false, false);
    return run;
}

void BM_WriteWantedBehindReaders(benchmark::State& state)
{
    bench::ViewPortfolio portfolio("orvanta-writewanted");
    const long series = addHeldSeries(*portfolio.db);
    const std::chrono::milliseconds hold(state.range(0));
    HeldRun held;
    HeldRun free;
    int n = 0;
    for (auto _ : state) {
        free = runHeld(portfolio, series, std::chrono::milliseconds(0), ++n);
        held = runHeld(portfolio, series, hold, ++n);
    }
    auto ratio = [](double a, double b) { return a / std::max(b, 1e-9); };
    state.counters["longest_turn_ms"] = held.longestTurn * 1e3;
    state.counters["free_longest_turn_ms"] = free.longestTurn * 1e3;
    state.counters["turn_ratio"] = ratio(held.longestTurn, free.longestTurn);
    state.counters["records"] = static_cast<double>(held.records);
    // A free run's record is often matched before a turn sees it: one record is the floor.
    state.counters["records_ratio"] =
        ratio(static_cast<double>(held.records), static_cast<double>(std::max<std::size_t>(free.records, 1)));
    state.counters["attempts"] = static_cast<double>(held.attempts);
    state.counters["attempts_ratio"] = ratio(static_cast<double>(held.attempts), static_cast<double>(free.attempts));
}

} // namespace

BENCHMARK(BM_WriteWantedBehindReaders)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ColumnAfterReader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

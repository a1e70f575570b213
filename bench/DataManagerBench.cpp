// The column of a field just saved, added by the data manager while a worker reads the field's
// series (as when a field is saved on a series whose other fields are being computed): the time
// from the reader giving the series back to the column being there, against the same column added
// on a series nobody reads, in the same run. The program's pause unit of 100 ms is used.

#include "BenchViews.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "processing/data/DataManager.h"
#include "processing/services/GlobalLockSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

} // namespace

BENCHMARK(BM_ColumnAfterReader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

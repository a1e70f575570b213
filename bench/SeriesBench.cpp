// The series value tables' hot path against plain sqlite3 loops over the same tables in the same
// run: reading 100,000 bars of ten value columns bar by bar through CUDBSeriesSet (uncached and
// cached), stepping five such series in lockstep through CUDBSeriesSetPtrList, writing 100,000
// values of one column inside one transaction, and finding the date at a row index. Each reports
// the ratio of the two times. Target: within 2x of the plain loop for reads and for writes.

#include "BenchPortfolio.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "platform/SqliteConnection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::DateTime;

// Each benchmark times a plain SQLite routine and a series-class routine over the same table, one
// after the other in each iteration, and adds up the seconds of each side separately. The plain
// side opens its own connection to the file, while the series side goes through the database
// object of one portfolio, built on first use and shared by all the benchmarks. The read
// benchmarks also total the values seen by each side and mark the run as failed if the totals
// differ. The write benchmark changes a column that the lockstep benchmark also reads, so data is
// not reset between benchmarks.
constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kLockstepSets = 5;
constexpr double kFirstDay = 36526.0; // 1 January 2000

// Cell contents follow from the position alone: row 250, column 3 holds 100 + 2.5 + 3 = 105.5.
double value(int row, int column)
{
    return 100.0 + row * 0.01 + column;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string columnName(int c)
{
    return "V" + std::to_string(c);
}

// A portfolio file with kLockstepSets daily series of kRows bars of kColumns values each.
struct Portfolio {
    // Declared first and so destroyed last, after the database object that has its file inside
    // this directory.
    bench::TempDir dir{"orvanta-series"};
    std::string path;
    CUDBDatabase db;
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    std::vector<long> ids;

    Portfolio()
    {
        // Installed before the database is created, and the earlier services are kept so the
        // destructor can put them back.
        previous = foundation::InstallAppServices(&services);
        path = (dir.Path() / "BWVQPort.mdb").string();
        db.Create(path);
        bench::CreateTables<CUDBDataTable>(db);
        for (int s = 0; s < kLockstepSets; ++s)
            ids.push_back(AddSeries());
    }
    ~Portfolio()
    {
        // The database is closed while the bench's own services are still installed; only then are
        // the earlier ones restored.
        db.Close();
        foundation::InstallAppServices(previous);
    }

    // Adds the columns through the table class, then fills the rows through the raw SQLite handle.
    // Row r is dated kFirstDay + r, so the last of the 100,000 rows falls on day 136525.
    long AddSeries()
    {
        const long id = bench::AddDailySeries(db, "");
        CUDBSeriesTable table(&db, id, 0);
        table.OpenOrCreate(true, 0);
        for (int c = 0; c < kColumns; ++c)
            table.AddFieldColumn(columnName(c), kFieldTypeValue);
        table.Close();

        std::vector<std::string> columns;
        for (int c = 0; c < kColumns; ++c)
            columns.push_back(columnName(c));
        bench::InsertBars(
            db.Connection()->Handle(), Table(id), columns, kRows, [](int row) { return kFirstDay + row; }, value);
        return id;
    }

    // The zero matches the one passed wherever a series table or set is constructed here, which
    // keeps the hand-written SQL and the classes on the same table.
    static std::string Table(long id) { return CUDBSeriesTable::TableNameFor(id, 0); }
};

// The static is built on the first call and lives until the process exits. Benchmarks call this
// ahead of their timing loop, so filling the tables is not measured.
Portfolio& shared()
{
    static Portfolio portfolio;
    return portfolio;
}

struct RawConnection {
    sqlite3* db = nullptr;
    explicit RawConnection(const std::string& path)
    {
        // NOMUTEX drops SQLite's per-connection locking, which requires that no two threads use
        // this connection at once; the routines here run on one thread.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // A negative cache size is counted in KiB, so this allows 8 MiB of pages.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192", nullptr,
                     nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close_v2(db); }
};

// Result column 0 is the date and columns 1 to kColumns are the values, hence the loops from 1 in
// the callers. The caller must finalize the statement.
sqlite3_stmt* prepareSelect(sqlite3* db, long id)
{
    std::string sql = "SELECT \"Date\"";
    for (int c = 0; c < kColumns; ++c)
        sql += ", \"" + columnName(c) + "\"";
    sql += " FROM \"" + Portfolio::Table(id) + "\" ORDER BY \"Date\"";
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    return select;
}

double rawRead(const std::string& path, long id, double& sum)
{
    RawConnection raw(path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = prepareSelect(raw.db, id);
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int c = 1; c <= kColumns; ++c)
            sum += sqlite3_column_double(select, c);
    sqlite3_finalize(select);
    return seconds(start);
}

double setRead(CUDBDatabase& db, long id, unsigned options, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    CUDBSeriesSet set(&db, id, 0, 0);
    for (int c = 0; c < kColumns; ++c)
        set.SelectColumn(columnName(c));
    // Set before the range is opened, and paired with StepBar as the way forward in the loop
    // below.
    set.m_stepping = true;
    if (set.OpenRange(options, DateTime(kFirstDay), DateTime(), 0, 0) != 0)
        std::abort();
    for (; !set.IsEOF(); set.StepBar())
        for (int c = 0; c < kColumns; ++c)
            sum += set.GetValueAt(c);
    set.Close();
    return seconds(start);
}

// Five statements stepped together, the later ones following the first one's date.
double rawLockstep(const std::string& path, const std::vector<long>& ids, double& sum)
{
    RawConnection raw(path);
    const auto start = std::chrono::steady_clock::now();
    std::vector<sqlite3_stmt*> selects;
    for (long id : ids)
        selects.push_back(prepareSelect(raw.db, id));
    // True while a statement already stands on a row later than the first one's date. If it stands
    // on day 12 when the first is on day 10, it is neither stepped nor summed until the first
    // reaches day 12. With the equal dates stored here it stays false.
    std::vector<bool> pending(ids.size(), false);
    while (sqlite3_step(selects[0]) == SQLITE_ROW) {
        const double date = sqlite3_column_double(selects[0], 0);
        for (int c = 1; c <= kColumns; ++c)
            sum += sqlite3_column_double(selects[0], c);
        for (std::size_t s = 1; s < selects.size(); ++s) {
            if (!pending[s] && sqlite3_step(selects[s]) != SQLITE_ROW)
                continue;
            pending[s] = sqlite3_column_double(selects[s], 0) > date;
            if (pending[s])
                continue;
            for (int c = 1; c <= kColumns; ++c)
                sum += sqlite3_column_double(selects[s], c);
        }
    }
    for (sqlite3_stmt* select : selects)
        sqlite3_finalize(select);
    return seconds(start);
}

double setLockstep(CUDBDatabase& db, const std::vector<long>& ids, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    CUDBSeriesSetPtrList list;
    for (long id : ids) {
        CUDBSeriesSet* set = list.FindOrAddSeries(&db, id, 0, 0);
        for (int c = 0; c < kColumns; ++c)
            set->SelectColumn(columnName(c));
    }
    // Only the first set is marked, before the whole list is opened together.
    list[0]->m_stepping = true;
    if (list.OpenAllRange(0, DateTime(kFirstDay), DateTime(), 0) != 0)
        std::abort();
    // Values are added bar by bar, then set by set, then column by column, the same order as in
    // rawLockstep, so that the floating-point totals can match exactly.
    for (; !list.IsAtEnd(); list.StepAll())
        for (std::size_t s = 0; s < list.size(); ++s)
            for (int c = 0; c < kColumns; ++c)
                sum += list[s]->GetValueAt(c);
    list.CloseAll();
    return seconds(start);
}

double rawWrite(const std::string& path, long id)
{
    RawConnection raw(path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* update = nullptr;
    const std::string sql = "UPDATE \"" + Portfolio::Table(id) + "\" SET \"V0\" = ? WHERE \"Date\" = ?";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &update, nullptr);
    // Takes the write lock at once and puts all the updates into one commit instead of one per
    // row.
    sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int row = 0; row < kRows; ++row) {
        sqlite3_bind_double(update, 1, row * 0.5);
        sqlite3_bind_double(update, 2, kFirstDay + row);
        sqlite3_step(update);
        // A stepped statement must be reset before it can be bound again for the next row.
        sqlite3_reset(update);
    }
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(update);
    return seconds(start);
}

double setWrite(CUDBDatabase& db, long id)
{
    const auto start = std::chrono::steady_clock::now();
    CUDBSeriesSet set(&db, id, 0, 0);
    set.SelectColumn("V0");
    set.m_writable = true;
    set.SetDateFilter(DateTime(kFirstDay), DateTime());
    if (set.OpenLocked(0, 0) != 0)
        std::abort();
    db.BeginTrans("bench");
    // The counter moves with the record set, so the nth record visited, counting from zero, gets n
    // * 0.25. The plain writer stores n * 0.5, so each side really changes every row but the
    // first: row 4 goes to 2.0, then to 1.0.
    for (int row = 0; !set.IsEOF(); ++row, set.MoveNext()) {
        set.Edit();
        set.SetValueAt(1, row * 0.25);
        set.Update();
    }
    db.CommitTrans("bench");
    set.Close();
    return seconds(start);
}

// Both times are totals in seconds over all runs. With 0.2 and 0.3 over 5 runs this gives 40 ms,
// 60 ms and a ratio of 1.5; above 1 the series classes are slower. The library's own
// items-per-second figure divides by the whole iteration, which contains both sides.
void report(benchmark::State& state, double raw, double series, int runs, long items)
{
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000 / runs);
    state.counters["series_ms"] = benchmark::Counter(series * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(series / raw);
    state.SetItemsProcessed(static_cast<int64_t>(runs) * items);
}

void readVsRaw(benchmark::State& state, unsigned options)
{
    Portfolio& p = shared();
    double raw = 0, series = 0, rawSum = 0, seriesSum = 0;
    int runs = 0;
    for (auto _ : state) {
        raw += rawRead(p.path, p.ids[0], rawSum);
        series += setRead(p.db, p.ids[0], options, seriesSum);
        ++runs;
    }
    // Exact comparison works because both sides add the same doubles in the same order, and each
    // total runs on across all iterations.
    if (rawSum != seriesSum)
        state.SkipWithError("the two reads disagree");
    report(state, raw, series, runs, kRows);
}

void BM_SeriesReadVsRaw(benchmark::State& state)
{
    readVsRaw(state, 0);
}

void BM_SeriesCachedReadVsRaw(benchmark::State& state)
{
    readVsRaw(state, CUDBSeriesSet::kCacheOption);
}

void BM_SeriesLockstepVsRaw(benchmark::State& state)
{
    Portfolio& p = shared();
    double raw = 0, series = 0, rawSum = 0, seriesSum = 0;
    int runs = 0;
    for (auto _ : state) {
        raw += rawLockstep(p.path, p.ids, rawSum);
        series += setLockstep(p.db, p.ids, seriesSum);
        ++runs;
    }
    if (rawSum != seriesSum)
        state.SkipWithError("the two reads disagree");
    report(state, raw, series, runs, static_cast<long>(kRows) * kLockstepSets);
}

// Writes to the second series, so the first, which the single-series reads and the date look-up
// use, keeps its inserted values.
void BM_SeriesWriteVsRaw(benchmark::State& state)
{
    Portfolio& p = shared();
    double raw = 0, series = 0;
    int runs = 0;
    for (auto _ : state) {
        raw += rawWrite(p.path, p.ids[1]);
        series += setWrite(p.db, p.ids[1]);
        ++runs;
    }
    report(state, raw, series, runs, kRows);
}

// One date far into the series: an indexed query, not a walk over the rows before it.
void BM_SeriesDateAtIndexVsRaw(benchmark::State& state)
{
    Portfolio& p = shared();
    RawConnection rawDb(p.path);
    sqlite3_stmt* at = nullptr;
    const std::string sql =
        "SELECT \"Date\" FROM \"" + Portfolio::Table(p.ids[0]) + "\" ORDER BY \"Date\" LIMIT 1 OFFSET ?";
    sqlite3_prepare_v2(rawDb.db, sql.c_str(), -1, &at, nullptr);
    double raw = 0, series = 0;
    int runs = 0;
    // Never opened here: the look-up is made directly on the constructed set, which is reused for
    // all iterations.
    CUDBSeriesSet set(&p.db, p.ids[0], 0, 0);
    for (auto _ : state) {
        // The row changes with each run so that one answer is not asked for repeatedly. The 200
        // iterations cover indexes 90000 to 90199; the first should yield day 36526 + 90000 =
        // 126526.
        const int index = 90000 + runs % 1000;
        auto start = std::chrono::steady_clock::now();
        sqlite3_bind_int(at, 1, index);
        sqlite3_step(at);
        // Read before the reset, after which the row is no longer available.
        const double expected = sqlite3_column_double(at, 0);
        sqlite3_reset(at);
        raw += seconds(start);
        start = std::chrono::steady_clock::now();
        const DateTime found = set.GetDateAtIndex(index);
        series += seconds(start);
        if (found.Value() != expected)
            state.SkipWithError("the two look-ups disagree");
        ++runs;
    }
    // Finalized before the connection declared above it goes out of scope.
    sqlite3_finalize(at);
    report(state, raw, series, runs, 1);
}

} // namespace

// Fixed iteration counts replace the library's own search for a suitable number, which keeps these
// long runs bounded.
BENCHMARK(BM_SeriesReadVsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SeriesCachedReadVsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SeriesLockstepVsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeriesWriteVsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeriesDateAtIndexVsRaw)->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();

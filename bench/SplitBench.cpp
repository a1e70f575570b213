// The split adjustment of a series of 1,000,000 daily bars (open, high, low, close, volume) against
// one plain sqlite3 UPDATE of the same rows and columns in the same run. Each round adjusts 2-for-1
// and back, so the values stay bounded. Reports the ratio of the two times. Target: at most 3x.

#include "BenchPortfolio.h"
#include "database/portfolio/SplitAdjustment.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "platform/SqliteConnection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <string>

namespace {

// Fills a series table with a million rows through raw SQLite, then times the library's split
// adjustment and a single UPDATE statement on that same table and connection. Each side applies a
// split and its reverse, so the other side starts from the same values. The statement built in the
// benchmark has to mirror what the library call does to prices and volume, or the ratio compares
// different work.
constexpr int kRows = 1000000;
constexpr double kFirstDay = 36526.0; // 1 January 2000
// Drives the creation of the columns and field rows only. The INSERT and UPDATE texts name the
// columns themselves, so a change here must be made there too.
constexpr std::array<const char*, 5> kColumns = {"Open", "High", "Low", "Close", "Volume"};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Portfolio {
    bench::TempDir dir{"orvanta-split"};
    bench::PortfolioFile db;
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    long id = 0;

    Portfolio()
    {
        // Services go in before the file is created and are taken out after it is closed. The
        // destructor follows the reverse order.
        previous = foundation::InstallAppServices(&services);
        db.CreateFile((dir.Path() / "BWVQPort.mdb").string());
        bench::CreateTables<CUDBDataTable, CUDBFieldsTable>(db);
        id = bench::AddDailySeries(db, "SPLT");
        CUDBSeriesTable table(&db, id, 0);
        table.OpenOrCreate(true, 0);
        for (const char* column : kColumns) {
            // Each name becomes both a column of the series table and a row describing the field.
            // ReadSplitFields is later given only the database and the series id, so it depends on
            // what is stored here.
            table.AddFieldColumn(column, kFieldTypeValue);
            bench::AddField(db, {.series = id, .name = column, .origin = kOriginRawData});
        }
        table.Close();
        sqlite3* raw = db.Connection()->Handle();
        sqlite3_stmt* insert = nullptr;
        // Prepared once and reused for every row. The temporary SQL string lives until this call
        // returns, which is enough because SQLite does not keep the pointer.
        sqlite3_prepare_v2(
            raw,
            ("INSERT INTO \"" + CUDBSeriesTable::TableNameFor(id, 0) +
             "\" (\"Date\", \"Open\", \"High\", \"Low\", \"Close\", \"Volume\") VALUES (?, ?, ?, ?, ?, ?)")
                .c_str(),
            -1, &insert, nullptr);
        // Without an explicit transaction each of the million inserts would be committed on its
        // own.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int row = 0; row < kRows; ++row) {
            sqlite3_bind_double(insert, 1, kFirstDay + row);
            // Parameters 2 to 5 are the prices, one apart from column to column. Row 1234 gets
            // 102.34, 103.34, 104.34 and 105.34, and a volume of 1234 (1000 + 1234 % 500).
            for (int c = 0; c < 4; ++c)
                sqlite3_bind_double(insert, c + 2, 100.0 + (row % 1000) * 0.01 + c);
            sqlite3_bind_double(insert, 6, 1000.0 + row % 500);
            sqlite3_step(insert);
            // A stepped statement must be reset before it can be bound again.
            sqlite3_reset(insert);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
    }
    ~Portfolio()
    {
        db.Close();
        foundation::InstallAppServices(previous);
    }
};

void BM_SplitAdjustVsRawUpdate(benchmark::State& state)
{
    Portfolio portfolio;
    const database::SplitFields fields = database::ReadSplitFields(portfolio.db, portfolio.id);
    // One day past the last bar, which is at kFirstDay + kRows - 1, so the date condition takes in
    // every row.
    const foundation::DateTime last(kFirstDay + kRows);
    sqlite3* raw = portfolio.db.Connection()->Handle();
    const std::string update = "UPDATE \"" + CUDBSeriesTable::TableNameFor(portfolio.id, 0) +
                               "\" SET \"Open\" = \"Open\" * ? / ?, \"High\" = \"High\" * ? / ?, "
                               "\"Low\" = \"Low\" * ? / ?, \"Close\" = \"Close\" * ? / ?, "
                               "\"Volume\" = \"Volume\" * ? / ? WHERE \"Date\" <= ?";
    // Prices are multiplied by old / new and volume by new / old. For (2, 1) a price of 100
    // becomes 50 and a volume of 1000 becomes 2000; (1, 2) restores both, exactly, since the
    // factors are powers of two. Preparing the statement is part of the measured time.
    auto rawUpdate = [&](double newShares, double oldShares) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, update.c_str(), -1, &statement, nullptr);
        for (int c = 0; c < 4; ++c) {
            // Each price takes two parameters: c = 0 binds 1 and 2, c = 3 binds 7 and 8. Volume
            // follows with 9 and 10 in the opposite order, then the date.
            sqlite3_bind_double(statement, 2 * c + 1, oldShares);
            sqlite3_bind_double(statement, 2 * c + 2, newShares);
        }
        sqlite3_bind_double(statement, 9, newShares);
        sqlite3_bind_double(statement, 10, oldShares);
        sqlite3_bind_double(statement, 11, last.Value());
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(statement);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(statement);
    };
    double split = 0;
    double plain = 0;
    int runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = database::AdjustSeriesForSplit(portfolio.db, portfolio.id, fields, last, 2, 1);
        // The call stands before && so that it runs even when the first adjustment failed.
        ok = database::AdjustSeriesForSplit(portfolio.db, portfolio.id, fields, last, 1, 2) && ok;
        split += seconds(start);
        start = std::chrono::steady_clock::now();
        rawUpdate(2, 1);
        rawUpdate(1, 2);
        plain += seconds(start);
        if (!ok)
            state.SkipWithError("the split adjustment failed");
        ++runs;
    }
    // Divided by two because a round holds two adjustments: 12 s over 3 rounds is 2000 ms each.
    // The ratio needs no such division, as both sums cover the same number.
    state.counters["raw_ms"] = benchmark::Counter(plain * 1000 / runs / 2);
    state.counters["split_ms"] = benchmark::Counter(split * 1000 / runs / 2);
    state.counters["ratio"] = benchmark::Counter(split / plain);
}

} // namespace

BENCHMARK(BM_SplitAdjustVsRawUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

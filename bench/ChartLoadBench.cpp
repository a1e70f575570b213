// A chart document's data load of 1,000,000 one-minute bars with three fields (Close, Open and
// Volume as three view fields: every row read, each display handed its points) against a bare
// SQLite select of the same dates and columns into vectors, in the same run. Target: the chart's
// load at most 3x the bare select.

#include "BenchQt.h"
#include "BenchViews.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/viewmodel/ViewField.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Measures how long a chart document takes to load a million stored rows, next to a plain SQLite
// read of the same table. Portfolio creates the series, its three fields and its rows once, before
// the loop. Each iteration then loads a fresh document through the pool and afterwards runs
// BareSelect on the same file through a connection of its own. The summed times give the averages
// and the ratio.
constexpr int kBars = 1000000;
const char* const kColumns[] = {"Close", "Open", "Volume"};

struct Portfolio : bench::ViewPortfolio {
    long dataId = 0;
    std::vector<long> fieldIds;
    std::string table;

    Portfolio() : bench::ViewPortfolio("orvanta-chartload")
    {
        dataId = bench::AddDailySeries(*db, "LOAD");
        // AddDailySeries stores the daily period, so the row's flags are replaced here, before the
        // series table is made.
        db->Execute("UPDATE [Data] SET [Period Flags] = ? WHERE [Data ID] = ?",
                    {foundation::DbValue(static_cast<std::int32_t>(0x10001)),
                     foundation::DbValue(static_cast<std::int32_t>(dataId))});
        CUDBSeriesTable series(db, dataId, 0);
        series.OpenOrCreate(true, 0);
        for (const char* column : kColumns) {
            series.AddFieldColumn(column, kFieldTypeValue);
            // AddField returns the highest field id, which is the row just added, so fieldIds
            // follows the order of kColumns.
            fieldIds.push_back(bench::AddField(*db, {.series = dataId, .name = column, .origin = kOriginRawData}));
        }
        series.Close();
        // Takes the same id and 0 as the table object above, so the raw insert fills the table
        // just created.
        table = CUDBSeriesTable::TableNameFor(dataId, 0);
        // A million rows go in through SQLite itself: the bench measures reading.
        sqlite3* raw = nullptr;
        sqlite3_open_v2(db->GetName().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // A minute is 1/1440 of a day, so each row has its own date and row 1,440 falls on
        // 40001.0.
        bench::InsertBars(
            raw, table, {"Close", "Open", "Volume"}, kBars, [](int i) { return 40000.0 + i / 1440.0; },
            [](int i, int c) {
                // The index c follows the column list passed above: 0 is Close, 1 is Open, 2 is
                // Volume. Reordering that list means changing this too. Close runs from 100.00 to
                // 109.96 and starts over every 997 rows.
                return c == 0 ? 100.0 + (i % 997) * 0.01 : c == 1 ? 100.0 + (i % 991) * 0.01 : 1000.0 + i % 5000;
            });
        sqlite3_close_v2(raw);
    }
};

// The peer: the same rows and columns straight from SQLite into vectors.
std::size_t BareSelect(const std::string& path, const std::string& table)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    const std::string sql = "SELECT \"Date\", \"Close\", \"Open\", \"Volume\" FROM \"" + table + "\" ORDER BY \"Date\"";
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &select, nullptr);
    std::vector<double> dates, close, open, volume;
    // Reserved in full, so no vector reallocates while the rows are read.
    for (auto* v : {&dates, &close, &open, &volume})
        v->reserve(kBars);
    while (sqlite3_step(select) == SQLITE_ROW) {
        dates.push_back(sqlite3_column_double(select, 0));
        close.push_back(sqlite3_column_double(select, 1));
        open.push_back(sqlite3_column_double(select, 2));
        volume.push_back(sqlite3_column_double(select, 3));
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(raw);
    // The total, 4,000,000 for a full table, depends on all four vectors and gives the caller a
    // result to keep alive.
    return dates.size() + close.size() + open.size() + volume.size();
}

void BM_ChartLoadVsBareSelect(benchmark::State& state)
{
    Portfolio portfolio;
    double chartMs = 0, bareMs = 0;
    int runs = 0;
    for (auto _ : state) {
        {
            // The document and its fields are set up before the timer starts, and it is destroyed
            // at the end of this block, before the peer runs. Only LoadData is timed.
            CSeriesChartDoc doc(portfolio.pool.get());
            doc.OpenSeries(portfolio.dataId, 0);
            doc.SetLoadStart(foundation::DateTime::Null());
            for (long id : portfolio.fieldIds)
                doc.GetViewFields().Add(
                    std::make_unique<CViewField>(&doc, id, viewmodel::kModeValue, portfolio.dataId));
            QElapsedTimer timer;
            timer.start();
            doc.LoadData();
            chartMs += timer.nsecsElapsed() / 1e6;
            // A load that stopped early would look fast, so a wrong bar count marks the run as
            // failed.
            if (doc.GetBarCount() != kBars)
                state.SkipWithError("the chart did not load every bar");
        }
        {
            QElapsedTimer timer;
            timer.start();
            // Opening the connection, preparing the statement and closing are part of the peer's
            // time.
            benchmark::DoNotOptimize(BareSelect(portfolio.db->GetName(), portfolio.table));
            bareMs += timer.nsecsElapsed() / 1e6;
        }
        ++runs;
    }
    // The benchmark's own time covers both loads and the document's set-up, so the chart's cost
    // has to be read from these counters.
    state.counters["chart_ms"] = benchmark::Counter(chartMs / runs);
    state.counters["bare_ms"] = benchmark::Counter(bareMs / runs);
    state.counters["load_ratio"] = benchmark::Counter(chartMs / bareMs);
}

BENCHMARK(BM_ChartLoadVsBareSelect)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}

// A spreadsheet window of a 100,000-row daily series with 50 raw fields, every block of rows filled
// (the table built with all its dates, then the values block by block through the view-field
// controller), against one read of the same 50 columns through the series column cache, in the
// same run. Target: filling every block at most 1.5x the one read.
//
// Both sides start from the same cache state: fill_ratio with the series cache emptied before each
// (both read the table), fill_warm_ratio with the columns already cached (the read is a copy).
// Times are the thread's processor time, so that other work on a shared machine does not count;
// fill_wall_ratio is the cold case in elapsed time.

#include "BenchQt.h"
#include "BenchViews.h"
#include "database/portfolio/SeriesColumnCache.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "platform/SqliteConnection.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewmodel/ViewField.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 50;

struct Portfolio : bench::ViewPortfolio {
    long dataId = 0;
    std::vector<long> fieldIds;
    std::vector<std::string> names;

    Portfolio() : bench::ViewPortfolio("orvanta-fillbench")
    {
        dataId = bench::AddDailySeries(*db, "FILL");
        CUDBSeriesTable table(db, dataId, 0);
        table.OpenOrCreate(true, 0);
        std::string columns = "[Date]", marks = "?";
        for (int f = 0; f < kFields; ++f) {
            names.push_back("F" + std::to_string(f));
            table.AddFieldColumn(names.back(), kFieldTypeValue);
            fieldIds.push_back(
                bench::AddField(*db, {.series = dataId, .name = names.back(), .origin = kOriginRawData}));
            columns += ", [" + names.back() + "]";
            marks += ", ?";
        }
        table.Close();
        const std::string insert =
            "INSERT INTO [" + CUDBSeriesTable::TableNameFor(dataId, 0) + "] (" + columns + ") VALUES (" + marks + ")";
        db->BeginTrans("FillBench");
        for (int r = 0; r < kRows; ++r) {
            std::vector<foundation::DbValue> values{foundation::DbValue(foundation::DateTime(20000.0 + r))};
            for (int f = 0; f < kFields; ++f)
                values.emplace_back(100.0 + r * 0.01 + f);
            db->Execute(insert, values);
        }
        db->CommitTrans("FillBench");
    }
};

double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Processor and elapsed milliseconds of one call.
template <typename Work> std::pair<double, double> Measure(Work&& work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = ThreadMs();
    work();
    return {ThreadMs() - cpu, wall.nsecsElapsed() / 1e6};
}

void BM_SpreadsheetFillVsOneRead(benchmark::State& state)
{
    Portfolio portfolio;
    bench::SilentDialogs boxes;
    const char* file = sqlite3_db_filename(portfolio.db->Connection()->Handle(), "main");
    const auto forget = [&] { database::SeriesColumnCache::Instance().Drop(file ? file : "", portfolio.dataId); };
    const auto fill = [&] {
        auto doc = std::make_unique<CSeriesGridDoc>(portfolio.pool.get());
        doc->OpenSeries(portfolio.dataId, 0);
        doc->SetLoadStart(foundation::DateTime::Null());
        for (long id : portfolio.fieldIds)
            doc->GetViewFields().Add(
                std::make_unique<CViewField>(doc.get(), id, viewmodel::kModeValue, portfolio.dataId));
        CSeriesGridView view(std::move(doc), boxes);
        const auto [cpu, wall] = Measure([&] {
            view.LoadRows(true);
            while (view.FillNextBlock()) {
            }
        });
        if (view.Model().rowCount() != kRows)
            state.SkipWithError("the table does not hold every row");
        return std::pair{cpu, wall};
    };
    const auto read = [&] {
        return Measure([&] {
            SeriesColumns columns;
            ReadSeriesColumns(*portfolio.db, portfolio.dataId, portfolio.names, foundation::DateTime::Null(),
                              foundation::DateTime::Null(), 0, columns);
            benchmark::DoNotOptimize(columns.values.size());
        });
    };
    double fillMs = 0, readMs = 0, fillWallMs = 0, readWallMs = 0, warmFillMs = 0, warmReadMs = 0;
    for (auto _ : state) {
        forget();
        const auto coldFill = fill();
        forget();
        const auto coldRead = read();
        // The last read left the columns in the cache.
        const auto warmFill = fill();
        read();
        const auto warmRead = read();
        fillMs += coldFill.first;
        fillWallMs += coldFill.second;
        readMs += coldRead.first;
        readWallMs += coldRead.second;
        warmFillMs += warmFill.first;
        warmReadMs += warmRead.first;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["fill_ms"] = benchmark::Counter(fillMs / runs);
    state.counters["read_ms"] = benchmark::Counter(readMs / runs);
    state.counters["fill_ratio"] = benchmark::Counter(fillMs / readMs);
    state.counters["fill_wall_ratio"] = benchmark::Counter(fillWallMs / readWallMs);
    state.counters["fill_warm_ms"] = benchmark::Counter(warmFillMs / runs);
    state.counters["read_warm_ms"] = benchmark::Counter(warmReadMs / runs);
    state.counters["fill_warm_ratio"] = benchmark::Counter(warmFillMs / warmReadMs);
}

BENCHMARK(BM_SpreadsheetFillVsOneRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}

// A spreadsheet window of a 100,000-row daily series with 50 raw fields, every block of rows filled
// (the table built with all its dates, then the values block by block through the view-field
// controller), against one read of the same 50 columns through the series column cache, in the
// same run. Target: filling every block at most 1.5x the one read.

#include "BenchQt.h"
#include "BenchViews.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesColumns.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewmodel/ViewField.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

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

void BM_SpreadsheetFillVsOneRead(benchmark::State& state)
{
    Portfolio portfolio;
    bench::SilentDialogs boxes;
    double fillMs = 0, readMs = 0;
    int runs = 0;
    for (auto _ : state) {
        {
            auto doc = std::make_unique<CSeriesGridDoc>(portfolio.pool.get());
            doc->OpenSeries(portfolio.dataId, 0);
            doc->SetLoadStart(foundation::DateTime::Null());
            for (long id : portfolio.fieldIds)
                doc->GetViewFields().Add(
                    std::make_unique<CViewField>(doc.get(), id, viewmodel::kModeValue, portfolio.dataId));
            CSeriesGridView view(std::move(doc), boxes);
            QElapsedTimer timer;
            timer.start();
            view.LoadRows(true);
            const double loadMs = timer.nsecsElapsed() / 1e6;
            while (view.FillNextBlock()) {
            }
            state.counters["load_ms"] = loadMs;
            fillMs += timer.nsecsElapsed() / 1e6;
            if (view.Model().rowCount() != kRows)
                state.SkipWithError("the table does not hold every row");
        }
        {
            QElapsedTimer timer;
            timer.start();
            SeriesColumns columns;
            ReadSeriesColumns(*portfolio.db, portfolio.dataId, portfolio.names, foundation::DateTime::Null(),
                              foundation::DateTime::Null(), 0, columns);
            benchmark::DoNotOptimize(columns.values.size());
            readMs += timer.nsecsElapsed() / 1e6;
        }
        ++runs;
    }
    state.counters["fill_ms"] = benchmark::Counter(fillMs / runs);
    state.counters["read_ms"] = benchmark::Counter(readMs / runs);
    state.counters["fill_ratio"] = benchmark::Counter(fillMs / readMs);
}

BENCHMARK(BM_SpreadsheetFillVsOneRead)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}

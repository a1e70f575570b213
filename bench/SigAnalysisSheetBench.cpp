// The signal-analysis sheet of a signal field on a 25,000-bar daily series, opened as the field
// dialog opens it (the analysis run with bar and trade lists, the buy-and-hold run, the overview's
// grids and equity chart, the first screen painted), against one signal-analysis run of the same
// field with the same style, in the same run. Target: the sheet within 4x of the run.

#include "BenchPortfolio.h"
#include "BenchQt.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/analysis/signal/SigAnalysisOverviewGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "engine/trading/TradeSimulator.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A temporary portfolio is filled once, and the signal field is loaded from it through a globally
// installed database provider. Each iteration then opens and paints the sheet, takes the trading
// style the sheet ended up with, and runs the analysis directly with that style. The style is what
// ties the two halves together, so the sheet has to come first.
constexpr int kBars = 25000;

// Hands the bench's two databases to the field model.
class BenchAccess : public fieldmodel::DatabaseAccess {
public:
    // The path is ignored and the same database is handed out on each call. Release does nothing
    // because the portfolio struct owns both databases; the pointers below only borrow them.
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return portfolio; }
    CMDBDatabase* AcquireFunctions(const std::string&) override { return functions; }
    void Release(const std::string&, CKDBDatabase*) override {}
    bool IsPortfolioTooLarge() override { return false; }
    CUDBDatabase* portfolio = nullptr;
    CMDBDatabase* functions = nullptr;
};

// A portfolio with one daily series of prices and a stored signal that turns every few weeks, the
// series' "Date" field (buy-and-hold runs on it) and the signal as a raw signal field.
struct Portfolio {
    // Members are destroyed in reverse order, so the directory outlives both database objects.
    bench::TempDir dir{"orvanta-sheetbench"};
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    CUDBDatabase db;
    CMDBDatabase functions;
    BenchAccess access;
    fieldmodel::DatabaseAccess* previousAccess = nullptr;
    long fieldId = 0;

    Portfolio()
    {
        previous = foundation::InstallAppServices(&services);
        // Open is given no path, so the work directory is set beforehand.
        services.SetWorkDirectory(dir.Path().string() + "/");
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        bench::CreateFunctionDatabase(functions, dir.Path());
        bench::CreateTables<CMDBComponentsTable>(functions);
        access.portfolio = &db;
        access.functions = &functions;
        // Installed only after both pointers are filled in, since the field model may ask for a
        // database from here on.
        previousAccess = fieldmodel::InstallDatabaseAccess(&access);

        const long dataId = bench::AddDailySeries(db, "BENCH");
        CUDBSeriesTable table(&db, dataId, 0);
        table.OpenOrCreate(true, 0);
        for (const char* column : {"Open", "High", "Low", "Close", "Sig"})
            table.AddFieldColumn(column, kFieldTypeValue);
        table.Close();
        const std::string insert = "INSERT INTO [" + CUDBSeriesTable::TableNameFor(dataId, 0) +
                                   "] ([Date], [Open], [High], [Low], [Close], [Sig]) VALUES (?, ?, ?, ?, ?, ?)";
        // Bars fall on consecutive calendar days, weekends included: bar 7 is 10 January 2000.
        const foundation::DateTime first(2000, 1, 3);
        db.BeginTrans("SheetBench");
        for (int i = 0; i < kBars; ++i) {
            // A wave of about 57 bars (2 pi times 9) and 10 points either way, on a rise of 0.04 a
            // bar that adds up to nearly 1000 points by the end. The signal changes sign about
            // every 28 bars: it starts at 1 and first turns to -1 at bar 22, where 22 / 9 + 0.7
            // just passes pi.
            const double close = 100.0 + 10.0 * std::sin(i / 9.0) + 0.04 * i;
            const double signal = std::sin(i / 9.0 + 0.7) > 0 ? 1.0 : -1.0;
            // The values follow the order of the column list in the INSERT. The offsets keep each
            // bar consistent, with open and close between low and high.
            db.Execute(insert, {foundation::DbValue(first + static_cast<double>(i)), foundation::DbValue(close - 0.4),
                                foundation::DbValue(close + 1.2), foundation::DbValue(close - 1.3),
                                foundation::DbValue(close), foundation::DbValue(signal)});
        }
        db.CommitTrans("SheetBench");
        // The inserts name only the series table, so the series' date range is written separately;
        // the last bar is kBars - 1 days after the first.
        db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                   {foundation::DbValue(first), foundation::DbValue(first + static_cast<double>(kBars - 1)),
                    foundation::DbValue(static_cast<std::int32_t>(dataId))});
        const std::uint32_t raw = kOriginRawData | kOriginPrimaryOutput;
        bench::AddField(db, {.series = dataId, .name = "Date", .origin = raw, .type = kFieldTypeMarker});
        for (const char* name : {"Open", "High", "Low", "Close"})
            bench::AddField(db, {.series = dataId, .name = name, .origin = raw, .type = kFieldTypeValue});
        fieldId = bench::AddField(db, {.series = dataId, .name = "Sig", .origin = raw, .type = kFieldTypeSignal});
    }
    ~Portfolio()
    {
        // The provider is withdrawn before the databases close, so the field model can't be handed
        // a closed one. The application services go last, as they came first.
        fieldmodel::InstallDatabaseAccess(previousAccess);
        functions.Close();
        db.Close();
        foundation::InstallAppServices(previous);
    }
};

void BM_SignalAnalysisSheetVsOneRun(benchmark::State& state)
{
    // Declared before the field edit, so the edit is destroyed while the databases and the
    // provider are still in place.
    Portfolio portfolio;
    CFieldEdit edit;
    if (!edit.Load(nullptr, portfolio.fieldId, 0, 0, 0)) {
        state.SkipWithError("the field did not load");
        return;
    }
    const dialogs::AnalysisContext context{nullptr, &portfolio.db, nullptr, nullptr, nullptr, false};
    double sheetMs = 0, runMs = 0;
    int runs = 0;
    for (auto _ : state) {
        // Kept outside the inner block because the sheet is gone by the time the simulator needs
        // its style.
        CUDBTradingStyleData style;
        {
            QElapsedTimer timer;
            timer.start();
            dialogs::CSigAnalysisTabSheet sheet(context);
            sheet.resize(900, 560);
            sheet.Attach(&edit);
            // The sheet is never shown, so the page is activated by hand, and grab then renders it
            // off screen; the picture itself is discarded.
            sheet.ActivePage()->OnSetActive();
            sheet.grab();
            // The clock is read before the sheet is destroyed, so tearing it down is not counted.
            // Nanoseconds become milliseconds: 2,500,000 gives 2.5.
            sheetMs += timer.nsecsElapsed() / 1e6;
            style = sheet.GetTradingStyle();
            if (sheet.AnalysisFailed())
                state.SkipWithError("the analysis failed");
        }
        {
            QElapsedTimer timer;
            timer.start();
            // The simulator and both lists are new in each iteration, so their setup is timed,
            // while freeing them comes after the clock is read.
            CTradeSimulator simulator;
            simulator.SetStyle(style);
            simulator.SetRequiredStatistics(0xFFF);
            CEquityByBarDataPtrList bars;
            CEquityByTradeDataPtrList trades;
            engine::RunSignalAnalysis(portfolio.db, portfolio.fieldId, simulator, &bars, &trades, 0, true);
            benchmark::DoNotOptimize(bars.size());
            runMs += timer.nsecsElapsed() / 1e6;
        }
        ++runs;
    }
    state.counters["sheet_ms"] = benchmark::Counter(sheetMs / runs);
    state.counters["run_ms"] = benchmark::Counter(runMs / runs);
    // A ratio of the two totals, which equals the ratio of the averages above.
    state.counters["ratio"] = benchmark::Counter(sheetMs / runMs);
}

BENCHMARK(BM_SignalAnalysisSheetVsOneRun)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// Qt needs an application object before a widget is constructed, so a Qt runner takes the place of
// the library's standard main.
int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}

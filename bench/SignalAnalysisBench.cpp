// Analyses a moving-average crossover signal field on a 250,000-bar daily series the way processing
// code 576 does (the bars read through the series cache, simulated, the headline figures written),
// and in the same run simulates the same bars with the trade simulator alone (the bars already in
// memory). Reports bars per second of both and their ratio (target: the analysis within 1.5x of the
// simulation), as an analysis repeated on unchanged bars (what the optimisation of a field does)
// and as the first analysis after a write of one bar to the series (the written row read again and
// the bars mended, not the whole series read; target within 3x). Also measured in the same run: the
// bar list loaded on its own, and the same columns read row by row through the series record set
// (the reader the bulk column read replaced). One untimed round first: the first analysis of a
// process pays for fresh pages of memory, which no later one does.

#include "BenchPortfolio.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kBars = 250000;
constexpr int kFast = 10;
constexpr int kSlow = 40;

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A fresh portfolio in a work directory of its own holding one series with open, high, low, close
// and the crossover's signal column, and the crossover as a signal field.
struct Portfolio {
    bench::TempDir dir{"orvanta-sigbench"};
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    CUDBDatabase db;
    long dataId = 0;
    long fieldId = 0;

    Portfolio()
    {
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.Path().string() + "/");
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);

        dataId = bench::AddDailySeries(db, "BENCH");
        CUDBSeriesTable table(&db, dataId, 0);
        table.OpenOrCreate(true, 0);
        for (const char* column : {"Open", "High", "Low", "Close", "Cross"})
            table.AddFieldColumn(column, kFieldTypeValue);
        table.Close();
        for (const char* name : {"Open", "High", "Low", "Close"})
            bench::AddField(db, {.series = dataId, .name = name, .origin = kOriginRawData, .type = kFieldTypeValue});
        fieldId = bench::AddField(db, {.series = dataId,
                                       .name = "Cross",
                                       .origin = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput,
                                       .type = kFieldTypeSignal});

        std::mt19937 rng(42);
        std::normal_distribution<double> move(0.0, 0.8);
        std::vector<double> closes;
        double price = 100.0, fast = 0.0, slow = 0.0;
        const std::string insert = "INSERT INTO [" + CUDBSeriesTable::TableNameFor(dataId, 0) +
                                   "] ([Date], [Open], [High], [Low], [Close], [Cross]) VALUES (?, ?, ?, ?, ?, ?)";
        db.BeginTrans("SigBench");
        for (int i = 0; i < kBars; ++i) {
            const double open = price;
            price = std::max(price + move(rng), 10.0);
            closes.push_back(price);
            fast += price - (i >= kFast ? closes[i - kFast] : 0.0);
            slow += price - (i >= kSlow ? closes[i - kSlow] : 0.0);
            const double signal =
                i + 1 < kSlow ? foundation::kMissingValue : (fast / kFast > slow / kSlow ? 1.0 : -1.0);
            db.Execute(insert, {foundation::DbValue(foundation::DateTime(36526.0 + i)), foundation::DbValue(open),
                                foundation::DbValue(std::max(open, price) + 0.3),
                                foundation::DbValue(std::min(open, price) - 0.3), foundation::DbValue(price),
                                foundation::IsMissing(signal) ? foundation::DbValue() : foundation::DbValue(signal)});
        }
        db.CommitTrans("SigBench");
    }
    ~Portfolio()
    {
        db.Close();
        foundation::InstallAppServices(previous);
    }
};

// The bench's columns read through the series record set, row by row.
double readThroughRecordSet(CUDBDatabase& db, long dataId)
{
    CUDBSeriesSet series(&db, dataId, 0, 0);
    std::vector<short> positions;
    for (const char* name : {"Open", "High", "Low", "Close", "Cross"})
        positions.push_back(series.SelectColumn(name));
    double sum = 0.0;
    if (series.OpenLocked(0, 0) != CUDBSeriesSet::kOpened)
        return sum;
    for (; !series.IsEOF(); series.MoveNext()) {
        sum += series.GetValueAt(0, true);
        for (short position : positions)
            sum += series.GetValueAt(position + 1, true);
    }
    series.Close();
    return sum;
}

void BM_SignalAnalysisVsSimulation(benchmark::State& state)
{
    Portfolio portfolio;
    CUDBTradingStyleData style;
    portfolio.db.GetDefaultTradingStyle(portfolio.dataId, 0, style);
    CSignalAnalysisTradingValuesList values;
    engine::LoadSignalAnalysisTradingValues(portfolio.db, portfolio.dataId, style, values, portfolio.fieldId, 0);
    CTradeSimulator simulator;
    simulator.SetStyle(style);
    simulator.SetDataPeriod(foundation::kPeriodDaily);
    simulator.SetRequiredStatistics(kStatTrades | kStatWinLoss | kStatLongShort);

    // The last bar's close moved up and back again, by turns: each write changes a value, so the
    // bars held in memory no longer stand for the table.
    const std::string touch = "UPDATE [" + CUDBSeriesTable::TableNameFor(portfolio.dataId, 0) +
                              "] SET [Close] = [Close] + ? WHERE [Date] = ?";
    const foundation::DbValue lastBar(foundation::DateTime(36526.0 + kBars - 1));
    double step = 0.25;
    double analysis = 0, afterChange = 0, simulation = 0, reading = 0, recordSet = 0, sink = 0;
    int runs = 0;
    {
        CSignalAnalysisTradingValuesList warm;
        sink += engine::AnalyzeSignalField(portfolio.db, portfolio.fieldId, 0);
        engine::LoadSignalAnalysisTradingValues(portfolio.db, portfolio.dataId, style, warm, portfolio.fieldId, 0);
        simulator.Run(values, nullptr, nullptr);
    }
    for (auto _ : state) {
        double start = cpuSeconds();
        sink += engine::AnalyzeSignalField(portfolio.db, portfolio.fieldId, 0);
        analysis += cpuSeconds() - start;
        portfolio.db.Execute(touch, {foundation::DbValue(step), lastBar});
        step = -step;
        start = cpuSeconds();
        sink += engine::AnalyzeSignalField(portfolio.db, portfolio.fieldId, 0);
        afterChange += cpuSeconds() - start;
        start = cpuSeconds();
        simulator.Run(values, nullptr, nullptr);
        sink += simulator.GetTotalGain(kGroupAll, true);
        simulation += cpuSeconds() - start;
        start = cpuSeconds();
        CSignalAnalysisTradingValuesList read;
        engine::LoadSignalAnalysisTradingValues(portfolio.db, portfolio.dataId, style, read, portfolio.fieldId, 0);
        sink += static_cast<double>(read.size());
        reading += cpuSeconds() - start;
        start = cpuSeconds();
        sink += readThroughRecordSet(portfolio.db, portfolio.dataId);
        recordSet += cpuSeconds() - start;
        ++runs;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["analysis_bars_per_s"] = kBars * runs / analysis;
    state.counters["simulation_bars_per_s"] = kBars * runs / simulation;
    state.counters["ratio"] = analysis / simulation;
    state.counters["after_change_bars_per_s"] = kBars * runs / afterChange;
    state.counters["after_change_ratio"] = afterChange / simulation;
    state.counters["read_bars_per_s"] = kBars * runs / reading;
    state.counters["record_set_read_bars_per_s"] = kBars * runs / recordSet;
    state.counters["bars"] = static_cast<double>(values.size());
    state.counters["trades"] = simulator.GetResults().groups[kGroupAll].m_tradeCount;
}

} // namespace

BENCHMARK(BM_SignalAnalysisVsSimulation)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

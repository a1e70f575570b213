// Evaluates the difference of a 20- and a 50-bar moving average of Close over 1,000,000 bars held
// in memory through the formula engine, and in the same run two hand-written loops: one that
// scans each window from the newest bar back (the reference the engine's values must match within
// 1e-12 relative) and one that keeps running sums, adding the newest and dropping the oldest (the
// limit for this work). Reports nanoseconds per bar and the ratios. Targets: each form within 3x
// of the running-sum loop, and at least as fast as pandas' rolling means, which
// bench/peer-pandas.py times on the closes this benchmark writes to the build tree
// ("formula-closes.f64", with the engine's times in "formula-times.txt").
//
// Two forms of the formula: flat (Sum, Divide, Sum, Divide, Subtract) and as users write it, a
// moving-average definition called twice from the outer one.
//
// BM_Recalculation: both forms as calculation fields of a series of kRecalcBars bars in a
// portfolio file, recalculated through the field processing (series read, bar loop, comparison
// with the stored values, saved state) with the block path and with the bar-by-bar path in the
// same run; block_to_bar_ratio is the block path's time over the bar-by-bar path's.

#include "BenchPortfolio.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/MemoryDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"
#include "platform/SqliteConnection.h"
#include "tests/support/FakeServices.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 1000000;
constexpr double kMissing = foundation::kMissingValue;
constexpr int kFlat = 20000;
constexpr int kMovingAverage = 20001;
constexpr int kNested = 20002;
constexpr int kShort = 20;
constexpr int kLong = 50;
// The engine's sums are exact sums rounded once; the scan rounds at every addition.
constexpr double kRelativeTolerance = 1e-12;

using engine::Primitive;

const std::vector<double>& Closes()
{
    static const std::vector<double> closes = [] {
        std::vector<double> v(kBars);
        constexpr double kLevel = 100.0;
        constexpr double kStep = 0.02;
        constexpr double kPull = 0.0005;
        double price = kLevel;
        std::uint32_t state = 12345;
        // A walk that returns towards its level: a plain multiplicative walk drifts down to a
        // price of 0.00 within the million bars.
        for (double& c : v) {
            state = state * 1664525u + 1013904223u;
            price *= 1.0 + ((state >> 8) / 16777216.0 - 0.5) * kStep;
            price += (kLevel - price) * kPull;
            c = std::round(price * 100.0) / 100.0;
        }
        return v;
    }();
    return closes;
}

engine::FunctionStepInputRow Input(short order, short column)
{
    return {order, column, 0.0};
}
engine::FunctionStepInputRow Constant(short order, double value)
{
    return {order, 0, value};
}
engine::MemoryDefinitionSource::Step Step(Primitive p, std::vector<engine::FunctionStepInputRow> inputs)
{
    return {static_cast<int>(p), std::move(inputs), 0};
}

engine::MemoryDefinitionSource& Source()
{
    static engine::MemoryDefinitionSource source = [] {
        engine::MemoryDefinitionSource s;
        s.AddDefinition({kFlat, engine::kDefinitionFunction, 1, 0},
                        {Step(Primitive::Sum, {Input(1, 1), Constant(2, 20)}),
                         Step(Primitive::Divide, {Input(1, -1), Constant(2, 20)}),
                         Step(Primitive::Sum, {Input(1, 1), Constant(2, 50)}),
                         Step(Primitive::Divide, {Input(1, -3), Constant(2, 50)}),
                         Step(Primitive::Subtract, {Input(1, -2), Input(2, -4)})});
        s.AddDefinition(
            {kMovingAverage, engine::kDefinitionFunction, 2, 0},
            {Step(Primitive::Sum, {Input(1, 1), Input(2, 2)}), Step(Primitive::Divide, {Input(1, -1), Input(2, 2)})});
        s.AddDefinition({kNested, engine::kDefinitionFunction, 1, 0},
                        {{kMovingAverage, {Input(1, 1), Constant(2, 20)}, 0},
                         {kMovingAverage, {Input(1, 1), Constant(2, 50)}, 0},
                         Step(Primitive::Subtract, {Input(1, -1), Input(2, -2)})});
        return s;
    }();
    return source;
}

std::unique_ptr<CFunctionDefinition> Prepared(int id)
{
    auto d = std::make_unique<CFunctionDefinition>();
    if (!d->Load(Source(), id) || !d->ComputeLags(CNumericVector(2))) {
        std::fprintf(stderr, "definition %d does not compile\n", id);
        std::abort();
    }
    return d;
}

// The whole column at once: the engine runs each step over blocks of bars.
void RunEngine(CFunctionDefinition& d, std::vector<double>& out)
{
    d.ClearState();
    d.EvaluateBlock(Closes().data(), 1, 1, kBars, out.data());
}

// One evaluation per bar, as a caller that has one bar at a time drives it.
void RunEngineBarByBar(CFunctionDefinition& d, std::vector<double>& out)
{
    const std::vector<double>& closes = Closes();
    d.ClearState();
    for (int t = 0; t < kBars; ++t)
        out[t] = d.Evaluate(&closes[t], 1);
}

double WindowMean(const double* newest, int t, int n)
{
    if (t + 1 < n)
        return kMissing;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += newest[-i];
    return sum / n;
}

void RunScanLoop(std::vector<double>& out)
{
    const double* closes = Closes().data();
    for (int t = 0; t < kBars; ++t) {
        const double a = WindowMean(closes + t, t, kShort);
        const double b = WindowMean(closes + t, t, kLong);
        out[t] = a == kMissing || b == kMissing ? kMissing : a - b;
    }
}

void RunRunningSumLoop(std::vector<double>& out)
{
    const double* closes = Closes().data();
    double shortSum = 0.0;
    double longSum = 0.0;
    for (int t = 0; t < kBars; ++t) {
        shortSum += closes[t];
        longSum += closes[t];
        if (t >= kShort)
            shortSum -= closes[t - kShort];
        if (t >= kLong)
            longSum -= closes[t - kLong];
        out[t] = t + 1 < kLong ? kMissing : shortSum / kShort - longSum / kLong;
    }
}

// Within the tolerance of the averages that were subtracted (the difference may be near zero).
bool Close(double a, double b, double scale)
{
    if (a == b)
        return true;
    if (a == kMissing || b == kMissing)
        return false;
    return std::fabs(a - b) <= kRelativeTolerance * std::fabs(scale);
}

void CheckSame(const std::vector<double>& engine, const std::vector<double>& scan, const char* form)
{
    const double* closes = Closes().data();
    for (int t = 0; t < kBars; ++t) {
        if (!Close(engine[t], scan[t], WindowMean(closes + t, t, kLong))) {
            std::fprintf(stderr, "%s formula differs from the scan at bar %d: %.17g vs %.17g\n", form, t, engine[t],
                         scan[t]);
            std::abort();
        }
    }
}

// Blocks and single bars give the same bits.
void CheckSameBits(const std::vector<double>& blocks, const std::vector<double>& bars, const char* form)
{
    for (int t = 0; t < kBars; ++t) {
        if (std::bit_cast<std::uint64_t>(blocks[t]) != std::bit_cast<std::uint64_t>(bars[t])) {
            std::fprintf(stderr, "%s formula in blocks differs from bar by bar at bar %d: %.17g vs %.17g\n", form, t,
                         blocks[t], bars[t]);
            std::abort();
        }
    }
}

void SetNsPerBar(benchmark::State& state)
{
    state.counters["per_bar"] =
        benchmark::Counter(kBars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScanLoop(benchmark::State& state)
{
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunScanLoop(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_RunningSumLoop(benchmark::State& state)
{
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunRunningSumLoop(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_Engine(benchmark::State& state, int id)
{
    auto d = Prepared(id);
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunEngine(*d, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

void BM_EngineBarByBar(benchmark::State& state, int id)
{
    auto d = Prepared(id);
    std::vector<double> out(kBars);
    for (auto _ : state) {
        RunEngineBarByBar(*d, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetNsPerBar(state);
}

// The closes for the pandas peer, as raw little-endian doubles, and the engine's times of this run.
void WriteForPeer(double runningNs, double flatNs, double nestedNs)
{
    const std::vector<double>& closes = Closes();
    std::ofstream data(ORVANTA_BENCH_DIR "/formula-closes.f64", std::ios::binary | std::ios::trunc);
    data.write(reinterpret_cast<const char*>(closes.data()), static_cast<std::streamsize>(closes.size() * sizeof(double)));
    std::ofstream times(ORVANTA_BENCH_DIR "/formula-times.txt", std::ios::trunc);
    times.imbue(std::locale::classic());
    times << "running_ns_per_bar " << runningNs << "\nflat_ns_per_bar " << flatNs << "\nnested_ns_per_bar " << nestedNs
          << "\n";
}

// CPU time of this thread: on a shared machine it counts what the work cost, not the waits.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both forms and the two hand loops in one run, checked against the scan, with the ratios to the
// running-sum loop.
void BM_RatioToHandLoop(benchmark::State& state)
{
    auto flat = Prepared(kFlat);
    auto nested = Prepared(kNested);
    std::vector<double> scan(kBars), running(kBars), outFlat(kBars), outNested(kBars);
    RunScanLoop(scan);
    RunRunningSumLoop(running);
    RunEngine(*flat, outFlat);
    RunEngine(*nested, outNested);
    CheckSame(outFlat, scan, "flat");
    CheckSame(outNested, scan, "nested");
    std::vector<double> barByBar(kBars);
    RunEngineBarByBar(*flat, barByBar);
    CheckSameBits(outFlat, barByBar, "flat");
    RunEngineBarByBar(*nested, barByBar);
    CheckSameBits(outNested, barByBar, "nested");
    // The running-sum loop is not checked: its rounding builds up (1e-11 relative by bar 200,000
    // here), which is what the engine's exact window sums avoid.

    double scanSeconds = 0, runningSeconds = 0, flatSeconds = 0, nestedSeconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        RunScanLoop(scan);
        const double t1 = ThreadSeconds();
        RunRunningSumLoop(running);
        const double t2 = ThreadSeconds();
        RunEngine(*flat, outFlat);
        const double t3 = ThreadSeconds();
        RunEngine(*nested, outNested);
        const double t4 = ThreadSeconds();
        benchmark::DoNotOptimize(scan.data());
        benchmark::DoNotOptimize(running.data());
        benchmark::DoNotOptimize(outFlat.data());
        benchmark::DoNotOptimize(outNested.data());
        scanSeconds += t1 - t0;
        runningSeconds += t2 - t1;
        flatSeconds += t3 - t2;
        nestedSeconds += t4 - t3;
    }
    const double bars = static_cast<double>(kBars) * state.iterations();
    state.counters["scan_ns_per_bar"] = scanSeconds * 1e9 / bars;
    state.counters["running_ns_per_bar"] = runningSeconds * 1e9 / bars;
    state.counters["flat_ns_per_bar"] = flatSeconds * 1e9 / bars;
    state.counters["nested_ns_per_bar"] = nestedSeconds * 1e9 / bars;
    state.counters["flat_ratio"] = flatSeconds / runningSeconds;
    state.counters["nested_ratio"] = nestedSeconds / runningSeconds;
    WriteForPeer(runningSeconds * 1e9 / bars, flatSeconds * 1e9 / bars, nestedSeconds * 1e9 / bars);
}

// ---- through the recalculation of a field ----

// Bars of the recalculated series: the first closes of the others.
constexpr int kRecalcBars = 200000;
constexpr foundation::TaskHandle kRecalcTask = 7;
constexpr std::uint32_t kCloseOrigin = 0x1;
constexpr std::uint32_t kCalculationOrigin = 0x32;
constexpr short kValueFieldType = 30;

// A portfolio file with one daily series of closes and the two forms as calculation fields on it,
// and a function database file with their definitions; removed at the end.
class RecalcPortfolio {
public:
    RecalcPortfolio()
    {
        // Series reads granted, writes refused as the headless services refuse them.
        m_services.refuseWrite = true;
        m_previous = foundation::InstallAppServices(&m_services);
        CreateFunctions();
        CreatePortfolio();
        engine::RegisterCalculationFunction();
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return &m_functions; },
                                           [](const std::string&, CKDBDatabase*) {}});
    }
    ~RecalcPortfolio()
    {
        engine::SetFunctionDatabaseAccess({});
        CCalculationFunction::EnableBlocks(true);
        foundation::InstallAppServices(m_previous);
        m_db.Close();
        m_functions.Close();
    }
    RecalcPortfolio(const RecalcPortfolio&) = delete;
    RecalcPortfolio& operator=(const RecalcPortfolio&) = delete;

    std::int32_t Field(int definition) const { return definition == kFlat ? m_flatField : m_nestedField; }

    // A whole recalculation of the field on one path; aborts unless it completes.
    void Recalculate(std::int32_t field, bool blocks)
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Processing Start Date] = 0, "
                     "[Processing End Date] = 0 WHERE [Field ID] = ?",
                     {foundation::DbValue(static_cast<int>(kProcessRecalculate)), foundation::DbValue(field)});
        CCalculationFunction::EnableBlocks(blocks);
        std::int32_t wait = 0;
        const int result = engine::ProcessField(m_db, field, kRecalcTask, wait);
        if (result != engine::kProcessDone) {
            std::fprintf(stderr, "recalculation of field %d ended with %d\n", field, result);
            std::abort();
        }
    }
    // The field's column as stored, and emptied.
    std::vector<double> Column(std::int32_t field)
    {
        auto read = m_db.Connection()->Prepare("SELECT \"" + ColumnName(field) + "\" FROM \"" + Table() +
                                               "\" ORDER BY \"Date\"");
        std::vector<double> values;
        while (read->Step())
            values.push_back(read->ColumnType(0) == kSqliteNull ? kMissing : read->ColumnDouble(0));
        return values;
    }
    void ClearColumn(std::int32_t field)
    {
        m_db.Connection()->Exec("UPDATE \"" + Table() + "\" SET \"" + ColumnName(field) + "\" = NULL");
    }

private:
    static constexpr int kSqliteNull = 5;

    static std::string ColumnName(std::int32_t field) { return "F" + std::to_string(field); }
    std::string Table() const { return CUDBSeriesTable::TableNameFor(m_series, 0); }

    void CreateFunctions()
    {
        if (!bench::CreateFunctionDatabase(m_functions, m_dir.Path()))
            std::abort();
        // The definitions of the engine forms above, row by row.
        for (int id : {kMovingAverage, kFlat, kNested}) {
            engine::FunctionDefRow row;
            if (!Source().ReadDefinition(id, row))
                std::abort();
            m_functions.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Number Of Inputs], "
                                "[Flags], [Name In Formula]) VALUES (?, ?, ?, ?, ?)",
                                {id, static_cast<int>(row.type), static_cast<int>(row.inputCount), row.flags,
                                 "F" + std::to_string(id)});
            for (const engine::FunctionStepRow& step : Source().ReadSteps(id)) {
                const int stepId = ++m_lastStepId;
                m_functions.Execute("INSERT INTO [Function Steps] ([Function Step ID], [Function Def ID], [Order], "
                                    "[Perform Function Def ID], [Flags]) VALUES (?, ?, ?, ?, ?)",
                                    {stepId, id, static_cast<int>(step.order), step.performId, step.flags});
                for (const engine::FunctionStepInputRow& input : Source().ReadStepInputs(step.stepId))
                    m_functions.Execute("INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], "
                                        "[Input Column], [Numeric Value]) VALUES (?, ?, ?, ?)",
                                        {stepId, static_cast<int>(input.order), static_cast<int>(input.inputColumn),
                                         input.numericValue});
            }
        }
    }

    void CreatePortfolio()
    {
        m_db.CreateFile((m_dir.Path() / "BWVQPort.mdb").string());
        if (!bench::CreateTables<CUDBDataTable, CUDBFieldsTable, CUDBFieldInputsTable, CUDBFieldFunctionStateTable,
                                 CUDBFieldDependencyTable, CUDBFieldUpdatesTable, CUDBFieldAnalysisTable,
                                 CUDBFieldOptimizationRangeTable>(m_db))
            std::abort();

        m_series = bench::AddDailySeries(m_db, "BENCH");

        const std::int32_t close = AddField("Close", kCloseOrigin, 0);
        m_flatField = AddField("", kCalculationOrigin, kFlat);
        m_nestedField = AddField("", kCalculationOrigin, kNested);
        CUDBSeriesTable table(&m_db, m_series, 0);
        if (!table.OpenOrCreate(true, 0))
            std::abort();
        for (const std::string& name : {std::string("Close"), ColumnName(m_flatField), ColumnName(m_nestedField)})
            if (!table.AddFieldColumn(name, kFieldTypeValue))
                std::abort();
        table.Close();
        for (std::int32_t field : {m_flatField, m_nestedField})
            bench::AddFieldInput(m_db, {.owner = field, .order = 1, .source = close, .numericValue = kMissing,
                                        .samples = 1});

        platform::SqliteConnection& connection = *m_db.Connection();
        connection.Exec("BEGIN");
        auto insert = connection.Prepare("INSERT INTO \"" + Table() + "\" (\"Date\", \"Close\") VALUES (?, ?)");
        const foundation::DateTime first(2000, 1, 3);
        for (int t = 0; t < kRecalcBars; ++t) {
            insert->BindDouble(1, first.Value() + t);
            insert->BindDouble(2, Closes()[static_cast<std::size_t>(t)]);
            insert->Run();
        }
        connection.Exec("COMMIT");
    }

    // A field of the series; a calculation's name is its column's.
    std::int32_t AddField(const std::string& name, std::uint32_t origin, int definition)
    {
        const std::int32_t id = bench::AddField(m_db, {.series = m_series,
                                                       .name = name,
                                                       .origin = origin,
                                                       .type = kValueFieldType,
                                                       .outputOrder = 1,
                                                       .functionDef = definition});
        if (name.empty())
            m_db.Execute("UPDATE [Fields] SET [Name] = ? WHERE [Field ID] = ?",
                         {foundation::DbValue(ColumnName(id)), foundation::DbValue(id)});
        return id;
    }

    bench::TempDir m_dir{"orvanta-formula-bench"};
    testsupport::FakeServices m_services;
    foundation::AppServices* m_previous = nullptr;
    CMDBDatabase m_functions;
    bench::PortfolioFile m_db;
    long m_series = 0;
    std::int32_t m_flatField = 0;
    std::int32_t m_nestedField = 0;
    int m_lastStepId = 0;
};

// The field recalculated on both paths in turn; the values stored are checked the same bits once.
void BM_Recalculation(benchmark::State& state, int id)
{
    RecalcPortfolio portfolio;
    const std::int32_t field = portfolio.Field(id);
    portfolio.Recalculate(field, false);
    const std::vector<double> bars = portfolio.Column(field);
    portfolio.ClearColumn(field);
    portfolio.Recalculate(field, true);
    const std::vector<double> blocks = portfolio.Column(field);
    if (blocks.size() != static_cast<std::size_t>(kRecalcBars) || bars.size() != blocks.size() ||
        std::memcmp(blocks.data(), bars.data(), blocks.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "the recalculated columns differ between the paths\n");
        std::abort();
    }

    // Runs over stored values that do not change: the loop, the evaluation and the comparison,
    // with the series read and the state saved.
    double blockSeconds = 0, barSeconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        portfolio.Recalculate(field, true);
        const double t1 = ThreadSeconds();
        portfolio.Recalculate(field, false);
        const double t2 = ThreadSeconds();
        blockSeconds += t1 - t0;
        barSeconds += t2 - t1;
    }
    const double n = static_cast<double>(kRecalcBars) * state.iterations();
    state.counters["block_ns_per_bar"] = blockSeconds * 1e9 / n;
    state.counters["bar_ns_per_bar"] = barSeconds * 1e9 / n;
    state.counters["block_to_bar_ratio"] = blockSeconds / barSeconds;
}

} // namespace

BENCHMARK(BM_ScanLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningSumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, flat, kFlat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, nested, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineBarByBar, flat, kFlat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineBarByBar, nested, kNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioToHandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recalculation, flat, kFlat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Recalculation, nested, kNested)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

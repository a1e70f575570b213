// Training a prediction field of topology 0210 through the program (the driver's path: the
// function created and bound, the settings read, the network made, the samples gathered from the
// series, the passes trained with the program's epoch callback and best weights, the code cleared
// and the pre-analysis rows and learning curve written) against the same network trained by
// calling the engine library directly on the same prepared samples, in the same run. One pass of a
// new field's 500 epochs over 1,500 bars; the direct side keeps its library loaded and saves no
// best weights (what the program adds). Reports the thread's CPU seconds of each (the machine is
// shared: wall time would measure the neighbours), the median of the pairs' ratios (target: at
// most 1.10), the ratio of the totals and the pre-analysis's share.

#include "BenchPortfolio.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/AppServices.h"
#include "prediction/PredictionFunction.h"
#include "prediction/PredictionServices.h"
#include "prediction/fields/PredictionFieldOperations.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 1500;
constexpr short kInputSamples = 8; // Close of this bar and the seven before
constexpr short kEpochs = 500;     // a new field's epochs per pass
constexpr int kHiddenElements = 6;
constexpr short kHeldOutPercent = 20; // a new field's cross-validation and testing shares
constexpr short kTopology = 0x0210;
constexpr int kLearningNetwork = 2;
constexpr int kUpdateEveryExemplar = 0;
constexpr const char* kAccess = "orvanta";

std::string buildDir()
{
    if (const char* build = std::getenv("ORVANTA_BUILD_DIR"))
        return build;
    return ORVANTA_BENCH_BUILD_DIR;
}

// Locks granted (nothing else writes the bench's portfolio); the build's engines.
class BenchServices : public bench::GrantingServices {
public:
    std::string GetTopologyDirectory() const override { return buildDir() + "/lib/orvanta/Topology/"; }
    // A task of the task manager's: the engine's epoch callback finds the training through it.
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int, long long, int) override { return 1; }
};

class SeedDatabase : public CMDBDatabase {
public:
    SeedDatabase()
    {
        Open(buildDir() + "/share/orvanta/Seed/BWVQSeed.mdb", false, true);
        m_status = kKDBOpen;
    }
};

double seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A fresh portfolio with one daily series of closes and the prediction "Close in 1 bar".
struct Portfolio {
    bench::TempDir dir{"orvanta-predbench"};
    BenchServices services;
    foundation::AppServices* previous = nullptr;
    SeedDatabase seed;
    CUDBDatabase db;
    long dataId = 0;
    long closeId = 0;
    long fieldId = 0;

    Portfolio()
    {
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.Path().string() + "/");
        engine::SetFunctionDatabaseAccess(
            {[this](const std::string&) -> CKDBDatabase* { return &seed; }, [](const std::string&, CKDBDatabase*) {}});
        prediction::InstallPredictionServices();
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);

        dataId = bench::AddDailySeries(db, "BENCH");
        CUDBSeriesTable table(&db, dataId, 0);
        table.OpenOrCreate(true, 0);
        for (const char* column : {"Close", "Prediction"})
            table.AddFieldColumn(column, kFieldTypeValue);
        table.Close();
        closeId = addField("Close", kOriginRawData);
        fieldId = addField("Prediction", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
        addInput(1, kInputSamples, 0);
        addInput(-1, 1, 1);

        std::mt19937 rng(42);
        std::normal_distribution<double> move(0.0, 0.8);
        double price = 100.0;
        const std::string insert =
            "INSERT INTO [" + CUDBSeriesTable::TableNameFor(dataId, 0) + "] ([Date], [Close]) VALUES (?, ?)";
        db.BeginTrans("PredBench");
        for (int i = 0; i < kBars; ++i) {
            price = std::max(price + move(rng) + 0.3 * std::sin(i * 0.2), 10.0);
            db.Execute(insert, {foundation::DbValue(foundation::DateTime(36526.0 + i)), foundation::DbValue(price)});
        }
        db.CommitTrans("PredBench");
        addSettings();
    }
    ~Portfolio()
    {
        db.Close();
        prediction::RemovePredictionServices();
        engine::SetFunctionDatabaseAccess({});
        foundation::InstallAppServices(previous);
        seed.Close();
    }

    long addField(const char* name, std::uint32_t origin)
    {
        return bench::AddField(
            db, {.series = dataId, .name = name, .origin = origin, .type = kFieldTypeValue, .outputOrder = 1});
    }
    void addInput(short order, short samples, short size)
    {
        bench::AddFieldInput(
            db, {.owner = fieldId, .order = order, .source = closeId, .samples = samples, .processingSize = size});
    }
    // One pass of kEpochs epochs, every exemplar updating the weights; the topology's components
    // with hidden layers of kHiddenElements.
    void addSettings()
    {
        CUDBFieldTrainingSet training(&db);
        training.Open();
        training.AddNew();
        training.m_fieldID = static_cast<std::int32_t>(fieldId);
        training.m_topology = kTopology;
        training.m_epochs = kEpochs;
        training.m_passes = 1;
        training.m_seedTraining = 7;
        training.m_weightUpdateSamples = 1;
        training.Update();
        // The division a new field gets: a fifth of the bars each held out for cross validation
        // and for testing.
        CUDBFieldOptimizationSet division(&db);
        division.Open();
        division.AddNew();
        division.m_fieldID = static_cast<std::int32_t>(fieldId);
        division.m_crossValPercent = kHeldOutPercent;
        division.m_testingPercent = kHeldOutPercent;
        division.Update();
        CMDBComponentsSet rows(&seed);
        rows.SetFilterId(CMDBComponentsTable::kTopology, kTopology);
        rows.SetSortOrder(CMDBComponentsTable::kParameterOrder);
        rows.Open(kDaoReadOnly);
        CUDBFieldComponentsSet settings(&db);
        settings.Open();
        for (short order = 1; !rows.IsEOF(); rows.MoveNext(), ++order) {
            CPredictionComponent component;
            component.LoadFromTopology(rows);
            component.ResetLearningParameters();
            if (component.IsHiddenLayer() && component.GetHiddenLayer() != 0)
                component.SetPEs(kHiddenElements);
            settings.AddNew();
            settings.m_fieldId = static_cast<std::int32_t>(fieldId);
            settings.m_parameterOrder = order;
            component.StoreFieldSettings(settings);
            settings.Update();
        }
    }
};

// What the driver holds while it runs a code: the function and its bound lists.
struct Bound {
    std::unique_ptr<CFunction> function;
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;

    explicit Bound(Portfolio& p)
    {
        CUDBFieldsSet row(&p.db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, p.fieldId);
        row.Open();
        function = engine::CreateFieldFunction(p.db, row, false);
        if (!function || !function->IsPrediction())
            throw std::runtime_error("no prediction function");
        engine::BindFunctionInputs(p.db, row, function.get(), inputs);
        engine::BindFunctionOutputs(p.db, row, function.get(), inputs, outputs);
    }
    CPredictionFunction& prediction() { return static_cast<CPredictionFunction&>(*function); }
};

// The engine library called directly, as a program of its own would: loaded once, its exports
// bound once.
class Engine {
public:
    Engine()
    {
        const std::string path = buildDir() + "/lib/orvanta/Topology/VQB_0210.so";
        m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            throw std::runtime_error("cannot load " + path);
    }
    ~Engine() { dlclose(m_library); }
    template <typename... A> int Call(const char* name, A... args)
    {
        return reinterpret_cast<int (*)(A...)>(dlsym(m_library, name))(args...);
    }

private:
    void* m_library = nullptr;
};

// Trains a network of the program's sizes on the samples the program prepared, checking each
// epoch on the cross-validation samples as the program does.
template <typename Value>
void trainDirectly(Engine& engine, const CPredictionFunction& function, const std::vector<Value>& inputs,
                   const std::vector<Value>& desired, int samples, const std::vector<Value>& cvInputs,
                   const std::vector<Value>& cvDesired, int cvSamples)
{
    void* net = nullptr;
    if (engine.Call("createNetwork", &net, kLearningNetwork, kAccess) != 0)
        throw std::runtime_error("createNetwork failed");
    engine.Call("seedRandom", net, 7u);
    engine.Call("setUpdateMethod", net, kUpdateEveryExemplar);
    engine.Call("setNumberOfInputs", net, function.GetNetworkInputCount());
    engine.Call("setNumberOfOutputs", net, function.GetOutputCount());
    for (const auto& component : function.GetComponents())
        if (component->IsHiddenLayer() && component->GetHiddenLayer() != 0)
            engine.Call("setNumberOfHiddenLayerPEs", net, component->GetHiddenLayer(), component->GetPEs());
    engine.Call("resetNetwork", net);
    engine.Call("setCrossValidationEnabled", net, cvSamples > 0);
    if (engine.Call("train", net, static_cast<int>(kEpochs), samples, inputs.data(), desired.data(), cvSamples,
                    cvInputs.data(), cvDesired.data()) != 0)
        throw std::runtime_error("train failed");
    engine.Call("destroyNetwork", net);
}

void BM_PredictionTrainingVsEngine(benchmark::State& state)
{
    Portfolio portfolio;
    Engine engine;
    // The prepared samples: what the program's gathering leaves, taken once.
    Bound prepared(portfolio);
    CPredictionFunction& reference = prepared.prediction();
    reference.Initialize(prepared.inputs, prepared.outputs, false);
    if (!reference.LoadNetworkSettings(false) ||
        reference.GatherTrainingData(&portfolio.db, prepared.inputs, prepared.outputs, true) != 0) {
        state.SkipWithError("the samples could not be prepared");
        return;
    }
    const auto& training = reference.GetSamples(0);
    const auto& validation = reference.GetSamples(1);
    const int samples = training.counters[CPredictionFunction::kSamplesAccepted];
    const int cvSamples = validation.counters[CPredictionFunction::kSamplesAccepted];
    if (cvSamples == 0) {
        state.SkipWithError("the division was not honoured: no cross-validation samples");
        return;
    }
    const auto direct = [&] {
        if (reference.IsDoublePrecision())
            trainDirectly(engine, reference, training.inputDoubles, training.desiredDoubles, samples,
                          validation.inputDoubles, validation.desiredDoubles, cvSamples);
        else
            trainDirectly(engine, reference, training.inputFloats, training.desiredFloats, samples,
                          validation.inputFloats, validation.desiredFloats, cvSamples);
    };
    double epochs = 0;
    double preAnalysis = 0;
    const auto program = [&](double& trainingOnly) {
        Bound bound(portfolio);
        CPredictionFunction& function = bound.prediction();
        const int result =
            prediction::TrainPredictionField(portfolio.db, &function, bound.inputs, bound.outputs, false);
        if (result != 0)
            throw std::runtime_error("training failed: " + std::to_string(result));
        const double before = seconds();
        prediction::PreAnalyzePredictionField(portfolio.db, &function, bound.outputs, true);
        preAnalysis += seconds() - before;
        trainingOnly += function.GetEpochsTrained();
    };

    direct(); // warm both sides: page cache, library loading, first allocations
    program(epochs);
    // Each pair runs back to back; the median of the pairs' ratios stands for the run, so that a
    // neighbour's burst on this shared machine spoils one pair rather than the figure.
    std::vector<double> programTimes, directTimes, ratios;
    for (auto _ : state) {
        double start = seconds();
        program(epochs);
        programTimes.push_back(seconds() - start);
        start = seconds();
        direct();
        directTimes.push_back(seconds() - start);
        ratios.push_back(programTimes.back() / directTimes.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    };
    const double runs = static_cast<double>(ratios.size());
    state.counters["program_s"] = median(programTimes);
    state.counters["engine_s"] = median(directTimes);
    state.counters["ratio"] = median(ratios);
    double programTotal = 0, directTotal = 0;
    for (std::size_t i = 0; i < ratios.size(); ++i)
        programTotal += programTimes[i], directTotal += directTimes[i];
    state.counters["total_ratio"] = programTotal / directTotal;
    state.counters["samples"] = samples;
    state.counters["pre_analysis_s"] = preAnalysis / (runs + 1);
    state.counters["epochs"] = epochs / (runs + 1);
}

} // namespace

BENCHMARK(BM_PredictionTrainingVsEngine)->Unit(benchmark::kMillisecond)->Iterations(9);

BENCHMARK_MAIN();

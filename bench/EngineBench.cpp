// Training and recall speed of an engine library (topology 0210, a multilayer perceptron with
// shortcut synapses) against FANN with the same layers, the same shortcuts, the same data, single
// precision and momentum 0.7, measured in the same run. Reports exemplar updates per second for
// on-line and batch training, microseconds per recall of one exemplar, and the ratios (medians of
// interleaved repetitions).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fann.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int kInputs = 8;
int kHidden1 = 4;
int kHidden2 = 2;
int kOutputs = 6;
constexpr int kSamples = 1000;
constexpr const char* kAccess = "orvanta";

struct Data {
    std::vector<float> inputs;
    std::vector<float> desired;
};

const Data& SineData()
{
    static const Data data = [] {
        Data d;
        for (int j = 0; j < kSamples; ++j) {
            for (int i = 0; i < kInputs; ++i)
                d.inputs.push_back(0.9f * std::sin(0.07f * static_cast<float>(j + i)));
            for (int o = 0; o < kOutputs; ++o)
                d.desired.push_back(0.9f * std::sin(0.07f * static_cast<float>(j + kInputs + o)));
        }
        return d;
    }();
    return data;
}

std::string TopologyDir()
{
    if (const char* build = std::getenv("ORVANTA_BUILD_DIR"))
        return std::string(build) + "/lib/orvanta/Topology";
    return ORVANTA_BENCH_TOPOLOGY_DIR;
}

class Engine {
public:
    Engine()
    {
        const std::string path = TopologyDir() + "/VQB_0210.so";
        m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            throw std::runtime_error("cannot load " + path);
    }
    ~Engine() { dlclose(m_library); }
    // Exports are bound once, as the program binds them.
    template <typename... A> int Call(const char* name, A... args)
    {
        void*& symbol = m_symbols[name];
        if (!symbol)
            symbol = dlsym(m_library, name);
        return reinterpret_cast<int (*)(A...)>(symbol)(args...);
    }
    template <typename... A> auto Bind(const char* name, A...)
    {
        return reinterpret_cast<int (*)(A...)>(dlsym(m_library, name));
    }
    void* Create(int type)
    {
        void* handle = nullptr;
        if (Call("createNetwork", &handle, type, kAccess) != 0)
            throw std::runtime_error("createNetwork failed");
        return handle;
    }

private:
    void* m_library = nullptr;
    std::map<std::string, void*> m_symbols;
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// A trainable engine network: on-line (method 0) or batch (method 1), step sizes at a hundredth
// of the defaults so that on-line training with undivided steps stays stable, as FANN's rate does.
void* EngineLearner(int method)
{
    Engine& e = TheEngine();
    void* net = e.Create(2);
    e.Call("seedRandom", net, 1u);
    e.Call("resetNetwork", net);
    e.Call("setUpdateMethod", net, method);
    e.Call("bumpStepSizes", net, -99.0f);
    e.Call("setNumberOfInputs", net, kInputs);
    e.Call("setNumberOfOutputs", net, kOutputs);
    e.Call("setNumberOfHiddenLayerPEs", net, 1, kHidden1);
    e.Call("setNumberOfHiddenLayerPEs", net, 2, kHidden2);
    return net;
}

struct fann* FannLearner(enum fann_train_enum algorithm)
{
    fann_set_error_log(nullptr, nullptr);
    struct fann* ann = fann_create_shortcut(4, kInputs, kHidden1, kHidden2, kOutputs);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
    fann_set_activation_steepness_hidden(ann, 1.0f); // tanh
    fann_set_activation_function_output(ann, FANN_LINEAR);
    fann_set_training_algorithm(ann, algorithm);
    fann_set_learning_rate(ann, 0.01f);
    fann_set_learning_momentum(ann, 0.7f);
    fann_randomize_weights(ann, -0.5f, 0.5f);
    return ann;
}

struct fann_train_data* FannData()
{
    const Data& d = SineData();
    struct fann_train_data* data = fann_create_train(kSamples, kInputs, kOutputs);
    for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kInputs; ++i)
            data->input[j][i] = d.inputs[static_cast<std::size_t>(j * kInputs + i)];
        for (int o = 0; o < kOutputs; ++o)
            data->output[j][o] = d.desired[static_cast<std::size_t>(j * kOutputs + o)];
    }
    return data;
}

void TrainEngine(benchmark::State& state, int method)
{
    Engine& e = TheEngine();
    void* net = EngineLearner(method);
    const Data& d = SineData();
    const float* none = nullptr;
    auto train = e.Bind("train", net, 1, kSamples, d.inputs.data(), d.desired.data(), 0, none, none);
    for (auto _ : state)
        train(net, 1, kSamples, d.inputs.data(), d.desired.data(), 0, none, none);
    float cost = 0;
    e.Call("getCurrentCost", net, &cost);
    state.counters["cost"] = cost;
    state.SetItemsProcessed(state.iterations() * kSamples);
    e.Call("destroyNetwork", net);
}

void TrainFann(benchmark::State& state, enum fann_train_enum algorithm)
{
    struct fann* ann = FannLearner(algorithm);
    struct fann_train_data* data = FannData();
    float cost = 0;
    for (auto _ : state)
        cost = fann_train_epoch(ann, data);
    state.counters["cost"] = cost;
    state.SetItemsProcessed(state.iterations() * kSamples);
    fann_destroy_train(data);
    fann_destroy(ann);
}

void EngineOnline(benchmark::State& state)
{
    TrainEngine(state, 0);
}
void FannIncremental(benchmark::State& state)
{
    TrainFann(state, FANN_TRAIN_INCREMENTAL);
}
void EngineBatch(benchmark::State& state)
{
    TrainEngine(state, 1);
}
void FannBatch(benchmark::State& state)
{
    TrainFann(state, FANN_TRAIN_BATCH);
}

void EngineRecall(benchmark::State& state)
{
    // A recall network with the sizes and weights of a learning one.
    Engine& e = TheEngine();
    void* learner = EngineLearner(1);
    char path[] = "/tmp/engine-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    e.Call("saveWeights", learner, static_cast<const char*>(path));
    e.Call("destroyNetwork", learner);
    // A recall network has the default sizes; other sizes recall through an extended network.
    const bool defaultSizes = kInputs == 8 && kHidden1 == 4 && kHidden2 == 2 && kOutputs == 6;
    void* net = defaultSizes ? e.Create(0) : EngineLearner(1);
    const int loaded = e.Call("loadWeights", net, static_cast<const char*>(path));
    std::remove(path);
    if (loaded != 0)
        state.SkipWithError("weights not loaded");
    const Data& d = SineData();
    std::vector<float> out(static_cast<std::size_t>(kOutputs));
    const float* in = d.inputs.data();
    auto respond = e.Bind("getResponse", net, 1, in, out.data());
    int j = 0;
    for (auto _ : state) {
        respond(net, 1, d.inputs.data() + j * kInputs, out.data());
        benchmark::DoNotOptimize(out.data());
        j = (j + 1) % kSamples;
    }
    state.SetItemsProcessed(state.iterations());
    e.Call("destroyNetwork", net);
}

void FannRecall(benchmark::State& state)
{
    struct fann* ann = FannLearner(FANN_TRAIN_INCREMENTAL);
    const Data& d = SineData();
    std::vector<float> in(d.inputs);
    int j = 0;
    for (auto _ : state) {
        fann_type* out = fann_run(ann, in.data() + j * kInputs);
        benchmark::DoNotOptimize(out);
        j = (j + 1) % kSamples;
    }
    state.SetItemsProcessed(state.iterations());
    fann_destroy(ann);
}

BENCHMARK(EngineOnline)->Unit(benchmark::kMillisecond);
BENCHMARK(FannIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(FannBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRecall)->Unit(benchmark::kMicrosecond);
BENCHMARK(FannRecall)->Unit(benchmark::kMicrosecond);

// Console output, then the comparison of each engine figure with its FANN twin.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        // With repetitions the medians stand for their benchmark.
        for (const auto& run : reports) {
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            std::string name = run.benchmark_name();
            const auto suffix = name.rfind('_');
            if (suffix != std::string::npos) {
                const std::string aggregate = name.substr(suffix + 1);
                if (aggregate == "mean" || aggregate == "stddev" || aggregate == "cv")
                    continue;
                if (aggregate == "median") {
                    name.resize(suffix);
                    m_medians.insert(name);
                } else if (m_medians.count(name)) {
                    continue;
                }
            } else if (m_medians.count(name)) {
                continue;
            }
            m_rates[name] = it->second;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto pair = [&](const char* what, const char* engine, const char* fann) {
            if (!m_rates.count(engine) || !m_rates.count(fann))
                return;
            const double e = m_rates[engine];
            const double f = m_rates[fann];
            std::printf("%-22s engine %12.0f/s  FANN %12.0f/s  ratio %.2f\n", what, e, f, e / f);
        };
        std::printf("\nExemplar updates per second (engine / FANN):\n");
        pair("on-line training", "EngineOnline", "FannIncremental");
        pair("batch training", "EngineBatch", "FannBatch");
        pair("recall calls", "EngineRecall", "FannRecall");
        if (m_rates.count("EngineRecall") && m_rates.count("FannRecall"))
            std::printf("recall microseconds per call: engine %.3f, FANN %.3f\n", 1e6 / m_rates["EngineRecall"],
                        1e6 / m_rates["FannRecall"]);
    }

private:
    std::map<std::string, double> m_rates;
    std::set<std::string> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    if (const char* sizes = std::getenv("ENGINE_BENCH_SIZES"))
        std::sscanf(sizes, "%d,%d,%d,%d", &kInputs, &kHidden1, &kHidden2, &kOutputs);
    // On a shared machine single runs of the two sides can meet different loads: unless told
    // otherwise, each side runs six times, interleaved with the other's runs, and the medians count.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=6";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    const bool told = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    });
    if (!told)
        args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The external function "MyAvg" as the library generator writes it (inputs Close and Period, the
// buffer sized by Period, the moving-average sample), compiled with g++ -O2 into a shared object
// and bound through the program's binder, against the engine's own 10-bar average
// Divide(Sum(Close, 10), 10), in the same run over 1,000,000 bars, each as a definition that the
// field processing evaluates column by column (EvaluateBlock). The values must agree bar for bar.
// Reports nanoseconds per bar, library_ratio = library time / built-in time (target: at most 3),
// and library_to_bar_ratio against the built-in evaluated one bar at a time.
//
// Needs g++ on PATH at run time (the generated project is built the way a user builds it).

#include "definitions/library/DllTemplateWriter.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/MemoryDefinitionSource.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/AppServices.h"
#include "foundation/UserQuestions.h"
#include "foundation/numeric/MissingValue.h"
#include "platform/ProgramRunner.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBars = 1000000;
constexpr int kPeriod = 10;
constexpr int kLibraryDefinition = 20000;
constexpr int kCallsLibrary = 20001;
constexpr int kBuiltIn = 20002;
constexpr double kMissing = foundation::kMissingValue;

const std::vector<double>& Closes()
{
    static const std::vector<double> closes = [] {
        std::vector<double> v(kBars);
        double price = 100.0;
        std::uint32_t state = 12345;
        for (double& c : v) {
            state = state * 1664525u + 1013904223u;
            price *= 1.0 + ((state >> 8) / 16777216.0 - 0.5) * 0.02;
            price += (100.0 - price) * 0.0005;
            c = std::round(price * 100.0) / 100.0;
        }
        return v;
    }();
    return closes;
}

[[noreturn]] void Stop(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

// A work directory whose user function folder holds the built MyAvg project.
struct Library {
    fs::path root;
    foundation::AppServices app;
    foundation::ScriptedQuestions questions{{foundation::UserQuestions::Answer::Yes}};
    engine::NativeFunctionBinder binder{&questions};
    engine::MemoryDefinitionSource source;

    Library()
    {
        root = fs::temp_directory_path() / ("orvanta-library-bench-" + std::to_string(::getpid()));
        const fs::path release = root / "Functions/MyAvg/Release";
        fs::create_directories(release);
        foundation::InstallAppServices(&app);
        app.SetWorkDirectory(root.string());
        fs::copy_file(fs::path(ORVANTA_SOURCE_DIR) / "definitions/library/templates/vqdll.h",
                      root / "Functions/vqdll.h", fs::copy_options::overwrite_existing);

        definitions::DllTemplateOptions options;
        options.prefix = "MyAvg";
        options.inputs = {{"Close", 1, 0}, {"Period", 2, 1}};
        options.bufferChoice = definitions::kDllBufferByInput;
        options.bufferInput = "Period";
        options.sample = true;
        options.sampleInput = "Close";
        options.headerInclude = "../vqdll.h";
        const fs::path code = root / "Functions/MyAvg/MyAvg.cpp";
        std::ofstream(code) << definitions::DllTemplateWriter::Write(options);
        const std::string compiler = platform::ProgramRunner::Find("g++");
        if (compiler.empty())
            Stop("no g++ on PATH: the generated library cannot be built");
        const std::string log = (root / "build.log").string();
        if (platform::ProgramRunner::Run({compiler, "-std=c++17", "-O2", "-fPIC", "-shared", "-fvisibility=hidden",
                                          "-Wl,--no-undefined", code.string(), "-o", (release / "MyAvg.so").string()},
                                         log) != 0)
            Stop("the generated library does not build; see " + log);

        engine::InstallExternalFunctionBinder(&binder);
        using Step = engine::MemoryDefinitionSource::Step;
        source.AddDefinition({kLibraryDefinition, engine::kDefinitionFunction, 2, engine::kDefinitionExternalDll});
        source.SetExternalLibrary(kLibraryDefinition, (release / "MyAvg.so").string(), "MyAvg");
        source.AddDefinition({kCallsLibrary, engine::kDefinitionFunction, 1, 0},
                             {Step{kLibraryDefinition, {{1, 1, 0.0}, {2, 0, kPeriod}}, 0}});
        source.AddDefinition({kBuiltIn, engine::kDefinitionFunction, 1, 0},
                             {Step{static_cast<int>(engine::Primitive::Sum), {{1, 1, 0.0}, {2, 0, kPeriod}}, 0},
                              Step{static_cast<int>(engine::Primitive::Divide), {{1, -1, 0.0}, {2, 0, kPeriod}}, 0}});
    }
    ~Library()
    {
        engine::InstallExternalFunctionBinder(nullptr);
        std::error_code error;
        fs::remove_all(root, error);
    }

    std::unique_ptr<CFunctionDefinition> Prepared(int id)
    {
        auto d = std::make_unique<CFunctionDefinition>();
        if (!d->Load(source, id) || !d->ComputeLags(CNumericVector(2)))
            Stop("definition " + std::to_string(id) + " does not load");
        return d;
    }
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Run(CFunctionDefinition& d, std::vector<double>& out)
{
    d.ClearState();
    d.EvaluateBlock(Closes().data(), 1, 1, kBars, out.data());
}

// One evaluation per bar, as a caller with one bar at a time (an alert, a streaming update) drives it.
void RunBarByBar(CFunctionDefinition& d, std::vector<double>& out)
{
    const std::vector<double>& closes = Closes();
    d.ClearState();
    for (int t = 0; t < kBars; ++t)
        out[t] = d.Evaluate(&closes[t], 1);
}

void BM_LibraryRatioToBuiltInAverage(benchmark::State& state)
{
    Library& library = TheLibrary();
    auto viaLibrary = library.Prepared(kCallsLibrary);
    auto builtIn = library.Prepared(kBuiltIn);
    std::vector<double> a(kBars), b(kBars);
    Run(*viaLibrary, a);
    Run(*builtIn, b);
    for (int t = 0; t < kBars; ++t)
        if ((a[t] == kMissing) != (b[t] == kMissing) || std::fabs(a[t] - b[t]) > 1e-9 * std::fabs(b[t]))
            Stop("MyAvg differs from the built-in average at bar " + std::to_string(t));

    double librarySeconds = 0, builtInSeconds = 0, builtInBarSeconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        Run(*viaLibrary, a);
        const double t1 = ThreadSeconds();
        Run(*builtIn, b);
        const double t2 = ThreadSeconds();
        RunBarByBar(*builtIn, b);
        const double t3 = ThreadSeconds();
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        librarySeconds += t1 - t0;
        builtInSeconds += t2 - t1;
        builtInBarSeconds += t3 - t2;
    }
    const double bars = static_cast<double>(kBars) * state.iterations();
    state.counters["library_ns_per_bar"] = librarySeconds * 1e9 / bars;
    state.counters["builtin_ns_per_bar"] = builtInSeconds * 1e9 / bars;
    state.counters["builtin_bar_ns_per_bar"] = builtInBarSeconds * 1e9 / bars;
    state.counters["library_ratio"] = librarySeconds / builtInSeconds;
    // Against the engine evaluating its average one bar at a time, as the library must be.
    state.counters["library_to_bar_ratio"] = librarySeconds / builtInBarSeconds;
}

} // namespace

BENCHMARK(BM_LibraryRatioToBuiltInAverage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

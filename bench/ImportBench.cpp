// Imports a 1,000,000-row daily CSV into a new data series of a fresh portfolio through the import
// path (an import request: analysis, validation with the schema.ini section and working copy, the
// import table, and the merge into the series with its fields) and, in the same run, through the
// sqlite3 command-line shell's ".import" into a plain table. Reports rows per second of both and the
// ratio of the times. Target: at least half the shell's speed (ratio <= 2). Beside it, how long a
// client's call to import a large file holds its caller, against the whole pass and against a plain
// copy of the file.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "tests/support/FakeServices.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kRows = 1000000;
constexpr double kFirstDay = 2.0; // 1 January 1900
// Bars the existing series holds before the import into it: the file's first ones.
constexpr long kExistingRows = 1000;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuSeconds(const rusage& usage)
{
    constexpr double kMicro = 1e-6;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * kMicro;
}

// CPU time (user and system) of the calling thread: on a shared machine the wall time swings
// with the load, the CPU time much less.
double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return cpuSeconds(usage);
}

struct Workspace {
    std::filesystem::path dir;
    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-import-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
};

void writeCsv(const std::filesystem::path& path, long rows = kRows)
{
    std::ofstream out(path, std::ios::binary);
    out << "Date,Open,High,Low,Close,Volume\n";
    char line[128];
    for (long i = 0; i < rows; ++i) {
        const foundation::DateTime date(kFirstDay + static_cast<double>(i));
        const double close = 10.0 + static_cast<double>(i % 1000) / 100.0;
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%.2f,%.2f,%.2f,%.2f,%ld\n", date.GetMonth(), date.GetDay(),
                      date.GetYear(), close - 0.1, close + 0.2, close - 0.3, close, 1000 + i % 5000);
        out << line;
    }
}

// The shell, without a command interpreter between us and it; adds its CPU time.
bool shellImport(const std::string& database, const std::string& csv, double& cpu)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("sqlite3", "sqlite3", database.c_str(), ".mode csv", (".import " + csv + " Bars").c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    cpu += cpuSeconds(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_TextImportAgainstShell(benchmark::State& state)
{
    testsupport::FakeServices services; // series locks granted: nothing else runs
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    Workspace ws;
    const auto csv = ws.dir / "bars.csv";
    writeCsv(csv);
    // The first bars of the same series, for the import into an existing series.
    const bool existing = state.range(0) == 2;
    const auto firstBars = ws.dir / "first" / "bars.csv";
    std::filesystem::create_directories(firstBars.parent_path());
    writeCsv(firstBars, kExistingRows);
    double ours = 0;
    double shell = 0;
    double oursCpu = 0;
    double shellCpu = 0;
    int run = 0;
    for (auto _ : state) {
        const auto ourDir = ws.dir / ("ours" + std::to_string(run));
        std::filesystem::create_directories(ourDir);
        foundation::App().SetWorkDirectory(ourDir.string());
        CUDBDatabase db;
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        if (existing) {
            CImportRequest request(1, &db);
            if (!request.CreateForFiles({firstBars.string()}, false, 0))
                state.SkipWithError("the first bars were refused");
            request.SetState(kRequestReady);
            request.Run(0);
        }
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        {
            CImportRequest request(1, &db);
            request.SetDeferTextRows(state.range(0) != 0);
            if (!request.CreateForFiles({csv.string()}, false, 0))
                state.SkipWithError("the file was refused");
            request.SetState(kRequestReady);
            request.Run(0);
        }
        ours += seconds(start);
        oursCpu += threadCpuSeconds() - cpuStart;
        {
            auto count = db.Connection()->Prepare("SELECT count(*) FROM \"Data Series:1\"");
            if (!count->Step() || static_cast<long>(count->ColumnDouble(0)) != kRows)
                state.SkipWithError("the series does not hold every row");
        }
        db.Close();

        start = std::chrono::steady_clock::now();
        if (!shellImport((ws.dir / ("shell" + std::to_string(run) + ".db")).string(), csv.string(), shellCpu))
            state.SkipWithError("sqlite3 shell failed");
        shell += seconds(start);
        ++run;
    }
    state.counters["ours_rows_per_s"] = benchmark::Counter(kRows * run / ours);
    state.counters["shell_rows_per_s"] = benchmark::Counter(kRows * run / shell);
    state.counters["ratio"] = benchmark::Counter(ours / shell);
    state.counters["cpu_ratio"] = benchmark::Counter(oursCpu / shellCpu);
    foundation::InstallAppServices(previous);
}

// Argument 1: the rows go from the file straight into the new series (the import's own choice);
// 0: every row is read into the import table first and copied from there, for comparison; 2:
// the file goes into an existing series that holds its first 1,000 bars, which it keeps.
BENCHMARK(BM_TextImportAgainstShell)->Arg(1)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr long kClientBars = 200000;
constexpr int kClientCalls = 3;

// Both longest calls in milliseconds under their names, and their ratio (ours to the peer's).
void reportLongestCalls(benchmark::State& state, const char* oursName, double ours, const char* peerName, double peer)
{
    constexpr double kMilli = 1000.0;
    state.counters[oursName] = benchmark::Counter(ours * kMilli);
    state.counters[peerName] = benchmark::Counter(peer * kMilli);
    state.counters["ratio"] = benchmark::Counter(ours / peer);
}

// What both client benchmarks stand on: the fake services for the run and the client's
// 200,000-bar file; each run opens a new portfolio in a work directory of its own.
struct ClientImportBench {
    testsupport::FakeServices services;
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    Workspace ws;
    std::filesystem::path csv = ws.dir / "client.csv";
    int run = 0;

    ClientImportBench() { writeCsv(csv, kClientBars); }
    ~ClientImportBench() { foundation::InstallAppServices(previous); }
    ClientImportBench(const ClientImportBench&) = delete;
    ClientImportBench& operator=(const ClientImportBench&) = delete;

    // Creates the next run's work directory and opens a new portfolio in it; returns the directory.
    std::filesystem::path OpenNextRun(CUDBDatabase& db)
    {
        const auto dir = ws.dir / ("run" + std::to_string(run++));
        std::filesystem::create_directories(dir);
        foundation::App().SetWorkDirectory(dir.string());
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        return dir;
    }

    // The longest of a queue of client calls to import the file through the import manager, whose
    // worker has finished them all when it returns.
    double LongestQueuedCall(CUDBDatabase& db, benchmark::State& state) const
    {
        double longest = 0;
        CImportManager manager(nullptr, &db);
        for (int i = 0; i < kClientCalls; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!manager.ImportDataFromFile(1, {csv.string()}, true, 0))
                state.SkipWithError("the client's file was refused");
            longest = std::max(longest, seconds(start));
        }
        manager.WaitForWorker();
        return longest;
    }
};

// A client's queue of imports of a 200,000-bar file, each call made on the calling thread (the
// main thread of the program, which must keep turning): the longest call of the queue, with the
// import manager that reads each file on its worker, against the peer beside it: the same calls
// when the whole pass over the file (working copy and test attach) runs inside the call, as it did.
// Reports both longest calls in milliseconds and their ratio (target: far below 1).
void BM_ClientImportCallAgainstWholePass(benchmark::State& state)
{
    ClientImportBench bench;
    double longestQueued = 0;
    double longestWhole = 0;
    for (auto _ : state) {
        CUDBDatabase db;
        bench.OpenNextRun(db);
        longestQueued = std::max(longestQueued, bench.LongestQueuedCall(db, state));
        for (int i = 0; i < kClientCalls; ++i) {
            CImportRequest request(1, &db);
            const auto start = std::chrono::steady_clock::now();
            if (!request.CreateForFiles({bench.csv.string()}, true, 0) || !request.PrepareTextFiles())
                state.SkipWithError("the whole pass refused the file");
            longestWhole = std::max(longestWhole, seconds(start));
            request.SetState(kRequestFinished);
        }
        db.Close();
    }
    reportLongestCalls(state, "queued_call_ms", longestQueued, "whole_pass_call_ms", longestWhole);
}
BENCHMARK(BM_ClientImportCallAgainstWholePass)->Iterations(1)->Unit(benchmark::kMillisecond);

// A client's call to import a 200,000-bar file takes the file before it answers: a plain copy of
// its bytes and a check of its first lines. The longest of a queue of such calls against the peer
// beside it, the plain copy of the same file into the same work directory alone. Reports both in
// milliseconds and their ratio (target: a small multiple of the copy, the call well under a
// client's timeout).
void BM_ClientImportCallAgainstCopy(benchmark::State& state)
{
    ClientImportBench bench;
    double longestCall = 0;
    double longestCopy = 0;
    for (auto _ : state) {
        CUDBDatabase db;
        const auto dir = bench.OpenNextRun(db);
        for (int i = 0; i < kClientCalls; ++i) {
            const auto copy = dir / ("copy" + std::to_string(i) + ".csv");
            const auto start = std::chrono::steady_clock::now();
            std::filesystem::copy_file(bench.csv, copy);
            longestCopy = std::max(longestCopy, seconds(start));
        }
        longestCall = std::max(longestCall, bench.LongestQueuedCall(db, state));
        db.Close();
    }
    reportLongestCalls(state, "call_ms", longestCall, "copy_ms", longestCopy);
}
BENCHMARK(BM_ClientImportCallAgainstCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

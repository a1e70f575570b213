// Writes per second through the program's connection, which takes the file's write turn for every
// autocommit write and every transaction, beside the same writes on a bare sqlite3 connection to
// a file set up the same way (WAL, synchronous NORMAL), in the same run; reports both rates and
// their ratio (gate / bare: 1 is free, 0.5 halves the rate). The program's connection also runs
// the change journal's hooks on every row and commit, which the bare one does not: the fourth case
// times the turn alone (a take and a give) beside a plain mutex's lock and unlock. Cases: single
// autocommit inserts, short transactions of ten inserts, three threads writing short transactions
// at once (the gate's line against SQLite's busy wait), and the turn alone.

#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "platform/WriteGate.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Workspace {
    std::filesystem::path dir;
    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
    std::string File(const std::string& name) const { return (dir / name).string(); }
};

std::unique_ptr<platform::SqliteConnection> openGated(const std::string& path, bool create)
{
    platform::SqliteConnection::Options options;
    options.create = create;
    auto connection = std::make_unique<platform::SqliteConnection>(path, options);
    connection->Configure(true);
    return connection;
}

sqlite3* openBare(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

void makeTable(const std::string& path)
{
    sqlite3* db = openBare(path);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS T (ID INTEGER PRIMARY KEY, V REAL)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// writes in transactions of perScope inserts (1: autocommit).
void gatedWrites(const std::string& path, int writes, int perScope)
{
    auto connection = openGated(path, false);
    auto insert = connection->Prepare("INSERT INTO T (V) VALUES (?)");
    for (int i = 0; i < writes; i += perScope) {
        if (perScope > 1)
            connection->Exec("BEGIN IMMEDIATE");
        for (int k = 0; k < perScope; ++k) {
            insert->BindDouble(1, i + k);
            insert->Run();
        }
        if (perScope > 1)
            connection->Exec("COMMIT");
    }
}

void bareWrites(const std::string& path, int writes, int perScope)
{
    sqlite3* db = openBare(path);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T (V) VALUES (?)", -1, &insert, nullptr);
    for (int i = 0; i < writes; i += perScope) {
        if (perScope > 1)
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int k = 0; k < perScope; ++k) {
            sqlite3_bind_double(insert, 1, i + k);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        if (perScope > 1)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
}

template <class Writes> double timed(int threads, Writes&& writes)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(writes);
    for (auto& thread : running)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, int writes, int perScope, int threads)
{
    Workspace workspace;
    const std::string gatedFile = workspace.File("gated.db");
    const std::string bareFile = workspace.File("bare.db");
    openGated(gatedFile, true); // made by the program's connection, as the portfolio is
    makeTable(gatedFile);
    makeTable(bareFile);
    double gated = 0;
    double bare = 0;
    for (auto _ : state) {
        gated += timed(threads, [&] { gatedWrites(gatedFile, writes, perScope); });
        bare += timed(threads, [&] { bareWrites(bareFile, writes, perScope); });
    }
    const double total = static_cast<double>(writes) * threads * static_cast<double>(state.iterations());
    state.counters["gated_writes_per_s"] = benchmark::Counter(total / gated);
    state.counters["bare_writes_per_s"] = benchmark::Counter(total / bare);
    state.counters["ratio"] = benchmark::Counter(bare / gated);
}

void BM_AutocommitWrites(benchmark::State& state)
{
    run(state, 5000, 1, 1);
}

void BM_ShortTransactions(benchmark::State& state)
{
    run(state, 20000, 10, 1);
}

void BM_ThreeWritersAtOnce(benchmark::State& state)
{
    run(state, 5000, 10, 3);
}

void BM_TurnAlone(benchmark::State& state)
{
    constexpr int kTurns = 1000000;
    platform::WriteGate& gate = platform::WriteGate::ForFile("/nonexistent/bench-turn");
    std::mutex plain;
    double gated = 0;
    double bare = 0;
    for (auto _ : state) {
        gated += timed(1, [&] {
            const auto deadline = platform::WriteGate::Clock::now() + std::chrono::seconds(10);
            for (int i = 0; i < kTurns; ++i) {
                gate.Take(deadline);
                gate.Give();
            }
        });
        bare += timed(1, [&] {
            for (int i = 0; i < kTurns; ++i) {
                plain.lock();
                plain.unlock();
            }
        });
    }
    const double total = static_cast<double>(kTurns) * static_cast<double>(state.iterations());
    state.counters["gated_turns_per_s"] = benchmark::Counter(total / gated);
    state.counters["mutex_turns_per_s"] = benchmark::Counter(total / bare);
    state.counters["ratio"] = benchmark::Counter(bare / gated);
}

} // namespace

BENCHMARK(BM_AutocommitWrites)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShortTransactions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThreeWritersAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TurnAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

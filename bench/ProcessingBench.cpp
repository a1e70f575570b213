// A numbered global lock taken and given back against a bare std::mutex doing the same, in the
// same run: on one thread without contention, and with four threads taking the one lock in turn.
// Each reports the time per acquire/release pair of both and their ratio.

#include "processing/services/GlobalLockSet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPairs = 1000000;
constexpr int kContendingThreads = 4;
constexpr int kLock = 11;

// Seconds for `pairs` acquire/release pairs on each of `threads` threads.
template <typename Take, typename Give> double timed(int threads, int pairs, Take take, Give give)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    long long shared = 0;
    auto work = [&] {
        for (int i = 0; i < pairs; ++i) {
            take();
            ++shared;
            give();
        }
    };
    if (threads == 1) {
        work();
    } else {
        for (int t = 0; t < threads; ++t)
            running.emplace_back(work);
        for (auto& t : running)
            t.join();
    }
    benchmark::DoNotOptimize(shared);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double locks, double mutex, int totalPairs)
{
    state.counters["globallock_ns"] = benchmark::Counter(locks * 1e9 / totalPairs);
    state.counters["mutex_ns"] = benchmark::Counter(mutex * 1e9 / totalPairs);
    state.counters["ratio"] = benchmark::Counter(locks / mutex);
}

void run(benchmark::State& state, int threads)
{
    CGlobalLockSet locks;
    std::mutex mutex;
    const int pairs = kPairs / threads;
    double lockSeconds = 0;
    double mutexSeconds = 0;
    for (auto _ : state) {
        lockSeconds += timed(
            threads, pairs, [&] { locks.AcquireGlobalLock(kLock); }, [&] { locks.ReleaseGlobalLock(kLock); });
        mutexSeconds += timed(
            threads, pairs, [&] { mutex.lock(); }, [&] { mutex.unlock(); });
    }
    report(state, lockSeconds, mutexSeconds, pairs * threads * static_cast<int>(state.iterations()));
}

void BM_GlobalLockVsMutexUncontended(benchmark::State& state)
{
    run(state, 1);
}
void BM_GlobalLockVsMutexFourThreads(benchmark::State& state)
{
    run(state, kContendingThreads);
}

} // namespace

BENCHMARK(BM_GlobalLockVsMutexUncontended)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlobalLockVsMutexFourThreads)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace platform {

// What the threads of the process waited on, summed per thread and kind: how the background
// workers' time divides between computing and waiting for the portfolio file's one writer. Each
// wait costs two clock reads; the benchmarks read the totals.
enum class WaitKind : int {
    kWriterLock = 0, // another connection held the file's write lock (the busy handler)
    kWriteTurn,      // a writer waited in line for the file's write turn (WriteGate)
    kWriteHeld,      // a burst of values held the file's write lock (its own writing)
    kCheckpoint,     // copying the journal back into the file (its syncs included)
    kNextTask,       // a worker waited for its next task (the main thread's collection and start)
    kCount,
};

struct WaitTotals {
    std::string thread; // its name, or "thread <n>"
    std::array<double, static_cast<int>(WaitKind::kCount)> seconds{};
    std::array<long long, static_cast<int>(WaitKind::kCount)> counts{};
};

// Adds a wait of the calling thread.
void AddWait(WaitKind kind, std::chrono::steady_clock::duration length);
// Names the calling thread's tallies; threads of one name are summed together.
void NameWaitThread(const std::string& name);
// The totals so far, one entry per name (unnamed threads each on their own).
std::vector<WaitTotals> WaitTotalsByThread();
void ResetWaitTotals();

// Adds the time from its making to its end.
class WaitTimer {
public:
    explicit WaitTimer(WaitKind kind) : m_kind(kind), m_start(std::chrono::steady_clock::now()) {}
    ~WaitTimer() { AddWait(m_kind, std::chrono::steady_clock::now() - m_start); }
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

private:
    WaitKind m_kind;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace platform

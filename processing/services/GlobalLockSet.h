#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The twenty-one numbered locks that guard the state shared by the workers and the main thread.
//
// One ordering rule keeps them free of deadlock: a thread takes lock n only while it holds no
// lock above n. The set checks the rule on every acquisition, remembers which thread holds each
// lock and reports violations and waits of a minute or more as messages. A thread may enter a
// lock it holds again; the set counts the levels per lock so that the owner is cleared only when
// the last level is given back.
//
// Reports go to a sink (the message manager in the program). Adding a message takes lock 18, so a
// report made while the thread holds a lock above 18, or from inside another report, is queued and
// delivered by the next report or release that can deliver it.
class CGlobalLockSet {
public:
    static constexpr int kLockCount = 21;
    // The answer of GetHeldGlobalLock when the thread holds no lock.
    static constexpr int kNoLockHeld = kLockCount;
    // Adding a message takes this lock.
    static constexpr int kMessageLock = 18;
    // The counters of LockedIncrement and LockedDecrement.
    static constexpr int kCounterLock = 20;
    // A wait at least this long is reported.
    static constexpr double kSlowWaitSeconds = 60.0;

    // Where reports go: message source, text, message type.
    using ReportSink = std::function<void(int source, const std::string& text, int type)>;
    // Seconds since 1970 with milliseconds as the fraction.
    using Clock = std::function<double()>;

    explicit CGlobalLockSet(ReportSink sink = {}, Clock clock = {});
    CGlobalLockSet(const CGlobalLockSet&) = delete;
    CGlobalLockSet& operator=(const CGlobalLockSet&) = delete;

    void SetReportSink(ReportSink sink);

    // Takes lock n (0 to 20), waiting as long as it takes; false (and nothing held) when the
    // thread holds a higher lock.
    bool AcquireGlobalLock(int lockNumber);
    // Gives back one level of lock n. A thread that holds no level of it only gets a report.
    void ReleaseGlobalLock(int lockNumber);

    bool HoldsGlobalLock(int lockNumber) const;
    bool HoldsAnyGlobalLock() const;
    // The highest lock the calling thread holds; kNoLockHeld when none.
    int GetHeldGlobalLock() const;

    // Under lock 20: counter + 1, and counter - 1 never below 0.
    void LockedIncrement(std::int32_t& counter);
    void LockedDecrement(std::int32_t& counter);

    // Delivers reports that had to wait; a no-op while the thread still cannot deliver.
    void FlushQueuedReports();
    std::size_t QueuedReportCount() const;

private:
    using ThreadNumber = std::uint32_t;
    static ThreadNumber CurrentThread();

    void Report(int source, const std::string& text, int type);
    ReportSink Sink() const;
    bool CanDeliverReports() const;

    struct Slot {
        std::recursive_mutex mutex;
        // The thread holding the lock, 0 when free. Only a holder writes it, and a thread only
        // compares it with its own number, so relaxed access is enough.
        std::atomic<ThreadNumber> owner{0};
        // Levels held by the owner; changed only by the owner while it holds the mutex.
        int depth = 0;
    };

    std::array<Slot, kLockCount> m_slots;
    mutable std::mutex m_sinkMutex; // the sink may be replaced while other threads report
    ReportSink m_sink;
    Clock m_clock;
    mutable std::mutex m_queueMutex;
    struct QueuedReport {
        int source;
        std::string text;
        int type;
    };
    std::vector<QueuedReport> m_queuedReports;
    std::atomic<bool> m_hasQueued{false};
};

namespace processing {

// RAII for one lock; held() tells whether the acquisition succeeded. With onlyIfNotHeld the lock
// is taken only when the thread does not hold it yet, and released only when taken here.
class GlobalLockHold {
public:
    GlobalLockHold(CGlobalLockSet& locks, int lockNumber, bool onlyIfNotHeld = false);
    ~GlobalLockHold();
    GlobalLockHold(const GlobalLockHold&) = delete;
    GlobalLockHold& operator=(const GlobalLockHold&) = delete;

    // Whether the thread holds the lock now (taken here or already held).
    bool held() const { return m_held; }
    void Release();

private:
    CGlobalLockSet& m_locks;
    int m_lockNumber;
    bool m_held = false;
    bool m_taken = false;
};

} // namespace processing

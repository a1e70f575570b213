#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CGlobalLockSet;

// The access record of one data series: its readers, its writer and whether it is gone. Created
// on first use, freed when nobody uses it and it was not changed in the last five seconds.
struct CDataUsageEntry {
    long dataId = 0;
    bool deleted = false;
    bool exclusive = false;
    bool writerWaiting = false;
    int readers = 0;
    // The gate's release count when this series was last given back (a reader or the writer
    // left, its deletion was marked or taken back) or its record was made: a writer refused for
    // its readers waits for this to move, not for any change of the gate.
    unsigned long long releaseMark = 0;
    // When a writer last released the series with the change stamp (steady clock); empty: never.
    std::chrono::steady_clock::time_point lastUpdate{};

    bool IsRecentlyUpdated(std::chrono::steady_clock::time_point now) const;
};

namespace processing {

// The per-series readers/writer gate of the data manager. Any thread asks for shared or
// exclusive access to one series; a request that cannot be granted is tried again with pauses of
// 0, 100, ... 2000 ms (then 2000 ms each) until the write patience (platform::WritePatience, the
// portfolio's) has passed. A waiting request wakes as soon as the gate changes instead of
// sleeping its whole pause; a wake does not shorten its patience. The list of entries and all
// their fields are guarded by global lock 6.
class SeriesAccess {
public:
    // Results of the lock operations.
    enum Result : int {
        kGranted = 0,
        kBusy = 1,
        kDeleted = 2,
    };
    static constexpr int kMaxAttempts = 21; // the pauses grow over this many attempts
    static constexpr int kUsageLock = 6;
    // How long a series counts as recently changed after a stamped write: the five-second rule,
    // process-wide. Tests of the whole program shorten it, so that a field left alone after its
    // series' write runs again without the program's seconds of waiting.
    static constexpr std::chrono::seconds kRecentSpan{5};
    static void SetRecentSpan(std::chrono::milliseconds span);
    static std::chrono::milliseconds RecentSpan();

    struct Hooks {
        // Whether the series exists; known false when the database could not be asked (the series
        // is then taken to exist).
        std::function<bool(long dataId, bool& known)> seriesExists;
        // The announcement to the task manager around a write (stopUsers: running users stop).
        std::function<void(long dataId, bool stopUsers)> beginSeriesChange;
        std::function<void(long dataId)> endSeriesChange;
        // The main thread: never held back by a waiting writer.
        std::function<bool()> isMainThread;
    };

    SeriesAccess(CGlobalLockSet& locks, Hooks hooks,
                 std::chrono::milliseconds pauseStep = std::chrono::milliseconds(100));
    ~SeriesAccess();
    SeriesAccess(const SeriesAccess&) = delete;
    SeriesAccess& operator=(const SeriesAccess&) = delete;

    int LockSeriesForRead(long dataId, bool wait);
    // readersSeen (when given): on a refusal for readers or a writer, the series' release mark at
    // the refusal, for WaitForRelease.
    int LockSeriesForWrite(long dataId, bool wait, unsigned long long* readersSeen = nullptr);
    void UnlockSeriesForRead(long dataId);
    void UnlockSeriesForWrite(long dataId, bool stamp);
    // 0 when marked and free of readers and writers, 1 when still held after the waiting time.
    int MarkSeriesDeleted(long dataId);
    // The series is there again (its deletion could not be made): it can be locked as before.
    void UnmarkSeriesDeleted(long dataId);
    bool IsSeriesRecentlyChanged(long dataId);
    // What is left of the series' recent span after its last stamped write; zero when none is.
    std::chrono::milliseconds RecentChangeLeft(long dataId);
    bool IsAnySeriesRecentlyChanged();
    // Readers of the series; 0 without an entry, -1 when lock 6 cannot be taken.
    int GetSeriesReaderCount(long dataId);
    bool IsSeriesInUse(long dataId);
    // Frees every entry (a successful shut-down).
    void Clear();
    std::size_t EntryCount();

    // How often the gate has changed (a lock given back, a series marked deleted) so far.
    unsigned long long ChangeCount();
    // Waits until the gate changes after seen (ChangeCount read before), or limit passes, or stop
    // answers true (looked at every pause step).
    void WaitForChange(unsigned long long seen, std::chrono::milliseconds limit, const std::function<bool()>& stop);
    // Waits until one of the series (id, release mark seen at its refusal) has been given back
    // since, or limit passes, or stop answers true. Changes of other series wake it only to look.
    void WaitForRelease(const std::vector<std::pair<long, unsigned long long>>& seen, std::chrono::milliseconds limit,
                        const std::function<bool()>& stop);

    // Only for tests: the clock of the five-second rule.
    void SetClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock)
    {
        m_clock = std::move(clock);
    }

private:
    // One attempt's rule: settled (with the result) or not yet.
    using Rule = std::function<bool(CDataUsageEntry* entry, int& result)>;
    int RunSchedule(long dataId, bool wait, const Rule& rule);
    CDataUsageEntry* FindUsageEntry(long dataId, bool create);
    void ReleaseUsageEntryIfUnused(CDataUsageEntry* entry);
    void Changed();
    // Stamps the series as given back (under lock 6).
    void MarkReleased(CDataUsageEntry* entry) { entry->releaseMark = ++m_releases; }
    bool ReleasedSince(long dataId, unsigned long long seen);

    CGlobalLockSet& m_locks;
    Hooks m_hooks;
    std::chrono::milliseconds m_pauseStep;
    std::function<std::chrono::steady_clock::time_point()> m_clock;
    std::vector<std::unique_ptr<CDataUsageEntry>> m_entries; // under lock 6
    unsigned long long m_releases = 0;                       // under lock 6

    // Wakes waiting requests when the gate changes.
    std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;
    unsigned long long m_generation = 0;
};

} // namespace processing

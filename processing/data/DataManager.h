#pragma once

#include "foundation/AppServices.h"
#include "processing/data/DataUpdateEntry.h"
#include "processing/data/SeriesAccess.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDatabaseManager;
class CGlobalLockSet;
class CUDBDatabase;

namespace processing {
class DataManagerHost;
}

// Keeps the portfolio's structure in step with the fields on threads of its own, so that the main
// thread never waits for table changes:
//   thread 0 (scan, below normal priority) runs the database scans of its request bits;
//   thread 1 (update) applies the update entries of data series, each under an exclusive lock of
//            its series;
//   thread 2 (series) applies the update entries of groups and instantiates group fields in
//            queued series.
// A thread exists only while it has work. It also holds the per-series access gate.
//
// Lock 7 guards the thread states and request bits, lock 8 the queues, lock 6 the gate; they are
// taken in that ascending order. The manager is never destroyed while one of its threads lives:
// its destructor waits for them (after a failed shut-down the owner keeps it alive instead).
class CDataManager {
public:
    enum ThreadIndex : int {
        kScanThread = 0,
        kUpdateThread = 1,
        kSeriesThread = 2,
        kThreadCount = 3,
    };
    enum ThreadState : int {
        kThreadStopped = 0,
        kThreadStarting = 1,
        kThreadRunning = 2,
        kThreadStopRequested = 3,
    };
    // Request bits of the scan thread, run in this order.
    enum RequestBits : unsigned {
        kScanPendingFieldUpdates = 0x1,
        kScanFieldsForProcessing = 0x2,
        kScanDataSeriesForUpdates = 0x4,
        kApplyFieldUpdates = 0x100,
    };
    static constexpr int kStateLock = 7;
    static constexpr int kQueueLock = 8;
    // A failing entry is reported every this many retries (diagnostic mode), and its fields as a
    // permanent failure once it has failed this often.
    static constexpr int kRetryReportEvery = 25;
    // The retry pause is this many pause steps at least.
    static constexpr int kMinRetryPauseSteps = 10;
    // A series held by readers is waited for at most this many pause steps before the next attempt.
    static constexpr int kMaxHeldPauseSteps = 20;
    // Shut-down waits up to this many pause steps more per check (0, 1, ... 21 steps).
    static constexpr int kShutdownChecks = 22;
    // The progress task kind of the shut-down.
    static constexpr int kShutdownTaskKind = 30;

    // pool and host borrowed; host null: a host that answers as a program without those parts.
    // pauseStep: the unit of every wait (100 ms in the program).
    CDataManager(CGlobalLockSet& locks, CDatabaseManager* pool, processing::DataManagerHost* host,
                 std::chrono::milliseconds pauseStep = std::chrono::milliseconds(100));
    ~CDataManager();
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    bool StartQueuedWork();
    void RequestScan(unsigned bits);
    bool QueueFieldUpdate(long fieldId);
    // Whether an entry queued or in hand lists the field: its pending update is still to come.
    bool HoldsFieldUpdate(long fieldId);
    bool QueueSeriesUpdate(long dataId);
    bool IsFieldNamePending(CUDBDatabase* database, const std::string& fieldName);
    void Suspend();
    void Resume();
    std::int32_t GetSuspendCount();
    bool Shutdown(foundation::TaskHandle ownerTask);
    bool IsStopping() const { return m_stopping.load(); }
    // Whether a thread of the manager still runs (a shut-down that timed out).
    bool HasLiveThreads() const;

    // ---- series access ----
    int LockSeriesForRead(long dataId, bool wait) { return m_series.LockSeriesForRead(dataId, wait); }
    int LockSeriesForWrite(long dataId, bool wait) { return m_series.LockSeriesForWrite(dataId, wait); }
    void UnlockSeriesForRead(long dataId) { m_series.UnlockSeriesForRead(dataId); }
    void UnlockSeriesForWrite(long dataId, bool stamp) { m_series.UnlockSeriesForWrite(dataId, stamp); }
    int MarkSeriesDeleted(long dataId) { return m_series.MarkSeriesDeleted(dataId); }
    bool IsSeriesRecentlyChanged(long dataId) { return m_series.IsSeriesRecentlyChanged(dataId); }
    bool IsAnySeriesRecentlyChanged() { return m_series.IsAnySeriesRecentlyChanged(); }
    std::chrono::milliseconds RecentChangeLeft(long dataId) { return m_series.RecentChangeLeft(dataId); }
    int GetSeriesReaderCount(long dataId) { return m_series.GetSeriesReaderCount(dataId); }
    processing::SeriesAccess& Series() { return m_series; }

    // ---- for the update entries ----
    CDatabaseManager* Pool() const { return m_pool; }
    processing::DataManagerHost& Host() const { return *m_host.load(); }
    // Makes the manager answer as without an application from now on (its owner goes away while
    // a thread still runs).
    void DetachHost() { m_host = m_ownHost.get(); }
    void SetEntryBeingApplied(const CDataUpdateEntry* entry);

    // ---- state, for diagnosis and tests ----
    int GetThreadState(int index);
    std::size_t QueuedEntryCount(int thread);
    std::size_t QueuedSeriesCount();
    // The field ids of the queued entry of the series or group, empty when none.
    std::vector<long> QueuedFields(long dataId, long groupId);

private:
    bool StartThread(int index);
    bool OnThreadStarted(int index);
    bool OnThreadEnded(int index);
    void RunThread(int index);
    void ScanThreadProc();
    void UpdateThreadProc();
    void SeriesThreadProc();
    void RunScanBits(CUDBDatabase* database, unsigned bits);
    CDataUpdateEntry* FindUpdateEntry(long dataId, long groupId);
    // Queues the field's update as its row reads on the given database.
    void QueueFieldUpdateOf(CUDBDatabase* database, long fieldId);
    // The entry taken by the thread is no longer in hand (freed or queued again).
    void PutDown(int thread);
    // A failed or busy entry: counted, reported, queued again at the tail and paused for.
    // A busy entry (its series locked by readers) pauses only until the series gate changes, given
    // its change count before the lock was tried (gateSeen).
    void Requeue(std::unique_ptr<CDataUpdateEntry> entry, int thread, bool busy, const std::vector<long>& failed,
                 int& lastRetry, std::vector<std::pair<long, unsigned long long>>* held = nullptr);
    // Waits the number of pause steps unless the thread is asked to stop.
    void Pause(int thread, int steps);
    bool StopRequested(int thread);

    CGlobalLockSet& m_locks;
    CDatabaseManager* m_pool;
    std::unique_ptr<processing::DataManagerHost> m_ownHost;
    std::atomic<processing::DataManagerHost*> m_host;
    std::chrono::milliseconds m_pauseStep;
    processing::SeriesAccess m_series;

    // Under lock 8.
    std::deque<std::unique_ptr<CDataUpdateEntry>> m_firstQueue;  // series entries, thread 1
    std::deque<std::unique_ptr<CDataUpdateEntry>> m_secondQueue; // group entries, thread 2
    std::deque<long> m_seriesQueue;                              // series to get their group fields, thread 2
    const CDataUpdateEntry* m_entryBeingApplied = nullptr;
    // The entry each thread has taken from its queue and not yet freed or queued again.
    std::array<const CDataUpdateEntry*, kThreadCount> m_entriesInHand{};
    // Fields announced while the manager was suspended, announced again by the last Resume. The
    // suspender may be writing them in a transaction of its own that no other connection sees
    // yet: what was read of their rows then (nothing, or the state before the write) is stale.
    std::vector<long> m_heldNotices;

    // Under lock 7.
    std::array<int, kThreadCount> m_states{};
    std::array<bool, kThreadCount> m_threadRecorded{};
    std::uint16_t m_requestBits = 0;
    std::atomic<bool> m_stopping{true};
    std::int32_t m_suspendCount = 0; // under lock 20
    std::array<std::atomic<int>, kThreadCount> m_phases{};

    // Threads alive (started and not yet returned), and the wake-up of pauses and the shut-down.
    mutable std::mutex m_liveMutex;
    std::condition_variable m_liveChanged;
    int m_liveThreads = 0;
};

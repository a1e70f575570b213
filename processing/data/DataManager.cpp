/*
 * Applies column changes in the background on up to three detached threads: one runs database
 * scans requested as bits, one applies the series entries of m_firstQueue, and one applies the
 * group entries of m_secondQueue and then serves the series in m_seriesQueue. The queueing calls
 * store work under kQueueLock and then call StartThread, which refuses while the manager is
 * suspended or stopping. A thread ends when its work is gone; an entry that could not be applied
 * goes back through Requeue. Thread states belong to kStateLock, which is taken before kQueueLock
 * where both are held.
 */
#include "processing/data/DataManager.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "platform/StageMarks.h"
#include "processing/ThreadPriority.h"
#include "processing/data/DataManagerHost.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/GlobalLockSet.h"

#include <algorithm>
#include <thread>
#include <utility>

using database::PortfolioHold;
using processing::GlobalLockHold;

namespace {

// Thread phases, for diagnosis.
enum ThreadPhase : int {
    // The threads write these into m_phases as they go; no decision in the code below depends on
    // them.
    kPhaseEnded = 0,
    kPhaseTaking = 1,
    kPhaseAcquiring = 2,
    kPhaseScanPending = 3,
    kPhaseScanProcessing = 4,
    kPhaseScanSeries = 5,
    kPhaseApplyingFieldUpdates = 6,
    kPhaseLocking = 7,
    kPhaseApplying = 8,
    kPhaseUnlocking = 9,
    kPhasePausing = 10,
    kPhaseInstantiating = 11,
};

std::string loopText(const std::string& ticker, int retries, const std::string& tail)
{
    // With ticker ABC, 20 retries and a busy tail this reads "BWMode: Data Manager looping on ABC
    // (20), Use Count = 2".
    return "BWMode: Data Manager looping on " + ticker + " (" + std::to_string(retries) + ")" + tail;
}

// The host of a data manager made without one: it answers as a program without the other managers.
class NoDataManagerHost : public processing::DataManagerHost {
public:
    // False, so that without a host no caller is treated as the user interface thread.
    bool IsMainThread() const override { return false; }
    void AddMessage(int source, const std::string& text, int type, int flags) override
    {
        (void)source, (void)text, (void)type, (void)flags;
    }
    void AddFieldMessage(long fieldId, const std::string& text, int type, int flags) override
    {
        (void)fieldId, (void)text, (void)type, (void)flags;
    }
};

// A task of the host, completed when the scope ends.
class HostTaskScope {
public:
    HostTaskScope(processing::DataManagerHost& host, foundation::TaskHandle task) : m_host(host), m_task(task) {}
    ~HostTaskScope()
    {
        if (m_task != 0)
            m_host.CompleteTask(m_task);
    }
    // A copy would complete the same task a second time.
    HostTaskScope(const HostTaskScope&) = delete;
    HostTaskScope& operator=(const HostTaskScope&) = delete;

    foundation::TaskHandle Handle() const { return m_task; }
    void Complete()
    {
        // The exchange sets the handle to 0 before the host is called, so the destructor does not
        // complete the task again.
        if (m_task != 0)
            m_host.CompleteTask(std::exchange(m_task, 0));
    }

private:
    processing::DataManagerHost& m_host;
    foundation::TaskHandle m_task;
};

} // namespace

// A null host is replaced by m_ownHost, so Host() can be used without a test. m_ownHost has to be
// declared before m_host in the class, because m_host is initialised from it. The hooks capture
// this and fetch the host when they are called, not now.
CDataManager::CDataManager(CGlobalLockSet& locks, CDatabaseManager* pool, processing::DataManagerHost* host,
                           std::chrono::milliseconds pauseStep)
    : m_locks(locks), m_pool(pool), m_ownHost(std::make_unique<NoDataManagerHost>()),
      m_host(host ? host : m_ownHost.get()), m_pauseStep(pauseStep),
      m_series(locks,
               processing::SeriesAccess::Hooks{
                   [this](long dataId, bool& known) {
                       PortfolioHold hold(m_pool, nullptr, "DM:DUE");
                       known = static_cast<bool>(hold);
                       // Without a database the series is reported as existing with known set to
                       // false, so that a failed acquire is not mistaken for a deleted series.
                       return !hold || hold.get()->SeriesExists(dataId);
                   },
                   [this](long dataId, bool stopUsers) { Host().BeginSeriesChange(dataId, 0, stopUsers); },
                   [this](long dataId) { Host().EndSeriesChange(dataId, 0); },
                   [this] { return Host().IsMainThread(); }},
               pauseStep)
{
}

// Asks the threads to stop and waits for the last one without a time limit, since the detached
// threads use this object until RunThread returns. An owner that must not block asks
// HasLiveThreads first.
CDataManager::~CDataManager()
{
    m_stopping = true;
    {
        GlobalLockHold states(m_locks, kStateLock);
        for (int& state : m_states)
            if (state != kThreadStopped)
                state = kThreadStopRequested;
    }
    std::unique_lock lock(m_liveMutex);
    m_liveChanged.notify_all();
    m_liveChanged.wait(lock, [&] { return m_liveThreads == 0; });
}

// Counts threads, not states: a thread sets its state to kThreadStopped a little before it leaves
// RunThread, and until then it still touches members.
bool CDataManager::HasLiveThreads() const
{
    std::lock_guard lock(m_liveMutex);
    return m_liveThreads > 0;
}

bool CDataManager::StartQueuedWork()
{
    // Cleared first, because StartThread refuses while it is set. Shutdown leaves it set, so this
    // call is what allows threads again.
    m_stopping = false;
    bool first = false;
    bool second = false;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        first = !m_firstQueue.empty();
        second = !m_secondQueue.empty();
    }
    if (first)
        StartThread(kUpdateThread);
    if (second)
        StartThread(kSeriesThread);
    return true;
}

void CDataManager::RequestScan(unsigned bits)
{
    // Only the low 16 bits are kept: 0x10001 becomes 0x0001, and 0x10000 becomes 0 and is ignored.
    const auto request = static_cast<std::uint16_t>(bits & 0xFFFF);
    if (request == 0)
        return;
    {
        GlobalLockHold states(m_locks, kStateLock);
        if (!states.held())
            return;
        // Requests are merged, so asking twice before the thread takes them gives one scan. While
        // suspended the bits stay here until Resume starts the thread.
        m_requestBits |= request;
    }
    StartThread(kScanThread);
}

// Finds or creates the entry for a series (first queue) or, when dataId is 0, for a group (second
// queue). The caller must hold kQueueLock for the call and for as long as it uses the pointer, as
// the queue owns the entry. An entry a thread has in hand is not found, so a change that arrives
// meanwhile gets a new entry.
CDataUpdateEntry* CDataManager::FindUpdateEntry(long dataId, long groupId)
{
    auto& queue = dataId != 0 ? m_firstQueue : m_secondQueue;
    for (const auto& entry : queue)
        if ((dataId != 0 && entry->DataId() == dataId) || (groupId != 0 && entry->GroupId() == groupId))
            return entry.get();
    // Checked after the search, which matches nothing for two zeros; an entry without an owner
    // must not be created.
    if (dataId == 0 && groupId == 0)
        return nullptr;
    queue.push_back(std::make_unique<CDataUpdateEntry>(dataId, groupId));
    return queue.back().get();
}

bool CDataManager::QueueFieldUpdate(long fieldId)
{
    if (fieldId <= 0)
        return false;
    // While suspended, the writer may not have committed the field yet, so the lookup below can
    // find nothing. The id is therefore kept once in m_heldNotices, and Resume looks it up again.
    // The normal path is still tried now.
    if (GetSuspendCount() > 0) {
        GlobalLockHold queues(m_locks, kQueueLock);
        if (queues.held() && std::find(m_heldNotices.begin(), m_heldNotices.end(), fieldId) == m_heldNotices.end())
            m_heldNotices.push_back(fieldId);
    }
    PortfolioHold hold(m_pool, nullptr, "DM:RFU", kAcquireCloseOnRelease);
    if (!hold)
        return false;
    QueueFieldUpdateOf(hold.get(), fieldId);
    // True says that the field was looked up, not that something was queued: an unknown field
    // gives true as well.
    return true;
}

void CDataManager::QueueFieldUpdateOf(CUDBDatabase* database, long fieldId)
{
    long dataId = 0;
    long groupId = 0;
    // A field waiting for its column to be dropped is still to be queued.
    database->GetFieldName(fieldId, &dataId, &groupId, false, true);
    // Neither a series nor a group owns the field, so there is no column to change.
    if (dataId == 0 && groupId == 0)
        return;
    bool appended = false;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        if (queues.held())
            if (CDataUpdateEntry* entry = FindUpdateEntry(dataId, groupId))
                appended = entry->AddField(fieldId);
    }
    // Done after kQueueLock is released, because StartThread takes kStateLock, and that one comes
    // first in the lock order.
    if (appended)
        StartThread(dataId != 0 ? kUpdateThread : kSeriesThread);
}

// Tells whether a change of the field is still to come. Entries in a thread's hand count too,
// otherwise a change would seem finished while it is being applied. False is also the answer when
// the lock is not obtained.
bool CDataManager::HoldsFieldUpdate(long fieldId)
{
    auto lists = [fieldId](const CDataUpdateEntry* entry) {
        return entry &&
               std::find(entry->FieldIds().begin(), entry->FieldIds().end(), fieldId) != entry->FieldIds().end();
    };
    GlobalLockHold queues(m_locks, kQueueLock);
    if (!queues.held())
        return false;
    for (const auto* queue : {&m_firstQueue, &m_secondQueue})
        for (const auto& entry : *queue)
            if (lists(entry.get()))
                return true;
    return std::any_of(m_entriesInHand.begin(), m_entriesInHand.end(), lists);
}

// Must run before the entry is freed: HoldsFieldUpdate follows these raw pointers under the same
// lock.
void CDataManager::PutDown(int thread)
{
    GlobalLockHold queues(m_locks, kQueueLock);
    m_entriesInHand[static_cast<std::size_t>(thread)] = nullptr;
}

bool CDataManager::QueueSeriesUpdate(long dataId)
{
    if (dataId < 1)
        return false;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        if (!queues.held())
            return true;
        // A series that already waits is not queued twice, and the call still counts as
        // successful.
        if (std::find(m_seriesQueue.begin(), m_seriesQueue.end(), dataId) != m_seriesQueue.end())
            return true;
        m_seriesQueue.push_back(dataId);
    }
    StartThread(kSeriesThread);
    return true;
}

// IsFieldNamePending copies the entry behind this pointer under the same lock, so the pointer must
// be set to null before that entry is freed.
void CDataManager::SetEntryBeingApplied(const CDataUpdateEntry* entry)
{
    GlobalLockHold queues(m_locks, kQueueLock);
    m_entryBeingApplied = entry;
}

// Tells whether a group field of this name is still to be created or changed: first from the group
// entries, queued or being applied, then from the groups of each waiting series, where only a
// field whose origin has inputs counts. Without a database the answer is false.
bool CDataManager::IsFieldNamePending(CUDBDatabase* database, const std::string& fieldName)
{
    PortfolioHold hold(m_pool, database, "DM:IPFN", kAcquireCloseOnRelease);
    if (!hold)
        return false;
    // A copy of what the threads may change, taken under lock 8; the database is asked afterwards.
    std::vector<CDataUpdateEntry> groupEntries;
    std::vector<long> seriesIds;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        if (!queues.held())
            return false;
        for (const auto& entry : m_secondQueue)
            groupEntries.push_back(*entry);
        if (m_entryBeingApplied)
            groupEntries.push_back(*m_entryBeingApplied);
        seriesIds.assign(m_seriesQueue.begin(), m_seriesQueue.end());
    }
    CUDBDatabase* db = hold.get();
    for (const CDataUpdateEntry& entry : groupEntries)
        if (entry.HasGroupField(db, fieldName))
            return true;
    for (long dataId : seriesIds) {
        CIDList groups;
        db->GetSeriesGroupIds(dataId, groups, true);
        for (long groupId : groups) {
            const long fieldId = db->FindGroupFieldId(groupId, fieldName);
            if (fieldId <= 0)
                continue;
            CUDBFieldTypeInfo info;
            db->GetFieldNameAndTypeInfo(fieldId, info);
            if (info.originFlags & kOriginHasInputs)
                return true;
        }
    }
    return false;
}

// Keeps new threads from starting but does not stop a running one: the thread loops do not look at
// this count. Each call needs its own Resume.
void CDataManager::Suspend()
{
    m_locks.LockedIncrement(m_suspendCount);
}

std::int32_t CDataManager::GetSuspendCount()
{
    GlobalLockHold counters(m_locks, CGlobalLockSet::kCounterLock);
    return m_suspendCount;
}

void CDataManager::Resume()
{
    m_locks.LockedDecrement(m_suspendCount);
    // Only the last Resume goes on: after two Suspend calls the first Resume brings the count from
    // 2 to 1 and returns here.
    if (GetSuspendCount() != 0)
        return;
    // The suspenders have committed what they wrote: the fields they announced read true now.
    std::vector<long> held;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        // Swapped out so that the lookups below run without kQueueLock, which QueueFieldUpdateOf
        // takes for itself.
        held.swap(m_heldNotices);
    }
    if (!held.empty() && !m_stopping) {
        PortfolioHold hold(m_pool, nullptr, "DM:RFU", kAcquireCloseOnRelease);
        if (hold)
            for (long fieldId : held)
                foundation::GuardedAll([&] { QueueFieldUpdateOf(hold.get(), fieldId); });
    }
    bool first = false;
    bool second = false;
    bool scan = false;
    {
        // Work queued during the suspension found StartThread refusing, so each queue and the
        // request bits are looked at again. The flags are gathered under the locks and the threads
        // started after both are released.
        GlobalLockHold states(m_locks, kStateLock);
        scan = m_requestBits != 0;
        GlobalLockHold queues(m_locks, kQueueLock);
        first = !m_firstQueue.empty();
        second = !m_secondQueue.empty() || !m_seriesQueue.empty();
    }
    if (first)
        StartThread(kUpdateThread);
    if (second)
        StartThread(kSeriesThread);
    if (scan)
        StartThread(kScanThread);
}

// Makes sure a thread serves this index, and returns false when none could be had. From
// kThreadStopped the state goes to kThreadStarting, the thread is made and recorded, and the
// fall-through returns true. If making it fails, nothing is recorded, the state returns to
// kThreadStopped and a later call can try again.
bool CDataManager::StartThread(int index)
{
    if (m_stopping || GetSuspendCount() > 0)
        return false;
    GlobalLockHold states(m_locks, kStateLock, true);
    if (!states.held())
        return false;
    switch (m_states[index]) {
    case kThreadStopped:
        if (m_threadRecorded[index]) {
            m_states[index] = kThreadStopRequested;
            return false;
        }
        m_states[index] = kThreadStarting;
        try {
            {
                std::lock_guard lock(m_liveMutex);
                // Counted before the thread exists, so that the destructor cannot see 0 while one
                // is about to run; the handler below takes the count back on failure.
                ++m_liveThreads;
            }
            // The new thread waits for kStateLock in OnThreadStarted until this call releases it,
            // and so finds the record made on the next line.
            std::thread([this, index] { RunThread(index); }).detach();
            m_threadRecorded[index] = true;
        } catch (const std::system_error&) {
            std::lock_guard lock(m_liveMutex);
            --m_liveThreads;
        }
        [[fallthrough]];
    case kThreadStarting:
        if (m_threadRecorded[index])
            return true;
        m_states[index] = kThreadStopped;
        return false;
    // No second thread is made. A running one finds the new work in its loop; one asked to stop is
    // followed by a new one, because OnThreadEnded looks for work left over.
    case kThreadRunning:
    case kThreadStopRequested:
        return true;
    default:
        m_states[index] = m_threadRecorded[index] ? kThreadStopRequested : kThreadStopped;
        return true;
    }
}

bool CDataManager::OnThreadStarted(int index)
{
    GlobalLockHold states(m_locks, kStateLock);
    if (!states.held())
        return false;
    // False when a stop was requested between StartThread and here. The state still becomes
    // kThreadRunning, because OnThreadEnded returns only a running or stop-requested thread to
    // kThreadStopped.
    const bool go = m_states[index] == kThreadStarting && !m_stopping;
    m_states[index] = kThreadRunning;
    return go;
}

// Each thread procedure calls this before it returns, and RunThread calls it for a thread that was
// refused. Clearing the state and the record together is what lets StartThread make the next
// thread.
bool CDataManager::OnThreadEnded(int index)
{
    bool ended = false;
    {
        GlobalLockHold states(m_locks, kStateLock, true);
        if (!states.held())
            return false;
        if (m_states[index] == kThreadRunning || m_states[index] == kThreadStopRequested) {
            m_states[index] = kThreadStopped;
            m_threadRecorded[index] = false;
            ended = true;
        }
    }
    // No successor while stopping, or Shutdown would wait for a new thread.
    if (m_stopping)
        return ended;
    // Work that arrived while the thread was ending gets a thread of its own.
    bool work = false;
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        if (index == kScanThread)
            work = m_requestBits != 0;
        else if (index == kUpdateThread)
            work = !m_firstQueue.empty();
        else
            work = !m_secondQueue.empty() || !m_seriesQueue.empty();
    }
    if (work)
        StartThread(index);
    return ended;
}

void CDataManager::RunThread(int index)
{
    if (index == kScanThread)
        processing::LowerCurrentThreadPriority();
    if (OnThreadStarted(index)) {
        switch (index) {
        case kScanThread:
            ScanThreadProc();
            break;
        case kUpdateThread:
            UpdateThreadProc();
            break;
        default:
            SeriesThreadProc();
            break;
        }
    } else {
        OnThreadEnded(index);
    }
    m_phases[index] = kPhaseEnded;
    std::lock_guard lock(m_liveMutex);
    // The count drops and the waiters are notified under the mutex: otherwise the destructor could
    // see 0 and destroy the condition variable before the notification.
    --m_liveThreads;
    m_liveChanged.notify_all();
}

bool CDataManager::StopRequested(int thread)
{
    GlobalLockHold states(m_locks, kStateLock);
    return m_stopping || m_states[thread] == kThreadStopRequested;
}

// Waits the given number of pause steps, 3 steps of 100 ms being at most 300 ms, and ends early
// once m_stopping is set and notified.
void CDataManager::Pause(int thread, int steps)
{
    m_phases[thread] = kPhasePausing;
    std::unique_lock lock(m_liveMutex);
    m_liveChanged.wait_for(lock, m_pauseStep * steps, [&] { return m_stopping.load(); });
    // Released before StopRequested takes kStateLock: StartThread takes the two in the opposite
    // order, and holding both here could deadlock.
    lock.unlock();
    (void)StopRequested(thread);
}

void CDataManager::ScanThreadProc()
{
    bool taken = true;
    while (taken) {
        m_phases[kScanThread] = kPhaseAcquiring;
        // Acquired before the bits are taken, so that a failed acquire leaves the request pending.
        PortfolioHold hold(m_pool, nullptr, "BTM", kAcquireCloseOnRelease);
        if (!hold)
            break;
        unsigned bits = 0;
        m_phases[kScanThread] = kPhaseTaking;
        {
            GlobalLockHold states(m_locks, kStateLock);
            if (states.held() && m_states[kScanThread] != kThreadStopRequested && m_requestBits != 0) {
                bits = m_requestBits;
                // Taken and cleared in one step under the lock; a request made during the scan
                // sets its bit anew and is served in the next round.
                m_requestBits = 0;
            } else {
                // Called with kStateLock still held, so the same thread takes that lock again
                // inside. The decision to end and the change of state are thus one step for
                // others.
                OnThreadEnded(kScanThread);
                return;
            }
        }
        RunScanBits(hold.get(), bits);
        taken = bits != 0;
    }
    OnThreadEnded(kScanThread);
}

void CDataManager::RunScanBits(CUDBDatabase* database, unsigned bits)
{
    // The steps run in this order, whichever bit was set first. An exception in one leaves the
    // block and skips the later ones, whose bits the caller has already cleared.
    foundation::GuardedAll([&] {
        if (bits & kScanPendingFieldUpdates) {
            m_phases[kScanThread] = kPhaseScanPending;
            database->ScanPendingFieldUpdates();
        }
        if (bits & kScanFieldsForProcessing) {
            m_phases[kScanThread] = kPhaseScanProcessing;
            database->ScanFieldsForProcessing();
        }
        if (bits & kScanDataSeriesForUpdates) {
            m_phases[kScanThread] = kPhaseScanSeries;
            database->ScanDataSeriesForUpdates();
        }
        if (bits & kApplyFieldUpdates) {
            m_phases[kScanThread] = kPhaseApplyingFieldUpdates;
            // A stop request is looked at between two updates, so the one in progress is finished.
            while (!StopRequested(kScanThread) && database->ApplyNextFieldUpdate())
                std::this_thread::yield();
        }
    });
}

// Takes one series entry at a time, locks its series for writing, applies the entry and either
// frees it or requeues it. A refused lock does not hold up the other entries: they are tried
// before the thread waits.
void CDataManager::UpdateThreadProc()
{
    int lastRetry = 0;
    // The refusals for readers since the last wait: series and its release mark at the refusal.
    std::vector<std::pair<long, unsigned long long>> held;
    for (;;) {
        m_phases[kUpdateThread] = kPhaseTaking;
        std::unique_ptr<CDataUpdateEntry> entry;
        {
            GlobalLockHold states(m_locks, kStateLock);
            if (!states.held())
                continue;
            if (m_states[kUpdateThread] != kThreadStopRequested) {
                GlobalLockHold queues(m_locks, kQueueLock);
                if (queues.held() && !m_firstQueue.empty()) {
                    entry = std::move(m_firstQueue.front());
                    m_firstQueue.pop_front();
                    // Set under the same lock as the removal from the queue, so HoldsFieldUpdate
                    // finds the field in one place or the other.
                    m_entriesInHand[kUpdateThread] = entry.get();
                    platform::MarkStage(platform::Stage::kUpdateTaken);
                }
            }
            if (!entry) {
                // Ends under kStateLock: a caller that queues an entry now waits in StartThread
                // and then finds the state stopped. Were the lock released first, it could find a
                // running thread that has already decided to end.
                OnThreadEnded(kUpdateThread);
                return;
            }
        }
        m_phases[kUpdateThread] = kPhaseLocking;
        const long dataId = entry->DataId();
        unsigned long long releaseSeen = 0;
        // Three outcomes: kBusy leaves the entry untouched, kGranted applies it and must be
        // unlocked, and kDeleted applies it in its deleted form without an unlock.
        const int lock = m_series.LockSeriesForWrite(dataId, false, &releaseSeen);
        bool applied = false;
        bool changed = false;
        std::vector<long> failed;
        if (lock != processing::SeriesAccess::kBusy) {
            m_phases[kUpdateThread] = kPhaseApplying;
            applied = entry->Apply(*this, lock == processing::SeriesAccess::kDeleted, changed, &failed);
            if (lock == processing::SeriesAccess::kGranted) {
                m_phases[kUpdateThread] = kPhaseUnlocking;
                m_series.UnlockSeriesForWrite(dataId, changed);
            }
        }
        if (applied && lock != processing::SeriesAccess::kBusy) {
            // Done: the entry leaves the hand (under the queue lock, where others read it) before
            // it is freed, and the fields' tasks learn that their columns are there.
            const std::vector<long> fields = entry->FieldIds();
            PutDown(kUpdateThread);
            entry.reset();
            platform::MarkStage(platform::Stage::kUpdateApplied);
            Host().FieldUpdatesTried(fields);
            held.clear();
            continue;
        }
        const bool busy = lock == processing::SeriesAccess::kBusy;
        if (!busy) {
            // The list covers only refusals in an unbroken run; any other outcome starts it again.
            held.clear();
            Requeue(std::move(entry), kUpdateThread, false, failed, lastRetry);
            continue;
        }
        held.emplace_back(dataId, releaseSeen);
        Requeue(std::move(entry), kUpdateThread, true, failed, lastRetry, &held);
    }
}

// Serves all group entries before the first waiting series, one item per turn. No series is locked
// here, and a failed group entry is requeued as not busy.
void CDataManager::SeriesThreadProc()
{
    int lastRetry = 0;
    for (;;) {
        m_phases[kSeriesThread] = kPhaseTaking;
        std::unique_ptr<CDataUpdateEntry> entry;
        long dataId = 0;
        {
            GlobalLockHold states(m_locks, kStateLock);
            if (!states.held())
                continue;
            if (m_states[kSeriesThread] != kThreadStopRequested) {
                GlobalLockHold queues(m_locks, kQueueLock);
                if (queues.held()) {
                    if (!m_secondQueue.empty()) {
                        entry = std::move(m_secondQueue.front());
                        m_secondQueue.pop_front();
                        m_entriesInHand[kSeriesThread] = entry.get();
                    } else if (!m_seriesQueue.empty()) {
                        dataId = m_seriesQueue.front();
                        m_seriesQueue.pop_front();
                    }
                }
            }
            // An id of 0 can mean no work, because QueueSeriesUpdate refuses ids below 1.
            if (!entry && dataId == 0) {
                OnThreadEnded(kSeriesThread);
                return;
            }
        }
        if (entry) {
            m_phases[kSeriesThread] = kPhaseApplying;
            bool changed = false;
            std::vector<long> failed;
            if (!entry->Apply(*this, false, changed, &failed)) {
                Requeue(std::move(entry), kSeriesThread, false, failed, lastRetry);
                continue;
            }
            // Copied, because the entry is freed before the host is told.
            const std::vector<long> fields = entry->FieldIds();
            PutDown(kSeriesThread);
            entry.reset();
            Host().FieldUpdatesTried(fields);
            continue;
        }
        m_phases[kSeriesThread] = kPhaseAcquiring;
        PortfolioHold hold(m_pool, nullptr, "GTM", kAcquireCloseOnRelease);
        if (hold) {
            m_phases[kSeriesThread] = kPhaseInstantiating;
            foundation::GuardedAll([&] { Host().ApplyGroupFieldsToSeries(hold.get(), dataId); });
        }
    }
}

// Puts an entry back at the end of its queue after a failed or refused attempt, reports it now and
// then, and decides how long the thread waits. Only the update thread passes held, and only for a
// refused lock; with it the wait can end as soon as a series is released.
void CDataManager::Requeue(std::unique_ptr<CDataUpdateEntry> entry, int thread, bool busy,
                           const std::vector<long>& failed, int& lastRetry,
                           std::vector<std::pair<long, unsigned long long>>* held)
{
    const int retries = entry->AddRetry();
    if (retries % kRetryReportEvery == 0) {
        if (Host().IsDiagnosticMode()) {
            std::string ticker = "???";
            {
                PortfolioHold hold(m_pool, nullptr, thread == kUpdateThread ? "DTM" : "GTM-BW", 0);
                if (hold)
                    ticker = hold.get()->GetSeriesTicker(entry->DataId());
            }
            const std::string tail =
                busy ? ", Use Count = " + std::to_string(m_series.GetSeriesReaderCount(entry->DataId()))
                     : std::string(", Operation Failed");
            Host().AddMessage(foundation::kSourceDiagnostic, loopText(ticker, retries, tail),
                              foundation::kMessageDiagnostic);
        }
        // A change that keeps failing is not a passing conflict: the user learns which field.
        if (!busy && !entry->FailureReported()) {
            // Marked on the entry, so later rounds of retries do not repeat the message to the
            // user.
            entry->SetFailureReported();
            for (long fieldId : failed)
                Host().AddFieldMessage(fieldId,
                                       "The change of its column could not be applied after " +
                                           std::to_string(retries) + " attempts; it is tried again in the background.",
                                       foundation::kMessageError);
        }
    }
    // Copied before the move: once the entry is queued this thread no longer owns it.
    const std::vector<long> fields = entry->FieldIds();
    {
        GlobalLockHold queues(m_locks, kQueueLock);
        (thread == kUpdateThread ? m_firstQueue : m_secondQueue).push_back(std::move(entry));
        // Cleared in the same locked step as the return to the queue, so the update does not seem
        // finished in between.
        m_entriesInHand[static_cast<std::size_t>(thread)] = nullptr;
    }
    // An attempt that failed wakes the fields' tasks too: they run again, find their update still
    // pending and count towards the runaway bound, as they did before waiting.
    if (!busy)
        Host().FieldUpdatesTried(fields);
    // The smaller of this entry's retries and those of the previous one counts, so one old entry
    // among fresh ones does not slow the thread. With 9 retries after 8 the pause is 8 steps; with
    // 9 after 1 it is 1, raised to the minimum if that is higher.
    const int steps = std::max(kMinRetryPauseSteps, std::min(retries, lastRetry));
    lastRetry = retries;
    // With three entries queued, all of them refused, the first two calls return at once with 1
    // and 2 refusals in the list; the third finds 3 and waits. The entry just put back is part of
    // the queue count.
    if (held) {
        // Entries of other series queued behind this one are tried first; once every queued one
        // has been found held, the thread waits until one of them is given back (a worker done
        // with its field): the column of a field just saved comes the moment the readers are
        // done, and a reader that stays for seconds costs a few attempts, each announced to the
        // task manager, not one per turn of a spin.
        if (held->size() < QueuedEntryCount(thread))
            return;
        m_phases[thread] = kPhasePausing;
        // The marks date from the refusals, so a release made since then can be recognised. The
        // wait is capped, unlike the pause for failed attempts.
        m_series.WaitForRelease(*held, m_pauseStep * std::min(steps, kMaxHeldPauseSteps),
                                [&] { return m_stopping.load(); });
        // The next wait needs a full new round of refusals.
        held->clear();
        (void)StopRequested(thread);
        return;
    }
    Pause(thread, steps);
}

// Asks all threads to stop and checks a limited number of times whether they did. On failure it
// returns false and leaves the queues alone, as a thread may still be using them. True means that
// all states are stopped, though a thread may still be on its last lines in RunThread.
bool CDataManager::Shutdown(foundation::TaskHandle ownerTask)
{
    m_stopping = true;
    HostTaskScope task(Host(), ownerTask != 0 ? Host().AddTask(ownerTask, kShutdownTaskKind, "Data Manager", 1) : 0);
    bool anyRunning = false;
    {
        GlobalLockHold states(m_locks, kStateLock);
        for (int& state : m_states)
            if (state != kThreadStopped) {
                // The thread loops test this state, not m_stopping, before they take more work;
                // m_stopping ends the waits and prevents new threads.
                state = kThreadStopRequested;
                anyRunning = true;
            }
    }
    {
        std::lock_guard lock(m_liveMutex);
        m_liveChanged.notify_all(); // pauses end at once
    }
    bool stopped = !anyRunning;
    for (int check = 0; !stopped && check < kShutdownChecks; ++check) {
        {
            std::unique_lock lock(m_liveMutex);
            // Each check waits one step longer than the one before: the first four wait at most 0
            // + 1 + 2 + 3 = 6 steps, or 600 ms with steps of 100 ms.
            m_liveChanged.wait_for(lock, m_pauseStep * check, [&] { return m_liveThreads == 0; });
        }
        GlobalLockHold states(m_locks, kStateLock);
        stopped = true;
        for (int& state : m_states) {
            if (state != kThreadStopped) {
                // Repeated, because a thread that was just starting writes kThreadRunning over the
                // earlier request.
                state = kThreadStopRequested;
                stopped = false;
            }
        }
    }
    if (task.Handle() != 0) {
        Host().AdvanceTaskProgress(task.Handle(), 1);
        // Completed before the queues are cleared, and on failure too.
        task.Complete();
    }
    if (!stopped)
        return false;
    m_series.Clear();
    GlobalLockHold queues(m_locks, kQueueLock);
    m_firstQueue.clear();
    m_secondQueue.clear();
    m_heldNotices.clear();
    return true;
}

int CDataManager::GetThreadState(int index)
{
    GlobalLockHold states(m_locks, kStateLock);
    return m_states[index];
}

// Any index but kUpdateThread gives the group queue. An entry in hand is not counted, which is why
// Requeue puts its entry back before it asks.
std::size_t CDataManager::QueuedEntryCount(int thread)
{
    GlobalLockHold queues(m_locks, kQueueLock);
    return thread == kUpdateThread ? m_firstQueue.size() : m_secondQueue.size();
}

std::size_t CDataManager::QueuedSeriesCount()
{
    GlobalLockHold queues(m_locks, kQueueLock);
    return m_seriesQueue.size();
}

// Returns a copy of the fields of the first matching entry. An id of 0 matches nothing, and the
// list is empty when no entry waits or a thread has it in hand.
std::vector<long> CDataManager::QueuedFields(long dataId, long groupId)
{
    GlobalLockHold queues(m_locks, kQueueLock);
    for (const auto* queue : {&m_firstQueue, &m_secondQueue})
        for (const auto& entry : *queue)
            if ((dataId != 0 && entry->DataId() == dataId) || (groupId != 0 && entry->GroupId() == groupId))
                return entry->FieldIds();
    return {};
}

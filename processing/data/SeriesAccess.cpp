/*
 * Grants shared read access and exclusive write access to data series, keeping one usage record
 * per series in a list under the usage lock. Lock requests and deletions run through RunSchedule,
 * which repeats a rule on the record until it settles or the patience ends. Unlocks alter the
 * record, let go of the usage lock and then raise the generation count, which wakes sleeping
 * requests for another try. Records are made on demand and dropped when nobody reads, writes or
 * waits, but a recent write keeps its record so that its time stamp survives.
 */
#include "processing/data/SeriesAccess.h"

#include "platform/WriteGate.h"
#include "processing/services/GlobalLockSet.h"

#include <algorithm>
#include <atomic>

namespace {

// One span for the whole process, shared by the gates. It is atomic because it is read and set
// without the usage lock.
std::atomic<long long> g_recentSpanMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(processing::SeriesAccess::kRecentSpan).count()};

} // namespace

bool CDataUsageEntry::IsRecentlyUpdated(std::chrono::steady_clock::time_point now) const
{
    // A default time point means no stamped write yet. Without this test, a clock still close to
    // its own epoch would make an untouched series look recent.
    if (lastUpdate == std::chrono::steady_clock::time_point{})
        return false;
    // The bound is exclusive: with a span of 500 ms, a write 499 ms ago is recent and one 500 ms
    // ago is not.
    return now - lastUpdate < processing::SeriesAccess::RecentSpan();
}

namespace processing {

void SeriesAccess::SetRecentSpan(std::chrono::milliseconds span)
{
    // A negative span becomes zero, and with zero no past write counts as recent.
    g_recentSpanMs.store(std::max<long long>(0, span.count()), std::memory_order_relaxed);
}

std::chrono::milliseconds SeriesAccess::RecentSpan()
{
    return std::chrono::milliseconds(g_recentSpanMs.load(std::memory_order_relaxed));
}

SeriesAccess::SeriesAccess(CGlobalLockSet& locks, Hooks hooks, std::chrono::milliseconds pauseStep)
    : m_locks(locks), m_hooks(std::move(hooks)), m_pauseStep(pauseStep),
      m_clock([] { return std::chrono::steady_clock::now(); })
{
}

SeriesAccess::~SeriesAccess() = default;

// The caller holds the usage lock. Records are allocated one by one, so a returned pointer
// survives growth of the list, but not the release of its record.
CDataUsageEntry* SeriesAccess::FindUsageEntry(long dataId, bool create)
{
    for (const auto& entry : m_entries)
        if (entry->dataId == dataId)
            return entry.get();
    if (!create)
        return nullptr;
    auto entry = std::make_unique<CDataUsageEntry>();
    entry->dataId = dataId;
    MarkReleased(entry.get());
    if (m_hooks.seriesExists) {
        // Existence is asked when the record is made, not on later lookups. An answer of not known
        // leaves the series usable.
        bool known = false;
        const bool exists = m_hooks.seriesExists(dataId, known);
        if (known && !exists)
            entry->deleted = true;
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

// May free the record, so the caller must not touch the pointer afterwards. Recency is not tested
// here; callers that want to keep a time stamp test it first.
void SeriesAccess::ReleaseUsageEntryIfUnused(CDataUsageEntry* entry)
{
    if (!entry || entry->exclusive || entry->writerWaiting || entry->readers > 0)
        return;
    std::erase_if(m_entries, [&](const auto& e) { return e.get() == entry; });
}

// Read this before trying a lock and hand it to WaitForChange: a change between the two then ends
// the wait at once.
unsigned long long SeriesAccess::ChangeCount()
{
    std::lock_guard lock(m_waitMutex);
    return m_generation;
}

void SeriesAccess::WaitForChange(unsigned long long seen, std::chrono::milliseconds limit,
                                 const std::function<bool()>& stop)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(m_waitMutex);
    while (m_generation == seen && !stop()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        // The stop condition does not signal this wait, so it is polled once per slice. A limit of
        // 250 ms with a step of 100 ms gives slices of 100, 100 and 50 ms.
        const auto slice = std::min<std::chrono::steady_clock::duration>(end - now, m_pauseStep);
        m_waitChanged.wait_for(lock, slice, [&] { return m_generation != seen; });
    }
}

bool SeriesAccess::ReleasedSince(long dataId, unsigned long long seen)
{
    // Without the lock nothing can be compared, so the answer is yes and the caller tries again
    // instead of sleeping on.
    if (!m_locks.AcquireGlobalLock(kUsageLock))
        return true;
    // A record freed meanwhile had nobody left on it.
    const CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    const bool released = !entry || entry->releaseMark != seen;
    m_locks.ReleaseGlobalLock(kUsageLock);
    return released;
}

// Changes of other series wake this wait too, but it goes back to sleep unless one of the listed
// series was released.
void SeriesAccess::WaitForRelease(const std::vector<std::pair<long, unsigned long long>>& seen,
                                  std::chrono::milliseconds limit, const std::function<bool()>& stop)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The count is read before the marks are compared. A release just after the comparison
        // then differs from it and ends the wait below; read later, it would be slept through for
        // a slice.
        unsigned long long generation = 0;
        {
            std::lock_guard lock(m_waitMutex);
            generation = m_generation;
        }
        for (const auto& [dataId, mark] : seen)
            if (ReleasedSince(dataId, mark))
                return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || stop())
            return;
        const auto slice = std::min<std::chrono::steady_clock::duration>(end - now, m_pauseStep);
        std::unique_lock lock(m_waitMutex);
        m_waitChanged.wait_for(lock, slice, [&] { return m_generation != generation; });
    }
}

// Called after the usage lock is let go, since the woken threads take that lock next. The wait
// mutex and the usage lock are not held together in this code.
void SeriesAccess::Changed()
{
    {
        std::lock_guard lock(m_waitMutex);
        ++m_generation;
    }
    m_waitChanged.notify_all();
}

// The rule runs under the usage lock and returns true once it has settled the result, false to be
// tried again. A request that never settles answers kBusy unless its rule set something else.
int SeriesAccess::RunSchedule(long dataId, bool wait, const Rule& rule)
{
    int result = kBusy;
    // Waited by time, as long as a write waits for the portfolio: a change of the gate wakes the
    // request without using its patience up (readers coming and going gave up a writer within
    // hundredths of a second when each wake counted as an attempt).
    const auto deadline = std::chrono::steady_clock::now() + platform::WritePatience();
    for (int attempt = 0;; ++attempt) {
        unsigned long long generation = 0;
        {
            std::lock_guard lock(m_waitMutex);
            generation = m_generation;
        }
        bool settled = false;
        if (m_locks.AcquireGlobalLock(kUsageLock)) {
            settled = rule(FindUsageEntry(dataId, true), result);
            m_locks.ReleaseGlobalLock(kUsageLock);
        }
        const auto now = std::chrono::steady_clock::now();
        if (settled || !wait || now >= deadline)
            break;
        // The pause of this attempt, cut short when the gate changes meanwhile.
        const auto pause = std::min<std::chrono::steady_clock::duration>(
            m_pauseStep * std::min(attempt, kMaxAttempts - 1), deadline - now);
        // The pause grows by one step per attempt: with a step of 100 ms the first attempts pause
        // 0, 100 and 200 ms, up to kMaxAttempts - 1 steps and not past the deadline.
        std::unique_lock lock(m_waitMutex);
        m_waitChanged.wait_for(lock, pause, [&] { return m_generation != generation; });
    }
    return result;
}

int SeriesAccess::LockSeriesForRead(long dataId, bool wait)
{
    if (dataId < 1)
        return kBusy;
    const bool mainThread = m_hooks.isMainThread && m_hooks.isMainThread();
    return RunSchedule(dataId, wait, [&](CDataUsageEntry* entry, int& result) {
        if (!entry) {
            result = kBusy;
            return true;
        }
        if (entry->deleted) {
            result = kDeleted;
            return true;
        }
        // A waiting writer holds back new readers once the last reader has left. While readers
        // remain, more are admitted, so a thread already reading can lock again without blocking
        // behind the writer. The main thread passes a waiting writer, but not an active one.
        if (entry->exclusive || (entry->writerWaiting && entry->readers == 0 && !mainThread))
            return false;
        ++entry->readers;
        result = kGranted;
        return true;
    });
}

int SeriesAccess::LockSeriesForWrite(long dataId, bool wait, unsigned long long* readersSeen)
{
    if (dataId < 1)
        return kBusy;
    // Announced before the first try and outside the usage lock. The matching end comes below when
    // the lock is refused, otherwise from UnlockSeriesForWrite.
    if (m_hooks.beginSeriesChange)
        m_hooks.beginSeriesChange(dataId, wait);
    bool markedWaiting = false;
    const int result = RunSchedule(dataId, wait, [&](CDataUsageEntry* entry, int& r) {
        if (!entry) {
            r = kBusy;
            return true;
        }
        if (entry->deleted) {
            r = kDeleted;
            return true;
        }
        if (entry->exclusive || entry->readers > 0) {
            entry->writerWaiting = true;
            markedWaiting = true;
            // Taken under the same lock as the refusal, so a later release shows as a different
            // mark in WaitForRelease.
            if (readersSeen)
                *readersSeen = entry->releaseMark;
            return false;
        }
        entry->exclusive = true;
        // The flag is shared by the writers of the series; another one still waiting sets it again
        // on its next attempt.
        entry->writerWaiting = false;
        r = kGranted;
        return true;
    });
    if (result != kGranted) {
        if (markedWaiting && m_locks.AcquireGlobalLock(kUsageLock)) {
            // A writer that gave up no longer holds readers back.
            if (CDataUsageEntry* entry = FindUsageEntry(dataId, false)) {
                entry->writerWaiting = false;
                ReleaseUsageEntryIfUnused(entry);
            }
            m_locks.ReleaseGlobalLock(kUsageLock);
            // Readers refused because of the flag can be granted now, so they are woken.
            Changed();
        }
        if (m_hooks.endSeriesChange)
            m_hooks.endSeriesChange(dataId);
    }
    return result;
}

void SeriesAccess::UnlockSeriesForWrite(long dataId, bool stamp)
{
    if (dataId < 1)
        return;
    bool released = false;
    if (m_locks.AcquireGlobalLock(kUsageLock)) {
        CDataUsageEntry* entry = FindUsageEntry(dataId, false);
        if (entry && entry->exclusive) {
            entry->exclusive = false;
            MarkReleased(entry);
            // Stamped before the recency test, which then keeps the record. Without a new stamp,
            // an earlier one may still keep it.
            if (stamp)
                entry->lastUpdate = m_clock();
            if (!entry->IsRecentlyUpdated(m_clock()))
                ReleaseUsageEntryIfUnused(entry);
            released = true;
        }
        m_locks.ReleaseGlobalLock(kUsageLock);
    }
    // An unlock that found no exclusive hold announces nothing, which keeps the begin and end
    // hooks paired.
    if (released) {
        Changed();
        if (m_hooks.endSeriesChange)
            m_hooks.endSeriesChange(dataId);
    }
}

void SeriesAccess::UnlockSeriesForRead(long dataId)
{
    if (dataId < 1 || !m_locks.AcquireGlobalLock(kUsageLock))
        return;
    bool changed = false;
    CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    if (entry && entry->readers > 0) {
        changed = true;
        // Marked for each departing reader, not just the last, so a waiting writer's thread tries
        // again each time.
        MarkReleased(entry);
        if (--entry->readers == 0 && !entry->writerWaiting && !entry->IsRecentlyUpdated(m_clock()))
            ReleaseUsageEntryIfUnused(entry);
    }
    m_locks.ReleaseGlobalLock(kUsageLock);
    if (changed)
        Changed();
}

// Sets the deleted flag at once, which refuses new locks, then waits for the present holders to
// leave. If they outlast the patience the answer is kBusy, but the flag stays. A grant takes no
// hold, so no unlock follows it.
int SeriesAccess::MarkSeriesDeleted(long dataId)
{
    if (dataId < 1)
        return kBusy;
    const int result = RunSchedule(dataId, true, [&](CDataUsageEntry* entry, int& r) {
        if (!entry)
            return false;
        // Later attempts find the flag set and do not count as further releases.
        if (!entry->deleted)
            MarkReleased(entry);
        entry->deleted = true;
        if (entry->exclusive || entry->readers > 0)
            return false;
        r = kGranted;
        return true;
    });
    // Requests waiting for the series wake and get kDeleted instead of using up their patience.
    Changed();
    return result;
}

void SeriesAccess::UnmarkSeriesDeleted(long dataId)
{
    if (dataId < 1 || !m_locks.AcquireGlobalLock(kUsageLock))
        return;
    if (CDataUsageEntry* entry = FindUsageEntry(dataId, false)) {
        entry->deleted = false;
        MarkReleased(entry);
        ReleaseUsageEntryIfUnused(entry);
    }
    m_locks.ReleaseGlobalLock(kUsageLock);
    Changed();
}

bool SeriesAccess::IsSeriesRecentlyChanged(long dataId)
{
    if (dataId <= 0 || !m_locks.AcquireGlobalLock(kUsageLock))
        return false;
    const CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    const bool recent = entry && entry->IsRecentlyUpdated(m_clock());
    m_locks.ReleaseGlobalLock(kUsageLock);
    return recent;
}

std::chrono::milliseconds SeriesAccess::RecentChangeLeft(long dataId)
{
    using std::chrono::milliseconds;
    if (dataId <= 0 || !m_locks.AcquireGlobalLock(kUsageLock))
        return milliseconds(0);
    const CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    const auto now = m_clock();
    milliseconds left(0);
    // Rounded up, so a series that is still recent does not report zero: 0.3 ms left gives 1 ms.
    // The same clock reading serves the test and the subtraction, so the result cannot turn
    // negative.
    if (entry && entry->IsRecentlyUpdated(now))
        left = std::chrono::ceil<milliseconds>(entry->lastUpdate + RecentSpan() - now);
    m_locks.ReleaseGlobalLock(kUsageLock);
    return left;
}

bool SeriesAccess::IsAnySeriesRecentlyChanged()
{
    if (!m_locks.AcquireGlobalLock(kUsageLock))
        return false;
    const auto now = m_clock();
    const bool any =
        std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->IsRecentlyUpdated(now); });
    m_locks.ReleaseGlobalLock(kUsageLock);
    return any;
}

// Answers -1 when the lock is not obtained, as distinct from 0 for no readers. A writer is not
// counted.
int SeriesAccess::GetSeriesReaderCount(long dataId)
{
    if (!m_locks.AcquireGlobalLock(kUsageLock))
        return -1;
    const CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    const int readers = entry ? entry->readers : 0;
    m_locks.ReleaseGlobalLock(kUsageLock);
    return readers;
}

// Waiting writers and recent writes do not count as use. The answer may be outdated as soon as the
// lock is let go.
bool SeriesAccess::IsSeriesInUse(long dataId)
{
    if (dataId < 1 || !m_locks.AcquireGlobalLock(kUsageLock))
        return false;
    const CDataUsageEntry* entry = FindUsageEntry(dataId, false);
    const bool inUse = entry && (entry->exclusive || entry->readers > 0);
    m_locks.ReleaseGlobalLock(kUsageLock);
    return inUse;
}

// Drops held records too; an unlock that comes later finds no record and does nothing.
void SeriesAccess::Clear()
{
    GlobalLockHold hold(m_locks, kUsageLock);
    m_entries.clear();
}

// Counts records, not holds: a series kept for its recent write is included.
std::size_t SeriesAccess::EntryCount()
{
    GlobalLockHold hold(m_locks, kUsageLock);
    return m_entries.size();
}

} // namespace processing

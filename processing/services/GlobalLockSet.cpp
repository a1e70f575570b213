/*
 * Gives threads numbered, re-enterable locks in rising order and turns misuse and long waits into
 * messages. An acquisition first compares the calling thread's number with the owners of the
 * higher slots, then takes the slot's mutex and records owner and depth; a release undoes this and
 * afterwards delivers reports that had to wait. Reports pass through one gate, CanDeliverReports,
 * which looks at the thread's own locks and its t_reporting flag, and go on to the sink or into
 * the shared queue. GlobalLockHold ties one level of a lock to a scope.
 */
#include "processing/services/GlobalLockSet.h"

#include "foundation/AppServices.h"

#include <string>

namespace {

// Set while the thread is inside a report, so that a report caused by delivering another one is
// queued instead of recursing.
thread_local bool t_reporting = false;

// Numbering starts at 1 because 0 in a slot's owner means that nobody holds it.
std::atomic<std::uint32_t> g_nextThreadNumber{1};

std::string lockText(int lockNumber)
{
    return "Internal error. Global lock #" + std::to_string(lockNumber);
}

} // namespace

CGlobalLockSet::ThreadNumber CGlobalLockSet::CurrentThread()
{
    thread_local const ThreadNumber number = g_nextThreadNumber.fetch_add(1, std::memory_order_relaxed);
    return number;
}

CGlobalLockSet::CGlobalLockSet(ReportSink sink, Clock clock) : m_sink(std::move(sink)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return foundation::GetCurrentTimeSeconds(); };
}

void CGlobalLockSet::SetReportSink(ReportSink sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = std::move(sink);
}

CGlobalLockSet::ReportSink CGlobalLockSet::Sink() const
{
    std::lock_guard lock(m_sinkMutex);
    // A copy is returned so that the sink runs with m_sinkMutex free; a sink that calls
    // SetReportSink would otherwise wait for itself.
    return m_sink;
}

bool CGlobalLockSet::AcquireGlobalLock(int lockNumber)
{
    const ThreadNumber me = CurrentThread();
    // A thread holding 18 that asks for 5 is refused when the loop reaches 18, before it touches
    // the mutex of 5. Number 20 has nothing above it, so the order check cannot refuse it.
    for (int higher = lockNumber + 1; higher < kLockCount; ++higher) {
        if (m_slots[higher].owner.load(std::memory_order_relaxed) == me) {
            Report(foundation::kSourceException,
                   lockText(lockNumber) + " requested under #" + std::to_string(higher) + ".",
                   foundation::kMessageError);
            return false;
        }
    }
    Slot& slot = m_slots[lockNumber];
    if (slot.owner.load(std::memory_order_relaxed) == me)
        Report(foundation::kSourceException, lockText(lockNumber) + ": Gotten twice.", foundation::kMessageError);

    // Only a lock that is not free at once is timed: the clock stays off the common path.
    if (!slot.mutex.try_lock()) {
        const double start = m_clock();
        slot.mutex.lock();
        const double waited = m_clock() - start;
        slot.owner.store(me, std::memory_order_relaxed);
        ++slot.depth;
        // The report comes after owner and depth are set, so that CanDeliverReports counts the
        // lock just taken: a slow wait for 19 or 20 is queued, while one for 18 or below can go
        // out at once.
        if (start != 0.0 && waited >= kSlowWaitSeconds)
            Report(foundation::kSourceCompact,
                   foundation::AppServices::SlowProcessingText("GL#" + std::to_string(lockNumber), waited),
                   foundation::kMessageWarning);
        return true;
    }
    slot.owner.store(me, std::memory_order_relaxed);
    ++slot.depth;
    return true;
}

void CGlobalLockSet::ReleaseGlobalLock(int lockNumber)
{
    const ThreadNumber me = CurrentThread();
    Slot& slot = m_slots[lockNumber];
    const ThreadNumber owner = slot.owner.load(std::memory_order_relaxed);
    if (owner != me) {
        // The thread holds no level: report, but leave the lock and its owner to whoever holds it.
        Report(foundation::kSourceException,
               lockText(lockNumber) + ": " + (owner != 0 ? " Released by different thread." : " Released twice."),
               foundation::kMessageError);
        return;
    }
    // The owner is cleared before the unlock. Afterwards the next thread may already have stored
    // its number, and a late 0 would wipe it out.
    if (--slot.depth == 0)
        slot.owner.store(0, std::memory_order_relaxed);
    slot.mutex.unlock();
    if (m_hasQueued.load(std::memory_order_relaxed))
        FlushQueuedReports();
}

bool CGlobalLockSet::HoldsGlobalLock(int lockNumber) const
{
    return m_slots[lockNumber].owner.load(std::memory_order_relaxed) == CurrentThread();
}

bool CGlobalLockSet::HoldsAnyGlobalLock() const
{
    return GetHeldGlobalLock() != kNoLockHeld;
}

int CGlobalLockSet::GetHeldGlobalLock() const
{
    const ThreadNumber me = CurrentThread();
    for (int n = kLockCount - 1; n >= 0; --n)
        if (m_slots[n].owner.load(std::memory_order_relaxed) == me)
            return n;
    return kNoLockHeld;
}

void CGlobalLockSet::LockedIncrement(std::int32_t& counter)
{
    const bool taken = AcquireGlobalLock(kCounterLock);
    ++counter;
    if (taken)
        ReleaseGlobalLock(kCounterLock);
}

void CGlobalLockSet::LockedDecrement(std::int32_t& counter)
{
    const bool taken = AcquireGlobalLock(kCounterLock);
    if (--counter < 0)
        counter = 0;
    if (taken)
        ReleaseGlobalLock(kCounterLock);
}

bool CGlobalLockSet::CanDeliverReports() const
{
    if (t_reporting)
        return false;
    const ThreadNumber me = CurrentThread();
    // Starts above 18: a thread that holds 18 itself can still add a message, as that lock can be
    // entered again.
    for (int n = kMessageLock + 1; n < kLockCount; ++n)
        if (m_slots[n].owner.load(std::memory_order_relaxed) == me)
            return false;
    return true;
}

void CGlobalLockSet::Report(int source, const std::string& text, int type)
{
    if (!CanDeliverReports()) {
        std::lock_guard lock(m_queueMutex);
        m_queuedReports.push_back({source, text, type});
        m_hasQueued.store(true, std::memory_order_relaxed);
        return;
    }
    t_reporting = true;
    if (const ReportSink sink = Sink())
        sink(source, text, type);
    // Cleared before the flush, which would refuse to deliver while the flag is set.
    t_reporting = false;
    FlushQueuedReports();
}

void CGlobalLockSet::FlushQueuedReports()
{
    if (!CanDeliverReports())
        return;
    // A delivery may cause reports of its own; a few rounds deliver those, the rest wait.
    constexpr int kMaxRounds = 4;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<QueuedReport> reports;
        {
            std::lock_guard lock(m_queueMutex);
            // Taking the whole queue in one swap lets the sink run without m_queueMutex, which a
            // report made during delivery needs for its own entry.
            reports.swap(m_queuedReports);
            m_hasQueued.store(false, std::memory_order_relaxed);
        }
        if (reports.empty())
            return;
        t_reporting = true;
        const ReportSink sink = Sink();
        for (const QueuedReport& r : reports)
            if (sink)
                sink(r.source, r.text, r.type);
        t_reporting = false;
    }
}

std::size_t CGlobalLockSet::QueuedReportCount() const
{
    std::lock_guard lock(m_queueMutex);
    return m_queuedReports.size();
}

namespace processing {

GlobalLockHold::GlobalLockHold(CGlobalLockSet& locks, int lockNumber, bool onlyIfNotHeld)
    : m_locks(locks), m_lockNumber(lockNumber)
{
    // An existing hold is only noted: m_taken stays false, so Release leaves the outer level
    // alone.
    if (onlyIfNotHeld && locks.HoldsGlobalLock(lockNumber)) {
        m_held = true;
        return;
    }
    m_held = m_taken = locks.AcquireGlobalLock(lockNumber);
}

GlobalLockHold::~GlobalLockHold()
{
    Release();
}

void GlobalLockHold::Release()
{
    if (m_taken)
        m_locks.ReleaseGlobalLock(m_lockNumber);
    // With both flags cleared, the destructor gives nothing back after an explicit Release.
    m_taken = m_held = false;
}

} // namespace processing

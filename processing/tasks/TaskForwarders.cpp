/*
 * Passes task calls on to whichever CTaskManager is attached at the moment, and answers with a
 * fixed value or does nothing while there is none. A call holds a Use for its duration, which
 * counts the caller in a stripe and then reads the manager pointer. Replace swaps that pointer and
 * waits for the counts to drain, so the old manager is out of use when Attach or Detach returns.
 * Open series changes and suspensions are also recorded here under m_openMutex, manager or not, so
 * that Attach can hand them to the next manager.
 */
#include "processing/tasks/TaskForwarders.h"

#include "processing/tasks/TaskManager.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace processing {

namespace {

// Handles carry the table's ids unchanged, so 0 means no task and negative values are progress
// tasks.
int toId(foundation::TaskHandle task)
{
    return static_cast<int>(task);
}

// Each thread counts its calls in one stripe, taken in turn as threads first call.
std::atomic<unsigned> g_nextStripe{0};

std::size_t stripeOfThisThread(std::size_t stripes)
{
    // Being thread_local, the shared counter is touched once per thread, and relaxed order is
    // enough because only distinct numbers matter. With 4 stripes, the first six threads get 0, 1,
    // 2, 3, 0, 1.
    thread_local const unsigned stripe = g_nextStripe.fetch_add(1, std::memory_order_relaxed);
    return stripe % stripes;
}

} // namespace

TaskForwarders::Use::Use(const TaskForwarders& forwarders)
    : m_readers(forwarders.m_stripes[stripeOfThisThread(kStripes)].readers)
{
    // Counted before the manager is read, both in one order with Attach's and Detach's store and
    // their reading of the counts: a call that read a manager is seen by their wait.
    m_readers.fetch_add(1, std::memory_order_seq_cst);
    // Read once and kept, so the test for null and the call after it see the same manager even if
    // Replace runs between them.
    m_manager = forwarders.m_manager.load(std::memory_order_seq_cst);
}

TaskForwarders::Use::~Use()
{
    // The release pairs with Replace's load of the count: when that reads zero, everything the
    // call did with the manager has happened before Replace returns.
    m_readers.fetch_sub(1, std::memory_order_release);
}

void TaskForwarders::Attach(CTaskManager* manager)
{
    Replace(manager);
    if (!manager)
        return;
    // Taken only after the wait in Replace: a call already counted that goes on to begin or end a
    // series change needs this mutex, and holding it during the wait would block both sides for
    // good.
    const std::lock_guard open(m_openMutex);
    std::vector<std::pair<long, long>> changes;
    // A change opened several times is listed as often: a count of 2 for (7, 3) gives two pairs
    // (7, 3), each to be closed by its own end.
    for (const auto& [change, count] : m_openChanges)
        changes.insert(changes.end(), static_cast<std::size_t>(count), change);
    manager->RestoreOpenChanges(changes, m_openSuspensions);
}

void TaskForwarders::Detach()
{
    Replace(nullptr);
}

// Must not be reached from inside a forwarded call, since that thread's own count would never fall
// to zero and the wait would not end.
void TaskForwarders::Replace(CTaskManager* manager)
{
    const std::lock_guard guard(m_replaceMutex);
    // Stored before the counts are read. A call that enters stripe 0 after the loop has passed it
    // is missed by the wait, but it can only read the new pointer.
    m_manager.store(manager, std::memory_order_seq_cst);
    for (const Stripe& stripe : m_stripes)
        while (stripe.readers.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
}

foundation::TaskHandle TaskForwarders::AddTask(foundation::TaskHandle parent, int kind, const std::string& name,
                                               int steps)
{
    const Use use(*this);
    return use.Manager() ? use.Manager()->AddTask(toId(parent), kind, name, steps) : 0;
}

foundation::TaskHandle TaskForwarders::AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId,
                                                     int steps, const std::string& name)
{
    const Use use(*this);
    return use.Manager() ? use.Manager()->AddSeriesTask(toId(parent), kind, static_cast<long>(dataId), steps, name) : 0;
}

foundation::TaskHandle TaskForwarders::AddGroupTask(foundation::TaskHandle parent, int kind, long long groupId,
                                                    int steps, const std::string& name)
{
    const Use use(*this);
    return use.Manager() ? use.Manager()->AddGroupTask(toId(parent), kind, static_cast<long>(groupId), steps, name) : 0;
}

// The last argument is ignored. The portfolio must really point to a CUDBDatabase, as the cast
// from void* checks nothing.
foundation::TaskHandle TaskForwarders::AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool)
{
    // The batch flag of the storage layer is the count-only-when-overflowing flag; the field's own
    // ranking stands (no rank before the tail) and a running task of the field restarts.
    const Use use(*this);
    return use.Manager() ? use.Manager()->AddFieldProcessingTask(
                               static_cast<long>(fieldId), static_cast<CUDBDatabase*>(portfolio), false, batch, false)
                         : 0;
}

foundation::TaskHandle TaskForwarders::AddFieldTask(foundation::TaskHandle parent, int kind, long long fieldId,
                                                    int steps)
{
    const Use use(*this);
    return use.Manager() ? use.Manager()->AddFieldTask(toId(parent), kind, static_cast<long>(fieldId), steps, 0) : 0;
}

// Progress reported without a manager is dropped; Attach does not replay it.
void TaskForwarders::AdvanceTaskProgress(foundation::TaskHandle task, int steps)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->AdvanceTaskProgress(toId(task), steps);
}

void TaskForwarders::CompleteTask(foundation::TaskHandle task, bool failed)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->CompleteTask(toId(task), failed);
}

void TaskForwarders::SetTaskStepCount(foundation::TaskHandle task, long long steps)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->SetTaskStepCount(toId(task), static_cast<int>(steps));
}

void TaskForwarders::BeginTaskPass(foundation::TaskHandle task, long long steps)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->BeginTaskPass(toId(task), static_cast<int>(steps));
}

void TaskForwarders::SetTaskProgressTarget(foundation::TaskHandle task, int count)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->SetTaskProgressTarget(toId(task), count);
}

void TaskForwarders::SetTaskProgressPercent(foundation::TaskHandle task, int percent)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->SetTaskProgressPercent(toId(task), percent);
}

// Only the iteration and its count can be given this way; the other four arguments are always
// zero.
void TaskForwarders::SetTaskIterationInfo(foundation::TaskHandle task, int iteration, int count)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->SetTaskIterationInfo(toId(task), iteration, count, 0, 0, 0, 0);
}

void TaskForwarders::AddTaskLearningCurvePoint(foundation::TaskHandle task, double first, double second, double third)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->AddTaskLearningCurvePoint(toId(task), first, second, third);
}

bool TaskForwarders::IsTaskStopRequested(foundation::TaskHandle task) const
{
    if (task == 0)
        return false; // work without a task (a repair while the managers are stopped) is never stopped
    const Use use(*this);
    // Without a manager the answer is to stop, so work that polls with a nonzero handle ends
    // instead of running on after Detach.
    return use.Manager() ? use.Manager()->ShouldStopCurrentPass(toId(task)) : true;
}

bool TaskForwarders::ShouldTaskStop(foundation::TaskHandle task, bool ask) const
{
    if (task == 0)
        return false;
    const Use use(*this);
    return use.Manager() ? use.Manager()->IsTaskCancelled(toId(task), ask) : true;
}

bool TaskForwarders::IsCurrentTask(foundation::TaskHandle task) const
{
    const Use use(*this);
    // With no manager to ask, every handle counts as current, 0 included.
    return use.Manager() ? use.Manager()->GetTask(toId(task)) != nullptr : true;
}

void TaskForwarders::DisableTaskCancel(foundation::TaskHandle task)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->DisableTaskCancel(toId(task));
}

void TaskForwarders::RequestTaskRestart(foundation::TaskHandle task)
{
    const Use use(*this);
    if (use.Manager() && task != 0)
        use.Manager()->RequestTaskRestart(toId(task));
}

void TaskForwarders::AddTaskOpenSeries(foundation::TaskHandle task, long long dataId)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->AddTaskOpenSeries(toId(task), static_cast<long>(dataId));
}

void TaskForwarders::RemoveTaskOpenSeries(foundation::TaskHandle task, long long dataId)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->RemoveTaskOpenSeries(toId(task), static_cast<long>(dataId));
}

// A notice that arrives while no manager is attached is not kept for the next one.
void TaskForwarders::ForwardSeriesChanged(const foundation::SeriesNotice& notice)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->NotifySeriesChanged(notice);
}

void TaskForwarders::ForwardFieldChanged(const foundation::FieldNotice& notice)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->NotifyFieldChanged(notice);
}

bool TaskForwarders::HasTaskForField(long long fieldId) const
{
    const Use use(*this);
    return use.Manager() && use.Manager()->HasTaskForField(static_cast<long>(fieldId));
}

void TaskForwarders::BeginSeriesChange(long long dataId, long long groupId, bool flag)
{
    // Held across the manager's call too, so the manager sees begins and ends in the order in
    // which they were recorded, and Attach cannot copy the counts halfway through.
    const std::lock_guard open(m_openMutex);
    ++m_openChanges[{static_cast<long>(dataId), static_cast<long>(groupId)}];
    const Use use(*this);
    if (use.Manager())
        use.Manager()->BeginSeriesChange(static_cast<long>(dataId), static_cast<long>(groupId), flag);
}

void TaskForwarders::EndSeriesChange(long long dataId, long long groupId)
{
    const std::lock_guard open(m_openMutex);
    const std::pair<long, long> change{static_cast<long>(dataId), static_cast<long>(groupId)};
    // The count drops only when the change is found, and the entry goes with its last end: 2
    // becomes 1 and stays, 1 becomes 0 and is erased. An end without a recorded begin leaves the
    // map alone but is still forwarded.
    if (const auto it = m_openChanges.find(change); it != m_openChanges.end() && --it->second == 0)
        m_openChanges.erase(it);
    const Use use(*this);
    if (use.Manager())
        use.Manager()->EndSeriesChange(static_cast<long>(dataId), static_cast<long>(groupId));
}

void TaskForwarders::SuspendTaskManager()
{
    const std::lock_guard open(m_openMutex);
    // Counted even without a manager, so that one attached later starts with the suspensions still
    // open.
    ++m_openSuspensions;
    const Use use(*this);
    if (use.Manager())
        use.Manager()->Suspend(false);
}

void TaskForwarders::ResumeTaskManager()
{
    const std::lock_guard open(m_openMutex);
    // A resume without a recorded suspension leaves the count at zero; a negative one would
    // swallow a later suspension.
    if (m_openSuspensions > 0)
        --m_openSuspensions;
    const Use use(*this);
    if (use.Manager())
        use.Manager()->Resume();
}

void TaskForwarders::ForwardPendingUpdates()
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->QueueNextPendingUpdates();
}

void TaskForwarders::ForwardFieldUpdatesTried(const std::vector<long>& fieldIds)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->OnFieldUpdatesTried(fieldIds);
}

void TaskForwarders::ForwardProcessingState(int changeCode)
{
    const Use use(*this);
    if (use.Manager())
        use.Manager()->OnProcessingStateChange(changeCode);
}

} // namespace processing

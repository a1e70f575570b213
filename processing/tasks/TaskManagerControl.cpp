// Cancel and stop tests, starting and stopping processing, suspension and the end of all
// processing; and the requests that carry work to the main thread.

#include "processing/tasks/TaskManager.h"

#include "engine/functions/FunctionPtrList.h"
#include "foundation/AppServices.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskWorker.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace processing {

namespace {

constexpr int kLockStreaming = 9;
constexpr int kLockSlots = 10;
constexpr int kLockOrder = 11;
constexpr int kLockNotifications = 13;
constexpr int kLockCounters = 20;
constexpr int kStateStarted = 7;
constexpr int kStateStopped = 8;
using foundation::kSourceException;
constexpr int kTypeError = 0;
// Age in seconds at which an unanswered request counts as lost, so that PostRequest may post it
// again.
constexpr double kRequestTimeoutSeconds = 60.0;
constexpr int kLoopReportEvery = 10;
constexpr int kNoLockHeld = 21;
const char* const kStartedSetting = "Task Manager Started";

} // namespace

// The step must be above zero: CancelAllThreads lengthens its sleep by it each round and gives up
// only once the sleep passes the limit.
void CTaskManager::SetCancelWait(int stepMilliseconds, int limitMilliseconds)
{
    m_cancelWaitStepMs = stepMilliseconds;
    m_cancelWaitLimitMs = limitMilliseconds;
}

void CTaskManager::PublishStartedSetting()
{
    m_host.PublishSetting(kStartedSetting, m_stopped ? "False" : "True");
}

// Id 0 stands for work without a task and is never cancelled. An id that no longer finds a task
// counts as cancelled, so work whose task was removed ends at its next check.
bool CTaskManager::IsTaskCancelled(int id, bool pauseWhileAsking)
{
    if (id == 0)
        return false;
    const TaskRef task = GetTask(id);
    if (!task || task->CheckCancel(pauseWhileAsking))
        return true;
    if (task->IsProcessingTask() && m_stopped)
        return true;
    // DeleteAllThreads sets this flag. From then on tasks of every kind are cancelled, not just
    // processing tasks; those under the root kLastProgressId are spared and can still report.
    if (m_disabled)
        return task->GetRoot()->GetId() != kLastProgressId;
    return false;
}

bool CTaskManager::ShouldStopCurrentPass(int id)
{
    if (id == 0)
        return false;
    const TaskRef task = GetTask(id);
    // Unlike IsTaskCancelled, a disabled manager stops passes here whatever the task's root is.
    if (!task || task->ShouldStopPass() || m_disabled)
        return true;
    return task->IsProcessingTask() && m_stopped;
}

bool CTaskManager::ShouldStopAllPasses(int id)
{
    if (id == 0)
        return false;
    const TaskRef task = GetTask(id);
    if (!task || task->ShouldStopAllPasses() || m_disabled)
        return true;
    return task->IsProcessingTask() && m_stopped;
}

void CTaskManager::AttachWindow(bool startStopped)
{
    ClearStopLeftovers();
    m_disabled = false;
    // A stop remembered by DeleteAllThreads outlives the detach once: after DeleteAllThreads with
    // rememberStop on a stopped manager, AttachWindow(false) comes up stopped, and the next
    // AttachWindow(false) comes up running unless the stop was remembered again.
    m_stopped = startStopped || m_rememberedStop;
    m_rememberedStop = false;
    PublishStartedSetting();
    if (const auto display = m_display.Enter()) {
        display->RefreshTaskList();
        display->UpdateStatusText();
    }
}

// A stop of the managers removes every task, but a worker slot can outlast it and hold its
// series back for good; the start hands each back. Series changes and suspensions are restored by
// the services' Attach.
void CTaskManager::ClearStopLeftovers()
{
    // A slot whose thread reported while the managers were stopped, its message not handled then.
    CollectFinishedWorkers();
    // A slot whose removed task's thread never reported after the stop's cancel wait.
    GiveUpRemovedSlots();
}

void CTaskManager::StampBatch()
{
    // Zero marks a batch that was stamped with no processing tasks present.
    m_batchStart = m_processingCount > 0 ? foundation::DateTime::Now().Value() : 0.0;
    m_tasksDone = 0;
    m_streamingAtBatchStart = false;
}

bool CTaskManager::StartProcessing()
{
    if (m_disabled)
        return false;
    StampBatch();
    // Cleared before the pending tasks start, because IsTaskCancelled reports processing tasks as
    // cancelled while it is set.
    m_stopped = false;
    PublishStartedSetting();
    StartPendingTasks();
    if (const auto display = m_display.Enter()) {
        display->RefreshTaskList();
        display->UpdateStatusText();
        if (m_processingCount > 0)
            display->ShowProcessingDetails();
    }
    m_host.SetProcessingState(kStateStarted);
    return true;
}

bool CTaskManager::StopProcessing()
{
    DeleteStreamingRecords();
    // Set before the wait: running processing tasks then see the stop in their own checks, and
    // CancelAllThreads refuses a call from another thread while processing is not stopped.
    m_stopped = true;
    const bool ended = CancelAllThreads(true);
    if (ended) {
        DropSlotDatabases();
        CloseSlotThreads();
        if (const auto display = m_display.Enter()) {
            display->RefreshTaskList();
            display->UpdateStatusText();
            display->CloseTaskDetailDialog(0);
        }
    } else {
        // Some worker outlasted the wait, so processing counts as running again; the setting is
        // published after this point to show the outcome and not the attempt.
        m_stopped = false;
    }
    PublishStartedSetting();
    m_host.SetProcessingState(kStateStopped);
    return ended;
}

// Returns true when no worker slot holds a live task. Without wait it makes a single round of
// cancel requests and returns false if there was anything to cancel.
bool CTaskManager::CancelAllThreads(bool wait)
{
    if (!m_host.IsMainThread() && !m_stopped) {
        AddDiagnostic("Task Manager CancelAllThreads called with processing not stopped.");
        return false;
    }
    bool busy = false;
    bool timedOut = false;
    // The sleep grows by one step per round, and the limit applies to the length of one sleep, not
    // to the total. With a step of 100 and a limit of 500 it sleeps 0, 100, 200, 300, 400 and 500
    // ms, 1500 in total, and times out when the sleep reaches 600.
    for (int sleep = 0;; sleep += m_cancelWaitStepMs) {
        std::vector<TaskRef> running;
        if (Lock(kLockSlots)) {
            for (const auto& w : m_workers) {
                CTask* t = w ? w->GetTask() : nullptr;
                // Exiting and removed tasks no longer count as running, so a slot that still holds
                // one does not prolong the wait.
                if (t && t->GetState() != kTaskExiting && t->GetState() != kTaskRemoved)
                    running.emplace_back(t);
            }
            Unlock(kLockSlots);
        }
        busy = !running.empty();
        // Requested after the slot lock is released, through the references gathered under it, and
        // repeated each round so that tasks which entered a slot meanwhile are reached too.
        for (const TaskRef& t : running)
            t->RequestCancel(true);
        if (!busy || !wait)
            break;
        if (sleep > m_cancelWaitLimitMs) {
            timedOut = true;
            break;
        }
        // Keeps the main thread's requests moving while it waits here; otherwise work posted to it
        // would stand still for the whole wait.
        if (m_host.IsMainThread())
            m_host.PumpMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    }
    if (timedOut && busy)
        AddDiagnostic("Task Manager CancelAllThreads timed out waiting for threads.");
    return !busy;
}

// The order matters: the stop flags are set first, then workers are cancelled and collected, and
// only then are connections, slot threads, tasks and records dropped. False means that the cancel
// wait timed out or a worker was still counted; the teardown runs to its end all the same. With
// noWait neither the wait nor the final display refresh takes place.
bool CTaskManager::DeleteAllThreads(int parentTaskId, bool rememberStop, bool noWait)
{
    constexpr int kShutdownSteps = 2;
    const int child = parentTaskId != 0 ? AddTask(parentTaskId, kKindShuttingDown, "Task Manager", kShutdownSteps) : 0;
    // Must be read before the next assignment, which would make every shutdown look like a stop to
    // be remembered.
    if (rememberStop && m_stopped)
        m_rememberedStop = true;
    m_stopped = true;
    PublishStartedSetting();
    m_disabled = true;
    if (const auto display = m_display.Enter())
        display->CloseTaskDetailDialog(0);
    if (Lock(kLockNotifications)) {
        m_notifications.clear();
        Unlock(kLockNotifications);
    }
    bool ok = true;
    if (!noWait && !CancelAllThreads(true)) {
        AddDiagnostic("BWMode: Failed called to CancelAllThreads().");
        ok = false;
    }
    if (!CollectFinishedWorkers()) {
        AddDiagnostic("BWMode: Thread count still set at end of DeleteAllThreads().");
        ok = false;
    }
    // A worker still running drops its connection itself: the slots take none while disabled.
    DropSlotDatabases();
    CloseSlotThreads();
    AdvanceTaskProgress(child, 1);
    RemoveAllTasks(parentTaskId);
    if (Lock(kLockOrder)) {
        m_orderHead = nullptr;
        m_orderTail = nullptr;
        Unlock(kLockOrder);
    }
    DeleteStreamingRecords();
    // Kept when a worker may still be running, since it could be using a cached function.
    if (ok)
        engine::StreamingFunctionCache().clear();
    if (!noWait)
        if (const auto display = m_display.Enter()) {
            display->RefreshTaskList();
            display->UpdateStatusText();
        }
    if (child != 0) {
        AdvanceTaskProgress(child, 1);
        CompleteTask(child);
    }
    return ok;
}

void CTaskManager::Suspend(bool showDetailsAfterwards)
{
    int count = 0;
    if (Lock(kLockCounters)) {
        count = ++m_suspendCount;
        Unlock(kLockCounters);
    }
    // Suspensions nest; only the step from 0 to 1 reports a change. A failed lock leaves the count
    // at 0 and skips this too.
    if (count == 1) {
        PostStatusUpdate(0);
        if (showDetailsAfterwards && m_processingCount == 0)
            m_detailsDeferred = true;
    }
}

void CTaskManager::Resume()
{
    // Starts at 1 so that a failed lock reads as still suspended and the function returns below.
    int count = 1;
    if (Lock(kLockCounters)) {
        // A Resume without a matching Suspend leaves the count at 0 and still posts both requests.
        if (m_suspendCount > 0)
            --m_suspendCount;
        count = m_suspendCount;
        Unlock(kLockCounters);
    }
    if (count != 0)
        return;
    PostStatusUpdate(0);
    PostStartPending();
    if (m_detailsDeferred) {
        if (m_processingCount > 0 && !m_stopped && m_host.IsWelcomeDialogOpen())
            return; // kept for ShowDeferredDetails
        if (m_processingCount > 0 && !m_stopped)
            if (const auto display = m_display.Enter())
                display->ShowProcessingDetails();
        m_detailsDeferred = false;
    }
}

void CTaskManager::ShowDeferredDetails()
{
    if (m_detailsDeferred && m_suspendCount == 0) {
        if (!m_host.IsWelcomeDialogOpen() && m_processingCount > 0 && !m_stopped)
            if (const auto display = m_display.Enter())
                display->ShowProcessingDetails();
        // Dropped even if nothing was shown, so one suspension leads to at most one late display.
        m_detailsDeferred = false;
    }
}

bool CTaskManager::CloseAllTaskDetailDialogs()
{
    // Attempts 0 to 20 sleep 0, 100, up to 2000 ms, about 21 seconds in total before giving up. A
    // display that is already gone counts as closed.
    constexpr int kAttempts = 21;
    constexpr int kStepMs = 100;
    constexpr int kLongestMs = 2000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Held per attempt: the pump below may run the windows' own uninstall.
        {
            const auto display = m_display.Enter();
            if (!display || display->CloseAllDetailDialogs())
                return true;
        }
        if (m_host.IsMainThread())
            m_host.PumpMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt * kStepMs, kLongestMs)));
    }
    return false;
}

// ---- main-thread requests ----

bool CTaskManager::PostRequest(RequestRecord& record, const char* timedOut, const char* loop,
                               std::function<void()> work)
{
    // One record per kind of request merges repeated calls: while it is pending, further calls
    // post nothing and return false until the handler clears it or it times out.
    if (m_host.IsStoppingManagers())
        return false;
    const foundation::DateTime now = foundation::DateTime::Now();
    bool lost = false;
    int count = 0;
    {
        // Released before the messages and Post, because the posted handlers lock this mutex
        // themselves.
        std::lock_guard guard(m_requestMutex);
        if (record.pending) {
            // Times differ in days. The tiny addend lifts a result such as 59.999997, left by
            // floating-point error, to 60 before the cast cuts it off.
            const auto seconds = static_cast<long long>((now - record.posted) * 86400.0 + 5.787037037037037e-6);
            if (seconds < kRequestTimeoutSeconds)
                return false;
            record.pending = false;
            lost = true;
        }
        record.pending = true;
        record.posted = now;
        count = ++record.count;
    }
    if (lost)
        AddDiagnostic(timedOut);
    if (m_host.HasMainFrame())
        Post(std::move(work));
    // The count grows until a handler clears it, so ten posts in a row without a useful turn give
    // one report, ending in "(10)".
    if (count % kLoopReportEvery == 0) {
        std::string text = std::string(loop) + std::to_string(count) + ")";
        const int held = m_host.GetHeldGlobalLock();
        if (held != kNoLockHeld)
            text += " - Holding Lock #" + std::to_string(held);
        m_host.AddMessage(kSourceException, text, kTypeError, 0);
    }
    return true;
}

// The count is kept when the handler could not do its work and will post again; that is how a post
// loop becomes visible.
void CTaskManager::ClearRequest(RequestRecord& record, bool resetCount)
{
    std::lock_guard guard(m_requestMutex);
    record.pending = false;
    if (resetCount)
        record.count = 0;
}

void CTaskManager::PostStartPending()
{
    PostRequest(m_startPendingRequest, "Task Manager in Post Loop for Processing Timed Out",
                "Task Manager in Post Loop for Processing (", [this] { OnStartPendingTasks(); });
}

void CTaskManager::PostStatusUpdate(int taskId)
{
    PostRequest(m_statusRequest, "Task Manager in Post Loop for Status Timed Out",
                "Task Manager in Post Loop for Status (", [this, taskId] { OnUpdateStatus(taskId); });
}

void CTaskManager::PostNotifyComplete()
{
    PostRequest(m_notifyCompleteRequest, "Task Manager in Post Loop for Notify Complete",
                "Task Manager in Post Loop for Notify Complete (", [this] { QueueNextPendingUpdates(); });
}

void CTaskManager::OnStartPendingTasks()
{
    const bool here = m_host.IsMainThread() && !m_host.HoldsAnyGlobalLock();
    // Cleared before the repost below, which would otherwise find its own record pending and be
    // refused. The work waits for a turn on the main thread with no global lock held.
    ClearRequest(m_startPendingRequest, here);
    if (here) {
        StartPendingTasks();
    } else {
        PostStartPending();
    }
}

void CTaskManager::OnUpdateStatus(int taskId)
{
    const bool here = m_host.IsMainThread() && !m_host.HoldsAnyGlobalLock();
    if (taskId == 0 || here) {
        std::lock_guard guard(m_requestMutex);
        if (taskId == 0)
            m_statusRequest.pending = false;
        if (here)
            m_statusRequest.count = 0;
    }
    if (!here) {
        PostStatusUpdate(taskId);
        return;
    }
    const auto display = m_display.Enter();
    if (!display)
        return;
    if (taskId != 0) {
        if (const TaskRef t = GetTask(taskId))
            display->UpdateTaskRow(*t);
        return;
    }
    display->RefreshTaskList();
    display->UpdateStatusText();
}

// Destroys the records that FindStreamingRecord hands out as plain pointers, which is why those
// are used only under this lock.
void CTaskManager::DeleteStreamingRecords()
{
    if (Lock(kLockStreaming)) {
        m_streamingRecords.clear();
        Unlock(kLockStreaming);
    }
}

} // namespace processing

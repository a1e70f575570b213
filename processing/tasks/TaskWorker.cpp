/*
 * Runs the tasks of a worker slot on a detached thread that is reused from one task to the next.
 * CTaskWorker::Start fills the shared WorkerLink and passes it to CWorkerSlotThread::Run, which
 * hands it to the slot's thread or starts a new one. ThreadBody runs TaskThreadProc for one link
 * after another and sleeps in between. The slot's mutex is taken before a thread's own mutex,
 * never the other way round.
 */
#include "processing/tasks/TaskWorker.h"

#include "platform/WaitTally.h"
#include "processing/ThreadPriority.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <system_error>
#include <thread>
#include <utility>

namespace processing {

CWorkerSlotThread::CWorkerSlotThread() = default;

CWorkerSlotThread::~CWorkerSlotThread()
{
    Close();
}

void CWorkerSlotThread::Close()
{
    const std::lock_guard guard(m_mutex);
    CloseLocked();
}

void CWorkerSlotThread::CloseLocked()
{
    const std::shared_ptr<Thread> thread = std::exchange(m_thread, nullptr);
    if (!thread)
        return;
    {
        const std::lock_guard guard(thread->mutex);
        thread->closed = true;
    }
    thread->wake.notify_all();
}

bool CWorkerSlotThread::Run(const std::shared_ptr<WorkerLink>& link)
{
    const std::lock_guard slot(m_mutex);
    if (m_thread) {
        const std::lock_guard guard(m_thread->mutex);
        // The slot's thread takes the task when it waits, or when its task's work is over and it
        // is only reporting that.
        if (!m_thread->next && (m_thread->waiting || (m_thread->current && m_thread->current->workDone.load()))) {
            m_thread->next = link;
            m_thread->wake.notify_all();
            return true;
        }
    }
    // No thread, or one still inside its task: the task gets a new thread, and the old one ends
    // after its task.
    CloseLocked();
    auto thread = std::make_shared<Thread>();
    thread->current = link;
    try {
        // If this throws, m_thread is still null from CloseLocked, so the next Run tries a new
        // thread.
        std::thread(ThreadBody, thread, link).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_thread = std::move(thread);
    return true;
}

void CWorkerSlotThread::ThreadBody(std::shared_ptr<Thread> thread, std::shared_ptr<WorkerLink> link)
{
    LowerCurrentThreadPriority();
    while (link) {
        CTaskManager::TaskThreadProc(link);
        link.reset();
        const platform::WaitTimer idle(platform::WaitKind::kNextTask);
        std::unique_lock lock(thread->mutex);
        thread->current.reset();
        thread->waiting = true;
        thread->wake.wait(lock, [&] { return thread->next || thread->closed; });
        thread->waiting = false;
        // A task handed over before the close still runs; the loop ends only when there is no next
        // one.
        link = std::exchange(thread->next, nullptr);
        thread->current = link;
    }
}

CTaskWorker::CTaskWorker(CTaskManager& manager, TaskHost& host) : m_link(std::make_shared<WorkerLink>())
{
    m_link->manager = &manager;
    m_link->host = &host;
}

CTaskWorker::~CTaskWorker() = default;

bool CTaskWorker::Start(CTask* task, CWorkerSlotThread& thread)
{
    // A worker can be started once: m_ready stays false even after a failed attempt.
    if (m_task || m_started || !m_ready)
        return false;
    m_task = TaskRef(task);
    m_link->task = m_task;
    // State and result are set before the thread can see the task, because TaskThreadProc
    // processes only a running one.
    task->MarkRunning();
    task->SetResult(kResultNone);
    m_ready = false;
    m_link->running = true;
    if (!thread.Run(m_link)) {
        m_link->running = false;
        m_link->task.reset();
        m_task.reset();
        return false;
    }
    m_started = true;
    return true;
}

} // namespace processing

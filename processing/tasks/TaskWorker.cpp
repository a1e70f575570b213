#include "processing/tasks/TaskWorker.h"

#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"
#include "processing/ThreadPriority.h"

#include <system_error>
#include <thread>
#include <utility>

namespace processing {

CWorkerSlotThread::CWorkerSlotThread() : m_state(std::make_shared<State>()) {}

CWorkerSlotThread::~CWorkerSlotThread()
{
    Close();
}

void CWorkerSlotThread::Close()
{
    {
        const std::lock_guard guard(m_state->mutex);
        ++m_state->generation;
        m_state->hasThread = false;
        m_state->waiting = false;
        m_state->current.reset();
        m_state->next.reset();
    }
    m_state->wake.notify_all();
}

bool CWorkerSlotThread::Run(const std::shared_ptr<WorkerLink>& link)
{
    std::uint64_t generation = 0;
    {
        const std::lock_guard guard(m_state->mutex);
        // The slot's thread takes the task when it waits, or when its task's work is over and it
        // is only reporting that.
        if (m_state->hasThread && !m_state->next &&
            (m_state->waiting || (m_state->current && m_state->current->workDone.load()))) {
            m_state->next = link;
            m_state->waiting = false;
            m_state->wake.notify_all();
            return true;
        }
        generation = ++m_state->generation;
        m_state->hasThread = true;
        m_state->waiting = false;
        m_state->current = link;
        m_state->next.reset();
    }
    m_state->wake.notify_all(); // an older thread that waits ends
    try {
        std::thread(ThreadBody, m_state, generation, link).detach();
    } catch (const std::system_error&) {
        const std::lock_guard guard(m_state->mutex);
        if (m_state->generation == generation) {
            m_state->hasThread = false;
            m_state->current.reset();
        }
        return false;
    }
    return true;
}

void CWorkerSlotThread::ThreadBody(std::shared_ptr<State> state, std::uint64_t generation,
                                   std::shared_ptr<WorkerLink> link)
{
    LowerCurrentThreadPriority();
    while (link) {
        CTaskManager::TaskThreadProc(link);
        std::unique_lock lock(state->mutex);
        if (state->generation != generation)
            return;
        state->current.reset();
        link.reset();
        state->waiting = true;
        state->wake.wait(lock, [&] { return state->next || state->generation != generation; });
        if (state->generation != generation)
            return;
        state->waiting = false;
        link = std::exchange(state->next, nullptr);
        state->current = link;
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
    if (m_link->task || m_started || !m_ready)
        return false;
    m_link->task = task;
    task->MarkRunning();
    task->SetResult(kResultNone);
    m_ready = false;
    m_link->running = true;
    if (!thread.Run(m_link)) {
        m_link->running = false;
        return false;
    }
    m_started = true;
    return true;
}

} // namespace processing

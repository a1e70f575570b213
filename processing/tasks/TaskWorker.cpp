#include "processing/tasks/TaskWorker.h"

#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"
#include "processing/ThreadPriority.h"

#include <system_error>
#include <thread>

namespace processing {

CTaskWorker::CTaskWorker(CTaskManager& manager, TaskHost& host) : m_link(std::make_shared<WorkerLink>())
{
    m_link->manager = &manager;
    m_link->host = &host;
}

CTaskWorker::~CTaskWorker() = default;

bool CTaskWorker::Start(CTask* task)
{
    if (m_link->task || m_started || !m_ready)
        return false;
    m_link->task = task;
    task->MarkRunning();
    task->SetResult(kResultNone);
    m_ready = false;
    m_link->running = true;
    try {
        std::thread([link = m_link] {
            LowerCurrentThreadPriority();
            CTaskManager::TaskThreadProc(link);
        }).detach();
    } catch (const std::system_error&) {
        m_link->running = false;
        return false;
    }
    m_started = true;
    return true;
}

} // namespace processing

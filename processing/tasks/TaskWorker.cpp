#include "processing/tasks/TaskWorker.h"

#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace processing {

namespace {

// Below-normal priority: a nice value a little above the process's own.
constexpr int kBelowNormalNiceStep = 5;

void lowerCurrentThreadPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, tid, current + kBelowNormalNiceStep);
}

} // namespace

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
            lowerCurrentThreadPriority();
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

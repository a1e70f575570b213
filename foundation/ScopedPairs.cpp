/*
 * Ties the begin and end calls of the program's services to object lifetimes. Each object keeps
 * what its end call needs, such as the name, series id or task handle given at the start. Where an
 * end can come early, the flag or handle is cleared before the ending call, so a later end, the
 * destructor's included, does nothing.
 */
#include "foundation/ScopedPairs.h"

#include "foundation/AppServices.h"

#include <exception>
#include <utility>

namespace foundation {

UpdateScope::UpdateScope(std::string name) : m_name(std::move(name))
{
    App().BeginUpdate(m_name);
}

UpdateScope::~UpdateScope()
{
    App().EndUpdate(m_name, false);
}

TaskManagerSuspension::TaskManagerSuspension()
{
    App().SuspendTaskManager();
}

TaskManagerSuspension::~TaskManagerSuspension()
{
    App().ResumeTaskManager();
}

DataManagerSuspension::DataManagerSuspension()
{
    App().SuspendDataManager();
}

void DataManagerSuspension::Resume()
{
    if (!m_open)
        return;
    m_open = false;
    App().ResumeDataManager();
}

SeriesChangeScope::SeriesChangeScope(long long dataId, long long groupId, bool stopUsers)
    : m_dataId(dataId), m_groupId(groupId)
{
    App().BeginSeriesChange(m_dataId, m_groupId, stopUsers);
}

SeriesChangeScope::~SeriesChangeScope()
{
    App().EndSeriesChange(m_dataId, m_groupId);
}

// Only answer 0 grants the lock; after any other, Unlock releases nothing.
SeriesWriteLock::SeriesWriteLock(long long dataId) : m_dataId(dataId), m_granted(App().LockSeriesForWrite(dataId) == 0)
{
}

void SeriesWriteLock::Unlock()
{
    if (!m_granted)
        return;
    m_granted = false;
    App().UnlockSeriesForWrite(m_dataId);
}

SeriesDeletionMark::SeriesDeletionMark(long long dataId)
    : m_dataId(dataId), m_answer(App().MarkSeriesDeleted(dataId)), m_marked(m_answer != 1)
{
}

// The source gives up its mark, so only one of the two destructors can take it back.
SeriesDeletionMark::SeriesDeletionMark(SeriesDeletionMark&& other) noexcept
    : m_dataId(other.m_dataId), m_answer(other.m_answer), m_marked(std::exchange(other.m_marked, false))
{
}

SeriesDeletionMark::~SeriesDeletionMark()
{
    if (m_marked)
        App().UnmarkSeriesDeleted(m_dataId);
}

TaskScope::TaskScope(TaskHandle task) : TaskScope(App(), task) {}

TaskScope::TaskScope(TaskService& tasks, TaskHandle task)
    : m_tasks(&tasks), m_task(task), m_exceptions(std::uncaught_exceptions())
{
}

TaskScope::~TaskScope()
{
    // Compares counts because a scope may be built during unwinding: 1 then and 1 now is a normal
    // end, 2 now a failure.
    Complete(std::uncaught_exceptions() > m_exceptions);
}

void TaskScope::Complete(bool failed)
{
    if (m_task != 0)
        m_tasks->CompleteTask(std::exchange(m_task, 0), failed || m_failed);
}

HeldTask& HeldTask::operator=(HeldTask&& other) noexcept
{
    if (this != &other) {
        // The task held so far ends as failed before its handle is overwritten.
        Complete(true);
        m_task = std::exchange(other.m_task, 0);
    }
    return *this;
}

void HeldTask::Complete(bool failed)
{
    if (m_task != 0)
        App().CompleteTask(std::exchange(m_task, 0), failed);
}

} // namespace foundation

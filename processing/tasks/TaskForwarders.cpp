#include "processing/tasks/TaskForwarders.h"

#include "processing/tasks/TaskManager.h"

#include <mutex>

namespace processing {

namespace {

int toId(foundation::TaskHandle task)
{
    return static_cast<int>(task);
}

} // namespace

void TaskForwarders::Attach(CTaskManager* manager)
{
    std::unique_lock lock(m_mutex);
    m_manager = manager;
}

void TaskForwarders::Detach()
{
    std::unique_lock lock(m_mutex);
    m_manager = nullptr;
}

foundation::TaskHandle TaskForwarders::AddTask(foundation::TaskHandle parent, int kind, const std::string& name,
                                               int steps)
{
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->AddTask(toId(parent), kind, name, steps) : 0;
}

foundation::TaskHandle TaskForwarders::AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId,
                                                     int steps, const std::string& name)
{
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->AddSeriesTask(toId(parent), kind, static_cast<long>(dataId), steps, name) : 0;
}

foundation::TaskHandle TaskForwarders::AddGroupTask(foundation::TaskHandle parent, int kind, long long groupId,
                                                    int steps, const std::string& name)
{
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->AddGroupTask(toId(parent), kind, static_cast<long>(groupId), steps, name) : 0;
}

foundation::TaskHandle TaskForwarders::AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool)
{
    // The batch flag of the storage layer is the count-only-when-overflowing flag; the field's own
    // ranking stands (no rank before the tail) and a running task of the field restarts.
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->AddFieldProcessingTask(static_cast<long>(fieldId),
                                                         static_cast<CUDBDatabase*>(portfolio), false, batch, false)
                     : 0;
}

foundation::TaskHandle TaskForwarders::AddFieldTask(foundation::TaskHandle parent, int kind, long long fieldId,
                                                    int steps)
{
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->AddFieldTask(toId(parent), kind, static_cast<long>(fieldId), steps, 0) : 0;
}

void TaskForwarders::AdvanceTaskProgress(foundation::TaskHandle task, int steps)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->AdvanceTaskProgress(toId(task), steps);
}

void TaskForwarders::CompleteTask(foundation::TaskHandle task, bool)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->CompleteTask(toId(task));
}

void TaskForwarders::SetTaskStepCount(foundation::TaskHandle task, long long steps)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->SetTaskStepCount(toId(task), static_cast<int>(steps));
}

void TaskForwarders::SetTaskProgressTarget(foundation::TaskHandle task, int count)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->SetTaskProgressTarget(toId(task), count);
}

void TaskForwarders::SetTaskProgressPercent(foundation::TaskHandle task, int percent)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->SetTaskProgressPercent(toId(task), percent);
}

void TaskForwarders::SetTaskIterationInfo(foundation::TaskHandle task, int iteration, int count)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->SetTaskIterationInfo(toId(task), iteration, count, 0, 0, 0, 0);
}

void TaskForwarders::AddTaskLearningCurvePoint(foundation::TaskHandle task, double first, double second, double third)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->AddTaskLearningCurvePoint(toId(task), first, second, third);
}

bool TaskForwarders::IsTaskStopRequested(foundation::TaskHandle task) const
{
    if (task == 0)
        return false; // work without a task (a repair while the managers are stopped) is never stopped
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->ShouldStopCurrentPass(toId(task)) : true;
}

bool TaskForwarders::ShouldTaskStop(foundation::TaskHandle task, bool ask) const
{
    if (task == 0)
        return false;
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->IsTaskCancelled(toId(task), ask) : true;
}

bool TaskForwarders::IsCurrentTask(foundation::TaskHandle task) const
{
    std::shared_lock lock(m_mutex);
    return m_manager ? m_manager->GetTask(toId(task)) != nullptr : true;
}

void TaskForwarders::DisableTaskCancel(foundation::TaskHandle task)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->DisableTaskCancel(toId(task));
}

void TaskForwarders::AddTaskOpenSeries(foundation::TaskHandle task, long long dataId)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->AddTaskOpenSeries(toId(task), static_cast<long>(dataId));
}

void TaskForwarders::RemoveTaskOpenSeries(foundation::TaskHandle task, long long dataId)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->RemoveTaskOpenSeries(toId(task), static_cast<long>(dataId));
}

void TaskForwarders::NotifySeriesChanged(long long dataId, long long groupId, unsigned changeFlags)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->NotifySeriesChanged(static_cast<long>(dataId), static_cast<long>(groupId), changeFlags);
}

void TaskForwarders::NotifyFieldChanged(long long fieldId, int changeKind)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->NotifyFieldChanged(static_cast<long>(fieldId), static_cast<unsigned>(changeKind));
}

bool TaskForwarders::HasTaskForField(long long fieldId) const
{
    std::shared_lock lock(m_mutex);
    return m_manager && m_manager->HasTaskForField(static_cast<long>(fieldId));
}

void TaskForwarders::BeginSeriesChange(long long dataId, long long groupId, bool flag)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->BeginSeriesChange(static_cast<long>(dataId), static_cast<long>(groupId), flag);
}

void TaskForwarders::EndSeriesChange(long long dataId, long long groupId)
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->EndSeriesChange(static_cast<long>(dataId), static_cast<long>(groupId));
}

void TaskForwarders::SuspendTaskManager()
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->Suspend(false);
}

void TaskForwarders::ResumeTaskManager()
{
    std::shared_lock lock(m_mutex);
    if (m_manager)
        m_manager->Resume();
}

} // namespace processing

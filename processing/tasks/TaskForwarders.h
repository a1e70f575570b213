#pragma once

#include "foundation/AppServices.h"

#include <shared_mutex>
#include <string>

namespace processing {

class CTaskManager;

// What the application's services (foundation::AppServices) forward to the task manager: each
// member has the name and arguments of the AppServices virtual it serves, passes task ids as the
// task handles, and answers as AppServices does without a task manager while none is attached.
// The application attaches the manager after creating it and detaches it before deleting it;
// Detach waits for calls in progress, so no caller reaches a deleted manager.
class TaskForwarders {
public:
    void Attach(CTaskManager* manager);
    void Detach();
    CTaskManager* Manager() const { return m_manager; }

    foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string& name, int steps);
    foundation::TaskHandle AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId, int steps,
                                         const std::string& name);
    foundation::TaskHandle AddGroupTask(foundation::TaskHandle parent, int kind, long long groupId, int steps,
                                        const std::string& name);
    foundation::TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag);
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle parent, int kind, long long fieldId, int steps);
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps);
    void CompleteTask(foundation::TaskHandle task, bool failed);
    void SetTaskStepCount(foundation::TaskHandle task, long long steps);
    void SetTaskProgressTarget(foundation::TaskHandle task, int count);
    void SetTaskProgressPercent(foundation::TaskHandle task, int percent);
    void SetTaskIterationInfo(foundation::TaskHandle task, int iteration, int count);
    void AddTaskLearningCurvePoint(foundation::TaskHandle task, double first, double second, double third);
    bool IsTaskStopRequested(foundation::TaskHandle task) const;
    bool ShouldTaskStop(foundation::TaskHandle task, bool ask) const;
    bool IsCurrentTask(foundation::TaskHandle task) const;
    void DisableTaskCancel(foundation::TaskHandle task);
    void AddTaskOpenSeries(foundation::TaskHandle task, long long dataId);
    void RemoveTaskOpenSeries(foundation::TaskHandle task, long long dataId);
    void NotifySeriesChanged(long long dataId, long long groupId, unsigned changeFlags);
    void NotifyFieldChanged(long long fieldId, int changeKind);
    bool HasTaskForField(long long fieldId) const;
    void BeginSeriesChange(long long dataId, long long groupId, bool flag);
    void EndSeriesChange(long long dataId, long long groupId);
    void SuspendTaskManager();
    void ResumeTaskManager();

private:
    mutable std::shared_mutex m_mutex;
    CTaskManager* m_manager = nullptr;
};

} // namespace processing

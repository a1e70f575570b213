#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// Opaque handle of an entry of the current-tasks list; 0 means "no task".
using TaskHandle = std::intptr_t;

// The current-tasks list and the task manager behind it: tasks and their progress, the stops they
// are asked for, and the pauses a series change or a caller asks of the manager. Headless: no task
// manager, so no tasks, no stops and nothing to pause.
class TaskService {
public:
    virtual ~TaskService() = default;

    virtual TaskHandle AddTask(TaskHandle parent, int kind, const std::string& name, int steps);
    virtual TaskHandle AddSeriesTask(TaskHandle parent, int kind, long long dataId, int steps, const std::string& name);
    virtual TaskHandle AddGroupTask(TaskHandle parent, int kind, long long groupId, int steps, const std::string& name);
    virtual TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag);
    virtual void AdvanceTaskProgress(TaskHandle task, int steps) { (void)task, (void)steps; }
    virtual void CompleteTask(TaskHandle task, bool failed) { (void)task, (void)failed; }
    // Optimisation progress of a task: its step count, the iteration shown, a learning-curve point
    // (the missing value marks a value not given) and whether the user asked to stop the search.
    virtual void SetTaskStepCount(TaskHandle task, long long steps) { (void)task, (void)steps; }
    // One pass of a multi-pass run begins: the task's progress restarts from 0 of steps.
    virtual void BeginTaskPass(TaskHandle task, long long steps) { SetTaskStepCount(task, steps); }
    // The length of the task's learning curve (its progress target) and its progress in percent
    // of its steps (100 when a search or training ends without using all of them).
    virtual void SetTaskProgressTarget(TaskHandle task, int count) { (void)task, (void)count; }
    virtual void SetTaskProgressPercent(TaskHandle task, int percent) { (void)task, (void)percent; }
    virtual void SetTaskIterationInfo(TaskHandle task, int iteration, int count)
    {
        (void)task, (void)iteration, (void)count;
    }
    virtual void AddTaskLearningCurvePoint(TaskHandle task, double first, double second, double third)
    {
        (void)task, (void)first, (void)second, (void)third;
    }
    virtual bool IsTaskStopRequested(TaskHandle task) const
    {
        (void)task;
        return false;
    }
    // Whether the worker running the task must stop now; ask also counts a stop the task
    // manager wants for its own reasons (a shut-down). Headless: the stop request alone.
    virtual bool ShouldTaskStop(TaskHandle task, bool ask) const
    {
        (void)ask;
        return IsTaskStopRequested(task);
    }
    // Whether the task is still the one the task manager means to run (no task manager: yes).
    virtual bool IsCurrentTask(TaskHandle task) const
    {
        (void)task;
        return true;
    }
    // A progress sub-task of a field's processing (kind 4 a recalculation, 5 one continued from
    // saved state).
    virtual TaskHandle AddFieldTask(TaskHandle parent, int kind, long long fieldId, int steps)
    {
        (void)parent, (void)kind, (void)fieldId, (void)steps;
        return 0;
    }
    virtual void DisableTaskCancel(TaskHandle task) { (void)task; }
    // Asks a task to stop (the task manager restarts a field's processing later).
    virtual void RequestTaskRestart(TaskHandle task) { (void)task; }
    virtual void AddTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }
    virtual void RemoveTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }

    // Whether the task manager holds a task for the field.
    virtual bool HasTaskForField(long long fieldId) const
    {
        (void)fieldId;
        return false;
    }
    // A series being changed pauses the tasks that use it; the task manager can be suspended in
    // nested levels.
    virtual void BeginSeriesChange(long long dataId, long long groupId, bool flag)
    {
        (void)dataId, (void)groupId, (void)flag;
    }
    virtual void EndSeriesChange(long long dataId, long long groupId) { (void)dataId, (void)groupId; }
    virtual void SuspendTaskManager() {}
    virtual void ResumeTaskManager() {}
};

} // namespace foundation

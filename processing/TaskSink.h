/*
 * Gives each task call a default body, so that an adapter overrides only what it serves. An Add
 * call returns a handle, which the caller passes to the progress and stop calls and at the end to
 * CompleteTask. With the defaults that handle is 0, progress goes nowhere and no stop is ever
 * requested, so work runs through to its end. The class holds no state of its own.
 */
#pragma once

#include "foundation/AppServices.h"

#include <string>

namespace processing {

// The task manager as the application services reach it: progress tasks, the questions a worker
// asks of its task, and the pauses of tasks around series changes. The defaults answer as a
// program without a task manager does; the task manager's adapter overrides what it provides.
class TaskSink {
public:
    using TaskHandle = foundation::TaskHandle;
    virtual ~TaskSink() = default;

    virtual TaskHandle AddTask(TaskHandle parent, int kind, const std::string& name, int steps)
    {
        (void)parent, (void)kind, (void)name, (void)steps;
        // Zero stands for no task; callers such as the data manager's shut-down test for it before
        // they complete a task.
        return 0;
    }
    virtual TaskHandle AddSeriesTask(TaskHandle parent, int kind, long long dataId, int steps, const std::string& name)
    {
        (void)parent, (void)kind, (void)dataId, (void)steps, (void)name;
        return 0;
    }
    virtual TaskHandle AddGroupTask(TaskHandle parent, int kind, long long groupId, int steps, const std::string& name)
    {
        (void)parent, (void)kind, (void)groupId, (void)steps, (void)name;
        return 0;
    }
    virtual TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag)
    {
        (void)fieldId, (void)portfolio, (void)batch, (void)flag;
        return 0;
    }
    virtual TaskHandle AddFieldTask(TaskHandle parent, int kind, long long fieldId, int steps)
    {
        (void)parent, (void)kind, (void)fieldId, (void)steps;
        return 0;
    }
    virtual void AdvanceTaskProgress(TaskHandle task, int steps) { (void)task, (void)steps; }
    virtual void CompleteTask(TaskHandle task, bool failed) { (void)task, (void)failed; }
    virtual void SetTaskStepCount(TaskHandle task, long long steps) { (void)task, (void)steps; }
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
    // False lets a worker that polls this finish its work.
    virtual bool IsTaskStopRequested(TaskHandle task) const
    {
        (void)task;
        return false;
    }
    virtual bool ShouldTaskStop(TaskHandle task, bool ask) const
    {
        (void)ask;
        // Goes through the virtual call, so an adapter that overrides only IsTaskStopRequested
        // changes both answers; ask has no effect here.
        return IsTaskStopRequested(task);
    }
    virtual bool IsCurrentTask(TaskHandle task) const
    {
        (void)task;
        // Each handle counts as current, 0 included, so a worker does not take itself for a
        // replaced one.
        return true;
    }
    virtual void DisableTaskCancel(TaskHandle task) { (void)task; }
    virtual void AddTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }
    virtual void RemoveTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }
    virtual bool HasTaskForField(long long fieldId) const
    {
        (void)fieldId;
        return false;
    }
    // Opens a change that EndSeriesChange closes with the same ids; the data manager passes group
    // 0 for a change of one series.
    virtual void BeginSeriesChange(long long dataId, long long groupId, bool stopUsers)
    {
        (void)dataId, (void)groupId, (void)stopUsers;
    }
    virtual void EndSeriesChange(long long dataId, long long groupId) { (void)dataId, (void)groupId; }
    // Nothing is counted here; an override that counts suspensions needs each one matched by a
    // ResumeTaskManager.
    virtual void SuspendTaskManager() {}
    virtual void ResumeTaskManager() {}
    virtual void SetProcessingState(int changeCode) { (void)changeCode; }
};

} // namespace processing

#pragma once

#include "foundation/TaskService.h"

#include <string>

namespace foundation {

// The begins of the program's services that have an end, each as an object whose destructor ends
// it: a refused write (an exception) or an early return can leave none of them half done.

// A named update that holds the data manager off (BeginUpdate ... EndUpdate).
class UpdateScope {
public:
    explicit UpdateScope(std::string name);
    ~UpdateScope();
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    std::string m_name;
};

// One level of the task manager's suspension.
class TaskManagerSuspension {
public:
    TaskManagerSuspension();
    ~TaskManagerSuspension();
    TaskManagerSuspension(const TaskManagerSuspension&) = delete;
    TaskManagerSuspension& operator=(const TaskManagerSuspension&) = delete;
};

// One level of the data manager's suspension; Resume ends it before the scope does.
class DataManagerSuspension {
public:
    DataManagerSuspension();
    ~DataManagerSuspension() { Resume(); }
    DataManagerSuspension(const DataManagerSuspension&) = delete;
    DataManagerSuspension& operator=(const DataManagerSuspension&) = delete;

    void Resume();

private:
    bool m_open = true;
};

// A series being changed: the tasks that use it pause (BeginSeriesChange ... EndSeriesChange).
class SeriesChangeScope {
public:
    SeriesChangeScope(long long dataId, long long groupId, bool stopUsers);
    ~SeriesChangeScope();
    SeriesChangeScope(const SeriesChangeScope&) = delete;
    SeriesChangeScope& operator=(const SeriesChangeScope&) = delete;

private:
    long long m_dataId;
    long long m_groupId;
};

// The data manager's write lock of a series, asked for at once; Granted says whether it was had.
class SeriesWriteLock {
public:
    explicit SeriesWriteLock(long long dataId);
    ~SeriesWriteLock() { Unlock(); }
    SeriesWriteLock(const SeriesWriteLock&) = delete;
    SeriesWriteLock& operator=(const SeriesWriteLock&) = delete;

    bool Granted() const { return m_granted; }
    void Unlock();

private:
    long long m_dataId;
    bool m_granted;
};

// A series marked deleted for a deletion: the mark is taken back unless Keep says the deletion
// happened. Answer is MarkSeriesDeleted's (1: refused, nothing marked).
class SeriesDeletionMark {
public:
    explicit SeriesDeletionMark(long long dataId);
    ~SeriesDeletionMark();
    SeriesDeletionMark(SeriesDeletionMark&& other) noexcept;
    SeriesDeletionMark(const SeriesDeletionMark&) = delete;
    SeriesDeletionMark& operator=(const SeriesDeletionMark&) = delete;
    SeriesDeletionMark& operator=(SeriesDeletionMark&&) = delete;

    int Answer() const { return m_answer; }
    bool Marked() const { return m_marked; }
    void Keep() { m_marked = false; }

private:
    long long m_dataId;
    int m_answer;
    bool m_marked;
};

// A task of the current-tasks list shown for an operation: completed when the scope ends, failed
// when Fail was called (or the scope is left by an exception). Complete ends it earlier, where the
// operation's own end is not the scope's. A task of other services than the installed ones names
// them; handle 0 (no task) completes nothing.
class TaskScope {
public:
    explicit TaskScope(TaskHandle task);
    TaskScope(TaskService& tasks, TaskHandle task);
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    TaskHandle Handle() const { return m_task; }
    operator TaskHandle() const { return m_task; }
    void Fail() { m_failed = true; }
    // Completes the task now, failed when asked (or when Fail was called); the scope's end then
    // does nothing.
    void Complete(bool failed);

private:
    TaskService* m_tasks;
    TaskHandle m_task;
    bool m_failed = false;
    int m_exceptions;
};

// A task that outlives the function that began it (a member, a queue's task that another thread
// ends): completed by Complete, or failed when it is replaced or its holder goes without one.
class HeldTask {
public:
    HeldTask() = default;
    explicit HeldTask(TaskHandle task) : m_task(task) {}
    ~HeldTask() { Complete(true); }
    HeldTask(HeldTask&& other) noexcept : m_task(other.m_task) { other.m_task = 0; }
    HeldTask& operator=(HeldTask&& other) noexcept;
    HeldTask(const HeldTask&) = delete;
    HeldTask& operator=(const HeldTask&) = delete;

    TaskHandle Handle() const { return m_task; }
    operator TaskHandle() const { return m_task; }
    void Complete(bool failed);

private:
    TaskHandle m_task = 0;
};

} // namespace foundation

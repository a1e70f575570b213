#pragma once

#include "processing/tasks/Task.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace processing {

class CTaskManager;
class TaskHost;

// What a worker thread shares with the manager that started it. The manager clears the pointer
// back to itself when it is destroyed while the thread still runs: the thread never reaches a
// destroyed manager, and its own reference keeps its task until it ends.
struct WorkerLink {
    std::mutex mutex;
    CTaskManager* manager = nullptr;  // null once the manager is gone
    TaskHost* host = nullptr;         // outlives every worker thread
    TaskRef task;                     // the thread's reference, set at the start and taken by the thread
    std::atomic<bool> running{false}; // the thread has not finished yet
    // The task's work is over: the thread only reports it and then waits for the slot's next task.
    std::atomic<bool> workDone{false};
    // The thread has let go of its task and told the manager: only then may its slot be collected
    // (and the task requeued) while the thread still runs, unless the task was removed.
    std::atomic<bool> reported{false};
    int slot = 0; // the worker slot the thread runs in
    // The slot's connection left by its previous task (TaskHost::KeepPortfolioDatabase; 0: none),
    // set before the thread starts and taken by it.
    std::uint64_t keptDatabase = 0;
};

// The thread of one worker slot: it runs the slot's tasks one after another and waits between
// them. A new thread for every task cost a field about a sixth more CPU: the allocator gave the
// memory freed at the end of a field back to the system and the next field faulted it in again.
// A slot is given its next task only once its thread has reported the last one; should the slot's
// thread still be inside a task's work all the same (one closed by a stop that did not wait for
// it), the next task gets a new thread and the old one ends after its task.
// The threads are detached and share only this object's state, so they may outlive the manager.
class CWorkerSlotThread {
public:
    CWorkerSlotThread();
    // Ends the waiting thread; a busy one ends after its task.
    ~CWorkerSlotThread();
    CWorkerSlotThread(const CWorkerSlotThread&) = delete;
    CWorkerSlotThread& operator=(const CWorkerSlotThread&) = delete;

    // Runs CTaskManager::TaskThreadProc(link) on the slot's thread (started at below-normal
    // priority when there is none); false when no thread could be started.
    bool Run(const std::shared_ptr<WorkerLink>& link);
    // Ends the waiting thread (a busy one after its task); the next Run starts a new one.
    void Close();

private:
    // One thread and what it shares with the slot. A task handed to it always runs on it, also
    // when the slot has closed it or moved on to a new thread meanwhile.
    struct Thread {
        std::mutex mutex;
        std::condition_variable wake;
        bool closed = false;                 // it ends once it has nothing to run
        bool waiting = false;                // it waits for a task
        std::shared_ptr<WorkerLink> current; // the task it runs
        std::shared_ptr<WorkerLink> next;    // the task it runs next
    };
    static void ThreadBody(std::shared_ptr<Thread> thread, std::shared_ptr<WorkerLink> link);
    void CloseLocked();

    std::mutex m_mutex;
    std::shared_ptr<Thread> m_thread; // the slot's thread (null: none), under m_mutex
};

// One busy worker slot: the thread running one processing task.
class CTaskWorker {
public:
    CTaskWorker(CTaskManager& manager, TaskHost& host);
    ~CTaskWorker();
    CTaskWorker(const CTaskWorker&) = delete;
    CTaskWorker& operator=(const CTaskWorker&) = delete;

    // Runs the task on the slot's thread; false when refused or when no thread could start.
    bool Start(CTask* task, CWorkerSlotThread& thread);
    // The slot's task (the slot holds it for as long as the worker is there).
    CTask* GetTask() const { return m_task.get(); }
    const TaskRef& GetTaskRef() const { return m_task; }
    bool IsReady() const { return m_ready; }
    bool IsThreadRunning() const { return m_link->running.load(); }
    const std::shared_ptr<WorkerLink>& GetLink() const { return m_link; }

private:
    std::shared_ptr<WorkerLink> m_link;
    TaskRef m_task; // the slot's reference
    bool m_started = false;
    bool m_ready = true;
};

} // namespace processing

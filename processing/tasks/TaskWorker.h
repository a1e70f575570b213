#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace processing {

class CTask;
class CTaskManager;
class TaskHost;

// What a worker thread shares with the manager that started it. The manager clears the pointer
// back to itself when it is destroyed while the thread still runs and hands the thread its task,
// which the thread then frees when it ends: the task record always outlives its thread and the
// thread never reaches a destroyed manager.
struct WorkerLink {
    std::mutex mutex;
    CTaskManager* manager = nullptr;  // null once the manager is gone
    TaskHost* host = nullptr;         // outlives every worker thread
    CTask* task = nullptr;            // the task the thread runs (not owned while the manager lives)
    std::unique_ptr<CTask> orphan;    // the task, once the manager is gone
    std::atomic<bool> running{false}; // the thread has not finished yet
    int slot = 0;                     // the worker slot the thread runs in
    // The slot's connection left by its previous task (TaskHost::KeepPortfolioDatabase; 0: none),
    // set before the thread starts and taken by it.
    std::uint64_t keptDatabase = 0;
};

// One busy worker slot: the thread running one processing task.
class CTaskWorker {
public:
    CTaskWorker(CTaskManager& manager, TaskHost& host);
    ~CTaskWorker();
    CTaskWorker(const CTaskWorker&) = delete;
    CTaskWorker& operator=(const CTaskWorker&) = delete;

    // Starts the thread at below-normal priority; false when refused or when it could not start.
    bool Start(CTask* task);
    CTask* GetTask() const { return m_link->task; }
    bool IsReady() const { return m_ready; }
    bool IsThreadRunning() const { return m_link->running.load(); }
    const std::shared_ptr<WorkerLink>& GetLink() const { return m_link; }

private:
    std::shared_ptr<WorkerLink> m_link;
    bool m_started = false;
    bool m_ready = true;
};

} // namespace processing

#pragma once

#include "foundation/AppServices.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace processing {

class CTaskManager;

// What the application's services (foundation::AppServices) forward to the task manager: each
// member has the name and arguments of the AppServices virtual it serves, passes task ids as the
// task handles, and answers as AppServices does without a task manager while none is attached.
// The application attaches the manager after creating it and detaches it before deleting it;
// Detach waits for calls in progress, so no caller reaches a deleted manager.
//
// The worker threads advance progress and ask whether to stop once a bar: a call takes no lock,
// it only counts itself in a counter of its own thread's (one shared lock word would be written
// by both workers at every bar), and Attach and Detach wait until no call is counted.
class TaskForwarders {
public:
    void Attach(CTaskManager* manager);
    void Detach();
    CTaskManager* Manager() const { return m_manager.load(); }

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
    static constexpr std::size_t kStripes = 8;
    static constexpr std::size_t kCacheLine = 64;
    struct alignas(kCacheLine) Stripe {
        mutable std::atomic<int> readers{0};
    };
    // One call in progress, counted in its thread's stripe while it may use the manager it read.
    class Use {
    public:
        explicit Use(const TaskForwarders& forwarders);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        CTaskManager* Manager() const { return m_manager; }

    private:
        std::atomic<int>& m_readers;
        CTaskManager* m_manager = nullptr;
    };
    // Sets the manager and waits until no call still uses the one before.
    void Replace(CTaskManager* manager);

    std::mutex m_replaceMutex;
    std::atomic<CTaskManager*> m_manager{nullptr};
    std::array<Stripe, kStripes> m_stripes;
};

} // namespace processing

#pragma once

#include "foundation/AppServices.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace processing {

class CTaskManager;

// The task calls of the application services (foundation::AppServices), forwarded to the task
// manager: each passes task ids as the task handles and answers as AppServices does without a task
// manager while none is attached, except that a task (a nonzero handle) is then told to stop. The
// program's services derive from it; the application attaches the manager after creating it and
// detaches it before deleting it; Detach waits for calls in progress, so no caller reaches a
// deleted manager. Attach also hands the manager the series changes and suspensions still open.
//
// The worker threads advance progress and ask whether to stop once a bar: a call takes no lock,
// it only counts itself in a counter of its own thread's (one shared lock word would be written
// by both workers at every bar), and Attach and Detach wait until no call is counted.
class TaskForwarders : public foundation::AppServices {
public:
    void Attach(CTaskManager* manager);
    void Detach();
    CTaskManager* Manager() const { return m_manager.load(); }

    foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string& name,
                                   int steps) override;
    foundation::TaskHandle AddSeriesTask(foundation::TaskHandle parent, int kind, long long dataId, int steps,
                                         const std::string& name) override;
    foundation::TaskHandle AddGroupTask(foundation::TaskHandle parent, int kind, long long groupId, int steps,
                                        const std::string& name) override;
    foundation::TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag) override;
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle parent, int kind, long long fieldId, int steps) override;
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps) override;
    void CompleteTask(foundation::TaskHandle task, bool failed) override;
    void SetTaskStepCount(foundation::TaskHandle task, long long steps) override;
    void BeginTaskPass(foundation::TaskHandle task, long long steps) override;
    void SetTaskProgressTarget(foundation::TaskHandle task, int count) override;
    void SetTaskProgressPercent(foundation::TaskHandle task, int percent) override;
    void SetTaskIterationInfo(foundation::TaskHandle task, int iteration, int count) override;
    void AddTaskLearningCurvePoint(foundation::TaskHandle task, double first, double second, double third) override;
    bool IsTaskStopRequested(foundation::TaskHandle task) const override;
    bool ShouldTaskStop(foundation::TaskHandle task, bool ask) const override;
    bool IsCurrentTask(foundation::TaskHandle task) const override;
    void DisableTaskCancel(foundation::TaskHandle task) override;
    void RequestTaskRestart(foundation::TaskHandle task) override;
    void AddTaskOpenSeries(foundation::TaskHandle task, long long dataId) override;
    void RemoveTaskOpenSeries(foundation::TaskHandle task, long long dataId) override;
    bool HasTaskForField(long long fieldId) const override;
    void BeginSeriesChange(long long dataId, long long groupId, bool flag) override;
    void EndSeriesChange(long long dataId, long long groupId) override;
    void SuspendTaskManager() override;
    void ResumeTaskManager() override;

    // What the notification fan-out and the processing states hand to the attached manager.
    void ForwardSeriesChanged(const foundation::SeriesNotice& notice);
    void ForwardFieldChanged(const foundation::FieldNotice& notice);
    void ForwardPendingUpdates();
    void ForwardFieldUpdatesTried(const std::vector<long>& fieldIds);
    void ForwardProcessingState(int changeCode);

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

    // The series changes and suspensions begun and not yet ended, counted whether or not a manager
    // hears them: an end that comes while none is attached (a stop of the managers) would otherwise
    // leave the next start's manager holding the series or suspended for good. Held across the
    // forward, so that Attach hands over exactly what the manager has not heard.
    std::mutex m_openMutex;
    // The changes begun and not ended, counted per (series id, group id).
    std::map<std::pair<long, long>, int> m_openChanges;
    int m_openSuspensions = 0;

    std::mutex m_replaceMutex;
    std::atomic<CTaskManager*> m_manager{nullptr};
    std::array<Stripe, kStripes> m_stripes;
};

} // namespace processing

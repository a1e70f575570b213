#pragma once

#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class CGlobalLockSet;

namespace processing {

class MainThreadDispatcher;

// A receiver of the program's change notifications: the task manager, the import manager, the
// main frame and the automation clients each register one. Calls come on any thread (the
// pending-updates call on the main thread); a listener moves what needs the user interface to the
// main thread itself. A listener must not add or remove listeners from inside a call.
class ChangeListener {
public:
    virtual ~ChangeListener() = default;
    virtual void OnSeriesChanged(const foundation::SeriesNotice& notice) { (void)notice; }
    // Once for the field and once for each same-named field of its group's series that it reaches.
    virtual void OnFieldChanged(const foundation::FieldNotice& notice) { (void)notice; }
    // A data series' designated signal field changed (slot 10 primary, 11 secondary, 12 service).
    virtual void OnSignalFieldChanged(int slot, long long dataId, long long value)
    {
        (void)slot, (void)dataId, (void)value;
    }
    virtual void OnProcessingStateChange(int code) { (void)code; }
    // On the main thread once no update operation runs: apply what the notifications marked.
    // withViews is false when only the task manager's part is asked for.
    virtual void OnApplyPendingUpdates(bool withViews) { (void)withViews; }
};

// Fans change notifications out to the registered listeners in their order, keeps the count and
// names of running update operations, and asks the main thread to apply pending updates when the
// last update operation ends.
class NotificationCenter {
public:
    // Listener order of the program: the task manager first, then the import manager, the main
    // frame and the automation clients.
    enum ListenerOrder : int {
        kOrderTaskManager = 0,
        kOrderImportManager = 1,
        kOrderMainFrame = 2,
        kOrderAutomation = 3,
    };
    // Field change flags that concern only the field itself, not its group's instances.
    static constexpr unsigned kOwnFieldChangeFlags =
        database::kChangeFieldValues | database::kChangeAnalysisReady | database::kChangeProcessingSuperseded;
    // The pending-updates request that asks only for the task manager's part.
    static constexpr int kTasksOnly = 1;

    NotificationCenter(CGlobalLockSet& locks, MainThreadDispatcher* dispatcher);

    void AddListener(ChangeListener* listener, int order);
    void RemoveListener(ChangeListener* listener);

    // The same-named fields of the data series of a field's group (the field included); without
    // it a field change reaches only the field.
    void SetGroupInstanceLookup(std::function<std::vector<long long>(long long fieldId)> lookup);
    // Called by BeginUpdate and EndUpdate to hold the data manager back while an update runs.
    void SetDataManagerHooks(std::function<void()> suspend, std::function<void()> resume);

    // Nothing when both ids are 0.
    void NotifySeriesChanged(const foundation::SeriesNotice& notice);
    // Nothing for ids below 1.
    void NotifyFieldChanged(const foundation::FieldNotice& notice);
    // Nothing for slot 0.
    void NotifyViewsOfSeriesChange(int slot, long long dataId, long long value);
    void SetProcessingState(int code);

    // ---- update operations ----
    void BeginUpdate(const std::string& name);
    // Unless skip: one operation fewer (never below 0) and the first entry of that name removed.
    // When none runs afterwards, the pending updates are requested.
    void EndUpdate(const std::string& name, bool skip);
    // "(" count ")" and " " + each name, oldest first.
    std::string GetUpdateStackText() const;
    std::int32_t GetUpdateCount() const;

    // Posts the pending-updates request to the main thread (once while one is waiting).
    void RequestPendingUpdates(int param = 0);
    // The main thread's handler of that request.
    void OnApplyPendingUpdates(int param);

private:
    struct Registered {
        ChangeListener* listener;
        int order;
    };
    template <typename Call> void FanOut(Call&& call);
    void RequestIfIdle();

    CGlobalLockSet& m_locks;
    MainThreadDispatcher* m_dispatcher;
    mutable std::shared_mutex m_listenersMutex;
    std::vector<Registered> m_listeners;
    std::function<std::vector<long long>(long long)> m_groupInstances;
    std::function<void()> m_suspendData;
    std::function<void()> m_resumeData;

    std::int32_t m_updateCount = 0; // under global lock 20
    mutable std::mutex m_stackMutex;
    std::vector<std::string> m_updateStack;

    std::atomic<bool> m_requestPosted{false};
    // Posted calls hold it weakly: gone, the center is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Main thread only: the handler runs, and another request came meanwhile.
    bool m_handlerBusy = false;
    bool m_handlerAgain = false;
};

} // namespace processing

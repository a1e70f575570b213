#pragma once

#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskDisplayGate.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CUDBDatabase;

namespace processing {

class CTaskWorker;
class CWorkerSlotThread;
class TaskHost;
struct WorkerLink;

// What the task manager shows: the Current Tasks grid, the status lines, the window title and the
// detail dialogs. The user interface implements it; without one (headless) nothing is shown.
class TaskDisplay {
public:
    virtual ~TaskDisplay() = default;
    virtual void AddTaskRow(CTask& task, bool quiet) { (void)task, (void)quiet; }
    virtual void RemoveTaskRow(CTask& task, bool quiet) { (void)task, (void)quiet; }
    virtual void UpdateTaskRow(CTask& task) { (void)task; }
    virtual void RefreshTaskList() {}
    virtual void UpdateStatusText() {}
    virtual void UpdateMainWindowTitle() {}
    virtual void ShowTaskDetails(int taskId) { (void)taskId; }
    virtual void ShowProcessingDetails() {}
    virtual void CloseTaskDetailDialog(int taskId) { (void)taskId; }
    virtual void RefreshGeneralDetails() {}
    // Asks every detail dialog to close; whether none is left open (a busy one refuses).
    virtual bool CloseAllDetailDialogs() { return true; }
};

// One streaming bar period and data source: the clusters of bar arrivals and how long the alert
// and display fields took to catch up after them.
struct CStreamingDataSourceRecord {
    int periodWord = 0;
    int dataSource = 0;
    foundation::DateTime clusterStart{0.0};   // first arrival of the open cluster
    foundation::DateTime lastArrival{0.0};    // latest arrival of the open cluster
    foundation::DateTime completionTime{0.0}; // when the cluster's alert and display work finished
    bool completed = false;                   // that work has finished
    bool skipNext = false;                    // a gap fill: the next cluster is not timed
    int timedClusters = 0;                    // durations averaged
    int clusters = 0;                         // clusters begun
    int clustersAtLastWarning = 0;
    double averageDuration = 0.0;    // seconds
    std::vector<long> pendingSeries; // series whose new bars are not processed yet
};

// The task manager: keeps every task in its table, keeps pending processing tasks in priority
// order and runs them on two worker slots with the field-processing driver, applies change
// notifications, and times streaming work. A task's lifetime is its references (TaskRef): the
// table, a worker slot and its thread, a parent and its child, and each caller hold one.
//
// Any thread may create, complete and remove tasks; window work and the collection of finished
// workers happen on the main thread, reached through TaskHost::PostToMainThread. Global locks:
// 9 streaming records, 10 worker slots, 11 order, 12 table, 13 notification queue, 14 series
// being changed, 20 counters.
class CTaskManager {
public:
    explicit CTaskManager(TaskHost& host);
    // Ends all processing without waiting. A worker that is still running keeps its task (its
    // thread's reference is the last one then) and never reaches the destroyed manager.
    ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    // Returns once no worker is inside a call of the display it replaces: the old one may go then.
    void SetDisplay(TaskDisplay* display) { m_display.Replace(display); }
    TaskHost& GetHost() { return m_host; }

    // ---- creation ----
    int AddTask(int parentOrSlot, int kind, const std::string& caption, int stepTotal, bool noDetails = false);
    int AddFieldTask(int parentId, int kind, long fieldId, int stepTotal, int durationCap);
    int AddSeriesTask(int parentId, int kind, long seriesId, int stepTotal, const std::string& caption);
    int AddGroupTask(int parentId, int kind, long groupId, int stepTotal, const std::string& caption);
    int AddSeriesOrGroupTask(int parentId, int kind, long seriesId, long groupId, int stepTotal,
                             const std::string& caption);
    int AddFieldProcessingTask(long fieldId, CUDBDatabase* database, bool noRestart, bool countOnlyWhenOverflowing,
                               bool rankBeforeTail);
    // Takes the task (a new record, held by nobody yet); the new id or 0 (the task is then freed).
    int InsertTask(CTask* task, bool noRestart, bool noDetails);
    // Slots given up at a start: their removed task's thread had not reported after the stop's
    // cancel wait (an engine that ignores its cancel). Counted until the thread reports.
    std::size_t GetAbandonedWorkerCount();

    // ---- table and order ----
    // The task of the id, held for the caller (any thread); null when the slot is empty.
    TaskRef GetTask(int id) const;
    void RemoveTask(int id, bool forced);
    void RemoveAllTasks(int keepId);
    void AddToOrder(CTask* task, bool quiet);
    void UnlinkTask(CTask* task, bool quiet);
    void RequeueTask(CTask* task, bool resort);
    std::vector<int> GetDisplayOrder();
    // The processing tasks, each held for the caller.
    void CollectProcessingTasks(std::vector<TaskRef>& tasks);
    bool HasTaskForField(long fieldId);
    long GetTaskFieldId(int id) const;
    void AddTaskOpenSeries(int id, long seriesId);
    void RemoveTaskOpenSeries(int id, long seriesId);
    int GetProcessingTaskCount() const { return m_processingCount.load(); }
    int GetProgressTaskCount() const { return m_progressCount.load(); }
    int GetChildTaskCount() const { return m_childCount.load(); }
    int GetDeferredCount() const { return m_deferredCount.load(); }
    bool IsOverflowing() const { return m_overflow.load(); }

    // ---- progress forwarders ----
    void SetTaskProgressPercent(int id, int percent);
    void AdvanceTaskProgress(int id, int steps);
    void SetTaskStepCount(int id, int steps);
    void BeginTaskPass(int id, int steps);
    void SetTaskChildProgressMode(int id, bool on);
    void SetTaskIterationInfo(int id, int iteration, int iterationCount, int test, int testCount, int pass,
                              int passCount);
    void SetTaskPriorProgress(int id, int epochs);
    void SetTaskProgressTarget(int id, int epochs);
    void PauseTaskTimer(int id);
    void ResumeTaskTimer(int id);
    void ResetTaskProgress(int id);
    void AddTaskLearningCurvePoint(int id, double training, double crossValidation, double missingMarker);
    void RefreshTaskDetail(int id);
    void DisableTaskCancel(int id);
    void RequestTaskRestart(int id);
    // Ends the task shown for an operation; a failed one (the operation failed or was left early)
    // is counted.
    void CompleteTask(int id, bool failed = false);
    long GetFailedTaskCount() const { return m_failedTasks.load(); }

    // ---- overall progress ----
    int GetProgressPercent(int id);
    double GetProgressFraction(int id);
    double GetElapsedTime(int id);
    double GetRemainingTime(int id);
    int GetTasksDoneInBatch() const { return m_tasksDone.load(); }

    // ---- change notifications and series changes ----
    void NotifyFieldChanged(const foundation::FieldNotice& notice);
    void NotifySeriesChanged(const foundation::SeriesNotice& notice);
    void HandleChangeNotification(long fieldId, long seriesId, long groupId, unsigned flags);
    void QueueNextPendingUpdates();
    void BeginSeriesChange(long seriesId, long groupId, bool stopUsers);
    void EndSeriesChange(long seriesId, long groupId);
    bool IsSeriesBeingChanged(long seriesId);
    // The series with a change begun or an end not yet matched: what the matching of ends walks.
    std::size_t GetSeriesChangeRecordCount();
    // At a start of the managers: the series changes (series id, group id) and suspensions that
    // are open now, as the services counted them while no manager heard them. They replace what a
    // stop left (a change whose end went unheard, an end not yet matched, a suspension never
    // resumed).
    void RestoreOpenChanges(const std::vector<std::pair<long, long>>& changes, int suspensions);

    // ---- cancel, stop, suspend and shut-down ----
    bool IsTaskCancelled(int id, bool pauseWhileAsking);
    bool ShouldStopCurrentPass(int id);
    bool ShouldStopAllPasses(int id);
    void AttachWindow(bool startStopped);
    bool StartProcessing();
    bool StopProcessing();
    bool CancelAllThreads(bool wait);
    bool DeleteAllThreads(int parentTaskId, bool rememberStop, bool noWait);
    void Suspend(bool showDetailsAfterwards);
    void Resume();
    void ShowDeferredDetails();
    // Before the main frame closes or hides: up to 21 attempts to close every detail dialog, the
    // main thread's messages pumped between them.
    bool CloseAllTaskDetailDialogs();
    bool IsStopped() const { return m_stopped.load(); }
    bool IsDisabled() const { return m_disabled.load(); }
    int GetSuspendCount() const { return m_suspendCount.load(); }
    // The waits of the cancel loop: the first sleep is 0 ms, each next one step longer, the last
    // one the limit (about 23 s in all by default). Tests shorten them.
    void SetCancelWait(int stepMilliseconds, int limitMilliseconds);

    // ---- streaming ----
    bool BeginStreamingCluster(int periodWord, int dataSource);
    void EndStreamingClusterSeries(int periodWord, int dataSource, long seriesId, int event, bool keepPending);
    bool OnStreamingFieldDone(int periodWord, int dataSource);
    bool HasPendingStreamingAlertTasks(int periodWord, int dataSource);
    void CheckStreamingUpToDate();
    void OnProcessingStateChange(int state);
    // The caller holds lock 9.
    CStreamingDataSourceRecord* FindStreamingRecord(int periodWord, int dataSource, bool create);
    std::size_t GetStreamingRecordCount();

    // ---- worker slots ----
    bool StartPendingTasks();
    bool OnWorkerThreadDone(int slot);
    void OnWorkerMessage();
    bool CollectFinishedWorkers();
    bool IsTaskOnSecondWorker(int id);
    int GetRunningWorkerCount() const { return m_runningWorkers.load(); }
    // The task of a worker slot (0 or 1), held for the caller, or null.
    TaskRef GetWorkerTask(int slot);
    // The pauses of the runaway handling: after a bound is reached, and when inputs keep waiting
    // while series change. They delay the next start on the main thread's timer instead of
    // sleeping the main thread. Tests shorten them.
    void SetRequeuePauses(int runawayMilliseconds, int recentChangeMilliseconds);
    int GetConsecutiveRequeues() const { return m_consecutiveRequeues; }
    // How many times fields waiting for their column paused the start of tasks.
    long GetRecentChangePauseCount() const { return m_recentChangePauses.load(); }
    // How many times tasks were requeued because their field's column was still to be made.
    long GetColumnUpdateRequeueCount() const { return m_columnUpdateRequeues.load(); }
    // The data manager has tried these fields' pending updates (any thread): their tasks that wait
    // for it may start again, and a pause that one of them started ends.
    void OnFieldUpdatesTried(const std::vector<long>& fieldIds);
    int GetRequeueFailures() const { return m_requeueFailures; }
    // The worker body, run on the worker's own thread.
    static void TaskThreadProc(std::shared_ptr<WorkerLink> link);
    // Tests pause a worker thread where its task is marked ended and the thread still holds it;
    // null (the program's case) costs one pointer test.
    using WorkerEndingHook = void (*)(CTask& task);
    static void SetWorkerEndingHook(WorkerEndingHook hook);
    // The connection a finished worker leaves to the next task of its slot (an id of
    // TaskHost::KeepPortfolioDatabase): false when the slot does not take it (processing stopped,
    // or the slot has one already), and the caller then drops it.
    bool KeepSlotDatabase(int slot, std::uint64_t id);
    // Closes the connections the slots keep (processing stops, the manager ends).
    void DropSlotDatabases();
    // Ends the slots' waiting threads (a busy one ends after its task).
    void CloseSlotThreads();

    // ---- main-thread requests ----
    void PostStartPending();
    void PostStatusUpdate(int taskId);
    void PostNotifyComplete();
    void OnStartPendingTasks();
    void OnUpdateStatus(int taskId);
    // The worker-done message (posted by the worker threads).
    void PostWorkerDone();

private:
    // The order links change under the order lock on any thread: these read them under it.
    CTask* LockedOrderTail();
    bool IsLinkedInOrder(const CTask* task);

    // One request poster's record: a pending flag, the time of the last post and the posts in a row.
    // Changed under m_requestMutex: the posters run on any thread.
    struct RequestRecord {
        bool pending = false;
        foundation::DateTime posted{0.0};
        int count = 0;
    };
    struct NotifyEntry {
        long fieldId = 0;
        long seriesId = 0;
        long groupId = 0;
        unsigned flags = 0;
    };
    // Whether the lifetime of the manager still holds for a message posted earlier.
    struct Liveness {
        std::atomic<bool> alive{true};
    };

    bool Lock(int n) const;
    void Unlock(int n) const;
    void Post(std::function<void()> work);
    void PostAfter(int milliseconds, std::function<void()> work);
    void ClearRequest(RequestRecord& record, bool resetCount);
    bool PostRequest(RequestRecord& record, const char* timedOut, const char* loop, std::function<void()> work);
    int InsertTaskIterating(CTask* task, bool noRestart, bool noDetails);
    std::vector<long> SeriesOfChange(long seriesId, long groupId, const char* tag);
    // What a stop of the managers may leave behind, cleared before the start (see AttachWindow).
    void ClearStopLeftovers();
    void GiveUpRemovedSlots();
    // Frees the slot holds of given-up workers whose threads have reported.
    void CollectAbandonedWorkers();
    // A slot of the table holds a reference on its task: stored and taken under lock 12 and the
    // look-up mutex, so that GetTask takes its reference before the slot's can be given back.
    void StoreInSlot(std::atomic<CTask*>& slot, CTask* task);
    TaskRef TakeFromSlot(std::atomic<CTask*>& slot);
    void RemoveChildOf(CTask* task, bool forced);
    void OnAllTasksDone();
    void DeleteStreamingRecords();
    void DeleteCachedFunctions(long seriesId, CUDBDatabase* database);
    void ApplyDeletion(const NotifyEntry& entry);
    bool IsPaused() const;
    void StampBatch();
    void PublishStartedSetting();
    void AddDiagnostic(const std::string& text);

    TaskHost& m_host;
    TaskDisplayGate m_display; // held by each call, on any thread
    std::shared_ptr<Liveness> m_liveness;

    std::atomic<bool> m_disabled{true};
    std::atomic<bool> m_stopped{true};
    bool m_rememberedStop = false;
    std::atomic<bool> m_detailsDeferred{false}; // suspension may come from any thread
    RequestRecord m_startPendingRequest;
    RequestRecord m_statusRequest;
    RequestRecord m_notifyCompleteRequest;
    std::mutex m_requestMutex;
    std::atomic<int> m_suspendCount{0};
    bool m_inWorkerMessage = false;

    // The task table: changed under lock 12, each slot holding a reference on its task. GetTask
    // takes its own reference under the slot's look-up lock alone (workers look their task up at
    // every bar); a slot is read raw only under lock 12.
    std::array<std::atomic<CTask*>, 3> m_progressTasks{};
    std::array<std::atomic<CTask*>, kProcessingSlots> m_processingTasks{};
    std::array<std::atomic<CTask*>, kChildSlots> m_childTasks{};
    std::atomic<int> m_progressCount{0};
    std::atomic<int> m_processingCount{0};
    std::atomic<int> m_childCount{0};
    std::atomic<int> m_deferredCount{0};
    std::atomic<bool> m_overflow{false};
    // Taken last, for a slot's read and its reference; striped, so that the two workers looking
    // their own tasks up do not wait for each other.
    struct alignas(64) LookUpLock {
        std::mutex mutex;
    };
    static constexpr std::size_t kLookUpStripes = 16;
    mutable std::array<LookUpLock, kLookUpStripes> m_lookUp;
    std::mutex& LookUpLockOf(const std::atomic<CTask*>& slot) const;
    // The order (lock 11): every linked task is in the table, which holds it.
    CTask* m_orderHead = nullptr;
    CTask* m_orderTail = nullptr;

    // Worker slots (lock 10).
    std::array<std::unique_ptr<CTaskWorker>, 2> m_workers;
    // The slots' threads, which wait for their next task (their own locks; used on the main thread).
    std::array<std::unique_ptr<CWorkerSlotThread>, 2> m_slotThreads;
    std::atomic<int> m_runningWorkers{0};
    int m_consecutiveRequeues = 0;
    int m_requeueFailures = 0;
    int m_runawayPauseMs = 5000;
    int m_recentChangePauseMs = 125;
    std::atomic<long long> m_pausedUntil{0};     // steady-clock milliseconds; no start before
    std::atomic<bool> m_pauseTimerPosted{false}; // the start after the pause is already posted
    std::atomic<long> m_recentChangePauses{0};
    // The field whose wait for its column started the pause (0: none, or a runaway pause).
    std::atomic<long> m_pauseFieldId{0};
    std::atomic<long> m_columnUpdateRequeues{0};
    int m_cancelWaitStepMs = 100;
    int m_cancelWaitLimitMs = 2100;

    // Each worker slot keeps its connection from one task to the next: a new connection starts with
    // an empty page cache, which costs a field more than its computation (m_keptMutex).
    // Fields whose update the data manager holds: their tasks are not started until it has tried
    // the update (m_columnWaitMutex, taken last).
    std::mutex m_columnWaitMutex;
    std::vector<long> m_columnWaits;
    // Whether the field's tasks wait: for the data manager's attempt at the update it holds, or
    // for the end of the recent span of a column change of the series.
    bool WaitForColumn(long fieldId, long seriesId = 0);
    bool IsWaitingForColumn(long fieldId);
    std::mutex m_keptMutex;
    std::array<std::uint64_t, 2> m_keptDatabases{};
    // Links of every worker thread that may still run (lock 10).
    std::vector<std::shared_ptr<WorkerLink>> m_links;
    // Workers whose slots were given up while their threads still held their tasks (lock 10).
    std::vector<std::unique_ptr<CTaskWorker>> m_abandoned;

    // The batch.
    std::atomic<double> m_batchStart{0.0}; // days; 0 when no batch runs
    std::atomic<int> m_tasksDone{0};
    std::atomic<long> m_failedTasks{0};
    std::atomic<bool> m_streamingAtBatchStart{false};

    // Notifications (lock 13) and series changes (lock 14).
    std::deque<NotifyEntry> m_notifications;
    // A series' changes begun and not matched yet, and its ends that wait for the notices queued
    // ahead of them: counts, so that a writer refused and retried adds nothing to walk.
    struct SeriesChangeCount {
        int begun = 0;
        int ended = 0;
    };
    std::unordered_map<long, SeriesChangeCount> m_seriesChanges;
    std::size_t m_seriesChangesBegun = 0; // the sums over m_seriesChanges, for the diagnostics
    std::size_t m_seriesChangesEnded = 0;
    // Tasks a notice left with stale names, refreshed a few per turn (main thread only).
    std::deque<int> m_staleNameTasks;
    std::unordered_set<int> m_staleNameQueued;

    // Streaming (lock 9).
    std::vector<std::unique_ptr<CStreamingDataSourceRecord>> m_streamingRecords;
    std::atomic<bool> m_upToDateAnnounced{false};
};

} // namespace processing

#pragma once

#include "foundation/time/DateTime.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CUDBDatabase;

namespace processing {

class TaskHost;
class CTask;

// A counted reference to a task: the one rule of a task's lifetime. Every holder of a task (its
// slot in the table, its worker slot and the worker's thread, its parent for its child and the
// child for its parent, and any caller between its look-up and its last read) holds one, and the
// task is freed by the release of the last one, in that same step. A reference is taken where the
// task is known to be held (under the lock that guards the holder it is read from).
class TaskRef {
public:
    TaskRef() = default;
    TaskRef(std::nullptr_t) {}
    explicit TaskRef(CTask* task);
    TaskRef(const TaskRef& other) : TaskRef(other.m_task) {}
    TaskRef(TaskRef&& other) noexcept : m_task(std::exchange(other.m_task, nullptr)) {}
    TaskRef& operator=(TaskRef other) noexcept
    {
        std::swap(m_task, other.m_task);
        return *this;
    }
    ~TaskRef() { reset(); }
    void reset();
    CTask* get() const { return m_task; }
    CTask* operator->() const { return m_task; }
    CTask& operator*() const { return *m_task; }
    explicit operator bool() const { return m_task != nullptr; }
    // A held reference lends its task to calls; a temporary one cannot, as its task could be freed
    // as soon as the expression ends.
    operator CTask*() const& { return m_task; }
    operator CTask*() const&& = delete;
    friend bool operator==(const TaskRef& a, const TaskRef& b) { return a.m_task == b.m_task; }
    friend bool operator==(const TaskRef& a, const CTask* b) { return a.m_task == b; }
    friend bool operator==(const TaskRef& a, std::nullptr_t) { return a.m_task == nullptr; }

private:
    CTask* m_task = nullptr;
};

// Ids of the task table: three progress slots, 199 processing slots and 20 child slots.
inline constexpr int kFirstProgressId = -3;
inline constexpr int kLastProgressId = -1;
inline constexpr int kFirstProcessingId = 1;
inline constexpr int kLastProcessingId = 199;
inline constexpr int kProcessingSlots = 199;
inline constexpr int kFirstChildId = 1000;
inline constexpr int kLastChildId = 1019;
inline constexpr int kChildSlots = 20;
// AddTask's first argument from this value on names a progress slot (value - 10000).
inline constexpr int kProgressSlotBase = 10000;

// The life of a task (see CTask).
enum TaskState : int {
    kTaskCreated = 0,
    kTaskPending = 1,
    kTaskStarting = 2,
    kTaskRunning = 3,
    kTaskPaused = 4,
    kTaskStopping = 5,
    kTaskExiting = 6,
    kTaskBeingRemoved = 7,
    kTaskRemoved = 8,
};

// Task kinds the manager itself acts on.
enum TaskKindCode : int {
    kKindProcessing = 4,
    kKindImporting = 12,
    kKindOptimizeFirst = 16,
    kKindOptimizeImprovement = 17,
    kKindOptimizeLast = 19,
    kKindEvaluating = 20,
    kKindShuttingDown = 30,
    kKindTraining = 32,
};

// Stop levels of a training or optimisation.
enum StopLevel : int { kStopNone = 0, kStopPass = 1, kStopAllPasses = 2 };

// The result a worker records before its run ends.
inline constexpr int kResultNone = -1;

// What a task's detail dialog offers the task record; the dialog itself belongs to the user
// interface, which implements this. The record shares the view's ownership with the interface:
// a worker holds it for the length of a call, so that a dialog closed meanwhile never frees the
// view under the call. Calls come from any thread.
class TaskDetailView {
public:
    virtual ~TaskDetailView() = default;
    virtual void Refresh() {}
    virtual void RefreshSubtasks() {}
    virtual void SetPercentComplete(int percent) { (void)percent; }
    virtual void AddLearningCurvePoint(double training, double crossValidation)
    {
        (void)training, (void)crossValidation;
    }
    virtual void ResetChart() {}
    virtual void ClearCancelling() {}
    virtual void UpdateCancelButton() {}
};

// One unit of work that the task manager shows and schedules: a pending field (processing task,
// ids 1 to 199), a long operation on its creator's thread (progress task, ids -1 to -3) or a
// sub-step of another task (child task, ids 1000 to 1019).
//
// The members that decide scheduling change under the task manager's locks; progress, result,
// the cancel and stop flags and the field information that a rename reloads are single words
// written by one thread and read by others, kept atomic so that readers see whole values. The
// texts (names, library path, learning curves), the open series and the detail view change on
// one thread while others read them: they are guarded by the record's own small lock, and the
// getters hand out copies.
class CTask {
public:
    CTask(int parentId, int kind, long fieldId, long seriesId, long groupId, int stepTotal, int durationCap,
          const std::string& caption, int slotNumber, CUDBDatabase* database, TaskHost* host);
    ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    // Tests see each record freed (the address only, from the destructor); null (the program's
    // case) costs one pointer test.
    using FreedHook = void (*)(const CTask* task);
    static void SetFreedHook(FreedHook hook);

    // ---- identity ----
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetParentId() const { return m_parentId; }
    int GetKind() const { return m_kind; }
    int GetSlotNumber() const { return m_slotNumber; }
    long GetFieldId() const { return m_fieldId; }
    long GetSeriesId() const { return m_seriesId.load(); }
    long GetGroupId() const { return m_groupId.load(); }
    const std::string& GetVerb() const { return m_verb; }
    std::string GetPrimaryName() const;
    std::string GetSecondaryName() const;
    CTask* GetParent() const { return m_parent.get(); }
    // The child as it is now: a child removed meanwhile lives while the caller holds it.
    TaskRef GetChild() const;
    CTask* GetRoot();
    const CTask* GetRoot() const;
    // A processing task's root has an id of 0 or more; a progress task's is negative.
    bool IsProcessingTask() const;

    // ---- state and progress ----
    int GetState() const { return m_state.load(); }
    void SetState(int state);
    // The worker's end: the task is exiting, unless the manager is removing it (or has removed
    // it) meanwhile, whose state stays.
    void MarkExiting();
    bool IsActive() const;
    void MarkRunning();
    void Pause();
    void Resume();
    void Finish();
    void OnChildFinished(CTask* child);
    // Links the child (both hold each other until the link is dropped); a previous one's link is
    // dropped.
    void SetChild(CTask* child);
    // Drops the link to the child, when it is the given one (the manager removes it itself).
    void ForgetChild(const CTask* child);
    bool Advance(int steps);
    bool SetPercent(int percent);
    void SetStepCount(int steps);
    int GetStepTotal() const { return m_stepTotal.load(); }
    int GetStepsDone() const { return m_stepsDone.load(); }
    void SetChildProgressMode(bool on) { m_childProgressMode = on; }
    bool IsChildProgressMode() const { return m_childProgressMode.load(); }
    void SetIterationInfo(int iteration, int iterationCount, int test, int testCount, int pass, int passCount);
    void ResetToPending();
    void ResetProgress();
    // A new pass of a multi-pass run: progress, learning curve and a stop-this-pass answer start
    // over, and the remaining time of the task and its parents is measured from here.
    void BeginPass(int steps);
    void AddOpenSeries(long seriesId);
    void RemoveOpenSeries(long seriesId);
    std::vector<long> GetOpenSeries() const;
    void StampDisplay();
    // While a training or genetic run works as the task's child, its figures are the task's: the
    // percent, fraction and remaining time of the run, the ones its "Pass x of y" or "Generation x
    // of y" belongs to (the other stages of a field take moments beside it).
    int GetPercent() const;
    double GetFraction() const;
    // The share of its own steps done, passes counted as shares of the run when their number is known.
    double GetOwnFraction() const;
    // Spans in days.
    double GetElapsedTime() const;
    double GetRemainingTime() const;
    // The child whose run is the task's progress (see GetPercent); null when none.
    TaskRef GetWorkingChild() const;
    void SetPriorProgress(int epochs) { m_epochOffset = epochs; }
    void SetProgressTarget(int epochs) { m_maxCurveLength = epochs; }
    int GetEpochOffset() const { return m_epochOffset.load(); }
    int GetMaxCurveLength() const { return m_maxCurveLength.load(); }
    bool HasVisibleProgressChange();

    // ---- scheduling ----
    int GetPriority();
    void SetCachedPriority(int priority) { m_cachedPriority = priority; }
    short GetProcessingType() const { return m_processingType.load(); }
    std::uint32_t GetPriorityBits() const { return m_priorityBits.load(); }
    int GetPeriodWord() const { return m_periodWord.load(); }
    int GetDataSource() const { return m_dataSource.load(); }
    std::uint32_t GetRecalculationMark() const { return m_recalculationMark.load(); }
    std::string GetLibraryPath() const;
    long GetBlockingInput() const { return m_blockingInput.load(); }
    void SetBlockingInput(long fieldId) { m_blockingInput = fieldId; }
    int GetResult() const { return m_result.load(); }
    void SetResult(int result) { m_result = result; }
    // Only slot 2 may run it (training, post-processing, or streaming work that is not a recalculation).
    bool NeedsSecondWorker(bool streaming) const;
    // The references held on the task now (tests).
    int GetReferenceCount() const { return m_references.load(); }
    CTask* GetNext() const { return m_next; }
    int GetRow() const { return m_row; }

    // ---- names ----
    bool NeedsNameRefresh() const;
    bool RefreshNames(CUDBDatabase* database);
    void MarkNamesStale() { m_namesStale = true; }
    bool LoadFieldInfo(CUDBDatabase& database, std::string& name);

    // ---- cancel and stop ----
    void RequestCancel(bool restart);
    bool IsCancelled() const;
    bool GetRestartAfterCancel() const { return GetRoot()->m_restartAfterCancel.load(); }
    bool CheckCancel(bool pauseWhileAsking);
    bool ShouldStopPass();
    bool ShouldStopAllPasses();
    void ClearCancelRequest();
    void DisableCancel();
    bool IsCancelAllowed() const { return GetRoot()->m_cancelAllowed.load(); }
    // The detail dialog's buttons.
    void RequestCancelQuestion() { GetRoot()->m_cancelRequested = true; }
    // The dialog flags the task it shows and the task it charts (Stop Training, Stop Genetic).
    void RequestStopQuestion() { m_stopRequested = true; }
    int GetStopLevel() const { return m_stopLevel.load(); }

    // ---- change notifications ----
    // Applies the change to a concerned processing task; returns whether its names became stale.
    bool ApplyNotification(long fieldId, long seriesId, long groupId, unsigned flags);

    // ---- learning curves ----
    void AddLearningCurvePoint(double training, double crossValidation, double missingMarker);
    std::vector<double> GetTrainingCurve() const;
    std::vector<double> GetValidationCurve() const;
    std::string GetLearningCurveText() const;

    // ---- texts ----
    // The verb, with the iteration asked for: ": Step 3 of 10", ": Pass 2", ": Generation 4/50, Test 2/5".
    std::string GetProgressText(bool withIteration) const;
    // The progress text followed by the name text (not for the genetic and evaluation kinds, whose
    // iteration line is long enough).
    std::string GetProgressAndNameText(bool withName) const;
    // The progress-and-name text of the child, or of the child's child; empty without one.
    std::string GetChildText(bool withName) const;
    std::string GetGrandchildText(bool withName) const;
    std::string GetNameText() const;
    std::string GetStatusText(bool withPercent) const;
    std::string GetFullText(bool withPercent) const;

    // ---- detail dialog (only on the root of a chain; shared with the user interface) ----
    void SetDetailView(std::shared_ptr<TaskDetailView> view);
    // Forgets the view only while it is the given one (a newer dialog's view stays).
    void ClearDetailView(const TaskDetailView* view);
    // Read once, the view stays alive for as long as the caller holds it.
    std::shared_ptr<TaskDetailView> GetDetailView() const;
    bool HasDetailView() const { return m_hasDetailView.load(); }
    std::shared_ptr<TaskDetailView> GetRootDialog() const { return GetRoot()->GetDetailView(); }
    void RefreshDialog();
    void RefreshRootSubtasks();

    // Flags the task list reads.
    bool IsDisplayChanged() const { return m_displayChanged.load(); }
    bool IsStateChanged() const { return m_stateChanged.load(); }
    bool IsStatusPosted() const { return m_statusPosted.load(); }
    void SetStatusPosted(bool posted) { m_statusPosted = posted; }

private:
    friend class CTaskManager;
    friend class TaskRef;
    void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Frees the task when this was the last reference.
    void ReleaseReference()
    {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    bool HasStopRequestInChain() const;
    void ClearStopRequestInChain();
    void SetStopAllPasses();
    void SetVerbFromKind();
    // Drops the link to the child (any child when null); whether there was one to drop.
    bool DropChild(const CTask* child);
    bool HasChild() const { return m_child.load(std::memory_order_acquire) != nullptr; }
    void ApplyCaption(std::string& secondary) const;
    int GetIterationNumber() const { return m_iteration.load(); }
    void SetLibraryPath(std::string path);
    // The library path of LoadFieldInfo's field (empty: none).
    std::string FindLibraryPath(CUDBDatabase& database, long fieldId, std::uint32_t origin, long definitionId,
                                long dataId) const;

    TaskHost* m_host = nullptr;
    // Read by the task's worker while a shut-down that does not wait for it retires the task.
    std::atomic<int> m_id{0};
    int m_parentId = 0;
    int m_kind = 0;
    std::atomic<int> m_state{kTaskCreated};
    int m_slotNumber = 0;
    std::string m_verb;    // set at construction only
    std::string m_caption; // set at construction only
    // Guards the texts, curves, open series and the detail view below; held only for copies, never
    // across a call out of the record.
    mutable std::mutex m_mutex;
    std::string m_primaryName;
    std::string m_secondaryName;
    long m_fieldId = 0;
    std::atomic<long> m_seriesId{0};
    std::atomic<long> m_groupId{0};
    std::atomic<long> m_blockingInput{0};
    std::atomic<int> m_stepTotal{0};
    std::atomic<int> m_stepsDone{0};
    std::atomic<int> m_childSteps{0};
    std::atomic<bool> m_childProgressMode{false};
    int m_durationCap = 0;
    std::atomic<int> m_iteration{0};
    std::atomic<int> m_test{0};
    std::atomic<int> m_pass{0};
    std::atomic<int> m_iterationCount{0};
    std::atomic<int> m_testCount{0};
    std::atomic<int> m_passCount{0};
    std::atomic<int> m_references{0};
    // The parent, held by the child from its link on; set once, before the child is shared.
    TaskRef m_parent;
    // The child, held while linked (changed under m_mutex): a worker finishing the child drops the
    // link while the main thread walks the chain, so readers take a reference (GetChild).
    std::atomic<CTask*> m_child{nullptr};
    // Times in days (DateTime values): the worker pauses and resumes while the main thread shows
    // the elapsed time.
    std::atomic<double> m_startTime{0.0};
    std::atomic<double> m_pauseTime{0.0};
    std::atomic<double> m_pausedSpan{0.0};
    // Elapsed time (days) and fraction done when the current pass began; the remaining time is
    // measured from there.
    std::atomic<double> m_passElapsed{0.0};
    std::atomic<double> m_passFraction{0.0};
    // Passes begun since the run started: with the pass count of the iteration info, a pass's
    // steps are a share of the whole run, so that the bar does not start over with each pass.
    std::atomic<int> m_passesBegun{0};
    // The highest percent shown in this run: the bar moves forward only (a grown step count or a
    // pass of unknown number does not take it back).
    mutable std::atomic<int> m_percentShown{0};
    // When the task's line was last drawn (main thread), read by the worker at every bar.
    std::atomic<double> m_lastDisplayTime{0.0};
    std::atomic<int> m_lastDisplayedPercent{0};
    std::atomic<bool> m_displayChanged{false}; // set by the worker thread as well as the main thread
    std::atomic<bool> m_stateChanged{false};
    std::atomic<bool> m_namesStale{false};
    std::atomic<bool> m_statusPosted{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_cancelAllowed{true};
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_promptOpen{false};
    std::atomic<bool> m_restartAfterCancel{true};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_stopLevel{kStopNone};
    std::atomic<int> m_result{kResultNone};
    std::shared_ptr<TaskDetailView> m_detailView; // m_mutex
    std::atomic<bool> m_hasDetailView{false};     // spares the bars the lock while no dialog is open
    std::vector<double> m_trainingCurve;          // m_mutex
    std::vector<double> m_validationCurve;        // m_mutex
    std::string m_learningCurveText;              // m_mutex
    double m_referenceValue;                      // m_mutex
    std::atomic<int> m_epochOffset{0};
    std::atomic<int> m_maxCurveLength{0};
    std::atomic<short> m_processingType{0};
    std::atomic<std::uint32_t> m_priorityBits{0};
    std::atomic<int> m_periodWord{0};
    std::atomic<int> m_dataSource{0};
    std::atomic<std::uint32_t> m_recalculationMark{0};
    std::atomic<int> m_cachedPriority{0};
    std::vector<long> m_openSeries; // m_mutex
    std::string m_libraryPath;      // m_mutex
    CTask* m_next = nullptr;        // order links (not owned), changed by the manager under lock 11
    CTask* m_previous = nullptr;
    int m_row = -1; // row in the Current Tasks grid
};

inline TaskRef::TaskRef(CTask* task) : m_task(task)
{
    if (m_task)
        m_task->AddReference();
}

inline void TaskRef::reset()
{
    if (CTask* task = std::exchange(m_task, nullptr))
        task->ReleaseReference();
}

} // namespace processing

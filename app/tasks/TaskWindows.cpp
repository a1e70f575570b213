#include "app/tasks/TaskWindows.h"

#include "app/platform/QtMainThreadDispatcher.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "foundation/GlobalLockState.h"
#include "processing/tasks/TaskHost.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace app {

namespace {

constexpr int kGeneralDialog = 0;
constexpr int kGeneralRequest = -5;
constexpr int kMainThreadTask = -1; // the user's slot: operations of the main thread, shown modally

// The row of a task's line, drawn now: the task's display is stamped first, so that its progress
// asks for the line again only once its percent and the second have changed.
TaskRow RowOf(processing::CTask& task)
{
    task.StampDisplay();
    return {task.GetId(), task.GetStatusText(true), task.GetNameText(), task.GetState(), task.GetFieldId()};
}

} // namespace

std::string TaskOverallLine(const TaskStatusInput& input)
{
    if (input.stopped)
        return "Processing STOPPED";
    if (input.suspended)
        return "Updating Task Count";
    if (input.processingTasks <= 0)
        return {};
    return "Processing Updates (" + std::to_string(input.processingTasks) + (input.overflow ? "+" : "") + " Field" +
           (input.processingTasks > 1 ? "s" : "") + " Remaining)";
}

std::vector<std::string> TaskStatusLines(const TaskStatusInput& input)
{
    std::vector<std::string> lines;
    for (const auto& line : input.progressLines)
        if (!line.empty())
            lines.push_back(line);
    if (std::string overall = TaskOverallLine(input); !overall.empty())
        lines.push_back(std::move(overall));
    if (lines.empty())
        lines.emplace_back("No tasks require processing.");
    return lines;
}

QRect PlaceDetailDialog(const QRect& own, const std::vector<QRect>& open, const QRect& screen)
{
    for (const QRect& other : open) {
        const QRect tries[] = {other.translated(0, other.height()), other.translated(0, -other.height()),
                               other.translated(other.width(), 0), other.translated(-other.width(), 0)};
        for (const QRect& rect : tries) {
            if (!screen.contains(rect))
                continue;
            const bool overlaps =
                std::any_of(open.begin(), open.end(), [&](const QRect& o) { return o.intersects(rect); });
            if (!overlaps)
                return rect;
        }
    }
    return own;
}

// Carries a task record's calls to its dialog: worker threads call it, the dialog gets the values
// on the main thread. The task record and the windows share it, and a worker holds it for the
// length of a call, so it outlives every call; it keeps its own copy of the windows' liveness and
// touches the windows only on the main thread, after checking it.
class TaskWindows::DetailBridge : public processing::TaskDetailView {
public:
    DetailBridge(TaskWindows& owner, int taskId) : m_owner(&owner), m_alive(owner.m_alive), m_taskId(taskId) {}
    void Refresh() override
    {
        Run([](TaskDetailDialog& d) { d.Refresh(); });
    }
    void RefreshSubtasks() override { Refresh(); }
    void SetPercentComplete(int percent) override
    {
        if (ServedAtOnce()) {
            Run([percent](TaskDetailDialog& d) { d.SetPercentComplete(percent); });
            return;
        }
        // A posted percent can arrive after a Refresh has read a later one: the bar shows the
        // task's percent when the call runs, so that it never steps back within a pass. One such
        // call waits at a time; a worker reports far more often than the bar can move.
        if (m_pending->percentPosted.exchange(true))
            return;
        Run([](TaskDetailDialog& d) { d.RefreshPercent(); }, [pending = m_pending] { pending->percentPosted = false; });
    }
    // The points (and the chart's resets between passes) wait in order; one posted call draws all
    // that are waiting and repaints the chart once, after the last.
    void AddLearningCurvePoint(double training, double crossValidation) override
    {
        Queue({false, training, crossValidation});
    }
    void ResetChart() override { Queue({true, 0.0, 0.0}); }
    void ClearCancelling() override
    {
        Run([](TaskDetailDialog& d) { d.UpdateCancelButton(); });
    }
    void UpdateCancelButton() override
    {
        Run([](TaskDetailDialog& d) { d.UpdateCancelButton(); });
    }

private:
    struct CurveStep {
        bool reset = false;      // the chart starts afresh (a new pass)
        double training = 0.0;   // else a point: its training value
        double validation = 0.0; // and its cross-validation value
    };
    // What waits for the main thread, shared with the posted calls.
    struct Pending {
        std::atomic<bool> percentPosted{false};
        std::mutex mutex;
        std::vector<CurveStep> curve; // under the mutex
    };

    void Queue(CurveStep step)
    {
        {
            const std::lock_guard lock(m_pending->mutex);
            m_pending->curve.push_back(step);
            if (m_pending->curve.size() > 1)
                return; // the call posted for the first still waits
        }
        // The steps are taken whether or not the dialog is still there to draw them.
        auto steps = std::make_shared<std::vector<CurveStep>>();
        Run(
            [steps](TaskDetailDialog& d) {
                for (std::size_t i = 0; i < steps->size(); ++i) {
                    const CurveStep& step = (*steps)[i];
                    if (step.reset)
                        d.ResetLearningCurve();
                    else
                        d.AddLearningCurvePoint(step.training, step.validation,
                                                i + 1 < steps->size() && !(*steps)[i + 1].reset);
                }
            },
            [pending = m_pending, steps] {
                const std::lock_guard lock(pending->mutex);
                steps->swap(pending->curve);
            });
    }

    // The modal dialog of a main-thread operation, asked from the main thread outside its global
    // locks. Under a lock the update is posted like a worker's and drawn once the locks are gone:
    // drawing now would let the event loop run other work inside the locked section.
    bool ServedAtOnce() const
    {
        return m_taskId == kMainThreadTask && QtMainThreadDispatcher::IsMainThread() &&
               !foundation::HoldsAnyGlobalLock();
    }

    // The work runs on the dialog, if it is still there; first runs before it in any case.
    void Run(std::function<void(TaskDetailDialog&)> work, std::function<void()> first = {})
    {
        // The modal dialog of a main-thread operation is served at once: a posted update would
        // only run after the operation.
        if (ServedAtOnce()) {
            if (first)
                first();
            if (!m_alive.expired())
                if (TaskDetailDialog* dialog = m_owner->Dialog(m_taskId)) {
                    work(*dialog);
                    dialog->LetInputThrough();
                }
            return;
        }
        QtMainThreadDispatcher::Post(
            [alive = m_alive, owner = m_owner, id = m_taskId, work = std::move(work), first = std::move(first)] {
                if (first)
                    first();
                if (alive.expired())
                    return;
                if (TaskDetailDialog* dialog = owner->Dialog(id))
                    work(*dialog);
            });
    }
    TaskWindows* const m_owner;       // reached on the main thread only, while m_alive holds
    const std::weak_ptr<int> m_alive; // the windows' liveness, copied at construction
    const int m_taskId;
    const std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
};

TaskWindows::TaskWindows(processing::CTaskManager& manager, TaskListWindow& list, QWidget* dialogParent)
    : m_manager(manager), m_list(list), m_dialogParent(dialogParent)
{
    QObject::connect(&m_list, &TaskListWindow::DetailsRequested, &m_list,
                     [this](int taskId) { ShowTaskDetails(taskId == 0 ? kGeneralRequest : taskId); });
    QObject::connect(&m_list, &TaskListWindow::ToggleProcessingRequested, &m_list, [this] {
        if (m_manager.IsStopped())
            m_manager.StartProcessing();
        else
            m_manager.StopProcessing();
    });
}

TaskWindows::~TaskWindows()
{
    m_alive.reset();
    for (auto& [id, dialog] : m_dialogs) {
        if (const processing::TaskRef task = id != kGeneralDialog ? m_manager.GetTask(id) : nullptr)
            if (const auto bridge = m_bridges.find(id); bridge != m_bridges.end())
                task->ClearDetailView(bridge->second.get());
        delete dialog.data();
    }
}

bool TaskWindows::IsAnyDialogModal() const
{
    for (const auto& [id, dialog] : m_dialogs)
        if (dialog && dialog->isModal())
            return true;
    return false;
}

void TaskWindows::OnMain(std::function<void()> work)
{
    std::weak_ptr<int> alive = m_alive;
    QtMainThreadDispatcher::Post([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

TaskDetailDialog* TaskWindows::Dialog(int taskId) const
{
    const auto found = m_dialogs.find(taskId);
    return found == m_dialogs.end() ? nullptr : found->second.data();
}

void TaskWindows::AddTaskRow(processing::CTask& task, bool quiet)
{
    TaskRow row = RowOf(task);
    OnMain([this, row, quiet] {
        m_list.UpdateTaskRow(row) || m_list.AddTaskRow(row, -1);
        if (!quiet)
            UpdateStatusText();
    });
}

void TaskWindows::RemoveTaskRow(processing::CTask& task, bool quiet)
{
    const int id = task.GetId();
    OnMain([this, id, quiet] {
        m_list.RemoveTaskRow(id);
        if (!quiet)
            UpdateStatusText();
    });
}

void TaskWindows::UpdateTaskRow(processing::CTask& task)
{
    processing::CTask* root = task.GetRoot();
    if (root->GetState() == processing::kTaskRemoved)
        return;
    TaskRow row = RowOf(*root);
    const int percent = root->GetPercent();
    OnMain([this, row, percent] {
        m_list.UpdateTaskRow(row);
        // The percent read when the update was posted may be older than one a Refresh has shown
        // since: a task's dialog reads its percent now, so that its bar never steps back in a pass.
        if (TaskDetailDialog* dialog = Dialog(row.taskId)) {
            if (row.taskId > 0)
                dialog->RefreshPercent();
            else
                dialog->SetPercentComplete(percent);
        }
        RefreshGeneralDetails();
        UpdateMainWindowTitle();
    });
}

namespace {

// One update of the list's rows, ended however the refill is left.
class ListUpdate {
public:
    ListUpdate(TaskListWindow& list, bool clear) : m_list(list) { m_list.BeginUpdate(clear); }
    ~ListUpdate() { m_list.EndUpdate(false); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    TaskListWindow& m_list;
};

} // namespace

void TaskWindows::RefreshTaskList()
{
    OnMain([this] {
        const std::vector<int> order = m_manager.GetDisplayOrder();
        m_list.SetProcessingState(m_manager.IsOverflowing(), m_manager.IsStopped(), m_manager.GetSuspendCount() > 0);
        const ListUpdate update(m_list, true);
        for (int id : order) {
            const processing::TaskRef task = m_manager.GetTask(id);
            if (task && task->GetState() != processing::kTaskBeingRemoved &&
                task->GetState() != processing::kTaskRemoved)
                m_list.AddTaskRow(RowOf(*task), -1);
        }
    });
}

void TaskWindows::UpdateStatusText()
{
    TaskStatusInput input;
    for (int id = -1; id >= -3; --id) {
        const processing::TaskRef task = m_manager.GetTask(id);
        input.progressLines.push_back(task && task->IsActive() ? task->GetFullText(false) : std::string());
    }
    input.stopped = m_manager.IsStopped();
    input.suspended = m_manager.GetSuspendCount() > 0;
    input.processingTasks = m_manager.GetProcessingTaskCount();
    input.overflow = m_manager.IsOverflowing();
    m_overallStatus = TaskOverallLine(input);
    m_list.SetProcessingState(input.overflow, input.stopped, input.suspended);
    // The status row stands in for an empty list only while the manager is suspended; otherwise an
    // empty list shows its notice.
    if (input.suspended) {
        m_list.RefreshStatusRow();
    } else {
        const ListUpdate update(m_list, false);
    }
    if (m_onStatusLines)
        m_onStatusLines(TaskStatusLines(input));
}

void TaskWindows::UpdateMainWindowTitle()
{
    if (!m_isFrameMinimised || !m_isFrameMinimised() || !m_onMinimisedTitle)
        return;
    if (m_manager.GetHost().IsStreaming()) {
        m_onMinimisedTitle("Orvanta Streaming");
        return;
    }
    const bool anyTask = m_manager.GetProcessingTaskCount() + m_manager.GetProgressTaskCount() > 0;
    m_onMinimisedTitle(anyTask ? std::to_string(m_manager.GetProgressPercent(0)) + "% Complete - Orvanta"
                               : std::string("Orvanta"));
}

void TaskWindows::ShowTaskDetails(int taskId)
{
    if (!QtMainThreadDispatcher::IsMainThread()) {
        OnMain([this, taskId] { ShowTaskDetails(taskId); });
        return;
    }
    if (m_isFrameMinimised && m_isFrameMinimised())
        return;
    // A task a client's call started shows in the task list only: its window would open in front
    // of a user who did not ask for it.
    if (foundation::AnswersClientCall())
        return;
    if (taskId == 0) {
        // The first task in order: a progress task shows its own dialog, anything else the general one.
        taskId = kGeneralRequest;
        const std::vector<int> order = m_manager.GetDisplayOrder();
        if (!order.empty())
            if (const processing::TaskRef first = m_manager.GetTask(order.front()); first && !first->IsProcessingTask())
                taskId = first->GetId();
    }
    int key = kGeneralDialog;
    if (taskId != kGeneralRequest) {
        const processing::TaskRef task = m_manager.GetTask(taskId);
        if (!task)
            return;
        key = task->GetRoot()->GetId();
    }
    if (TaskDetailDialog* existing = Dialog(key)) {
        existing->show();
        existing->raise();
        return;
    }
    auto* dialog = new TaskDetailDialog(m_manager, key, m_dialogParent);
    dialog->SetOverallStatus(m_overallStatus);
    dialog->Refresh();
    m_dialogs[key] = dialog;
    if (key != kGeneralDialog) {
        auto bridge = std::make_shared<DetailBridge>(*this, key);
        if (const processing::TaskRef task = m_manager.GetTask(key))
            task->SetDetailView(bridge);
        m_bridges[key] = std::move(bridge);
    }
    QObject::connect(dialog, &TaskDetailDialog::HideRequested, dialog, [this](int id) { CloseTaskDetailDialog(id); });
    QObject::connect(dialog, &TaskDetailDialog::WorkerDetailsRequested, dialog, [this](int slot) {
        if (const processing::TaskRef task = m_manager.GetWorkerTask(slot))
            ShowTaskDetails(task->GetId());
    });
    dialog->adjustSize();
    std::vector<QRect> open;
    for (const auto& [id, other] : m_dialogs)
        if (other && other != dialog && other->isVisible())
            open.push_back(other->geometry());
    if (!open.empty()) {
        const QScreen* screen = dialog->screen();
        const QRect place = PlaceDetailDialog(dialog->geometry(), open, screen ? screen->availableGeometry() : QRect());
        dialog->setGeometry(place);
    }
    dialog->show();
}

void TaskWindows::ShowProcessingDetails()
{
    if (m_manager.IsStopped() || m_manager.GetProgressTaskCount() > 0)
        return;
    // Never over the user's own dialogs and message boxes.
    const QWidget* modal = QApplication::activeModalWidget();
    if ((modal && !qobject_cast<const TaskDetailDialog*>(modal)) || QApplication::activePopupWidget())
        return;
    ShowTaskDetails(kGeneralRequest);
}

void TaskWindows::Release(int taskId)
{
    const auto bridge = m_bridges.find(taskId);
    if (taskId != kGeneralDialog && bridge != m_bridges.end())
        if (const processing::TaskRef task = m_manager.GetTask(taskId))
            task->ClearDetailView(bridge->second.get());
    if (TaskDetailDialog* dialog = Dialog(taskId)) {
        dialog->hide();
        dialog->deleteLater();
    }
    m_dialogs.erase(taskId);
    // A worker may still be inside a call of the bridge (it holds its own share), and calls may
    // still be posted: they find no dialog and do nothing.
    if (bridge != m_bridges.end())
        m_bridges.erase(bridge);
}

void TaskWindows::CloseTaskDetailDialog(int taskId)
{
    // The task record forgets its dialog at once, on any thread, so that no later call of a worker
    // reaches it; a call already under way holds the bridge until it returns.
    if (taskId != kGeneralDialog)
        if (const processing::TaskRef task = m_manager.GetTask(taskId))
            task->GetRoot()->SetDetailView(nullptr);
    OnMain([this, taskId] { Release(taskId); });
}

void TaskWindows::RefreshGeneralDetails()
{
    if (TaskDetailDialog* general = Dialog(kGeneralDialog)) {
        general->SetOverallStatus(m_overallStatus);
        general->Refresh();
    }
}

bool TaskWindows::CloseAllDetailDialogs()
{
    if (!QtMainThreadDispatcher::IsMainThread())
        return false;
    std::vector<int> ids;
    for (const auto& entry : m_dialogs)
        ids.push_back(entry.first);
    for (int id : ids)
        Release(id);
    return true;
}

} // namespace app

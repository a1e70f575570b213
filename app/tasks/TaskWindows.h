#pragma once

#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace app {

class TaskDetailDialog;
class TaskListWindow;

// The overall status lines of the main toolbar's task box: the progress tasks' texts (empty for
// none), then the overall line; "No tasks require processing." when there is nothing.
struct TaskStatusInput {
    std::vector<std::string> progressLines; // slots -1, -2, -3; empty when not active
    bool stopped = false;
    bool suspended = false;
    int processingTasks = 0;
    bool overflow = false;
};
std::string TaskOverallLine(const TaskStatusInput& input);
std::vector<std::string> TaskStatusLines(const TaskStatusInput& input);

// Where a new detail dialog goes beside the open ones: for each open one in turn, below, above,
// right and left of it, the first place wholly on the screen that overlaps no open dialog; the
// dialog's own place when none fits.
QRect PlaceDetailDialog(const QRect& own, const std::vector<QRect>& open, const QRect& screen);

// What the task manager shows, on the Qt side: the Current Tasks pane, the detail dialogs, the
// status lines and the minimised title. Calls from worker threads (or the manager's own locks)
// are turned into texts at once and posted to the main thread; nothing here keeps a task pointer.
class TaskWindows : public processing::TaskDisplay {
public:
    TaskWindows(processing::CTaskManager& manager, TaskListWindow& list, QWidget* dialogParent);
    ~TaskWindows() override;

    void AddTaskRow(processing::CTask& task, bool quiet) override;
    void RemoveTaskRow(processing::CTask& task, bool quiet) override;
    void UpdateTaskRow(processing::CTask& task) override;
    void RefreshTaskList() override;
    void UpdateStatusText() override;
    void UpdateMainWindowTitle() override;
    void ShowTaskDetails(int taskId) override;
    void ShowProcessingDetails() override;
    void CloseTaskDetailDialog(int taskId) override;
    void RefreshGeneralDetails() override;
    bool CloseAllDetailDialogs() override;

    // The task box's lines and the minimised frame's title go where the frame wants them.
    std::function<void(const std::vector<std::string>&)> m_onStatusLines;
    std::function<void(const std::string&)> m_onMinimisedTitle;
    std::function<bool()> m_isFrameMinimised;

    TaskDetailDialog* Dialog(int taskId) const;
    // Whether one of the open detail dialogs is modal.
    bool IsAnyDialogModal() const;
    const std::string& OverallStatus() const { return m_overallStatus; }

private:
    class DetailBridge;
    void OnMain(std::function<void()> work);
    void Release(int taskId);

    processing::CTaskManager& m_manager;
    TaskListWindow& m_list;
    QPointer<QWidget> m_dialogParent;
    std::map<int, QPointer<TaskDetailDialog>> m_dialogs;
    std::map<int, std::shared_ptr<DetailBridge>> m_bridges; // shared with the task records
    std::string m_overallStatus;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace app

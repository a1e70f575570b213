#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QTableView;

namespace app {

// One row of the Current Tasks table.
struct TaskRow {
    int taskId = 0;
    std::string status;
    std::string name;
    int state = 0;
    long fieldId = 0; // the field the task processes; 0 for other work
};

class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { kColumnStatus = 0, kColumnName, kColumnDetails, kColumnCount }; // details: the "?" of the row
    explicit TaskListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // position -1, or past the last row, appends.
    void Insert(const TaskRow& row, int position);
    bool Update(const TaskRow& row);
    void Remove(int taskId);
    void Clear();
    int Count() const { return static_cast<int>(m_rows.size()); }
    const TaskRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

private:
    std::vector<TaskRow> m_rows;
};

// "Tasks: " with the count (when there are rows), "+" when not every task is listed, and the
// processing state.
std::string TaskStatusRowText(int rows, bool overflow, bool stopped, bool suspended);

// The Current Tasks pane: a title, the status row with its "?" button and the table of tasks.
// Every operation is for the main thread; the task display posts to it.
class TaskListWindow : public QWidget {
    Q_OBJECT
public:
    explicit TaskListWindow(QWidget* parent = nullptr);

    bool AddTaskRow(const TaskRow& row, int position);
    bool UpdateTaskRow(const TaskRow& row);
    bool RemoveTaskRow(int taskId);
    // Brackets a batch of row changes; the outermost end brings the status row up to date.
    void BeginUpdate(bool clear);
    void EndUpdate(bool force);
    void RefreshStatusRow() { BeginUpdate(false), EndUpdate(true); }

    // What the status row shows beyond the count.
    void SetProcessingState(bool overflow, bool stopped, bool suspended);

    TaskListModel& Model() { return m_model; }
    QTableView* Table() const { return m_table; }
    std::string StatusText() const;
    bool IsEmptyNoticeShown() const;

    // The help topic of the window.
    static constexpr unsigned long kHelpTopic = 0x20243;
    // The right-button menu of a table row (-1: none).
    void FillContextMenu(QMenu& menu, int row);
    // Whether the window's help topic and the help videos of its context are installed: the menu
    // offers only those (none without the program's answer).
    void SetHelpAvailable(std::function<bool(unsigned long topic)> topic,
                          std::function<bool(const QString& context)> videos)
    {
        m_topicAvailable = std::move(topic);
        m_videosAvailable = std::move(videos);
    }
    static constexpr const char* kVideoContext = "TaskMenu";

signals:
    // The user asks for a task's details; 0 for processing as a whole.
    void DetailsRequested(int taskId);
    void ToggleProcessingRequested();
    // "Modify Field..." and "Delete Field..." on the row of a field's task.
    void ModifyFieldRequested(long fieldId);
    void DeleteFieldRequested(long fieldId);
    // The window's help topic, or the help videos of a named help context.
    void HelpRequested(unsigned long topic);
    void VideoHelpRequested(const QString& context);

protected:
    // A double click on the status row while processing is stopped restarts it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(unsigned long topic)> m_topicAvailable;
    std::function<bool(const QString& context)> m_videosAvailable;
    void UpdateStatusRow(bool force);
    void ShowContextMenu(const QPoint& at);

    TaskListModel m_model;
    QLabel* m_emptyLabel = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTableView* m_table = nullptr;
    int m_updateNesting = 0;
    bool m_overflow = false;
    bool m_stopped = false;
    bool m_suspended = false;
};

} // namespace app

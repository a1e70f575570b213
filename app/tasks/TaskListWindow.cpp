/*
 * Shows the tasks as a three-column table under a status row, and turns clicks and menu choices
 * into signals that carry a task or field id. The model holds copies of the rows and finds them by
 * task id, so callers never need a row number that may have moved. Row changes go through the
 * window, which then recomputes the status row from the model's count and the stored processing
 * flags. Between BeginUpdate and EndUpdate that recomputation and the table's painting wait for
 * the outermost end.
 */
#include "app/tasks/TaskListWindow.h"

#include "app/widgets/BannerLabel.h"
#include "processing/tasks/Task.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

const QColor kPendingBack(192, 192, 192);
const QColor kRunningBack(255, 255, 255);
const QColor kPausedBack(192, 128, 128);
const QColor kOtherBack(128, 128, 128);
constexpr int kDetailsColumnWidth = 16; // the "?" of each row

// Any state other than pending, running or paused, including a task on its way out, falls to the
// dark grey.
QColor StateColour(int state)
{
    switch (state) {
    case processing::kTaskPending:
        return kPendingBack;
    case processing::kTaskRunning:
        return kRunningBack;
    case processing::kTaskPaused:
        return kPausedBack;
    default:
        return kOtherBack;
    }
}

} // namespace

TaskListModel::TaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: Qt asks with a valid parent for the children of a cell, and a cell has
    // none.
    return parent.isValid() ? 0 : Count();
}
int TaskListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    // Checked before Row(), whose at() throws for a row past the end.
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TaskRow& row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == kColumnDetails)
            return QStringLiteral("?");
        return QString::fromStdString(index.column() == kColumnStatus ? row.status : row.name);
    case Qt::ToolTipRole:
        if (index.column() == kColumnDetails)
            return QStringLiteral("Task details");
        return QString::fromStdString(index.column() == kColumnStatus ? row.status : row.name);
    case Qt::TextAlignmentRole:
        return index.column() == kColumnDetails ? QVariant(Qt::AlignCenter) : QVariant();
    // The column is not looked at, so the colour spans the whole row; the task id under UserRole
    // can likewise be read from any cell.
    case Qt::BackgroundRole:
        return StateColour(row.state);
    case Qt::UserRole:
        return row.taskId;
    default:
        return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == kColumnDetails)
        return QVariant(QString());
    return section == kColumnStatus ? QVariant("Status") : QVariant("Task");
}

void TaskListModel::Insert(const TaskRow& row, int position)
{
    // With three rows, positions -1, 3 and 7 all give 3 and append, while 1 puts the new row
    // before the present row 1. Duplicate ids are not checked for here.
    const int at = position < 0 || position >= Count() ? Count() : position;
    // Views must hear of the insertion before the vector changes and again after it, or their row
    // bookkeeping no longer matches the model.
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, row);
    endInsertRows();
}

// Replaces the first row with the same task id and repaints all its columns. False means no such
// row, which TaskWindows::AddTaskRow takes as its cue to append one.
bool TaskListModel::Update(const TaskRow& row)
{
    for (int i = 0; i < Count(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)].taskId == row.taskId) {
            m_rows[static_cast<std::size_t>(i)] = row;
            emit dataChanged(index(i, 0), index(i, kColumnCount - 1));
            return true;
        }
    }
    return false;
}

void TaskListModel::Remove(int taskId)
{
    // Runs from the back so that an erase shifts only rows already visited. Each match gets its
    // own begin/end pair, since rows with the same id need not be adjacent.
    for (int i = Count() - 1; i >= 0; --i) {
        if (m_rows[static_cast<std::size_t>(i)].taskId == taskId) {
            beginRemoveRows({}, i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
}

void TaskListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Stopped takes precedence over suspended. For example, 12 rows with overflow and suspended give
// "Tasks: 12+    (Updating)"; with no rows and no flags only "Tasks: " is left.
std::string TaskStatusRowText(int rows, bool overflow, bool stopped, bool suspended)
{
    std::string text = "Tasks: ";
    if (rows > 0)
        text += std::to_string(rows);
    if (overflow)
        text += "+";
    if (stopped)
        text += "    PROCESSING STOPPED";
    else if (suspended)
        text += "    (Updating)";
    return text;
}

TaskListWindow::TaskListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName("CurrentTasks");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BannerLabel(" Current Tasks", BannerKind::Title, this));
    m_emptyLabel = BannerLabel("No tasks currently require processing.", BannerKind::Status, this);
    layout->addWidget(m_emptyLabel);
    m_statusRow = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(0);
    m_statusLabel = BannerLabel("Tasks:", BannerKind::Status, m_statusRow);
    statusLayout->addWidget(m_statusLabel, 1);
    auto* general = new QPushButton("?", m_statusRow);
    general->setToolTip("Processing details");
    statusLayout->addWidget(general);
    layout->addWidget(m_statusRow);
    m_statusRow->hide();
    // A QLabel has no double-click signal, so the window watches the label's events in
    // eventFilter.
    m_statusLabel->installEventFilter(this);

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The header has sections only once the model is set, so the per-column settings must come
    // after setModel.
    m_table->horizontalHeader()->setSectionResizeMode(TaskListModel::kColumnName, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(TaskListModel::kColumnDetails, QHeaderView::Fixed);
    m_table->setColumnWidth(TaskListModel::kColumnDetails, kDetailsColumnWidth);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_table, 1);

    connect(general, &QPushButton::clicked, this, [this] { emit DetailsRequested(0); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == TaskListModel::kColumnDetails)
            emit DetailsRequested(m_model.Row(index.row()).taskId);
    });
    // The "?" column is left out because its single click has already asked for the details; a
    // double click there would ask again.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() != TaskListModel::kColumnDetails)
            emit DetailsRequested(m_model.Row(index.row()).taskId);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, &TaskListWindow::ShowContextMenu);
}

bool TaskListWindow::AddTaskRow(const TaskRow& row, int position)
{
    m_model.Insert(row, position);
    if (m_updateNesting == 0)
        UpdateStatusRow(false);
    return true;
}

// The status row stays as it is, since replacing a row does not change the count.
bool TaskListWindow::UpdateTaskRow(const TaskRow& row)
{
    return m_model.Update(row);
}

// Returns true even when no row had the id.
bool TaskListWindow::RemoveTaskRow(int taskId)
{
    m_model.Remove(taskId);
    if (m_updateNesting == 0)
        UpdateStatusRow(false);
    return true;
}

void TaskListWindow::BeginUpdate(bool clear)
{
    // Only the outermost call can clear; a clear asked for inside a running batch is ignored, so
    // rows already added to it survive.
    if (m_updateNesting == 0) {
        m_table->setUpdatesEnabled(false);
        if (clear)
            m_model.Clear();
    }
    ++m_updateNesting;
}

void TaskListWindow::EndUpdate(bool force)
{
    // An end without a begin does nothing, which keeps the nesting count from going negative.
    if (m_updateNesting == 0)
        return;
    // Only the outermost end's force counts. RefreshStatusRow inside an open batch takes the
    // nesting from 1 to 2 and back to 1, so its force has no effect.
    if (--m_updateNesting == 0) {
        UpdateStatusRow(force);
        m_table->setUpdatesEnabled(true);
        m_table->viewport()->update();
    }
}

// Only stores the flags; the text changes at the next status row update. Call it before the batch
// ends, as RefreshTaskList does, for the new state to show.
void TaskListWindow::SetProcessingState(bool overflow, bool stopped, bool suspended)
{
    m_overflow = overflow;
    m_stopped = stopped;
    m_suspended = suspended;
}

void TaskListWindow::UpdateStatusRow(bool force)
{
    const bool any = m_model.Count() > 0;
    // The two conditions are exact opposites, so either the notice or the status row is up, never
    // both. Force shows the row even with no tasks.
    m_emptyLabel->setVisible(!any && !force);
    m_statusRow->setVisible(any || force);
    m_statusLabel->setText(
        QString::fromStdString(TaskStatusRowText(m_model.Count(), m_overflow, m_stopped, m_suspended)));
}

std::string TaskListWindow::StatusText() const
{
    return m_statusLabel->text().toStdString();
}
bool TaskListWindow::IsEmptyNoticeShown() const
{
    // isHidden looks at the label's own flag, so the answer holds even while the pane itself is
    // not on screen; isVisible would then be false.
    return !m_emptyLabel->isHidden();
}

bool TaskListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_statusLabel && event->type() == QEvent::MouseButtonDblClick && m_stopped) {
        emit ToggleProcessingRequested();
        // True consumes the double click; in every other case the event goes on to the label as
        // usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TaskListWindow::ShowContextMenu(const QPoint& at)
{
    // The position is in viewport coordinates, as indexAt expects, and is therefore mapped to the
    // screen through the viewport below rather than through the table.
    const QModelIndex index = m_table->indexAt(at);
    if (index.isValid())
        m_table->selectRow(index.row());
    QMenu menu(this);
    FillContextMenu(menu, index.isValid() ? index.row() : -1);
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// The actions capture ids, not the row number: rows may be added or removed while the menu is
// open, and a number could then name another task. Outside the rows both ids are 0, so the detail
// window is the general one and the field actions are disabled.
void TaskListWindow::FillContextMenu(QMenu& menu, int row)
{
    const int taskId = row >= 0 && row < m_model.Count() ? m_model.Row(row).taskId : 0;
    menu.addAction("&Display Detail Window...", this, [=, this] { emit DetailsRequested(taskId); });
    const long fieldId = row >= 0 && row < m_model.Count() ? m_model.Row(row).fieldId : 0;
    QAction* modify = menu.addAction("&Modify Field...", this, [=, this] { emit ModifyFieldRequested(fieldId); });
    QAction* remove = menu.addAction("De&lete Field...", this, [=, this] { emit DeleteFieldRequested(fieldId); });
    modify->setEnabled(fieldId > 0);
    remove->setEnabled(fieldId > 0);
    QAction* toggle = menu.addAction("&Stop/Restart Processing", this, [this] { emit ToggleProcessingRequested(); });
    toggle->setCheckable(true);
    // The check mark means stopped, according to the state last passed to SetProcessingState.
    toggle->setChecked(m_stopped);
    menu.addSeparator();
    // The callback is tested before it is called, because calling an empty std::function throws;
    // without one the entry stays disabled.
    menu.addAction("Current Tasks Window &Help...", this, [this] { emit HelpRequested(kHelpTopic); })
        ->setEnabled(m_topicAvailable && m_topicAvailable(kHelpTopic));
    menu.addAction("&Video Help...", this, [this] { emit VideoHelpRequested(QString::fromLatin1(kVideoContext)); })
        ->setEnabled(m_videosAvailable && m_videosAvailable(QString::fromLatin1(kVideoContext)));
}

} // namespace app

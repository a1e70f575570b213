/*
 * Keeps a list of messages in a table model and shows it in a pane with sorting, check boxes, a
 * status line and a context menu. The manager delivers rows either as a bulk fill, buffered until
 * it ends, or one at a time, merged by message id. Ticks made in the table travel from the model
 * through its signal to the window, which tells the manager and then re-sorts if the order depends
 * on them. Row numbers hold just until the next sort or refill, so the manager and the details
 * signal get message ids instead. Without a manager, checking all, removing and asking for details
 * do nothing.
 */
#include "app/messages/MessageListWindow.h"

#include "app/platform/LocaleFormats.h"
#include "app/services/DialogServices.h"
#include "app/widgets/BannerLabel.h"
#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "processing/messages/MessageManager.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

namespace app {

namespace {

// Walks over this many rows or more show a progress task the user can cancel.
constexpr int kProgressRows = 26;
// Task kinds of the walks.
constexpr int kRemoveTaskKind = 24;
constexpr int kCheckAllTaskKind = 27;

// The progress task of a walk over the rows, when it is long enough to need one; completed when
// the walk ends.
class RowProgress {
public:
    // The caller decides through shown whether the walk is long enough: 25 rows run with task 0
    // and no progress, 26 rows add a task with that many steps.
    RowProgress(int kind, const std::string& name, int steps, bool shown)
        : m_task(shown ? foundation::App().AddTask(0, kind, name, steps) : 0)
    {
    }
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    // The user cancelled the task.
    bool ShouldStop() const { return m_task != 0 && foundation::App().ShouldTaskStop(m_task, false); }
    // Call it once per counted step, so that the calls add up to the steps given to the
    // constructor. With task 0 it does nothing, which lets the walks call it without asking.
    void Step()
    {
        if (m_task != 0)
            foundation::App().AdvanceTaskProgress(m_task, 1);
    }

private:
    // 0 means that no task was added; ShouldStop and Step test for it before they go to the
    // application services.
    foundation::TaskScope m_task;
};

// The message text column has backgrounds of its own, white or grey; the other columns take the
// yellowish pair. The ink for checked rows is shared by all columns.
const QColor kUncheckedBack(255, 255, 227);
const QColor kUncheckedTextBack(255, 255, 255);
const QColor kCheckedBack(191, 191, 127);
const QColor kCheckedTextBack(191, 191, 191);
const QColor kCheckedInk(64, 64, 64);
constexpr int kManyUnchecked = 99;
constexpr int kManyMessages = 999;
constexpr const char* kEightBlanks = "        ";

// The check state is one bit of the flags, so the other bits must not influence the answer.
bool IsChecked(const processing::MessageRow& row)
{
    return (row.flags & processing::kMessageChecked) != 0;
}

} // namespace

std::string MessageTypeName(int type)
{
    switch (type) {
    case foundation::kMessageError:
        return "Error";
    case foundation::kMessageWarning:
        return "Warning";
    case foundation::kMessageInfo:
        return "Info";
    case foundation::kMessageAlert:
        return "Alert";
    case foundation::kMessageAlertOld:
        return "Alert:Old";
    case foundation::kMessageDiagnostic:
        return "BWMode";
    default:
        return "Unknown";
    }
}

// The rules are tried in order. With now on 5 March at 16:00, a message of that day at 14:05 gives
// the time alone, the same day at 00:00 gives the date alone, and 4 March at 09:30 gives the date,
// followed by blanks and the time if withTime is set.
std::string FormatMessageTime(const LocaleFormats& formats, foundation::DateTime date, bool withTime,
                              foundation::DateTime now)
{
    if (!date.IsValid() || date.Value() == 0.0)
        return "<unknown>";
    // Seconds are not looked at, so 00:00:30 counts as midnight too and shows no time.
    const bool midnight = date.GetHour() == 0 && date.GetMinute() == 0;
    // The day of the year repeats annually, so the year has to match as well.
    const bool today = date.GetYear() == now.GetYear() && date.GetDayOfYear() == now.GetDayOfYear();
    if (today && !midnight)
        return date.Format(formats.TimeFormat(false));
    std::string text = date.Format(formats.DateFormat(false));
    if (withTime && !midnight)
        text += kEightBlanks + date.Format(formats.TimeFormat(false));
    return text;
}

// Shared by the export and the clipboard copy. The fields are separated by tabs and there is no
// line end; each caller adds its own.
std::string FormatMessageRowText(const LocaleFormats& formats, const processing::MessageRow& row,
                                 foundation::DateTime now)
{
    return std::string(IsChecked(row) ? "[x]\t" : "[-]\t") + FormatMessageTime(formats, row.dateTime, true, now) +
           "\t(" + MessageTypeName(row.type) + ")\t" + row.sourceName + "\t" + row.text;
}

// The short caption makes room for long numbers, and one large number is enough to choose it: 99
// and 999 give " Messages: 99 / 999", while 100 and 120 give " Msgs: 100 / 120".
std::string MessageStatusLine(int unchecked, int total)
{
    const bool large = unchecked > kManyUnchecked || total > kManyMessages;
    return std::string(large ? " Msgs: " : " Messages: ") + std::to_string(unchecked) + " / " + std::to_string(total);
}

// The position of a name is its MessageSortChoice value, because the sort box passes its index
// straight on as the choice. Reordering or inserting a name here means changing the enum and the
// cases of Sort in step.
const std::vector<std::string>& MessageSortNames()
{
    static const std::vector<std::string> names{"When Generated", "When Dated",   "Not Checked",
                                                "Message Source", "Message Type", "Message Text"};
    return names;
}

// ---- model ----

MessageListModel::MessageListModel(const LocaleFormats& formats, QObject* parent)
    : QAbstractTableModel(parent), m_formats(formats)
{
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells have no children in a flat table; answering with the
    // full count would make the model look like a tree.
    return parent.isValid() ? 0 : Count();
}
int MessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Nothing is prepared beforehand: texts, icons and colours are worked out from the record at each
// request. A change to a record therefore needs just a dataChanged signal to show up.
QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const processing::MessageRow& row = Row(index.row());
    const bool checked = IsChecked(row);
    switch (role) {
    case Qt::CheckStateRole:
        return index.column() == kColumnCheck ? QVariant(checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case kColumnType:
            return QString::fromStdString(MessageTypeName(row.type));
        case kColumnWhen:
            // The stored m_now decides what "today" is, not the clock, so all rows follow the same
            // day until SetToday moves it.
            return QString::fromStdString(FormatMessageTime(m_formats, row.dateTime, true, m_now));
        case kColumnSource:
            return QString::fromStdString(row.sourceName);
        case kColumnText:
            return QString::fromStdString(row.text);
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == kColumnType) {
            const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_MessageBoxInformation};
            // The type number is the index into the icons: 0, 1 and 2 get the critical, warning
            // and information icon. The range test keeps other types, which have a name but no
            // icon here, from reading past the array.
            if (row.type >= 0 && row.type < static_cast<int>(std::size(icons)))
                return QApplication::style()->standardIcon(icons[row.type]);
        }
        return {};
    case Qt::BackgroundRole:
        if (index.column() == kColumnText)
            return checked ? kCheckedTextBack : kUncheckedTextBack;
        return checked ? kCheckedBack : kUncheckedBack;
    case Qt::ForegroundRole:
        return checked ? kCheckedInk : QColor(Qt::black);
    case Qt::ToolTipRole:
        // The table does not wrap words, so a long text may be cut off in its cell; the tooltip
        // gives it in full.
        return index.column() == kColumnText ? QString::fromStdString(row.text) : QVariant();
    default:
        return {};
    }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles stand in the order of the Column enum; the check column has an empty one.
    static const char* const titles[] = {"", "Type", "When", "Source", "Message"};
    return section >= 0 && section < kColumnCount ? QVariant(titles[section]) : QVariant();
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags; // the space outside the rows takes nothing
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kColumnCheck)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// The way for a tick that the manager has to hear about, used by the table's check boxes and by
// ToggleCheck. An invalid index has column -1 and is turned away by the column test.
bool MessageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != kColumnCheck || index.row() >= Count())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // The record changes before the signal goes out, so that the receiver already counts and sorts
    // with the new state. The receiver may re-sort, after which index can point at another
    // message.
    SetChecked(index.row(), checked);
    emit CheckToggled(index.row(), checked);
    return true;
}

// Replaces all rows between the reset signals, which make attached views drop the indexes and
// selection they held.
void MessageListModel::Reset(std::vector<processing::MessageRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Finds the message by a linear search over the ids. A known one is overwritten in place and keeps
// its position; a new one goes to the top, where the default order expects the highest id. The
// caller sorts afterwards for the other orders.
int MessageListModel::Upsert(const processing::MessageRow& row)
{
    for (int i = 0; i < Count(); ++i) {
        if (m_rows[static_cast<std::size_t>(i)].messageId == row.messageId) {
            m_rows[static_cast<std::size_t>(i)] = row;
            emit dataChanged(index(i, 0), index(i, kColumnCount - 1));
            return i;
        }
    }
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), row);
    endInsertRows();
    return 0;
}

void MessageListModel::Sort(int choice)
{
    // Every order ends with the newest message first.
    auto newestFirst = [](const processing::MessageRow& a, const processing::MessageRow& b) {
        return a.messageId > b.messageId;
    };
    // Each case decides only when the two keys differ; equal keys leave the switch and fall back
    // to the id. By "Not Checked", unchecked 7, checked 9 and unchecked 12 come out as 12, 7, 9.
    // kSortWhenGenerated has no case of its own and is the id order alone. Two equal records must
    // compare false both ways, as std::stable_sort demands.
    auto less = [&](const processing::MessageRow& a, const processing::MessageRow& b) {
        switch (choice) {
        case kSortWhenDated:
            if (a.dateTime.Value() != b.dateTime.Value())
                return a.dateTime.Value() > b.dateTime.Value();
            break;
        case kSortNotChecked:
            if (IsChecked(a) != IsChecked(b))
                return !IsChecked(a);
            break;
        case kSortSource:
            if (a.sourceName != b.sourceName)
                return a.sourceName < b.sourceName;
            break;
        case kSortType:
            if (a.type != b.type)
                return a.type < b.type;
            break;
        case kSortText:
            if (a.text != b.text)
                return a.text < b.text;
            break;
        default:
            break;
        }
        return newestFirst(a, b);
    };
    emit layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    emit layoutChanged();
}

// Counted afresh at each call, so there is no stored counter to keep in step with the flags.
int MessageListModel::CountUnchecked() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return !IsChecked(r); }));
}

// Changes the record without emitting CheckToggled, so neither the manager nor the sort order
// follows; CheckAllMessages relies on this. A row out of range makes at() throw.
void MessageListModel::SetChecked(int row, bool checked)
{
    auto& record = m_rows.at(static_cast<std::size_t>(row));
    record.flags =
        checked ? (record.flags | processing::kMessageChecked) : (record.flags & ~processing::kMessageChecked);
    // The whole row is announced, not just the check cell, because the colours of all columns
    // depend on the state.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// Once the day changes, a message shown as a bare time has to show its date, so the whole When
// column is announced. An empty model has no last row to name and is skipped.
void MessageListModel::SetToday(foundation::DateTime now)
{
    m_now = now;
    if (Count() > 0)
        emit dataChanged(index(0, kColumnWhen), index(Count() - 1, kColumnWhen));
}

// ---- window ----

MessageListWindow::MessageListWindow(DialogServices& dialogs, const LocaleFormats& formats, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_formats(formats), m_model(formats)
{
    setObjectName("MessagesAndAlerts");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BannerLabel(" Messages and Alerts", BannerKind::Title, this));
    m_emptyLabel = BannerLabel("No messages or alerts have been generated.", BannerKind::Status, this);
    layout->addWidget(m_emptyLabel);

    m_statusRow = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusLabel = new QLabel(" Messages: 0", m_statusRow);
    // Plain text keeps Qt from guessing whether the label holds rich text.
    m_statusLabel->setTextFormat(Qt::PlainText);
    statusLayout->addWidget(m_statusLabel);
    auto* sortLabel = new QLabel(" Sort:", m_statusRow);
    statusLayout->addWidget(sortLabel);
    m_sortBox = new QComboBox(m_statusRow);
    for (const auto& name : MessageSortNames())
        m_sortBox->addItem(QString::fromStdString(name));
    statusLayout->addWidget(m_sortBox);
    m_checkAll = new QPushButton("Check All", m_statusRow);
    m_removeChecked = new QPushButton("Remove Checked", m_statusRow);
    statusLayout->addWidget(m_checkAll);
    statusLayout->addWidget(m_removeChecked);
    statusLayout->addStretch();
    layout->addWidget(m_statusRow);

    // The narrow pane moves the buttons to a line of their own.
    m_secondButtonRow = new QWidget(this);
    auto* secondLayout = new QHBoxLayout(m_secondButtonRow);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last; ApplyLayout puts the buttons in front of it at positions 0 and 1.
    secondLayout->addStretch();
    layout->addWidget(m_secondButtonRow);

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_table, 1);

    // activated comes from a choice by the user, not from setCurrentIndex, so SortMessages can set
    // the box without being called again through this connection.
    connect(m_sortBox, &QComboBox::activated, this, [this](int choice) { SortMessages(choice); });
    connect(m_checkAll, &QPushButton::clicked, this, [this] { CheckAllMessages(); });
    connect(m_removeChecked, &QPushButton::clicked, this, [this] { RemoveCheckedMessages(); });
    // The id is read before sorting, since a sort moves the row and the number would then name
    // another message. Just the "Not Checked" order depends on the tick, so the other orders leave
    // the rows where they are.
    connect(&m_model, &MessageListModel::CheckToggled, this, [this](int row, bool checked) {
        if (m_manager)
            m_manager->SetMessageChecked(m_model.Row(row).messageId, checked, nullptr);
        if (m_sortChoice == kSortNotChecked)
            SortMessages();
        UpdateStatusLine();
    });
    // A double click on the check column is left out, as clicks there are for ticking. One in the
    // source column asks for the source instead of the whole message.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() != MessageListModel::kColumnCheck)
            ShowDetails(index.row(), index.column() == MessageListModel::kColumnSource, true);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, &MessageListWindow::ShowContextMenu);
    UpdateStatusLine();
    ApplyLayout(width());
}

// Starts a bulk fill with one blank record per announced row; a negative number counts as none.
// The table goes on showing its old rows until EndFill swaps in the new ones.
void MessageListWindow::BeginFill(int rows)
{
    m_filling = true;
    m_fillRows.assign(static_cast<std::size_t>(std::max(rows, 0)), {});
}

// During a fill the row is put into its announced slot, with no signal or sort per row. Outside a
// fill it is merged into the model by its id, then sorted into place and counted.
void MessageListWindow::UpdateMessageRow(const processing::MessageRow& row, int index)
{
    if (m_filling && index >= 0 && index < static_cast<int>(m_fillRows.size())) {
        m_fillRows[static_cast<std::size_t>(index)] = row;
        return;
    }
    m_model.Upsert(row);
    if (!m_filling) {
        SortMessages();
        UpdateStatusLine();
    }
}

// The blank records go first, then the model takes the buffer in a single reset, and the current
// sort order is applied last. Without a preceding BeginFill the rows stay and are just counted and
// sorted again.
void MessageListWindow::EndFill()
{
    if (m_filling) {
        // Rows the manager announced but did not hand over are not shown.
        std::erase_if(m_fillRows, [](const processing::MessageRow& r) { return r.messageId == 0; });
        m_model.Reset(std::move(m_fillRows));
        m_fillRows.clear();
    }
    m_filling = false;
    UpdateStatusLine();
    SortMessages();
}

// The lines are kept even when there is no combo box yet, so that SetComboTarget can fill one that
// arrives later. The QPointer turns null when the combo box is destroyed, which the test below
// catches.
void MessageListWindow::SetComboItems(const std::vector<std::string>& items)
{
    m_comboItems = items;
    if (!m_comboTarget)
        return;
    m_comboTarget->clear();
    for (const std::string& item : m_comboItems)
        m_comboTarget->addItem(QString::fromStdString(item));
    m_comboTarget->setCurrentIndex(0);
}

// Hands over the lines received so far; if there are none, the new combo box is left as it is. The
// member is passed to a function that assigns it to itself, which leaves it unchanged.
void MessageListWindow::SetComboTarget(QComboBox* combo)
{
    m_comboTarget = combo;
    if (!m_comboItems.empty())
        SetComboItems(m_comboItems);
}

// A choice outside 0 to 5, such as the default -1, keeps the current order and applies it again.
// The sort box is brought in line for calls that did not come from it.
void MessageListWindow::SortMessages(int choice)
{
    if (choice >= 0 && choice < kSortChoiceCount)
        m_sortChoice = choice;
    if (m_sortBox->currentIndex() != m_sortChoice)
        m_sortBox->setCurrentIndex(m_sortChoice);
    if (m_model.Count() > 0)
        m_model.Sort(m_sortChoice);
}

// Goes through setData rather than SetChecked, so that CheckToggled fires and the manager learns
// of the change just as with a click in the table.
void MessageListWindow::ToggleCheck(int row)
{
    if (row < 0 || row >= m_model.Count())
        return;
    m_model.setData(m_model.index(row, MessageListModel::kColumnCheck),
                    IsChecked(m_model.Row(row)) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Ticks the rows directly in the model and tells the manager itself. Going through setData would
// re-sort after each tick in the "Not Checked" order and move rows under the running index. If the
// user cancels, the rows done so far stay checked.
void MessageListWindow::CheckAllMessages()
{
    if (!m_manager)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_manager->BeginBatch();
    {
        const int unchecked = m_model.CountUnchecked();
        // The steps are the unchecked rows, and Step is called for those alone. The block ends the
        // progress before the batch is closed.
        RowProgress progress(kCheckAllTaskKind, "Unchecked Messages", unchecked, unchecked >= kProgressRows);
        for (int row = 0; row < m_model.Count() && !progress.ShouldStop(); ++row) {
            if (!IsChecked(m_model.Row(row))) {
                m_model.SetChecked(row, true);
                m_manager->SetMessageChecked(m_model.Row(row).messageId, true, nullptr);
                progress.Step();
            }
        }
    }
    m_manager->EndBatch();
    if (m_sortChoice == kSortNotChecked)
        SortMessages();
    UpdateStatusLine();
    QApplication::restoreOverrideCursor();
}

// Works from a copy of ids and check states, so a refill cannot disturb the walk. Cancelling stops
// further removals but still closes the batch, which must be paired with BeginBatch.
void MessageListWindow::RemoveCheckedMessages()
{
    if (!m_manager)
        return;
    // The rows as they stand: removing refills the table.
    std::vector<std::pair<long, bool>> rows;
    bool anyChecked = false;
    for (int row = 0; row < m_model.Count(); ++row) {
        rows.emplace_back(m_model.Row(row).messageId, IsChecked(m_model.Row(row)));
        anyChecked = anyChecked || rows.back().second;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_manager->BeginBatch();
    {
        const int count = static_cast<int>(rows.size());
        RowProgress progress(kRemoveTaskKind, "Checked Messages", count, count >= kProgressRows);
        for (auto it = rows.begin(); it != rows.end() && !progress.ShouldStop(); ++it) {
            if (it->second)
                m_manager->RemoveMessage(it->first, nullptr);
            // Unchecked rows count as steps too, since the total is the number of all rows.
            progress.Step();
        }
    }
    // Ending the batch refills the table from the manager.
    m_manager->EndBatch();
    // The wait cursor is taken back before the box opens, so the user does not have to answer it
    // under a busy cursor.
    QApplication::restoreOverrideCursor();
    if (!anyChecked)
        m_dialogs.Tell(this, "No Messages Removed", "No messages are currently checked.\n\nNo messages were removed.");
}

bool MessageListWindow::WriteMessages(const std::string& path) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return false;
    // One time is taken for the whole file, so that rows written on either side of midnight follow
    // the same "today".
    const auto now = foundation::DateTime::Now();
    RowProgress progress(kTaskExporting, "Messages and Alerts", m_model.Count(), m_model.Count() >= kProgressRows);
    for (int row = 0; row < m_model.Count() && !progress.ShouldStop(); ++row) {
        out << FormatMessageRowText(m_formats, m_model.Row(row), now) << '\n';
        progress.Step();
    }
    // Written text may still sit in the buffer; flushing brings a late write error into the stream
    // state before that becomes the result.
    out.flush();
    return static_cast<bool>(out);
}

// Asks again until a file is written or the user cancels, which gives an empty path. After a
// failure the next dialog starts in the folder just chosen, with the default file name again.
void MessageListWindow::ExportMessages()
{
    std::string folder = m_workDirectory;
    for (;;) {
        const std::string start = folder.empty() ? std::string("VQ Messages.txt") : folder + "/VQ Messages.txt";
        const std::string path = m_dialogs.ChooseSaveFile(this, "Export Messages As", start, "Text File (*.txt)");
        if (path.empty())
            return;
        if (WriteMessages(path))
            return;
        m_dialogs.Tell(this, "Error Creating File",
                       "There was an error creating the file:\n" + path + "\n\nTry another name or path.",
                       DialogServices::Icon::Warning);
        folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    }
}

void MessageListWindow::CopyMessageToClipboard(int row) const
{
    if (row < 0 || row >= m_model.Count())
        return;
    // Uses the current time, not the model's stored day, so the copied time text can differ from
    // the cell until the next RefreshFromTimer.
    const std::string text = FormatMessageRowText(m_formats, m_model.Row(row), foundation::DateTime::Now());
    QApplication::clipboard()->setText(QString::fromStdString(text + "\r\n"));
}

void MessageListWindow::RefreshFromTimer()
{
    m_model.SetToday(foundation::DateTime::Now());
}

// Does no more than emit the request; the action itself is up to whoever is connected to the
// signal.
void MessageListWindow::ShowDetails(int row, bool sourceOnly, bool performAction)
{
    if (!m_manager || row < 0 || row >= m_model.Count())
        return;
    emit DetailsRequested(m_model.Row(row).messageId, sourceOnly, performAction);
}

std::string MessageListWindow::StatusText() const
{
    return m_statusLabel->text().toStdString();
}

// Call it after any change to the rows, their check states or m_narrow. An empty list swaps the
// status row for the notice and hides the second button row as well, whatever the width.
void MessageListWindow::UpdateStatusLine()
{
    const bool any = m_model.Count() > 0;
    m_emptyLabel->setVisible(!any);
    m_statusRow->setVisible(any);
    m_secondButtonRow->setVisible(any && m_narrow);
    m_statusLabel->setText(QString::fromStdString(MessageStatusLine(m_model.CountUnchecked(), m_model.Count())));
}

// Moves the two buttons between the status row and their own row: a width of 489 is narrow, 490 is
// wide. Resizes that do not cross the limit return early; the parent test also covers the first
// call, when m_narrow has its initial value.
void MessageListWindow::ApplyLayout(int width)
{
    const bool narrow = width < kWideLayoutWidth;
    if (narrow == m_narrow && m_checkAll->parentWidget() == (narrow ? m_secondButtonRow : m_statusRow))
        return;
    m_narrow = narrow;
    QWidget* host = narrow ? m_secondButtonRow : m_statusRow;
    auto* hostLayout = static_cast<QHBoxLayout*>(host->layout());
    m_checkAll->setParent(host);
    m_removeChecked->setParent(host);
    // In the wide case both go in just before the closing stretch. The status row holds two
    // labels, the sort box and the stretch, so Check All enters at 3; the count is then 5, and
    // Remove Checked enters at 4, behind it.
    hostLayout->insertWidget(narrow ? 0 : hostLayout->count() - 1, m_checkAll);
    hostLayout->insertWidget(narrow ? 1 : hostLayout->count() - 1, m_removeChecked);
    // setParent hides a widget, so both have to be shown again.
    m_checkAll->show();
    m_removeChecked->show();
    UpdateStatusLine();
}

void MessageListWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyLayout(event->size().width());
}

// The position is relative to the table's viewport, which is why indexAt takes it as it is and the
// viewport maps it to the screen. A click beside the rows gives row -1, and the menu opens with
// the message entries disabled.
void MessageListWindow::ShowContextMenu(const QPoint& at)
{
    const QModelIndex index = m_table->indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    if (row >= 0)
        m_table->selectRow(row);
    QMenu menu(this);
    FillContextMenu(menu, row);
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// Filling is separate from showing, so the entries can be built without opening the menu. The row
// is captured by value because the handlers run after this method has returned; they test its
// range again, as the list can change while the menu is open.
void MessageListWindow::FillContextMenu(QMenu& menu, int row)
{
    const bool onMessage = row >= 0 && row < m_model.Count();
    menu.addAction("&Display Complete Message...", this, [=, this] { ShowDetails(row, false, false); })
        ->setEnabled(onMessage);
    menu.addAction("&Perform Action for Message...", this, [=, this] { ShowDetails(row, false, true); })
        ->setEnabled(onMessage);
    QAction* check = menu.addAction("Chec&k Message as Completed", this, [=, this] { ToggleCheck(row); });
    check->setCheckable(true);
    // onMessage has to come first: for row -1, Row would throw.
    check->setChecked(onMessage && IsChecked(m_model.Row(row)));
    check->setEnabled(onMessage);
    menu.addAction("&Copy Message to Clipboard", this, [=, this] { CopyMessageToClipboard(row); })
        ->setEnabled(onMessage);
    menu.addSeparator();
    menu.addAction("Check &All Messages", this, [this] { CheckAllMessages(); });
    menu.addAction("&Remove Checked Messages", this, [this] { RemoveCheckedMessages(); });
    menu.addAction("E&xport Messages to a File...", this, [this] { ExportMessages(); });
    menu.addSeparator();
    menu.addAction("Messages &Help...", this, [this] { emit HelpRequested(kHelpTopic); })
        ->setEnabled(m_topicAvailable && m_topicAvailable(kHelpTopic));
    menu.addAction("&Video Help...", this, [this] { emit VideoHelpRequested(QString::fromLatin1(kVideoContext)); })
        ->setEnabled(m_videosAvailable && m_videosAvailable(QString::fromLatin1(kVideoContext)));
}

} // namespace app

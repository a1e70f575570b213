/*
 * Shows the name, dates, last price and notes of the selected series or group in a table, and lets
 * the user add, edit, delete and export them. A selection goes through Reload and LoadSelection,
 * which fill the fixed rows; a timer then brings the price and one note per tick. Change notices
 * only set flags or queue field ids, and ApplyPendingUpdates turns them into a reload or a value
 * refresh. Pane rows and columns count from 1, model ones from 0, and a note takes a header row
 * and a text row. InitializeGrid must run first.
 */
#include "views/panes/info/InfoGridWindow.h"

#include "database/common/ChangeFlags.h"
#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridButtonControl.h"
#include "views/grid/GridControlDispatcher.h"
#include "views/grid/GridIconControl.h"
#include "views/grid/GridTableModel.h"
#include "views/grid/NoteEditControl.h"
#include "views/panes/info/InfoPaneServices.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

using foundation::DateTime;
using views::GridControlId;

// Owner tags of the pane's database acquisitions.
constexpr const char* kTagKept = "IGW:pLPD";
constexpr const char* kTagUpdates = "IGW:NPU";
constexpr const char* kTagAdd = "IGW:HAN";
constexpr const char* kTagStore = "IGW:OEE";
constexpr const char* kTagDelete = "IGW:HDNOR";
constexpr const char* kTagExport = "IGW:HE";

constexpr int kWideColumn = 65;
constexpr int kButtonColumn = 32;
constexpr int kChangeLabelWide = 65;
constexpr int kChangeLabelShort = 33;
// Three wide columns and two button columns take 3 * 65 + 2 * 32 = 259 pixels, and one more for
// the lines makes 260; without column 3 the sum is 194 + 1 = 195. Both must follow any change of
// kWideColumn or kButtonColumn, because OnSize shares out the width with them.
constexpr int kFixedWidth = 260;       // columns 1 to 3, 5 and 6 with their lines
constexpr int kNarrowFixedWidth = 195; // the same without column 3
constexpr int kEditedNoteHeight = 100;
constexpr int kRowPadding = 6;
constexpr int kLastDateStyles = 7;
constexpr unsigned kUpdateDateFlags = foundation::kTimeBeforeDate | foundation::kTimeNoSeconds;
constexpr unsigned kNoteDateFlags = foundation::kTimeNoSeconds;

// Change flags that make the pane reread its item, and the field changes that may move the close.
constexpr unsigned kSeriesRefreshFlags = kChangeRemoved | kChangeRenamed | kChangeValues | kChangeRowsDeleted;
// Changes that leave the shown item and its notes as they are: only its values are read again.
constexpr unsigned kSeriesValueFlags = kChangeValues | kChangeRowsDeleted;
constexpr unsigned kFieldRefreshFlags = database::kChangeFieldValues | database::kChangeFieldDeleted;
constexpr int kVideoNoteHour = 19;
constexpr int kVideoNoteMinute = 30;
constexpr int kLastDateOnlyMode = 0x20;
constexpr double kLastSecondOfDay = foundation::kLastSecondOfDay / foundation::kSecondsPerDay;

const QColor kTitleGrey(95, 95, 95);
const QColor kItemGreen(95, 127, 95);
const QColor kNoteOlive(191, 191, 127);
const QColor kKeptNoteTeal(127, 191, 191);
const QColor kNoteYellow(255, 255, 228);
constexpr int kKeptNoteIcon = 6;

constexpr int kHelpTopic = 131204;
constexpr const char* kVideoContext = "InfoViewMenu";

// "%.13g" without the user's decimal comma.
std::string ValueText(double value)
{
    // Thirteen digits with sign, point and exponent stay well below 32 characters, so the error
    // code can be ignored. to_chars writes no terminator, hence the string is built from both
    // ends.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    (void)ec;
    return std::string(buffer, end);
}

// At most two decimals, as the pane's value cells choose between two and four decimals.
bool HasAtMostTwoDecimals(double value)
{
    // The value is cut to thousandths and expressed in hundredths, so a third decimal shows up as
    // a fraction: 12.34 gives 1234.0 and passes, 12.345 gives 1234.5 and does not. The small
    // addend keeps a value stored just below its decimal form from dropping a step.
    const double hundredths = std::floor((value + 0.00005) * 1000.0) * 0.1;
    return std::fabs(hundredths - std::floor(hundredths)) < 0.001;
}

bool IsSet(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// The file name proposed for a ticker: a bare name, whatever the ticker holds.
std::string BareFileName(const std::string& name)
{
    std::string bare = name;
    for (char& c : bare)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    // Tested after the replacement: "A/B" becomes "A_B", while an empty name becomes "_" and ".."
    // becomes "_..", so that the result cannot stand for a folder.
    if (bare.empty() || bare == "." || bare == "..")
        bare = "_" + bare;
    return bare;
}

// A portfolio database for one step of the pane. The pool keeps the main thread's idle objects
// open, so nothing is held between steps that could stall a shut-down or a compaction.
class Acquisition {
public:
    // A null pool or a failed acquisition leaves m_db null. Users must test the object before
    // using -> or *, which do not check.
    Acquisition(CDatabaseManager* pool, const char* tag, unsigned options = kAcquireNoMessageBox)
        : m_pool(pool), m_tag(tag), m_db(pool ? pool->AcquirePortfolioDatabase(tag, options) : nullptr)
    {
    }
    ~Acquisition()
    {
        if (m_db)
            m_pool->ReleaseDatabase(m_tag, m_db);
    }
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    CUDBDatabase* operator->() const { return m_db; }
    CUDBDatabase& operator*() const { return *m_db; }
    explicit operator bool() const { return m_db != nullptr; }

private:
    CDatabaseManager* m_pool;
    const char* m_tag;
    CUDBDatabase* m_db;
};

GridCell Text(const QString& text, const QColor& background, bool bold = false)
{
    GridCell cell;
    cell.value = text;
    cell.background = background;
    cell.foreground = Qt::white;
    cell.bold = bold;
    return cell;
}

GridCell Button(const QString& caption)
{
    GridCell cell;
    cell.value = caption;
    cell.control = views::kPushButtonControl;
    return cell;
}

} // namespace

CInfoGridWindow::CInfoGridWindow(CDatabaseManager* pool, dialogs::DialogServices& dialogs,
                                 views::InfoPaneServices& services, QWidget* parent)
    : QTableView(parent), m_pool(pool), m_dialogs(dialogs), m_services(services)
{
    m_loadTimer.setInterval(kLoadIntervalMs);
    connect(&m_loadTimer, &QTimer::timeout, this, &CInfoGridWindow::OnLoadTimer);
}

// StopLoading computes owed values itself, so the flag is cleared first; otherwise the destructor
// would acquire a database and write to the model.
CInfoGridWindow::~CInfoGridWindow()
{
    // Nothing is read any more while the pane goes.
    m_valuesPending = false;
    StopLoading();
}

void CInfoGridWindow::WatchShownRow(long dataId, long groupId)
{
    const bool series = dataId != 0;
    const long row = series ? dataId : groupId;
    dialogs::ChangeNotices* notices = m_services.RowNotices();
    // LoadSelection calls this on every value refresh too, so a live watch on the same row is
    // kept. The kind is compared as well, since a series and a group may have the same id.
    if (m_shownWatch && !m_shownWatch->Gone() && m_watchesSeries == series && m_shownWatch->RowId() == row)
        return;
    // The pane may read the deletion before its watch does: the watch looks first, so that the
    // menu over the row that went still ends (its end reloads the pane once control is back, so
    // this is never inside the watch's own call).
    if (m_shownWatch && !m_shownWatch->Gone())
        m_shownWatch->CheckNow();
    m_shownWatch.reset();
    m_watchesSeries = series;
    if (!notices || row == 0)
        return;
    m_shownWatch = std::make_unique<dialogs::SeriesGoneWatch>(
        *this, dialogs::SeriesGoneWatch::Setup{
                   .notices = notices,
                   .boxes = &m_dialogs,
                   .dataId = series ? row : 0,
                   .groupId = series ? 0 : row,
                   .seriesExists =
                       [this, series](long id) {
                           // Without a database, or when the query fails, the row counts as
                           // existing, so that passing trouble is not taken for a deletion.
                           const Acquisition db(m_pool, kTagKept);
                           return !db || foundation::GuardedAllOr(true, [&] {
                               return series ? db->SeriesExists(id) : db->GroupExists(id);
                           });
                       },
                   // Once the menu (or a dialog over the pane) has returned.
                   .cancel = [this] { QTimer::singleShot(0, this, [this] { Reload(true); }); },
                   .quietAlone = true});
}

bool CInfoGridWindow::OnMainThread() const
{
    return QThread::currentThread() == thread();
}

int CInfoGridWindow::RowHeight() const
{
    return fontMetrics().height() + kRowPadding;
}

// The order matters: the model must be set before BuildLayout fills its cells, and the layout must
// stand before Reload, because LoadSelection mostly alters cells that BuildLayout made.
void CInfoGridWindow::InitializeGrid(const Selection& selection)
{
    m_model = new CGridTableModel(kFixedRows, kColumns, this);
    m_dispatcher = new CGridControlDispatcher(this);
    m_iconControl = new CGridIconControl(this);
    m_staticControl = new CFormattedStaticControl(this);
    m_noteControl = new CNoteEditControl(this);
    m_buttonControl = new CGridButtonControl(this);
    m_dispatcher->RegisterControl(views::kIconControl, m_iconControl);
    m_dispatcher->RegisterControl(views::kFormattedStaticControl, m_staticControl);
    m_dispatcher->RegisterControl(views::kNoteEditControl, m_noteControl);
    m_dispatcher->RegisterControl(views::kPushButtonControl, m_buttonControl);
    setModel(m_model);
    setItemDelegate(m_dispatcher);

    connect(m_buttonControl, &CGridButtonControl::Clicked, this, &CInfoGridWindow::OnButton);
    connect(m_model, &CGridTableModel::CellEdited, this, &CInfoGridWindow::StoreEditedNote);
    // When the text was stored, StoreEditedNote has already cleared m_editingNote and this does
    // nothing; it ends the edits that closed without a store.
    connect(m_dispatcher, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*) {
        if (m_editingNote)
            EndNoteEditing(currentIndex().row() + 1);
    });
    // The editor stays open and m_editingNote stays set; the row only goes back from the editing
    // height to the size of the text in the model.
    m_noteControl->SetEscapeHandler([this](const QModelIndex& index) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FitNoteRow(index.row() + 1);
        scrollToTop();
    });
    // Scrolling shows every note, as the timer would.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FinishLoadingNotes(); });
    setContextMenuPolicy(Qt::DefaultContextMenu);

    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The current cell only carries the note editor; nothing is shown selected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    BuildLayout();
    m_selection = selection;
    Reload(true);
}

// clearSpans also drops the spans of note rows, so this may run only while there are none, as in
// BuildLayout and after RemoveNoteRows has cut them off.
void CInfoGridWindow::SetFixedSpans()
{
    clearSpans();
    setSpan(0, 0, 1, 4);
    setSpan(0, 4, 1, 2);
    setSpan(1, 0, 1, 3);
    // The export button takes the last two columns of the second row, which leaves the ticker
    // column 4 alone; otherwise the ticker spans the last three.
    const bool exportButton = foundation::App().IsDiagnosticMode();
    if (exportButton)
        setSpan(1, 4, 1, 2);
    else
        setSpan(1, 3, 1, 3);
    setSpan(2, 3, 1, 3);
    setSpan(3, 1, 1, 3);
    setSpan(3, 4, 1, 2);
}

void CInfoGridWindow::BuildLayout()
{
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, c < 4 ? kWideColumn : kButtonColumn);
    SetFixedSpans();
    const bool exportButton = foundation::App().IsDiagnosticMode();
    m_model->SetCell(0, 0, Text(" Information View", kTitleGrey, true));
    m_model->SetCell(0, 4, Text({}, kTitleGrey));
    for (int r = 1; r < kFixedRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            m_model->SetCell(r, c, Text({}, kItemGreen));
    m_model->ChangeCell(1, 0, [](GridCell& c) { c.bold = true; });
    if (exportButton)
        m_model->SetCell(1, 4, Button("BW: Export"));
    m_model->SetCell(2, 0, Text("Last:", kItemGreen));
    m_model->SetCell(2, 2, Text(ChangeLabel(columnWidth(2)), kItemGreen));
    m_model->SetCell(3, 0, Text("Updated:", kItemGreen));
    for (const int column : {1, 3})
        m_model->ChangeCell(2, column, [](GridCell& c) {
            c.control = views::kFormattedStaticControl;
            c.flags = dialogs::kFormatText;
        });
}

QString CInfoGridWindow::ChangeLabel(int columnWidth)
{
    if (columnWidth >= kChangeLabelWide)
        return "Change:";
    if (columnWidth >= kChangeLabelShort)
        return "Chng:";
    return {};
}

QString CInfoGridWindow::CellText(int row, int column) const
{
    const QModelIndex index = m_model->index(row - 1, column - 1);
    if (index.data(views::kControlRole).toInt() == views::kFormattedStaticControl)
        return CFormattedStaticControl::GetControlText(index);
    return m_model->Cell(row - 1, column - 1).value;
}

// The series wins: dataId 7 with groupId 3 gives {7, 0}, so a note of a series is not filed under
// its group. Notes are loaded, stored, deleted and exported under this owner.
views::NoteOwner CInfoGridWindow::Owner() const
{
    return {m_selection.dataId, m_selection.dataId != 0 ? 0 : m_selection.groupId};
}

// ---- selection and values ----

void CInfoGridWindow::OnSelectionMessage(const Selection& selection, bool force)
{
    if (!OnMainThread())
        return;
    // The edit has to end before m_selection changes, because StoreEditedNote saves under Owner(),
    // which reads it.
    if (m_editingNote) {
        // Moving off the note's cell ends the edit and stores the text.
        const QModelIndex current = currentIndex();
        setCurrentIndex(m_model->index(std::max(0, current.row() - 1), 0));
    }
    const bool changed = selection.dataId != m_selection.dataId || selection.groupId != m_selection.groupId ||
                         selection.fieldId != m_selection.fieldId;
    m_selection = selection;
    if (force || changed)
        Reload(false);
}

void CInfoGridWindow::Reload(bool quiet)
{
    if (!OnMainThread() || !m_model)
        return;
    if (m_editingNote) {
        // The rows are rebuilt: the note being typed is stored first, for the item it was typed
        // on (its series deleted meanwhile, nothing is left to store it in).
        const QModelIndex current = currentIndex();
        setCurrentIndex(m_model->index(std::max(0, current.row() - 1), 0));
    }
    // Cleared before the database is read: a notice arriving during the read sets its flag again
    // and is served by the next ApplyPendingUpdates.
    m_refreshNeeded = false;
    m_valuesChanged = false;
    {
        const std::lock_guard lock(m_pendingMutex);
        m_pendingFields.clear();
    }
    {
        const Acquisition db(m_pool, kTagKept, quiet ? kAcquireNoMessageBox : 0);
        if (!db)
            return;
        setUpdatesEnabled(false);
        LoadSelection(*db);
        setUpdatesEnabled(true);
    }
    viewport()->update();
    StartLoadingNotes();
}

// Reads the selected item into the fixed rows and leaves the price for later. The state of the
// previous item is reset first, so a row that is not found shows as "<No Selection>" instead of
// keeping the old name and dates.
void CInfoGridWindow::LoadSelection(CUDBDatabase& db)
{
    m_lastDate = DateTime::Null();
    m_earliestLastDate = DateTime::Null();
    m_periodFlags = 0;
    m_showsSeries = false;
    m_valuesPending = false;
    m_ticker.clear();
    m_name = "<No Selection>";
    if (m_selection.dataId == 0 && m_selection.fieldId != 0) {
        // A field shows its data series (or its group).
        long dataId = 0;
        long groupId = 0;
        foundation::Guarded([&] { db.GetFieldName(m_selection.fieldId, &dataId, &groupId); });
        // The ids found replace those in m_selection, so that Owner() and the later reads work on
        // the series or group behind the field.
        m_selection.dataId = dataId;
        if (dataId == 0 && groupId != 0)
            m_selection.groupId = groupId;
    }
    bool hasClose = false;
    bool groupShown = false;
    foundation::Guarded([&] {
        if (m_selection.dataId != 0) {
            if (const auto row = db.ReadSeriesRow(m_selection.dataId)) {
                m_showsSeries = true;
                m_name = row->name;
                m_ticker = row->ticker;
                // A series has one end date, so both are equal; only a group can differ and get
                // the "and earlier" suffix in UpdateDateRow.
                m_lastDate = m_earliestLastDate = row->endDate;
                m_periodFlags = row->periodFlags;
                hasClose = db.FindSeriesFieldId(m_selection.dataId, "Close", true) != 0;
            }
        } else if (m_selection.groupId != 0) {
            if (const auto row = db.ReadGroupRow(m_selection.groupId)) {
                groupShown = true;
                m_name = row->name;
                m_lastDate = row->latestLast;
                m_earliestLastDate = row->earliestLast;
                m_periodFlags = row->periodFlags;
            }
        }
    });

    m_shownDataId = m_selection.dataId;
    m_shownGroupId = m_selection.groupId;
    // Only a row that was actually read is watched. If it was not found, both ids are 0 and the
    // old watch ends.
    WatchShownRow(m_showsSeries ? m_selection.dataId : 0, groupShown ? m_selection.groupId : 0);
    m_model->ChangeCell(1, 0, [this](GridCell& c) { c.value = QString::fromStdString(m_name); });
    if (m_showsSeries) {
        m_model->SetCell(0, 4, Button("Chart"));
        m_model->ChangeCell(1, 3, [this](GridCell& c) { c.value = QString::fromStdString(m_ticker); });
        if (hasClose) {
            for (const int column : {1, 3})
                m_model->ChangeCell(2, column, [](GridCell& c) {
                    c.value = "...";
                    c.flags = dialogs::kFormatText;
                });
            // Placeholders now, prices later: OnLoadTimer, RefreshValues or StopLoading calls
            // RefreshLastValue while this flag is set.
            m_valuesPending = true;
        }
        setRowHidden(2, false);
        setRowHeight(2, RowHeight());
    } else {
        m_model->SetCell(0, 4, Text({}, kTitleGrey));
        m_model->ChangeCell(1, 3, [](GridCell& c) { c.value.clear(); });
        setRowHidden(2, true);
    }
    m_intraday = (m_periodFlags & foundation::kPeriodIntradayBit) != 0;
    UpdateDateRow();
}

void CInfoGridWindow::RefreshLastValue()
{
    // Cleared before the early returns: if it stayed set when no database is at hand, the timer
    // would try the prices on each tick and never reach the notes.
    m_valuesPending = false;
    if (!m_showsSeries)
        return;
    const Acquisition acquired(m_pool, kTagKept);
    if (!acquired)
        return;
    CUDBDatabase& db = *acquired;
    if (foundation::GuardedOr(0L, [&] { return db.FindSeriesFieldId(m_selection.dataId, "Close", true); }) == 0)
        return;
    double last = foundation::kMissingValue;
    double previous = foundation::kMissingValue;
    foundation::Guarded([&] {
        // The window runs backwards from the last date, so its first row is the latest close. For
        // a daily or longer period the second row is the previous close; in an intraday series
        // that row may belong to the same day, so the previous close is looked up separately.
        CUDBSeriesSet set(&db, m_selection.dataId, 0);
        set.SelectColumn("Close");
        if (set.OpenDescendingWindow(m_lastDate, DateTime(), 0) == CUDBSeriesSet::kOpened) {
            const int rows = set.GetRowCount();
            if (rows >= 1)
                last = set.GetValueByName("Close");
            if (!m_intraday && rows >= 2) {
                set.MoveNextRow();
                previous = set.GetValueByName("Close");
            }
        }
        set.Close();
        // For a last date of 5 March 14:30, DatePart gives 5 March 0:00; minus a day plus the
        // fraction of a day gives the last second of 4 March, where the second window starts.
        if (m_intraday && !foundation::IsMissing(last)) {
            // The last close of the day before.
            const DateTime dayBefore = m_lastDate.DatePart() - 1.0 + kLastSecondOfDay;
            if (set.OpenDescendingWindow(dayBefore, DateTime(), 0) == CUDBSeriesSet::kOpened && set.GetRowCount() >= 1)
                previous = set.GetValueByName("Close");
            set.Close();
        }
    });

    const bool lastPresent = !foundation::IsMissing(last);
    const bool previousPresent = !foundation::IsMissing(previous);
    // One precision serves both cells: a last close of 12.345 with a previous 12.3 gives four
    // decimals for price and change. A missing previous close has no say.
    const bool twoDecimals = HasAtMostTwoDecimals(last) && (!previousPresent || HasAtMostTwoDecimals(previous));
    const std::uint32_t valueFormat = twoDecimals ? kValueFormat2 : kValueFormat4;
    const std::uint32_t changeFormat = twoDecimals ? kChangeFormat2 : kChangeFormat4;
    m_model->ChangeCell(2, 1, [&](GridCell& c) {
        c.value = lastPresent ? QString::fromStdString(ValueText(last)) : QString("n/a");
        c.flags = lastPresent ? valueFormat : dialogs::kFormatText;
    });
    std::string change = "n/a";
    // A previous close of 0 would divide by zero, so it gives "n/a" like a missing one. For 110
    // after 100 the formats get 10 and the fraction 0.1.
    if (lastPresent && previousPresent && previous != 0.0)
        change = dialogs::FormatNumber(last - previous, changeFormat) + "  (" +
                 dialogs::FormatNumber((last - previous) / previous, kPercentChangeFormat) + ")";
    m_model->ChangeCell(2, 3, [&](GridCell& c) {
        c.value = QString::fromStdString(change);
        c.flags = dialogs::kFormatText;
    });
    viewport()->update();
}

void CInfoGridWindow::UpdateDateRow()
{
    // The view still paints the spanned button of a hidden row over the row above it: the button
    // is only there while its row is.
    if (!IsSet(m_lastDate)) {
        setRowHidden(3, true);
        m_model->SetCell(3, 4, Text({}, kItemGreen));
        return;
    }
    setRowHidden(3, false);
    setRowHeight(3, RowHeight());
    m_model->SetCell(3, 4, Button("Add Note"));
    int cellsWidth = 0;
    int left = 0;
    for (int c = 0; c < 4; ++c) {
        if (c >= 1)
            cellsWidth += columnWidth(c);
        else
            left = columnWidth(c);
    }
    // With a viewport of 360 pixels the date cell has 65 + 65 + 100 = 230; its start at 65 leaves
    // 295, so 230 counts, and 230 * 6 / 5 = 276 is the width a text must stay below.
    const int clipped = std::max(0, std::min(cellsWidth, viewport()->width() - left));
    const int available = clipped * 6 / 5;
    // Compared with the start of the last day, so a member that ends earlier on the same day does
    // not count as earlier.
    const bool earlier = !m_showsSeries && IsSet(m_earliestLastDate) && m_earliestLastDate < m_lastDate.DatePart();
    const std::string suffix = earlier ? " and earlier" : "";
    QString text;
    // Runs from the longest style to the shortest and stops at the first that fits; if none does,
    // the text of style 6 is kept.
    for (int style = 0; style < kLastDateStyles; ++style) {
        text = QString::fromStdString(
            m_services.FormatDateWithMonthName(m_lastDate, style, m_intraday, kUpdateDateFlags) + suffix);
        if (fontMetrics().horizontalAdvance(text) < available)
            break;
    }
    m_model->ChangeCell(3, 1, [&text](GridCell& c) { c.value = text; });
}

void CInfoGridWindow::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (m_model)
        OnSize(viewport()->width());
}

// Column 4 takes the spare width. At 400 pixels it gets 140; at 240 nothing is spare, so it
// shrinks to 0, column 3 gets 240 - 195 = 45 and its label becomes "Chng:".
void CInfoGridWindow::OnSize(int width)
{
    const int spare = width - kFixedWidth;
    if (spare >= 0) {
        setColumnWidth(3, spare);
        setColumnWidth(2, kWideColumn);
    } else {
        setColumnWidth(3, 0);
        setColumnWidth(2, std::max(0, width - kNarrowFixedWidth));
    }
    const QString label = ChangeLabel(columnWidth(2));
    if (m_model->Cell(2, 2).value != label)
        m_model->ChangeCell(2, 2, [&label](GridCell& c) { c.value = label; });
    UpdateDateRow();
    for (int row = kFirstNoteRow + 1; row <= m_model->rowCount(); row += 2)
        FitNoteRow(row);
}

// ---- change announcements ----

void CInfoGridWindow::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    // This only sets flags and touches no widget or database; ApplyPendingUpdates does the work on
    // the pane's thread.
    const long dataId = static_cast<long>(notice.dataId);
    const long groupId = static_cast<long>(notice.groupId);
    const unsigned changeFlags = notice.flags;
    if (!(changeFlags & kSeriesRefreshFlags))
        return;
    const long shownData = m_shownDataId;
    const long shownGroup = m_shownGroupId;
    // A notice without a series id matters only while no series is shown, and one for another
    // series is ignored even when its group is the shown one.
    if ((dataId != 0 && dataId == shownData) || (dataId == 0 && shownData == 0 && groupId == shownGroup)) {
        // Masking leaves the removed and renamed flags: either forces a full reload, even together
        // with value changes, while changed values or deleted rows alone lead to a value refresh.
        if (changeFlags & ~kSeriesValueFlags & kSeriesRefreshFlags)
            m_refreshNeeded = true;
        else
            m_valuesChanged = true;
    }
}

void CInfoGridWindow::OnFieldChangeNotice(long fieldId, unsigned changeFlags)
{
    if (!(changeFlags & kFieldRefreshFlags))
        return;
    // Finding the field's name needs the database, so the id is only queued. Each id is kept once,
    // however many notices come, which saves repeated lookups.
    const std::lock_guard lock(m_pendingMutex);
    if (std::find(m_pendingFields.begin(), m_pendingFields.end(), fieldId) == m_pendingFields.end())
        m_pendingFields.push_back(fieldId);
}

void CInfoGridWindow::ApplyPendingUpdates()
{
    if (!OnMainThread())
        return;
    std::vector<long> fields;
    // A full reload clears the queue itself, so the ids are taken only without one. The swap keeps
    // the lock short, with no database work under it.
    if (!m_refreshNeeded) {
        const std::lock_guard lock(m_pendingMutex);
        fields.swap(m_pendingFields);
    }
    if (!fields.empty()) {
        const Acquisition db(m_pool, kTagUpdates, 0);
        if (!db)
            return;
        for (const long fieldId : fields) {
            if (m_refreshNeeded)
                break;
            long dataId = 0;
            long groupId = 0;
            const std::string name =
                foundation::GuardedOr(std::string(), [&] { return db->GetFieldName(fieldId, &dataId, &groupId); });
            if (name == "Close" && ((dataId != 0 && dataId == m_selection.dataId) ||
                                    (dataId == 0 && m_selection.dataId == 0 && groupId == m_selection.groupId)))
                m_valuesChanged = true;
        }
    }
    // Reload clears m_valuesChanged too. Otherwise exchange takes the flag before the read, so
    // that a notice coming in meanwhile is not lost.
    if (m_refreshNeeded)
        Reload(false);
    else if (m_valuesChanged.exchange(false))
        RefreshValues();
}

void CInfoGridWindow::RefreshValues()
{
    // New values of the shown item: read at once, and the notes stay (a pass over them goes on).
    // Reloading them with every notice of a stream restarted their pass, which never ended.
    {
        const Acquisition db(m_pool, kTagKept, 0);
        if (!db)
            return;
        setUpdatesEnabled(false);
        LoadSelection(*db);
        setUpdatesEnabled(true);
    }
    // Read here and not left to the timer, which has stopped once all notes are in.
    if (m_valuesPending)
        RefreshLastValue();
    viewport()->update();
}

// ---- loading ----

void CInfoGridWindow::OnLoadTimer()
{
    // Adding rows can move the scroll bar, whose signal calls FinishLoadingNotes; the flag keeps
    // that from loading more notes in the middle of this step.
    if (m_inTimerStep)
        return;
    m_inTimerStep = true;
    // One job per tick: the owed prices first, then a note at a time, and the timer stops when
    // neither is left.
    if (m_valuesPending)
        RefreshLastValue();
    else if (m_nextNote != 0)
        LoadNextNote(false);
    else
        StopLoading();
    m_inTimerStep = false;
}

void CInfoGridWindow::StopLoading()
{
    // Values still owed are computed now rather than left as "..." for good.
    if (m_valuesPending && OnMainThread())
        RefreshLastValue();
    m_loadTimer.stop();
    // 0 means that no pass is under way; otherwise m_nextNote is the number, from 1, of the note
    // to append next.
    m_nextNote = 0;
}

void CInfoGridWindow::StartLoadingNotes()
{
    RemoveNoteRows();
    m_nextNote = 1;
    if (!m_loadTimer.isActive())
        m_loadTimer.start();
}

void CInfoGridWindow::LoadNextNote(bool all)
{
    if (m_selection.dataId == 0 && m_selection.groupId == 0) {
        StopLoading();
        return;
    }
    // The list is read again for each step, so no database is held between ticks; m_nextNote alone
    // carries the position.
    std::vector<views::InfoNote> notes;
    {
        const Acquisition db(m_pool, kTagKept);
        if (!db) {
            StopLoading();
            return;
        }
        notes = views::InfoNoteStore::Load(*db, Owner(), true);
    }
    while (m_nextNote != 0) {
        const size_t index = static_cast<size_t>(m_nextNote - 1);
        if (index >= notes.size()) {
            StopLoading();
            return;
        }
        AppendNoteRows(notes[index]);
        ++m_nextNote;
        if (!all)
            return;
    }
}

void CInfoGridWindow::FinishLoadingNotes()
{
    if (m_nextNote != 0 && !m_inTimerStep)
        LoadNextNote(true);
}

void CInfoGridWindow::LoadAllNotes()
{
    // The pass must stop before the rows are rebuilt, or a later tick would append notes a second
    // time.
    StopLoading();
    RemoveNoteRows();
    const Acquisition db(m_pool, kTagKept);
    if (!db)
        return;
    for (const views::InfoNote& note : views::InfoNoteStore::Load(*db, Owner(), true))
        AppendNoteRows(note);
}

void CInfoGridWindow::RemoveNoteRows()
{
    m_notes.clear();
    if (m_model->rowCount() > kFixedRows) {
        m_model->TruncateRows(kFixedRows);
        SetFixedSpans();
    }
}

void CInfoGridWindow::AppendNoteRows(const views::InfoNote& note)
{
    const int header = m_model->rowCount();
    const int text = header + 1;
    // Two rows and one m_notes entry go with each note; NoteIndexAt and the row steps of 2 rely on
    // that.
    m_model->AppendRows(2);
    const bool kept = note.IsKept();
    for (int c = 0; c < kColumns; ++c) {
        GridCell cell;
        cell.control = views::kIconControl;
        cell.background = kept ? kKeptNoteTeal : kNoteOlive;
        if (kept && c == 0)
            cell.icon.m_icon = kKeptNoteIcon;
        m_model->SetCell(header, c, cell);
    }
    m_model->ChangeCell(header, 0, [&](GridCell& c) {
        c.value = QString::fromStdString(m_services.FormatDateWithMonthName(note.created, 0, true, kNoteDateFlags));
    });
    // The creation time as a number, inside the joined cell, finds the note's row again.
    m_model->ChangeCell(header, 1, [&](GridCell& c) {
        c.value = QString::fromStdString(foundation::FormatDoubleFull(note.created.Value()));
    });
    if (!kept)
        m_model->SetCell(header, 4, Button("Edit"));
    m_model->SetCell(header, 5, Button("Del"));
    // A kept note has no edit button, so its date covers five columns up to "Del"; otherwise the
    // fifth column stays free for "Edit".
    setSpan(header, 0, 1, kept ? 5 : 4);

    GridCell body;
    body.control = views::kNoteEditControl;
    body.background = kNoteYellow;
    body.value = QString::fromStdString(note.text);
    body.alignment = Qt::AlignLeft | Qt::AlignTop;
    m_model->SetCell(text, 0, body);
    setSpan(text, 0, 1, kColumns);
    m_notes.push_back(note);
    FitNoteRow(text + 1);
}

void CInfoGridWindow::FitNoteRow(int textRow)
{
    const int row = textRow - 1;
    // The first text row has the model row kFirstNoteRow, one below its header, so fixed rows and
    // the first header are left alone.
    if (row < kFirstNoteRow || row >= m_model->rowCount())
        return;
    int width = 0;
    for (int c = 0; c < kColumns; ++c)
        width += columnWidth(c);
    // The height of 1 << 20 puts no practical limit on the wrapped text, and max keeps the width
    // positive in a very narrow pane. Text 45 pixels high gives a row of 45 + 6 = 51, unless a
    // normal row is taller.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - kRowPadding), 1 << 20),
                                                    Qt::TextWordWrap, m_model->Cell(row, 0).value);
    setRowHeight(row, std::max(RowHeight(), bounds.height() + kRowPadding));
}

int CInfoGridWindow::NoteIndexAt(int row) const
{
    if (row < kFirstNoteRow || row > m_model->rowCount())
        return -1;
    // Header and text row share an index: offsets 0 and 1 give note 0, offsets 2 and 3 note 1. The
    // size check covers rows without an entry in m_notes.
    const int index = (row - kFirstNoteRow) / 2;
    return index < static_cast<int>(m_notes.size()) ? index : -1;
}

DateTime CInfoGridWindow::GetNoteDate(int row) const
{
    if (row < kFirstNoteRow || row > m_model->rowCount())
        return DateTime::Null();
    // A text row has nothing in its second cell, so the number is taken from the header above it.
    // The test against kFirstNoteRow keeps the first header from looking into the fixed rows.
    QString text = m_model->Cell(row - 1, 1).value;
    if (text.isEmpty() && row > kFirstNoteRow)
        text = m_model->Cell(row - 2, 1).value;
    if (text.isEmpty())
        return DateTime::Null();
    return DateTime(foundation::StringToDouble(text.toStdString()));
}

// ---- notes ----

void CInfoGridWindow::AddNote()
{
    if (!OnMainThread())
        return;
    bool added = false;
    {
        const Acquisition db(m_pool, kTagAdd, 0);
        if (!db)
            return;
        added = views::InfoNoteStore::Add(*db, Owner(), NewNoteTime(*db)).has_value();
    }
    LoadAllNotes();
    // Takes the new note to be the first in the reloaded list.
    if (added)
        EditNote(kFirstNoteRow);
}

DateTime CInfoGridWindow::NewNoteTime(CUDBDatabase& db) const
{
    DateTime created = m_services.Now();
    // In video mode the note gets the last date found for the top group at 19:30:00, so a last
    // date of 5 March gives 5 March 19:30. Without a date the current time stays.
    if (m_services.IsVideoMode()) {
        DateTime first;
        DateTime last;
        std::int32_t period = 0;
        foundation::Guarded(
            [&] { db.MergeGroupDateRange(database::GroupRow::kTopGroupId, first, last, period, kLastDateOnlyMode); });
        if (IsSet(last))
            created = DateTime(last.GetYear(), last.GetMonth(), last.GetDay(), kVideoNoteHour, kVideoNoteMinute, 0);
    }
    return created;
}

void CInfoGridWindow::EditNote(int headerRow)
{
    // Kept notes are refused here because the context menu enables editing for them too.
    if (!OnMainThread() || NoteIndexAt(headerRow) < 0 || m_notes[static_cast<size_t>(NoteIndexAt(headerRow))].IsKept())
        return;
    const int textRow = headerRow; // the model row of the text below the header (model rows count from 0)
    const QModelIndex text = m_model->index(textRow, 0);
    setUpdatesEnabled(false);
    m_model->ChangeCell(textRow, 0, [](GridCell& c) { c.readOnly = false; });
    setCurrentIndex(text);
    scrollTo(text);
    // Set only after the current cell has moved: leaving another open note ends that edit, which
    // clears the flag.
    m_editingNote = true;
    setUpdatesEnabled(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setRowHeight(textRow, kEditedNoteHeight);
    edit(text);
}

void CInfoGridWindow::StoreEditedNote(int row, int column)
{
    const int paneRow = row + 1;
    if (column != 0 || paneRow < kFirstNoteRow || !m_editingNote)
        return;
    const int index = NoteIndexAt(paneRow);
    if (index < 0) {
        // The note went while it was typed (its series was deleted): the edit ends all the same.
        EndNoteEditing(paneRow);
        return;
    }
    views::InfoNote& note = m_notes[static_cast<size_t>(index)];
    const std::string text = m_model->Cell(row, 0).value.toStdString();
    // m_notes takes the new text only when the store succeeded. The database is released at the
    // end of this statement, before the row is rearranged.
    if (const Acquisition db(m_pool, kTagStore, 0); db && views::InfoNoteStore::StoreText(*db, Owner(), note, text))
        note.text = text;
    EndNoteEditing(paneRow);
}

void CInfoGridWindow::EndNoteEditing(int textRow)
{
    // Cleared first, so that the closeEditor handler following a stored edit finds no edit to end.
    m_editingNote = false;
    if (textRow - 1 >= kFirstNoteRow - 1 && textRow - 1 < m_model->rowCount())
        m_model->ChangeCell(textRow - 1, 0, [](GridCell& c) { c.readOnly = true; });
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FitNoteRow(textRow);
    scrollToTop();
}

void CInfoGridWindow::DeleteNote(int row)
{
    if (!OnMainThread())
        return;
    const int index = NoteIndexAt(row);
    if (index < 0)
        return;
    // A copy, because the timer or a reload can change m_notes while the question is on the
    // screen.
    const views::InfoNote note = m_notes[static_cast<size_t>(index)];
    std::string question = "Are you sure that you want to delete the note for " + m_name + "\nthat was created on " +
                           m_services.FormatDateWithMonthName(note.created, 0, true, 0) + "?";
    if (!note.text.empty())
        question += "\n\n\"" + note.text + "\"";
    if (m_dialogs.Ask(this, "Delete Note?", question, dialogs::DialogServices::Icon::Question,
                      dialogs::DialogServices::Buttons::YesNo) == dialogs::DialogServices::Answer::No)
        return;
    {
        const Acquisition db(m_pool, kTagDelete, 0);
        if (!db)
            return;
        views::InfoNoteStore::Delete(*db, Owner(), note);
    }
    LoadAllNotes();
}

void CInfoGridWindow::ExportNotes()
{
    if (!OnMainThread() || !m_pool)
        return;
    const std::string key = UserSettingKeys::kNotesDirectory;
    std::string folder = m_pool->GetSetting(key, UserSettingKeys::FolderDefault(key));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string name = m_showsSeries ? m_ticker : "BWGroup";
    const std::string chosen = m_dialogs.ChooseSaveFile(
        this, "BWMode: Export Notes For " + name, folder + BareFileName(name) + ".vqn", "Orvanta Notes File (*.vqn)");
    // The database is taken after the chooser, so that none is held while the user picks a file.
    const Acquisition db(m_pool, kTagExport, 0);
    if (!chosen.empty() && db) {
        std::string error;
        if (!views::InfoNoteStore::WriteFileWhole(chosen, views::InfoNoteStore::NotesFileText(*db, Owner()), error)) {
            m_dialogs.Warn(this, "Error Creating File",
                           "There was an error creating the file " + chosen + "\n\n" + error);
        } else {
            // Remembered only after a successful write: "/a/b/x.vqn" stores "/a/b/", and a name
            // without a folder stores an empty string.
            const std::string chosenFolder = std::filesystem::path(chosen).parent_path().string();
            m_pool->SetSetting(key, chosenFolder.empty() ? std::string() : chosenFolder + "/");
        }
    }
}

void CInfoGridWindow::OpenChart()
{
    if (m_showsSeries)
        m_services.OpenChartView(0, m_selection.dataId, m_selection.groupId, viewmodel::kDefaultViewId);
}

void CInfoGridWindow::ShowHelp()
{
    m_services.ShowHelpTopic(kHelpTopic);
}

void CInfoGridWindow::ShowVideoHelp()
{
    m_services.ShowHelp(kVideoContext);
}

// ---- buttons, menu and focus ----

void CInfoGridWindow::OnButton(const QModelIndex& index)
{
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    // The buttons sit in pane columns 5 and 6; a spanned one such as "Chart" is set in its first
    // column, 5.
    if (column < 5)
        return;
    if (row == 1)
        OpenChart();
    else if (row == 2)
        ExportNotes();
    else if (row == 4)
        AddNote();
    else if (row >= kFirstNoteRow && (row - kFirstNoteRow) % 2 == 0) {
        // Even offsets from kFirstNoteRow are header rows. Column 5 edits and column 6 deletes, so
        // offset 2 with column 6 deletes the second note.
        if (column == 5) {
            // The remaining notes come in first, so that no tick adds rows under the open editor.
            FinishLoadingNotes();
            EditNote(row);
        } else {
            DeleteNote(row);
        }
    }
}

CInfoGridWindow::MenuState CInfoGridWindow::MenuStateAt(int row) const
{
    MenuState state;
    state.chart = m_showsSeries;
    if (NoteIndexAt(row) >= 0) {
        state.editDelete = true;
        // A click on the text row is moved up to its header: offset 3 loses 3 % 2 = 1 and becomes
        // 2.
        state.noteHeaderRow = row - (row - kFirstNoteRow) % 2;
    }
    return state;
}

void CInfoGridWindow::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    m_menuRow = index.isValid() ? index.row() + 1 : 0;
    m_menuColumn = index.isValid() ? index.column() + 1 : 0;
    const MenuState state = MenuStateAt(m_menuRow);
    // EditNote needs the header's row, because it uses that number as the model row of the text.
    if (state.noteHeaderRow != 0)
        m_menuRow = state.noteHeaderRow;
    QMenu menu(this);
    QAction* chart = menu.addAction(tr("Display Default &Chart"), this, &CInfoGridWindow::OpenChart);
    chart->setEnabled(state.chart);
    menu.addAction(tr("&Add Note"), this, &CInfoGridWindow::AddNote);
    QAction* edit = menu.addAction(tr("&Edit Current Note"), this, [this] {
        FinishLoadingNotes();
        EditNote(m_menuRow);
    });
    QAction* remove = menu.addAction(tr("&Delete Current Note"), this, [this] { DeleteNote(m_menuRow); });
    edit->setEnabled(state.editDelete);
    remove->setEnabled(state.editDelete);
    menu.addSeparator();
    menu.addAction(tr("Information View &Help..."), this, &CInfoGridWindow::ShowHelp)
        ->setEnabled(m_services.HasHelpTopic(kHelpTopic));
    menu.addAction(tr("&Video Help..."), this, &CInfoGridWindow::ShowVideoHelp)
        ->setEnabled(m_services.HasHelp(kVideoContext));
    menu.exec(event->globalPos());
}

void CInfoGridWindow::focusInEvent(QFocusEvent* event)
{
    m_hasFocus = true;
    // Focus completes the note pass at once instead of one note per tick.
    FinishLoadingNotes();
    QTableView::focusInEvent(event);
}

void CInfoGridWindow::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = false;
    QTableView::focusOutEvent(event);
}

/*
 * Runs the spreadsheet window of one series: a table view shows a grid model, which LoadRows
 * rebuilds from the document. LoadRows sets up dates, columns and widths in one go, then a timer
 * calls FillNextBlock to fill the rows block by block, first downward from the rows in view and
 * then upward, until StopLoading marks the model finished. An edited cell passes through
 * ConfirmValue, which asks and checks, and then StoreValue, which writes; Paste confirms its cells
 * first and stores them in one transaction. Menu commands go through RunCommand and act on the
 * context cell, which follows the current cell and the last menu click. Column 0 is the date
 * column throughout, so view field i stands in table column i + 1.
 */
#include "views/spreadsheet/SeriesGridView.h"

#include "foundation/text/NumberText.h"
#include "views/spreadsheet/SeriesGridDoc.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/WriteRefusal.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "platform/WriteScopeMark.h"
#include "views/charts/WindowPlacement.h"
#include "views/grid/FittedColumns.h"
#include "views/grid/FormattedEditControl.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridCells.h"
#include "views/grid/GridControlDispatcher.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewmodel/ViewField.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScopeGuard>

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace {
// The zoom is a percentage of the base font size. ZoomIn steps only while the zoom is below the
// upper bound, and ZoomOut only while it is above the lower one.
constexpr int kZoomMax = 400;
constexpr int kZoomMin = 25;
// Names the transaction of a single edited value. Begin, commit and end must be given the same
// owner; a paste uses its own, kPasteOwner, around all its cells.
const char* const kWriteOwner = "SGV:V";
const char* const kLoadingProgressText = "Loading:";
// The date column's format: a two-digit year beside a time, no seconds, two blanks between.
constexpr unsigned kDateColumnOptions = 0x414;
const char* const kPasteOwner = "SGV:P";

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}
} // namespace

// The document must be there before the body runs, because the title and the callbacks read it. No
// rows are read here: the table stays empty until LoadRows is called.
CSeriesGridView::CSeriesGridView(std::unique_ptr<CSeriesGridDoc> doc, dialogs::DialogServices& dialogs, QWidget* parent)
    : QTableView(parent), m_doc(std::move(doc)), m_dialogs(dialogs)
{
    setModel(&m_model);
    m_cells = new CGridControlDispatcher(this);
    m_signalCells = new CFormattedStaticControl(this);
    m_cells->RegisterControl(views::kFormattedStaticControl, m_signalCells);
    setItemDelegate(m_cells);
    setWindowTitle(QString::fromStdString(m_doc->GetTitle()));
    // Fixed row heights: the view never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // ApplyZoom computes sizes from this unzoomed size, so the zoom steps never build on an
    // already zoomed font.
    m_baseFontPoints = font().pointSize();
    m_model.SetEditHandler(
        [this](int row, int column, const std::string& text) { return ConfirmAndStoreValue(row, column, text); });
    // AfterWrite names this view as the sender of its own edits. The test on the sender therefore
    // skips a reload for values that the cells already show.
    m_doc->SetRedraw([this](const void* sender) {
        if (sender == this)
            return;
        // A deleted series closes its window.
        CUDBDatabase* db = m_doc->GetDatabase();
        if (db && !db->SeriesExists(m_doc->GetDataId())) {
            // Set before the signal goes out: the destructor reads it and then leaves out saving
            // the view, as the series it would belong to is gone.
            m_seriesGone = true;
            StopLoading();
            emit seriesGone();
            return;
        }
        // Without an earliest changed date nothing tells which rows differ, so the load counts as
        // a full rebuild and filling starts at the rows in view.
        LoadRows(m_doc->GetEarliestChangedDate().GetStatus() == foundation::DateTime::Status::Null);
    });
    // The status bar follows the pointer; the header row has its own menus.
    setMouseTracking(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& point) {
        // logicalIndexAt gives -1 beside the last column, where there is nothing to offer a menu
        // for.
        const int column = horizontalHeader()->logicalIndexAt(point);
        if (column < 0)
            return;
        // Row -1 stands for the header throughout the menu code.
        if (std::unique_ptr<QMenu> menu = BuildContextMenu(-1, column))
            menu->exec(horizontalHeader()->mapToGlobal(point));
    });
    m_timer.setInterval(kTimerMs);
    // Each tick fills one block and returns to the event loop, so the window keeps painting and
    // taking input during a long load. A tick that finds no load running only stops the timer.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_loading) {
            StopLoading();
            return;
        }
        FillNextBlock();
    });
    // A column the user resizes keeps its width in the view field; a double click on its boundary
    // fits it (the table's own handler runs first) and makes the width automatic again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // The code's own width changes raise the same signal. Without this flag an automatic width
        // would be stored as if the user had chosen it.
        if (!m_sizingColumns)
            StoreColumnWidth(column, static_cast<short>(width));
    });
    // The fit on the double click raises sectionResized, which stores the fitted width as the
    // user's. This later connection then overwrites it with the automatic setting, so the order of
    // the two matters.
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { StoreColumnWidth(column, kAutomaticWidth); });
}

// Keeps a width in the settings of the field behind a table column. The date column has no view
// field, so its width is not kept: column 0 and columns past the last field are ignored.
void CSeriesGridView::StoreColumnWidth(int column, short width)
{
    auto& fields = m_doc->GetViewFields();
    if (column > 0 && column <= static_cast<int>(fields.size()))
        fields[static_cast<std::size_t>(column - 1)]->MutableSettings().sheetColumnWidth = width;
}

// The timer and the progress end first, so no further block is filled and the shared progress is
// not left open. The current state is then saved under the last-view name, which needs the
// document and the model still alive.
CSeriesGridView::~CSeriesGridView()
{
    m_timer.stop();
    EndLoadingProgress();
    // A deleted series keeps no views.
    if (!m_seriesGone)
        SaveCurrentView(true, viewmodel::LastViewName);
}

// Decides whether typed values may be written to the field. It must hold raw data of this very
// series, shown unconverted and unshifted, and must not be a signal. LoadRows passes the answer to
// the model, and ConfirmValue asks again before a write.
bool CSeriesGridView::IsEditableField(const CViewField& field) const
{
    const CUDBFieldTypeInfo& type = field.GetTypeInfo();
    // A shifted column shows an earlier bar's value in each row: it is read-only, so that no
    // typed value lands in the bar of the row it stands in.
    return (type.originFlags & kOriginRawData) && field.GetMode() == 0 && !field.IsPriceStyle() &&
           field.GetSettings().indexOffset == 0 && field.GetDataId() == m_doc->GetDataId() &&
           type.type != kFieldTypeSignal;
}

// Replaces the whole table, whatever the argument says: rebuild only decides where filling starts.
// True starts at the rows in view, false at the earliest changed date. The steps depend on each
// other: the old position is read before Reset, widths are set after it, and the position is
// restored before the filling start is taken from the view.
void CSeriesGridView::LoadRows(bool rebuild)
{
    if (!rebuild && m_doc->GetEarliestChangedDate().GetStatus() == foundation::DateTime::Status::Null)
        rebuild = true;
    // The position to keep, by its dates: rows move when the load start does.
    const int oldRows = m_model.rowCount();
    // rowAt gives -1 when the rows end above the lower edge of the window. That counts as the last
    // row being shown, just as an empty table does.
    const int bottom = rowAt(viewport()->height() - 1);
    const bool showedLast = oldRows == 0 || bottom < 0 || bottom >= oldRows - 1;
    // A window opened again in place of a closed one stands where that one stood.
    const std::optional<RowPosition> kept = std::exchange(m_keptPosition, std::nullopt);
    const RowPosition position = kept ? *kept : GetRowPosition();
    const int leftColumn = std::max(0, columnAt(0));
    m_doc->CheckFieldSets();
    m_doc->ComputeColumnLayout();
    auto& fields = m_doc->GetViewFields();

    // Every row's date at once, through the series cache, with the columns that the plain fields
    // show as they are stored: their blocks are copied from these, not read row by row.
    foundation::DateTime start = m_doc->GetLoadStart();
    // A start of zero means the same as none: the series is then read from its first bar.
    if (!start.IsValid() || start.Value() == 0.0)
        start = foundation::DateTime::Null();
    std::vector<std::string> plainNames;
    // For each field, the index of its column in m_raw, or -1 when it is read row by row. Fields
    // open, average and close, with the average computed, give {0, -1, 1} and two names to read.
    m_plainColumn.assign(fields.size(), -1);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (IsPlainField(*fields[i])) {
            m_plainColumn[i] = static_cast<int>(plainNames.size());
            plainNames.push_back(fields[i]->GetValue(0).column);
        }
    m_raw = SharedSeriesColumns{};
    std::vector<double> dates;
    if (CUDBDatabase* db = m_doc->GetDatabase()) {
        // The columns as the series cache holds them: no copy until they reach the table.
        const auto read = [&](const std::vector<std::string>& names) {
            return ReadSeriesColumns(*db, m_doc->GetDataId(), names, start, foundation::DateTime::Null(), 0, m_raw) ==
                   SeriesReadResult::kRead;
        };
        // A column missing from the table: those fields are read row by row like the others.
        bool done = read(plainNames);
        // One missing column makes the whole read fail. The second read asks for no columns, only
        // the dates, so the table can still be built and every field falls back to row-by-row
        // reading.
        if (!done && !plainNames.empty()) {
            m_plainColumn.assign(fields.size(), -1);
            done = read({});
        }
        if (done)
            dates.assign(m_raw.Dates(), m_raw.Dates() + m_raw.Rows());
    }
    // From here on two counts matter: dataRows is the number of stored bars, while dates also
    // grows by the projected rows. Values can be written only to rows of the first kind.
    const int dataRows = static_cast<int>(dates.size());
    // An empty series gets no projected rows: there is no last bar to step on from, and
    // dates.back() needs at least one element.
    const int shift = dataRows > 0 ? std::max(0, fields.m_maxIndexOffset) : 0;
    // Projected dates of shifted fields follow the last bar by the series' periods.
    for (int i = 0; i < shift; ++i) {
        const foundation::DateTime next = m_doc->GetExchange().GetNextPeriodDate(
            foundation::DateTime(dates.back()), static_cast<foundation::PeriodicityCode>(m_doc->GetPeriodFlags()));
        // Each new date builds on the one before it. Where the exchange yields no next period,
        // adding 1.0 keeps the dates rising, which the search for a row by date relies on.
        dates.push_back(next.IsValid() ? next.Value() : dates.back() + 1.0);
    }
    std::vector<SeriesGridModel::Column> columns;
    for (const auto& field : fields) {
        SeriesGridModel::Column& column = columns.emplace_back(
            SeriesGridModel::Column{field->GetDisplayName(), field->GetDisplayFormat(0), IsEditableField(*field),
                                    std::max<int>(0, field->GetSettings().indexOffset)});
        // Predictions and signals show their optimisation subsets.
        const CUDBFieldTypeInfo& type = field->GetTypeInfo();
        if ((type.originFlags & kOriginPrediction) || type.type == kFieldTypeSignal)
            for (int k = 0; k < static_cast<int>(column.subsets.size()); ++k) {
                const foundation::DateTime& start = field->GetSubsetStart(k);
                const foundation::DateTime& end = field->GetSubsetEnd(k);
                // A subset without a usable start or end keeps its zeros, which the model takes as
                // not set.
                if (start.IsValid() && start.Value() != 0.0 && end.IsValid())
                    column.subsets[static_cast<std::size_t>(k)] = {start.Value(), end.Value()};
            }
    }
    // Plain fields go straight into the table's arrays, their shift lower, in one copy each: their
    // blocks then only turn from "<Loading>" to values.
    std::vector<std::vector<double>> values(fields.size());
    // The arrays may be filled from the raw columns only when these cover exactly the stored rows.
    // FillRows makes the same test, so a field skipped here is read row by row there.
    if (m_raw.Rows() == static_cast<std::size_t>(dataRows))
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (m_plainColumn[i] >= 0) {
                const std::size_t rows = dates.size();
                const std::size_t shift = static_cast<std::size_t>(columns[i].shift);
                const double* stored = m_raw.Values(static_cast<std::size_t>(m_plainColumn[i]));
                auto& column = values[i];
                column.reserve(rows);
                column.assign(std::min(shift, rows), foundation::kMissingValue);
                // Example: 100 bars and a largest offset of 5 give 105 rows. A field with offset 2
                // gets 2 missing values, then its 100 stored values, then 3 missing ones, so bar 0
                // shows in row 2 and the column is as long as the date column.
                column.insert(column.end(), stored, stored + std::min<std::size_t>(dataRows, rows - column.size()));
                column.resize(rows, foundation::kMissingValue);
            }
    // Copied now, because the document's own date is set back to null further down, before the
    // filling start is chosen.
    const foundation::DateTime changed = m_doc->GetEarliestChangedDate();
    // Dates in the user's format, with their time for intraday series.
    m_model.Reset(std::move(dates), dataRows, std::move(columns),
                  foundation::App().GetDateTimeFormat((m_doc->GetPeriodFlags() & foundation::kPeriodIntradayBit) != 0,
                                                      kDateColumnOptions),
                  std::move(values));
    // Every field cell reads "<Loading>" until its block is filled: one row measures them all.
    const int precision = horizontalHeader()->resizeContentsPrecision();
    // The precision is the number of rows the header looks at when it measures a column; 1 avoids
    // walking through a long series. The former value is put back after the loop.
    horizontalHeader()->setResizeContentsPrecision(1);
    m_sizingColumns = true;
    // Every date is there at once, in one format: one row measures the date column.
    resizeColumnToContents(0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const short width = fields[i]->GetSettings().sheetColumnWidth;
        // A positive width was set by the user and is kept as it is; other values mean automatic,
        // and the column is fitted to its content.
        if (width > 0) {
            setColumnWidth(column, width);
        } else {
            views::FitColumn(*this, column);
        }
        fields[i]->SetDataChanged(false);
    }
    horizontalHeader()->setResizeContentsPrecision(precision);
    m_sizingColumns = false;
    // The change has now been taken up. Left standing, the date would make a later load start from
    // this old change.
    m_doc->SetEarliestChangedDate(foundation::DateTime::Null());
    // Nothing to fill: StopLoading ends a load that may still run from the former table and marks
    // the model finished.
    if (dataRows <= 0) {
        StopLoading();
        return;
    }
    // A first load, or one that adds rows below a shown last row, stays at the end with the last
    // row current; otherwise the same dates stay in view and current.
    const int rows = m_model.rowCount();
    // After a model reset the view lays itself out later, on its own. rowAt and scrollTo need the
    // new geometry at once, so the layout is forced here.
    executeDelayedItemsLayout();
    // Example: 500 rows with the last in view become 501, so the view moves to row 500, the new
    // bar. With the row count unchanged, or with the user further up, the old dates are looked up
    // again instead.
    if (!kept && (oldRows == 0 || (showedLast && rows != oldRows))) {
        // The current cell goes to a field column where there is one, at or right of the leftmost
        // column seen before, and to the date column only in a table without fields.
        const int column = m_model.FieldColumns() > 0 ? std::max(1, leftColumn) : 0;
        setCurrentIndex(m_model.index(rows - 1, column));
        scrollTo(m_model.index(rows - 1, column), QAbstractItemView::PositionAtBottom);
    } else {
        ShowRowPosition(position);
    }

    // With the largest shift taken off, the start is always a stored bar: 100 bars and a shift of
    // 5 make 105 rows, and a top row of 104 gives 99. The row also has to be inside the range that
    // StartFilling divides into blocks.
    int startRow = std::max(0, std::max(0, rowAt(0)) - shift);
    // A change from a date on fills from that date's row first.
    if (!rebuild && changed.IsValid())
        startRow = std::min(m_model.RowOfDate(changed.Value()), dataRows - 1);
    StartFilling(startRow);
}

// Takes the position as dates and not as row numbers, because a reload can add or drop rows above
// it. A date left at 0.0 means there was none to take, as in an empty table or one without a
// current cell.
CSeriesGridView::RowPosition CSeriesGridView::GetRowPosition() const
{
    RowPosition position;
    const int rows = m_model.rowCount();
    const int top = std::max(0, rowAt(0));
    if (top < rows)
        position.topDate = m_model.RowDate(top);
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        position.currentDate = m_model.RowDate(current.row());
        position.currentColumn = current.column();
    }
    return position;
}

// Finds a position again by its dates. A date no longer in the table leads to the next later row,
// and one past the end to the last row. The current cell is set first because that scrolls too;
// the top row would otherwise be moved away again.
void CSeriesGridView::ShowRowPosition(const RowPosition& position)
{
    const int rows = m_model.rowCount();
    if (rows <= 0)
        return;
    if (position.currentDate != 0.0)
        setCurrentIndex(
            m_model.index(std::min(m_model.RowOfDate(position.currentDate), rows - 1), position.currentColumn));
    scrollTo(m_model.index(std::min(m_model.RowOfDate(position.topDate), rows - 1), 0),
             QAbstractItemView::PositionAtTop);
    // The window may be shorter than the one the top row was taken from: the marked row stays
    // whole in view before the top row does.
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
}

// Takes over the position of another window. Before the first load there are no rows to look up,
// so it is kept for LoadRows, which then prefers it to the rule of staying at the last row.
void CSeriesGridView::KeepRowPosition(const RowPosition& position)
{
    if (m_model.rowCount() == 0) {
        m_keptPosition = position;
        return;
    }
    // Built already: shown now, and the filling starts again around the new top row.
    ShowRowPosition(position);
    // Only a load still running is started again. Blocks already filled are simply gone through
    // once more, and a finished table just scrolls.
    if (m_loading)
        StartFilling(std::max(0, std::max(0, rowAt(0)) - std::max(0, m_doc->GetViewFields().m_maxIndexOffset)));
}

// Plans the filling from startRow to the end and then from startRow - 1 back to row 0, and starts
// the timer. startRow must be a stored row, so that at least one block is counted below it.
// Calling it during a load replaces the plan.
void CSeriesGridView::StartFilling(int startRow)
{
    const int dataRows = m_model.DataRows();
    m_plan = {};
    // The table was rebuilt as a whole, so the rows above the start are filled afterwards.
    m_plan.upward = startRow > 0;
    m_plan.startRow = startRow;
    m_plan.nextFirst = startRow;
    // Both block limits are inclusive, and the last row may be a projected one.
    m_plan.nextLast = std::min(startRow + kBlockRows, m_model.rowCount() - 1);
    // The status bar's progress, unless another part of the program shows its own.
    foundation::AppServices& app = foundation::App();
    // The program shows one progress at a time. A restart may replace this view's own, which is
    // ended first to keep begin and end paired; a progress begun elsewhere is left alone and this
    // load runs without one.
    if (m_progress || !app.IsProgressActive()) {
        EndLoadingProgress();
        // Both counts round up. With blocks of 100, for instance, 1000 bars and a start at 250,
        // there are 8 steps below and 3 above.
        const int below = (dataRows - startRow + kBlockRows - 1) / kBlockRows;
        const int above = m_plan.upward ? (startRow + kBlockRows - 1) / kBlockRows : 0;
        app.BeginProgress(kLoadingProgressText, below + above);
        m_progress = true;
    }
    m_loading = true;
    m_timer.start();
}

// Ends the progress only if this view began it, since the call would otherwise close one shown by
// another part of the program. Calling it twice does no harm, as the flag is cleared.
void CSeriesGridView::EndLoadingProgress()
{
    if (m_progress)
        foundation::App().EndProgress();
    m_progress = false;
}

// Fills the planned block and works out the next one. It returns false when nothing was filled: no
// load, a finished plan, or a call made while a block is still being filled.
bool CSeriesGridView::FillNextBlock()
{
    if (m_filling || !m_loading || m_plan.nextFirst < 0)
        return false;
    // Reading fields and measuring columns run a good deal of other code. The flag turns away a
    // nested call, which would fill the same block and move the plan on twice.
    m_filling = true;
    const int first = m_plan.nextFirst;
    const int last = m_plan.nextLast;
    FillRows(first, last - first + 1);
    // Comes after the filling, because until then the cells hold the loading text and would be
    // measured by that.
    WidenToShownValues();
    const int total = m_model.rowCount();
    if (!m_plan.goingUp) {
        if (last >= total - 1) {
            if (m_plan.upward) {
                // The end is reached, so the direction turns. With blocks of 100 and a start at
                // 250, the blocks above are 150 to 249, 50 to 149 and 0 to 49.
                m_plan.goingUp = true;
                m_plan.nextLast = m_plan.startRow - 1;
                m_plan.nextFirst = std::max(0, m_plan.startRow - kBlockRows);
            } else {
                m_plan.nextFirst = -1;
            }
        } else {
            m_plan.nextFirst = last + 1;
            m_plan.nextLast = std::min(last + kBlockRows, total - 1);
        }
    } else if (first <= 0) {
        m_plan.nextFirst = -1;
    } else {
        m_plan.nextLast = first - 1;
        m_plan.nextFirst = std::max(0, first - kBlockRows);
    }
    m_filling = false;
    if (m_progress)
        foundation::App().StepProgress();
    // A negative first row is the mark of a finished plan. Stopping at once, and not at the next
    // tick, makes the model finished as soon as its last block is in.
    if (m_plan.nextFirst < 0)
        StopLoading();
    return true;
}

// Gives columns with automatic width room for the values that have replaced the loading text.
// LoadRows could not do this, as it measured the cells before they were filled.
void CSeriesGridView::WidenToShownValues()
{
    const auto& fields = m_doc->GetViewFields();
    // The rows in view only: a block filled below them costs no measure of thousands of rows.
    const int precision = horizontalHeader()->resizeContentsPrecision();
    // For the header, a precision of 0 means that only the visible rows are measured.
    horizontalHeader()->setResizeContentsPrecision(0);
    m_sizingColumns = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->GetSettings().sheetColumnWidth > 0)
            continue; // the user's width
        const int column = static_cast<int>(i) + 1;
        views::WidenColumn(*this, column, sizeHintForColumn(column));
    }
    m_sizingColumns = false;
    horizontalHeader()->setResizeContentsPrecision(precision);
}

// Tells whether the field shows a column of this series just as it is stored. Such a field is
// copied whole in LoadRows; the others need the row iteration in FillRows.
bool CSeriesGridView::IsPlainField(const CViewField& field) const
{
    return field.ShowsStoredColumn(m_doc->GetDataId());
}

// Puts values into the rows first to first + count - 1 and marks them loaded. Fields read in bulk
// have their values already, so if all are of that kind only the marks change. Otherwise the
// stored rows are walked once, and the computed fields are read at each of them.
bool CSeriesGridView::FillRows(int first, int count)
{
    auto& fields = m_doc->GetViewFields();
    const int dataRows = m_model.DataRows();
    const int lastRow = std::min(first + count - 1, m_model.rowCount() - 1);
    // Plain fields hold their values since the table was built.
    bool rowByRow = false;
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (f >= m_plainColumn.size() || m_plainColumn[f] < 0 || m_raw.Rows() != static_cast<std::size_t>(dataRows))
            rowByRow = true;
    if (!rowByRow) {
        m_model.MarkLoaded(first, lastRow);
        return true;
    }
    // Reading starts the look-back rows earlier, so that changes and averages of the first shown
    // row can be computed.
    const int readStart = std::max(0, first - fields.m_maxLookBack - std::max(0, fields.m_maxIndexOffset));
    // A block of projected rows can lie beyond anything to read. Its cells are then only marked
    // loaded.
    if (readStart < dataRows && !fields.empty()) {
        std::vector<std::vector<double>> values(fields.size());
        std::vector<int> firstTarget(fields.size(), -1);
        if (m_doc->BeginRowIteration(0, foundation::DateTime(m_model.StoredDate(readStart)),
                                     foundation::DateTime::Null())) {
            // Source rows end at the last stored bar, though the block may go on into the
            // projected rows. The end test also covers a series that has become shorter since its
            // dates were read.
            for (int u = readStart; u <= std::min(lastRow, dataRows - 1) && !m_doc->IsAtEnd(); ++u) {
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    if (f < m_plainColumn.size() && m_plainColumn[f] >= 0 &&
                        m_raw.Rows() == static_cast<std::size_t>(dataRows))
                        continue;
                    const double x = m_doc->GetFieldValue(fields[f], 0);
                    // The value of stored row u is shown lower by the field's offset, so the block
                    // limits are tested against the target row and not against u.
                    const int target = u + std::max<int>(0, fields[f]->GetSettings().indexOffset);
                    if (target < first || target > lastRow)
                        continue;
                    // Targets rise by one with each row read, so the first one and the gathered
                    // values describe a run without gaps, which SetValues can store in one call.
                    if (firstTarget[f] < 0)
                        firstTarget[f] = target;
                    values[f].push_back(x);
                }
                m_doc->MoveNextRow();
            }
            m_doc->EndRowIteration();
        }
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (firstTarget[f] >= 0)
                m_model.SetValues(static_cast<int>(f) + 1, firstTarget[f], values[f]);
    }
    // The whole block is marked, also rows that no value reached, so that no cell goes on showing
    // the loading text.
    m_model.MarkLoaded(first, lastRow);
    return true;
}

// Ends a load whether it is complete or broken off, and may be called when none is running. The
// model is marked finished in either case, and only then are Cut and Paste offered in the menus.
void CSeriesGridView::StopLoading()
{
    m_timer.stop();
    EndLoadingProgress();
    const bool was = m_loading;
    m_loading = false;
    m_plan.nextFirst = -1;
    if (was || m_model.FieldColumns() > 0)
        m_model.SetFinished(true);
}

// Gives a null date for a row outside the table, so callers test the date and need no range check
// of their own. Projected rows do have a valid date and must be told apart by DataRows.
foundation::DateTime CSeriesGridView::GetRowDate(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return foundation::DateTime::Null();
    return foundation::DateTime(m_model.RowDate(row));
}

// Writes one value and returns whether it was stored. A single edit opens and commits its own
// transaction here; during a paste the caller holds one around all cells, so none is opened. A
// failure leaves its reason in m_writeRefusal, which is cleared at the start so that an old reason
// is never shown.
bool CSeriesGridView::WriteValue(CViewField& field, const foundation::DateTime& date, double value)
{
    CUDBDatabase* db = m_doc->GetDatabase();
    m_writeRefusal.clear();
    if (!db)
        return false;
    try {
        // Opening is inside the try, so a transaction that cannot be opened is reported in the
        // same way as a failed write.
        if (!m_pasting)
            db->BeginTrans(kWriteOwner);
        // A bar deleted meanwhile takes no value and does not count as written.
        const bool written = db->StoreSeriesValue(m_doc->GetDataId(), field.GetValue(0).column, date, value);
        if (!m_pasting)
            db->CommitTrans(kWriteOwner);
        return written;
    } catch (const std::exception& e) {
        if (!m_pasting)
            db->EndTrans(kWriteOwner);
        m_writeRefusal = foundation::ReportRefusedWrite(e);
        return false;
    }
}

void CSeriesGridView::AfterWrite(CViewField& field, const foundation::DateTime& first, const foundation::DateTime& last)
{
    // This view shows the value already: the announcement names it, so it does not reload.
    if (CUDBDatabase* db = m_doc->GetDatabase())
        db->FinishSeriesValueEdits(field.GetShownFieldId(), first, last, CSeriesGridDoc::SenderTag(this));
}

// Entry point for a value typed into a cell. The flag for a refused edit is cleared first, since
// only this edit's own check may keep the editor open.
bool CSeriesGridView::ConfirmAndStoreValue(int row, int column, const std::string& text)
{
    // Every box of the edit waits on the user before (or instead of) its write: a client's write
    // meanwhile is told busy.
    const platform::UserWriteWait asking("change of a value in the spreadsheet");
    m_keepRefusedEdit = false;
    const std::optional<CellWrite> write = ConfirmValue(row, column, text);
    return write && StoreValue(*write);
}

// Qt closes the editor even when the model has refused the text. After a refusal the request is
// ignored once, so the typed text stays and can be corrected. Escape arrives as RevertModelCache
// and still closes it.
void CSeriesGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (std::exchange(m_keepRefusedEdit, false) && hint != QAbstractItemDelegate::RevertModelCache && editor &&
        editor->isVisible()) {
        editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

// Turns a typed or pasted text into a write, or gives nothing when it must not be stored. It
// writes nothing itself, which lets a paste put all its questions before the transaction. A single
// edit is told of an invalid number or a fixed column by a box; most failures in a paste are only
// noted in m_pasteError.
std::optional<CSeriesGridView::CellWrite> CSeriesGridView::ConfirmValue(int row, int column, const std::string& text)
{
    auto& fields = m_doc->GetViewFields();
    if (row < 0 || column < 1 || column > static_cast<int>(fields.size()))
        return std::nullopt;
    CViewField& field = *fields[static_cast<std::size_t>(column - 1)];
    // A box takes the keyboard; it comes back once the box has gone (a paste's boxes leave it).
    bool boxShown = false;
    const auto refocus = qScopeGuard([&] {
        if (boxShown)
            RefocusAfterBox();
    });
    if (!m_modificationConfirmed) {
        boxShown = true;
        // Asked before anything is written (the caller marks the wait on the user's answer).
        if (m_dialogs.Ask(this, "Confirm Modify",
                          "You are modifying a value on this spreadsheet.\n\nAre you sure that you would like to "
                          "modify this data series?",
                          dialogs::DialogServices::Icon::Question,
                          dialogs::DialogServices::Buttons::YesNo) != dialogs::DialogServices::Answer::Yes)
            return std::nullopt;
        // Asked once per window: after a yes, further edits go through without the question.
        m_modificationConfirmed = true;
    }
    const std::string name = Quoted(field.GetValueName(0));
    // Editability is tested here as well as in the model, because a paste reaches this point for
    // whatever column it lies over.
    const bool numericField = field.GetTypeInfo().type == kFieldTypeValue && IsEditableField(field);
    const std::optional<std::string> parsed =
        dialogs::ParseEditedNumber(text, CFormattedEditControl::TypedDecimalPoint());
    if (!parsed) {
        boxShown = !m_pasting;
        if (!m_pasting) {
            m_keepRefusedEdit = true;
            m_dialogs.Warn(this, "Orvanta",
                           "The value of the " + name +
                               " is not valid.\n\nPlease modify it or press the Escape key to return to the previous "
                               "value.");
        } else if (numericField && !foundation::IsNumericText(text, '.')) {
            // A pasted text that is no number at all is told for its cell; the paste goes on.
            m_dialogs.Warn(this, "Numeric Field",
                           "The value of the " + name +
                               " field must be a valid number.\n\nPlease modify it or press the Escape key to return "
                               "to the previous value.");
        } else
            m_pasteError = true;
        return std::nullopt;
    }
    if (!numericField) {
        // A paste over a read-only column counts as a failed cell of the paste.
        boxShown = !m_pasting;
        if (m_pasting)
            m_pasteError = true;
        else
            m_dialogs.Warn(this, "Field Error", "The value of the " + name + " field cannot be changed.");
        return std::nullopt;
    }
    const foundation::DateTime date = GetRowDate(row);
    // Projected rows have a date but no stored bar, so there is nothing to write the value to.
    if (!date.IsValid() || row >= m_model.DataRows()) {
        if (m_pasting)
            m_pasteError = true;
        return std::nullopt;
    }
    // An emptied cell is a valid edit: it stores the missing value. Clearing a range by Cut
    // depends on this.
    const double value = parsed->empty() ? foundation::kMissingValue
                                         : foundation::ParseNumber(*parsed).value_or(foundation::kMissingValue);
    return CellWrite{row, column, date, value};
}

// Writes a confirmed value and shows it in the model only once the write has succeeded. A single
// edit is announced at once. In a paste the field is marked and the range of dates widened, and
// Paste makes the announcement after its commit.
bool CSeriesGridView::StoreValue(const CellWrite& write)
{
    auto& fields = m_doc->GetViewFields();
    if (write.column < 1 || write.column > static_cast<int>(fields.size()))
        return false;
    CViewField& field = *fields[static_cast<std::size_t>(write.column - 1)];
    if (!WriteValue(field, write.date, write.value)) {
        // The write's scope has ended by now: the box waits on the user with nothing held.
        if (m_pasting)
            m_pasteError = true;
        else {
            m_dialogs.Warn(this, m_writeRefusal.empty() ? "Internal Error" : "Value Not Stored",
                           "The value of the " + Quoted(field.GetValueName(0)) + " field could not be updated" +
                               (m_writeRefusal.empty() ? "." : " because " + m_writeRefusal + "."));
            RefocusAfterBox();
        }
        return false;
    }
    m_model.SetValue(write.row, write.column, write.value);
    if (m_pasting) {
        field.SetDataChanged(true);
        // A limit of 0.0 means not set yet. The first date written sets both; later ones widen the
        // range in either direction, since sorted rows need not come in date order.
        if (m_pasteFirst == 0.0 || write.date.Value() < m_pasteFirst)
            m_pasteFirst = write.date.Value();
        if (m_pasteLast == 0.0 || write.date.Value() > m_pasteLast)
            m_pasteLast = write.date.Value();
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        AfterWrite(field, write.date, write.date);
        QApplication::restoreOverrideCursor();
    }
    return true;
}

void CSeriesGridView::RefocusAfterBox()
{
    // Posted: the editor closes and the box's window gives the activation back first.
    QTimer::singleShot(0, this, [this] {
        // Another box may have opened in the meantime, and taking the keyboard from it would leave
        // the user unable to answer it.
        if (!isVisible() || QApplication::activeModalWidget())
            return;
        // An editor kept open after a refused value comes before the table, so the user can go on
        // typing in it.
        for (auto* editor : viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) {
                editor->setFocus(Qt::OtherFocusReason);
                return;
            }
        setFocus(Qt::OtherFocusReason);
    });
}

// Stores tab-separated text from the current cell on, in three steps: split the text, confirm
// every cell, write them all in one transaction. It returns whether at least one value was stored.
// Cells outside the table or over the date column are skipped and reported at the end, while the
// rest is still stored.
bool CSeriesGridView::Paste(const std::string& text)
{
    CUDBDatabase* db = m_doc->GetDatabase();
    const QModelIndex at = currentIndex();
    if (!db || !m_doc->GetMainSet() || !at.isValid())
        return false;
    std::vector<std::vector<std::string>> cells;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Clipboard text may end its lines with CR and LF; a CR left over would spoil the last
        // number of each row.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> row;
        std::size_t from = 0;
        for (;;) {
            // Each line gives at least one cell, so an empty line is one empty cell, which clears
            // a value. A line break at the very end of the text adds no row: "1 tab 2, break, 3,
            // break" makes two rows, of two cells and one.
            const std::size_t tab = line.find('\t', from);
            // A number as the grid shows and copies it, its thousands separators in the user's
            // locale, reads back as that number.
            row.push_back(dialogs::UngroupedNumberText(
                line.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        cells.push_back(std::move(row));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Every box of the paste (its questions, a cell's refusal, the end's word) waits on the user
    // with nothing written yet or all of it written: a client's write meanwhile is told busy.
    const platform::UserWriteWait asking("paste into the spreadsheet");
    const foundation::SeriesChangeScope change(m_doc->GetDataId(), m_doc->GetGroupId(), true);
    // Changes how the cell methods behave: WriteValue leaves the transaction to this method, and
    // StoreValue collects dates instead of announcing. It must be cleared again before a single
    // edit is made.
    m_pasting = true;
    m_pasteError = false;
    m_pasteFirst = m_pasteLast = 0.0;
    bool any = false;
    // Every question of the paste is answered before its one transaction opens: a box waits on
    // the user with no write lock held.
    std::vector<CellWrite> writes;
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            const int row = at.row() + static_cast<int>(r);
            const int column = at.column() + static_cast<int>(c);
            if (row >= m_model.rowCount() || column > m_model.FieldColumns() || column < 1) {
                m_pasteError = true;
                continue;
            }
            if (const std::optional<CellWrite> write = ConfirmValue(row, column, cells[r][c]))
                writes.push_back(*write);
        }
    // The paste is one write: a transaction that cannot open or commit stores none of it, and the
    // user is told why once, after the scope has ended.
    std::string refused;
    if (!writes.empty()) {
        try {
            db->BeginTrans(kPasteOwner);
            for (const CellWrite& write : writes)
                any |= StoreValue(write);
            db->CommitTrans(kPasteOwner);
        } catch (const std::exception& e) {
            // With the transaction given up, the collected range and the field marks describe
            // writes that do not exist. They are cleared so that the block below announces
            // nothing.
            db->EndTrans(kPasteOwner);
            refused = foundation::ReportRefusedWrite(e);
            if (refused.empty())
                refused = "the portfolio could not be written";
            m_pasteFirst = m_pasteLast = 0.0;
            for (const auto& field : m_doc->GetViewFields())
                field->SetDataChanged(false);
            // A commit that failed gave back what the cells already show: they show the store.
            if (std::exchange(any, false))
                LoadRows(true);
        }
    }
    m_pasting = false;
    if (m_pasteFirst != 0.0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            // Runs only after a commit, so whoever reacts to the announcement reads stored values.
            // Each changed field is announced with the date range of the whole paste, not one of
            // its own.
            const foundation::UpdateScope update(kPasteOwner);
            for (const auto& field : m_doc->GetViewFields())
                if (field->IsDataChanged()) {
                    AfterWrite(*field, foundation::DateTime(m_pasteFirst), foundation::DateTime(m_pasteLast));
                    field->SetDataChanged(false);
                }
        }
        QApplication::restoreOverrideCursor();
    }
    if (!refused.empty())
        m_dialogs.Warn(this, "Paste Not Stored",
                       "The pasted values were not stored because " + refused + ". Nothing of the paste was stored.");
    else if (m_pasteError)
        m_dialogs.Warn(this, "Paste Error",
                       "One or more values could not be pasted.\n\nVerify that the data is numeric and does not "
                       "contain too many rows or columns.");
    return any;
}

// Sorts the model and notes the choice in the document as column + 1, negative for descending. The
// added one gives column 0 a sign as well: the dates are 1 or -1, and column 3 descending is -4.
void CSeriesGridView::SortColumn(int column, bool ascending)
{
    if (column < 0 || column > m_model.FieldColumns())
        return;
    m_model.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_doc->SetSheetSortInfo(static_cast<short>(ascending ? column + 1 : -(column + 1)));
}

// Applies the zoom to the font and then to the row height, which is fixed and would not follow the
// font by itself. The size never falls below one point: a base of 10 points at 150 gives 15.
void CSeriesGridView::ApplyZoom()
{
    QFont zoomed = font();
    zoomed.setPointSizeF(std::max(1.0, m_baseFontPoints * m_zoom / 100.0));
    setFont(zoomed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(zoomed).height() + 4);
}

void CSeriesGridView::ZoomIn()
{
    if (m_zoom < kZoomMax) {
        // The result is cut to a whole percentage: 121 becomes 133, not 133.1.
        m_zoom = static_cast<int>(m_zoom * 1.1);
        ApplyZoom();
    }
}

void CSeriesGridView::ZoomOut()
{
    if (m_zoom > kZoomMin) {
        m_zoom = static_cast<int>(m_zoom * 0.9090909090909091);
        ApplyZoom();
    }
}

void CSeriesGridView::ZoomNormal()
{
    m_zoom = kZoomNormal;
    ApplyZoom();
}

// Proposes the earliest and latest stored date within the first selected range. Every row is
// looked at, because in a table sorted by a value the outer rows need not hold the outer dates.
// Projected rows are left out. Both dates are null when nothing usable is selected.
std::pair<foundation::DateTime, foundation::DateTime> CSeriesGridView::ProposedRemoveRange() const
{
    foundation::DateTime first = foundation::DateTime::Null();
    foundation::DateTime last = foundation::DateTime::Null();
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    if (selection.isEmpty())
        return {first, last};
    const QItemSelectionRange& range = selection.first();
    for (int row = range.top(); row <= range.bottom(); ++row) {
        const foundation::DateTime date = GetRowDate(row);
        if (!date.IsValid() || date.Value() == 0.0 || row >= m_model.DataRows())
            continue;
        if (!first.IsValid() || date < first)
            first = date;
        if (!last.IsValid() || date > last)
            last = date;
    }
    return {first, last};
}

// Asks for the range in the dialog, starting from the proposal, and deletes it as a series task.
// It is refused while rows are being filled, as the filling relies on the rows it was planned for.
// The method itself does not touch the table.
bool CSeriesGridView::RemoveData()
{
    CUDBSeriesSet* set = m_doc->GetMainSet();
    if (!set || m_loading)
        return false;
    auto [start, end] = ProposedRemoveRange();
    if (!m_removeDialog || !m_removeDialog(start, end))
        return false;
    // A removal is a task of the series that cannot be stopped halfway. The series notice that
    // follows it reloads the rows within the same load range.
    foundation::AppServices& app = foundation::App();
    foundation::TaskScope task(app.AddSeriesTask(0, kTaskDeletingBars, m_doc->GetDataId(), 1, {}));
    app.DisableTaskCancel(task);
    std::string refusal;
    // Stays false if the guarded call fails before it returns, so an error and a plain refusal end
    // up in the same message. The task is completed on both paths.
    bool removed = false;
    foundation::GuardedWrite(refusal, [&] { removed = set->DeleteDateRange(start, end, task, &refusal); });
    task.Complete(!removed);
    if (!removed) {
        // Told once, with its reason: the failure's own text is only in the diagnostic log.
        m_dialogs.Warn(this, "Remove Failed",
                       "The selected dates could not be removed" +
                           (refusal.empty() ? std::string(".") : " because " + refusal + "."));
        return false;
    }
    return true;
}

// Saves the view with its left column and window placement and returns its id. A view without
// fields is not saved and gives 0, which SaveThisSpreadsheet takes as a failure.
long CSeriesGridView::SaveCurrentView(bool keepPlacement, const std::string& name)
{
    const QModelIndex left = indexAt(QPoint(0, 0));
    m_doc->SetSheetLeftColumn(static_cast<short>(left.isValid() ? left.column() : 0));
    if (m_doc->GetViewFields().empty())
        return 0;
    m_doc->StoreWindowPlacement(this, keepPlacement, false);
    return m_doc->SaveView(name);
}

ViewWindowPlacement CSeriesGridView::GetPlacement() const
{
    return views::PlacementOfFrame(this);
}

void CSeriesGridView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste(QApplication::clipboard()->text().toStdString());
        return;
    }
    // The table's own copy takes the current cell alone: the keys copy the selected block as the
    // menus do, in the form a paste reads back.
    if (event->matches(QKeySequence::Copy)) {
        // Passing through RunCommand keeps the key and the menu item on one path, so both put the
        // same text on the clipboard.
        RunCommand(kCmdCopy);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- context menus and commands ----

namespace {

struct MenuItem {
    int id;
    const char* text;
};
// The context menus, by the cell they serve (their numbers name them in the window's menus).
enum Menu : int {
    kMenuRawCell = 207,
    kMenuDateCell = 208,
    kMenuRawHeader = 209,
    kMenuDateHeader = 220,
    kMenuCalcCell = 377,
    kMenuCalcHeader = 378,
};
using W = CSeriesGridView;
constexpr MenuItem kCut{W::kCmdCut, "Cu&t Value"};
constexpr MenuItem kCopy{W::kCmdCopy, "&Copy Value"};
constexpr MenuItem kPaste{W::kCmdPaste, "&Paste Value"};
constexpr MenuItem kCutValues{W::kCmdCut, "Cu&t Values"};
constexpr MenuItem kCopyValues{W::kCmdCopy, "&Copy Values"};
constexpr MenuItem kPasteValues{W::kCmdPaste, "&Paste Values"};
constexpr MenuItem kHelp{W::kCmdHelp, "Spreadsheet View &Help"};
constexpr MenuItem kVideoHelp{W::kCmdVideoHelp, "Spreadsheet View Vide&o Help"};
constexpr MenuItem kInsertDates{W::kCmdInsertDates, "Insert &New Dates..."};
constexpr MenuItem kLoadRemaining{W::kCmdLoadRemaining, "&Load Remaining Data"};
constexpr MenuItem kSelectFields{W::kCmdSelectFields, "&Add/Change Fields in Spreadsheet..."};
constexpr MenuItem kSortAscending{W::kCmdSortAscending, "Sort Ascending"};
constexpr MenuItem kSortDescending{W::kCmdSortDescending, "Sort Descending"};
constexpr MenuItem kDisplayInChart{W::kCmdDisplayInChart, "&Display Fields in a Chart..."};
constexpr MenuItem kSave{W::kCmdSaveSpreadsheet, "&Save this Spreadsheet..."};
constexpr MenuItem kSeparator{0, nullptr};

// The menu of a field column's header: Cut and Paste only over editable (raw) columns, the
// function information only over the others.
std::vector<MenuItem> HeaderItems(bool raw)
{
    std::vector<MenuItem> items{kSelectFields,
                                {W::kCmdDisplayProperties, "&Change Display Properties for Field..."},
                                kSeparator,
                                kSortAscending,
                                kSortDescending,
                                kSeparator,
                                {W::kCmdAnalyzeField, "Analy&ze Field..."},
                                {W::kCmdModifyField, "&Modify Field..."}};
    if (!raw)
        items.push_back({W::kCmdFunctionInfo, "Display &Information about this Function..."});
    items.push_back(kSeparator);
    if (raw)
        items.insert(items.end(), {kCutValues, kCopyValues, kPasteValues});
    else
        items.push_back(kCopyValues);
    items.insert(items.end(), {kSeparator, kDisplayInChart, kSave, kSeparator, kHelp, kVideoHelp});
    return items;
}

const std::vector<MenuItem>& MenuItems(int menu)
{
    // Built at the first call and shared by all windows, so it must not hold anything that depends
    // on a view. What does depend on one is settled in BuildContextMenu. An unknown menu number
    // makes at() throw.
    static const std::map<int, std::vector<MenuItem>> menus{
        {kMenuRawCell, {kCut, kCopy, kPaste, kSeparator, kHelp, kVideoHelp}},
        {kMenuCalcCell, {kCopy, kSeparator, kHelp, kVideoHelp}},
        {kMenuDateCell,
         {kInsertDates,
          {W::kCmdSplitAdjust, "Split Adjust from this Date..."},
          {W::kCmdRemoveData, "&Remove Data..."},
          kLoadRemaining,
          kSeparator,
          kCutValues,
          kCopyValues,
          kPasteValues,
          kSeparator,
          kHelp,
          kVideoHelp}},
        {kMenuRawHeader, HeaderItems(true)},
        {kMenuCalcHeader, HeaderItems(false)},
        {kMenuDateHeader,
         {kSelectFields,
          kSeparator,
          kSortAscending,
          kSortDescending,
          kSeparator,
          kLoadRemaining,
          kInsertDates,
          kSeparator,
          {W::kCmdZoomIn, "Zoom &In"},
          {W::kCmdZoomNormal, "&Zoom Normal"},
          {W::kCmdZoomOut, "Zoom &Out"},
          kSeparator,
          kCopyValues,
          kSeparator,
          kDisplayInChart,
          kSave,
          kSeparator,
          kHelp,
          kVideoHelp}},
    };
    return menus.at(menu);
}

// Tells whether the display begins later than the series does. Only then is there remaining data
// to load.
bool HasLoadStart(const CSeriesGridDoc& doc)
{
    const foundation::DateTime& start = doc.GetLoadStart();
    return start.IsValid() && start.Value() != 0.0;
}

} // namespace

// The field that commands act on, or null when the context cell is in the date column. Callers
// must allow for null unless IsCommandEnabled has ruled it out.
CViewField* CSeriesGridView::ContextField() const
{
    auto& fields = m_doc->GetViewFields();
    if (m_contextColumn < 1 || m_contextColumn > static_cast<int>(fields.size()))
        return nullptr;
    return fields[static_cast<std::size_t>(m_contextColumn - 1)];
}

void CSeriesGridView::SetContextCell(int row, int column)
{
    // A cell outside the table falls back to header row -1 and column 0, so the context never
    // points at a row or field that does not exist.
    const bool inside = row >= -1 && row < m_model.rowCount() && column >= 0 && column < m_model.columnCount();
    m_contextRow = inside ? row : -1;
    m_contextColumn = inside ? column : 0;
}

// Keeps the context cell on the current cell, so that commands given without a menu, and the
// status text over the date column, refer to the column the user is in.
void CSeriesGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        SetContextCell(current.row(), current.column());
}

// Tells whether a command exists in this window at all: several need a callback from the host. A
// menu leaves out what is not available and greys out what is available but not enabled.
bool CSeriesGridView::IsCommandAvailable(int id) const
{
    switch (id) {
    case kCmdSplitAdjust:
        return static_cast<bool>(m_host.splitAdjust);
    case kCmdSelectFields:
        return static_cast<bool>(m_host.selectFields);
    case kCmdDisplayProperties:
        return static_cast<bool>(m_host.editProperties);
    case kCmdAnalyzeField:
    case kCmdModifyField:
        return static_cast<bool>(m_host.editField);
    case kCmdFunctionInfo:
        return static_cast<bool>(m_host.functionInfo);
    case kCmdDisplayInChart:
        return static_cast<bool>(m_host.openChart);
    case kCmdInsertDates:
        return static_cast<bool>(m_host.insertDates);
    case kCmdRemoveData:
        return static_cast<bool>(m_removeDialog);
    case kCmdHelp:
    case kCmdVideoHelp:
        return static_cast<bool>(m_host.help);
    default:
        return true;
    }
}

bool CSeriesGridView::IsCommandEnabled(int id) const
{
    // Comes first, so an enabled command is sure to have its callback. RunCommand calls those
    // callbacks without testing them again, and an empty std::function would throw.
    if (!IsCommandAvailable(id))
        return false;
    const CViewField* field = ContextField();
    // True while the context field still waits to be processed. The date column has no field id
    // and so never counts as pending, which leaves its sorting available.
    const auto pending = [&] {
        CUDBDatabase* db = m_doc->GetDatabase();
        const long fieldId = field ? field->GetValue(0).id : 0;
        return db && fieldId > 0 && db->IsFieldPendingProcessing(fieldId, true, false);
    };
    switch (id) {
    case kCmdHelp:
        return m_host.helpAvailable && m_host.helpAvailable("131202");
    case kCmdVideoHelp:
        return m_host.helpAvailable && m_host.helpAvailable("SheetMenu");
    case kCmdAnalyzeField:
        return field && ((field->GetTypeInfo().originFlags & kOriginPrediction) ||
                         field->GetTypeInfo().type == kFieldTypeSignal);
    case kCmdFunctionInfo:
        return field && field->GetFunctionDefId() != 0;
    case kCmdModifyField:
    case kCmdDisplayProperties:
        return field != nullptr;
    case kCmdDisplayInChart:
        // Column 0 is allowed without a field, as its header offers the chart for the whole
        // spreadsheet.
        return (field || m_contextColumn == 0) && !pending();
    case kCmdSortAscending:
    case kCmdSortDescending:
        return !pending();
    case kCmdLoadRemaining:
        return HasLoadStart(*m_doc);
    case kCmdRemoveData:
        return m_contextRow >= 0 && !m_loading;
    case kCmdCut:
    case kCmdPaste:
        return m_model.IsFinished();
    default:
        return true;
    }
}

// Moves the context and the selection to the clicked cell and builds the menu for it: one of five,
// by header or cell, date or field, editable or not. It returns null for a cell outside the table.
std::unique_ptr<QMenu> CSeriesGridView::BuildContextMenu(int row, int column)
{
    SetContextCell(row, column);
    // SetContextCell turns a cell outside the table into row -1. Row -1 is only accepted when the
    // caller asked for the header.
    if (m_contextRow < -1 || (m_contextRow == -1 && row != -1))
        return nullptr;
    // The selection follows the click unless the click lies inside it.
    QItemSelectionModel* selection = selectionModel();
    if (row == -1 && column == 0) {
        selectAll();
    } else if (row == -1) {
        if (!selection->isColumnSelected(column, {}))
            selectColumn(column);
    } else if (column == 0) {
        if (!selection->isRowSelected(row, {}))
            selectRow(row);
    } else if (!selection->isSelected(m_model.index(row, column))) {
        setCurrentIndex(m_model.index(row, column));
        SetContextCell(row, column);
    }
    const CViewField* field = ContextField();
    const bool editable = field && IsEditableField(*field);
    int menu;
    if (row == -1)
        menu = column == 0 ? kMenuDateHeader : (editable ? kMenuRawHeader : kMenuCalcHeader);
    else
        menu = column == 0 ? kMenuDateCell : (editable && row < m_model.DataRows() ? kMenuRawCell : kMenuCalcCell);
    auto result = std::make_unique<QMenu>(this);
    result->setObjectName(QString::number(menu));
    bool separatorDue = false;
    for (const MenuItem& item : MenuItems(menu)) {
        if (item.id == 0) {
            // A separator is only noted here and added before the next item that really appears.
            // That way left-out items cannot leave one at the top or the bottom or two in a row:
            // without a help callback, the separator before the help items vanishes too.
            separatorDue = !result->actions().isEmpty();
            continue;
        }
        if (!IsCommandAvailable(item.id))
            continue;
        if (separatorDue)
            result->addSeparator();
        separatorDue = false;
        QAction* action = result->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
        // New dates of an intraday series are not offered from the date header.
        action->setEnabled(IsCommandEnabled(item.id) && !(menu == kMenuDateHeader && item.id == kCmdInsertDates &&
                                                          (m_doc->GetPeriodFlags() & foundation::kPeriodIntradayBit)));
        // The id is captured by value: the loop variable is gone by the time the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
    }
    return result;
}

void CSeriesGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(index.row(), index.column()))
        menu->exec(event->globalPos());
}

// Gives the first selected range as text, with tabs between cells and a line break after every
// row, which Paste splits in the same way. Without a selection it is the current cell alone, with
// no line break.
std::string CSeriesGridView::SelectionText() const
{
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    if (selection.isEmpty()) {
        const QModelIndex at = currentIndex();
        return at.isValid() ? m_model.CopyText(at.row(), at.column()) : std::string();
    }
    const QItemSelectionRange& range = selection.first();
    std::string text;
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int column = range.left(); column <= range.right(); ++column) {
            if (column > range.left())
                text += '\t';
            text += m_model.CopyText(row, column);
        }
        text += '\n';
    }
    return text;
}

// Copies the first selected range and then clears it through Paste. The date column is copied but
// not cleared; a selection of dates alone therefore ends after the copy.
void CSeriesGridView::CutSelection()
{
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    if (selection.isEmpty())
        return;
    QApplication::clipboard()->setText(QString::fromStdString(SelectionText()));
    // Clearing is a paste of empty cells over the range: one transaction, one announcement.
    const QItemSelectionRange range = selection.first();
    const int left = std::max(1, range.left());
    if (left > range.right())
        return;
    std::string blanks;
    for (int row = range.top(); row <= range.bottom(); ++row)
        blanks += std::string(static_cast<std::size_t>(range.right() - left), '\t') + "\n";
    // Paste begins at the current cell, so that has to be the upper left corner of the range
    // first.
    setCurrentIndex(m_model.index(range.top(), left));
    Paste(blanks);
}

// Carries out a command from a menu or a key and returns whether it was done. The enabled test is
// made again here, as a caller need not come from a menu. It also assures that the field is there
// for the commands that dereference it.
bool CSeriesGridView::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    CViewField* field = ContextField();
    switch (id) {
    case kCmdCopy:
        QApplication::clipboard()->setText(QString::fromStdString(SelectionText()));
        return true;
    case kCmdCut:
        CutSelection();
        return true;
    case kCmdPaste:
        return Paste(QApplication::clipboard()->text().toStdString());
    case kCmdSortAscending:
    case kCmdSortDescending:
        SortColumn(m_contextColumn, id == kCmdSortAscending);
        return true;
    case kCmdLoadRemaining:
        m_doc->ResetDisplayStart();
        return true;
    case kCmdInsertDates:
        return InsertNewDates();
    case kCmdRemoveData:
        return RemoveData();
    case kCmdZoomIn:
        ZoomIn();
        return true;
    case kCmdZoomOut:
        ZoomOut();
        return true;
    case kCmdZoomNormal:
        ZoomNormal();
        return true;
    case kCmdSaveSpreadsheet:
        return SaveThisSpreadsheet();
    case kCmdDisplayInChart: {
        // The chart is opened from a saved view, so the present fields are stored first and the id
        // is handed on; it is 0 when there are no fields.
        const long viewId = SaveCurrentView(false, viewmodel::LastViewName);
        m_host.openChart(m_doc->GetDataId(), m_doc->GetGroupId(), viewId);
        return true;
    }
    case kCmdSplitAdjust: {
        const QItemSelection selection = selectionModel()->selection();
        if (selection.isEmpty())
            return false;
        // Uses the first row of the selection. A right click on a date selects its row unless it
        // is selected already, so the date normally belongs to the clicked row or its block.
        m_host.splitAdjust(m_doc->GetDataId(), GetRowDate(selection.first().top()));
        return true;
    }
    case kCmdSelectFields:
        // Saved before the fields can be changed, so the stored last view holds the state the user
        // started from.
        SaveCurrentView(false, viewmodel::LastViewName);
        // The table is rebuilt only if the host reports a change; after a cancelled dialog the
        // rows and the position stay as they are.
        if (m_host.selectFields())
            LoadRows(true);
        return true;
    case kCmdDisplayProperties:
        if (m_host.editProperties(*field))
            LoadRows(true);
        return true;
    case kCmdAnalyzeField:
        m_host.editField(*field, 2);
        return true;
    case kCmdModifyField:
        m_host.editField(*field, 0);
        return true;
    case kCmdFunctionInfo:
        m_host.functionInfo(*field);
        return true;
    case kCmdHelp:
        m_host.help("131202");
        return true;
    case kCmdVideoHelp:
        m_host.help("SheetMenu");
        return true;
    default:
        return false;
    }
}

// ---- dates, saving, status bar, printing ----

bool CSeriesGridView::InsertNewDates()
{
    CUDBDatabase* db = m_doc->GetDatabase();
    CUDBSeriesSet* set = m_doc->GetMainSet();
    if (!db || !set || !m_host.insertDates)
        return false;
    const auto period = static_cast<foundation::PeriodicityCode>(m_doc->GetPeriodFlags());
    const CExchangeInfo& exchange = m_doc->GetExchange();
    foundation::DateTime last = foundation::DateTime::Null();
    foundation::Guarded([&] { last = set->GetLastDate(); });
    foundation::DateTime proposal;
    if (!last.IsValid() || last.Value() == 0.0) {
        // No rows yet: now, to the hour for intraday bars and to the minute for bars that do not
        // fill whole hours.
        const foundation::DateTime now = foundation::DateTime::Now();
        const bool intraday = (m_doc->GetPeriodFlags() & foundation::kPeriodIntradayBit) != 0;
        // Example: with 15 in the low bits, 15 % 60 is not 0 and the current minute is kept; with
        // 60 or 120 the remainder is 0 and the proposal falls on the full hour.
        const bool minutes = intraday && (m_doc->GetPeriodFlags() & 0xFFFF) % 60 != 0;
        proposal = foundation::DateTime(now.GetYear(), now.GetMonth(), now.GetDay(), intraday ? now.GetHour() : 0,
                                        minutes ? now.GetMinute() : 0, 0);
    } else {
        proposal = exchange.GetNextPeriodDate(last, period);
        if (!proposal.IsValid())
            proposal = last;
    }
    foundation::DateTime start = proposal, end = proposal;
    if (!m_host.insertDates(start, end))
        return false;
    // The exchange's periods in the range; the portfolio object adds those the series lacks.
    std::vector<foundation::DateTime> dates;
    foundation::Guarded([&] {
        // The walk begins at the bar before the range, so the candidates follow the exchange's
        // steps from a real bar and not from whatever time was typed. Without an earlier bar it
        // begins at the start itself.
        foundation::DateTime candidate = set->GetDateBefore(start, 1);
        if (!candidate.IsValid() || candidate.Value() == 0.0)
            candidate = start;
        if (candidate > start)
            candidate = exchange.GetNextPeriodDate(exchange.GetPreviousPeriodDate(start, period), period);
        const bool openEnd = !end.IsValid() || end.Value() == 0.0;
        // Example: last bar on Friday, range Monday to Wednesday, daily periods from Monday to
        // Friday. Friday is before the start and skipped, the three days are taken, and Thursday
        // ends the walk. With an open end, only a candidate equal to the start is taken.
        while (candidate.IsValid() && (openEnd ? candidate <= start : candidate <= end)) {
            if (!(candidate < start))
                dates.push_back(candidate);
            const foundation::DateTime next = exchange.GetNextPeriodDate(candidate, period);
            // Without a later date the walk would never end, so a next period that is not after
            // the candidate stops it.
            if (!next.IsValid() || !(next > candidate))
                break;
            candidate = next;
        }
    });
    foundation::DateTime first, added;
    if (!db->InsertSeriesDates(*set, m_doc->GetGroupId(), dates, first, added)) {
        m_dialogs.Warn(this, "No Dates Added",
                       "No new dates were added.\n\nThe dates in the date range are either already in the data "
                       "series\nor cannot be added since the days of the week or times are not\nincluded in the "
                       "exchange specified for this data.");
        return false;
    }
    // Typing into the new rows asks nothing more.
    m_modificationConfirmed = true;
    return true;
}

// Asks for a name and saves, and asks again when the user does not want to replace a view of that
// name. It returns false when the user cancels or saving fails.
bool CSeriesGridView::SaveThisSpreadsheet()
{
    CUDBDatabase* db = m_doc->GetDatabase();
    // The last-view name belongs to the state saved automatically, so it is not offered as a name;
    // the user starts with an empty one.
    std::string name = m_doc->GetViewName() == viewmodel::LastViewName ? std::string() : m_doc->GetViewName();
    const auto ask = [&](std::string& chosen) {
        // A callback from the host takes the place of the dialog. Both hand back the name in
        // chosen and return false when cancelled, so the loop below treats them alike.
        if (m_host.saveView)
            return m_host.saveView(chosen);
        CViewSaveDialog dialog(db, m_dialogs, m_doc->GetDataId(), m_doc->GetKind(), false, this);
        dialog.SetViewName(chosen, chosen);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.GetViewName();
        return true;
    };
    while (ask(name)) {
        if (db && db->DataViewExists(m_doc->GetDataId(), name, m_doc->GetKind())) {
            const auto answer =
                m_dialogs.Ask(this, "Replace Existing View?",
                              "Do you want to replace the current spreadsheet named " + Quoted(name) + "?",
                              dialogs::DialogServices::Icon::Question, dialogs::DialogServices::Buttons::YesNoCancel);
            // No only turns down the replacement: the question for a name comes up again with the
            // last one filled in. Cancel gives up the saving altogether.
            if (answer == dialogs::DialogServices::Answer::No)
                continue;
            if (answer != dialogs::DialogServices::Answer::Yes)
                return false;
        }
        if (SaveCurrentView(false, name) == 0) {
            m_dialogs.Warn(this, "Spreadsheet Not Saved", "The spreadsheet could not be saved.");
            return false;
        }
        m_dialogs.Tell(this, "Spreadsheet Saved", "The spreadsheet has been saved.");
        return true;
    }
    return false;
}

// Feeds the host's status bar with series, field, date and value of a cell. Over the date column
// it shows the context field instead, at the row under the pointer. With no such field the status
// bar is left as it is.
void CSeriesGridView::OnMouseOverCell(int row, int column)
{
    CViewField* field = nullptr;
    int valueColumn = column;
    auto& fields = m_doc->GetViewFields();
    if (column >= 1 && column <= static_cast<int>(fields.size())) {
        field = fields[static_cast<std::size_t>(column - 1)];
    } else if (column == 0) {
        field = ContextField();
        valueColumn = m_contextColumn;
    }
    if (!field)
        return;
    if (m_host.showSeries)
        m_host.showSeries(field->GetGroupId(), field->GetDataId());
    if (m_host.showText)
        m_host.showText(3, field->GetDisplayName());
    // Over a header there is no row, so the date and value are cleared and do not linger from the
    // last cell.
    if (row < 0) {
        if (m_host.showDate)
            m_host.showDate(foundation::DateTime::Null());
        if (m_host.showText)
            m_host.showText(5, std::string());
        return;
    }
    if (m_host.showDate)
        m_host.showDate(GetRowDate(row));
    if (m_host.showText) {
        const std::string text = m_model.CellText(row, valueColumn);
        m_host.showText(5, text.empty() ? "(no value)" : text);
    }
}

void CSeriesGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        OnMouseOverCell(index.row(), index.column());
    QTableView::mouseMoveEvent(event);
}

// Builds the page heading: the name, followed by the ticker in brackets if the series has one. It
// is empty without a database.
std::string CSeriesGridView::PrintHeaderText() const
{
    CUDBDatabase* db = m_doc->GetDatabase();
    if (!db)
        return {};
    std::string text;
    foundation::Guarded([&] {
        text = db->GetSeriesOrGroupName(m_doc->GetDataId(), m_doc->GetGroupId(), true, false);
        const std::string ticker = db->GetSeriesTicker(m_doc->GetDataId());
        if (!ticker.empty())
            text += " (" + ticker + ")";
    });
    return text;
}

// Prints every row with repeated headings, in the order and with the texts shown on screen. All
// columns get the same share of the page width, whatever their width in the window. It returns
// false if painting cannot begin or end properly.
bool CSeriesGridView::Print(QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    QFont headerFont = font();
    headerFont.setPointSize(12);
    headerFont.setBold(true);
    const QRect page(0, 0, painter.device()->width(), painter.device()->height());
    // Measured for the output device: its resolution differs from the screen's, and screen sizes
    // would give far too small rows.
    const int headerHeight = QFontMetrics(headerFont, painter.device()).height() * 2;
    const int rowHeight = QFontMetrics(font(), painter.device()).height() + 4;
    // One row is taken off for the column headings. With a page of 3300, a header of 200 and rows
    // of 30, 3100 / 30 is 103, which leaves 102 rows of data. At least one row per page is kept,
    // or the loop would not move on.
    const int rowsPerPage = std::max(1, (page.height() - headerHeight) / rowHeight - 1);
    const int columns = m_model.columnCount();
    const int columnWidth = page.width() / std::max(1, columns);
    const QString header = QString::fromStdString(PrintHeaderText());
    // An empty table still gives one page with its headings, since the limit is at least 1.
    for (int first = 0, number = 1; first < std::max(1, m_model.rowCount()); first += rowsPerPage, ++number) {
        if (number > 1)
            device.newPage();
        painter.setFont(headerFont);
        painter.drawText(QRect(0, 0, page.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter, header);
        painter.drawText(QRect(0, 0, page.width(), headerHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(number));
        painter.setFont(font());
        int y = headerHeight;
        for (int c = 0; c < columns; ++c)
            painter.drawText(QRect(c * columnWidth, y, columnWidth - 4, rowHeight), Qt::AlignCenter,
                             m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int r = first; r < std::min(first + rowsPerPage, m_model.rowCount()); ++r) {
            y += rowHeight;
            for (int c = 0; c < columns; ++c)
                painter.drawText(QRect(c * columnWidth, y, columnWidth - 4, rowHeight),
                                 (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                                 QString::fromStdString(m_model.CellText(r, c)));
        }
    }
    return painter.end();
}

/*
 * Runs the portfolio tree as a Qt table: selection, opening and closing of nodes, column widths,
 * display date, renaming, and the mouse, key and focus events. The model's rows hold level, hidden
 * and expanded marks, and the view and its two overlay tables have to be brought in line with them
 * after a change. A move of the current cell goes through OnCurrentCellMoved, which works out the
 * series, group and fields that GetSelectionInfo hands on. Widths live in the model's width row,
 * where an empty or negative text asks for fitting. Database work is done under a PortfolioHold,
 * taken by the method that needs it.
 */
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/common/ChangeFlags.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/GroupNameRule.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "views/grid/FittedColumns.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"
#include "views/panes/portfolio/PortfolioTreeDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace views {

namespace {

constexpr int kLoadingTimerMs = 10;
constexpr int kLiveTimerMs = 1000;
constexpr int kRowHeight = 20;
constexpr int kLoadingColumnWidth = 150;
// Kept in two places: while the border is dragged, and in FitTreeColumn when there is little room.
constexpr int kMinimumTreeWidth = 60;
constexpr int kMinimumColumnWidth = 10;
constexpr int kHeaderHeight = 6;

bool OnMainThread(const QObject* object)
{
    // Compares with the thread the object lives in, which for a widget is the thread of the user
    // interface.
    return QThread::currentThread() == object->thread();
}

} // namespace

CPortfolioTreeWindow::CPortfolioTreeWindow(PortfolioPaneHost& host, QWidget* parent)
    : QTableView(parent), m_host(host), m_model(new PortfolioTreeModel(this))
{
    m_notices.SetOwnSender(SenderId());
    // Has to precede the connections below: setModel creates the selection model that they and the
    // overlays use, and setting another model later would leave them tied to the old one.
    setModel(m_model);
    setObjectName("PortfolioTree");
    // Fixed row heights: the view never measures a row's contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->hide();
    // A thin header whose borders the user drags (or double-clicks to fit a column).
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    // Brings the mouse release over the header to eventFilter, where a border drag ends.
    horizontalHeader()->viewport()->installEventFilter(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    // Without tracking, moves would arrive just while a button is held, and the status bar could
    // not follow the pointer.
    setMouseTracking(true);
    setItemDelegate(new PortfolioTreeDelegate(*this, this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(qApp, &QApplication::focusChanged, this, &CPortfolioTreeWindow::OnApplicationFocusChanged);
    // Filters the events of the whole application, because clicks into charts and the closing of
    // their windows do not pass through this widget.
    qApp->installEventFilter(this);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(kLoadingTimerMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CPortfolioTreeWindow::OnLoadTimer);
    m_refreshTimer = new QTimer(this);
    // Single shot: each start of the timer leads to one ApplyPendingUpdates.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &CPortfolioTreeWindow::ApplyPendingUpdates);
    m_liveTimer = new QTimer(this);
    m_liveTimer->setInterval(kLiveTimerMs);
    connect(m_liveTimer, &QTimer::timeout, this, &CPortfolioTreeWindow::OnLiveDateTimer);

    connect(m_model, &PortfolioTreeModel::renameRequested, this,
            [this](int row, const QString& text) { RenameRow(row, text.toStdString()); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            OnCurrentCellMoved(current.row(), current.column());
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Setting the width here raises the signal again, this time with the minimum, which passes
        // the test and ends the recursion.
        if (column == kTreeColumn && width < kMinimumTreeWidth)
            horizontalHeader()->resizeSection(column, kMinimumTreeWidth);
        // Widths the user drags are stored when the drag ends.
        if ((QApplication::mouseButtons() & Qt::LeftButton) && !(column == kTreeColumn && m_fittingTree))
            m_userResized.insert(column);
        // The overlays have column widths of their own and would no longer line up with the table.
        LayoutOverlays();
    });
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        // Fitted to its contents, and fitted again at every rebuild.
        if (column == kTreeColumn)
            resizeColumnToContents(column);
        else
            FitColumn(*this, column);
        // A width of -1 is stored as the wish to be fitted; ApplyColumnWidths and
        // IsTreeColumnFitted read a negative number that way.
        if (m_host.ConfirmScreenshotChange())
            HandleColumnWidthChange(column, -1);
        // Has to come after the -1 is in the width row, since FitTreeColumn would otherwise go
        // back to the width stored before.
        if (column == kTreeColumn)
            FitTreeColumn();
    });

    // The frozen parts: the tree column stays while scrolling sideways, the two header rows while
    // scrolling down. Both share the model and the selection.
    for (QTableView** overlay : {&m_frozenColumns, &m_frozenRows}) {
        auto* view = new QTableView(this);
        view->setModel(m_model);
        view->setSelectionModel(selectionModel());
        view->setItemDelegate(itemDelegate());
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(kRowHeight);
        // From here on the overlay is made display only: it takes no focus, edits nothing and lets
        // the mouse through to the pane, whose indexAt finds the cell under the pointer.
        view->setFocusPolicy(Qt::NoFocus);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setStyleSheet("QTableView { border: none; }");
        view->hide();
        *overlay = view;
    }
    // The coupling goes one way, from the pane to the overlay; the overlays cannot be scrolled by
    // the user.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenColumns->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozenRows->horizontalScrollBar(),
            &QScrollBar::setValue);
    // Resetting the model can change the number of rows and columns, on which the overlays' spans,
    // hidden rows and size depend.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { LayoutOverlays(); });
}

CPortfolioTreeWindow::~CPortfolioTreeWindow()
{
    // Loading ends first, while the model, catalogue and lists it works with still exist.
    StopLoading(true);
    m_liveTimer->stop();
}

// ---- set-up and reload ----

void CPortfolioTreeWindow::InitializeGrid()
{
    ShowLoadingMessage();
    m_portfolioFormat = foundation::StringToLong(m_host.GetSetting("Portfolio Format", "0"));
}

void CPortfolioTreeWindow::ShowLoadingMessage()
{
    // The model is replaced by one row holding the text. Everything that reads tree rows has to
    // cope with this state, which is why several methods below test the row count first.
    m_model->BeginRebuild();
    m_model->Resize(1, kFirstDisplayColumn);
    TreeCell& cell = m_model->Row(0).tree;
    cell = TreeCell{};
    cell.text = "Portfolio View Loading...";
    m_model->EndRebuild();
    clearSpans();
    for (int c = 0; c < kTreeColumn; ++c)
        setColumnHidden(c, true);
    setColumnWidth(kTreeColumn, kLoadingColumnWidth);
    // State 1 makes the next resizeEvent apply the stored widths and go on to 2. Until then
    // FitDefaultWidth leaves the columns alone.
    m_columnWidthState = 1;
}

void CPortfolioTreeWindow::ClosePortfolio()
{
    // Loading is stopped before the values and the catalogue it fills rows from are cleared.
    StopLoading(true);
    m_liveTimer->stop();
    {
        CPortfolioNotices::Lock lock;
        m_notices.m_values.clear();
        m_notices.m_ticks.clear();
    }
    m_catalog.Clear();
    ShowLoadingMessage();
}

void CPortfolioTreeWindow::ReloadPortfolio(CUDBDatabase* database)
{
    {
        CPortfolioNotices::Lock lock;
        // The lists hold ids from the portfolio as it was. They are emptied before the rebuild, so
        // that the new rows do not pick up old values and can enter themselves afresh.
        if (lock) {
            m_notices.m_values.clear();
            m_notices.m_ticks.clear();
            for (IdSet* list : {&m_notices.m_pendingSeries, &m_notices.m_streamingSeries, &m_notices.m_shownFields,
                                &m_notices.m_displayFields, &m_notices.m_signalSeries[0], &m_notices.m_signalSeries[1],
                                &m_notices.m_signalSeries[2]})
                list->clear();
        }
    }
    // Comes before the rebuild, because the staleness of a daily row is judged by this date.
    UpdateLastDataDate(database);
    // No reload is asked for, as the rebuild at the end reads the values for the new date in any
    // case.
    SetDisplayDateToday(false);
    m_host.ShowPane(true);
    // The remembered row and column are positions in the old tree and mean nothing after the
    // rebuild.
    ClearSelection();
    m_portfolioFormat = foundation::StringToLong(m_host.GetSetting("Portfolio Format", "0"));
    RebuildTree(database, false);
}

// Returns true just when the date has changed, so a caller can tell whether rows need a new look.
// False also covers a database that could not be held.
bool CPortfolioTreeWindow::UpdateLastDataDate(CUDBDatabase* database)
{
    database::PortfolioHold held(&m_host, "PTW:UPLD", database);
    CUDBDatabase* db = held.get();
    if (!db)
        return false;
    foundation::DateTime first = foundation::DateTime::Null();
    foundation::DateTime last = foundation::DateTime::Null();
    std::int32_t periods = 0;
    foundation::Guarded([&] { db->MergeGroupDateRange(database::GroupRow::kTopGroupId, first, last, periods, 64); });
    held.Release();
    // Cut to the day: data that moves from 10:00 to 11:00 on the same day is not a change.
    if (last.IsValid())
        last = last.DatePart();
    if (last == m_lastUpdated)
        return false;
    m_lastUpdated = last;
    return true;
}

// ---- rows ----

int CPortfolioTreeWindow::LevelOf(int row) const
{
    return row >= 0 && row < m_model->RowCount() ? m_model->Row(row).attr.level : 0;
}

// The parent is the nearest row above with a smaller level. With levels 0, 1, 2, 2 the last row
// passes its neighbour of level 2 and stops at the row of level 1. A row without a parent gets
// itself back, so the result can be used as an index whenever the argument could.
int CPortfolioTreeWindow::GetParentRow(int row) const
{
    const int level = LevelOf(row);
    if (level <= 0)
        return row;
    for (int r = row - 1; r >= kRootRow; --r)
        if (LevelOf(r) < level)
            return r;
    return row;
}

bool CPortfolioTreeWindow::IsRowHidden(int row) const
{
    return row >= 0 && row < m_model->RowCount() && m_model->Row(row).hidden;
}

long CPortfolioTreeWindow::FieldIdFromRowCol(int row, int column, bool realFieldsOnly) const
{
    if (column < kFirstDisplayColumn || row < 0 || row >= m_model->RowCount())
        return 0;
    // A series row has no captions of its own; its columns are named by the group row above it.
    const int captionRow = GetRowSeriesId(row) != 0 ? GetParentRow(row) : row;
    const TreeCell* caption = m_model->Cell(captionRow, column);
    if (!caption || caption->text.empty() || captionRow <= kWidthRow || caption->interior == kUnavailableGrey)
        return 0;
    // A caption in angle brackets gives its built-in id here. With realFieldsOnly it goes to the
    // catalogue instead, which is how a bracketed column can still lead to a stored field.
    if (foundation::IsInAngleBrackets(caption->text) && !realFieldsOnly)
        return CUDBDatabase::GetBuiltInFieldId(caption->text);
    return m_catalog.FindFieldId(caption->text, GetRowSeriesId(row), GetRowGroupId(row));
}

// ---- selection ----

void CPortfolioTreeWindow::GetSelectionInfo(PortfolioSelection& selection) const
{
    // Without a selected group the top group is reported, so the receiver does not get a group id
    // of 0.
    selection.groupId = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    selection.dataId = m_selectedSeries;
    selection.fieldId = m_selectedRealField > 0 ? m_selectedRealField : 0;
    // Whether the pane counts as the current view, which is not the same as having the keyboard
    // focus: a message box takes the focus but leaves this true.
    selection.valid = m_paneCurrent;
}

void CPortfolioTreeWindow::ClearSelection()
{
    m_currentRow = m_currentColumn = 0;
    m_selectedSeries = m_selectedField = m_selectedRealField = m_selectedGroup = 0;
}

void CPortfolioTreeWindow::OnCurrentCellMoved(int row, int column)
{
    // Several paths report the same cell, such as the selection model's signal and the explicit
    // calls in SelectRowOf and the double-click. Repeated reports end here.
    if (row == m_currentRow && column == m_currentColumn)
        return;
    m_currentRow = row;
    m_currentColumn = column;
    const long series = GetRowSeriesId(row);
    const long group = GetRowGroupId(row);
    const long field = FieldIdFromRowCol(row, column, false);
    const long realField = FieldIdFromRowCol(row, column, true);
    // The ids are compared, not the position: going from one empty column to another in the same
    // row leaves them equal, and nobody is notified.
    const bool changed = series != m_selectedSeries || group != m_selectedGroup || field != m_selectedField ||
                         realField != m_selectedRealField;
    m_selectedSeries = series;
    m_selectedGroup = group;
    m_selectedField = field;
    m_selectedRealField = realField;
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    int firstColumn = column, lastColumn = column;
    for (const QModelIndex& index : selected) {
        firstColumn = std::min(firstColumn, index.column());
        lastColumn = std::max(lastColumn, index.column());
    }
    // Worked out even if the ids are unchanged, since a selection can grow without them changing.
    m_multiSelection = CountSelectedRows() > 1 || firstColumn != lastColumn;
    if (changed) {
        UpdateStatusBar(row, column);
        m_host.PostInfoUpdate(false);
        emit selectionReported();
    }
}

void CPortfolioTreeWindow::SyncCurrentCell()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        OnCurrentCellMoved(current.row(), current.column());
    else
        OnCurrentCellMoved(kRootRow, kTreeColumn);
}

int CPortfolioTreeWindow::CountSelectedRows() const
{
    if (!selectionModel())
        return 0;
    int count = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!IsRowHidden(r))
                ++count;
    return count;
}

void CPortfolioTreeWindow::SelectRowOf(long dataId, long groupId)
{
    // A series named without a group is looked for under the top group.
    if (dataId != 0 && groupId == 0)
        groupId = database::GroupRow::kTopGroupId;
    if ((dataId == 0 && groupId == 0) || m_model->RowCount() < 4)
        return;
    for (int r = kRootRow; r < m_model->RowCount(); ++r) {
        if ((groupId != 0 && GetRowGroupId(r) != groupId) || (dataId != 0 && GetRowSeriesId(r) != dataId))
            continue;
        // The series rows carry the id of their group too. When a group alone is wanted they are
        // skipped, so that its own row is found.
        if (dataId == 0 && GetRowSeriesId(r) != 0)
            continue;
        // Moving to the cell being edited would disturb the editor, so an edit under way in this
        // row is left in peace.
        if (state() == QAbstractItemView::EditingState && currentIndex().row() == r)
            return;
        const QModelIndex index = m_model->index(r, kTreeColumn);
        setCurrentIndex(index);
        scrollTo(index);
        // Called directly because Qt sends no currentChanged if the index was current already, as
        // it can be after ClearSelection has reset the remembered ids.
        OnCurrentCellMoved(r, kTreeColumn);
        return;
    }
}

void CPortfolioTreeWindow::UpdateStatusBar(int row, int column)
{
    if (row <= 0 || row > m_model->LastRow() || column < kTreeColumn || column > m_model->LastColumn()) {
        m_host.RestoreStatusBar();
        return;
    }
    const long series = GetRowSeriesId(row);
    const int groupRow = series != 0 ? GetParentRow(row) : row;
    const long field = FieldIdFromRowCol(row, column, true);
    // Mouse moves call this for the cell under the pointer. The group and series texts are set
    // again just when the row differs from the last one, the field texts when the cell does.
    if (row != m_statusRow) {
        m_host.SetStatusPaneText(1, m_model->Row(groupRow).tree.text);
        if (series != 0) {
            const PortfolioCatalog::Series* found = m_catalog.FindSeries(series);
            m_host.SetStatusPaneText(2, found ? found->ticker : "DB error");
        } else {
            m_host.SetStatusPaneText(2, "(All Data)");
        }
    }
    if (row != m_statusRow || column != m_statusColumn) {
        const TreeCell* caption = m_model->Cell(groupRow, column);
        // Without a field under the pointer the caption and value panes are emptied, so that they
        // do not go on showing the previous cell.
        m_host.SetStatusPaneText(3, field != 0 && caption ? caption->text : "");
        m_host.SetStatusPaneText(5, field != 0 ? m_model->ShownText(row, column).toStdString() : "");
    }
    m_host.ShowStatusDate(m_model->ColumnCount() > kFirstDisplayColumn ? m_displayDate : foundation::DateTime::Null());
    m_statusRow = row;
    m_statusColumn = column;
}

// ---- tree nodes ----

void CPortfolioTreeWindow::SetRowHidden(int row, bool hidden)
{
    if (row < 0 || row >= m_model->RowCount())
        return;
    // The mark in the model is the record that ApplyRowVisibility restores from. The view and the
    // frozen tree column follow it; the frozen rows show header rows alone and are not touched.
    m_model->Row(row).hidden = hidden;
    setRowHidden(row, hidden);
    m_frozenColumns->setRowHidden(row, hidden);
}

// Puts the marks of the model's rows into effect in all three tables, which do not read them by
// themselves.
void CPortfolioTreeWindow::ApplyRowVisibility()
{
    for (int r = 0; r < m_model->RowCount(); ++r) {
        const bool hidden = m_model->Row(r).hidden;
        setRowHidden(r, hidden);
        m_frozenColumns->setRowHidden(r, hidden);
        m_frozenRows->setRowHidden(r, r > kLastUpdatedRow || hidden);
    }
}

void CPortfolioTreeWindow::CollapseNode(int row)
{
    const int level = LevelOf(row);
    // Hides the rows below until one has the same or a smaller level. With levels 1, 2, 3, 2, 1
    // and the first row collapsed, three rows go and the last stays. The expanded marks of inner
    // nodes are kept, so ExpandNode can bring them back as they were.
    for (int r = row + 1; r < m_model->RowCount() && LevelOf(r) > level; ++r)
        SetRowHidden(r, true);
}

void CPortfolioTreeWindow::ExpandNode(int row)
{
    const int level = LevelOf(row);
    int first = 0, last = 0, r = row + 1;
    // Looks at the unbroken run of direct children and ends at the first row of another level. The
    // first and the last unfilled row found give the range to load; 0 can stand for none because
    // row 0 is a header row.
    for (; r < m_model->RowCount() && LevelOf(r) == level + 1; ++r) {
        const TreeAttribute& attr = m_model->Row(r).attr;
        if (!attr.hasChildren && !attr.expanded) {
            if (first == 0)
                first = r;
            last = r;
        }
    }
    if (first != 0)
        QueueRowsForLoading(first, r >= m_model->RowCount() ? m_model->LastRow() : last);
    for (r = row + 1; r < m_model->RowCount() && LevelOf(r) > level; ++r) {
        // Deeper rows are left to the recursive call for their own parent. A closed inner node
        // gets no such call, so its rows stay hidden.
        if (LevelOf(r) != level + 1)
            continue;
        SetRowHidden(r, false);
        const TreeAttribute& attr = m_model->Row(r).attr;
        if (attr.hasChildren && attr.expanded)
            ExpandNode(r);
    }
}

void CPortfolioTreeWindow::ToggleNode(int row)
{
    // The test for children matters: on a series row the same mark says that its values are
    // filled, and toggling it would cause a needless load.
    if (row < kRootRow || row >= m_model->RowCount() || !m_model->Row(row).attr.hasChildren)
        return;
    m_model->Row(row).attr.expanded = !m_model->Row(row).attr.expanded;
    m_model->CellsChanged(row, kTreeColumn, kTreeColumn);
    OnNodeToggled(row);
    // The node has been toggled by now; a refusal does not undo it but brings the warning.
    if (!m_host.ConfirmScreenshotChange())
        m_host.WarnScreenshotChange();
}

void CPortfolioTreeWindow::OnNodeToggled(int row)
{
    // The mark must have been turned by the caller; this method carries it out in the table and
    // then stores it.
    const bool expanded = m_model->Row(row).attr.expanded;
    // Painting is held back while many rows change their visibility, and switched on again before
    // the widths are applied.
    setUpdatesEnabled(false);
    if (expanded) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ExpandNode(row);
        QApplication::restoreOverrideCursor();
    } else {
        CollapseNode(row);
    }
    setUpdatesEnabled(true);
    // Comes after the rows have changed, as a fitted tree column is measured again from the tree.
    ApplyColumnWidths();
    viewport()->update();
    const long groupId = GetRowGroupId(row);
    database::PortfolioHold held(m_host, "PTW:HRSC");
    CUDBDatabase* database = held.get();
    // The tree shows the change already; without a database it is just not remembered.
    if (!database)
        return;
    database->StoreGroupExpanded(groupId, expanded);
}

// ---- widths ----

void CPortfolioTreeWindow::HandleColumnWidthChange(int column, int width)
{
    if (!OnMainThread(this) || column < kTreeColumn)
        return;
    // The groups' display columns shown in this column.
    std::vector<std::pair<long, long>> groupFields;
    // One grid column can show a different field in each group, so the width is gathered for each
    // pair of group and field. Series rows are left out, since they take their columns from the
    // group.
    if (column != kTreeColumn)
        for (int r = kRootRow; r < m_model->RowCount(); ++r)
            if (GetRowSeriesId(r) == 0)
                if (const long field = FieldIdFromRowCol(r, column, true); field != 0)
                    groupFields.emplace_back(GetRowGroupId(r), field);
    if (database::PortfolioHold held(m_host, "PTW:HWC"); held) {
        CUDBDatabase* database = held.get();
        if (column == kTreeColumn)
            database->StoreTreeColumnWidth(static_cast<short>(width));
        else
            database->StoreGroupColumnWidths(groupFields, static_cast<short>(width));
    }
    if (column > kTreeColumn)
        UpdateDateTexts(true);
    // Keeps the width row in step with what was stored, or the next ApplyColumnWidths would bring
    // back the old width.
    if (TreeCell* cell = m_model->Cell(kWidthRow, column))
        cell->text = std::to_string(width);
}

void CPortfolioTreeWindow::ApplyColumnWidths()
{
    if (m_model->RowCount() < 2)
        return;
    for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c) {
        const TreeCell* cell = m_model->Cell(kWidthRow, c);
        const long width = cell ? foundation::StringToLong(cell->text) : -1;
        // A text of 120 sets 120 pixels; an empty text or -1 has the column fitted to its
        // contents.
        if (width < 0 || !cell || cell->text.empty())
            FitColumn(*this, c);
        else
            setColumnWidth(c, static_cast<int>(width));
    }
    // Follows the loop because the room left for the tree depends on the widest value column.
    FitTreeColumn();
    UpdateDateTexts(true);
    LayoutOverlays();
}

bool CPortfolioTreeWindow::IsTreeColumnFitted() const
{
    const TreeCell* cell = m_model->Cell(kWidthRow, kTreeColumn);
    return !cell || cell->text.empty() || foundation::StringToLong(cell->text) < 0;
}

void CPortfolioTreeWindow::FitTreeColumn()
{
    if (m_model->RowCount() < 2)
        return;
    int width = 0;
    if (!IsTreeColumnFitted()) {
        width = static_cast<int>(foundation::StringToLong(m_model->Cell(kWidthRow, kTreeColumn)->text));
    } else {
        // The names fit, but the tree column stays put while the values scroll beside it: it
        // leaves room for the widest value column, so that the scroll bar brings each one whole
        // into view (the first one beside the names).
        width = sizeHintForColumn(kTreeColumn);
        int widest = 0;
        for (int c = kFirstDisplayColumn; c < m_model->ColumnCount(); ++c)
            if (!isColumnHidden(c))
                widest = std::max(widest, columnWidth(c));
        // Names that need 300 in a viewport of 400 beside a value column of 150 get 250. If the
        // widest value column were 380, the 20 left over would be raised to the minimum below.
        if (widest > 0 && viewport()->width() > 0)
            width = std::min(width, viewport()->width() - widest);
    }
    // Set by the program, not dragged: not the user's width even while a button is held.
    const bool fitting = std::exchange(m_fittingTree, true);
    setColumnWidth(kTreeColumn, std::max(width, kMinimumTreeWidth));
    // The earlier value is put back instead of false, so that a call from within another fitting
    // does not end the outer one's protection.
    m_fittingTree = fitting;
}

// ---- display date ----

void CPortfolioTreeWindow::SetDisplayDateToday(bool reload)
{
    if (!OnMainThread(this))
        return;
    // Midnight without a time, which FillDisplayFieldValues takes as the whole day up to its last
    // second.
    SetDisplayDate(foundation::DateTime::Now().DatePart(), reload);
}

void CPortfolioTreeWindow::OnNextDay(bool reload)
{
    if (m_host.ConfirmScreenshotChange())
        SetDisplayDate(m_displayDate + 1.0, reload);
}

void CPortfolioTreeWindow::OnPreviousDay(bool reload)
{
    if (m_host.ConfirmScreenshotChange())
        SetDisplayDate(m_displayDate - 1.0, reload);
}

void CPortfolioTreeWindow::OnDayRolloverTimer()
{
    if (m_liveTimer->isActive())
        return;
    const foundation::DateTime yesterday = foundation::DateTime::Now().DatePart() - 1.0;
    // Someone still on yesterday just after midnight was looking at today, and is moved along. A
    // date chosen further back stays. While the live timer runs the date keeps itself current and
    // this does nothing.
    if (m_displayDate == yesterday)
        SetDisplayDateToday(true);
}

void CPortfolioTreeWindow::OnLiveDateTimer()
{
    if (!OnMainThread(this))
        return;
    // Set directly, without SetDisplayDate: each tick moves the date and its texts but does not
    // ask for the rows to be read again.
    m_displayDate = foundation::DateTime::Now();
    UpdateDateTexts(true);
}

bool CPortfolioTreeWindow::IsLiveTimerRunning() const
{
    return m_liveTimer->isActive();
}

void CPortfolioTreeWindow::OnSelectDisplayDate(bool reload)
{
    std::int32_t periods = 0x30000;
    // The hold ends with this block, before the dialog opens, so the database is not held while
    // the user makes up their mind.
    if (database::PortfolioHold held(m_host, "PTW:DDS"); held) {
        CUDBDatabase* database = held.get();
        foundation::DateTime first = foundation::DateTime::Null(), last = foundation::DateTime::Null();
        foundation::Guarded(
            [&] { database->MergeGroupDateRange(database::GroupRow::kTopGroupId, first, last, periods, 18); });
    }
    const foundation::DateTime today = foundation::DateTime::Now().DatePart();
    foundation::DateTime chosen = foundation::DateTime::Null();
    // Today is handed over as no date, and an empty choice is read as today again below.
    if (!m_host.ChooseDisplayDate(this, m_displayDate == today ? foundation::DateTime::Null() : m_displayDate, periods,
                                  chosen))
        return;
    const foundation::DateTime date = chosen.IsValid() && chosen.Value() != 0.0 ? chosen : today;
    // Choosing the date already shown neither asks about the screenshot nor reloads.
    if (!(date == m_displayDate) && m_host.ConfirmScreenshotChange())
        SetDisplayDate(date, reload);
}

// ---- renaming ----

bool CPortfolioTreeWindow::RenameRow(int row, const std::string& text)
{
    // The header rows above the root cannot be renamed.
    if (row < kRootRow || row >= m_model->RowCount() || !m_host.ConfirmScreenshotChange())
        return false;
    const long series = GetRowSeriesId(row);
    const long group = GetRowGroupId(row);
    // The rules and messages of the series' and group's pages.
    const database::NameKind kind = series != 0 ? database::NameKind::kSeries : database::NameKind::kGroup;
    // Names that break the rules are turned down before the database is held.
    if (database::CheckName(kind, text) != database::NameCheck::kAccepted) {
        const foundation::NameError error = database::NameRefusal(kind, text);
        m_host.Dialogs().Warn(this, error.caption, error.text);
        return false;
    }
    database::PortfolioHold held(m_host, "PTW:OVC");
    CUDBDatabase* database = held.get();
    if (!database)
        return false;
    bool accepted = false;
    // Only the row's text changes: the rows of this format do not show the name alone.
    bool textOnly = false;
    database::GroupNameCheck groupCheck = database::GroupNameCheck::kAccepted;
    foundation::Guarded([&] {
        // The pane is the sender: it shows the new name already.
        if (series == 0) {
            // A group's new name can still be refused here, for reasons that need the database;
            // groupCheck carries the reason out to the message below.
            groupCheck = database->RenameGroup(group, text, {.sender = SenderId()});
            accepted = groupCheck == database::GroupNameCheck::kAccepted;
        } else if (m_portfolioFormat == 0) {
            accepted = database->StoreSeriesSettings(series, {.name = text}, false,
                                                     {.groupId = group, .sender = SenderId()}) ==
                       database::SeriesSettingsCheck::kStored;
        } else {
            accepted = textOnly = true;
        }
    });
    // Released before a message box can open, which would otherwise keep the database held until
    // it is closed.
    held.Release();
    if (groupCheck != database::GroupNameCheck::kAccepted) {
        const foundation::NameError error = database::GroupNameRefusal(groupCheck, text);
        m_host.Dialogs().Warn(this, error.caption, error.text);
    }
    if (!accepted)
        return false;
    // True while the cell changes and the others are told. A return added before the reset below
    // would leave it set.
    m_renameStored = true;
    m_model->Row(row).tree.text = text;
    m_model->CellsChanged(row, kTreeColumn, kTreeColumn);
    // No row was written, so the portfolio object has nothing to announce; the other windows are
    // told of the pane's text as before.
    if (textOnly)
        foundation::App().NotifySeriesChanged({.dataId = series,
                                               .groupId = group,
                                               .flags = kChangeRenamed,
                                               .first = foundation::DateTime::Null(),
                                               .last = foundation::DateTime::Null(),
                                               .sender = SenderId()});
    m_renameStored = false;
    return true;
}

// ---- events ----

void CPortfolioTreeWindow::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_hasFocus = true;
    // Receiving the focus makes this the current view again. Losing it does so the other way just
    // in the cases singled out in focusOutEvent.
    m_paneCurrent = true;
    m_host.PostInfoUpdate(false);
}

void CPortfolioTreeWindow::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    m_hasFocus = false;
    // Another window taking the focus (the import's progress, a box, a menu) is no choice of
    // another view: the pane's current row stays the current selection.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && !m_viewClosing)
        m_paneCurrent = false;
}

void CPortfolioTreeWindow::OnApplicationFocusChanged(QWidget* old, QWidget* now)
{
    // The user moved on with the keyboard from inside the frame (Tab, the window menu's keys) to a
    // chart or a spreadsheet; the focus the frame takes back as it becomes active again is no move.
    if (m_paneCurrent && !m_hasFocus && !m_viewClosing && old && old->window() == window() && IsInViewWindow(now))
        m_paneCurrent = false;
}

bool CPortfolioTreeWindow::IsInViewWindow(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // A separate dialog has another top-level window and so does not count as a view the user
    // moved to.
    if (!widget || widget->window() != window())
        return false;
    for (const QObject* up = widget; up; up = up->parent())
        if (qobject_cast<const QMdiSubWindow*>(up))
            return true;
    return false;
}

void CPortfolioTreeWindow::keyPressEvent(QKeyEvent* event)
{
    // The keys below act on the remembered row, which has to match the table's current index
    // first.
    SyncCurrentCell();
    if (state() != QAbstractItemView::EditingState && m_currentColumn == kTreeColumn) {
        const int row = m_currentRow;
        const QString text = event->text();
        // Plus opens a closed node and minus closes an open one; for plus the mark must be false,
        // for minus true. Both keys are used up even if nothing happens, so that the table's
        // keyboard search does not get them.
        if (text == "+" || text == "-") {
            if (row < m_model->RowCount() && m_model->Row(row).attr.hasChildren &&
                m_model->Row(row).attr.expanded == (text == "-"))
                ToggleNode(row);
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            RemoveDataOrGroup();
            return;
        }
        if (event->key() == Qt::Key_F2 && row < m_model->RowCount()) {
            const long series = GetRowSeriesId(row);
            const long group = GetRowGroupId(row);
            // Outside format 0 a series row does not show the name alone, so F2 opens no editor
            // there. For groups the same goes for service groups and for those the catalogue does
            // not know.
            if (series != 0 && m_portfolioFormat != 0)
                return;
            if (series == 0 && group != 0) {
                const PortfolioCatalog::Group* found = m_catalog.FindGroup(group);
                if (!found || (found->flags & kGroupService))
                    return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

void CPortfolioTreeWindow::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base class sees the press, because selecting a cell can scroll the table
    // under the pointer.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        m_dragging = HandleDrag(index.row(), index.column(), kDragPress);
}

void CPortfolioTreeWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // During a drag the moves are kept from the base class, which would extend the selection over
    // the rows passed.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        if (index.isValid())
            HandleDrag(index.row(), index.column(), kDragMove);
        return;
    }
    if (index.isValid())
        UpdateStatusBar(index.row(), index.column());
    QTableView::mouseMoveEvent(event);
}

void CPortfolioTreeWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_dragging && event->button() == Qt::LeftButton) {
        // Cleared before the drop is handled: the menu runs an event loop of its own, and moves
        // arriving in it must not count as dragging.
        m_dragging = false;
        if (index.isValid() && HandleDrag(index.row(), index.column(), kDragRelease) && m_dropMenu)
            m_dropMenu->exec(event->globalPosition().toPoint());
        unsetCursor();
    }
    QTableView::mouseReleaseEvent(event);
}

bool CPortfolioTreeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click into a chart or a spreadsheet is the user's move to it, whether or not the pane
    // held the focus just then.
    if (event->type() == QEvent::MouseButtonPress && m_paneCurrent && IsInViewWindow(watched))
        m_paneCurrent = false;
    // The activation a closing view window hands on is taken as it goes, within this event.
    if ((event->type() == QEvent::Close || event->type() == QEvent::Hide) && !m_viewClosing &&
        qobject_cast<QMdiSubWindow*>(watched) && static_cast<QWidget*>(watched)->window() == window()) {
        m_viewClosing = true;
        // Stays set until the event loop comes round again. Focus changes caused by the closing
        // window fall within that time and leave m_paneCurrent as it was.
        QTimer::singleShot(0, this, [this] { m_viewClosing = false; });
    }
    // A drag of a column border ends with the release over the header.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &CPortfolioTreeWindow::StoreChangedWidths, Qt::QueuedConnection);
    // The filter watches without taking anything: the events go on to where they were bound.
    return QTableView::eventFilter(watched, event);
}

void CPortfolioTreeWindow::StoreChangedWidths()
{
    // The set is emptied before any width is stored. A release over the header passes both
    // installed filters and queues this twice, and the second call then finds nothing to do.
    const std::set<int> resized = std::move(m_userResized);
    m_userResized.clear();
    for (int c : resized)
        if (c >= kTreeColumn && c < m_model->ColumnCount() && m_host.ConfirmScreenshotChange())
            HandleColumnWidthChange(c, columnWidth(c));
}

void CPortfolioTreeWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The position is reported first, so that the selected field tested at the end belongs to the
    // cell that was clicked.
    OnCurrentCellMoved(index.row(), index.column());
    if (index.row() == kTitleRow && index.column() > kTreeColumn) {
        OnSelectDisplayDate(true);
        return;
    }
    if (index.column() == kTreeColumn && index.row() >= kRootRow) {
        QTableView::mouseDoubleClickEvent(event); // in-place rename
        return;
    }
    // Built-in columns have no positive id and therefore nothing to modify.
    if (m_selectedRealField > 0)
        RunCommand(kCmdModifyField);
}

void CPortfolioTreeWindow::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The first resize after the loading message applies the widths; later ones just refit the
    // tree column, and that when the width itself has changed.
    if (m_columnWidthState == 1) {
        ApplyColumnWidths();
        m_columnWidthState = 2;
    } else if (m_columnWidthState == 2 && event->size().width() != event->oldSize().width() && IsTreeColumnFitted()) {
        // A fitted tree column follows the pane's width: whole names when there is room, the
        // first value beside them otherwise.
        FitTreeColumn();
    }
    if (HasDataRows())
        UpdateDateTexts(true);
    LayoutOverlays();
}

void CPortfolioTreeWindow::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Vertical scrolling does not change which column comes first, so the header texts can stay.
    if (dx != 0 && HasDataRows())
        OnLeftColChange();
}

void CPortfolioTreeWindow::OnLeftColChange()
{
    if (!OnMainThread(this))
        return;
    // The first display column not under the frozen tree column carries the two header texts.
    int frozen = 0;
    for (int c = 0; c <= kTreeColumn; ++c)
        frozen += isColumnHidden(c) ? 0 : columnWidth(c);
    // One pixel past the visible frozen width lies the first column not covered: with 200 frozen
    // pixels the column at 201 is asked for.
    const int first = QTableView::columnAt(frozen + 1);
    if (first >= kFirstDisplayColumn && first != m_textColumn && first < m_model->ColumnCount()) {
        // The texts are taken out of the old column before the new one is set, as they would
        // otherwise appear twice.
        for (int r = kTitleRow; r <= kLastUpdatedRow; ++r)
            if (TreeCell* old = m_model->Cell(r, m_textColumn))
                old->text.clear();
        m_textColumn = first;
        // The spans start at the text column, so they and the overlays have to move with it.
        ApplySpans();
        UpdateDateTexts(true);
        LayoutOverlays();
    } else {
        UpdateDateTexts(true);
    }
}

void CPortfolioTreeWindow::LayoutOverlays()
{
    const int columns = m_model->ColumnCount();
    const bool show = columns > kFirstDisplayColumn && m_model->RowCount() > kRootRow;
    m_frozenColumns->setVisible(show);
    m_frozenRows->setVisible(show);
    if (!show)
        return;
    const QRect area = viewport()->geometry();
    int frozenWidth = 0;
    for (int c = 0; c < columns; ++c) {
        // This overlay shows the tree column alone, the other one the same columns as the table.
        // Both take over the table's widths, so that their cells lie exactly over the ones they
        // cover.
        m_frozenColumns->setColumnHidden(c, c != kTreeColumn);
        m_frozenColumns->setColumnWidth(c, columnWidth(c));
        m_frozenRows->setColumnHidden(c, isColumnHidden(c));
        m_frozenRows->setColumnWidth(c, columnWidth(c));
        if (c <= kTreeColumn && !isColumnHidden(c))
            frozenWidth += columnWidth(c);
    }
    // Old spans are removed first because the text column may have moved. With the text in column
    // 3 and the last column 7, each header row spans 5 columns.
    m_frozenRows->clearSpans();
    const int last = m_model->LastColumn();
    if (last > m_textColumn)
        for (int r = kTitleRow; r <= kLastUpdatedRow; ++r)
            m_frozenRows->setSpan(r, m_textColumn, 1, last - m_textColumn + 1);
    int frozenHeight = 0;
    for (int r = 0; r < m_model->RowCount(); ++r) {
        const bool header = r <= kLastUpdatedRow;
        m_frozenRows->setRowHidden(r, !header || isRowHidden(r));
        m_frozenColumns->setRowHidden(r, isRowHidden(r));
        // Just the header rows that are visible count, so the overlay ends where the scrolled rows
        // begin.
        if (header && !isRowHidden(r))
            frozenHeight += rowHeight(r);
    }
    m_frozenColumns->setGeometry(area.x(), area.y(), frozenWidth, area.height());
    m_frozenRows->setGeometry(area.x(), area.y(), area.width(), frozenHeight);
    // Set by hand because the connected signals come with a change of the scroll bar's value, not
    // with a new layout.
    m_frozenColumns->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozenRows->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_frozenColumns->raise();
    // Raised last, so the header rows lie on top where the overlays cross. indexAt asks them in
    // the same order.
    m_frozenRows->raise();
}

QModelIndex CPortfolioTreeWindow::indexAt(const QPoint& point) const
{
    // The overlays lie over the viewport at its own origin: the same point addresses their cells.
    for (const QTableView* overlay : {m_frozenRows, m_frozenColumns})
        if (overlay && overlay->isVisible() && overlay->geometry().translated(-viewport()->pos()).contains(point)) {
            const QModelIndex index = overlay->indexAt(point);
            if (index.isValid())
                return index;
        }
    // Reached for points outside the overlays and for those where an overlay has no cell.
    return QTableView::indexAt(point);
}

bool CPortfolioTreeWindow::ScreenshotAllows()
{
    return m_host.ConfirmScreenshotChange();
}

} // namespace views

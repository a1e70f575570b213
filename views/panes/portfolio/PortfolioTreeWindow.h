#pragma once

// moc reads no further: the system headers these pull in are beyond its parser.
#ifndef Q_MOC_RUN
#include "database/common/IDList.h"
#include "database/portfolio/PortfolioCatalog.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "views/panes/portfolio/PortfolioNotices.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#endif

#include <QTableView>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CUDBDatabase;
class QMenu;
class QTimer;

namespace dialogs {
class SeriesGoneWatch;
}

namespace views {

using database::PortfolioCatalog;

class PortfolioPaneHost;

// What the pane reports as selected: group, series, field (real fields only), view kind 0.
struct PortfolioSelection {
    long groupId = 0;
    long dataId = 0;
    long fieldId = 0;
    bool valid = false;
};

// The portfolio pane's grid: the portfolio as a tree of groups and data series with one column
// per display field, valued at one display date. The tree is rebuilt whole from the portfolio,
// its values are filled a few rows per step on the main thread, and the changes the rest of the
// program announces (from any thread) are recorded and applied later. Main thread only, except
// the notice handlers.
class CPortfolioTreeWindow : public QTableView {
    Q_OBJECT
public:
    explicit CPortfolioTreeWindow(PortfolioPaneHost& host, QWidget* parent = nullptr);
    ~CPortfolioTreeWindow() override;

    PortfolioTreeModel& Model() { return *m_model; }
    CPortfolioNotices& Notices() { return m_notices; }
    const PortfolioCatalog& Catalog() const { return m_catalog; }

    // ---- set-up and reload ----
    void InitializeGrid();
    void ShowLoadingMessage();
    void ReloadPortfolio(CUDBDatabase* database);
    bool UpdateLastDataDate(CUDBDatabase* database);
    // Stops loading and empties the grid (the portfolio is closing).
    void ClosePortfolio();

    // ---- rows ----
    long GetRowSeriesId(int row) const { return m_model->IdAt(row, kSeriesIdColumn); }
    long GetRowGroupId(int row) const { return m_model->IdAt(row, kGroupIdColumn); }
    long FieldIdFromRowCol(int row, int column, bool realFieldsOnly) const;
    int GetParentRow(int row) const;
    int LevelOf(int row) const;
    bool HasDataRows() const { return m_model->RowCount() > 3; }
    bool IsRowHidden(int row) const;

    // ---- selection ----
    void GetSelectionInfo(PortfolioSelection& selection) const;
    void ClearSelection();
    void SelectRowOf(long dataId, long groupId);
    void OnCurrentCellMoved(int row, int column);
    void SyncCurrentCell();
    int CountSelectedRows() const;
    void UpdateStatusBar(int row, int column);
    bool IsMultiSelection() const { return m_multiSelection; }
    int CurrentRow() const { return m_currentRow; }
    int CurrentColumn() const { return m_currentColumn; }

    // ---- tree nodes ----
    void OnNodeToggled(int row);
    void ToggleNode(int row);
    void CollapseNode(int row);
    void ExpandNode(int row);

    // ---- widths and header texts ----
    void HandleColumnWidthChange(int column, int width);
    void ApplyColumnWidths();
    // The tree column at the user's width, or fitted to the names but leaving the first value
    // column in view.
    void FitTreeColumn();
    bool IsTreeColumnFitted() const;
    // Stores the widths of the columns the user dragged (at the end of the drag).
    void StoreChangedWidths();
    void MarkColumnResized(int column) { m_userResized.insert(column); }
    void UpdateDateTexts(bool write);
    // After a sideways scroll the header texts move to the first display column in view.
    void OnLeftColChange();
    int TextColumn() const { return m_textColumn; }
    const std::string& DisplayDateText() const { return m_displayDateText; }
    const std::string& LastUpdatedText() const { return m_lastUpdatedText; }
    Colour LastUpdatedColour() const { return m_lastUpdatedColour; }

    // ---- display date ----
    const foundation::DateTime& DisplayDate() const { return m_displayDate; }
    const foundation::DateTime& LastUpdated() const { return m_lastUpdated; }
    void SetDisplayDate(const foundation::DateTime& date, bool reload);
    void SetDisplayDateToday(bool reload);
    void OnNextDay(bool reload);
    void OnPreviousDay(bool reload);
    void OnSelectDisplayDate(bool reload);
    void OnDayRolloverTimer();
    void OnLiveDateTimer();
    bool IsLiveTimerRunning() const;

    // ---- rebuild ----
    void RebuildTree(CUDBDatabase* database, bool widen);
    int BuildGroupRows(CUDBDatabase& database, long groupId, int row, int depth, bool expand, bool progress);
    void LoadGroupDisplayColumns(CUDBDatabase& database, long groupId, int groupRow);
    std::string GetSeriesRowText(const PortfolioCatalog::Series& series) const;
    std::string GetSeriesText(CUDBDatabase& database, long dataId) const;
    void ApplyRowStyles();
    void SortGroupRows(int groupRow, CUDBDatabase* database);
    void SetSortColumn(int groupRow, long code);
    long PortfolioFormat() const { return m_portfolioFormat; }

    // ---- values ----
    bool FillDisplayFieldValues(CUDBDatabase& database, int row, int groupRow);
    void WriteValueCell(int row, int column, double value, std::uint32_t flags, Colour interior);
    // Widens a column without a width of the user's to show the cell's value whole (the rule of
    // FittedColumns.h).
    void FitDefaultWidth(int row, int column);
    void WriteDateCell(int row, int column, const foundation::DateTime& date, unsigned options, Colour interior);
    void WriteTickCell(int row, int column, long dataId, long kind, CUDBDatabase& database);
    bool WriteCachedValueCell(int row, int column, long fieldId);
    void AddSignalSeries(long dataId, long kind);
    // A missing signal-analysis value: the latest one before the display date (from bar at down to
    // the window's earliest date), else, for a fixed analysis range, the last one up to its end.
    static double FindLatestValue(const SharedSeriesColumns& bars, std::size_t index, std::ptrdiff_t at,
                                  double earliest, const CUDBTradingUsageDateInfo& usage,
                                  const std::string& columnName);

    // ---- loading cycle ----
    void QueueRowsForLoading(int first, int last);
    void ReloadAllValues();
    void OnLoadTimer();
    void LoadNextRows();
    void StopLoading(bool release);
    void CompleteFirstLoad();
    bool IsLoading() const { return m_loadingActive; }
    // Changed rows wait for their pass (a stream's notices are gathered into one pass at a time).
    bool IsRefreshPending() const;
    // Passes over changed rows begin at most this often, in every pane of the process. Tests
    // shorten it: a test waits for the pass it reads, not for the pace of a stream.
    static constexpr std::chrono::milliseconds kValueRefreshPace{500};
    static void SetValueRefreshPace(std::chrono::milliseconds pace);
    int NextLoadRow() const { return m_nextRow; }

    // ---- notices (any thread) and updates (main thread) ----
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void OnFieldChangeNotice(long fieldId, int flags);
    void OnSignalFieldChanged(long kind, long dataId);
    void OnProcessingStateNotice(int code);
    void OnStreamingTick(long dataId, long tickFlags);
    void ApplyPendingUpdates();
    // The sender value of this window's own notices.
    long long SenderId() const { return reinterpret_cast<long long>(this); }

    // ---- commands ----
    bool RenameRow(int row, const std::string& text);
    bool CopySeriesToGroup(CUDBDatabase& database, long dataId, long groupId, bool select);
    bool MoveSeriesToGroup(CUDBDatabase& database, long dataId, long oldGroupId, long newGroupId, bool select);
    bool ConfirmGroupFieldCopy(CUDBDatabase& database, long oldGroupId, long newGroupId, const CIDList& series,
                               long movedGroup);
    void MoveGroupTo(CUDBDatabase& database, long groupId, long newParentId);
    void ReportCopyMoveConflict(CUDBDatabase& database, const CIDList& fields, bool copy);
    // Asks for a target group, holds the portfolio and refuses groups of active solutions around
    // `transfer`; `groupItself` also refuses moving the root.
    void TransferToChosenGroup(const char* title, const char* prompt, const char* lock, long current, bool groupItself,
                               const std::function<void(CUDBDatabase&, long)>& transfer);
    static CIDList FieldClashes(CUDBDatabase& database, const std::vector<std::pair<long, long>>& seriesInGroups,
                                long target);
    void OnCopyToAnotherGroup();
    void OnMoveToAnotherGroup();
    void OnMoveGroupToAnotherGroup();
    void RemoveDataOrGroup();
    // A Yes/No question about one series (or a group, series 0): its Escape (No) once the row is
    // deleted while it is up, the user told once.
    bool AskAboutRow(long series, long group, const std::string& title, const std::string& text);
    // The one watch of a row while something stands over the pane for it (a question, the row's
    // menu): the deletion of its series (or group) elsewhere ends that unchosen. quiet: the user
    // is told only when a box or a dialog ended (a menu holds nothing of the user's).
    std::unique_ptr<dialogs::SeriesGoneWatch> WatchRow(QWidget& window, long series, long group,
                                                       std::function<void()> cancel, bool quiet);
    void RemoveDisplayField();
    void OnAddNewSubgroup();
    void OnImportData();
    void OnCreateEmptyDataSeries();
    void HandleModifyField(int mode);
    void OnAnalyzeCorrelations();
    // Analyze Signals on a signal analysis: the analysed signal's analysis style while its sheet runs.
    struct AnalysisStyleAdjustment;
    // Finds the analysed signal of the series (open becomes it) and, after the user's OK, gives its
    // analysis the analysis field's trading style; false when the user cancelled.
    bool AdjustAnalysedSignal(CUDBDatabase& database, long field, long& open, AnalysisStyleAdjustment& adjustment);
    // Puts the signal's own analysis style back unless the user chose another one meanwhile.
    void RestoreAnalysedSignal(CUDBDatabase& database, long signal, const AnalysisStyleAdjustment& adjustment);
    void ShowActiveSolutionsDropWarning();
    // Drag and drop: the press, moves and release over the tree column (as the mouse handlers
    // call it), and the drop menu's commands.
    enum DragPhase : int { kDragPress = 0x04, kDragMove = 0x08, kDragRelease = 0x10 };
    bool HandleDrag(int row, int column, DragPhase phase);
    void OnDropMoveDataSeries();
    void OnDropInsertCopy();
    void OnDropInsertGroupInto();
    void OnDropInsertGroupAfter();
    void OnDropCancel();
    int DragSourceRow() const { return m_dragSourceRow; }
    int DropTargetRow() const { return m_dropTargetRow; }
    // The drop menu that a release over the target would show (null: none); its actions run the
    // drop commands. Tests trigger its actions.
    QMenu* LastDropMenu() const { return m_dropMenu; }
    // Export Data: the chosen series of the current series or group with their chosen fields into
    // a comma-separated file, written whole beside the target before it takes its place.
    void OnExportData();
    // The context menu of a cell (built, not shown): its actions carry the command ids.
    std::unique_ptr<QMenu> BuildContextMenu(int row, int column);
    bool RunCommand(int id);
    bool IsCommandEnabled(int id) const;

    // Command ids of the pane.
    enum Command : int {
        kCmdDisplaySpreadsheet = 32780,
        kCmdImportData = 32783,
        kCmdDisplayChart = 32784,
        kCmdModifyDisplayFields = 32789,
        kCmdModifySubgroups = 32790,
        kCmdProperties = 32791,
        kCmdRemoveDisplayField = 32802,
        kCmdRemoveData = 32804,
        kCmdRemoveGroup = 32806,
        kCmdDropMove = 32825,
        kCmdDropGroupInto = 32827,
        kCmdDropGroupAfter = 32828,
        kCmdDropCopy = 32830,
        kCmdDropCancel = 32831,
        kCmdDisplayChartDialog = 32832,
        kCmdExportData = 32856,
        kCmdAddNewField = 32869,
        kCmdAnalyzePredictions = 32872,
        kCmdModifyField = 32873,
        kCmdModifyFields = 32774,
        kCmdAnalyzeSignals = 32893,
        kCmdCreateEmptySeries = 32911,
        kCmdAddSubgroup = 32920,
        kCmdViewToday = 32926,
        kCmdSelectDisplayDate = 32927,
        kCmdNextDay = 32928,
        kCmdPreviousDay = 32929,
        kCmdSortAscending = 32934,
        kCmdSortDescending = 32935,
        kCmdCopyToGroup = 32938,
        kCmdMoveToGroup = 32939,
        kCmdMoveGroup = 32940,
        kCmdSplitAdjust = 32966,
        kCmdAnalyzeCorrelations = 32983,
        kCmdApplyQuantiset = 33038,
        kCmdUpdateService = 33050,
        kCmdHelp = 33110,
        kCmdVideoHelp = 33122,
        kCmdEditCopy = 57634,
        kCmdEditCut = 57635,
        kCmdEditPaste = 57637,
        kCmdEditUndo = 57643,
    };
    // The help topic of "Portfolio View Help".
    static constexpr long kPortfolioViewHelpId = 131201;
    static constexpr const char* kPortfolioVideoContext = "PortViewMenu";
    // The open editor of a tree name, or null.
    class QLineEdit* NameEditor() const;

    // The cell under a point of the viewport: over the frozen header rows and tree column, the cell
    // they show there, whatever lies scrolled beneath.
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // The selection changed (the information pane follows it).
    void selectionReported();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The focus moved somewhere in the program: whether the user left the pane for another view.
    void OnApplicationFocusChanged(QWidget* old, QWidget* now);
    // Whether the object is a widget inside one of the frame's chart or spreadsheet windows.
    bool IsInViewWindow(const QObject* object) const;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct DatabaseHold; // an acquisition given back on every path
    void ApplyRowVisibility();
    void ApplySpans();
    void SetRowHidden(int row, bool hidden);
    void WriteHeaderCells();
    void LayoutOverlays();
    void ResetCatalog(CUDBDatabase& database);
    std::string FormatDate(const foundation::DateTime& date, unsigned options) const;
    void WriteTitle(const std::string& text);
    void SetFilled(int row, bool filled);
    void MarkQueuedRows(int first, int last);
    bool ScreenshotAllows();
    // The message about mid-range signal-analysis values, once per new last date of a series.
    void ReportMidRangeValues(const foundation::DateTime& lookup, const foundation::DateTime& last,
                              const foundation::DateTime& rowDate);

    PortfolioPaneHost& m_host;
    PortfolioTreeModel* m_model = nullptr;
    QTableView* m_frozenColumns = nullptr; // columns 0 to 3 over the left edge
    QTableView* m_frozenRows = nullptr;    // rows 0 and 1 over the top edge
    QTimer* m_loadTimer = nullptr;
    QTimer* m_refreshTimer = nullptr; // the deferred pass over rows whose values changed
    double m_lastValueRefresh = 0.0;  // seconds (steady clock) when the last such pass began
    QTimer* m_liveTimer = nullptr;
    CPortfolioNotices m_notices;
    PortfolioCatalog m_catalog;

    // Selection.
    long m_selectedSeries = 0;
    long m_selectedField = 0;     // with built-in (negative) ids
    long m_selectedRealField = 0; // real fields only
    long m_selectedGroup = 0;
    bool m_multiSelection = false;
    int m_currentRow = 3;
    int m_currentColumn = 3;
    int m_statusRow = -1;
    int m_statusColumn = -1;
    PortfolioSelection m_restoreSelection;
    bool m_hasFocus = false;
    // The pane is the view the user works in: set when it takes the focus, cleared when the user
    // moves to another window of the frame (a chart, a spreadsheet), kept while a dialog, a
    // progress window or a menu has the focus for a while and after it gives the focus back.
    bool m_paneCurrent = false;
    // A chart or spreadsheet window is closing (a client deleted its series, its group): the frame
    // hands the activation to another window, which is no move of the user's.
    bool m_viewClosing = false;

    // Dates and header texts.
    foundation::DateTime m_displayDate = foundation::DateTime::Null();
    foundation::DateTime m_lastUpdated = foundation::DateTime::Null();
    std::string m_displayDateText;
    std::string m_lastUpdatedText;
    Colour m_lastUpdatedColour = kUnavailableGrey;
    foundation::DateTime m_lastAdjustedMessage = foundation::DateTime::Null();
    int m_textColumn = kFirstDisplayColumn;

    // Tree state.
    bool m_hasRows = false;
    int m_columnWidthState = 0; // 0 none, 1 waiting for the first load, 2 applied at every rebuild
    int m_lastColumnCount = 0;
    long m_portfolioFormat = 0;
    std::unordered_map<long, std::uint32_t> m_formatFlags; // display formats read for the rebuilds
    std::uint64_t m_formatFlagsRead = 0;                   // the catalog's read count they belong to
    std::set<int> m_userResized;                           // columns the user is dragging wider or narrower
    bool m_fittingTree = false;                            // the program sets the tree column's width

    // Loading cycle.
    bool m_loadingActive = false;
    bool m_messagePosted = false;
    bool m_stepRunning = false;
    int m_nextRow = 0;
    int m_currentGroupRow = 0;
    int m_firstRow = 0;
    int m_lastRow = 0;
    int m_wrapRow = 0; // rows queued behind the running pass start here (0: none)
    CUDBDatabase* m_keptDatabase = nullptr;
    bool m_swapDatabase = false;
    bool m_catalogStale = true;

    // Renaming and drag and drop.
    bool m_renameStored = false;
    int m_dragSourceRow = 0;
    int m_dropTargetRow = 0;
    bool m_dragging = false;
    QMenu* m_dropMenu = nullptr;
};

} // namespace views

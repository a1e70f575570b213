#pragma once

#include "views/spreadsheet/SeriesGridModel.h"

#include "database/portfolio/series/UDBSeriesColumns.h"
#include "foundation/time/DateTime.h"
#include "views/viewmodel/ViewFieldController.h"

#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CFormattedStaticControl;
class CGridControlDispatcher;

class CSeriesGridDoc;
class CViewField;
class QMenu;
class QPagedPaintDevice;

namespace dialogs {
class DialogServices;
}

// The spreadsheet window's grid: one row per date of the series (oldest first), one column per
// view field. The table with every row's date exists at once; values arrive in blocks of 500 rows
// on a 10 ms timer, the rows around the top row first, then those above. Values of the series'
// own raw fields are edited in place: each edit, paste or removal is one transaction, is asked
// for once per window ("Confirm Modify"), and marks the dependent fields for processing.
class CSeriesGridView : public QTableView, public IViewWindow {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 500;
    static constexpr int kTimerMs = 10;
    static constexpr int kZoomNormal = 100;
    // A field's column width that is fitted to the contents at each load.
    static constexpr short kAutomaticWidth = -1;

    // Command ids of the context menus.
    enum Command : int {
        kCmdCopy = 57634,
        kCmdCut = 57635,
        kCmdPaste = 57637,
        kCmdInsertDates = 32824,
        kCmdRemoveData = 32812,
        kCmdSplitAdjust = 32967,
        kCmdLoadRemaining = 33098,
        kCmdSelectFields = 32963,
        kCmdDisplayProperties = 32962,
        kCmdSortAscending = 32887,
        kCmdSortDescending = 32888,
        kCmdAnalyzeField = 32930,
        kCmdModifyField = 32808,
        kCmdFunctionInfo = 32982,
        kCmdDisplayInChart = 33111,
        kCmdSaveSpreadsheet = 33019,
        kCmdZoomIn = 32817,
        kCmdZoomNormal = 32821,
        kCmdZoomOut = 32819,
        kCmdHelp = 33113,
        kCmdVideoHelp = 33127,
    };
    // What the window asks of the program: the main frame's status bar, the dialogs that live
    // above this layer and the windows it opens. A command whose hook is unset is left out of the
    // menus (its dialog is not there yet).
    struct Host {
        // Status bar: the field's group and series, pane 3 its name, pane 4 the row date, pane 5
        // the cell's text.
        std::function<void(long groupId, long dataId)> showSeries;
        std::function<void(int pane, const std::string& text)> showText;
        std::function<void(const foundation::DateTime& date)> showDate;
        // The insert-dates range dialog: edits the proposal; false on Cancel.
        std::function<bool(foundation::DateTime& start, foundation::DateTime& end)> insertDates;
        // The view save dialog (name in: the proposal; out: the chosen name); false on Cancel.
        std::function<bool(std::string& name)> saveView;
        std::function<void(long dataId, long groupId, long viewId)> openChart;
        std::function<void(long dataId, const foundation::DateTime& date)> splitAdjust;
        std::function<bool()> selectFields;                    // true when the fields changed
        std::function<bool(CViewField& field)> editProperties; // false when cancelled
        std::function<void(CViewField& field, int page)> editField;
        std::function<void(CViewField& field)> functionInfo;
        std::function<void(const std::string& topic)> help;
        // Whether that help is installed; without it the help commands stand disabled.
        std::function<bool(const std::string& topic)> helpAvailable;
    };

    CSeriesGridView(std::unique_ptr<CSeriesGridDoc> doc, dialogs::DialogServices& dialogs, QWidget* parent = nullptr);
    // Saves the layout under the reserved last-view name.
    ~CSeriesGridView() override;

    CSeriesGridDoc& Document() { return *m_doc; }
    SeriesGridModel& Model() { return m_model; }
    // Where the window stands (its window-area frame), as a saved view records it.
    ViewWindowPlacement GetPlacement() const override;

    // Builds (rebuild) or refreshes the table and starts filling.
    void LoadRows(bool rebuild);
    bool IsLoading() const { return m_loading; }
    // Fills the next block now; false when nothing was left.
    bool FillNextBlock();
    // The date of a shown row (0-based), read from the data; null beyond the table.
    foundation::DateTime GetRowDate(int row) const;
    // Where the user stands in the table, by dates: the top row shown and the current cell.
    struct RowPosition {
        double topDate = 0.0;     // 0: none
        double currentDate = 0.0; // 0: no current cell
        int currentColumn = 0;
    };
    RowPosition GetRowPosition() const;
    // The position of a window that was closed for a while and opened again in its place (a saved
    // view does not hold it): taken now when the table is built, else by its first load.
    void KeepRowPosition(const RowPosition& position);

    // The one path by which a typed or pasted value reaches the database: every question first
    // (ConfirmValue), then the write (StoreValue).
    bool ConfirmAndStoreValue(int row, int column, const std::string& text);
    // Pastes tab- and line-separated text at the current cell; false when nothing was stored.
    bool Paste(const std::string& text);
    void SortColumn(int column, bool ascending);
    void ZoomIn();
    void ZoomOut();
    void ZoomNormal();
    int Zoom() const { return m_zoom; }
    // Remove Data: the earliest and latest dates of the first selected range's rows.
    std::pair<foundation::DateTime, foundation::DateTime> ProposedRemoveRange() const;
    // Asks the range (the hook edits the proposal; false on Cancel) and deletes those dates.
    bool RemoveData();
    void SetRemoveDialog(std::function<bool(foundation::DateTime& start, foundation::DateTime& end)> dialog)
    {
        m_removeDialog = std::move(dialog);
    }
    long SaveCurrentView(bool keepPlacement, const std::string& name);

    void SetHost(Host host) { m_host = std::move(host); }
    // The context menu of a cell (row -1: the header row; column 0: the dates), built, not shown;
    // its actions carry the command ids.
    std::unique_ptr<QMenu> BuildContextMenu(int row, int column);
    bool IsCommandEnabled(int id) const;
    bool RunCommand(int id);
    // The cell the commands act on, and its column's field (null for the dates).
    void SetContextCell(int row, int column);
    int ContextRow() const { return m_contextRow; }
    int ContextColumn() const { return m_contextColumn; }
    // Adds the dates of a chosen range that the series lacks (rows holding only their date).
    bool InsertNewDates();
    // Saves the layout under a name the user chooses, asking before it replaces a view.
    bool SaveThisSpreadsheet();
    // The status-bar read-out of the cell under the pointer (row -1: the header row).
    void OnMouseOverCell(int row, int column);
    // The print header: the series' name with its period and ticker.
    std::string PrintHeaderText() const;
    // Prints the table with its header, one page after another; false when nothing was printed.
    bool Print(QPagedPaintDevice& device);

signals:
    // The document's series was deleted: the window closes.
    void seriesGone();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A typed text refused by its box stays in its editor to be corrected, however the entry was
    // left (Return, Tab, a click elsewhere); Escape gives the previous value back.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // A typed or pasted value that has passed every question and waits to be written.
    struct CellWrite {
        int row = 0;
        int column = 0;
        foundation::DateTime date;
        double value = 0.0;
    };
    // Asks what the value needs (the confirmation, a box for a bad value) and writes nothing.
    std::optional<CellWrite> ConfirmValue(int row, int column, const std::string& text);
    // Writes an answered value; a paste's values join its transaction.
    bool StoreValue(const CellWrite& write);
    // After a box of the editing path: the keyboard goes back to the open editor or the grid, so
    // that what the user types next is not lost to the closed box.
    void RefocusAfterBox();
    struct Plan {
        int startRow = 0;
        bool upward = false; // rows above the start remain
        int nextFirst = -1;  // -1: nothing left
        int nextLast = -1;
        bool goingUp = false;
    };
    bool FillRows(int first, int count);
    // A field shown as stored in the series' own column (no change, pairing, smoothing).
    bool IsPlainField(const CViewField& field) const;
    void ShowRowPosition(const RowPosition& position);
    // Fills from the start row down, then the rows above it, with the status bar's progress.
    void StartFilling(int startRow);
    void StopLoading();
    // Widens the columns of automatic width to the values now shown (measured first while their
    // cells read "<Loading>"); never narrows one, so the sheet does not jump while it fills.
    void WidenToShownValues();
    void EndLoadingProgress();
    bool WriteValue(CViewField& field, const foundation::DateTime& date, double value);
    void AfterWrite(CViewField& field, const foundation::DateTime& first, const foundation::DateTime& last);
    bool IsEditableField(const CViewField& field) const;
    void ApplyZoom();
    void StoreColumnWidth(int column, short width);
    CViewField* ContextField() const;
    bool IsCommandAvailable(int id) const;
    std::string SelectionText() const;
    void CutSelection();

    std::unique_ptr<CSeriesGridDoc> m_doc;
    dialogs::DialogServices& m_dialogs;
    SeriesGridModel m_model;
    // Signal columns draw their icons through the formatted cell control.
    CGridControlDispatcher* m_cells = nullptr;
    CFormattedStaticControl* m_signalCells = nullptr;
    QTimer m_timer;
    Plan m_plan;
    std::optional<RowPosition> m_keptPosition; // for the first load (KeepRowPosition)
    bool m_loading = false;
    bool m_progress = false;   // this view started the status bar's progress
    bool m_seriesGone = false; // the series was deleted: nothing is saved for it
    bool m_filling = false;
    bool m_modificationConfirmed = false;
    // Why the last value was not written ("" when the failure says no more).
    std::string m_writeRefusal;
    // Paste state: one transaction over the whole paste.
    bool m_pasting = false;
    bool m_pasteError = false;
    // The typed text just committed was refused as no number: its editor stays open.
    bool m_keepRefusedEdit = false;
    double m_pasteFirst = 0.0; // days; 0 while nothing was stored
    double m_pasteLast = 0.0;
    int m_zoom = kZoomNormal;
    int m_baseFontPoints = 0;
    std::function<bool(foundation::DateTime&, foundation::DateTime&)> m_removeDialog;
    Host m_host;
    // The dates and the plain fields' columns as read at the last load; per field its column
    // there, or -1 when the field is read row by row.
    SharedSeriesColumns m_raw;
    std::vector<int> m_plainColumn;
    bool m_sizingColumns = false; // the load fits the columns: not the user's widths
    int m_contextRow = -1;
    int m_contextColumn = 0;
};

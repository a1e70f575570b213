#pragma once

#include "views/charts/ChartUpdateResult.h"
#include "views/viewmodel/ViewFieldController.h"

#include <QLine>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSeriesChartDoc;
struct CStreamBar;
class CPixelColumnPlottable;
class CChartDateTicker;
class QCustomPlot;
class QCPAxis;
class QCPAxisRect;
class QCPLayoutGrid;
class QCPAbstractPlottable;
class QCPItemText;
class QCPItemLine;
class QCPLayer;
class QRubberBand;
class QMenu;
class QAction;
class QDialog;
class QPrinter;
class QTimer;
class QScrollBar;
class CChartTip;
class CViewField;
struct UserSettingKey;

namespace dialogs {
class ChangeNotices;
class DialogServices;
} // namespace dialogs

// The window of a series chart: the main chart and its sub-charts over one bar axis, the legend,
// the scrolling and scaling commands with their undo, image export and printing, saving the view,
// and the mouse: selecting a field by a click, dragging fields, sub-charts, the splitters and the
// axes, rubber-band zoom, crosshair lines, the hover tip and the status bar's read-out.
// Closing stores the layout as the most recent view.
class CSeriesChartView : public QWidget, public IViewWindow {
    Q_OBJECT
public:
    // Command ids of the chart's menus.
    enum Command : int {
        kCmdAddChangeFields = 32795,
        kCmdHorizontalLine = 33136,
        kCmdVerticalLine = 33137,
        kCmdAxisRight = 33138,
        kCmdLogScale = 32965,
        kCmdPercentChange = 33013,
        kCmdZoomIn = 32793,
        kCmdUndoScaling = 53506,
        kCmdSelectDateRange = 32894,
        // From the date the user right-clicked on the date axis.
        kCmdFromHour = 33027,
        kCmdFromDay = 33028,
        kCmdFromWeek = 32895,
        kCmdFromMonth = 32896,
        kCmdFromQuarter = 32897,
        kCmdFromSixMonths = 33054,
        kCmdFromYear = 32898,
        kCmdFromTwoYears = 33000,
        kCmdFromFiveYears = 33001,
        kCmdFromToEnd = 33032,
        // Back from the last bar.
        kCmdLastHour = 33029,
        kCmdLastDay = 33030,
        kCmdLastWeek = 32993,
        kCmdLastMonth = 32994,
        kCmdLastQuarter = 32995,
        kCmdLastSixMonths = 33055,
        kCmdLastYear = 32996,
        kCmdLastTwoYears = 33002,
        kCmdLastFiveYears = 33003,
        kCmdYearToDate = 33004,
        kCmdSinceOpen = 33037,
        kCmdDisplayAll = 32899,
        kCmdLoadRemaining = 33097,
        kCmdShowSpreadsheet = 32799,
        kCmdExportBmp = 33141,
        kCmdExportJpg = 33140,
        kCmdSaveView = 33018,
        kCmdHelp = 33112,
        kCmdVideoHelp = 33126,
        kCmdDisplayProperties = 32901,
        kCmdMovingAverage5 = 33007, // to kCmdMovingAverage200, one per length of kMovingAverageBars
        kCmdMovingAverage200 = 33012,
        kCmdNewSubchart = 32986,
        kCmdRemoveField = 32796,
        kCmdModifyField = 32797,
        kCmdAnalyzeField = 32931,
        kCmdFunctionInfo = 32981,
        kCmdSelectValueRange = 32900,
        kCmdAutoFit = 32847,
        kCmdIncludeZero = 32848,
        kCmdPrint = 57607,
        kCmdZoomOut = 40001,
    };
    // The lengths of the moving averages the field menu offers, in the order of their commands.
    static constexpr short kMovingAverageBars[] = {5, 10, 20, 50, 100, 200};
    // The help topics of the chart view's help commands.
    static constexpr const char* kHelpTopic = "131203";
    static constexpr const char* kVideoHelpTopic = "ChartMenu";

    CSeriesChartView(std::unique_ptr<CSeriesChartDoc> doc, dialogs::DialogServices& dialogs, QWidget* parent = nullptr);
    ~CSeriesChartView() override;

    // Loads the data and lays the chart out again (after a change of fields or data).
    void Reload();
    // Applies the document's pending updates, as the frame calls after notifications; kEmpty
    // tells the frame that no field is left and the window closes.
    ChartUpdateResult ApplyPendingUpdates();
    // A trade tick of a streamed series: the bar being built (from the installed source) moves
    // the chart's prices after the last stored bar.
    void OnStreamingTick(long dataId);
    // Where the bar being built for a streamed series comes from; false when there is none.
    void SetStreamingBarSource(std::function<bool(long dataId, CStreamBar& bar)> source)
    {
        m_streamingBar = std::move(source);
    }

    // ---- commands ----
    void DisplayAllData();
    // The last `days` before the last bar (negative: hours), or all data when that reaches back
    // before the first bar.
    void ShowLast(double days) { ShowFrom(days, -1); }
    // `days` from the bar `from` on (0: to the last bar), ending at the last bar when they reach
    // beyond it; a `from` outside the bars before the last one shows the last `days` instead.
    void ShowFrom(double days, long from);
    void DisplayLastDay() { ShowLast(1); }
    // From 1 January of the last bar's year, and from midnight of its day.
    void ShowYearToDate();
    void ShowSinceOpen();
    // Half the window, around the middle or around a point of the plot (the half at an edge when
    // the point lies within a quarter of it).
    void ZoomIn();
    void ZoomInAt(const QPoint& pos);
    void ZoomOut();
    // Moves the window by bars (negative: back in time), within the loaded bars.
    void ScrollBars(long bars);
    // Shows the bars first..last (clamped to the loaded bars); the old window goes on the undo list
    // when it changed.
    void ShowBars(double first, double last);
    bool CanUndoScaling() const { return !m_undo.empty(); }
    void UndoLastScaling();
    // The main chart's value axis logarithmic (on) or linear.
    void SetLogScale(bool on);
    // A sub-chart's value axis logarithmic or linear; switching it on takes percent change off.
    void ToggleLogScale(int subchart);
    // The value axes on the right (with a label of each sub-chart's last value) or on the left.
    // A new chart takes the "Chart Axis Right" setting.
    void SetAxisRight(bool on);
    bool IsAxisRight() const { return m_axisRight; }
    // The "Display Value Axis on Right" command: writes the opposite of "Chart Axis Right", tells
    // the program the display settings changed and moves this chart's axes.
    void ToggleAxisRight();
    // A sub-chart as percent change from the window's start, or back to values; switching it on
    // takes a logarithmic scale off (a sub-chart is never both).
    void TogglePercentChange(int subchart);
    // Writes the chart at the window's size as BMP or JPG (by the extension); the file is replaced
    // only once the whole image is written; a failure is told to the user and answered false.
    bool ExportImage(const std::string& path);
    // Prints the chart into a PDF file; false (told) when it cannot be written.
    bool PrintToPdf(const std::string& path);
    // Prints the chart on the printer, scaled to its page; false when nothing was printed.
    bool Print(QPrinter& printer);
    // Asks a name and saves the view; false when cancelled or failed (a failure is told).
    bool SaveChartView();
    // Stores the layout under the most recent view's name (the window's close does this).
    long SaveLastView();

    // The chart's commands in one menu; the export and print commands ask for a file.
    QMenu* CommandMenu() const { return m_menu; }
    // The context menu for a right click at a point of the plot, built, not shown: the field's
    // menu over a field's line, the value axis' or the date axis' menu over an axis, else the
    // chart's menu. Its actions carry the command ids; a command whose hook is unset is left out.
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& pos);
    // Fills the program menu's "Chart" popup with the commands of this chart, enabled and checked
    // as they stand now.
    void FillChartPopup(QMenu& menu);
    bool IsCommandEnabled(int id) const;
    // Runs a command on the point of the last context menu; false when it is not enabled.
    bool RunCommand(int id);
    // extension: "bmp" or "jpg".
    void ExportImageCommand(const std::string& extension);
    void PrintCommand();

    // Where the name of a saved view comes from (default: the view save dialog).
    void SetViewNameProvider(std::function<std::optional<std::string>(const std::string& proposal)> provider);
    // The change notices by which a dialog given one of the chart's fields ends once the field is
    // deleted (none: not watched).
    void SetChangeNotices(dialogs::ChangeNotices* notices) { m_notices = notices; }
    // How the chart's modal dialogs run (default: exec); tests answer them in place.
    void SetDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }
    // The printer dialog of the print command (default: the system's); false when cancelled.
    void SetPrinterChooser(std::function<bool(QPrinter&)> chooser) { m_choosePrinter = std::move(chooser); }
    // Opens a spreadsheet of the series with a saved view (installed by the frame; the command is
    // hidden without it).
    void SetSpreadsheetOpener(std::function<void(long dataId, long groupId, long viewId)> opener);
    // The field's property sheet, opened on a page (0 its definition, 2 its analysis results) for
    // "Modify Field..." and "Analyze Field..."; both are left out of the menus without it.
    void SetFieldEditor(std::function<void(CViewField& field, int page)> editor) { m_editField = std::move(editor); }
    // The information about a function definition ("Display Information about this Function...").
    void SetFunctionInfo(std::function<void(long definitionId)> info) { m_functionInfo = std::move(info); }
    // The help of a topic (digits: a numbered topic; else a named help context).
    void SetHelp(std::function<void(const std::string& topic)> help) { m_help = std::move(help); }
    // Whether the help of a topic is installed; without it the help commands stand disabled.
    void SetHelpAvailable(std::function<bool(const std::string& topic)> available)
    {
        m_helpAvailable = std::move(available);
    }
    // The new-field wizard offered by the view select dialog ("Create a New Field...").
    void SetFieldCreator(std::function<long(long dataId, long groupId)> creator) { m_createField = std::move(creator); }
    // The series' saved views for the view select dialog's "Manage Views".
    void SetViewManager(std::function<void(long dataId, long groupId)> manager) { m_manageViews = std::move(manager); }

    // ---- field and range commands ----
    // Stores the most recent view, runs the view selection and reloads on a change.
    bool AddChangeFields();
    // The display properties of a field; reloads or redraws after OK. False when cancelled.
    bool ChangeDisplayProperties(CViewField* field);
    // The dates shown, through the range dialog.
    bool SelectDateRange();
    // The value range of a sub-chart, through the value range dialog.
    bool SelectValueRange(int subchart);
    // A moving average of the field over `bars` bars, drawn over it; it becomes the field the
    // commands act on. Answers the new field (null when none was added).
    CViewField* AddMovingAverage(CViewField* field, short bars);
    // Removes a field from the chart; the last one stays (false).
    bool RemoveField(CViewField* field);
    // Moves a field into a sub-chart of its own at the bottom.
    void MoveFieldToNewSubchart(CViewField* field);
    // Loads the bars before the loaded ones; the dates shown stay.
    void LoadRemainingData();
    // Fixed value range of a sub-chart (auto-fit when not fixed) and whether auto-fit keeps zero.
    struct ValueAxisState {
        bool fixed = false;
        bool includeZero = false;
        double low = 0;
        double high = 0;
    };
    const ValueAxisState& GetValueAxisState(int subchart) const
    {
        return m_axisStates.at(static_cast<std::size_t>(subchart));
    }
    const std::vector<ValueAxisState>& GetValueAxisStates() const { return m_axisStates; }
    // The value axes of a window that was closed for a while and opened again in its place (a
    // saved view does not hold them): taken over once the sub-charts are laid out, when their
    // number matches.
    void KeepValueAxisStates(std::vector<ValueAxisState> states);
    std::pair<double, double> GetValueRange(int subchart) const;
    // The field under a point of the plot (nearest line within its sub-chart), else the first field.
    CViewField* FieldAt(const QPoint& pos) const;
    // The field whose line passes within the selection tolerance of a point; null when none does.
    CViewField* FieldHitAt(const QPoint& pos) const;

    // ---- mouse ----
    // What lies under a point: a sub-chart's plot, the room beside it, the splitter below it, its
    // value axis (lower or upper half), the date axis (left or right half) or the room below the
    // last sub-chart.
    enum class Region { kPlot, kBeside, kSplitter, kValueLower, kValueUpper, kDateLeft, kDateRight, kBelow };
    struct Hit {
        int subchart = -1; // -1: none
        Region region = Region::kPlot;
    };
    Hit HitTestDisplays(const QPoint& pos) const;
    // The field drawn under a point (its line or bars, or its legend entry) and the bar there (-1
    // for a legend entry); the selected field wins over other fields under the point.
    struct DataPoint {
        int field = -1; // in view order
        long bar = -1;
    };
    std::optional<DataPoint> FindDataPointAt(const QPoint& pos) const;
    // Selects the field under the point, or none.
    void SelectAtPoint(const QPoint& pos);
    // Makes a field (in view order; -1 none) the selected one: its lines are drawn wider and its
    // legend entry is highlighted. The field commands act on it.
    void SelectField(int field);
    int GetSelectedField() const;
    // What a drag of the left button does; the cursor shows it.
    enum class DragMode { kNone, kSubchart, kField, kSplitter, kValueLower, kValueUpper, kDateLeft, kDateRight };
    DragMode GetDragMode() const { return m_drag.mode; }

    // ---- hover tip ----
    // The tip text for a point of the plot: the bar's date and the field's values there ("" when
    // no bar lies under the point).
    std::string BuildHoverTip(const QPoint& pos) const;
    CChartTip* HoverTip() const { return m_tip; }
    // Shows the tip for the point now (the hover timer does this after the mouse rested).
    void ShowHoverTip(const QPoint& pos);

    // ---- status bar ----
    // What the frame's status bar shows for the point under the mouse: the field there (or the
    // selected one, or the sub-chart's first one) and its value at the bar there.
    struct StatusReadout {
        long groupId = 0;          // the field's group
        long dataId = 0;           // the field's series
        std::string field;         // the field's display name
        foundation::DateTime date; // the bar's date (null where no bar lies)
        std::string value;         // the value text (empty where no bar lies)
        bool operator==(const StatusReadout&) const = default;
    };
    const StatusReadout& GetStatusReadout() const { return m_readout; }

    // ---- state ----
    CSeriesChartDoc& GetDoc() const { return *m_doc; }
    QCustomPlot* GetPlot() const { return m_plot; }
    std::pair<double, double> GetVisibleBars() const;
    std::vector<std::string> GetLegendNames() const;
    // The labels of the bottom axis as last laid out.
    std::vector<std::string> GetAxisLabels();
    int GetSubchartCount() const { return static_cast<int>(m_rects.size()); }
    // The rows of the sub-charts (their stretch factors are the sub-charts' shares).
    QCPLayoutGrid* GetSubchartLayout() const { return m_subcharts; }
    const QString& GetStatusText() const { return m_status; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    bool IsCrosshairVisible() const;
    // The crosshair lines as shown (pixels of the plot).
    std::vector<QLine> GetShownCrosshairLines() const;
    // The lines under the mouse: a horizontal (value) line in the sub-chart pointed at and a
    // vertical (date) line through every sub-chart, each switched by its setting.
    static constexpr int kHorizontalLine = 0x1;
    static constexpr int kVerticalLine = 0x2;
    int GetCrosshairEnabled() const { return m_crosshairEnabled; }
    // Reads "Chart Line Horizontal" and "Chart Line Vertical" (the program calls this for every
    // chart when the display settings changed; a reload does it too).
    void ReadCrosshairSettings();
    // The commands that switch a line: the setting takes the opposite, the program hears that
    // the display settings changed.
    void ToggleCrosshairLine(int line);
    // The divisor text (" x1000 ") of each sub-chart's value axis as placed for the last replot;
    // hidden when its values are shown undivided.
    const std::vector<QCPItemText*>& GetDivisorTexts() const { return m_divisorTexts; }
    // The labels of the last values as placed for the last replot (shown ones only).
    std::vector<QCPItemText*> GetValueLabels() const;

    ViewWindowPlacement GetPlacement() const override;

signals:
    void statusTextChanged(const QString& text);
    // After every move of the mouse and change of the selected field, when the texts changed.
    void statusReadoutChanged(const CSeriesChartView::StatusReadout& readout);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A sub-chart's plot keeps at least this height while the splitter is dragged and the layout
    // shares the height out.
    static constexpr int kMinimumSubchartPixels = 25;

    void BuildPlot();
    QCPAxis* ValueAxisOf(QCPAxisRect* rect) const;
    // Runs the plot layout's phases now (sizes and margins of the sub-charts).
    void UpdateLayoutNow();
    // The legend's entries in as many columns as the chart's width holds.
    void LayOutLegend();
    // Puts each value label at its display's last value before a replot.
    void PlaceValueLabels();
    // The plots' least margins: the value labels' room (axis on the right) and the room to grab
    // a sub-chart by.
    QMargins SideMargins(int valueLabels) const;
    // Divides each sub-chart's axis labels and value labels by a power of 1000 where the values
    // reach a million, and shows that divisor at the top of the plot.
    void PlaceDivisorTexts();
    // Puts each divisor text into its sub-chart's corner; again once a replot has laid the
    // sub-charts out, since a resize moves them after the texts were placed.
    void PositionDivisorTexts();
    void CreateMenu();
    void ApplyVisibleRange(double first, double last);
    // After bars were added: a window that showed the last of the `before` bars moves with them.
    void FollowNewBars(double first, double last, long before);
    void RescaleValueAxes();
    // Whether a sub-chart's auto-fit keeps zero; the sub-chart's state keeps it for a saved view.
    void SetIncludeZero(int subchart, bool on);
    // Each sub-chart's value axis logarithmic or linear as its displays say, then refits.
    void ApplyScaleTypes();
    // Gives a percent-change sub-chart's value axis tick labels with a percent sign.
    void MarkPercentAxis(QCPAxisRect* rect);
    void MoveCrosshair(const QPoint& pos);
    // The plottable nearest to a point within its sub-chart and its distance in pixels.
    const CPixelColumnPlottable* NearestPlottable(const QPoint& pos, double& distance) const;
    // Whether a command's hook is installed (a command without one is left out of the menus).
    bool IsCommandAvailable(int id) const;
    // The field under the point of the last context menu while the chart still shows it; null
    // when none.
    CViewField* ContextField() const;
    // The field the field commands act on: the selected field, else the context field, else the
    // first.
    CViewField* CurrentField() const;
    // The dates shown as the range [start, end] gives them, recorded for undo.
    void ShowDates(double start, double end);
    // Freezes a sub-chart's fitted value range, or lets it fit again when it is fixed.
    void ToggleAutoFit(int subchart);
    // Stores the most recent view and opens the spreadsheet of the series with it.
    void ShowInSpreadsheet();
    // Loads again after a change of the fields or of the loaded bars; the dates shown stay.
    void ReloadKeepingDates(const std::function<void()>& change);
    // What lies under a point of the plot, for the choice of the context menu.
    enum class MenuRegion { None, Plot, ValueAxis, DateAxis };
    MenuRegion MenuRegionAt(const QPoint& pos) const;
    void HideCrosshair();
    void UpdateStatusBar();
    // The value text of a field at a bar, as the status bar shows it.
    static std::string ReadoutValue(const CViewField& field, long index);
    // The hover tip of a legend entry: the series' names and the field's value captions.
    static std::string LegendTip(const CViewField& field);
    // Fills a menu of the command table (a context menu's kind) with its commands; the check marks
    // of the value-axis commands are those of `subchart`. Commands whose hook is missing are left
    // out, or (keepUnavailable, a menu made once) hidden until it is installed.
    void FillMenu(QMenu& menu, int kind, int subchart, bool keepUnavailable);
    // Shows, enables and checks a menu's commands as they stand now.
    void RefreshActions(QMenu& menu, int subchart);
    // The check marks of the checkable commands.
    std::map<int, bool> CommandChecks(int subchart) const;
    // The mouse: each answers whether the plot must not see the event.
    bool OnLeftPress(const QPoint& pos);
    bool OnMouseMove(const QPoint& pos);
    bool OnLeftRelease(const QPoint& pos);
    bool OnDoubleClick(const QPoint& pos);
    // The mode of a drag, or the one shown while hovering; the cursor follows.
    void SetDragMode(DragMode mode, bool hovering);
    // Where the rubber band ends: the pointer's x held inside the pressed plot.
    int BandEnd(const QPoint& pos) const;
    void ResizeSplitter(int y);
    void StretchValueAxis(int y);
    void StretchDateAxis(int x);
    // Lays the chart out again after fields or sub-charts moved (origin as the document answers).
    void RearrangeSubcharts(const std::vector<int>& origin);
    // The window before an axis drag, kept for the undo list when the drag changed it.
    void PrepareUndoRecord();
    void CommitUndoRecord();
    // The sub-chart the sub-chart commands act on: the selected field's, else the one under the
    // context click.
    int CommandSubchart() const;
    // A field's place in view order (-1: not a field of the chart).
    int IndexOfField(const CViewField* field) const;
    CPixelColumnPlottable* PlottableOfField(int field) const;
    int FieldOfPlottable(const QCPAbstractPlottable* plottable) const;
    // Draws the selected field as selected (on) or as the others (off); forgets a selected field
    // that is gone.
    void ShowSelection(bool on);
    void StoreRange();
    // The scroll bar under the chart shows the window among the loaded bars, hidden while every
    // bar is shown.
    void UpdateScrollBar();
    int SubchartAt(const QPoint& pos) const;

    std::unique_ptr<CSeriesChartDoc> m_doc;
    dialogs::DialogServices& m_dialogs;
    QCustomPlot* m_plot = nullptr;
    std::vector<QCPAxisRect*> m_rects;
    std::vector<CPixelColumnPlottable*> m_plottables;
    QSharedPointer<CChartDateTicker> m_ticker;
    QCPLayer* m_crosshairLayer = nullptr;
    std::vector<QCPItemLine*> m_verticalLines; // one per sub-chart
    QCPItemLine* m_horizontalLine = nullptr;
    int m_crosshairEnabled = 0;   // kHorizontalLine, kVerticalLine
    bool m_crosshairHold = false; // no lines until the chart was drawn again after a hover tip
    QRubberBand* m_rubberBand = nullptr;
    QMenu* m_menu = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_axisRight = false;
    std::vector<QCPItemText*> m_valueLabels;  // one per plottable
    std::vector<QCPItemText*> m_divisorTexts; // one per sub-chart
    int m_valueLabelMargin = 0;               // the room the value labels keep right of the plots
    QCPLayoutGrid* m_subcharts = nullptr;     // the sub-charts' rows, below the legend
    int m_legendColumns = 0;                  // the legend's columns as last laid out
    bool m_layoutFresh = false;               // the sub-charts were made anew and have no size yet
    std::vector<std::pair<double, double>> m_undo;
    QString m_status;
    std::function<std::optional<std::string>(const std::string&)> m_nameProvider;
    bool m_closed = false;
    bool m_drawnOnce = false;                 // a chart never shown saves no last view
    std::vector<ValueAxisState> m_axisStates; // one per sub-chart
    std::vector<ValueAxisState> m_keptAxisStates; // to take over at the next layout (KeepValueAxisStates)
    std::function<int(QDialog&)> m_runDialog;
    dialogs::ChangeNotices* m_notices = nullptr;
    std::function<bool(QPrinter&)> m_choosePrinter;
    std::function<void(long, long, long)> m_openSpreadsheet;
    std::function<long(long, long)> m_createField;
    std::function<void(long, long)> m_manageViews;
    std::function<bool(long, CStreamBar&)> m_streamingBar;
    std::function<void(CViewField&, int)> m_editField;
    std::function<void(long)> m_functionInfo;
    std::function<void(const std::string&)> m_help;
    std::function<bool(const std::string&)> m_helpAvailable;
    QPoint m_contextPos;                        // where the context menu was asked for
    const CViewField* m_contextField = nullptr; // the field under that point; null: none
    long m_contextBar = -1;                     // the bar chosen on the date axis there; -1: none
    MenuRegion m_contextRegion = MenuRegion::None;
    // A drag of the left button, from its press to its release.
    struct Drag {
        DragMode mode = DragMode::kNone;  // what the drag does
        DragMode hover = DragMode::kNone; // the cursor shown while only hovering
        int subchart = -1;                // the sub-chart pressed on (the splitter: the one above)
        QPoint start;                     // where the drag began
        double low = 0, high = 0;         // the value range, or the first and last bar, at the start
        int nearEdge = 0, farEdge = 0;    // the dragged axis' extent: top and bottom, or left and right
    };
    Drag m_drag;
    std::optional<std::pair<double, double>> m_pendingUndo;
    const CViewField* m_selectedField = nullptr; // none: nullptr
    StatusReadout m_readout;
    CChartTip* m_tip = nullptr;
    QTimer* m_hoverTimer = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QPoint m_hoverPos;
};

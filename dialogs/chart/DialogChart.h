#pragma once

#include "dialogs/chart/ChartTip.h"
#include "dialogs/chart/DialogChartDisplay.h"
#include "foundation/time/DateTime.h"

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFontMetrics;
class QMenu;
class QScrollBar;

// A self-contained small chart for dialogs and property pages: learning curves, genetic curves
// and dated equity curves on one display, with rubber-band zoom, axis stretching, scrolling,
// undo of scaling, date-range presets, auto-fit and logarithmic scale, and two commands that ask
// the host to analyse the displayed or the whole range.
//
// Hosts may call SetValue, SetSeriesColor and the readers from a worker thread while the main
// thread draws: the points live in the display's locked store and a worker's change only posts a
// repaint to the chart's thread; only the main thread touches the widget.
class CDialogChart : public QWidget {
    Q_OBJECT
public:
    // What the X axis counts.
    enum AxisMode { kLearningCurve = 0, kGeneticCurve = 1, kDateMode = 2 };
    // Hit regions (with axes only).
    enum Region { kNoRegion = -1, kPlot = 0, kValueLower = 1, kValueUpper = 2, kXLeft = 3, kXRight = 4 };
    // Command ids of the context menus.
    enum Command {
        kAnalyzeDisplayed = 33020,
        kAnalyzeAll = 33021,
        kAutoFit = 32847,
        kIncludeZero = 32848,
        kLogScale = 32965,
        kSelectRange = 32894,
        kSelectValueRange = 32900,
        kDisplayAll = 32899,
        kZoomIn = 32793,
        kUndoScaling = 53506,
        kOneWeek = 32895,
        kOneMonth = 32896,
        kOneQuarter = 32897,
        kSixMonths = 33054,
        kOneYear = 32898,
        kTwoYears = 33000,
        kFiveYears = 33001,
        kOneHour = 33027,
        kOneDay = 33028,
        kToEnd = 33032,
        kLastWeek = 32993,
        kLastMonth = 32994,
        kLastQuarter = 32995,
        kLastSixMonths = 33055,
        kLastYear = 32996,
        kLastTwoYears = 33002,
        kLastFiveYears = 33003,
        kLastHour = 33029,
        kLastDay = 33030,
        kYearToDate = 33004,
        kSinceOpen = 33037,
    };
    static constexpr int kTipDurationMs = 15000;
    static constexpr int kRememberedColours = 16;

    // The value-range dialog's choices.
    struct ValueRangeChoice {
        double from = 0.0;
        double to = 0.0;
        bool constant = false;    // "Maintain constant value range:"
        bool includeZero = false; // "Always include zero in adjusted range."
    };
    // The range dialogs live above this layer; the host installs them. Each answers false on
    // Cancel; an unset date means from the first or to the last point.
    struct RangeDialogs {
        std::function<bool(QWidget* parent, long seriesId, long groupId, foundation::DateTime& start,
                           foundation::DateTime& end)>
            selectDates;
        std::function<bool(QWidget* parent, ValueRangeChoice& choice)> selectValues;
    };

    explicit CDialogChart(QWidget* parent = nullptr);
    ~CDialogChart() override;

    // ---- settings read by InitializeChart ----
    void SetShowAxes(bool on) { m_showAxes = on; }
    void SetShowLegend(bool on) { m_showLegend = on; }
    void SetAxisMode(int mode) { m_axisMode = mode; }
    void SetEpochOffset(int offset) { m_epochOffset = offset; }
    void SetRangeIds(long seriesId, long groupId)
    {
        m_rangeSeriesId = seriesId;
        m_rangeGroupId = groupId;
    }
    void SetIntradayAxis(bool on) { m_intradayAxis = on; }
    void SetChartTitle(const std::string& title, int corner)
    {
        m_chartTitle = title;
        m_titleCorner = corner;
    }
    void SetTipsEnabled(bool on) { m_tipsEnabled = on; }
    void SetLastDataGroup(int group) { m_lastDataGroup = group; }
    void SetRangeDialogs(RangeDialogs dialogs) { m_rangeDialogs = std::move(dialogs); }
    // How group-0 dates become point labels (the program's long date format by default).
    void SetDateFormatter(std::function<std::string(const foundation::DateTime&)> formatter);
    bool ShowAxes() const { return m_showAxes; }
    int AxisModeValue() const { return m_axisMode; }

    // Removes every point, colour and name (before InitializeChart on a reload).
    void ResetGraph();
    // A fresh display: default ranges, the chart's title, the date axis and drawn groups by mode.
    void InitializeChart();

    // ---- data; callable from any thread ----
    // Stores a value; the missing value, NaN and infinities leave a null point and answer false.
    bool SetValue(int group, int index, double value);
    // Colours the group's point at the index (-1: all points); groups 0-15 remember the colour
    // for the points stored later. Nothing for a group the chart does not hold.
    void SetSeriesColor(int group, std::uint32_t rgb, int index);
    void SetGroupName(int group, const std::string& name);
    void SetLogScale(bool on);
    int DateToIndex(const foundation::DateTime& date, bool clampOutside);
    // The date of a point, read from group 0's stored value.
    foundation::DateTime GetDateAtIndex(int index);
    // (high, low): the last and first visible index.
    std::pair<int, int> GetVisibleIndexRange();
    foundation::DateTime GetVisibleStartDate();
    foundation::DateTime GetVisibleEndDate();
    int GetLastIndex();
    // The number of stored (non-null) points of a group.
    int StoredPointCount(int group);
    CDialogChartDisplay& Display() { return *m_display; }

    // ---- main thread ----
    void UpdateScrollBar();
    void StopHoverTimer() { m_hoverTimer.stop(); }
    void ExecuteCommand(int command);
    // The context menu for a click at a point (null without axes); items carry their command ids
    // as data.
    std::unique_ptr<QMenu> BuildContextMenu(QPoint point);
    Region HitRegion(QPoint point) const;
    QRect PlotRect() const;
    QScrollBar* ScrollBar() const { return m_scrollBar; }
    bool CanUndoScaling() const { return !m_undoStack.empty(); }
    int ValueMultiplier() const { return m_valueMultiplier; }
    // The value range the axis shows now.
    CDialogChartDisplay::ValueRange ShownValueRange();
    std::vector<std::string> ValueAxisLabels();
    // The X axis labels as drawn now: dates at calendar steps in date mode, point numbers otherwise.
    std::vector<std::string> XAxisLabels();
    // The hover tip's text for a point; empty when none is shown.
    std::string HoverTipText(int index);
    const CChartTip& Tip() const { return *m_tip; }
    // Applies a visible date range with an undo record.
    void ApplyDateRange(const foundation::DateTime& start, const foundation::DateTime& end);
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index) { m_selectedIndex = index; }

signals:
    // The host is asked to analyse the displayed range (kAnalyzeDisplayed) or all data
    // (kAnalyzeAll); delivered queued, after the menu has closed.
    void AnalyzeRequested(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct ZoomRecord {
        int firstGroup = 0;
        int lastGroup = -1;
        int firstVisible = -1;
        int lastVisible = -1;
        CDialogChartDisplay::ValueRange range;
        bool fixedRange = false;
    };
    // A labelled tick of the X axis.
    struct XTick {
        int index;
        QString text;
    };
    struct Layout {
        QRect plot;
        QRect valueLabels; // the value scale's label rectangle
        QRect xLabels;     // the X scale's label rectangle
        QRect legend;
    };

    void RequestRepaint();
    Layout ComputeLayout(const CDialogChartDisplay::ValueRange& range) const;
    // The ticks that fit on the plot's X axis (the display locked).
    std::vector<XTick> XAxisTicks(const QRect& plot, const QFontMetrics& fm) const;
    ZoomRecord CurrentRecord() const;
    void PrepareUndoRecord();
    void CommitUndoRecord();
    void UndoScaling();
    void ApplyRangePreset(double days, int fromIndex);
    void ApplyYearOrDayStart(bool year);
    void SelectDateRangeDialog();
    void SelectValueRangeDialog();
    void ToggleAutoFit();
    void SetVisibleIndices(int first, int last);
    void ZoomToPixels(int x1, int x2);
    int IndexAtX(int x) const;
    int XOfIndex(int index, const QRect& plot) const;
    double YToValue(int y) const;
    std::optional<int> FindPointAt(QPoint point);
    void ShowHoverTip();
    std::string PointLabelFor(int group, int index) const;
    std::string LongDate(const foundation::DateTime& date) const;
    void AddMenuItem(QMenu& menu, int command);

    std::unique_ptr<CDialogChartDisplay> m_display;
    std::unique_ptr<CChartTip> m_tip;
    QScrollBar* m_scrollBar = nullptr;
    bool m_showAxes = false;
    bool m_showLegend = false;
    int m_epochOffset = 0;
    std::array<std::optional<std::uint32_t>, kRememberedColours> m_groupColor;
    int m_axisMode = kLearningCurve;
    bool m_tipsEnabled = true;
    int m_dragMode = 0;
    int m_selectedIndex = -1;
    QPoint m_dragStartPoint;
    std::pair<double, double> m_dragRange; // (high, low)
    std::pair<int, int> m_dragAxisExtent;  // (far edge, near edge)
    std::optional<ZoomRecord> m_pendingZoomRecord;
    std::vector<ZoomRecord> m_undoStack;
    long m_rangeSeriesId = 0;
    long m_rangeGroupId = 0;
    int m_lastDataGroup = -1;
    std::string m_chartTitle;
    int m_titleCorner = 1;
    bool m_logScale = false;
    bool m_intradayAxis = false;
    int m_valueMultiplier = 1;
    RangeDialogs m_rangeDialogs;
    std::function<std::string(const foundation::DateTime&)> m_dateFormatter;
    // Rubber band: active while the left button drags in the plot without an axis drag.
    bool m_bandActive = false;
    QPoint m_bandStart;
    QPoint m_bandEnd;
    QPoint m_lastMouse;
    QTimer m_hoverTimer;
    std::atomic<bool> m_repaintPosted{false};
    Layout m_layout; // of the last paint, for hit tests
    CDialogChartDisplay::ValueRange m_shownRange;
};

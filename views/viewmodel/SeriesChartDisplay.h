#pragma once

#include "views/viewmodel/ViewModelTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a chart draws for one view field: its style (graph type, pen, colours), the format of its
// first value and the loaded points (one to four values per bar). The view field sets the style,
// the chart document fills the points after a load and the chart widget reads both while it
// paints; every access takes the display's lock, so a load on another thread never tears a paint.
class CSeriesChartDisplay {
public:
    // Graph types of the display, named after what they draw.
    enum GraphType : int {
        kGraphBars = 0x03,
        kGraphHlcBars = 0x07,
        kGraphHlcArea = 0x18,
        kGraphCandlestick = 0x1C,
        kGraphOhlc = 0x1D,
        kGraphLine = 0x1F,
    };
    // Pen styles: solid, dashed, dotted.
    enum PenStyle : int { kPenSolid = 4, kPenDash = 5, kPenDot = 6 };

    // A copy of the style under the lock, for painting.
    struct Style {
        viewmodel::ViewFieldFlags flags = 0; // the view field's flags
        std::int32_t format = 0;             // display format of value 0
        int graphType = kGraphLine;
        int penStyle = kPenSolid;
        viewmodel::Color lineColor = 0;
        viewmodel::Color fillColors[2] = {0, 0}; // two-colour styles: up/above, down/below
        bool percentChange = false;              // shown as percent change from the window's start
        bool logScale = false;                   // the sub-chart's value axis is logarithmic
        int signalIndex = 0;      // running number of the chart's plain signal fields: the marker colours
        int indexInSubchart = 0;  // running number of them within the sub-chart: how far markers stack
        bool signalScale = false; // a sub-chart of plain signal fields only: the value axis is -1.1 .. 1.1
        // Bar indexes of the training, cross-validation and testing starts, then of their ends;
        // -1 where the field has no such date among the loaded bars.
        long rangeMarkers[6] = {-1, -1, -1, -1, -1, -1};
    };
    // Names of the range markers, in the order of Style::rangeMarkers; the first three are starts.
    static constexpr const char* kRangeMarkerNames[6] = {"Training Start", "CrossVal Start", "Testing Start",
                                                         "Training End",   "CrossVal End",   "Testing End"};
    // Fill and outline colours of signal markers.
    struct MarkerColours {
        viewmodel::Color longFill = 0;
        viewmodel::Color longOutline = 0;
        viewmodel::Color shortFill = 0;
        viewmodel::Color shortOutline = 0;
    };
    // The value range of a sub-chart of plain signal fields.
    static constexpr double kSignalScaleLow = -1.1;
    static constexpr double kSignalScaleHigh = 1.1;

    CSeriesChartDisplay() = default;
    CSeriesChartDisplay(const CSeriesChartDisplay&) = delete;
    CSeriesChartDisplay& operator=(const CSeriesChartDisplay&) = delete;
    virtual ~CSeriesChartDisplay() = default;

    void SetFlags(viewmodel::ViewFieldFlags flags);
    void SetFormat(std::int32_t format);
    void SetGraphType(int type);
    void SetPenStyle(int style);
    void SetLineColor(viewmodel::Color color);
    void SetFillColors(viewmodel::Color first, viewmodel::Color second);
    void SetPercentChangeMode(bool on);
    bool IsPercentChangeMode() const;
    void SetLogScaleMode(bool on);
    bool IsLogScaleMode() const;
    Style GetStyle() const;
    // The bars where the field's training, cross-validation and testing ranges start and end.
    void SetRangeMarkers(const long (&markers)[6]);
    void ResetRangeMarkers();

    // ---- signal fields ----
    // The numbers that pick a plain signal field's marker colours and stack its markers.
    void SetSignalNumbers(int signalIndex, int indexInSubchart);
    // Fixes the value axis of this main display at -1.1 .. 1.1 (on) or lets it fit the values.
    void SetSignalScale(bool on);
    // The main display of this overlay's sub-chart; null for a main display.
    void SetReferenceDisplay(std::shared_ptr<const CSeriesChartDisplay> reference);
    std::shared_ptr<const CSeriesChartDisplay> GetReferenceDisplay() const;
    // An overlay with a signal-marker mode over a main display without one draws markers at the
    // main display's bars instead of a line, and stays out of the sub-chart's value range.
    bool DrawsSignalMarkers() const;
    // The marker colours by the signal index: bright for indexes 0-2 (mod 6), dim for 3-5; the
    // hue pairs green/red, blue/yellow, cyan/magenta in turn.
    MarkerColours GetMarkerColours() const;
    static MarkerColours MarkerColoursOf(int signalIndex);

    // The first and last data group (bar index) that hold points; false when none is loaded.
    bool GetDataRange(long& first, long& last) const;

    // Points: values[v][bar]; the missing value leaves a gap. The name is the legend's.
    void SetPoints(std::vector<std::vector<double>> values, std::string name);
    // Keeps the points before `index` and puts `tail` after them (a reload of the changed bars).
    void ReplacePointsFrom(std::size_t index, std::vector<std::vector<double>> tail);
    // One value of one bar (a streamed bar); bars up to it that have no points yet are missing.
    void SetPoint(std::size_t value, std::size_t bar, double v);
    void ClearPoints();
    std::vector<std::vector<double>> GetPoints() const;
    // Reads the points in place under the lock (painting a million bars copies nothing).
    template <typename Reader> void ReadPoints(Reader&& reader) const
    {
        std::lock_guard lock(m_lock);
        reader(m_values);
    }
    std::string GetName() const;
    std::size_t GetPointCount() const;

private:
    mutable std::mutex m_lock;
    Style m_style;
    std::shared_ptr<const CSeriesChartDisplay> m_reference;
    std::vector<std::vector<double>> m_values;
    std::string m_name;
};

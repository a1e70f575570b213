#pragma once

#include <qcustomplot.h>

#include <memory>
#include <vector>

class CSeriesChartDisplay;

// Draws one view field's display on the chart. Keys are bar indexes; wherever several bars fall on
// one pixel column they are drawn as that column's aggregate (lowest low, highest high, first
// open, last close, or a line's minimum and maximum), so a million bars cost one pass over the
// visible bars and one short stroke per pixel, never an item per bar. Zero and negative values
// are skipped on a logarithmic value axis. A signal field laid over a price chart draws triangles
// below the lows (long) and above the highs (short) of the bars where its signals change.
class CPixelColumnPlottable : public QCPAbstractPlottable {
public:
    CPixelColumnPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const CSeriesChartDisplay> display);

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;
    // Whether the values are drawn as percent change from the window's base value (the first
    // usable open, or first value, of the bars shown); an overlay follows its main display.
    bool PercentChange() const;
    // The stored value of the field's last value (the close) at a bar; false where there is none.
    bool ValueAt(long bar, double& value) const;
    const CSeriesChartDisplay* GetDisplay() const { return m_display.get(); }

    // The label of the last value in the window, shown when the value axis is on the right and
    // this display is its sub-chart's main one: the text and the middle of its left edge (pixels),
    // right of the last drawn point or bar. False when the display shows none.
    struct ValueLabel {
        QString text;
        QPointF anchor;
    };
    bool GetValueLabel(ValueLabel& label) const;
    // The power of 1000 that brings the larger magnitude of a value range below 1,000,000 (1 when
    // it already is, on a logarithmic axis, or for a range that is not finite). The value axis and
    // the value label show values divided by it.
    static double ValueDivisor(double low, double high, bool logarithmic);
    void SetValueDivisor(double divisor) { m_valueDivisor = divisor; }
    // The selected field is drawn with lines twice as wide.
    void SetHighlighted(bool on) { m_highlighted = on; }
    bool IsHighlighted() const { return m_highlighted; }
    // The training, cross-validation and testing markers within the window.
    struct RangeMarker {
        int kind = 0; // index into CSeriesChartDisplay::kRangeMarkerNames; below 3 a start
        long bar = -1;
        double x = 0; // pixel column of the line
    };
    std::vector<RangeMarker> GetVisibleRangeMarkers() const;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // Calls marker(bar, level, x, y) for each signal marker of the visible bars, y being the
    // marker's centre; false when this display draws no markers.
    template <typename Marker> bool ForEachVisibleMarker(Marker&& marker) const;
    void DrawSignalMarkers(QCPPainter* painter);
    void DrawRangeMarkers(QCPPainter* painter);
    // Half the drawn width of a bar at the current zoom (0 for lines).
    double HalfBarWidth(int graphType) const;

    std::shared_ptr<const CSeriesChartDisplay> m_display;
    double m_valueDivisor = 1;
    bool m_highlighted = false;
};

#pragma once

#include <qcustomplot.h>

#include <memory>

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
    // The value of the field's last value (the close) at a bar; false where there is none.
    bool ValueAt(long bar, double& value) const;
    const CSeriesChartDisplay* GetDisplay() const { return m_display.get(); }

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // Calls marker(bar, level, x, y) for each signal marker of the visible bars, y being the
    // marker's centre; false when this display draws no markers.
    template <typename Marker> bool ForEachVisibleMarker(Marker&& marker) const;
    void DrawSignalMarkers(QCPPainter* painter);

    std::shared_ptr<const CSeriesChartDisplay> m_display;
};

#pragma once

#include <qcustomplot.h>

#include <memory>

class CSeriesChartDisplay;

// Draws one view field's display on the chart. Keys are bar indexes; wherever several bars fall on
// one pixel column they are drawn as that column's aggregate (lowest low, highest high, first
// open, last close, or a line's minimum and maximum), so a million bars cost one pass over the
// visible bars and one short stroke per pixel, never an item per bar. Zero and negative values
// are skipped on a logarithmic value axis.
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
    std::shared_ptr<const CSeriesChartDisplay> m_display;
};

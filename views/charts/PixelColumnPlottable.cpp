#include "views/charts/PixelColumnPlottable.h"

#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/SignalMarkers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QColor ToQColor(viewmodel::Color c)
{
    return QColor(viewmodel::ColorRed(c), viewmodel::ColorGreen(c), viewmodel::ColorBlue(c));
}

bool Usable(double v, bool logScale)
{
    return !foundation::IsMissing(v) && std::isfinite(v) && (!logScale || v > 0);
}

// Half the width and half the height of a signal marker, in pixels; markers of the n-th signal of a
// sub-chart sit (n + 2) half-heights away from the bar.
constexpr double kMarkerHalf = 5.0;

// A triangle pointing up (long) or down (short) around its centre.
QPolygonF MarkerTriangle(double x, double y, bool up)
{
    const double tip = up ? -kMarkerHalf : kMarkerHalf;
    return QPolygonF({QPointF(x, y + tip), QPointF(x - kMarkerHalf, y - tip), QPointF(x + kMarkerHalf, y - tip)});
}

// The bars of one pixel column folded into one.
struct Column {
    double open = 0, high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity(),
           close = 0;
    bool any = false;
};

} // namespace

CPixelColumnPlottable::CPixelColumnPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis,
                                             std::shared_ptr<const CSeriesChartDisplay> display)
    : QCPAbstractPlottable(keyAxis, valueAxis), m_display(std::move(display))
{
    setName(QString::fromStdString(m_display->GetName()));
    setAntialiased(false);
}

template <typename Marker> bool CPixelColumnPlottable::ForEachVisibleMarker(Marker&& marker) const
{
    if (!mKeyAxis || !mValueAxis || !m_display->DrawsSignalMarkers())
        return false;
    const auto reference = m_display->GetReferenceDisplay();
    if (!reference)
        return false;
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const int mode = viewmodel::SignalMarkerMode(style.flags);
    const bool logScale = mValueAxis->scaleType() == QCPAxis::stLogarithmic;
    const double stack = kMarkerHalf * (style.indexInSubchart + 2);
    const QCPRange keys = mKeyAxis->range();
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty())
            return;
        const auto& signal = points.back();
        reference->ReadPoints([&](const std::vector<std::vector<double>>& price) {
            if (price.empty())
                return;
            // Long markers hang below the low (or the only value), short ones stand above the high.
            const auto& lows = price.size() >= 2 ? price[1] : price[0];
            const auto& highs = price[0];
            const long n = static_cast<long>(std::min(signal.size(), highs.size()));
            // The window's first bar is the first whose centre is shown (mode 2 starts there).
            const long first = static_cast<long>(std::ceil(keys.lower));
            const long last = static_cast<long>(std::floor(keys.upper));
            viewmodel::ForEachSignalMarker(signal.data(), n, first, last, mode, [&](long bar, double level) {
                const double v = level > 0 ? lows[static_cast<std::size_t>(bar)] : highs[static_cast<std::size_t>(bar)];
                if (!Usable(v, logScale))
                    return;
                const double y = mValueAxis->coordToPixel(v) + (level > 0 ? stack : -stack);
                marker(bar, level, mKeyAxis->coordToPixel(static_cast<double>(bar)), y);
            });
        });
    });
    return true;
}

void CPixelColumnPlottable::DrawSignalMarkers(QCPPainter* painter)
{
    const CSeriesChartDisplay::MarkerColours colours = m_display->GetMarkerColours();
    const QPen longPen(ToQColor(colours.longOutline), 1), shortPen(ToQColor(colours.shortOutline), 1);
    const QBrush longBrush(ToQColor(colours.longFill)), shortBrush(ToQColor(colours.shortFill));
    painter->setClipRect(clipRect());
    painter->setAntialiasing(false);
    // Of several markers of one kind on one pixel column, the first stands for them all.
    int lastPixel[4] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    ForEachVisibleMarker([&](long, double level, double x, double y) {
        const bool up = level > 0;
        const bool strong = std::fabs(level) == viewmodel::kLongLevel;
        const int kind = (up ? 0 : 2) + (strong ? 0 : 1);
        const int pixel = static_cast<int>(std::floor(x));
        if (pixel == lastPixel[kind])
            return;
        lastPixel[kind] = pixel;
        painter->setPen(up ? longPen : shortPen);
        painter->setBrush(strong ? (up ? longBrush : shortBrush) : QBrush(Qt::NoBrush));
        painter->drawPolygon(MarkerTriangle(x, y, up));
    });
}

double CPixelColumnPlottable::selectTest(const QPointF& pos, bool, QVariant*) const
{
    if (!mKeyAxis || !mValueAxis)
        return -1;
    if (m_display->DrawsSignalMarkers()) {
        // A marker is hit near its centre.
        double best = -1;
        ForEachVisibleMarker([&](long, double, double x, double y) {
            const double d = std::hypot(x - pos.x(), y - pos.y());
            if (std::fabs(x - pos.x()) <= kMarkerHalf * 2 && (best < 0 || d < best))
                best = d;
        });
        return best;
    }
    const long bar = std::lround(mKeyAxis->pixelToCoord(pos.x()));
    double value = 0;
    if (!ValueAt(bar, value))
        return -1;
    return std::fabs(mValueAxis->coordToPixel(value) - pos.y());
}

bool CPixelColumnPlottable::ValueAt(long bar, double& value) const
{
    bool found = false;
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty() || bar < 0 || bar >= static_cast<long>(points.back().size()))
            return;
        value = points.back()[static_cast<std::size_t>(bar)];
        found = Usable(value, false);
    });
    return found;
}

QCPRange CPixelColumnPlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    const auto n = static_cast<double>(m_display->GetPointCount());
    foundRange = n > 0;
    return QCPRange(-0.5, n - 0.5);
}

QCPRange CPixelColumnPlottable::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                              const QCPRange& inKeyRange) const
{
    foundRange = false;
    // Markers follow the bars they stand at: they never widen the value axis.
    if (m_display->DrawsSignalMarkers())
        return QCPRange();
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const bool bars = m_display->GetStyle().graphType == CSeriesChartDisplay::kGraphBars;
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty())
            return;
        const long n = static_cast<long>(points.front().size());
        long first = 0, last = n - 1;
        if (inKeyRange.lower != 0 || inKeyRange.upper != 0) {
            first = std::max(0L, static_cast<long>(std::ceil(inKeyRange.lower)));
            last = std::min(n - 1, static_cast<long>(std::floor(inKeyRange.upper)));
        }
        for (const auto& values : points)
            for (long i = first; i <= last; ++i) {
                const double v = values[static_cast<std::size_t>(i)];
                if (!Usable(v, false) || (inSignDomain == QCP::sdPositive && v <= 0) ||
                    (inSignDomain == QCP::sdNegative && v >= 0))
                    continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    });
    if (bars && lo > 0 && inSignDomain != QCP::sdPositive)
        lo = 0; // bars stand on zero
    foundRange = lo <= hi;
    return foundRange ? QCPRange(lo, hi) : QCPRange();
}

void CPixelColumnPlottable::draw(QCPPainter* painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    if (m_display->DrawsSignalMarkers()) {
        DrawSignalMarkers(painter);
        return;
    }
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const bool logScale = mValueAxis->scaleType() == QCPAxis::stLogarithmic;
    const QColor line = ToQColor(style.lineColor);
    const QColor up = ToQColor(style.fillColors[0]);
    const QColor down = ToQColor(style.fillColors[1] ? style.fillColors[1] : style.fillColors[0]);
    const QRect clip = clipRect();
    painter->setClipRect(clip);
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty() || points.front().empty())
            return;
        const long n = static_cast<long>(points.front().size());
        const QCPRange keys = mKeyAxis->range();
        const long first = std::max(0L, static_cast<long>(std::floor(keys.lower)));
        const long last = std::min(n - 1, static_cast<long>(std::ceil(keys.upper)));
        if (first > last)
            return;
        const double pixelsPerBar = std::fabs(mKeyAxis->coordToPixel(1) - mKeyAxis->coordToPixel(0));
        const std::size_t count = points.size();
        const auto& highs = points[0];
        const auto& lows = count >= 2 ? points[1] : points[0];
        const auto& closes = points.back();
        const auto* opens = count == 4 ? &points[2] : nullptr;
        const int type = style.graphType;
        const bool priceBars = type == CSeriesChartDisplay::kGraphCandlestick ||
                               type == CSeriesChartDisplay::kGraphOhlc || type == CSeriesChartDisplay::kGraphHlcBars ||
                               type == CSeriesChartDisplay::kGraphHlcArea;
        // The key axis is linear in the bar index: one multiply-add per bar instead of an axis call.
        const double x0 = mKeyAxis->coordToPixel(0);
        const double dx = mKeyAxis->coordToPixel(1) - x0;
        const auto py = [&](double v) { return mValueAxis->coordToPixel(v); };

        // Fold the visible bars into pixel columns (exactly one column per bar when bars are wide).
        std::vector<Column> columns;
        std::vector<double> columnX;
        const auto expected = static_cast<std::size_t>(
            pixelsPerBar >= 1.0 ? last - first + 1 : std::min<long>(last - first + 1, clip.width() + 2));
        columns.reserve(expected);
        columnX.reserve(expected);
        // One pass over plain arrays: this loop meets every bar of a full-range redraw.
        const double* highData = highs.data();
        const double* lowData = lows.data();
        const double* closeData = closes.data();
        const double* openData = opens ? opens->data() : nullptr;
        const bool wide = pixelsPerBar >= 1.0;
        const double missing = foundation::kMissingValue;
        const auto usable = [logScale, missing](double v) {
            return v != missing && std::isfinite(v) && (!logScale || v > 0);
        };
        int lastPixel = std::numeric_limits<int>::min();
        Column* col = nullptr;
        for (long i = first; i <= last; ++i) {
            const double h = highData[i];
            const double l = lowData[i];
            const double c = closeData[i];
            const bool closeOk = usable(c);
            const bool highOk = usable(h);
            if (!closeOk && !highOk)
                continue;
            const double x = x0 + dx * static_cast<double>(i);
            const int pixel = static_cast<int>(std::floor(x));
            if (pixel != lastPixel || wide) {
                columns.emplace_back();
                columnX.push_back(wide ? x : pixel + 0.5);
                lastPixel = pixel;
                const double o = openData ? openData[i] : c;
                columns.back().open = usable(o) ? o : c;
                col = &columns.back();
            }
            if (highOk) {
                col->high = std::max(col->high, h);
                col->low = std::min(col->low, h);
            }
            if (usable(l)) {
                col->high = std::max(col->high, l);
                col->low = std::min(col->low, l);
            }
            if (closeOk) {
                col->high = std::max(col->high, c);
                col->low = std::min(col->low, c);
                col->close = c;
            }
            col->any = col->low <= col->high;
        }
        const double halfBody = std::max(0.0, std::min(pixelsPerBar * 0.35, 6.0));
        if (type == CSeriesChartDisplay::kGraphBars) {
            const double base = logScale ? py(mValueAxis->range().lower) : py(0);
            const double width = std::max(1.0, pixelsPerBar * 0.7);
            painter->setPen(Qt::NoPen);
            painter->setBrush(up);
            for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k].any)
                    painter->drawRect(
                        QRectF(columnX[k] - width / 2, py(columns[k].high), width, base - py(columns[k].high)));
            return;
        }
        if (!priceBars) {
            QPen pen(line, 1.5);
            pen.setStyle(style.penStyle == CSeriesChartDisplay::kPenDash  ? Qt::DashLine
                         : style.penStyle == CSeriesChartDisplay::kPenDot ? Qt::DotLine
                                                                          : Qt::SolidLine);
            painter->setPen(pen);
            QPolygonF path;
            path.reserve(static_cast<qsizetype>(columns.size() * 3));
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (!columns[k].any) {
                    painter->drawPolyline(path);
                    path.clear();
                    continue;
                }
                path << QPointF(columnX[k], py(columns[k].open));
                if (pixelsPerBar < 1.0) {
                    path << QPointF(columnX[k], py(columns[k].high)) << QPointF(columnX[k], py(columns[k].low));
                }
                path << QPointF(columnX[k], py(columns[k].close));
            }
            painter->drawPolyline(path);
            return;
        }
        if (type == CSeriesChartDisplay::kGraphHlcArea) {
            QPolygonF area;
            for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k].any)
                    area << QPointF(columnX[k], py(columns[k].high));
            for (std::size_t k = columns.size(); k-- > 0;)
                if (columns[k].any)
                    area << QPointF(columnX[k], py(columns[k].low));
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(up.red(), up.green(), up.blue(), 110));
            painter->drawPolygon(area);
            painter->setPen(QPen(down, 1));
            QPolygonF closeLine;
            for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k].any)
                    closeLine << QPointF(columnX[k], py(columns[k].close));
            painter->drawPolyline(closeLine);
            return;
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& col = columns[k];
            if (!col.any)
                continue;
            const double x = columnX[k];
            const bool rising = col.close >= col.open;
            const QColor& colour = rising ? up : down;
            if (type == CSeriesChartDisplay::kGraphCandlestick) {
                painter->setPen(QPen(colour.darker(130), 1));
                painter->drawLine(QPointF(x, py(col.high)), QPointF(x, py(col.low)));
                if (halfBody >= 1.0) {
                    const double top = py(std::max(col.open, col.close));
                    const double bottom = py(std::min(col.open, col.close));
                    painter->setBrush(rising ? QBrush(Qt::white) : QBrush(colour));
                    painter->drawRect(QRectF(x - halfBody, top, 2 * halfBody, std::max(1.0, bottom - top)));
                }
            } else {
                painter->setPen(QPen(colour, 1));
                painter->drawLine(QPointF(x, py(col.high)), QPointF(x, py(col.low)));
                const double tick = std::max(1.0, halfBody);
                if (type == CSeriesChartDisplay::kGraphOhlc && opens)
                    painter->drawLine(QPointF(x - tick, py(col.open)), QPointF(x, py(col.open)));
                painter->drawLine(QPointF(x, py(col.close)), QPointF(x + tick, py(col.close)));
            }
        }
    });
}

void CPixelColumnPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    if (m_display->DrawsSignalMarkers()) {
        // The signal key: a long triangle beside a short one.
        const CSeriesChartDisplay::MarkerColours c = m_display->GetMarkerColours();
        const double y = rect.center().y();
        painter->setPen(QPen(ToQColor(c.longOutline), 1));
        painter->setBrush(ToQColor(c.longFill));
        painter->drawPolygon(MarkerTriangle(rect.center().x() - kMarkerHalf, y, true));
        painter->setPen(QPen(ToQColor(c.shortOutline), 1));
        painter->setBrush(ToQColor(c.shortFill));
        painter->drawPolygon(MarkerTriangle(rect.center().x() + kMarkerHalf, y, false));
        return;
    }
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const bool filled = style.graphType != CSeriesChartDisplay::kGraphLine;
    const QColor colour = ToQColor(filled ? style.fillColors[0] : style.lineColor);
    if (filled) {
        painter->setPen(QPen(colour.darker(130)));
        painter->setBrush(colour);
        painter->drawRect(rect.adjusted(rect.width() * 0.3, 1, -rect.width() * 0.3, -1));
    } else {
        painter->setPen(QPen(colour, 2));
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }
}

#include "views/charts/PixelColumnPlottable.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/numeric/MissingValue.h"
#include "views/charts/PixelColumnSpan.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/SignalMarkers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using views::NextColumnBar;
using views::PixelOfBar;
using views::RangeOfSpan;
using views::SpanRange;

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

// Range-marker labels stand this far beside their line.
constexpr double kRangeLabelGap = 4.0;
// The value label stands this far right of its point or bar.
constexpr double kValueLabelGap = 2.0;
// Lines and bar outlines are this wide, and twice as wide for the selected field.
constexpr double kLineWidth = 1.0;
constexpr double kSelectedLineWidth = 2.0;

// The base of percent change: the first value of the window that is neither missing nor exactly 1
// (a zero or non-finite one gives 0.0001); 1 when the window has none.
double BaseValue(const std::vector<double>& values, long first, long last)
{
    for (long i = std::max(0L, first); i <= last && i < static_cast<long>(values.size()); ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (foundation::IsMissing(v) || v == 1.0)
            continue;
        return v != 0.0 && std::isfinite(v) ? v : 0.0001;
    }
    return 1.0;
}

// Percent change from a base value, or the value itself.
struct PercentScale {
    bool percent = false;
    double base = 1.0;
    double operator()(double v) const { return percent ? (v - base) / base * 100.0 : v; }
};

// The scale of a display's points in the bars first..last: percent change from the base of the
// open of four-value bars (High, Low, Open, Close), the close of three-value ones (High, Low,
// Close), or the only value.
PercentScale ScaleOf(bool percent, const std::vector<std::vector<double>>& points, long first, long last)
{
    if (!percent || points.empty())
        return {};
    return {true, BaseValue(points.size() >= 3 ? points[2] : points[0], first, last)};
}

// The bars whose centres the key range shows, within n bars.
std::pair<long, long> CentredBars(const QCPRange& keys, long n)
{
    return {std::max(0L, static_cast<long>(std::ceil(keys.lower))),
            std::min(n - 1, static_cast<long>(std::floor(keys.upper)))};
}

// The bars of one pixel column folded into one.
struct Column {
    double open = 0, high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity(),
           close = 0;
    bool any = false;
    bool hasClose = false; // a close was among the column's bars
};

// The High/Low/Close area: two bands that meet at the closes, the closes down to the lows filled
// with the first colour and the closes up to the highs with the second. A column without a close
// breaks both bands.
template <typename ToPixel>
void DrawHlcArea(QCPPainter* painter, const std::vector<Column>& columns, const std::vector<double>& columnX,
                 const ToPixel& py, const QColor& first, const QColor& second)
{
    painter->setPen(Qt::NoPen);
    std::size_t start = 0;
    while (start < columns.size()) {
        while (start < columns.size() && !(columns[start].any && columns[start].hasClose))
            ++start;
        std::size_t end = start;
        while (end < columns.size() && columns[end].any && columns[end].hasClose)
            ++end;
        if (end == start)
            break;
        for (const bool highs : {false, true}) {
            QPolygonF band;
            band.reserve(static_cast<qsizetype>(2 * (end - start)));
            for (std::size_t k = start; k < end; ++k)
                band << QPointF(columnX[k], py(columns[k].close));
            for (std::size_t k = end; k-- > start;)
                band << QPointF(columnX[k], py(highs ? columns[k].high : columns[k].low));
            painter->setBrush(highs ? second : first);
            painter->drawPolygon(band);
        }
        start = end;
    }
}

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
    // Markers stand at the price's bars as the price is drawn: in percent change from its base.
    const bool percent = reference->IsPercentChangeMode();
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty())
            return;
        const auto& signal = points.back();
        reference->ReadPoints([&](const std::vector<std::vector<double>>& price) {
            if (price.empty())
                return;
            // Long markers hang below the low (or the only value), short ones stand above the high.
            const auto& lows = price.size() >= 2 ? price[1] : price[0];
            const auto [firstShown, lastShown] = CentredBars(keys, static_cast<long>(price[0].size()));
            const PercentScale scale = ScaleOf(percent, price, firstShown, lastShown);
            const auto& highs = price[0];
            const long n = static_cast<long>(std::min(signal.size(), highs.size()));
            // The window's first bar is the first whose centre is shown (mode 2 starts there).
            const long first = static_cast<long>(std::ceil(keys.lower));
            const long last = static_cast<long>(std::floor(keys.upper));
            viewmodel::ForEachSignalMarker(signal.data(), n, first, last, mode, [&](long bar, double level) {
                const double v = level > 0 ? lows[static_cast<std::size_t>(bar)] : highs[static_cast<std::size_t>(bar)];
                if (!Usable(v, logScale))
                    return;
                const double y = mValueAxis->coordToPixel(scale(v)) + (level > 0 ? stack : -stack);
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

double CPixelColumnPlottable::HalfBarWidth(int graphType) const
{
    const double pixelsPerBar = std::fabs(mKeyAxis->coordToPixel(1) - mKeyAxis->coordToPixel(0));
    if (graphType == CSeriesChartDisplay::kGraphLine)
        return 0;
    if (graphType == CSeriesChartDisplay::kGraphBars)
        return std::max(1.0, pixelsPerBar * 0.7) / 2;
    return std::max(0.0, std::min(pixelsPerBar * 0.35, 6.0));
}

double CPixelColumnPlottable::ValueDivisor(double low, double high, bool logarithmic)
{
    double magnitude = std::max(std::fabs(low), std::fabs(high));
    double divisor = 1;
    if (logarithmic || !std::isfinite(magnitude))
        return divisor;
    while (magnitude >= 1e6) {
        divisor *= 1000;
        magnitude /= 1000;
    }
    return divisor;
}

bool CPixelColumnPlottable::GetValueLabel(ValueLabel& label) const
{
    if (!mKeyAxis || !mValueAxis || mValueAxis->axisType() != QCPAxis::atRight || m_display->GetReferenceDisplay() ||
        m_display->DrawsSignalMarkers())
        return false;
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const bool logScale = mValueAxis->scaleType() == QCPAxis::stLogarithmic;
    const QCPRange keys = mKeyAxis->range();
    const bool percent = PercentChange();
    bool found = false;
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty())
            return;
        // The last value drawn is the close (or the only value) of the window's last usable bar.
        const auto& closes = points.back();
        const auto [first, lastShown] = CentredBars(keys, static_cast<long>(closes.size()));
        long bar = lastShown;
        while (bar >= first && !Usable(closes[static_cast<std::size_t>(bar)], logScale))
            --bar;
        if (bar < first)
            return;
        const double close = closes[static_cast<std::size_t>(bar)];
        auto format = static_cast<std::uint32_t>(style.format);
        // A stored percentage shows hundredths; a percent change is a ratio of raw values, so the
        // hundredths never enter it.
        const double divided = close / m_valueDivisor;
        double shown = (format & dialogs::kFormatPercent) ? divided * 0.01 : divided;
        const PercentScale scale = ScaleOf(percent, points, first, lastShown);
        if (scale.percent) {
            shown = scale(close) / 100.0;
            format |= dialogs::kFormatPercent;
        }
        label.text = QString::fromStdString(" " + dialogs::FormatNumber(shown, format));
        label.anchor =
            QPointF(mKeyAxis->coordToPixel(static_cast<double>(bar)) + HalfBarWidth(style.graphType) + kValueLabelGap,
                    mValueAxis->coordToPixel(scale(close)));
        found = true;
    });
    return found;
}

std::vector<CPixelColumnPlottable::RangeMarker> CPixelColumnPlottable::GetVisibleRangeMarkers() const
{
    std::vector<RangeMarker> markers;
    if (!mKeyAxis)
        return markers;
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const QCPRange keys = mKeyAxis->range();
    for (int k = 0; k < 6; ++k) {
        const long bar = style.rangeMarkers[k];
        if (bar < 0 || static_cast<double>(bar) < keys.lower || static_cast<double>(bar) > keys.upper)
            continue;
        markers.push_back({k, bar, std::round(mKeyAxis->coordToPixel(static_cast<double>(bar)))});
    }
    return markers;
}

void CPixelColumnPlottable::DrawRangeMarkers(QCPPainter* painter)
{
    const std::vector<RangeMarker> markers = GetVisibleRangeMarkers();
    if (markers.empty())
        return;
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const QColor colour = ToQColor(style.lineColor);
    // Light lines get a dark label background, dark ones a light one.
    const QColor background =
        colour.red() > 207 || colour.green() > 127 ? QColor(0x40, 0x40, 0x40) : QColor(0xC0, 0xC0, 0xC0);
    const QRect plot = clipRect();
    painter->save();
    painter->setClipRect(plot);
    QFont font = painter->font();
    font.setPointSizeF(8.0);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    for (const RangeMarker& m : markers) {
        painter->setPen(QPen(colour, 1));
        painter->drawLine(QPointF(m.x, plot.top()), QPointF(m.x, plot.bottom()));
        // Read from the top down: rotated a quarter turn clockwise about the top of the line.
        const QString text = QString::fromLatin1(CSeriesChartDisplay::kRangeMarkerNames[m.kind]) + QLatin1Char(' ');
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        const bool start = m.kind < 3;
        painter->save();
        painter->translate(m.x, plot.top());
        painter->rotate(90);
        // After the rotation +y points left: a start label stands right of the line, an end label left.
        const QRectF box(2, start ? -kRangeLabelGap - size.height() : kRangeLabelGap, size.width(), size.height());
        painter->fillRect(box, background);
        painter->drawText(box, Qt::AlignCenter, text);
        painter->restore();
    }
    painter->restore();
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
    const bool percent = PercentChange();
    PercentScale scale;
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (!points.empty()) {
            const auto [first, last] = CentredBars(mKeyAxis->range(), static_cast<long>(points[0].size()));
            scale = ScaleOf(percent, points, first, last);
        }
    });
    const double top = mValueAxis->coordToPixel(scale(value));
    // A bar is hit anywhere between its top and the axis it stands on.
    if (m_display->GetStyle().graphType == CSeriesChartDisplay::kGraphBars) {
        const double base = mValueAxis->coordToPixel(
            mValueAxis->scaleType() == QCPAxis::stLogarithmic ? mValueAxis->range().lower : 0.0);
        if (pos.y() >= std::min(top, base) && pos.y() <= std::max(top, base))
            return 0;
    }
    return std::fabs(top - pos.y());
}

bool CPixelColumnPlottable::PercentChange() const
{
    // An overlay follows its sub-chart's main display.
    const auto reference = m_display->GetReferenceDisplay();
    return reference ? reference->IsPercentChangeMode() : m_display->IsPercentChangeMode();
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
    const bool percent = PercentChange();
    m_display->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        if (points.empty())
            return;
        const long n = static_cast<long>(points.front().size());
        long first = 0, last = n - 1;
        if (inKeyRange.lower != 0 || inKeyRange.upper != 0) {
            first = std::max(0L, static_cast<long>(std::ceil(inKeyRange.lower)));
            last = std::min(n - 1, static_cast<long>(std::floor(inKeyRange.upper)));
        }
        const PercentScale scale = ScaleOf(percent, points, first, last);
        for (const auto& values : points)
            for (long i = first; i <= last; ++i) {
                const double raw = values[static_cast<std::size_t>(i)];
                if (!Usable(raw, false))
                    continue;
                const double v = scale(raw);
                if ((inSignDomain == QCP::sdPositive && v <= 0) || (inSignDomain == QCP::sdNegative && v >= 0))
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
        DrawRangeMarkers(painter);
        return;
    }
    const CSeriesChartDisplay::Style style = m_display->GetStyle();
    const bool logScale = mValueAxis->scaleType() == QCPAxis::stLogarithmic;
    const bool percent = PercentChange();
    const QColor line = ToQColor(style.lineColor);
    // The two fill colours: rising candles and the lows' side of the High/Low/Close styles take
    // the first, falling candles and the highs' side the second.
    const QColor up = ToQColor(style.fillColors[0]);
    const QColor down = ToQColor(style.fillColors[1] ? style.fillColors[1] : style.fillColors[0]);
    const QRect clip = clipRect();
    const double lineWidth = m_highlighted ? kSelectedLineWidth : kLineWidth;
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
        const auto [firstShown, lastShown] = CentredBars(keys, n);
        const PercentScale scale = ScaleOf(percent, points, firstShown, lastShown);
        const auto py = [&](double v) { return mValueAxis->coordToPixel(scale(v)); };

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
        const auto foldBar = [&](long i) {
            const double h = highData[i];
            const double l = lowData[i];
            const double c = closeData[i];
            const bool closeOk = usable(c);
            const bool highOk = usable(h);
            if (!closeOk && !highOk)
                return;
            const double x = x0 + dx * static_cast<double>(i);
            const int pixel = PixelOfBar(x0, dx, i);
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
                col->hasClose = true;
            }
            col->any = col->low <= col->high;
        };
        if (wide || !(dx > 0)) {
            for (long i = first; i <= last; ++i)
                foldBar(i);
        } else {
            // Many bars to a column: each column's bars at once, when all of them can be drawn
            // (the column is then what folding them one by one gives), else one by one.
            for (long i = first; i <= last;) {
                const long next = NextColumnBar(x0, dx, i, last + 1);
                const auto n = static_cast<std::size_t>(next - i);
                const SpanRange highSpan = RangeOfSpan(highData + i, n, logScale);
                SpanRange lowSpan = highSpan, closeSpan = highSpan;
                if (highSpan.usable && lowData != highData)
                    lowSpan = RangeOfSpan(lowData + i, n, logScale);
                if (highSpan.usable && lowSpan.usable && closeData != highData)
                    closeSpan = closeData == lowData ? lowSpan : RangeOfSpan(closeData + i, n, logScale);
                if (highSpan.usable && lowSpan.usable && closeSpan.usable) {
                    const int pixel = PixelOfBar(x0, dx, i);
                    Column& folded = columns.emplace_back();
                    columnX.push_back(pixel + 0.5);
                    lastPixel = pixel;
                    const double o = openData ? openData[i] : closeData[i];
                    folded.open = usable(o) ? o : closeData[i];
                    folded.high = std::max({highSpan.high, lowSpan.high, closeSpan.high});
                    folded.low = std::min({highSpan.low, lowSpan.low, closeSpan.low});
                    folded.close = closeData[next - 1];
                    folded.hasClose = true;
                    folded.any = true;
                    col = &folded;
                } else {
                    for (long k = i; k < next; ++k)
                        foldBar(k);
                }
                i = next;
            }
        }
        const double halfBody = std::max(0.0, std::min(pixelsPerBar * 0.35, 6.0));
        if (type == CSeriesChartDisplay::kGraphBars) {
            const double base = mValueAxis->coordToPixel(logScale ? mValueAxis->range().lower : 0.0);
            const double width = std::max(1.0, pixelsPerBar * 0.7);
            // The selected field's bars get an outline.
            painter->setPen(m_highlighted ? QPen(up.darker(160), kLineWidth) : QPen(Qt::NoPen));
            painter->setBrush(up);
            for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k].any)
                    painter->drawRect(
                        QRectF(columnX[k] - width / 2, py(columns[k].high), width, base - py(columns[k].high)));
            return;
        }
        if (!priceBars) {
            QPen pen(line, lineWidth);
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
            DrawHlcArea(painter, columns, columnX, py, up, down);
            return;
        }
        if (type == CSeriesChartDisplay::kGraphHlcBars) {
            // Split bars: the close down to the low in the first fill colour, up to the high in the second.
            painter->setPen(Qt::NoPen);
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Column& col = columns[k];
                if (!col.any || !col.hasClose)
                    continue;
                const double x = columnX[k];
                const double half = std::max(0.5, halfBody);
                const double yClose = py(col.close);
                painter->fillRect(QRectF(x - half, yClose, 2 * half, std::max(1.0, py(col.low) - yClose)), up);
                const double yHigh = py(col.high);
                painter->fillRect(QRectF(x - half, yHigh, 2 * half, std::max(1.0, yClose - yHigh)), down);
            }
            return;
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& col = columns[k];
            if (!col.any)
                continue;
            const double x = columnX[k];
            // Only a close above the open rises: a flat bar has the falling bar's style.
            const bool rising = col.close > col.open;
            const QColor& colour = rising ? up : down;
            if (type == CSeriesChartDisplay::kGraphCandlestick) {
                painter->setPen(QPen(colour.darker(130), lineWidth));
                painter->drawLine(QPointF(x, py(col.high)), QPointF(x, py(col.low)));
                if (halfBody >= 1.0) {
                    const double top = py(std::max(col.open, col.close));
                    const double bottom = py(std::min(col.open, col.close));
                    painter->setBrush(rising ? QBrush(Qt::white) : QBrush(colour));
                    painter->drawRect(QRectF(x - halfBody, top, 2 * halfBody, std::max(1.0, bottom - top)));
                }
            } else {
                painter->setPen(QPen(colour, lineWidth));
                painter->drawLine(QPointF(x, py(col.high)), QPointF(x, py(col.low)));
                const double tick = std::max(1.0, halfBody);
                if (type == CSeriesChartDisplay::kGraphOhlc && opens)
                    painter->drawLine(QPointF(x - tick, py(col.open)), QPointF(x, py(col.open)));
                painter->drawLine(QPointF(x, py(col.close)), QPointF(x + tick, py(col.close)));
            }
        }
    });
    // The ranges' lines stand over the bars.
    DrawRangeMarkers(painter);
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

/*
 * Keeps numbered groups of points in ordered maps and paints them as curves on a shared index
 * axis. Setters create a group on first use, while the getters only look groups up and answer with
 * a default when nothing is found. Storing a point, clearing and switching the log scale schedule
 * a repaint; paintEvent then works out the axis ranges afresh from all plotted points, so no
 * scaling is kept between paints. A dated chart treats group 0 as dates and leaves it out of both
 * ranges and curves, and it alone offers a context menu.
 */
#include "dialogs/analysis/AnalysisChart.h"

#include "foundation/numeric/MissingValue.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dialogs {

namespace {

constexpr int kMargin = 6;
constexpr int kLegendHeight = 16;
const QColor kDefaultColours[] = {QColor(0, 0, 160), QColor(160, 0, 0), QColor(0, 127, 0), QColor(127, 0, 127)};

} // namespace

// m_floor has no initializer in the class, so it starts here as the missing value, which
// paintEvent takes as no floor.
AnalysisChart::AnalysisChart(QWidget* parent) : QWidget(parent), m_floor(foundation::kMissingValue)
{
    // Qt fills the widget with the Base colour before each paint, so paintEvent never erases the
    // old picture itself.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(120, 80);
}

// Creates the group when g is new; the const getters use find instead, so that reading adds no
// empty groups.
AnalysisChart::Group& AnalysisChart::group(int g)
{
    return m_groups[g];
}

// Dates and range markers go as well; the title, curve kind, log scale and floor stay as set.
void AnalysisChart::Clear()
{
    m_groups.clear();
    m_dates.clear();
    m_markers.clear();
    update();
}

bool AnalysisChart::SetValue(int g, int index, double value)
{
    if (foundation::IsMissing(value) || !std::isfinite(value)) {
        // A value that cannot be plotted also removes the point stored earlier at this index. Its
        // label is held in a separate map and stays.
        group(g).points.erase(index);
        return false;
    }
    group(g).points[index] = value;
    update();
    return true;
}

double AnalysisChart::Value(int g, int index) const
{
    const auto found = m_groups.find(g);
    if (found == m_groups.end())
        return foundation::kMissingValue;
    const auto point = found->second.points.find(index);
    return point == found->second.points.end() ? foundation::kMissingValue : point->second;
}

int AnalysisChart::PointCount(int g) const
{
    const auto found = m_groups.find(g);
    return found == m_groups.end() ? 0 : static_cast<int>(found->second.points.size());
}

void AnalysisChart::SetGroupName(int g, const QString& name)
{
    group(g).name = name;
}

QString AnalysisChart::GroupName(int g) const
{
    const auto found = m_groups.find(g);
    return found == m_groups.end() ? QString() : found->second.name;
}

void AnalysisChart::SetSeriesColor(int g, const QColor& colour)
{
    group(g).colour = colour;
}

void AnalysisChart::SetPointLabel(int g, int index, const QString& label)
{
    group(g).labels[index] = label;
}

QString AnalysisChart::PointLabel(int g, int index) const
{
    const auto found = m_groups.find(g);
    if (found == m_groups.end())
        return {};
    const auto label = found->second.labels.find(index);
    return label == found->second.labels.end() ? QString() : label->second;
}

void AnalysisChart::SetDate(int index, double date)
{
    m_dates[index] = date;
}

double AnalysisChart::DateAt(int index) const
{
    const auto found = m_dates.find(index);
    return found == m_dates.end() ? 0.0 : found->second;
}

// Relies on dates rising with the index, because the scan stops at the first later date. With
// dates 100, 101 and 104 at indices 0, 1 and 2, date 103 gives 1. A date before the first, or a
// chart without dates, gives 0.
int AnalysisChart::DateToIndex(double date) const
{
    int index = 0;
    for (const auto& [i, d] : m_dates) {
        if (d > date)
            break;
        index = i;
    }
    return index;
}

void AnalysisChart::SetLogScale(bool on)
{
    m_logScale = on;
    update();
}

// Start and end of a subset are separate entries, so either can be set alone; RangeMarker answers
// -1 for one that was not set.
void AnalysisChart::SetRangeMarker(int subset, bool end, int index)
{
    m_markers[{subset, end}] = index;
}

int AnalysisChart::RangeMarker(int subset, bool end) const
{
    const auto found = m_markers.find({subset, end});
    return found == m_markers.end() ? -1 : found->second;
}

// The map is ordered by index, so its first entry belongs to the lowest index, whatever order the
// dates were set in.
double AnalysisChart::GetFirstVisibleDate() const
{
    return m_dates.empty() ? 0.0 : m_dates.begin()->second;
}

double AnalysisChart::GetLastVisibleDate() const
{
    return m_dates.empty() ? 0.0 : m_dates.rbegin()->second;
}

void AnalysisChart::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_kind != CurveKind::Dated)
        return;
    QMenu menu(this);
    QAction* range = menu.addAction(tr("Analyze Displayed &Range"));
    QAction* all = menu.addAction(tr("Analyze All Available &Data"));
    // exec waits for the choice and returns null when the menu is dismissed, which matches neither
    // action, so no command is sent.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == range)
        emit ChartCommand(33020);
    else if (chosen == all)
        emit ChartCommand(33021);
}

void AnalysisChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool legend = std::any_of(m_groups.begin(), m_groups.end(),
                                    [](const auto& g) { return !g.second.name.isEmpty() && !g.second.points.empty(); });
    // Title and legend each take 16 pixels from the plot only when present. A 200 by 100 widget
    // with both leaves a plot 188 wide and 56 high.
    QRect plot = rect().adjusted(kMargin, kMargin + (m_title.isEmpty() ? 0 : kLegendHeight), -kMargin,
                                 -kMargin - (legend ? kLegendHeight : 0));
    if (!m_title.isEmpty())
        painter.drawText(QRect(0, 0, width(), kLegendHeight + kMargin), Qt::AlignCenter, m_title);

    int minIndex = std::numeric_limits<int>::max(), maxIndex = std::numeric_limits<int>::min();
    double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
    // The logarithm is undefined at zero and below, so such values count as 1e-9 and land at -9 on
    // the log axis.
    auto axis = [this](double v) { return m_logScale ? std::log10(std::max(v, 1e-9)) : v; };
    for (const auto& [g, group] : m_groups) {
        if (m_kind == CurveKind::Dated && g == 0)
            continue; // the dates group
        for (const auto& [i, v] : group.points) {
            minIndex = std::min(minIndex, i);
            maxIndex = std::max(maxIndex, i);
            low = std::min(low, axis(v));
            high = std::max(high, axis(v));
        }
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot);
    // The bounds start crossed and stay so when no point was plotted; the title and empty frame
    // are then the whole picture.
    if (minIndex > maxIndex)
        return;
    if (!foundation::IsMissing(m_floor) && low < m_floor)
        low = m_floor;
    // A flat curve would make the divisor in toPoint zero. With all values 5 the axis runs from 5
    // to 6 and the line lies on the bottom edge.
    if (high <= low)
        high = low + 1.0;
    // A single index gets span 1, which avoids dividing by zero and puts its point at the left
    // edge. Being a double, span also keeps the division fractional: index 15 in 10 to 20 falls
    // halfway.
    const double span = maxIndex > minIndex ? maxIndex - minIndex : 1.0;
    auto toPoint = [&](int i, double v) {
        // Screen y grows downwards, so heights are subtracted from the bottom; values under the
        // raised low are drawn on the bottom edge.
        return QPointF(plot.left() + (i - minIndex) / span * plot.width(),
                       plot.bottom() - (std::max(axis(v), low) - low) / (high - low) * plot.height());
    };
    int legendX = kMargin;
    int colourIndex = 0;
    for (const auto& [g, group] : m_groups) {
        if (m_kind == CurveKind::Dated && g == 0)
            continue;
        // The default colour index advances only for groups without their own colour, and starts
        // over after four.
        const QColor colour = group.colour.isValid() ? group.colour : kDefaultColours[colourIndex++ % 4];
        painter.setPen(QPen(colour, 1.5));
        QPainterPath path;
        bool started = false;
        int previous = 0;
        for (const auto& [i, v] : group.points) {
            const QPointF p = toPoint(i, v);
            // A missing index breaks the line: points at 1, 2 and 4 join 1 to 2, and 4 starts a
            // new piece.
            if (!started || i != previous + 1)
                path.moveTo(p);
            else
                path.lineTo(p);
            started = true;
            previous = i;
        }
        painter.drawPath(path);
        if (legend && !group.name.isEmpty()) {
            painter.fillRect(legendX, height() - kLegendHeight + 4, 10, 8, colour);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(legendX + 14, height() - 4, group.name);
            legendX += 24 + painter.fontMetrics().horizontalAdvance(group.name);
        }
    }
}

} // namespace dialogs

/*
 * Keeps one field's chart style, points, name and reference behind a single mutex. Each setter
 * locks for its own change only, so a painter can see the state between two setter calls; GetStyle
 * copies the whole style at once for that reason. Points come in whole through SetPoints and are
 * then patched by ReplacePointsFrom or SetPoint, while GetDataRange and GetPointCount measure what
 * is loaded. The mutex is not recursive: code that holds it must not call another locking method
 * of the same display. MarkerColoursOf takes no lock, which is why GetMarkerColours can call it
 * while holding one.
 */
#include "views/viewmodel/SeriesChartDisplay.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <iterator>
#include <utility>

void CSeriesChartDisplay::SetFlags(viewmodel::ViewFieldFlags flags)
{
    std::lock_guard lock(m_lock);
    m_style.flags = flags;
}

void CSeriesChartDisplay::SetFormat(std::int32_t format)
{
    std::lock_guard lock(m_lock);
    m_style.format = format;
}

void CSeriesChartDisplay::SetGraphType(int type)
{
    std::lock_guard lock(m_lock);
    m_style.graphType = type;
}

void CSeriesChartDisplay::SetPenStyle(int style)
{
    std::lock_guard lock(m_lock);
    m_style.penStyle = style;
}

void CSeriesChartDisplay::SetLineColor(viewmodel::Color color)
{
    std::lock_guard lock(m_lock);
    m_style.lineColor = color;
}

void CSeriesChartDisplay::SetFillColors(viewmodel::Color first, viewmodel::Color second)
{
    std::lock_guard lock(m_lock);
    m_style.fillColors[0] = first;
    m_style.fillColors[1] = second;
}

void CSeriesChartDisplay::SetPercentChangeMode(bool on)
{
    std::lock_guard lock(m_lock);
    m_style.percentChange = on;
}

bool CSeriesChartDisplay::IsPercentChangeMode() const
{
    std::lock_guard lock(m_lock);
    return m_style.percentChange;
}

void CSeriesChartDisplay::SetLogScaleMode(bool on)
{
    std::lock_guard lock(m_lock);
    m_style.logScale = on;
}

bool CSeriesChartDisplay::IsLogScaleMode() const
{
    std::lock_guard lock(m_lock);
    return m_style.logScale;
}

void CSeriesChartDisplay::SetRangeMarkers(const long (&markers)[6])
{
    std::lock_guard lock(m_lock);
    std::copy(std::begin(markers), std::end(markers), std::begin(m_style.rangeMarkers));
}

// Writes -1 into the six slots, the value that stands for a date not found among the loaded bars;
// 0 would mean the first bar.
void CSeriesChartDisplay::ResetRangeMarkers()
{
    std::lock_guard lock(m_lock);
    std::fill(std::begin(m_style.rangeMarkers), std::end(m_style.rangeMarkers), -1L);
}

CSeriesChartDisplay::Style CSeriesChartDisplay::GetStyle() const
{
    std::lock_guard lock(m_lock);
    return m_style;
}

void CSeriesChartDisplay::SetSignalNumbers(int signalIndex, int indexInSubchart)
{
    std::lock_guard lock(m_lock);
    m_style.signalIndex = signalIndex;
    m_style.indexInSubchart = indexInSubchart;
}

void CSeriesChartDisplay::SetSignalScale(bool on)
{
    std::lock_guard lock(m_lock);
    m_style.signalScale = on;
}

// Ownership is shared, so the main display stays alive while an overlay refers to it, even after
// its own field has let go. Null makes this a main display again.
void CSeriesChartDisplay::SetReferenceDisplay(std::shared_ptr<const CSeriesChartDisplay> reference)
{
    // A display never refers to itself (two fields may share one display).
    if (reference.get() == this)
        reference.reset();
    std::lock_guard lock(m_lock);
    m_reference = std::move(reference);
}

std::shared_ptr<const CSeriesChartDisplay> CSeriesChartDisplay::GetReferenceDisplay() const
{
    std::lock_guard lock(m_lock);
    return m_reference;
}

bool CSeriesChartDisplay::DrawsSignalMarkers() const
{
    std::shared_ptr<const CSeriesChartDisplay> reference;
    viewmodel::ViewFieldFlags flags = 0;
    {
        std::lock_guard lock(m_lock);
        reference = m_reference;
        flags = m_style.flags;
    }
    // The reference's lock is taken after this one is released: no two locks at once.
    return reference && viewmodel::SignalMarkerMode(flags) != 0 &&
           viewmodel::SignalMarkerMode(reference->GetStyle().flags) == 0;
}

CSeriesChartDisplay::MarkerColours CSeriesChartDisplay::MarkerColoursOf(int signalIndex)
{
    // C++ keeps the sign of the dividend in %, so 6 is added to bring negative indexes into 0..5:
    // -1 gives 5, just as 11 does.
    const int i = ((signalIndex % 6) + 6) % 6;
    const int full = i < 3 ? 255 : 128;
    const int dark = i < 3 ? 128 : 64;
    using viewmodel::MakeColor;
    // Index 4 is in the dim half (full 128, dark 64) and 4 % 3 is 1, so it gets dim blue for long
    // and dim yellow for short.
    switch (i % 3) {
    case 0:
        return {MakeColor(0, full, 0), MakeColor(0, dark, 0), MakeColor(full, 0, 0), MakeColor(dark, 0, 0)};
    case 1:
        return {MakeColor(0, 0, full), MakeColor(0, 0, dark), MakeColor(full, full, 0), MakeColor(dark, dark, 0)};
    default:
        return {MakeColor(0, full, full), MakeColor(0, dark, dark), MakeColor(full, 0, full), MakeColor(dark, 0, dark)};
    }
}

CSeriesChartDisplay::MarkerColours CSeriesChartDisplay::GetMarkerColours() const
{
    std::lock_guard lock(m_lock);
    return MarkerColoursOf(m_style.signalIndex);
}

bool CSeriesChartDisplay::GetDataRange(long& first, long& last) const
{
    std::lock_guard lock(m_lock);
    // Both results are set before the first return, so a caller that gets false reads -1 and -1
    // rather than old values.
    first = -1;
    last = -1;
    if (m_values.empty())
        return false;
    // Only the last value column is searched. With missing, 5, missing, 7 the range is 1 to 3:
    // gaps at the ends are cut off, gaps inside are not.
    const auto& v = m_values.back();
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!foundation::IsMissing(v[i])) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    return first >= 0;
}

void CSeriesChartDisplay::SetPoints(std::vector<std::vector<double>> values, std::string name)
{
    std::lock_guard lock(m_lock);
    m_values = std::move(values);
    m_name = std::move(name);
}

// With five loaded bars, an index of 3 and a tail of four values, bars 0 to 2 stay and the column
// ends up seven bars long.
void CSeriesChartDisplay::ReplacePointsFrom(std::size_t index, std::vector<std::vector<double>> tail)
{
    std::lock_guard lock(m_lock);
    // The number of columns can grow but not shrink here. A column without a tail is still brought
    // to `index` bars below, so it keeps no outdated values behind that point.
    m_values.resize(std::max(m_values.size(), tail.size()));
    for (std::size_t v = 0; v < m_values.size(); ++v) {
        auto& column = m_values[v];
        // This one call cuts a column that is too long and fills one that is too short with
        // missing values, so the tail starts exactly at `index` in both cases.
        column.resize(index, foundation::kMissingValue);
        if (v < tail.size())
            column.insert(column.end(), tail[v].begin(), tail[v].end());
    }
}

void CSeriesChartDisplay::SetPoint(std::size_t value, std::size_t bar, double v)
{
    std::lock_guard lock(m_lock);
    // Columns skipped by the growth start out empty; they get bars only when they are written
    // themselves.
    if (m_values.size() <= value)
        m_values.resize(value + 1);
    auto& column = m_values[value];
    if (column.size() <= bar)
        column.resize(bar + 1, foundation::kMissingValue);
    column[bar] = v;
}

void CSeriesChartDisplay::ClearPoints()
{
    std::lock_guard lock(m_lock);
    // The name and the style stay, so the display can be refilled without being styled again.
    m_values.clear();
}

std::vector<std::vector<double>> CSeriesChartDisplay::GetPoints() const
{
    std::lock_guard lock(m_lock);
    return m_values;
}

std::string CSeriesChartDisplay::GetName() const
{
    std::lock_guard lock(m_lock);
    return m_name;
}

std::size_t CSeriesChartDisplay::GetPointCount() const
{
    std::lock_guard lock(m_lock);
    // Counts the bars of the first column, those with a missing value included, so the result can
    // be larger than the span GetDataRange reports.
    return m_values.empty() ? 0 : m_values.front().size();
}

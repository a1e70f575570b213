#include "views/viewmodel/SeriesChartDisplay.h"

#include "foundation/numeric/MissingValue.h"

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

CSeriesChartDisplay::Style CSeriesChartDisplay::GetStyle() const
{
    std::lock_guard lock(m_lock);
    return m_style;
}

bool CSeriesChartDisplay::GetDataRange(long& first, long& last) const
{
    std::lock_guard lock(m_lock);
    first = -1;
    last = -1;
    if (m_values.empty())
        return false;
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

void CSeriesChartDisplay::ClearPoints()
{
    std::lock_guard lock(m_lock);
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
    return m_values.empty() ? 0 : m_values.front().size();
}

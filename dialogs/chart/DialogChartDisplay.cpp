#include "dialogs/chart/DialogChartDisplay.h"

#include "dialogs/chart/ChartTicks.h"
#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kMultiplierLimit = 1e6;
constexpr int kMultiplierStep = 1000;
} // namespace

CDialogChartDisplay::CDialogChartDisplay() : m_minimumValue(foundation::kMissingValue) {}

bool CDialogChartDisplay::LockDisplay()
{
    if (m_owner.load() == std::this_thread::get_id())
        return false;
    m_mutex.lock();
    m_owner.store(std::this_thread::get_id());
    return true;
}

void CDialogChartDisplay::UnlockDisplay(bool taken)
{
    if (!taken)
        return;
    m_owner.store(std::thread::id{});
    m_mutex.unlock();
}

void CDialogChartDisplay::StorePoint(int group, int index, double value, const std::string& label)
{
    if (group < 0 || index < 0)
        return;
    if (static_cast<int>(m_groups.size()) <= group)
        m_groups.resize(group + 1);
    Group& g = m_groups[group];
    if (static_cast<int>(g.values.size()) <= index) {
        g.values.resize(index + 1, kNullPoint);
        g.labels.resize(index + 1);
    }
    g.values[index] = value;
    g.labels[index] = label;
}

void CDialogChartDisplay::MarkNull(int group, int index)
{
    if (group < 0 || index < 0)
        return;
    const std::string label = PointLabel(group, index);
    StorePoint(group, index, kNullPoint, label);
}

double CDialogChartDisplay::PointValue(int group, int index) const
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()) || index < 0 ||
        index >= static_cast<int>(m_groups[group].values.size()))
        return kNullPoint;
    return m_groups[group].values[index];
}

std::string CDialogChartDisplay::PointLabel(int group, int index) const
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()) || index < 0 ||
        index >= static_cast<int>(m_groups[group].labels.size()))
        return {};
    return m_groups[group].labels[index];
}

int CDialogChartDisplay::PointCount(int group) const
{
    return group >= 0 && group < static_cast<int>(m_groups.size()) ? static_cast<int>(m_groups[group].values.size())
                                                                   : 0;
}

int CDialogChartDisplay::LastIndex() const
{
    std::size_t points = 0;
    for (const Group& group : m_groups)
        points = std::max(points, group.values.size());
    return static_cast<int>(points) - 1;
}

void CDialogChartDisplay::Clear()
{
    m_groups.clear();
    m_firstVisible = m_lastVisible = -1;
}

void CDialogChartDisplay::ResetState()
{
    for (Group& group : m_groups) {
        group.colour = kNoColour;
        group.pointColours.clear();
    }
    m_firstVisible = m_lastVisible = -1;
    m_range = {};
    m_fixedRange = false;
    m_excludeZero = false;
    m_logarithmic = false;
    m_minimumValue = foundation::kMissingValue;
    m_dateAxis = false;
    m_firstGroup = 0;
    m_lastDataGroup = -1;
    m_markerIndex.fill(-1);
    m_title.clear();
    m_titleCorner = 1;
}

int CDialogChartDisplay::LastDrawnGroup() const
{
    const int last = static_cast<int>(m_groups.size()) - 1;
    return m_lastDataGroup < 0 ? last : std::min(m_lastDataGroup, last);
}

CDialogChartDisplay::ValueRange CDialogChartDisplay::ComputeRanges() const
{
    if (m_fixedRange)
        return m_range;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const int first = EffectiveFirst();
    const int last = EffectiveLast();
    for (int g = m_firstGroup; g <= LastDrawnGroup(); ++g) {
        const auto& values = m_groups[g].values;
        for (int i = first; i <= last && i < static_cast<int>(values.size()); ++i) {
            const double v = values[i];
            if (!std::isfinite(v) || (m_logarithmic && v <= 0.0))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (!std::isfinite(low)) {
        low = m_logarithmic ? 1.0 : 0.0;
        high = m_logarithmic ? 10.0 : 0.001;
    }
    if (!m_logarithmic) {
        if (!m_excludeZero) {
            low = std::min(low, 0.0);
            high = std::max(high, 0.0);
        }
        if (!foundation::IsMissing(m_minimumValue) && low < m_minimumValue)
            low = m_minimumValue;
    }
    const dialogs::AxisTicks ticks = dialogs::NiceTicks(low, high, m_logarithmic);
    return {ticks.low, ticks.high};
}

int CDialogChartDisplay::ValueMultiplierFor(const ValueRange& range, bool logarithmic)
{
    int multiplier = 1;
    if (logarithmic || !std::isfinite(range.low) || !std::isfinite(range.high))
        return multiplier;
    const double largest = std::max(std::abs(range.low), std::abs(range.high));
    while (largest / multiplier >= kMultiplierLimit && multiplier <= std::numeric_limits<int>::max() / kMultiplierStep)
        multiplier *= kMultiplierStep;
    return multiplier;
}

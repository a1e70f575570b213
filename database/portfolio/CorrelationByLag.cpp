#include "database/portfolio/CorrelationByLag.h"

#include "foundation/numeric/MissingValue.h"

#include <algorithm>
#include <cmath>

namespace database {

namespace {

constexpr double kFlatVariance = 1e-8;

} // namespace

CorrelationByLag::CorrelationByLag(const CorrelationSettings& settings)
    : m_settings(settings), m_sums(static_cast<std::size_t>(std::max(settings.maximumLag, 0)) + 1)
{
    m_rows = static_cast<std::size_t>(std::max(settings.maximumLag, 0) + std::max(settings.advance, 0) + 2);
}

double CorrelationByLag::At(const std::deque<double>& values, int lag) const
{
    const long index = static_cast<long>(values.size()) - 1 - lag;
    return lag < 0 || index < 0 ? foundation::kMissingValue : values[static_cast<std::size_t>(index)];
}

double CorrelationByLag::Changed(const std::deque<double>& values, int lag, int mode) const
{
    const double v = At(values, lag);
    if (foundation::IsMissing(v) || (mode & kCorrelationModeMask) == kCorrelateValue)
        return v;
    const double previous = At(values, lag + 1);
    if (foundation::IsMissing(previous))
        return foundation::kMissingValue;
    if ((mode & kCorrelationModeMask) == kCorrelatePercentChange)
        return previous == 0.0 ? 0.0 : (v - previous) / previous;
    return v - previous;
}

void CorrelationByLag::AddBar(double analysed, double correlated)
{
    m_analysed.push_back(analysed);
    m_correlated.push_back(correlated);
    if (m_analysed.size() > m_rows) {
        m_analysed.pop_front();
        m_correlated.pop_front();
    }
    const CorrelationSettings& s = m_settings;
    const int first = std::max(s.minimumLag, 0);
    // The value that does not move with the lag, once per bar.
    double fixed = foundation::kMissingValue;
    if (!s.lagAnalysed) {
        fixed = At(m_analysed, 0);
        if (!foundation::IsMissing(fixed) && (s.analysedMode & kCorrelationModeMask) != kCorrelateValue) {
            const double back = At(m_analysed, s.advance);
            if (foundation::IsMissing(back))
                fixed = foundation::kMissingValue;
            else if ((s.analysedMode & kCorrelationModeMask) == kCorrelatePercentChange)
                fixed = back == 0.0 ? 0.0 : (fixed - back) / back;
            else
                fixed -= back;
        }
    } else {
        fixed = Changed(m_correlated, 0, s.correlatedMode);
    }
    for (int i = first; i <= s.maximumLag; ++i) {
        const double moving = s.lagAnalysed ? Changed(m_analysed, s.advance + i, s.analysedMode)
                                            : Changed(m_correlated, s.advance + i, s.correlatedMode);
        const double x = s.lagAnalysed ? moving : fixed;
        const double y = s.lagAnalysed ? fixed : moving;
        if (foundation::IsMissing(x) || foundation::IsMissing(y))
            continue;
        Sums& sum = m_sums[static_cast<std::size_t>(i)];
        ++sum.n;
        sum.x += x;
        sum.xx += x * x;
        sum.y += y;
        sum.yy += y * y;
        sum.xy += x * y;
    }
}

std::vector<LagCorrelation> CorrelationByLag::Results() const
{
    std::vector<LagCorrelation> rows;
    for (int i = std::max(m_settings.minimumLag, 0); i <= m_settings.maximumLag; ++i) {
        const Sums& s = m_sums[static_cast<std::size_t>(i)];
        if (s.n <= 0)
            continue;
        const double n = static_cast<double>(s.n);
        const double vx = n * s.xx - s.x * s.x;
        const double vy = n * s.yy - s.y * s.y;
        if (std::fabs(vx) <= kFlatVariance || std::fabs(vy) <= kFlatVariance)
            continue;
        rows.push_back({i, s.n, (n * s.xy - s.x * s.y) / std::sqrt(vy * vx)});
    }
    return rows;
}

} // namespace database

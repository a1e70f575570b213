#include "views/charts/ChartDateTicker.h"

#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cmath>

using foundation::DateTime;

namespace {

// The calendar key of a date in a unit; a tick goes where the key changes.
long long KeyOf(double date, CChartDateTicker::Unit unit, int step)
{
    const DateTime d(date);
    switch (unit) {
    case CChartDateTicker::Unit::Years:
        return d.GetYear() / step;
    case CChartDateTicker::Unit::Months:
        return (d.GetYear() * 12LL + d.GetMonth() - 1) / step;
    case CChartDateTicker::Unit::Days:
        return static_cast<long long>(std::floor(date)) / step;
    case CChartDateTicker::Unit::Hours:
        return static_cast<long long>(std::floor(date * 24.0 + 1e-7)) / step;
    case CChartDateTicker::Unit::Minutes:
    default:
        return static_cast<long long>(std::floor(date * 1440.0 + 1e-7)) / step;
    }
}

} // namespace

CChartDateTicker::CChartDateTicker(std::function<const std::vector<double>&()> dates) : m_dates(std::move(dates)) {}

CChartDateTicker::Unit CChartDateTicker::UnitFor(long first, long last) const
{
    const auto& dates = m_dates();
    if (dates.empty())
        return Unit::Days;
    first = std::clamp(first, 0L, static_cast<long>(dates.size()) - 1);
    last = std::clamp(last, 0L, static_cast<long>(dates.size()) - 1);
    const double span = dates[static_cast<std::size_t>(last)] - dates[static_cast<std::size_t>(first)];
    if (span > 3 * 365.0)
        return Unit::Years;
    if (span > 75.0)
        return Unit::Months;
    if (span > 2.0)
        return Unit::Days;
    if (span > 4.0 / 24.0)
        return Unit::Hours;
    return Unit::Minutes;
}

QString CChartDateTicker::Label(double date, Unit unit)
{
    const DateTime d(date);
    switch (unit) {
    case Unit::Years:
        return QString::fromStdString(d.Format("%Y"));
    case Unit::Months:
        return QString::fromStdString(d.Format("%b %Y"));
    case Unit::Days:
        return QString::fromStdString(d.Format("%d %b"));
    case Unit::Hours:
    case Unit::Minutes:
    default:
        return QString::fromStdString(d.Format("%H:%M"));
    }
}

QVector<double> CChartDateTicker::createTickVector(double, const QCPRange& range)
{
    QVector<double> ticks;
    const auto& dates = m_dates();
    if (dates.empty())
        return ticks;
    const long n = static_cast<long>(dates.size());
    const long first = std::max(0L, static_cast<long>(std::ceil(range.lower)));
    const long last = std::min(n - 1, static_cast<long>(std::floor(range.upper)));
    if (first > last)
        return ticks;
    m_unit = UnitFor(first, last);
    const int target = std::max(2, tickCount());
    // Widen the step until no more than about the wanted number of ticks remain.
    static const int kSteps[] = {1, 2, 3, 5, 6, 10, 15, 20, 30, 50, 100};
    for (int step : kSteps) {
        ticks.clear();
        long long previous = KeyOf(dates[static_cast<std::size_t>(std::max(0L, first - 1))], m_unit, step);
        if (first == 0)
            previous = KeyOf(dates[0], m_unit, step) - 1;
        // Sampling keeps a million-bar span fast: the boundary is refined between samples.
        const long stride = std::max(1L, (last - first) / 4000);
        long prevIndex = first;
        for (long i = first; i <= last; i += stride) {
            const long long key = KeyOf(dates[static_cast<std::size_t>(i)], m_unit, step);
            if (key != previous) {
                long lo = prevIndex, hi = i; // the first bar with the new key lies in (lo, hi]
                while (hi - lo > 1) {
                    const long mid = (lo + hi) / 2;
                    if (KeyOf(dates[static_cast<std::size_t>(mid)], m_unit, step) == key)
                        hi = mid;
                    else
                        lo = mid;
                }
                ticks.push_back(static_cast<double>(i == first ? i : hi));
                previous = key;
            }
            prevIndex = i;
        }
        if (ticks.size() <= target + 2)
            break;
    }
    return ticks;
}

QString CChartDateTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const auto& dates = m_dates();
    const long i = std::lround(tick);
    if (i < 0 || i >= static_cast<long>(dates.size()))
        return {};
    return Label(dates[static_cast<std::size_t>(i)], m_unit);
}

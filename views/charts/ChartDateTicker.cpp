#include "views/charts/ChartDateTicker.h"

#include <algorithm>
#include <cmath>

CChartDateTicker::CChartDateTicker(std::function<const std::vector<double>&()> dates) : m_dates(std::move(dates)) {}

CChartDateTicker::Unit CChartDateTicker::UnitFor(long first, long last) const
{
    const auto& dates = m_dates();
    if (dates.empty())
        return Unit::Days;
    first = std::clamp(first, 0L, static_cast<long>(dates.size()) - 1);
    last = std::clamp(last, 0L, static_cast<long>(dates.size()) - 1);
    return dialogs::DateUnitFor(dates[static_cast<std::size_t>(first)], dates[static_cast<std::size_t>(last)]);
}

QString CChartDateTicker::Label(double date, Unit unit)
{
    return QString::fromStdString(dialogs::DateLabel(date, unit));
}

QVector<double> CChartDateTicker::createTickVector(double, const QCPRange& range)
{
    QVector<double> ticks;
    const auto& dates = m_dates();
    const long first = static_cast<long>(std::ceil(range.lower));
    const long last = static_cast<long>(std::floor(range.upper));
    const dialogs::DateTicks found = dialogs::CalendarTicks(dates, first, last, std::max(2, tickCount()));
    m_unit = found.unit;
    for (long index : found.indexes)
        ticks.push_back(static_cast<double>(index));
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

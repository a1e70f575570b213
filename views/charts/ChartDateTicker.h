#pragma once

#include "dialogs/chart/ChartTicks.h"

#include <qcustomplot.h>

#include <functional>
#include <vector>

// Ticks of a chart's bar-index axis at the bars where a calendar unit begins (year, quarter,
// month, week, day, hour or minutes), the unit chosen by the visible span; each label is the
// date of its bar as the data holds it, never a date read back from text.
class CChartDateTicker : public QCPAxisTicker {
public:
    using Unit = dialogs::DateUnit;

    // dates: the bar dates (days since 30 Dec 1899), shared with the document.
    explicit CChartDateTicker(std::function<const std::vector<double>&()> dates);

    // The unit of the labels for the bars first..last.
    Unit UnitFor(long first, long last) const;
    // The label of bar i in a unit.
    static QString Label(double date, Unit unit);

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    std::function<const std::vector<double>&()> m_dates;
    Unit m_unit = Unit::Days;
};

#include "views/charts/ChartValueTicker.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Significant digits of a value label.
constexpr int kLabelDigits = 6;
// The linear step shrinks until this many steps fit in the span.
constexpr double kMinimumSteps = 3;
// Multiples of a power of ten that a linear step may take, smallest first.
constexpr int kStepMultiples[] = {1, 2, 5, 10};
// Logarithmic axes: spans of at most this many decades label every tick; a span of fewer than
// this many base steps is dense and keeps its step over the decades.
constexpr double kFewDecades = 1.01;
constexpr double kMinimumBaseSteps = 3;
constexpr double kDenseBaseSteps = 16;
// Logarithmic axes: the lowest value keeps no label this near the next decade (in base steps);
// ticks this near a decade (as a share of the base step) are snapped to it or labelled.
constexpr double kLowestLabelUpTo = 7;
constexpr double kDecadeSnap = 1.2;
constexpr double kDecadeEnd = 9.8;
constexpr double kRoundAbove = 0.95;

// multiple × 10^exponent, exact for the decimal value it stands for.
double Scaled(double multiple, int exponent)
{
    return exponent >= 0 ? multiple * std::pow(10.0, exponent) : multiple / std::pow(10.0, -exponent);
}

} // namespace

CChartValueTicker::CChartValueTicker(QCPAxis* axis) : m_axis(axis) {}

QString CChartValueTicker::Label(double shown, const QLocale& locale) const
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    const QString text = plain.toString(shown, 'g', kLabelDigits);
    return m_percent ? text + QLatin1Char('%') : text;
}

std::vector<CChartValueTicker::Tick> CChartValueTicker::Ticks(double lowest, double highest, double axisLength,
                                                              int labelHeight, bool logarithmic,
                                                              const QLocale& locale) const
{
    const double lo = lowest / m_divisor, hi = highest / m_divisor;
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo)
        return {};
    if (logarithmic)
        return LogTicks(lo, hi, locale);
    return LinearTicks(lo, hi, std::max(1.0, axisLength / std::max(1, labelHeight)), locale);
}

std::vector<CChartValueTicker::Tick> CChartValueTicker::LinearTicks(double lo, double hi, double room,
                                                                    const QLocale& locale) const
{
    const double span = hi - lo;
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const double epsilon = std::numeric_limits<double>::epsilon();
    // The step is multiple × 10^exponent, starting from 1.
    int exponent = 0;
    while (span > magnitude * 3 * epsilon && span / Scaled(1, exponent) < kMinimumSteps &&
           Scaled(1, exponent - 1) > magnitude * 10 * epsilon)
        --exponent;
    int multiple = 1;
    for (bool found = false; !found; ++exponent)
        for (int m : kStepMultiples)
            if (span / Scaled(m, exponent) <= room) {
                multiple = m;
                found = true;
                break;
            }
    --exponent;
    if (lo + Scaled(multiple, exponent) <= lo)
        ++exponent;
    const double step = Scaled(multiple, exponent);
    // Labels at the multiples of the step inside the range; each value is worked out from its
    // count of steps so that the label text is the value exactly.
    const double slack = span * 1e-9;
    const auto firstCount = static_cast<long long>(std::ceil((lo - slack) / step));
    const auto lastCount = static_cast<long long>(std::floor((hi + slack) / step));
    std::vector<Tick> ticks;
    for (long long k = firstCount; k <= lastCount; ++k) {
        const double shown = Scaled(static_cast<double>(k) * multiple, exponent);
        ticks.push_back({shown * m_divisor, Label(shown, locale)});
    }
    return ticks;
}

std::vector<CChartValueTicker::Tick> CChartValueTicker::LogTicks(double lo, double hi, const QLocale& locale) const
{
    if (lo <= 0)
        return {};
    const double logLo = std::log10(lo), logHi = std::log10(hi);
    const bool fewDecades = logHi - logLo <= kFewDecades;
    double base = std::pow(10.0, std::floor(logLo));
    if ((hi - lo) / base < kMinimumBaseSteps)
        base /= 10;
    const bool dense = (hi - lo) / base < kDenseBaseSteps;
    std::vector<Tick> ticks;
    const auto add = [&](double shown, bool labelled) {
        ticks.push_back({shown * m_divisor, labelled ? Label(shown, locale) : QString()});
    };
    if (lo / base < kLowestLabelUpTo)
        add(lo, true);
    for (double f = lo + base; f < hi - base * 0.5; f += base) {
        const double r = f / base;
        bool labelled = true;
        if (r <= kDecadeSnap)
            f = base;
        else if (r <= kDecadeEnd)
            labelled = fewDecades;
        else if (!dense) {
            base *= 10;
            f = base;
        }
        if (f > kRoundAbove && base >= 1)
            f = std::round(f);
        add(f, labelled);
    }
    add(hi, true);
    return ticks;
}

void CChartValueTicker::generate(const QCPRange& range, const QLocale& locale, QChar, int, QVector<double>& ticks,
                                 QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    ticks.clear();
    if (subTicks)
        subTicks->clear();
    if (tickLabels)
        tickLabels->clear();
    if (!m_axis || !m_axis->visible() || !m_axis->axisRect())
        return;
    const QRect rect = m_axis->axisRect()->rect();
    const double length = m_axis->orientation() == Qt::Vertical ? rect.height() : rect.width();
    const int labelHeight = QFontMetrics(m_axis->tickLabelFont()).height();
    for (const Tick& tick :
         Ticks(range.lower, range.upper, length, labelHeight, m_axis->scaleType() == QCPAxis::stLogarithmic, locale)) {
        if (tick.label.isEmpty()) {
            if (subTicks)
                subTicks->push_back(tick.value);
            continue;
        }
        ticks.push_back(tick.value);
        if (tickLabels)
            tickLabels->push_back(tick.label);
    }
}

#pragma once

#include <qcustomplot.h>

#include <QLocale>
#include <QPointer>

#include <vector>

// The value axis of a sub-chart: labels at multiples of 1, 2 or 5 times a power of ten, as close
// as the axis height leaves room for, or on a logarithmic axis the bounds and the decades with
// unlabelled ticks between. Values show divided by the sub-chart's divisor, with "%" when the
// sub-chart is drawn as percent change.
class CChartValueTicker : public QCPAxisTicker {
public:
    struct Tick {
        double value = 0; // on the axis, before the divisor
        QString label;    // empty: an unlabelled tick
    };

    // The axis whose height and label font decide the steps; it owns the ticker.
    explicit CChartValueTicker(QCPAxis* axis);

    void SetDivisor(double divisor) { m_divisor = divisor; }
    void SetPercentChange(bool on) { m_percent = on; }

    // The ticks between lowest and highest on an axis of the given length in pixels whose labels
    // are labelHeight pixels high.
    std::vector<Tick> Ticks(double lowest, double highest, double axisLength, int labelHeight, bool logarithmic,
                            const QLocale& locale = QLocale::c()) const;

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override;

private:
    QString Label(double shown, const QLocale& locale) const;
    std::vector<Tick> LinearTicks(double lowest, double highest, double room, const QLocale& locale) const;
    std::vector<Tick> LogTicks(double lowest, double highest, const QLocale& locale) const;

    QPointer<QCPAxis> m_axis;
    double m_divisor = 1;
    bool m_percent = false;
};

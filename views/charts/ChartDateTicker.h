#pragma once

#include <qcustomplot.h>

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

// The date axis below a chart's last sub-chart: two rows of labels over the loaded bar dates,
// the upper (minor) row in the unit that fits the axis (minutes, days, weeks, months, quarters or
// years) and the lower (major) row in the next larger one, with major ticks where a unit begins
// and minor ticks at the finer unit between. Every label is made from the date of its bar, never
// read back from text. One ticker serves the bottom axes of all sub-charts (ticks and grid
// lines); the axis that shows the labels gives the room for them. The labels start just right of
// their bar and the ticks run down through the rows, so the labelling axis keeps its own tick
// labels only as the texts (and the room) of the rows and they are drawn by the ticker.
class CChartDateTicker : public QCPAxisTicker {
public:
    enum class Mode { Minutes, Days, Weeks, Months, Quarters, Years };

    // What the labels have room for.
    struct Geometry {
        double axisLength = 0; // pixels along the axis
        int fontHeight = 1;    // pixel height of the label font: one label slot
        bool labelLastIndex = false;
    };
    // One position of the axis: its labels and its tick.
    struct Mark {
        long index = 0;
        std::string minor;      // upper row; may be empty
        std::string major;      // lower row; may be empty
        bool majorTick = false; // through the upper row; else a short tick
    };
    struct Plan {
        Mode mode = Mode::Days;
        int labelMinutes = 0; // minutes mode: the label step and the tick step
        int tickMinutes = 0;
        int yearStep = 1;        // years mode: the major row labels every yearStep-th year
        std::vector<Mark> marks; // by index
    };

    // dates: the bar dates (days since 30 Dec 1899, 0 for none), shared with the document.
    explicit CChartDateTicker(std::function<const std::vector<double>&()> dates);
    ~CChartDateTicker() override;

    // The axis whose length and label font decide the labels, and below which they are drawn.
    void SetLabelAxis(QCPAxis* axis);
    // The labels of the bars first..last on an axis of the given geometry.
    Plan PlanLabels(long first, long last, const Geometry& geometry) const;

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override;

private:
    class RowPainter;

    std::function<const std::vector<double>&()> m_dates;
    QPointer<QCPAxis> m_labelAxis;
    QPointer<RowPainter> m_painter; // owned by the plot
};

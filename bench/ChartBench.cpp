// A chart's redraw of 1,000,000 one-minute bars (candlesticks, a volume sub-chart and one line)
// at 1600x900 offscreen, against a plain QPainter polyline through the same closes in the same
// run. Targets: the full range at most the polyline's time (full_ratio <= 1), a 2,000-bar window
// at most a tenth of it (window_ratio <= 0.1).

#include "BenchQt.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Redraws a chart of a million generated bars offscreen and, after each redraw, draws a bare
// polyline of the same closes, then reports the quotient of the summed times. Bars() holds the one
// data set both sides read, and Chart spreads three displays of it over two stacked axis rects.
// Each benchmark builds its Chart before the loop, so an iteration costs a range change and a
// redraw. The yardstick is the full million-point polyline in both, even where the chart shows
// only 2,000 bars.
constexpr int kBars = 1000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kWindowBars = 2000;

struct Series {
    std::vector<double> high, low, open, close, volume;
};

const Series& Bars()
{
    // Built on the first call, which comes from Chart's constructor, so generating the bars falls
    // outside the timers; later calls return the same object.
    static const Series series = [] {
        Series s;
        for (auto* v : {&s.high, &s.low, &s.open, &s.close, &s.volume})
            v->resize(kBars);
        double price = 100;
        // A fixed seed gives the same bars on every run. The product must stay unsigned: it
        // overflows, and only unsigned overflow is defined to wrap.
        unsigned seed = 12345;
        for (int i = 0; i < kBars; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double step = ((seed >> 16) % 2001 - 1000) / 20000.0;
            s.open[i] = price;
            price = std::max(1.0, price + step);
            s.close[i] = price;
            // High and low enclose the candle's body with 0.02 to spare: open 100 and close 100.03
            // give 100.05 and 99.98.
            s.high[i] = std::max(s.open[i], price) + 0.02;
            s.low[i] = std::min(s.open[i], price) - 0.02;
            s.volume[i] = 100 + (seed >> 8) % 5000;
        }
        return s;
    }();
    return series;
}

// The chart as the chart view lays it out: candles and a line in the main chart, volume below.
struct Chart {
    Chart()
    {
        const Series& s = Bars();
        auto candles = std::make_shared<CSeriesChartDisplay>();
        candles->SetGraphType(CSeriesChartDisplay::kGraphCandlestick);
        candles->SetFillColors(0x0000BF, 0x00BF00);
        candles->SetPoints({s.high, s.low, s.open, s.close}, "Candlestick Chart");
        auto line = std::make_shared<CSeriesChartDisplay>();
        line->SetLineColor(0xBF0000);
        line->SetPoints({s.close}, "Close");
        auto volume = std::make_shared<CSeriesChartDisplay>();
        volume->SetGraphType(CSeriesChartDisplay::kGraphBars);
        volume->SetFillColors(0xC00000, 0xC00000);
        volume->SetPoints({s.volume}, "Volume");
        plot.resize(kWidth, kHeight);
        // This deletes the default axis rect with its axes, so the code below has to use the axes
        // of the two new rects, not plot.xAxis or plot.yAxis.
        plot.plotLayout()->clear();
        auto* main = new QCPAxisRect(&plot);
        auto* lower = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(0, 0, main);
        plot.plotLayout()->addElement(1, 0, lower);
        // Row 1 keeps the default factor 1, so the main chart gets about three quarters of the
        // height.
        plot.plotLayout()->setRowStretchFactor(0, 3);
        // The plot owns the plottables built on its axes and the layout owns the rects, so nothing
        // here is deleted by hand.
        new CPixelColumnPlottable(main->axis(QCPAxis::atBottom), main->axis(QCPAxis::atLeft), candles);
        new CPixelColumnPlottable(main->axis(QCPAxis::atBottom), main->axis(QCPAxis::atLeft), line);
        new CPixelColumnPlottable(lower->axis(QCPAxis::atBottom), lower->axis(QCPAxis::atLeft), volume);
        rects = {main, lower};
    }
    void Show(double first, double last)
    {
        for (auto* rect : rects) {
            rect->axis(QCPAxis::atBottom)->setRange(first, last);
            rect->axis(QCPAxis::atLeft)->rescale();
        }
    }
    QCustomPlot plot;
    std::vector<QCPAxisRect*> rects;
};

double PolylineSeconds()
{
    const Series& s = Bars();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    double lo = 1e300, hi = -1e300;
    for (double c : s.close) {
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    // The limits are found before the timer starts, but turning closes into points is timed with
    // the drawing. The lowest close lands on y = 900, the highest on y = 0, and bar 500,000 on x =
    // 800.
    QElapsedTimer timer;
    timer.start();
    QPolygonF line;
    line.reserve(kBars);
    for (int i = 0; i < kBars; ++i)
        line << QPointF(i * double(kWidth) / kBars, kHeight - (s.close[i] - lo) / (hi - lo) * kHeight);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::blue, 1));
    painter.drawPolyline(line);
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

double ChartSeconds(Chart& chart, double first, double last)
{
    // Ranges are set and rescaled before the timer starts, so only rendering into the pixmap
    // counts.
    chart.Show(first, last);
    QElapsedTimer timer;
    timer.start();
    const QPixmap pixmap = chart.plot.toPixmap(kWidth, kHeight);
    benchmark::DoNotOptimize(pixmap.isNull());
    return timer.nsecsElapsed() / 1e9;
}

void BM_ChartFullRange(benchmark::State& state)
{
    Chart chart;
    double chartTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        // Bars are numbered from 0, and the half bar at either end keeps the first and last candle
        // whole.
        const double c = ChartSeconds(chart, -0.5, kBars - 0.5);
        const double p = PolylineSeconds();
        chartTotal += c;
        peerTotal += p;
        // Only the chart's time is reported as the iteration's; the polyline shows up in the ratio
        // alone.
        state.SetIterationTime(c);
    }
    state.counters["full_ratio"] = chartTotal / peerTotal;
}
BENCHMARK(BM_ChartFullRange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChartWindow(benchmark::State& state)
{
    Chart chart;
    double chartTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        // From 997,999.5 to 999,999.5, which holds exactly the last 2,000 bars, 998,000 to
        // 999,999.
        const double c = ChartSeconds(chart, kBars - kWindowBars - 0.5, kBars - 0.5);
        const double p = PolylineSeconds();
        chartTotal += c;
        peerTotal += p;
        state.SetIterationTime(c);
    }
    state.counters["window_ratio"] = chartTotal / peerTotal;
}
BENCHMARK(BM_ChartWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// QCustomPlot is a widget and QPixmap needs a GUI application, so BENCHMARK_MAIN, which creates
// none, would not do here.
int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}

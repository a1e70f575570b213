#include "views/charts/PixelColumnPlottable.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QImage>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Points = std::vector<std::vector<double>>;

const QColor kFirst(0, 160, 0);  // first fill colour
const QColor kSecond(200, 0, 0); // second fill colour
const std::string kFirstName = kFirst.name().toStdString(), kSecondName = kSecond.name().toStdString(),
                  kWhite = "#ffffff";

// A display drawn alone on a plain plot, value axis 80 .. 120.
class ChartDrawingTest : public ::testing::Test {
protected:
    // Draws a new display of the points with the bars firstKey .. lastKey across the plot.
    void Draw(int graphType, Points points, double firstKey, double lastKey)
    {
        m_plot.clearPlottables();
        m_display = std::make_shared<CSeriesChartDisplay>();
        m_display->SetGraphType(graphType);
        m_display->SetFillColors(viewmodel::MakeColor(kFirst.red(), kFirst.green(), kFirst.blue()),
                                 viewmodel::MakeColor(kSecond.red(), kSecond.green(), kSecond.blue()));
        m_display->SetPoints(std::move(points), "Prices");
        m_plot.resize(400, 300);
        new CPixelColumnPlottable(m_plot.xAxis, m_plot.yAxis, m_display);
        m_plot.xAxis->setRange(firstKey, lastKey);
        m_plot.yAxis->setRange(80, 120);
        m_plot.replot();
        m_image = m_plot.toPixmap(400, 300).toImage();
    }
    // The colour (as "#rrggbb") at a bar's value, dx pixels to the right.
    std::string At(double bar, double value, int dx = 0) const
    {
        return m_image
            .pixelColor(static_cast<int>(m_plot.xAxis->coordToPixel(bar)) + dx,
                        static_cast<int>(m_plot.yAxis->coordToPixel(value)))
            .name()
            .toStdString();
    }

    std::shared_ptr<CSeriesChartDisplay> m_display = std::make_shared<CSeriesChartDisplay>();
    QCustomPlot m_plot;
    QImage m_image;
};

// n bars of High 110, Low 90, Close 95.
Points HighLowClose(std::size_t n)
{
    return {std::vector<double>(n, 110.0), std::vector<double>(n, 90.0), std::vector<double>(n, 95.0)};
}

TEST_F(ChartDrawingTest, HighLowCloseStylesSplitAtTheClose)
{
    struct Case {
        int graphType;
        std::size_t bars;
        double bar; // where the colours are read
    };
    // Ten bars, and a window of 5000 bars (a dozen per pixel column).
    for (const Case& c :
         {Case{CSeriesChartDisplay::kGraphHlcBars, 10, 4}, Case{CSeriesChartDisplay::kGraphHlcArea, 10, 4},
          Case{CSeriesChartDisplay::kGraphHlcBars, 5000, 2500}, Case{CSeriesChartDisplay::kGraphHlcArea, 5000, 2500}}) {
        Draw(c.graphType, HighLowClose(c.bars), -0.5, static_cast<double>(c.bars) - 0.5);
        EXPECT_EQ(At(c.bar, 92), kFirstName) << c.graphType << " " << c.bars << ": the close down to the low";
        EXPECT_EQ(At(c.bar, 105), kSecondName) << c.graphType << " " << c.bars << ": the close up to the high";
        EXPECT_EQ(At(c.bar, 112), kWhite) << "nothing above the high";
        EXPECT_EQ(At(c.bar, 88), kWhite) << "nothing below the low";
    }
    // Bars stand apart; the area runs on between them.
    Draw(CSeriesChartDisplay::kGraphHlcBars, HighLowClose(10), -0.5, 9.5);
    EXPECT_EQ(At(4.5, 105), kWhite);
    Draw(CSeriesChartDisplay::kGraphHlcArea, HighLowClose(10), -0.5, 9.5);
    EXPECT_EQ(At(4.5, 105), kSecondName);
}

TEST_F(ChartDrawingTest, PercentChangeOfHighLowCloseStartsFromTheClose)
{
    // The first close is 100; its high 110 would make a different base.
    m_display->SetGraphType(CSeriesChartDisplay::kGraphHlcBars);
    m_display->SetPoints({{110.0, 120.0}, {90.0, 95.0}, {100.0, 115.0}}, "Prices");
    m_display->SetPercentChangeMode(true);
    auto* plottable = new CPixelColumnPlottable(m_plot.xAxis, m_plot.yAxis, m_display);
    bool found = false;
    const QCPRange range = plottable->getValueRange(found, QCP::sdBoth, QCPRange(-0.5, 1.5));
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(range.lower, -10.0);
    EXPECT_DOUBLE_EQ(range.upper, 20.0);
}

TEST_F(ChartDrawingTest, OnlyACloseAboveTheOpenDrawsAWhiteCandle)
{
    // Falling, flat and rising candles (High, Low, Open, Close).
    Draw(CSeriesChartDisplay::kGraphCandlestick, {{115, 115, 115}, {85, 85, 85}, {108, 100, 92}, {92, 100, 108}}, -0.5,
         2.5);
    const QColor fallingOutline = kSecond.darker(130), risingOutline = kFirst.darker(130);
    EXPECT_EQ(At(0, 100, 3), kSecondName) << "a falling body is filled";
    EXPECT_EQ(At(2, 100, 3), kWhite) << "a rising body is white";
    // The flat body is one pixel high: its outline is the falling candle's.
    int falling = 0, rising = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor c = m_image.pixelColor(static_cast<int>(m_plot.xAxis->coordToPixel(1)) + 3,
                                            static_cast<int>(m_plot.yAxis->coordToPixel(100)) + dy);
        falling += c.rgb() == fallingOutline.rgb();
        rising += c.rgb() == risingOutline.rgb();
    }
    EXPECT_GT(falling, 0);
    EXPECT_EQ(rising, 0);
}

} // namespace

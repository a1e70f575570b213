#include "BuildDir.h"
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewFieldChartPage.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace viewmodel;
using foundation::DateTime;
using viewtest::ViewModelTest;

namespace {

class ChartTest : public ViewModelTest {
protected:
    void SetUp() override
    {
        ViewModelTest::SetUp();
        m_app.settings["Chart Default Main"] = "1";
    }
    // Bars every `step` days from `start`: a gentle wave with a volume.
    void AddWave(long id, int count, const DateTime& start, double step)
    {
        AddBars(
            id, {"High", "Low", "Open", "Close", "Volume"}, count,
            [](const std::string& c, int i) {
                const double close = 100 + 20 * std::sin(i / 40.0) + (i % 7);
                if (c == "High")
                    return close + 2;
                if (c == "Low")
                    return close - 2;
                if (c == "Open")
                    return close + ((i % 2) ? 1.0 : -1.0);
                if (c == "Volume")
                    return 1000.0 + 300 * (i % 11);
                return close;
            },
            start, step);
    }
    std::unique_ptr<CSeriesChartView> OpenChart(long dataId)
    {
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(dataId, 0);
        EXPECT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
        auto view = std::make_unique<CSeriesChartView>(std::move(doc), m_dialogs);
        view->resize(900, 560);
        view->show();
        view->Reload();
        return view;
    }
    static std::filesystem::path Artifacts()
    {
        const auto dir = testsupport::BuildDir() / "test-artifacts";
        std::filesystem::create_directories(dir);
        return dir;
    }

    dialogs::test::ScriptedDialogs m_dialogs;
};

TEST_F(ChartTest, DefaultChartShowsCandlesticksVolumeAndLegend)
{
    AddWave(m_aaa, 400, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Candlestick Chart", "Volume"}));
    EXPECT_EQ(view->GetSubchartCount(), 2);
    EXPECT_EQ(view->GetDoc().GetSubchartShares(), (std::vector<int>{666, 333})) << "the main chart twice the other";
    EXPECT_EQ(view->GetDoc().GetBarCount(), 400);
    const auto [first, last] = view->GetVisibleBars();
    EXPECT_NEAR(last, 399.5, 1e-9) << "a new chart ends at the last bar";
    EXPECT_GT(first, 0.0);
    const QImage shot = view->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-candles-volume.png").string())));

    m_app.settings["Chart Default Main"] = "0";
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    ASSERT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
    EXPECT_EQ(doc->GetViewFields()[0]->GetDisplayName(), "Close") << "setting 0: the close line only";

    const long empty = AddPriceSeries("NOCLOSE", {"Volume"});
    CSeriesChartDoc none(m_pool.get());
    none.OpenSeries(empty, 0);
    EXPECT_FALSE(none.AddDefaultFields(none.GetViewFields())) << "without Close the default chart is empty";
    EXPECT_TRUE(none.GetViewFields().empty());
}

// The date axis labels with the dates of their bars: the upper and the lower row.
struct DateAxisLabel {
    std::string upper, lower;
    DateTime date;
};
std::vector<DateAxisLabel> DateAxisLabels(CSeriesChartView& view)
{
    const auto texts = view.GetAxisLabels();
    const auto ticks = view.GetPlot()->axisRect(view.GetSubchartCount() - 1)->axis(QCPAxis::atBottom)->tickVector();
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(ticks.size()));
    std::vector<DateAxisLabel> labels;
    for (std::size_t i = 0; i < texts.size() && i < static_cast<std::size_t>(ticks.size()); ++i) {
        const auto lineEnd = texts[i].find('\n');
        labels.push_back({texts[i].substr(0, lineEnd),
                          lineEnd == std::string::npos ? std::string() : texts[i].substr(lineEnd + 1),
                          DateTime(view.GetDoc().GetDates().at(static_cast<std::size_t>(ticks[static_cast<int>(i)])))});
    }
    return labels;
}

std::string MonthName(const DateTime& date)
{
    return foundation::App().GetMonthName(date.GetMonth(), false);
}

TEST_F(ChartTest, AxisLabelsFollowTheSpanAndComeFromTheBarDates)
{
    const long id =
        AddPriceSeries("MIN", {"High", "Low", "Open", "Close", "Volume"}, foundation::kPeriodIntradayBit | 30);
    // Three-hourly bars over four years: month initials above, the years below, each at its bar.
    AddWave(id, 4 * 365 * 8, DateTime(2020, 1, 1, 9, 0, 0), 1.0 / 8);
    auto view = OpenChart(id);
    view->DisplayAllData();
    const auto all = DateAxisLabels(*view);
    ASSERT_FALSE(all.empty());
    std::vector<std::string> years;
    for (const auto& label : all) {
        EXPECT_EQ(label.upper, MonthName(label.date).substr(0, 1));
        EXPECT_EQ(label.date.GetDay(), 1) << "at the month's first bar";
        EXPECT_EQ(label.lower.empty(), label.date.GetMonth() != 1) << label.upper;
        if (!label.lower.empty()) {
            EXPECT_EQ(label.lower, std::to_string(label.date.GetYear()));
            years.push_back(label.lower);
        }
    }
    EXPECT_EQ(years, (std::vector<std::string>{"2020", "2021", "2022", "2023"}));

    // The last day: the hours above, the day's name below at its first bar and at midnight.
    view->DisplayLastDay();
    const auto [dayFirst, dayLast] = view->GetVisibleBars();
    EXPECT_NEAR(dayLast - dayFirst, 9, 1) << "the last 24 hours of three-hour bars";
    const auto hours = DateAxisLabels(*view);
    ASSERT_GE(hours.size(), 8u);
    std::vector<std::string> days;
    for (const auto& label : hours) {
        EXPECT_EQ(label.upper, std::to_string(label.date.GetHour()) + ":00");
        if (!label.lower.empty())
            days.push_back(label.lower);
    }
    EXPECT_EQ(days, (std::vector<std::string>{"December 30 (2023)", "December 31 (2023)"}));
    EXPECT_EQ(hours.front().lower, "December 30 (2023)");
}

TEST_F(ChartTest, DailyAndIntradayDateAxesShowTwoRowsOfLabels)
{
    // Daily bars, the last 150 shown: week starts above, the month and year at its first bar below.
    AddWave(m_aaa, 400, DateTime(2023, 1, 2), 1.0);
    auto daily = OpenChart(m_aaa);
    const auto weeks = DateAxisLabels(*daily);
    ASSERT_GE(weeks.size(), 15u);
    int months = 0;
    for (const auto& label : weeks) {
        if (!label.upper.empty()) {
            EXPECT_EQ(label.upper, std::to_string(label.date.GetDay()));
            EXPECT_EQ(label.date.GetDayOfWeek(), 1) << "weeks begin on the Sunday";
        }
        if (!label.lower.empty()) {
            ++months;
            EXPECT_EQ(label.lower, MonthName(label.date) + " " + std::to_string(label.date.GetYear()));
            EXPECT_EQ(label.date.GetDay(), 1);
        }
    }
    EXPECT_GE(months, 4);
    ASSERT_TRUE(
        daily->grab().toImage().save(QString::fromStdString((Artifacts() / "chart-date-axis-daily.png").string())));

    // A day of five-minute bars: half hours above, the day below.
    const long id =
        AddPriceSeries("FIVE", {"High", "Low", "Open", "Close", "Volume"}, foundation::kPeriodIntradayBit | 5);
    AddWave(id, 78, DateTime(2024, 3, 5, 9, 30, 0), 5.0 / 1440);
    auto intraday = OpenChart(id);
    intraday->DisplayAllData();
    const auto times = DateAxisLabels(*intraday);
    ASSERT_GE(times.size(), 6u);
    EXPECT_EQ(times.front().upper, "9:30");
    EXPECT_EQ(times.front().lower, "March 5 (2024)");
    for (const auto& label : times) {
        const int minute = label.date.GetMinute();
        EXPECT_EQ(minute % 30, 0) << label.upper;
        char text[8];
        std::snprintf(text, sizeof text, "%d:%02d", label.date.GetHour(), minute);
        EXPECT_EQ(label.upper, text);
    }
    const QImage shot = intraday->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-date-axis-intraday.png").string())));
    // The labels start just right of their bar, so even the first bar's date stays whole.
    QCPAxis* dates = intraday->GetPlot()->axisRect(1)->axis(QCPAxis::atBottom);
    const int first = static_cast<int>(dates->coordToPixel(0));
    const auto inked = [&](int from, int to) {
        int dark = 0;
        for (int y = dates->axisRect()->bottom() + 10; y < shot.height(); ++y)
            for (int x = std::max(0, from); x <= to; ++x)
                dark += shot.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GT(inked(first + 3, first + 60), 0);
    EXPECT_EQ(inked(first - 30, first - 3), 0);
}

TEST_F(ChartTest, RubberBandZoomNarrowsAndUndoRestores)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->DisplayAllData();
    const auto before = view->GetVisibleBars();
    QWidget* plot = view->GetPlot();
    const QRect area = view->GetPlot()->axisRect(0)->rect();
    const QPoint from(area.left() + area.width() / 4, area.center().y());
    const QPoint to(area.left() + area.width() / 2, area.center().y() + 20);
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    const auto zoomed = view->GetVisibleBars();
    EXPECT_GT(zoomed.first, before.first + 50);
    EXPECT_LT(zoomed.second, before.second - 100);
    ASSERT_TRUE(view->CanUndoScaling());
    view->UndoLastScaling();
    EXPECT_EQ(view->GetVisibleBars(), before);

    // A click is no zoom.
    QTest::mouseClick(plot, Qt::LeftButton, {}, from);
    EXPECT_EQ(view->GetVisibleBars(), before);
}

TEST_F(ChartTest, CrosshairShowsTheBarsOwnDateAndValue)
{
    AddWave(m_aaa, 50, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(-0.5, 49.5);
    QCPAxis* keys = view->GetPlot()->axisRect(0)->axis(QCPAxis::atBottom);
    const QPoint at(static_cast<int>(keys->coordToPixel(10)), view->GetPlot()->axisRect(0)->rect().center().y());
    QTest::mouseMove(view->GetPlot(), at);
    QMouseEvent move(QEvent::MouseMove, at, view->GetPlot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->GetPlot(), &move);
    EXPECT_TRUE(view->IsCrosshairVisible());
    EXPECT_TRUE(view->GetStatusText().startsWith(QStringLiteral("01/12/2023"))) << view->GetStatusText().toStdString();
    EXPECT_TRUE(view->GetStatusText().contains(QStringLiteral("Candlestick Chart:")));
}

TEST_F(ChartTest, MovingAverageAddsItsLineAndLegendEntry)
{
    AddWave(m_aaa, 100, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    auto& fields = view->GetDoc().GetViewFields();
    auto average = std::make_unique<CViewField>(*fields[0], 20);
    average->MutableSettings().chartColor = fields.PickUnusedColor(1);
    fields.Insert(1, std::move(average));
    view->Reload();
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Candlestick Chart", "Close (MA 20)", "Volume"}));
    const auto points = fields[1]->GetDisplay()->GetPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(foundation::IsMissing(points[0][18]));
    EXPECT_FALSE(foundation::IsMissing(points[0][19]));
}

TEST_F(ChartTest, ExportsDecodeAtTheWindowSizeAndFailuresSaySo)
{
    AddWave(m_aaa, 120, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    for (const char* name : {"chart.jpg", "chart.bmp"}) {
        const auto path = (m_dir / name).string();
        ASSERT_TRUE(view->ExportImage(path)) << name;
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.size(), view->GetPlot()->size()) << name;
    }
    // A failed export leaves what the file held, and the user is told.
    const auto old = m_dir / "old.gif";
    std::ofstream(old) << "keep";
    EXPECT_FALSE(view->ExportImage(old.string())) << "only BMP and JPG";
    EXPECT_FALSE(view->ExportImage((m_dir / "missing" / "chart.jpg").string()));
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Export Chart", "Export Chart"}));
    std::string held;
    std::ifstream(old) >> held;
    EXPECT_EQ(held, "keep");

    const auto pdf = (m_dir / "chart.pdf").string();
    ASSERT_TRUE(view->PrintToPdf(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

TEST_F(ChartTest, SavedViewAndMostRecentViewRestoreLayoutAndRange)
{
    AddWave(m_aaa, 400, DateTime(2023, 1, 2), 1.0);
    long lastId = 0;
    {
        auto view = OpenChart(m_aaa);
        view->ShowBars(99.5, 199.5);
        // Each sub-chart's scaling and share go with the view.
        view->TogglePercentChange(0);
        view->ToggleLogScale(1);
        for (QAction* a : view->CommandMenu()->actions())
            if (a->text() == QLatin1String("Include Zer&o in Auto-Fit Range"))
                a->trigger(); // the context point (0, 0) lies in the main chart
        view->GetDoc().StoreSubchartHeights({350, 150});
        view->SetViewNameProvider([](const std::string& proposal) -> std::optional<std::string> {
            EXPECT_EQ(proposal, "");
            return std::string("Swing");
        });
        ASSERT_TRUE(view->SaveChartView());
        EXPECT_EQ(view->GetDoc().GetViewName(), "Swing");
        view->close();
        lastId = portfoliorows::ScalarLong(*m_db, "SELECT [Data View ID] FROM [Data Views]", "[Name] = ?",
                                           {foundation::DbValue(LastViewName)});
    }
    ASSERT_GT(lastId, 0) << "closing stores the most recent view";
    std::vector<long> words;
    for (int order = 0; order < 2; ++order)
        words.push_back(portfoliorows::ScalarLong(*m_db, "SELECT [Flags] FROM [Data View Subcharts]",
                                                  "[Data View ID] = ? AND [Order] = ?",
                                                  {foundation::DbValue(lastId), foundation::DbValue(order)}));
    EXPECT_EQ(words, (std::vector<long>{CSubchartState::kPercentChange | CSubchartState::kIncludeZero,
                                        CSubchartState::kLogScale}));
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    ASSERT_TRUE(doc->RestoreView(lastId));
    CSeriesChartView reopened(std::move(doc), m_dialogs);
    reopened.resize(900, 560);
    reopened.Reload();
    EXPECT_EQ(reopened.GetLegendNames(), (std::vector<std::string>{"Candlestick Chart", "Volume"}));
    EXPECT_EQ(reopened.GetSubchartCount(), 2);
    const auto [first, last] = reopened.GetVisibleBars();
    EXPECT_NEAR(last - first, 100, 2) << "the window's width is kept";
    EXPECT_NEAR(last, 399.5, 1e-9) << "as a size back from the last bar";
    const CSeriesChartDoc& restored = reopened.GetDoc();
    EXPECT_TRUE(restored.IsPercentChange(0));
    EXPECT_FALSE(restored.IsLogScale(0));
    EXPECT_TRUE(restored.IsLogScale(1));
    EXPECT_FALSE(restored.IsPercentChange(1));
    EXPECT_TRUE(restored.GetViewFields()[1]->GetDisplay()->IsLogScaleMode());
    EXPECT_EQ(reopened.GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_TRUE(reopened.GetValueAxisState(0).includeZero);
    EXPECT_FALSE(reopened.GetValueAxisState(1).includeZero);
    EXPECT_EQ(restored.GetSubchartShares(), (std::vector<int>{700, 300}));
    EXPECT_EQ(reopened.GetPlot()->plotLayout()->rowStretchFactors(), (QList<double>{700, 300}));
}

TEST_F(ChartTest, StreamedBarsMoveAnOpenChart)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto before = view->GetVisibleBars();
    AddWave(m_aaa, 0, DateTime(2023, 1, 2), 1.0);
    AddBars(
        m_aaa, {"High", "Low", "Open", "Close", "Volume"}, 3, [](const std::string&, int i) { return 90.0 + i; },
        DateTime(2023, 1, 2) + 200.0, 1.0);
    view->GetDoc().OnSeriesChangeNotice(m_aaa, DateTime(2023, 1, 2) + 200.0);
    view->GetDoc().OnSeriesChangeNotice(m_bbb + 1000, DateTime(2023, 1, 2));
    view->ApplyPendingUpdates();
    EXPECT_EQ(view->GetDoc().GetBarCount(), 203);
    EXPECT_NEAR(view->GetVisibleBars().second, before.second + 3, 1e-9);
}

TEST_F(ChartTest, KeysScrollWithinTheLoadedBarsAndCommandsAskForTheirFiles)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(49.5, 99.5);
    struct Case {
        int key;
        double first, last;
    } cases[] = {
        {Qt::Key_Right, 50.5, 100.5}, {Qt::Key_Left, 49.5, 99.5},  {Qt::Key_Home, -0.5, 49.5},
        {Qt::Key_Left, -0.5, 49.5},   {Qt::Key_End, 249.5, 299.5}, {Qt::Key_Right, 249.5, 299.5},
    };
    for (const auto& c : cases) {
        QTest::keyClick(view.get(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(view->GetVisibleBars(), std::make_pair(c.first, c.last)) << c.key;
    }
    const auto path = (m_dir / "menu.bmp").string();
    m_dialogs.QueueChoice(path);
    view->ExportImageCommand("bmp");
    EXPECT_TRUE(std::filesystem::exists(path));
    int asked = 0;
    view->SetPrinterChooser([&](QPrinter&) { return ++asked, false; });
    view->PrintCommand(); // cancelled: nothing written, nothing told
    EXPECT_EQ(asked, 1) << "printing asks for a printer";
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Export Chart"}));
    EXPECT_GE(view->CommandMenu()->actions().size(), 9);
}

TEST_F(ChartTest, LogarithmicScaleSkipsZeroAndNegativeValues)
{
    auto display = std::make_shared<CSeriesChartDisplay>();
    display->SetPoints({{0.0, -3.0, 5.0, foundation::kMissingValue, 10.0}}, "X");
    QCustomPlot plot;
    auto* p = new CPixelColumnPlottable(plot.xAxis, plot.yAxis, display);
    bool found = false;
    const QCPRange positive = p->getValueRange(found, QCP::sdPositive, QCPRange(-0.5, 4.5));
    EXPECT_TRUE(found);
    EXPECT_EQ(positive.lower, 5.0);
    EXPECT_EQ(positive.upper, 10.0);
    const QCPRange all = p->getValueRange(found, QCP::sdBoth, QCPRange(-0.5, 4.5));
    EXPECT_EQ(all.lower, -3.0);
    plot.yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot.xAxis->setRange(-0.5, 4.5);
    plot.yAxis->setRange(1, 20);
    plot.resize(200, 100);
    EXPECT_FALSE(plot.toPixmap(200, 100).isNull()) << "drawing on a log axis with zero and negatives";
}

} // namespace

namespace {

// The pixel of a bar's value in a sub-chart.
QPoint PointOf(CSeriesChartView& view, int subchart, double bar, double value)
{
    auto* rect = view.GetPlot()->axisRects().at(subchart);
    return QPoint(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(bar)),
                  static_cast<int>(rect->axis(QCPAxis::atLeft)->coordToPixel(value)));
}

TEST_F(ChartTest, HoverTipShowsTheBarsDateAndTheFieldsValues)
{
    m_app.settings["Chart Default Main"] = "0";
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto points = view->GetDoc().GetViewFields()[0]->GetDisplay()->GetPoints();
    const double close = points.back()[150];
    const QPoint at = PointOf(*view, 0, 150, close);
    const std::string expected =
        "Data for " + DateTime(view->GetDoc().GetDates()[150]).Format("%m/%d/%Y") +
        "\nClose = " + dialogs::FormatNumber(close, view->GetDoc().GetViewFields()[0]->GetDisplayFormat(0));
    EXPECT_EQ(view->BuildHoverTip(at), expected);
    view->ShowHoverTip(at);
    EXPECT_TRUE(view->HoverTip()->IsVisible());
    EXPECT_EQ(view->HoverTip()->Text(), expected);
    // Over the volume sub-chart the tip names the volume.
    const double volume = view->GetDoc().GetViewFields()[1]->GetDisplay()->GetPoints().back()[150];
    EXPECT_NE(view->BuildHoverTip(PointOf(*view, 1, 150, volume)).find("\nVolume = "), std::string::npos);
    EXPECT_EQ(view->BuildHoverTip(QPoint(-5, -5)), "") << "no bar, no tip";
    QTest::mouseMove(view->GetPlot(), at + QPoint(3, 0));
    EXPECT_FALSE(view->HoverTip()->IsVisible()) << "moving the mouse hides the tip";
}

TEST_F(ChartTest, RangeDialogsSetTheShownDatesAndAFixedValueRange)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto& dates = view->GetDoc().GetDates();
    view->SetDialogRunner([&](QDialog& dialog) {
        auto* x = dynamic_cast<CSeriesChartXAxisDialog*>(&dialog);
        EXPECT_NE(x, nullptr);
        x->SetSelectedRange(DateTime(dates[10]), DateTime(dates[20]));
        x->Initialise();
        x->accept();
        return dialog.result();
    });
    ASSERT_TRUE(view->SelectDateRange());
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(9.5, 20.5));
    view->UndoLastScaling();
    EXPECT_NE(view->GetVisibleBars(), std::make_pair(9.5, 20.5)) << "the range dialog's change can be undone";

    view->SetDialogRunner([](QDialog& dialog) {
        auto* y = dynamic_cast<CSeriesChartYAxisDialog*>(&dialog);
        EXPECT_NE(y, nullptr);
        EXPECT_EQ(y->autoAdjust, 1) << "a new chart fits its values";
        y->Initialise();
        y->ChooseAutoAdjust(false);
        y->FromEdit()->setText("50");
        y->LeaveEdit(true);
        y->ToEdit()->setText("150");
        y->LeaveEdit(false);
        y->accept();
        return dialog.result();
    });
    ASSERT_TRUE(view->SelectValueRange(0));
    EXPECT_EQ(view->GetValueRange(0), std::make_pair(50.0, 150.0));
    view->ShowBars(0, 40);
    EXPECT_EQ(view->GetValueRange(0), std::make_pair(50.0, 150.0)) << "a constant range stays while scrolling";
    EXPECT_TRUE(view->GetValueAxisState(0).fixed);
    EXPECT_FALSE(view->GetValueAxisState(1).fixed) << "the volume sub-chart keeps fitting";
}

TEST_F(ChartTest, DisplayPropertiesRestyleTheFieldAndAddChangeFieldsReplacesThem)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    CViewField* bars = view->GetDoc().GetViewFields()[0];
    std::string title;
    view->SetDialogRunner([&](QDialog& dialog) {
        auto* sheet = dynamic_cast<CViewFieldSheet*>(&dialog);
        EXPECT_NE(sheet, nullptr);
        sheet->resize(420, 260);
        sheet->show();
        sheet->SetActivePage(0);
        sheet->ChartPage()->DisplayCombo()->setCurrentIndex(3); // high/low/close bars
        title = sheet->windowTitle().toStdString();
        // A picture of the chart with its sheet open, for a look by eye.
        QImage shot = view->grab().toImage();
        QPainter painter(&shot);
        painter.drawImage(QPoint(240, 120), sheet->grab().toImage());
        painter.end();
        EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-display-properties.png").string())));
        sheet->PressOk();
        return dialog.result();
    });
    ASSERT_TRUE(view->ChangeDisplayProperties(bars));
    EXPECT_EQ(title, "Change Display Properties: High/Low/Close Bars");
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"High/Low/Close Bars", "Volume"}));
    EXPECT_NE(bars->GetSettings().chartColor2, 0u);

    view->SetDialogRunner([&](QDialog& dialog) {
        auto* select = dynamic_cast<CViewSelectDialog*>(&dialog);
        EXPECT_NE(select, nullptr);
        EXPECT_TRUE(select->NewRadio()->isChecked()) << "an open chart changes its own fields";
        select->SetListMark(2); // Volume
        select->RemoveSelectedFields();
        select->AddValueField(FieldId("AAA.High"), kStartsSubchart, m_aaa, false);
        select->accept();
        return dialog.result();
    });
    ASSERT_TRUE(view->AddChangeFields());
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"High/Low/Close Bars", "High"}));
    EXPECT_EQ(view->GetSubchartCount(), 2);
}

TEST_F(ChartTest, PrintingGoesToThePrinterTheUserChose)
{
    AddWave(m_aaa, 120, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto pdf = m_dir / "printed.pdf";
    view->SetPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    view->PrintCommand();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_TRUE(m_dialogs.Boxes().empty());
}

TEST_F(ChartTest, ValueLabelsShowTheWindowsLastValuesOverTheRightAxis)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    m_app.settings["Chart Axis Right"] = "True";
    auto view = OpenChart(m_aaa);
    ASSERT_TRUE(view->IsAxisRight());
    view->ShowBars(99.5, 149.5);
    const double close149 = 100 + 20 * std::sin(149 / 40.0) + (149 % 7);
    const double close100 = 100 + 20 * std::sin(100 / 40.0) + (100 % 7);
    CSeriesChartDisplay* candles = view->GetDoc().GetViewFields()[0]->GetDisplay();
    const auto format = static_cast<std::uint32_t>(candles->GetStyle().format);
    QCPAxisRect* rect = view->GetPlot()->axisRect(0);
    QCPAxis* valueAxis = rect->axis(QCPAxis::atRight);
    ASSERT_TRUE(valueAxis->visible());
    EXPECT_FALSE(rect->axis(QCPAxis::atLeft)->visible());

    const QImage image = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
    const auto labels = view->GetValueLabels();
    ASSERT_EQ(labels.size(), 2u) << "one label per sub-chart (candles, volume)";
    QCPItemText* label = labels[0];
    EXPECT_EQ(label->text().toStdString(), " " + dialogs::FormatNumber(close149, format)) << "the window's last bar";
    const QPointF at = label->position->pixelPosition();
    const double x149 = rect->axis(QCPAxis::atBottom)->coordToPixel(149);
    EXPECT_NEAR(at.y(), valueAxis->coordToPixel(close149), 0.5) << "level with the close";
    EXPECT_GT(at.x(), x149) << "right of the last bar";
    EXPECT_LT(at.x(), x149 + 10);
    // Drawn over the axis on a white ground, with its text in it.
    const QRect box = QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition()).toRect();
    EXPECT_GT(box.right(), rect->right()) << "the label reaches over the value axis";
    for (QCPItemText* shown : labels)
        EXPECT_LE(shown->right->pixelPosition().x(), view->GetPlot()->width()) << "the axes keep room for the label";
    int white = 0, dark = 0;
    for (int y = box.top() + 1; y < box.bottom(); ++y)
        for (int x = box.left() + 1; x < box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            white += c == QColor(Qt::white);
            dark += c.lightness() < 128;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(dark, 0);

    // The value's own percent bit, and percent change from the window's first open.
    struct Case {
        std::uint32_t format;
        bool percentChange;
        double shown;
        std::uint32_t shownFormat;
    };
    const std::uint32_t percent = 0x80;
    const double open100 = close100 - 1;
    const double change = (close149 - open100) / open100;
    for (const Case& c :
         {Case{format, false, close149, format}, Case{format | percent, false, close149 * 0.01, format | percent},
          Case{format, true, change, format | percent}, Case{format | percent, true, change, format | percent}}) {
        candles->SetFormat(static_cast<std::int32_t>(c.format));
        candles->SetPercentChangeMode(c.percentChange);
        view->GetPlot()->replot();
        ASSERT_EQ(view->GetValueLabels().size(), 2u);
        EXPECT_EQ(view->GetValueLabels()[0]->text().toStdString(), " " + dialogs::FormatNumber(c.shown, c.shownFormat))
            << c.format << " " << c.percentChange;
    }
    candles->SetPercentChangeMode(false);

    view->SetAxisRight(false);
    EXPECT_TRUE(view->GetValueLabels().empty()) << "no label beside a left axis";
    EXPECT_TRUE(view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft)->visible());
    EXPECT_EQ(view->GetVisibleBars(), (std::pair<double, double>{99.5, 149.5})) << "the window stays";
}

TEST_F(ChartTest, PercentChangeAndAxisSideCommandsCarryTheirCheckMarks)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(99.5, 149.5);
    QMenu* menu = view->CommandMenu();
    const auto action = [menu](const char* text) {
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String(text))
                return a;
        ADD_FAILURE() << text;
        return static_cast<QAction*>(nullptr);
    };
    QAction* percent = action("Display Sub-chart as &Percent Change");
    QAction* right = action("Display Value Axis on &Right");
    QAction* log = action("Display Sub-chart in &Logarithmic Scale");
    ASSERT_TRUE(percent && right && log);
    CViewField* candles = view->GetDoc().GetViewFields()[0];
    CSeriesChartDisplay* volume = view->GetDoc().GetViewFields()[1]->GetDisplay();
    QCPAxis* valueAxis = view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft);
    const auto checks = [&] {
        emit menu->aboutToShow();
        return std::vector<bool>{percent->isChecked(), log->isChecked(), right->isChecked()};
    };
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    const auto [low, high] = view->GetValueRange(0);
    EXPECT_GT(low, 50.0) << "prices before the switch";

    // Logarithmic first: percent change takes it off, and the axis shows percent.
    log->trigger();
    ASSERT_EQ(valueAxis->scaleType(), QCPAxis::stLogarithmic);
    candles->GetDisplay()->SetFormat(0);
    percent->trigger();
    EXPECT_TRUE(candles->GetDisplay()->IsPercentChangeMode());
    EXPECT_FALSE(volume->IsPercentChangeMode()) << "the other sub-chart keeps its values";
    EXPECT_EQ(candles->GetDisplay()->GetStyle().format, candles->GetDisplayFormat(0)) << "the label's format again";
    EXPECT_TRUE(view->GetDoc().GetSubcharts().at(0).flags & CSubchartState::kPercentChange);
    EXPECT_EQ(valueAxis->scaleType(), QCPAxis::stLinear);
    const auto [pLow, pHigh] = view->GetValueRange(0);
    EXPECT_LT(pLow, 0.0);
    EXPECT_LT(pHigh, 50.0) << "percent from the window's first open";
    ASSERT_FALSE(valueAxis->tickVectorLabels().isEmpty());
    EXPECT_TRUE(valueAxis->tickVectorLabels().front().endsWith('%'));
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));

    // Logarithmic again switches percent change off; the command then turns it back on.
    log->trigger();
    EXPECT_FALSE(candles->GetDisplay()->IsPercentChangeMode());
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
    log->trigger();
    percent->trigger();
    percent->trigger();
    EXPECT_FALSE(candles->GetDisplay()->IsPercentChangeMode());
    EXPECT_FALSE(view->GetDoc().GetSubcharts().at(0).flags & CSubchartState::kPercentChange);
    EXPECT_NEAR(view->GetValueRange(0).first, low, 1e-9) << "prices again";
    EXPECT_EQ(valueAxis->scaleType(), QCPAxis::stLinear);
    // Each sub-chart has its own scale.
    view->ToggleLogScale(1);
    EXPECT_EQ(view->GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_TRUE(volume->IsLogScaleMode());
    EXPECT_EQ(valueAxis->scaleType(), QCPAxis::stLinear);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false})) << "the main chart's marks";
    view->ToggleLogScale(1);
    EXPECT_EQ(view->GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLinear);

    // The axis side goes to the setting and moves the axes; the window stays.
    right->trigger();
    EXPECT_TRUE(view->IsAxisRight());
    EXPECT_EQ(m_pool->GetSetting("Chart Axis Right", ""), "True");
    EXPECT_TRUE(view->GetPlot()->axisRect(0)->axis(QCPAxis::atRight)->visible());
    EXPECT_FALSE(view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft)->visible());
    EXPECT_EQ(view->GetVisibleBars(), (std::pair<double, double>{99.5, 149.5}));
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
    right->trigger();
    EXPECT_FALSE(view->IsAxisRight());
    EXPECT_EQ(m_pool->GetSetting("Chart Axis Right", ""), "False");
}

TEST_F(ChartTest, ValuesOfAMillionAndMoreShowDividedByAPowerOfAThousand)
{
    struct Case {
        double low, high;
        bool logarithmic;
        double divisor;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0, 2.5e6, false, 1e3}, Case{-2.5e9, 10, false, 1e6}, Case{0, 999999, false, 1},
                          Case{-1e6, 0, false, 1e3}, Case{1, 2.5e9, true, 1}, Case{0, inf, false, 1},
                          Case{std::nan(""), 5e6, false, 1}})
        EXPECT_EQ(CPixelColumnPlottable::ValueDivisor(c.low, c.high, c.logarithmic), c.divisor)
            << c.low << " " << c.high;

    AddBars(m_aaa, {"High", "Low", "Open", "Close", "Volume"}, 200, [](const std::string& c, int i) {
        const double close = 2.5e6 + 1000.0 * i;
        return c == "High"     ? close + 500
               : c == "Low"    ? close - 500
               : c == "Open"   ? close - 100
               : c == "Volume" ? 900.0
                               : close;
    });
    m_app.settings["Chart Axis Right"] = "True";
    auto view = OpenChart(m_aaa);
    view->ShowBars(99.5, 149.5);
    const QImage image = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
    const auto& texts = view->GetDivisorTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0]->visible());
    EXPECT_EQ(texts[0]->text().toStdString(), " x1000 ");
    EXPECT_FALSE(texts[1]->visible()) << "the volume stays undivided";
    QCPAxisRect* rect = view->GetPlot()->axisRect(0);
    EXPECT_EQ(texts[0]->position->pixelPosition(), QPointF(rect->right() - 1, rect->top() + 1));
    EXPECT_EQ(texts[0]->positionAlignment(), Qt::AlignTop | Qt::AlignRight);
    const QRect box = QRectF(texts[0]->topLeft->pixelPosition(), texts[0]->bottomRight->pixelPosition()).toRect();
    int yellow = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            yellow += image.pixelColor(x, y) == QColor(192, 192, 0);
    EXPECT_GT(yellow, 0) << "drawn in dark yellow";
    ASSERT_TRUE(image.save(QString::fromStdString((Artifacts() / "chart-value-divisor.png").string())));
    // The axis labels and the last value's label are divided too.
    QCPAxis* axis = rect->axis(QCPAxis::atRight);
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> tickLabels = axis->tickVectorLabels();
    ASSERT_FALSE(ticks.isEmpty());
    ASSERT_EQ(ticks.size(), tickLabels.size());
    for (int k = 0; k < ticks.size(); ++k)
        EXPECT_DOUBLE_EQ(tickLabels[k].toDouble() * 1000, ticks[k]) << tickLabels[k].toStdString();
    const auto format = static_cast<std::uint32_t>(view->GetDoc().GetViewFields()[0]->GetDisplay()->GetStyle().format);
    ASSERT_FALSE(view->GetValueLabels().empty());
    EXPECT_EQ(view->GetValueLabels()[0]->text().toStdString(), " " + dialogs::FormatNumber(2649.0, format));

    // On the left the text stands at the left edge; percent change needs no divisor.
    view->SetAxisRight(false);
    view->GetPlot()->replot();
    EXPECT_EQ(view->GetDivisorTexts()[0]->position->pixelPosition(),
              QPointF(view->GetPlot()->axisRect(0)->left() + 1, view->GetPlot()->axisRect(0)->top() + 1));
    EXPECT_EQ(view->GetDivisorTexts()[0]->positionAlignment(), Qt::AlignTop | Qt::AlignLeft);
    view->TogglePercentChange(0);
    EXPECT_FALSE(view->GetDivisorTexts()[0]->visible());
}

// A price series with a signal field: long at bar 10 (repeated at 11), short at bar 20.
class SignalChartTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        CUDBSeriesTable table(m_db, m_aaa, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        ASSERT_TRUE(table.AddFieldColumn("Sig", kFieldTypeSignal));
        m_signalId = portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Sig", .type = kFieldTypeSignal});
        AddBars(
            m_aaa, {"High", "Low", "Open", "Close", "Sig"}, 60,
            [](const std::string& c, int i) {
                if (c == "Sig")
                    return i == 10 || i == 11 ? 1.0 : i == 20 ? -1.0 : 0.0;
                return c == "High" ? 110.0 : c == "Low" ? 90.0 : c == "Open" ? 99.0 : 101.0;
            },
            DateTime(2023, 1, 2), 1.0);
    }
    // Candlesticks with the signal over them (or in a sub-chart of its own).
    std::unique_ptr<CSeriesChartView> OpenSignalChart(ViewFieldFlags signalFlags)
    {
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(m_aaa, 0);
        doc->AddPriceBarField(doc->GetViewFields(), m_aaa, kStyleCandlestick);
        doc->AddValueField(doc->GetViewFields(), m_signalId, signalFlags, m_aaa);
        auto view = std::make_unique<CSeriesChartView>(std::move(doc), m_dialogs);
        view->resize(900, 560);
        view->show();
        view->Reload();
        view->ShowBars(-0.5, 59.5);
        return view;
    }
    // Where the centre of a marker at a bar lies: below the low for long, above the high for short.
    // low and high: where the price's low and high (90 and 110) are drawn.
    static QPointF MarkerCentre(CSeriesChartView& view, long bar, bool up, double low = 90, double high = 110)
    {
        QCPAxisRect* rect = view.GetPlot()->axisRect(0);
        const double y = rect->axis(QCPAxis::atLeft)->coordToPixel(up ? low : high);
        return {rect->axis(QCPAxis::atBottom)->coordToPixel(static_cast<double>(bar)), up ? y + 10 : y - 10};
    }
    // Whether the plot shows the colour within two pixels of a marker's centre (inside its triangle).
    static bool ShowsMarker(CSeriesChartView& view, long bar, bool up, QColor colour, double low = 90,
                            double high = 110)
    {
        view.GetPlot()->replot();
        const QImage image = view.GetPlot()->toPixmap(view.GetPlot()->width(), view.GetPlot()->height()).toImage();
        const QPoint centre = MarkerCentre(view, bar, up, low, high).toPoint() + QPoint(0, up ? 2 : -2);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(centre + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    }
    // Picks a position of the display sheet's signal combo and presses OK.
    bool ChooseSignalDisplay(CSeriesChartView& view, CViewField* field, int position)
    {
        view.SetDialogRunner([&](QDialog& dialog) {
            auto* sheet = dynamic_cast<CViewFieldSheet*>(&dialog);
            EXPECT_NE(sheet, nullptr);
            sheet->SetActivePage(0);
            EXPECT_FALSE(sheet->ChartPage()->SignalCombo()->isHidden());
            sheet->ChartPage()->SignalCombo()->setCurrentIndex(position);
            sheet->PressOk();
            return dialog.result();
        });
        return view.ChangeDisplayProperties(field);
    }

    long m_signalId = 0;
    const QColor m_green{0, 255, 0};
    const QColor m_red{255, 0, 0};
};

TEST_F(SignalChartTest, SignalsOverPricesDrawMarkersByTheirDisplayMode)
{
    auto view = OpenSignalChart(kModeValue);
    CViewField* signal = view->GetDoc().GetViewFields()[1];
    ASSERT_EQ(signal->GetSettings().flags & kSignalDisplayMask, kSignalsFromDataStart)
        << "a loaded signal field shows new signals from the start of data";
    ASSERT_TRUE(signal->GetDisplay()->DrawsSignalMarkers());
    EXPECT_GT(view->GetValueRange(0).first, 50.0) << "markers do not stretch the price axis to the signal's values";
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green)) << "a new long";
    EXPECT_FALSE(ShowsMarker(*view, 11, true, m_green)) << "the repeated long";
    EXPECT_TRUE(ShowsMarker(*view, 20, false, m_red)) << "a new short";
    EXPECT_FALSE(ShowsMarker(*view, 15, true, m_green));
    EXPECT_EQ(view->FieldAt(MarkerCentre(*view, 20, false).toPoint()), signal) << "a marker is hit as its field";
    QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-signal-markers.png").string())));

    // A window from bar 11: the long of bar 10 is held from before it, or the window starts afresh.
    view->ShowBars(10.5, 59.5);
    EXPECT_FALSE(ShowsMarker(*view, 11, true, m_green));
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 1));
    EXPECT_EQ(signal->GetSettings().flags & kSignalDisplayMask, kSignalsFromWindowStart);
    EXPECT_TRUE(ShowsMarker(*view, 11, true, m_green)) << "new signals from the start of the window";

    view->ShowBars(-0.5, 59.5);
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 2));
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green));
    EXPECT_TRUE(ShowsMarker(*view, 11, true, m_green)) << "redundant signals are drawn too";

    // The value line: no markers, and the signal's values join the value range.
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 3));
    EXPECT_FALSE(signal->GetDisplay()->DrawsSignalMarkers());
    EXPECT_FALSE(ShowsMarker(*view, 10, true, m_green));
    EXPECT_LT(view->GetValueRange(0).first, 0.0);
    view->SetViewNameProvider([](const std::string&) { return std::optional<std::string>("Signals"); });
    ASSERT_TRUE(view->SaveChartView());
    const long viewId = portfoliorows::ScalarLong(*m_db, "SELECT [Data View ID] FROM [Data Views]", "[Name] = ?",
                                                  {foundation::DbValue(std::string("Signals"))});
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    ASSERT_TRUE(doc->RestoreView(viewId));
    CSeriesChartView reopened(std::move(doc), m_dialogs);
    reopened.resize(900, 560);
    reopened.Reload();
    CViewField* restored = reopened.GetDoc().GetViewFields()[1];
    EXPECT_EQ(restored->GetSettings().flags & kSignalDisplayMask, kSignalsAsValueLine)
        << "the value line stays a value line when the view is loaded again";
    EXPECT_FALSE(restored->GetDisplay()->DrawsSignalMarkers());
}

TEST_F(SignalChartTest, ASubchartOfSignalsKeepsTheSignalScale)
{
    auto view = OpenSignalChart(kModeValue | kStartsSubchart);
    ASSERT_EQ(view->GetSubchartCount(), 2);
    CViewField* signal = view->GetDoc().GetViewFields()[1];
    EXPECT_FALSE(signal->GetDisplay()->DrawsSignalMarkers()) << "alone in its sub-chart the signal is a line";
    EXPECT_EQ(view->GetValueRange(1), (std::pair<double, double>{-1.1, 1.1}));
    EXPECT_FALSE(ShowsMarker(*view, 10, true, m_green));
    view->ShowBars(29.5, 59.5); // no signal in this window: the scale stays
    EXPECT_EQ(view->GetValueRange(1), (std::pair<double, double>{-1.1, 1.1}));
    EXPECT_GT(view->GetValueRange(0).first, 50.0);
}

TEST_F(SignalChartTest, RangeMarkersStandAtTheSubsetsBars)
{
    const double day0 = DateTime(2023, 1, 2).Value();
    // Training 5..30, cross-validation 31..40, testing from 41 to a date between bars (no marker).
    const std::pair<double, double> subsets[3] = {{5, 30}, {31, 40}, {41, 50.5}};
    for (long k = 0; k < 3; ++k)
        portfoliorows::Insert(*m_db, "Field OptimizationRange",
                              {{"Field ID", foundation::DbValue(m_signalId)},
                               {"Subset", foundation::DbValue(k)},
                               {"Start Date", foundation::DbValue(day0 + subsets[k].first)},
                               {"End Date", foundation::DbValue(day0 + subsets[k].second)}});
    auto view = OpenSignalChart(kModeValue);
    const auto& doc = view->GetDoc();
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7)), 7);
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7), 3), 10) << "moved with the display shift";
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7.5)), -1);
    EXPECT_EQ(doc.BarOfDate(DateTime()), -1);

    auto* plottable = static_cast<CPixelColumnPlottable*>(view->GetPlot()->plottable(1));
    const auto shown = [&] {
        std::vector<std::pair<int, long>> result;
        for (const auto& m : plottable->GetVisibleRangeMarkers())
            result.emplace_back(m.kind, m.bar);
        return result;
    };
    EXPECT_EQ(shown(), (std::vector<std::pair<int, long>>{{0, 5}, {1, 31}, {2, 41}, {3, 30}, {4, 40}}));
    EXPECT_TRUE(static_cast<CPixelColumnPlottable*>(view->GetPlot()->plottable(0))->GetVisibleRangeMarkers().empty())
        << "the price field has no subsets";

    // The line crosses the plot in the field's colour over the candles; the start label stands
    // right of it, the end label left, on a ground that sets the colour off.
    QCPAxisRect* rect = view->GetPlot()->axisRect(0);
    view->GetPlot()->legend->setVisible(false); // it would lie over the first labels
    CSeriesChartDisplay* display = view->GetDoc().GetViewFields()[1]->GetDisplay();
    for (const auto& [colour, ground] : {std::pair{MakeColor(255, 255, 0), QColor(0x40, 0x40, 0x40)},
                                         std::pair{MakeColor(0, 0, 160), QColor(0xC0, 0xC0, 0xC0)}}) {
        display->SetLineColor(colour);
        view->GetPlot()->replot();
        const QImage image = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
        const QColor line(ColorRed(colour), ColorGreen(colour), ColorBlue(colour));
        for (const auto& m : plottable->GetVisibleRangeMarkers()) {
            const int x = static_cast<int>(m.x);
            for (int y : {rect->top() + rect->height() / 2, rect->bottom() - 2})
                EXPECT_EQ(image.pixelColor(x, y), line) << m.kind << " at " << y;
            // The label's ground: a band 4 to 14 pixels beside the line, below the plot's top.
            int right = 0, left = 0;
            for (int y = rect->top() + 2; y < rect->top() + 40; ++y)
                for (int d = 5; d < 12; ++d) {
                    right += image.pixelColor(x + d, y) == ground;
                    left += image.pixelColor(x - d, y) == ground;
                }
            EXPECT_GT(m.kind < 3 ? right : left, 100) << m.kind;
            EXPECT_LT(m.kind < 3 ? left : right, 20) << m.kind;
        }
    }

    view->GetPlot()->legend->setVisible(true);
    view->ShowBars(20.5, 59.5);
    EXPECT_EQ(shown(), (std::vector<std::pair<int, long>>{{1, 31}, {2, 41}, {3, 30}, {4, 40}}))
        << "markers outside the window are not drawn";
    QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-range-markers.png").string())));
}

TEST_F(SignalChartTest, MarkersFollowThePricesInAPercentChangeSubchart)
{
    auto view = OpenSignalChart(kModeValue);
    CViewField* signal = view->GetDoc().GetViewFields()[1];
    view->GetDoc().GetViewFields()[0]->GetDisplay()->SetPercentChangeMode(true); // the overlay follows
    view->ShowBars(-0.5, 59.5);
    // Percent change from the first open (99): the lows at -9.1 %, the highs at +11.1 %.
    const double low = (90.0 - 99.0) / 99.0 * 100, high = (110.0 - 99.0) / 99.0 * 100;
    const auto [lo, hi] = view->GetValueRange(0);
    EXPECT_LT(lo, low);
    EXPECT_GT(lo, low - 3);
    EXPECT_GT(hi, high);
    EXPECT_LT(hi, high + 3);
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green, low, high)) << "below the converted low";
    EXPECT_TRUE(ShowsMarker(*view, 20, false, m_red, low, high)) << "above the converted high";
    EXPECT_EQ(view->FieldAt(MarkerCentre(*view, 20, false, low, high).toPoint()), signal);
    const QStringList ticks = view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft)->tickVectorLabels();
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_TRUE(ticks.front().endsWith(QLatin1Char('%'))) << ticks.front().toStdString();
    QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-signal-percent-change.png").string())));

    view->GetDoc().GetViewFields()[0]->GetDisplay()->SetPercentChangeMode(false);
    view->ShowBars(-0.5, 59.5);
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green)) << "back at the prices";
    view->GetPlot()->replot();
    EXPECT_FALSE(
        view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft)->tickVectorLabels().front().endsWith(QLatin1Char('%')));
}

} // namespace

// A chart of a million one-minute bars, walked through as a user would: the default chart, the
// ranges and their axis labels, a rubber-band zoom and its undo, a moving average, the exports and
// the saved and most recent views. Pictures go to build/test-artifacts/million-bars-*.png. Run
// offscreen it is left out of the test list; CTest runs it under Xvfb (views_million_bars_under_xvfb).

#include "BuildDir.h"
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "foundation/numeric/MissingValue.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/ViewField.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace viewmodel;
using foundation::DateTime;

namespace {

// A million bars fill 2564 whole days of 390 and leave 40 over, so the series ends at 10:09 on
// Friday 1 November 2019, early in a trading day.
constexpr int kBars = 1000000;
constexpr int kBarsPerDay = 390; // 09:30 to 16:00

class MillionBarChart : public viewtest::ViewModelTest {
protected:
    void SetUp() override
    {
        ViewModelTest::SetUp();
        // The default fields depend on this setting, so it is written before a document is made.
        // With "0" the chart would open with a plain close line and the legend names expected in
        // the test would not match.
        m_app.settings["Chart Default Main"] = "1";
        m_id = AddPriceSeries("MINUTES", {"High", "Low", "Open", "Close", "Volume"}, foundation::kPeriodOneMinute);
        AddTradingMinutes();
    }
    // Bars of the trading hours of weekdays from Monday 4 January 2010 (about ten years), written
    // with one prepared statement in one transaction.
    void AddTradingMinutes()
    {
        const std::string sql = "INSERT INTO [" + CUDBSeriesTable::TableNameFor(m_id, 0) +
                                "] ([Date], [High], [Low], [Open], [Close], [Volume]) VALUES (?, ?, ?, ?, ?, ?)";
        m_db->BeginTrans("T");
        // One statement serves every row: its six places are bound anew for each bar, in the order
        // of the column list above. A change to that order has to be made in both places.
        auto insert = m_db->Connection()->Prepare(sql);
        double day = DateTime(2010, 1, 4).Value();
        int minute = 0;
        for (int i = 0; i < kBars; ++i) {
            // The close stays between about 67 and 134. The high and low lie 0.6 away and the open
            // 0.3, so each bar's open and close fall inside its own range.
            const double close = 100 + 30 * std::sin(i / 40000.0) + 3 * std::sin(i / 300.0) + (i % 13) * 0.1;
            // A date is a day number with the time as its fraction: minute 0 gives 570/1440, which
            // is 09:30, and minute 389 gives 959/1440, which is 15:59.
            insert->BindDouble(1, day + (9.5 * 60 + minute) / 1440.0);
            insert->BindDouble(2, close + 0.6);
            insert->BindDouble(3, close - 0.6);
            insert->BindDouble(4, close + ((i % 2) ? 0.3 : -0.3));
            insert->BindDouble(5, close);
            insert->BindDouble(6, 1000.0 + 300 * (i % 11) + 200 * std::sin(i / 5000.0));
            insert->Run();
            // Weekdays count from Sunday as 1, so 6 is Friday and the step of 3 lands on Monday.
            // The minute goes back to 0 for the new day's 09:30.
            if (++minute == kBarsPerDay) {
                minute = 0;
                // Friday's close is followed by Monday's open.
                day += DateTime(day).GetDayOfWeek() == 6 ? 3 : 1;
            }
        }
        // The statement is dropped before the commit, because SQLite does not commit while a
        // writing statement is still in progress.
        insert.reset();
        m_db->CommitTrans("T");
    }
    // Takes over the document and gives back a loaded, visible view. The size is set first, since
    // the drag positions and the exported pictures depend on it, and the wait lets the window
    // appear before a test draws or drags on it.
    std::unique_ptr<CSeriesChartView> Show(std::unique_ptr<CSeriesChartDoc> doc)
    {
        auto view = std::make_unique<CSeriesChartView>(std::move(doc), m_dialogs);
        view->resize(1200, 700);
        view->show();
        view->Reload();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    void Picture(CSeriesChartView& view, const std::string& name)
    {
        QApplication::processEvents();
        const auto dir = testsupport::BuildDir() / "test-artifacts";
        std::filesystem::create_directories(dir);
        const QImage shot = view.grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString((dir / ("million-bars-" + name + ".png")).string()))) << name;
    }
    // Left-button drag across the main chart, from a quarter to half of its width.
    static void RubberBand(CSeriesChartView& view)
    {
        QWidget* plot = view.GetPlot();
        const QRect area = view.GetPlot()->axisRect(0)->rect();
        const QPoint from(area.left() + area.width() / 4, area.center().y() - 40);
        const QPoint to(area.left() + area.width() / 2, area.center().y() + 40);
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        // The move is sent straight to the plot with no button as its cause but the left one held,
        // which is how Qt reports a drag. It arrives at once, so the release finds the rubber band
        // already stretched.
        QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    }

    dialogs::test::ScriptedDialogs m_dialogs;
    long m_id = 0;
};

TEST_F(MillionBarChart, CandlesVolumeRangesZoomAverageExportsAndViews)
{
    const std::vector<std::string> defaults{"Candlestick Chart", "Volume"};
    const std::vector<std::string> withAverage{"Candlestick Chart", "Close (MA 20)", "Volume"};
    std::pair<double, double> zoomedRange; // the window saved with the views
    {
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(m_id, 0);
        ASSERT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
        auto view = Show(std::move(doc));
        ASSERT_EQ(view->GetDoc().GetBarCount(), kBars);
        EXPECT_EQ(view->GetLegendNames(), defaults);
        EXPECT_EQ(view->GetSubchartCount(), 2) << "candles above, volume below";
        Picture(*view, "opened");

        view->DisplayAllData();
        const auto all = view->GetVisibleBars();
        // Bar i takes the space from i - 0.5 to i + 0.5, so bars 0 to 999999 fill the window from
        // -0.5 to 999999.5.
        EXPECT_DOUBLE_EQ(all.first, -0.5);
        EXPECT_DOUBLE_EQ(all.second, kBars - 0.5);
        // Two rows of date labels: the lower one names the years.
        const auto lowerRow = [](const std::string& label) {
            const auto lineEnd = label.find('\n');
            return lineEnd == std::string::npos ? std::string() : label.substr(lineEnd + 1);
        };
        int years = 0;
        for (const auto& label : view->GetAxisLabels())
            if (!lowerRow(label).empty()) {
                ++years;
                EXPECT_TRUE(lowerRow(label).size() == 4 && label[label.find('\n') + 1] == '2') << "year " << label;
            }
        // The bars touch ten calendar years, 2010 to 2019. Five is a lower bound that leaves the
        // axis free to label fewer of them.
        EXPECT_GE(years, 5);
        Picture(*view, "all-data");

        view->DisplayLastDay();
        const auto day = view->GetVisibleBars();
        // The window reaches 24 hours back from 10:09 on the Friday: about 350 bars of Thursday
        // and the 40 of the last day make 390, although that day itself is incomplete.
        EXPECT_NEAR(day.second - day.first, kBarsPerDay, 1) << "the last day's minutes";
        const auto hours = view->GetAxisLabels();
        ASSERT_GE(hours.size(), 2u);
        for (const auto& label : hours) {
            // The upper row holds the time. The colon is looked for third from the end, which fits
            // both "9:30" and "10:00".
            const std::string time = label.substr(0, label.find('\n'));
            EXPECT_TRUE(time.size() >= 4 && time[time.size() - 3] == ':') << "time label " << label;
        }
        EXPECT_FALSE(lowerRow(hours.front()).empty()) << "the day below its first bar";
        Picture(*view, "last-day");

        view->DisplayAllData();
        RubberBand(*view);
        zoomedRange = view->GetVisibleBars();
        // The drag runs from a quarter to half of the width, about bar 250000 to bar 500000. The
        // limits of 200000 and 550000 leave room for rounding to pixels.
        EXPECT_GT(zoomedRange.first, kBars * 0.2);
        EXPECT_LT(zoomedRange.second, kBars * 0.55);
        Picture(*view, "zoomed");
        ASSERT_TRUE(view->CanUndoScaling());
        view->UndoLastScaling();
        EXPECT_EQ(view->GetVisibleBars(), all);
        RubberBand(*view);
        zoomedRange = view->GetVisibleBars();

        auto& fields = view->GetDoc().GetViewFields();
        // The average is a copy of the candlestick field with a length of 20. Its colour is picked
        // before the insertion, and the reload then computes its points, which are read just
        // below.
        auto average = std::make_unique<CViewField>(*fields[0], 20);
        average->MutableSettings().chartColor = fields.PickUnusedColor(1);
        fields.Insert(1, std::move(average));
        view->Reload();
        EXPECT_EQ(view->GetLegendNames(), withAverage);
        const auto points = fields[1]->GetDisplay()->GetPoints();
        ASSERT_EQ(points.size(), 1u);
        ASSERT_EQ(points[0].size(), static_cast<std::size_t>(kBars));
        EXPECT_FALSE(foundation::IsMissing(points[0][kBars - 1]));
        // A reload keeps the window's first date and reaches to the last bar.
        const auto shown = view->GetVisibleBars();
        EXPECT_NEAR(shown.first, zoomedRange.first, 1);
        EXPECT_DOUBLE_EQ(shown.second, kBars - 0.5);
        zoomedRange = shown;
        Picture(*view, "average");

        for (const char* name : {"chart.jpg", "chart.bmp"}) {
            const auto path = (m_dir / name).string();
            ASSERT_TRUE(view->ExportImage(path)) << name;
            const QImage image(QString::fromStdString(path));
            EXPECT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), view->GetPlot()->size()) << name;
        }

        view->SetViewNameProvider([](const std::string&) -> std::optional<std::string> { return "Minutes"; });
        ASSERT_TRUE(view->SaveChartView());
        EXPECT_EQ(view->GetDoc().GetViewName(), "Minutes");
        // Closing is what writes the most recent view, so it has to come before the lookups by
        // name.
        view->close();
    }
    const long named = portfoliorows::ScalarLong(*m_db, "SELECT [Data View ID] FROM [Data Views]", "[Name] = ?",
                                                 {foundation::DbValue(std::string("Minutes"))});
    const long last = portfoliorows::ScalarLong(*m_db, "SELECT [Data View ID] FROM [Data Views]", "[Name] = ?",
                                                {foundation::DbValue(LastViewName)});
    ASSERT_GT(named, 0);
    ASSERT_GT(last, 0) << "closing stores the most recent view";

    for (const long viewId : {last, named}) {
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(m_id, 0);
        ASSERT_TRUE(doc->RestoreView(viewId));
        auto view = Show(std::move(doc));
        EXPECT_EQ(view->GetLegendNames(), withAverage) << viewId;
        EXPECT_EQ(view->GetSubchartCount(), 2) << viewId;
        const auto [first, lastBar] = view->GetVisibleBars();
        const double width = zoomedRange.second - zoomedRange.first;
        // The saved window runs from near bar 250000 to the end, about 750000 bars wide, so one
        // percent allows the restored width to differ by some 7500 bars.
        EXPECT_NEAR(lastBar - first, width, width * 0.01) << "the window's width is kept";
        EXPECT_DOUBLE_EQ(lastBar, kBars - 0.5) << "as a size back from the last bar";
        if (viewId == last)
            Picture(*view, "reopened");
    }
}

} // namespace

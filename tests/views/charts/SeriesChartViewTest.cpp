/*
 * Builds charts over small made-up series and checks what a user would see of them: ranges,
 * labels, colours, menus, stored views. ChartTest writes bars into the fixture's database, opens a
 * document on the series, hands it to a view and loads it; SignalChartTest adds a signal column on
 * top. Results are read back from the view, its document, the plot's axes and the pixels of a
 * drawn image. Dialogs, printers and name prompts are replaced by callbacks or queued answers,
 * which must be in place before the command that asks.
 */
#include "BuildDir.h"
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "database/common/ChangeFlags.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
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
#include <QScrollBar>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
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
        // Makes candlesticks the main field of a default chart. Tests that want the plain close
        // line write "0" before they call OpenChart, since the setting counts when the default
        // fields are added.
        m_app.settings["Chart Default Main"] = "1";
    }
    // Bars every `step` days from `start`: a gentle wave with a volume.
    void AddWave(long id, int count, const DateTime& start, double step)
    {
        AddBars(
            id, {"High", "Low", "Open", "Close", "Volume"}, count,
            [](const std::string& c, int i) {
                // The close stays between 80 and 126 and the high and low lie 2 away, so prices
                // run from 78 to 128. Tests rely on these bounds and repeat the formula to work
                // out single values.
                const double close = 100 + 20 * std::sin(i / 40.0) + (i % 7);
                if (c == "High")
                    return close + 2;
                if (c == "Low")
                    return close - 2;
                // The open lies 1 below the close on even bars and 1 above it on odd ones, so
                // rising and falling candles alternate. Bar 100, for example, opens 1 below its
                // close.
                if (c == "Open")
                    return close + ((i % 2) ? 1.0 : -1.0);
                // The volume climbs in steps of 300 from 1000 to 4000 and starts again every 11
                // bars, far from the prices and above zero, so it can also be drawn on a
                // logarithmic axis.
                if (c == "Volume")
                    return 1000.0 + 300 * (i % 11);
                return close;
            },
            start, step);
    }
    // Opens a series with its default fields in a loaded, visible view. The fixed size of 900 by
    // 560 matters to tests that look at pixels. A failed default chart is recorded with EXPECT, as
    // an ASSERT cannot be used in a function that returns a value.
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
    // The directory is made on each call because saving a QImage does not create missing
    // directories.
    static std::filesystem::path Artifacts()
    {
        const auto dir = testsupport::BuildDir() / "test-artifacts";
        std::filesystem::create_directories(dir);
        return dir;
    }

    // Stands in for the user's dialogs: it records titles and message boxes and gives back the
    // answers queued beforehand. As a fixture member it outlives the views that the test bodies
    // hold.
    dialogs::test::ScriptedDialogs m_dialogs;
};

TEST_F(ChartTest, DefaultChartShowsCandlesticksVolumeAndLegend)
{
    AddWave(m_aaa, 400, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Candlestick Chart", "Volume"}));
    EXPECT_EQ(view->windowTitle().toStdString(), "Chart of AAA Data History");
    EXPECT_EQ(view->GetSubchartCount(), 2);
    // The shares are thousandths of the height cut to whole numbers: two thirds give 666 and one
    // third 333.
    EXPECT_EQ(view->GetDoc().GetSubchartShares(), (std::vector<int>{666, 333})) << "the main chart twice the other";
    // The legend is a band above the first sub-chart, one row while its entries fit side by side.
    QCPLegend* legend = view->GetPlot()->legend;
    QCPAxisRect* main = view->GetPlot()->axisRect(0);
    EXPECT_LE(legend->outerRect().bottom(), main->outerRect().top());
    EXPECT_EQ(legend->rowCount(), 1);
    const int topWide = main->outerRect().top();
    // The legend is laid out when the plot is drawn, so each change of width is followed by a
    // replot before rows and positions are read. The view then goes back to 900 pixels for the
    // picture.
    view->resize(220, 560);
    view->GetPlot()->replot();
    EXPECT_EQ(legend->rowCount(), 2) << "a narrow chart stacks the entries";
    EXPECT_GT(main->outerRect().top(), topWide) << "the sub-charts start below the taller legend";
    view->resize(900, 560);
    view->GetPlot()->replot();
    EXPECT_EQ(view->GetDoc().GetBarCount(), 400);
    // Bar 399 ends at 399.5. The window begins after bar 0, because a new daily chart shows its
    // last stretch and not all 400 bars.
    const auto [first, last] = view->GetVisibleBars();
    EXPECT_NEAR(last, 399.5, 1e-9) << "a new chart ends at the last bar";
    EXPECT_GT(first, 0.0);
    const QImage shot = view->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-candles-volume.png").string())));

    // The setting changes while the first view is still open. A new document is made for the
    // check, since the fields of the first were chosen under the old value.
    m_app.settings["Chart Default Main"] = "0";
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    ASSERT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
    EXPECT_EQ(doc->GetViewFields()[0]->GetDisplayName(), "Close") << "setting 0: the close line only";

    // A series without a Close column has nothing to build the default chart from. The call
    // reports false and leaves the field list empty, with no lone volume field in it.
    const long empty = AddPriceSeries("NOCLOSE", {"Volume"});
    CSeriesChartDoc none(m_pool.get());
    none.OpenSeries(empty, 0);
    EXPECT_FALSE(none.AddDefaultFields(none.GetViewFields())) << "without Close the default chart is empty";
    EXPECT_TRUE(none.GetViewFields().empty());
}

// The date axis labels with the dates of their bars: the upper and the lower row.
struct DateAxisLabel {
    // The lower text is empty for a label of one row. The upper one can be empty too, as on a
    // daily chart at a month's first bar that begins no week.
    std::string upper, lower;
    DateTime date;
};
// Pairs each label's text with the date of the bar it stands at. A tick's position on the date
// axis is a bar number, so it serves as the index into the document's dates; at() throws if a tick
// lies outside the loaded bars. The ticks are taken from the lowest sub-chart.
std::vector<DateAxisLabel> DateAxisLabels(CSeriesChartView& view)
{
    const auto texts = view.GetAxisLabels();
    const auto ticks = view.GetPlot()->axisRect(view.GetSubchartCount() - 1)->axis(QCPAxis::atBottom)->tickVector();
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(ticks.size()));
    std::vector<DateAxisLabel> labels;
    // The loop stops at the shorter list, so a mismatch in the counts fails the expectation above
    // without reading past an end.
    for (std::size_t i = 0; i < texts.size() && i < static_cast<std::size_t>(ticks.size()); ++i) {
        // With no line break the position is npos, and substr(0, npos) gives the whole text as the
        // upper row.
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
    // The 11680 bars run from 09:00 on 1 January 2020 to 06:00 on 31 December 2023, so four
    // Januaries lie in view and four years are expected in the lower row.
    view->DisplayAllData();
    const auto all = DateAxisLabels(*view);
    ASSERT_FALSE(all.empty());
    std::vector<std::string> years;
    for (const auto& label : all) {
        EXPECT_EQ(label.upper, MonthName(label.date).substr(0, 1));
        EXPECT_EQ(label.date.GetDay(), 1) << "at the month's first bar";
        // The two conditions must agree: a label has a lower row exactly when its month is
        // January. This catches both a missing year and a year under another month.
        EXPECT_EQ(label.lower.empty(), label.date.GetMonth() != 1) << label.upper;
        if (!label.lower.empty()) {
            EXPECT_EQ(label.lower, std::to_string(label.date.GetYear()));
            years.push_back(label.lower);
        }
    }
    EXPECT_EQ(years, (std::vector<std::string>{"2020", "2021", "2022", "2023"}));

    // The last day: the hours above, the day's name below at its first bar and at midnight.
    view->DisplayLastDay();
    // From 06:00 on 30 December to 06:00 on 31 December there are nine bars: 6, 9, 12, 15, 18, 21,
    // 0, 3 and 6 o'clock.
    const auto [dayFirst, dayLast] = view->GetVisibleBars();
    EXPECT_NEAR(dayLast - dayFirst, 9, 1) << "the last 24 hours of three-hour bars";
    const auto hours = DateAxisLabels(*view);
    ASSERT_GE(hours.size(), 8u);
    // The days are collected in axis order. One name is due at the window's first bar and one at
    // midnight; a day repeated under each hour would make the list longer and fail.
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
    // The 150 bars shown run from 9 September 2023 to 5 February 2024. They hold 22 Sundays and
    // the first days of five months, so the lower bounds of 15 and 4 leave some labels free to
    // drop out.
    ASSERT_GE(weeks.size(), 15u);
    int months = 0;
    for (const auto& label : weeks) {
        // Either row may be blank, so each is checked by itself: a month often begins in the
        // middle of a week, and most weeks begin inside a month.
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
    // Bar 77 is the last one, 385 minutes after 09:30, at 15:55. Half hours from 9:30 to 15:30
    // make 13 possible labels, of which at least six must show.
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
        // The longest time, such as "15:30", takes five characters and the closing zero, so eight
        // are enough. The minutes get two digits and the hour none in front, as in "9:30".
        char text[8];
        std::snprintf(text, sizeof text, "%d:%02d", label.date.GetHour(), minute);
        EXPECT_EQ(label.upper, text);
    }
    const QImage shot = intraday->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-date-axis-intraday.png").string())));
    // The labels start just right of their bar, so even the first bar's date stays whole.
    QCPAxis* dates = intraday->GetPlot()->axisRect(1)->axis(QCPAxis::atBottom);
    // The pixel position of bar 0 is the dividing line for the count below: label ink is wanted to
    // its right and none to its left.
    const int first = static_cast<int>(dates->coordToPixel(0));
    // Counts dark pixels in a strip of columns below the plot. It begins 10 pixels under the axis
    // rectangle, so the axis line and the ticks near it are left out, and the left edge is held at
    // 0 because pixels outside an image cannot be read.
    const auto inked = [&](int from, int to) {
        int dark = 0;
        for (int y = dates->axisRect()->bottom() + 10; y < shot.height(); ++y)
            for (int x = std::max(0, from); x <= to; ++x)
                dark += shot.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    // The three pixels on each side of the bar are skipped, so that a tick at the bar itself does
    // not decide the result.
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
    // The drag goes from a quarter to half of the width, which is about bar 75 to bar 150 of 300.
    // Its end lies 20 pixels lower, so the band has a height as well.
    const QPoint from(area.left() + area.width() / 4, area.center().y());
    const QPoint to(area.left() + area.width() / 2, area.center().y() + 20);
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    // The event names no button as its cause but reports the left one as held, which is what makes
    // the move a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    const auto zoomed = view->GetVisibleBars();
    // The full window is -0.5 to 299.5, so the zoomed one must begin after 49.5 and end before
    // 199.5. Bars 75 and 150 fit with room for pixel rounding.
    EXPECT_GT(zoomed.first, before.first + 50);
    EXPECT_LT(zoomed.second, before.second - 100);
    ASSERT_TRUE(view->CanUndoScaling());
    view->UndoLastScaling();
    // The undo must bring back exactly the same two numbers, so the old range has to be stored and
    // not worked out again from pixels.
    EXPECT_EQ(view->GetVisibleBars(), before);

    // A click is no zoom.
    QTest::mouseClick(plot, Qt::LeftButton, {}, from);
    EXPECT_EQ(view->GetVisibleBars(), before);
}

TEST_F(ChartTest, CrosshairShowsTheBarsOwnDateAndValue)
{
    // Written before the chart opens, because the view works with the crosshair settings it has
    // read and not with the stored values of the moment.
    m_app.settings["Chart Line Vertical"] = "True";
    AddWave(m_aaa, 50, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(-0.5, 49.5);
    QCPAxis* keys = view->GetPlot()->axisRect(0)->axis(QCPAxis::atBottom);
    // Bar 10 of a daily series that starts on 2 January is 12 January, which is the date the
    // status text must begin with.
    const QPoint at(static_cast<int>(keys->coordToPixel(10)), view->GetPlot()->axisRect(0)->rect().center().y());
    QTest::mouseMove(view->GetPlot(), at);
    // The same position is sent a second time as a direct event. QTest::mouseMove alone may bring
    // no event when the pointer already stands there.
    QMouseEvent move(QEvent::MouseMove, at, view->GetPlot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->GetPlot(), &move);
    EXPECT_TRUE(view->IsCrosshairVisible());
    EXPECT_TRUE(view->GetStatusText().startsWith(QStringLiteral("01/12/2023"))) << view->GetStatusText().toStdString();
    EXPECT_TRUE(view->GetStatusText().contains(QStringLiteral("Candlestick Chart:")));
}

TEST_F(ChartTest, ARebuiltChartLabelsItsAxesAtOnce)
{
    AddWave(m_aaa, 400, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    // A reload makes the sub-charts anew and draws once: its ticks must fit the new sub-charts.
    view->Reload();
    QCPAxisRect* main = view->GetPlot()->axisRect(0);
    // Ticks are read with no further replot. Ticks left over from before the axes were made anew
    // would be too few or belong to other ranges.
    EXPECT_GE(main->axis(QCPAxis::atLeft)->tickVector().size(), 4) << "values between 80 and 130";
    EXPECT_GE(view->GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->tickVector().size(), 3);
    EXPECT_GE(view->GetPlot()->axisRect(1)->axis(QCPAxis::atBottom)->tickVector().size(), 5) << "the dates";
}

TEST_F(ChartTest, MovingAverageAddsItsLineAndLegendEntry)
{
    AddWave(m_aaa, 100, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    auto& fields = view->GetDoc().GetViewFields();
    // The colour is asked for before the average exists. Afterwards the average itself would use
    // it, and the same call would have to give a different one.
    const viewmodel::Color unused = fields.PickUnusedColor(1);
    const CViewField* added = view->AddMovingAverage(fields[0], 20);
    ASSERT_EQ(added, fields[1]) << "right after its field";
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Candlestick Chart", "Close (MA 20)", "Volume"}));
    EXPECT_EQ(fields[1]->GetSettings().chartColor, unused) << "the first colour no field used";
    const auto points = fields[1]->GetDisplay()->GetPoints();
    ASSERT_EQ(points.size(), 1u);
    // An average of 20 needs 20 closes. Bars 0 to 18 have at most 19 behind them and stay missing;
    // bar 19 is the first with a value.
    EXPECT_TRUE(foundation::IsMissing(points[0][18]));
    EXPECT_FALSE(foundation::IsMissing(points[0][19]));
}

// Three entries in two columns leave an empty cell in the legend's grid: laying it out again, at
// any width, passes over the empty cell.
TEST_F(ChartTest, ALegendWithAnEmptyCellIsLaidOutAgainAtAnyWidth)
{
    AddWave(m_aaa, 100, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->AddMovingAverage(view->GetDoc().GetViewFields()[0], 20);
    QCPLegend* legend = view->GetPlot()->legend;
    // The widths go down and up again, so the grid is rebuilt both from more columns to fewer and
    // from fewer to more. The last width equals the first and must give one row again.
    for (const int width : {900, 330, 220, 330, 900}) {
        view->resize(width, 560);
        view->GetPlot()->replot();
        EXPECT_GE(legend->rowCount(), 1) << width;
    }
    EXPECT_EQ(legend->rowCount(), 1) << "wide again: one row";
}

TEST_F(ChartTest, ExportsDecodeAtTheWindowSizeAndFailuresSaySo)
{
    AddWave(m_aaa, 120, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    for (const char* name : {"chart.jpg", "chart.bmp"}) {
        // The same export is asked for by two extensions. The file is then decoded again, so a
        // file that exists but holds no picture fails as well: a null image has size 0 by 0.
        const auto path = (m_dir / name).string();
        ASSERT_TRUE(view->ExportImage(path)) << name;
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.size(), view->GetPlot()->size()) << name;
    }
    // A failed export leaves what the file held, and the user is told.
    const auto old = m_dir / "old.gif";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the export is tried.
    std::ofstream(old) << "keep";
    EXPECT_FALSE(view->ExportImage(old.string())) << "only BMP and JPG";
    // The directory does not exist, so the writing itself must fail here, while the .gif above is
    // refused for its format.
    EXPECT_FALSE(view->ExportImage((m_dir / "missing" / "chart.jpg").string()));
    // Two failures give two messages. The successful exports before them add none, so the list
    // also shows that success is silent.
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Export Chart", "Export Chart"}));
    std::string held;
    std::ifstream(old) >> held;
    EXPECT_EQ(held, "keep");

    const auto pdf = (m_dir / "chart.pdf").string();
    ASSERT_TRUE(view->PrintToPdf(pdf));
    // Opened as binary so that the first four bytes are read as they are. A PDF file begins with
    // "%PDF", which shows that a document was written and not just an empty file.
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
        // The window is 100 bars wide and stops well before the last bar. This makes it possible
        // to see below what a stored view keeps: the width comes back, but the position does not.
        view->ShowBars(99.5, 199.5);
        // Each sub-chart's scaling and share go with the view.
        view->TogglePercentChange(0);
        view->ToggleLogScale(1);
        // The command menu brings its actions up to date in this signal, so it is sent by hand
        // before an action is triggered. The action is found by its exact text, with the ampersand
        // of its shortcut.
        emit view->CommandMenu()->aboutToShow(); // as the menu opens
        for (QAction* a : view->CommandMenu()->actions())
            if (a->text() == QLatin1String("Include Zer&o in Auto-Fit Range"))
                a->trigger(); // the context point (0, 0) lies in the main chart
        // The heights are turned into thousandths: 350 and 150 of 500 become the shares 700 and
        // 300 that are expected after the view is restored.
        view->GetDoc().StoreSubchartHeights({350, 150});
        // The chart has no name yet, so the proposal is empty. The return type is written out
        // because the lambda gives back a string where an optional is wanted.
        view->SetViewNameProvider([](const std::string& proposal) -> std::optional<std::string> {
            EXPECT_EQ(proposal, "");
            return std::string("Swing");
        });
        ASSERT_TRUE(view->SaveChartView());
        EXPECT_EQ(view->GetDoc().GetViewName(), "Swing");
        // Closing stores the chart once more under the reserved name of the most recent view. The
        // lookup must follow it, and the rest of the test restores that entry and not "Swing".
        view->close();
        lastId = portfoliorows::ScalarLong(*m_db, "SELECT [Data View ID] FROM [Data Views]", "[Name] = ?",
                                           {foundation::DbValue(LastViewName)});
    }
    ASSERT_GT(lastId, 0) << "closing stores the most recent view";
    // Reads the stored flags directly, one row per sub-chart by its order. The main chart must
    // hold percent change and zero together in one word, the volume just the logarithmic bit.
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
    // The saved window 99.5 to 199.5 returns as about 299.5 to 399.5, so the 100 bars now end at
    // the last bar.
    EXPECT_NEAR(last - first, 100, 2) << "the window's width is kept";
    EXPECT_NEAR(last, 399.5, 1e-9) << "as a size back from the last bar";
    const CSeriesChartDoc& restored = reopened.GetDoc();
    // The crossed checks matter: each sub-chart has one scaling on and the other off, so flags
    // applied to the wrong sub-chart would show.
    EXPECT_TRUE(restored.IsPercentChange(0));
    EXPECT_FALSE(restored.IsLogScale(0));
    EXPECT_TRUE(restored.IsLogScale(1));
    EXPECT_FALSE(restored.IsPercentChange(1));
    // The scaling must arrive in three places: the document's flags, the field's display and the
    // plot's axis.
    EXPECT_TRUE(restored.GetViewFields()[1]->GetDisplay()->IsLogScaleMode());
    EXPECT_EQ(reopened.GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_TRUE(reopened.GetValueAxisState(0).includeZero);
    EXPECT_FALSE(reopened.GetValueAxisState(1).includeZero);
    EXPECT_EQ(restored.GetSubchartShares(), (std::vector<int>{700, 300}));
    EXPECT_EQ(reopened.GetSubchartLayout()->rowStretchFactors(), (QList<double>{700, 300}));
}

TEST_F(ChartTest, StreamedBarsMoveAnOpenChart)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto before = view->GetVisibleBars();
    AddWave(m_aaa, 0, DateTime(2023, 1, 2), 1.0);
    // Three rows are added behind the 200 stored ones, with their dates going on from day 200. The
    // open chart knows nothing of them until a notice arrives.
    AddBars(
        m_aaa, {"High", "Low", "Open", "Close", "Volume"}, 3, [](const std::string&, int i) { return 90.0 + i; },
        DateTime(2023, 1, 2) + 200.0, 1.0);
    view->GetDoc().OnSeriesChanged({.dataId = m_aaa, .flags = kChangeValues});
    // A notice for a series the chart does not show. It comes before the pending work is done, so
    // it must neither cancel the first notice nor add bars.
    view->GetDoc().OnSeriesChanged({.dataId = m_bbb + 1000, .flags = kChangeValues});
    // The notices just mark what has changed; the reading happens in this call, so the bar count
    // is checked after it.
    view->ApplyPendingUpdates();
    EXPECT_EQ(view->GetDoc().GetBarCount(), 203);
    // The window ended at the last bar, so it moves along by the three new bars, from 199.5 to
    // 202.5.
    EXPECT_NEAR(view->GetVisibleBars().second, before.second + 3, 1e-9);
}

TEST_F(ChartTest, StreamingTicksMoveTheBarAfterTheLastStoredOne)
{
    AddWave(m_aaa, 50, DateTime(2024, 3, 4, 9, 30, 0), 1.0 / 1440);
    auto view = OpenChart(m_aaa);
    CStreamBar building;
    // The stored bars are the 50 minutes from 09:30 to 10:19. The bar being built is for 10:20,
    // the next minute, and takes index 50.
    building.date = DateTime(2024, 3, 4, 10, 20, 0);
    building.open = 101, building.high = 104, building.low = 99, building.close = 103, building.volume = 777;
    long asked = 0;
    // The view fetches the bar through this callback when a tick arrives. The source notes the
    // series it was asked for and copies whatever the building bar holds at that moment, so the
    // test can change it between ticks.
    view->SetStreamingBarSource([&](long id, CStreamBar& bar) {
        asked = id;
        bar = building;
        return true;
    });
    CSeriesChartDoc& doc = view->GetDoc();
    // The points are fetched anew at each use, because a tick changes them and an earlier copy
    // would show the old values.
    const auto candles = [&] { return doc.GetViewFields()[0]->GetDisplay()->GetPoints(); };
    const auto volume = [&] { return doc.GetViewFields()[1]->GetDisplay()->GetPoints(); };
    EXPECT_TRUE(doc.ShowsStreamedPrices(m_aaa));
    EXPECT_FALSE(doc.ShowsStreamedPrices(m_bbb));
    view->OnStreamingTick(m_bbb);
    EXPECT_EQ(asked, 0) << "a tick of a series the chart does not show asks for nothing";
    EXPECT_EQ(doc.GetBarCount(), 50);

    view->OnStreamingTick(m_aaa);
    EXPECT_EQ(asked, m_aaa);
    ASSERT_EQ(doc.GetBarCount(), 51) << "the bar being built follows the stored ones";
    // The bar being built counts as a bar of the chart but not as a loaded row: 51 against 50.
    EXPECT_EQ(doc.GetRowsLoaded(), 50);
    EXPECT_EQ(doc.GetDates()[50], building.date.Value());
    ASSERT_EQ(candles().size(), 4u);
    EXPECT_EQ((std::vector<double>{candles()[0][50], candles()[1][50], candles()[2][50], candles()[3][50]}),
              (std::vector<double>{104, 99, 101, 103}))
        << "by caption: High, Low, Open, Close";
    EXPECT_EQ(volume()[0][50], 777);
    EXPECT_NEAR(view->GetVisibleBars().second, 50.5, 1e-9) << "a window at the end follows";

    // The next tick changes the same bar.
    building.close = 100.5, building.high = 105;
    // The date is the same as before, so the values of index 50 are replaced and no bar is added.
    // With a second bar the count would be 52.
    view->OnStreamingTick(m_aaa);
    EXPECT_EQ(doc.GetBarCount(), 51);
    EXPECT_EQ(candles()[3][50], 100.5);
    EXPECT_EQ(candles()[0][50], 105);

    // No bar being built: nothing changes.
    building.date = DateTime(0.0);
    building.close = 1;
    // A zero date means that no bar is being built, even though the source still returns true. The
    // close of 1 set just above must therefore not reach the chart.
    view->OnStreamingTick(m_aaa);
    EXPECT_EQ(candles()[3][50], 100.5);
}

TEST_F(ChartTest, ChangedValuesAreReadAgainFromTheirDateOnly)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    CSeriesChartDoc& doc = view->GetDoc();
    // Row 3 of the candlestick points is the close; the rows stand in the order High, Low, Open,
    // Close.
    const auto closes = [&] { return doc.GetViewFields()[0]->GetDisplay()->GetPoints()[3]; };
    const std::vector<double> before = closes();
    // Row 10 changes unannounced, rows from 150 on with a notice from their date.
    const std::string table = "[" + CUDBSeriesTable::TableNameFor(m_aaa, 0) + "]";
    // All 200 rows change in the database at once, behind the chart's back. Which values the chart
    // then shows tells exactly which rows it has read again.
    m_db->Execute("UPDATE " + table + " SET [Close] = [Close] + 1000", {});
    // The notice carries the date of bar 150, so bars 0 to 149 must keep the old closes and bars
    // 150 to 199 take the new ones.
    doc.OnFieldChangeNotice(FieldId("AAA.Close"), database::kChangeFieldValues, DateTime(doc.GetDates()[150]));
    EXPECT_EQ(view->ApplyPendingUpdates(), ChartUpdateResult::kReloaded);
    const std::vector<double> after = closes();
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after[10], before[10]) << "bars before the change are not read again";
    EXPECT_EQ(after[149], before[149]);
    EXPECT_EQ(after[150], before[150] + 1000);
    EXPECT_EQ(after[199], before[199] + 1000);
    EXPECT_EQ(doc.GetBarCount(), 200);
    // The work was used up by the first call. A second call with no notice in between has nothing
    // to do.
    EXPECT_EQ(view->ApplyPendingUpdates(), ChartUpdateResult::kNone);

    // A series notice reads everything again.
    doc.OnSeriesChanged({.dataId = m_aaa, .flags = kChangeValues});
    view->ApplyPendingUpdates();
    EXPECT_EQ(closes()[10], before[10] + 1000);
}

// Which notice bits make the chart load a shown field again, read its changed values, or leave it.
// Several bits carry two meanings among their raisers; the chart's reaction is the one named.
TEST_F(ChartTest, NoticeBitsReloadAFieldOrReadItFromTheirDate)
{
    AddWave(m_aaa, 30, DateTime(2024, 1, 2), 1.0);
    // kChanged: the field is read again from the first changed date (a series: from its new dates).
    enum Reaction { kNothing, kChanged, kReload };
    // One row per notice bit. The same loop serves field notices and series notices; the first
    // member decides which of the two functions is called.
    struct Case {
        bool field; // a field notice, or a notice about the chart's series
        unsigned flags;
        Reaction reaction;
    };
    const Case cases[] = {
        {true, database::kChangeFieldDeleted, kReload},
        {true, database::kChangeFieldRenamed, kReload},
        {true, database::kChangeFieldEdited, kReload},
        {true, database::kChangeFieldFormat, kReload},
        {true, database::kChangeFieldValues, kChanged},
        {true, database::kChangeFieldAdded, kNothing},
        {true, database::kChangeAnalysisReady, kNothing},
        {true, database::kChangeProcessingSuperseded, kNothing},
        {true, database::kChangePriorityFlags, kNothing},
        {true, database::kChangeFieldOptimized, kNothing},
        {false, kChangeRemoved, kReload},
        {false, kChangeRenamed, kReload},
        {false, kChangeRowsDeleted, kReload},
        {false, kChangeValues, kChanged},
        {false, kChangeCreated, kNothing},
        {false, kChangeImported, kNothing},
        {false, kChangeStreaming, kNothing},
        {false, kChangeSettings, kNothing},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that a mark left by one notice cannot pass for the
        // reaction to the next.
        CSeriesChartDoc doc(m_pool.get());
        doc.OpenSeries(m_aaa, 0);
        CViewField* close = doc.AddValueField(doc.GetViewFields(), FieldId("AAA.Close"), kModeValue, m_aaa);
        // The field has to be loaded first. Before that a reload may be pending anyway, and the
        // two assertions below make sure both marks start out clear.
        ASSERT_TRUE(doc.LoadData());
        ASSERT_FALSE(close->IsReloadPending());
        ASSERT_FALSE(close->IsDataChanged());
        if (c.field)
            doc.OnFieldChangeNotice(FieldId("AAA.Close"), c.flags, DateTime(doc.GetDates()[20]));
        else
            doc.OnSeriesChanged({.dataId = m_aaa, .flags = c.flags});
        // Both marks are compared in every case, so the reactions exclude each other: a deleted
        // field must be marked for reloading and not as changed, and an ignored bit must set
        // neither.
        EXPECT_EQ(close->IsReloadPending(), c.reaction == kReload) << c.field << std::hex << " 0x" << c.flags;
        EXPECT_EQ(close->IsDataChanged(), c.reaction == kChanged) << c.field << std::hex << " 0x" << c.flags;
    }
}

TEST_F(ChartTest, ShiftedValuesReachPastTheLastBarOnTheExchangesNextDates)
{
    AddWave(m_aaa, 30, DateTime(2024, 1, 2), 1.0);
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    CViewField* close = doc->AddValueField(doc->GetViewFields(), FieldId("AAA.Close"), kModeValue, m_aaa);
    // The shift is set before the data is loaded, since it decides how many bars the document
    // needs: 30 rows and 3 more give 33.
    close->MutableSettings().indexOffset = 3;
    ASSERT_TRUE(doc->LoadData());
    EXPECT_EQ(doc->GetRowsLoaded(), 30);
    ASSERT_EQ(doc->GetBarCount(), 33);
    const auto& dates = doc->GetDates();
    for (std::size_t i = 30; i < 33; ++i)
        EXPECT_GT(dates[i], dates[i - 1]) << i;
    // The added dates come from the exchange's calendar and not from adding a day, so the first of
    // them must equal the period that follows the last stored date.
    EXPECT_EQ(dates[30], doc->GetExchange().GetNextPeriodDate(DateTime(dates[29]), doc->GetPeriodFlags()).Value());
    const auto points = close->GetDisplay()->GetPoints();
    ASSERT_EQ(points[0].size(), 33u);
    // Each value stands three bars later. Bars 0 to 2 have none, and the close of row 29 stands at
    // bar 32.
    EXPECT_TRUE(foundation::IsMissing(points[0][2]));
    EXPECT_FALSE(foundation::IsMissing(points[0][32])) << "the last close stands three bars after the last date";
}

TEST_F(ChartTest, KeysScrollWithinTheLoadedBarsAndCommandsAskForTheirFiles)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(49.5, 99.5);
    // The rows form one sequence: every key starts from the window that the key before it left.
    // Left after Home and Right after End must change nothing, and the width stays 50 bars
    // throughout.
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
    // The answer for the file dialog is queued before the command runs, since the command asks for
    // it at once.
    m_dialogs.QueueChoice(path);
    view->ExportImageCommand("bmp");
    EXPECT_TRUE(std::filesystem::exists(path));
    int asked = 0;
    // The comma expression counts the call and then returns false, which stands for a cancelled
    // printer dialog.
    view->SetPrinterChooser([&](QPrinter&) { return ++asked, false; });
    view->PrintCommand(); // cancelled: nothing written, nothing told
    EXPECT_EQ(asked, 1) << "printing asks for a printer";
    // The one title belongs to the export's file dialog. The cancelled print adds no message.
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Export Chart"}));
    EXPECT_GE(view->CommandMenu()->actions().size(), 9);
}

TEST_F(ChartTest, LogarithmicScaleSkipsZeroAndNegativeValues)
{
    auto display = std::make_shared<CSeriesChartDisplay>();
    display->SetPoints({{0.0, -3.0, 5.0, foundation::kMissingValue, 10.0}}, "X");
    QCustomPlot plot;
    // The plot takes ownership of a plottable made on its axes, so there is no delete. The display
    // is shared with it and stays alive through the shared pointer.
    auto* p = new CPixelColumnPlottable(plot.xAxis, plot.yAxis, display);
    bool found = false;
    // For positive values the 0, the -3 and the missing value drop out, leaving 5 to 10. For both
    // signs, below, the -3 counts again but the missing value still does not.
    const QCPRange positive = p->getValueRange(found, QCP::sdPositive, QCPRange(-0.5, 4.5));
    EXPECT_TRUE(found);
    EXPECT_EQ(positive.lower, 5.0);
    EXPECT_EQ(positive.upper, 10.0);
    const QCPRange all = p->getValueRange(found, QCP::sdBoth, QCPRange(-0.5, 4.5));
    EXPECT_EQ(all.lower, -3.0);
    // The axis is made logarithmic and given a range above zero before drawing, since a logarithm
    // has no place for zero or less. The values 0 and -3 are still in the data when the picture is
    // made.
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
    // Works for a linear or logarithmic axis alike, as the axis itself converts. The value must be
    // in the axis's own units, so percent when the sub-chart shows percent change. Fractions of a
    // pixel are cut off.
    auto* rect = view.GetPlot()->axisRects().at(subchart);
    return QPoint(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(bar)),
                  static_cast<int>(rect->axis(QCPAxis::atLeft)->coordToPixel(value)));
}

TEST_F(ChartTest, AFittedRangeAcrossZeroOfComparableSidesIsCentredOnZero)
{
    struct Case {
        double low, high;
        bool symmetric;
    };
    // The larger side is 12, 6, 2.5 and 10 times the smaller. Sides up to 6 times apart are
    // centred here, those 10 times apart and more are not.
    for (const Case& c : {Case{-50, 600, false}, Case{-50, 300, true}, Case{-50, 20, true}, Case{-50, 5, false}}) {
        const long id = AddPriceSeries("Z" + std::to_string(static_cast<int>(c.high)), {"Close"});
        // The values jump between low and high on every bar, so both extremes are in view wherever
        // the window lies. The series is named after its high, which differs in each case.
        AddBars(id, {"Close"}, 20, [&](const std::string&, int i) { return i % 2 ? c.high : c.low; });
        auto view = OpenChart(id);
        view->DisplayAllData();
        const auto [low, high] = view->GetValueRange(0);
        const double magnitude = std::max(-c.low, c.high);
        if (c.symmetric) {
            EXPECT_DOUBLE_EQ(low, -high) << c.low << " .. " << c.high;
            // With 300 as the larger side the top must lie near 330, give or take 33, and the
            // bottom at the same distance below zero.
            EXPECT_NEAR(high, magnitude * 1.1, magnitude * 0.11) << "the larger side with a margin";
        } else {
            // For -50 to 600 the ends add up to about 550, which is below 600. The two checks
            // after it make sure the range still goes beyond the values on both sides.
            EXPECT_LT(std::fabs(low + high), magnitude) << c.low << " .. " << c.high << " keeps its sides";
            EXPECT_LT(low, c.low);
            EXPECT_GT(high, c.high);
        }
        if (c.symmetric) {
            view->TogglePercentChange(0);
            const auto [pLow, pHigh] = view->GetValueRange(0);
            // The same data shown as percent change must lose the centring, so the two ends no
            // longer cancel out.
            EXPECT_GT(std::fabs(pLow + pHigh), 1.0) << "a percent change is fitted as it is";
        }
    }
}

TEST_F(ChartTest, HighLowCloseBarsAndAreaSplitAtTheClose)
{
    AddBars(m_bbb, {"High", "Low", "Close"}, 300, [](const std::string& c, int i) {
        const double close = 100 + 15 * std::sin(i / 25.0) + (i % 5);
        return c == "High" ? close + 3 + (i % 3) : c == "Low" ? close - 4 : close;
    });
    // Bars and area share their data and colours, so one set of checks does for both styles. Each
    // gets a document and view of its own.
    for (const ViewFieldFlags style : {kStyleHlcBars, kStyleHlcArea}) {
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(m_bbb, 0);
        CViewField* field = doc->AddPriceBarField(doc->GetViewFields(), m_bbb, style);
        auto view = std::make_unique<CSeriesChartView>(std::move(doc), m_dialogs);
        view->resize(900, 560);
        view->show();
        view->Reload();
        // Eighty bars in a window of 900 pixels leave each one several pixels wide, so a single
        // pixel at its middle is sure to hit its fill.
        view->ShowBars(219.5, 299.5);
        const CSeriesChartDisplay::Style colours = field->GetDisplay()->GetStyle();
        // The picture is drawn at the plot's own size, so positions worked out from the axes point
        // at the same spots in the image.
        const QImage shot = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
        const auto points = field->GetDisplay()->GetPoints();
        ASSERT_EQ(points.size(), 3u);
        const auto colourAt = [&](int bar, double value) {
            const QColor c = shot.pixelColor(PointOf(*view, 0, bar, value));
            return MakeColor(c.red(), c.green(), c.blue());
        };
        for (const std::size_t bar : {230u, 260u, 290u}) {
            const double high = points[0][bar], low = points[1][bar], close = points[2][bar];
            // The two points lie halfway between close and low and halfway between close and high,
            // as far from the edges as possible. The part below the close has the first fill
            // colour, the part above it the second.
            EXPECT_EQ(colourAt(static_cast<int>(bar), (close + low) / 2), colours.fillColors[0]) << bar;
            EXPECT_EQ(colourAt(static_cast<int>(bar), (close + high) / 2), colours.fillColors[1]) << bar;
        }
        const std::string name = style == kStyleHlcBars ? "chart-hlc-bars.png" : "chart-hlc-area.png";
        ASSERT_TRUE(shot.save(QString::fromStdString((Artifacts() / name).string())));
    }
}

TEST_F(ChartTest, HoverTipShowsTheBarsDateAndTheFieldsValues)
{
    m_app.settings["Chart Default Main"] = "0";
    // A user who writes the day first reads the bar's date so.
    m_app.dateFormat = "%d.%m.%Y";
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto points = view->GetDoc().GetViewFields()[0]->GetDisplay()->GetPoints();
    // The last row of points is taken. For a line it is the one row there is, and for candlesticks
    // it would be the close.
    const double close = points.back()[150];
    const QPoint at = PointOf(*view, 0, 150, close);
    // The expected text is built from the document's own date and the field's own number format,
    // so the check holds for any rounding that format brings.
    const std::string expected =
        "Data for " + DateTime(view->GetDoc().GetDates()[150]).Format("%d.%m.%Y") +
        "\nClose = " + dialogs::FormatNumber(close, view->GetDoc().GetViewFields()[0]->GetDisplayFormat(0));
    EXPECT_EQ(view->BuildHoverTip(at), expected);
    view->ShowHoverTip(at);
    EXPECT_TRUE(view->HoverTip()->IsVisible());
    EXPECT_EQ(view->HoverTip()->Text(), expected);
    // Over the volume sub-chart the tip names the volume.
    const double volume = view->GetDoc().GetViewFields()[1]->GetDisplay()->GetPoints().back()[150];
    EXPECT_NE(view->BuildHoverTip(PointOf(*view, 1, 150, volume)).find("\nVolume = "), std::string::npos);
    EXPECT_EQ(view->BuildHoverTip(QPoint(-5, -5)), "") << "no bar, no tip";
    const QRect plot = view->GetPlot()->axisRect(0)->rect();
    // The same bar, but one pixel above the bottom of the plot, far below the close line. Having a
    // bar under the pointer is not enough for a tip.
    EXPECT_EQ(view->BuildHoverTip(QPoint(at.x(), plot.bottom() - 1)), "") << "no field's data under the pointer";
    // Moved twice: a pointer already at the end point (a repeated run) sends no move.
    QTest::mouseMove(view->GetPlot(), at);
    QTest::mouseMove(view->GetPlot(), at + QPoint(3, 0));
    EXPECT_FALSE(view->HoverTip()->IsVisible()) << "moving the mouse hides the tip";
}

TEST_F(ChartTest, RangeDialogsSetTheShownDatesAndAFixedValueRange)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const auto& dates = view->GetDoc().GetDates();
    // The runner takes the place of showing the dialog and waiting for the user. It fills in the
    // dialog, accepts it and returns the result, from which the view decides whether to apply
    // anything.
    view->SetDialogRunner([&](QDialog& dialog) {
        auto* x = dynamic_cast<CSeriesChartXAxisDialog*>(&dialog);
        EXPECT_NE(x, nullptr);
        // Bars 10 to 20 are chosen. The window takes them in whole, so it runs from 9.5 to 20.5.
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
        // The automatic fit is switched off before the limits are typed. Each LeaveEdit call
        // follows its own text, as when the user tabs out of the edit: true for the lower limit,
        // false for the upper one.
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
    // The closes of bars 0 to 40 would give a fitted axis another range. That 50 to 150 is still
    // there shows the range is held and not just set once.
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
        // The painter has to finish before the image is saved, as it is still drawing on that
        // image until then.
        painter.end();
        EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-display-properties.png").string())));
        sheet->PressOk();
        return dialog.result();
    });
    ASSERT_TRUE(view->ChangeDisplayProperties(bars));
    EXPECT_EQ(title, "Change Display Properties: High/Low/Close Bars");
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"High/Low/Close Bars", "Volume"}));
    // The second colour is needed for the two parts of a high/low/close bar; the change of style
    // must have filled it in.
    EXPECT_NE(bars->GetSettings().chartColor2, 0u);

    view->SetDialogRunner([&](QDialog& dialog) {
        auto* select = dynamic_cast<CViewSelectDialog*>(&dialog);
        EXPECT_NE(select, nullptr);
        EXPECT_TRUE(select->NewRadio()->isChecked()) << "an open chart changes its own fields";
        // The list is marked before the removal, since the removal acts on the marked entries. The
        // new field starts a sub-chart, so the count stays at two: the volume's goes and the one
        // of the high comes.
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
    // The chooser turns the printer into a PDF writer with a file of the test's own and returns
    // true, so printing goes ahead without a real printer.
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
    // A successful print tells the user nothing.
    EXPECT_TRUE(m_dialogs.Boxes().empty());
}

TEST_F(ChartTest, ValueLabelsShowTheWindowsLastValuesOverTheRightAxis)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    m_app.settings["Chart Axis Right"] = "True";
    auto view = OpenChart(m_aaa);
    ASSERT_TRUE(view->IsAxisRight());
    view->ShowBars(99.5, 149.5);
    // The window ends at bar 149 with a close of about 90.98 and begins at bar 100 with a close of
    // about 113.97. Both are worked out from the wave's formula and not read from the chart.
    const double close149 = 100 + 20 * std::sin(149 / 40.0) + (149 % 7);
    const double close100 = 100 + 20 * std::sin(100 / 40.0) + (100 % 7);
    CSeriesChartDisplay* candles = view->GetDoc().GetViewFields()[0]->GetDisplay();
    const auto format = static_cast<std::uint32_t>(candles->GetStyle().format);
    QCPAxisRect* rect = view->GetPlot()->axisRect(0);
    QCPAxis* valueAxis = rect->axis(QCPAxis::atRight);
    ASSERT_TRUE(valueAxis->visible());
    EXPECT_FALSE(rect->axis(QCPAxis::atLeft)->visible());

    // The picture and the label positions must belong to the same layout, because the pixels
    // inside the label's box are searched further down.
    const QImage image = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
    const auto labels = view->GetValueLabels();
    ASSERT_EQ(labels.size(), 2u) << "one label per sub-chart (candles, volume)";
    QCPItemText* label = labels[0];
    EXPECT_EQ(label->text().toStdString(), " " + dialogs::FormatNumber(close149, format)) << "the window's last bar";
    const QPointF at = label->position->pixelPosition();
    const double x149 = rect->axis(QCPAxis::atBottom)->coordToPixel(149);
    // The label sits at the height of the close and just right of the bar's centre, by less than
    // 10 pixels.
    EXPECT_NEAR(at.y(), valueAxis->coordToPixel(close149), 0.5) << "level with the close";
    EXPECT_GT(at.x(), x149) << "right of the last bar";
    EXPECT_LT(at.x(), x149 + 10);
    // Drawn over the axis on a white ground, with its text in it.
    const QRect box = QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition()).toRect();
    EXPECT_GT(box.right(), rect->right()) << "the label reaches over the value axis";
    for (QCPItemText* shown : labels)
        EXPECT_LE(shown->right->pixelPosition().x(), view->GetPlot()->width()) << "the axes keep room for the label";
    // Counts pure white for the ground and dark pixels for the text. The outermost pixels of the
    // box are left out, so a border cannot count for either.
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
    // Bar 100 is even, so its open is its close less 1, about 112.97. The change to 90.98 is then
    // about -0.195, shown as a percentage.
    const double open100 = close100 - 1;
    const double change = (close149 - open100) / open100;
    // With the percent bit alone the label passes on a hundredth of the close, about 0.91. In
    // percent change mode the result is the same with or without the bit in the field's format,
    // since the mode sets it.
    for (const Case& c :
         {Case{format, false, close149, format}, Case{format | percent, false, close149 * 0.01, format | percent},
          Case{format, true, change, format | percent}, Case{format | percent, true, change, format | percent}}) {
        candles->SetFormat(static_cast<std::int32_t>(c.format));
        candles->SetPercentChangeMode(c.percentChange);
        // The labels' texts are made while drawing, so a change of format or mode is followed by a
        // replot before they are read.
        view->GetPlot()->replot();
        ASSERT_EQ(view->GetValueLabels().size(), 2u);
        EXPECT_EQ(view->GetValueLabels()[0]->text().toStdString(), " " + dialogs::FormatNumber(c.shown, c.shownFormat))
            << c.format << " " << c.percentChange;
    }
    // The mode is taken off again before the axis moves, so the last checks see the ordinary
    // prices.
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
    // Finds an action by its full text. A missing one is reported by name, and the null pointer is
    // caught by the assertion below before it is used.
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
    // The check marks are brought up to date when the menu is about to show, so the signal is sent
    // before they are read. The order is percent, logarithmic, right axis.
    const auto checks = [&] {
        emit menu->aboutToShow();
        return std::vector<bool>{percent->isChecked(), log->isChecked(), right->isChecked()};
    };
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    // The lower end is kept, as the chart has to come back to it once both scalings are off.
    const auto [low, high] = view->GetValueRange(0);
    EXPECT_GT(low, 50.0) << "prices before the switch";

    // Logarithmic first: percent change takes it off, and the axis shows percent.
    log->trigger();
    ASSERT_EQ(valueAxis->scaleType(), QCPAxis::stLogarithmic);
    // Puts a wrong format into the display on purpose. Switching to percent change must set the
    // field's own format again, which is checked below.
    candles->GetDisplay()->SetFormat(0);
    percent->trigger();
    EXPECT_TRUE(candles->GetDisplay()->IsPercentChangeMode());
    EXPECT_FALSE(volume->IsPercentChangeMode()) << "the other sub-chart keeps its values";
    EXPECT_EQ(candles->GetDisplay()->GetStyle().format, candles->GetDisplayFormat(0)) << "the label's format again";
    // The change must reach the document as well, since the flags there are what a saved view
    // stores.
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
    // The first trigger takes the logarithmic scale off, the second switches percent change on and
    // the third switches it off, so the chart ends with neither.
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
    // The volume is logarithmic now, but the menu speaks for the main chart, so its marks stay
    // clear.
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false})) << "the main chart's marks";
    view->ToggleLogScale(1);
    EXPECT_EQ(view->GetPlot()->axisRect(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLinear);

    // The axis side goes to the setting and moves the axes; the window stays.
    right->trigger();
    EXPECT_TRUE(view->IsAxisRight());
    // The setting is written as the text "True" or "False", the same form that other tests put in
    // to open a chart with its axis on the right.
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
    // The larger magnitude decides: from a million the divisor is 1000, and 2.5e9 gives a million.
    // 999999 stays undivided and -1e6 counts as a million. A logarithmic axis, an infinite end or
    // a NaN gives 1.
    for (const Case& c : {Case{0, 2.5e6, false, 1e3}, Case{-2.5e9, 10, false, 1e6}, Case{0, 999999, false, 1},
                          Case{-1e6, 0, false, 1e3}, Case{1, 2.5e9, true, 1}, Case{0, inf, false, 1},
                          Case{std::nan(""), 5e6, false, 1}})
        EXPECT_EQ(CPixelColumnPlottable::ValueDivisor(c.low, c.high, c.logarithmic), c.divisor)
            << c.low << " " << c.high;

    AddBars(m_aaa, {"High", "Low", "Open", "Close", "Volume"}, 200, [](const std::string& c, int i) {
        // The closes run from 2.5 to 2.7 million. The last one in the window, bar 149, is 2649000
        // and must be labelled 2649. The volume of 900 stays far below a million.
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
    // The text hangs by its upper right corner, one pixel inside the plot's corner on the side of
    // the axis.
    EXPECT_EQ(texts[0]->position->pixelPosition(), QPointF(rect->right() - 1, rect->top() + 1));
    EXPECT_EQ(texts[0]->positionAlignment(), Qt::AlignTop | Qt::AlignRight);
    const QRect box = QRectF(texts[0]->topLeft->pixelPosition(), texts[0]->bottomRight->pixelPosition()).toRect();
    // Counts pixels of the exact text colour inside the text's box. One is enough, since smoothed
    // edges mix the colour with what lies behind.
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
    // Each label times 1000 must give back its tick. This also shows that the labels are plain
    // numbers that can be read without a unit or group marks.
    for (int k = 0; k < ticks.size(); ++k)
        EXPECT_DOUBLE_EQ(tickLabels[k].toDouble() * 1000, ticks[k]) << tickLabels[k].toStdString();
    const auto format = static_cast<std::uint32_t>(view->GetDoc().GetViewFields()[0]->GetDisplay()->GetStyle().format);
    ASSERT_FALSE(view->GetValueLabels().empty());
    EXPECT_EQ(view->GetValueLabels()[0]->text().toStdString(), " " + dialogs::FormatNumber(2649.0, format));

    // On the left the text stands at the left edge; percent change needs no divisor.
    view->SetAxisRight(false);
    // The divisor's position follows the axis when the plot is drawn, so a replot comes before it
    // is read.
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
        // The signal needs a column in the series table and an entry among the fields. Both exist
        // before the bars are written, as the bars fill that column.
        CUDBSeriesTable table(m_db, m_aaa, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        ASSERT_TRUE(table.AddFieldColumn("Sig", kFieldTypeSignal));
        m_signalId = portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Sig", .type = kFieldTypeSignal});
        AddBars(
            m_aaa, {"High", "Low", "Open", "Close", "Sig"}, 60,
            [](const std::string& c, int i) {
                if (c == "Sig")
                    return i == 10 || i == 11 ? 1.0 : i == 20 ? -1.0 : 0.0;
                // All bars have the same prices, so the place of a marker depends on its bar and
                // direction alone. The lows at 90 and highs at 110 are the defaults of the marker
                // helpers below.
                return c == "High" ? 110.0 : c == "Low" ? 90.0 : c == "Open" ? 99.0 : 101.0;
            },
            DateTime(2023, 1, 2), 1.0);
    }
    // Candlesticks with the signal over them (or in a sub-chart of its own).
    std::unique_ptr<CSeriesChartView> OpenSignalChart(ViewFieldFlags signalFlags)
    {
        // The fields are added by hand: candlesticks first, the signal second. Tests count on the
        // signal being field 1 and plottable 1.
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
        // Pixels count downwards, so a long marker below the low of 90 has 10 added to its height
        // and a short one above the high of 110 has 10 taken off.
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
        // The search starts 2 pixels farther from the price, toward the broad side of the
        // triangle, where the fill is widest.
        const QPoint centre = MarkerCentre(view, bar, up, low, high).toPoint() + QPoint(0, up ? 2 : -2);
        // Looks at 15 pixels, five across and three down, for the exact colour. This allows for
        // rounding of the centre, yet is too small to reach the marker of a neighbouring bar.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(centre + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    }
    // Picks a position of the display sheet's signal combo and presses OK.
    bool ChooseSignalDisplay(CSeriesChartView& view, CViewField* field, int position)
    {
        // The runner stays set on the view, but it refers to the position of this call, so every
        // use sets a new one before the sheet opens. Positions 1, 2 and 3 are used for the window
        // start, all signals and the value line.
        view.SetDialogRunner([&](QDialog& dialog) {
            auto* sheet = dynamic_cast<CViewFieldSheet*>(&dialog);
            EXPECT_NE(sheet, nullptr);
            sheet->SetActivePage(0);
            EXPECT_FALSE(sheet->ChartPage()->SignalCombo()->isHidden());
            sheet->ChartPage()->SignalCombo()->setCurrentIndex(position);
            sheet->PressOk();
            return dialog.result();
        });
        // The result is true when the sheet was accepted and applied, so callers assert it before
        // they look for markers.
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
    // Values from -1 to 1 would pull an axis fitted to 90 to 110 down below zero.
    EXPECT_GT(view->GetValueRange(0).first, 50.0) << "markers do not stretch the price axis to the signal's values";
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green)) << "a new long";
    EXPECT_FALSE(ShowsMarker(*view, 11, true, m_green)) << "the repeated long";
    EXPECT_TRUE(ShowsMarker(*view, 20, false, m_red)) << "a new short";
    // Bar 15 has a signal of 0, which checks that the search does not find the marker colour where
    // nothing is drawn.
    EXPECT_FALSE(ShowsMarker(*view, 15, true, m_green));
    EXPECT_EQ(view->FieldAt(MarkerCentre(*view, 20, false).toPoint()), signal) << "a marker is hit as its field";
    QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-signal-markers.png").string())));

    // A window from bar 11: the long of bar 10 is held from before it, or the window starts afresh.
    view->ShowBars(10.5, 59.5);
    // Bar 11 repeats the long of bar 10. Counted from the start of the data it is no new signal,
    // even though bar 10 is now out of view.
    EXPECT_FALSE(ShowsMarker(*view, 11, true, m_green));
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 1));
    EXPECT_EQ(signal->GetSettings().flags & kSignalDisplayMask, kSignalsFromWindowStart);
    // Counted from the start of the window, bar 11 is the first long seen and gets its marker.
    EXPECT_TRUE(ShowsMarker(*view, 11, true, m_green)) << "new signals from the start of the window";

    view->ShowBars(-0.5, 59.5);
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 2));
    EXPECT_TRUE(ShowsMarker(*view, 10, true, m_green));
    EXPECT_TRUE(ShowsMarker(*view, 11, true, m_green)) << "redundant signals are drawn too";

    // The value line: no markers, and the signal's values join the value range.
    ASSERT_TRUE(ChooseSignalDisplay(*view, signal, 3));
    EXPECT_FALSE(signal->GetDisplay()->DrawsSignalMarkers());
    EXPECT_FALSE(ShowsMarker(*view, 10, true, m_green));
    // As a line the signal takes part in the fit again, and its -1 at bar 20 brings the lower end
    // below zero.
    EXPECT_LT(view->GetValueRange(0).first, 0.0);
    // The value line is saved because it differs from what a newly loaded signal field starts
    // with. If the mode were lost on the way, the restored field would draw markers.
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
    // The scale is the signal's full span of -1 to 1 with a tenth added at each end.
    EXPECT_EQ(view->GetValueRange(1), (std::pair<double, double>{-1.1, 1.1}));
    EXPECT_FALSE(ShowsMarker(*view, 10, true, m_green));
    // Bars 30 to 59 hold zeros alone. A scale fitted to the window would shrink to them, so this
    // shows that it does not depend on what is in view.
    view->ShowBars(29.5, 59.5); // no signal in this window: the scale stays
    EXPECT_EQ(view->GetValueRange(1), (std::pair<double, double>{-1.1, 1.1}));
    EXPECT_GT(view->GetValueRange(0).first, 50.0);
}

TEST_F(SignalChartTest, RangeMarkersStandAtTheSubsetsBars)
{
    const double day0 = DateTime(2023, 1, 2).Value();
    // Training 5..30, cross-validation 31..40, testing from 41 to a date between bars (no marker).
    const std::pair<double, double> subsets[3] = {{5, 30}, {31, 40}, {41, 50.5}};
    // Stores one row per subset with its dates, before the chart is opened, as the chart has to
    // find them when it loads the field.
    for (long k = 0; k < 3; ++k)
        portfoliorows::Insert(*m_db, "Field OptimizationRange",
                              {{"Field ID", foundation::DbValue(m_signalId)},
                               {"Subset", foundation::DbValue(k)},
                               {"Start Date", foundation::DbValue(day0 + subsets[k].first)},
                               {"End Date", foundation::DbValue(day0 + subsets[k].second)}});
    auto view = OpenSignalChart(kModeValue);
    const auto& doc = view->GetDoc();
    // A date is matched exactly: day 7 is bar 7, and with a shift of 3 it is bar 10. Half a day
    // between two bars, or an empty date, gives -1, which is how the last subset's end stays
    // without a marker.
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7)), 7);
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7), 3), 10) << "moved with the display shift";
    EXPECT_EQ(doc.BarOfDate(DateTime(day0 + 7.5)), -1);
    EXPECT_EQ(doc.BarOfDate(DateTime()), -1);

    // The plottables stand in the order of the fields, so number 1 draws the signal. The static
    // cast relies on the chart using this one class for its fields.
    auto* plottable = static_cast<CPixelColumnPlottable*>(view->GetPlot()->plottable(1));
    const auto shown = [&] {
        std::vector<std::pair<int, long>> result;
        for (const auto& m : plottable->GetVisibleRangeMarkers())
            result.emplace_back(m.kind, m.bar);
        return result;
    };
    // Kinds 0 to 2 are the starts of the three subsets at bars 5, 31 and 41. Kinds 3 and 4 are the
    // ends of the first two at 30 and 40; the third end, at 50.5, is absent.
    EXPECT_EQ(shown(), (std::vector<std::pair<int, long>>{{0, 5}, {1, 31}, {2, 41}, {3, 30}, {4, 40}}));
    EXPECT_TRUE(static_cast<CPixelColumnPlottable*>(view->GetPlot()->plottable(0))->GetVisibleRangeMarkers().empty())
        << "the price field has no subsets";

    // The line crosses the plot in the field's colour over the candles; the start label stands
    // right of it, the end label left, on a ground that sets the colour off.
    QCPAxisRect* rect = view->GetPlot()->axisRect(0);
    view->GetPlot()->legend->setVisible(false); // it would lie over the first labels
    CSeriesChartDisplay* display = view->GetDoc().GetViewFields()[1]->GetDisplay();
    // A bright line colour needs a dark ground and a dark one a light ground. Yellow and a deep
    // blue stand for the two cases.
    for (const auto& [colour, ground] : {std::pair{MakeColor(255, 255, 0), QColor(0x40, 0x40, 0x40)},
                                         std::pair{MakeColor(0, 0, 160), QColor(0xC0, 0xC0, 0xC0)}}) {
        display->SetLineColor(colour);
        view->GetPlot()->replot();
        const QImage image = view->GetPlot()->toPixmap(view->GetPlot()->width(), view->GetPlot()->height()).toImage();
        const QColor line(ColorRed(colour), ColorGreen(colour), ColorBlue(colour));
        for (const auto& m : plottable->GetVisibleRangeMarkers()) {
            const int x = static_cast<int>(m.x);
            // The line is looked at in the middle, where the candles are, and near the bottom.
            // Both must show its colour, so it runs over the candles and down the whole plot.
            for (int y : {rect->top() + rect->height() / 2, rect->bottom() - 2})
                EXPECT_EQ(image.pixelColor(x, y), line) << m.kind << " at " << y;
            // The label's ground: a band 4 to 14 pixels beside the line, below the plot's top.
            int right = 0, left = 0;
            for (int y = rect->top() + 2; y < rect->top() + 40; ++y)
                for (int d = 5; d < 12; ++d) {
                    right += image.pixelColor(x + d, y) == ground;
                    left += image.pixelColor(x - d, y) == ground;
                }
            // Kinds below 3 are starts, with their label on the right; the others are ends, with
            // it on the left. The labels of bars 30 and 31 therefore point away from each other.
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
    // The mode is set on the display directly and not through the view's command, so the window is
    // shown again to have the axis fitted to the converted values.
    view->ShowBars(-0.5, 59.5);
    // Percent change from the first open (99): the lows at -9.1 %, the highs at +11.1 %.
    const double low = (90.0 - 99.0) / 99.0 * 100, high = (110.0 - 99.0) / 99.0 * 100;
    const auto [lo, hi] = view->GetValueRange(0);
    // The fitted range must reach past the converted prices, but by less than 3 on either side, so
    // neither raw prices nor signal values can have entered it.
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
    // The tick labels are made while drawing; without the replot the old ones with their percent
    // signs could still be there.
    view->GetPlot()->replot();
    EXPECT_FALSE(
        view->GetPlot()->axisRect(0)->axis(QCPAxis::atLeft)->tickVectorLabels().front().endsWith(QLatin1Char('%')));
}

} // namespace

namespace {

using View = CSeriesChartView;

// The action of a command in a menu or its sub-menus (null when it is not there).
QAction* CommandAction(QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        // Goes into a sub-menu before looking at the entry that opens it, so a command is found at
        // any depth. An action without data reads as 0, so 0 cannot be used to look up a command.
        if (action->menu())
            if (QAction* inner = CommandAction(*action->menu(), id))
                return inner;
        if (action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

std::vector<std::string> MenuTexts(const QMenu& menu)
{
    // The texts keep their ampersands, so the expected lists also fix the shortcut letters.
    // Separators are left out here, though they still count when a test picks an action by its
    // index.
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.push_back(action->text().toStdString());
    return texts;
}

// A command's action in a menu, which must be there.
QAction& Command(QMenu& menu, int id)
{
    QAction* action = CommandAction(menu, id);
    // An exception ends the test with the number of the command in its message, where a null
    // pointer would crash the whole run. Tests that expect a command to be absent call
    // CommandAction themselves.
    if (!action)
        throw std::runtime_error("no command " + std::to_string(id) + " in the menu");
    return *action;
}

// A point on the date axis under a bar of the chart.
QPoint DateAxisPoint(View& view, double bar)
{
    // The dates stand under the lowest sub-chart, so the last axis rectangle is used. Eight pixels
    // below it is outside the plot and on the labels.
    QCPAxisRect* rect = view.GetPlot()->axisRects().back();
    return QPoint(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(bar)), rect->rect().bottom() + 8);
}

TEST_F(ChartTest, FieldMenuAddsMovingAveragesAndMovesAndRemovesFields)
{
    m_app.settings["Chart Default Main"] = "0";
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    view->ShowBars(99.5, 149.5);
    auto& fields = view->GetDoc().GetViewFields();
    // Bar 120 lies inside the window, so its pixel can be clicked. The value is kept because the
    // close is clicked again after other fields have come and gone.
    const double close = fields[0]->GetDisplay()->GetPoints().back()[120];
    const QPoint onClose = PointOf(*view, 0, 120, close);

    // Without the program's hooks the field's sheets and the help stay out of the menu.
    auto menu = view->BuildContextMenu(onClose);
    EXPECT_EQ(MenuTexts(*menu),
              (std::vector<std::string>{"&Add/Change Fields in Chart...", "&Change Display Properties of Field...",
                                        "Display &Moving Average of this Field", "Move Field to a &New Sub-chart",
                                        "&Remove Field from Chart"}));
    // These lists record what the hooks are called with. The entries appear in the menu once their
    // hook is set, but a menu already built does not change, so it is built anew after each step.
    std::vector<std::pair<std::string, int>> edited;
    std::vector<long> informed;
    std::vector<std::string> topics;
    view->SetFieldEditor([&](CViewField& field, int page) { edited.emplace_back(field.GetDisplayName(), page); });
    view->SetFunctionInfo([&](long id) { informed.push_back(id); });
    view->SetHelp([&](const std::string& topic) { topics.push_back(topic); });
    menu = view->BuildContextMenu(onClose);
    // The help entry needs two hooks: one that opens a topic and one that says help is there. With
    // the first alone it is shown but greyed.
    EXPECT_FALSE(Command(*menu, View::kCmdHelp).isEnabled()) << "no help installed";
    view->SetHelpAvailable([](const std::string&) { return true; });
    menu = view->BuildContextMenu(onClose);
    ASSERT_NE(CommandAction(*menu, View::kCmdModifyField), nullptr);
    EXPECT_FALSE(Command(*menu, View::kCmdAnalyzeField).isEnabled()) << "a raw field has no analysis";
    EXPECT_FALSE(Command(*menu, View::kCmdFunctionInfo).isEnabled()) << "nor a function definition";
    EXPECT_FALSE(Command(*menu, View::kCmdNewSubchart).isEnabled()) << "the close stands alone";
    Command(*menu, View::kCmdHelp).trigger();
    Command(*menu, View::kCmdVideoHelp).trigger();
    EXPECT_EQ(topics, (std::vector<std::string>{"131203", "ChartMenu"}));

    // The average is drawn over its field in a colour of its own and becomes the current field.
    Command(*menu, View::kCmdMovingAverage5 + 2).trigger();
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Close", "Close (MA 20)", "Volume"}));
    // The average shares sub-chart 0 with the close, and the volume keeps number 1.
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(fields[1]->GetSettings().smoothingSize, 20);
    EXPECT_NE(fields[1]->GetSettings().chartColor, fields[0]->GetSettings().chartColor);
    EXPECT_NE(fields[1]->GetSettings().chartColor, fields[2]->GetSettings().chartColor);
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(99.5, 149.5)) << "the window stays";
    // The command is run without a new menu, so it acts on the current field, which is now the
    // average and not the close that was clicked.
    ASSERT_TRUE(view->RunCommand(View::kCmdModifyField));
    EXPECT_EQ(edited, (std::vector<std::pair<std::string, int>>{{"Close (MA 20)", 0}}));

    // The average in a sub-chart of its own below the volume: three sub-charts laid out anew.
    ASSERT_TRUE(view->RunCommand(View::kCmdNewSubchart));
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Close", "Volume", "Close (MA 20)"}));
    EXPECT_EQ(view->GetSubchartCount(), 3);
    // With three sub-charts the main one still has twice the share of each other: 500, 250 and
    // 250.
    EXPECT_EQ(view->GetDoc().GetSubchartShares(), (std::vector<int>{500, 250, 250}));
    {
        // A picture of the chart with the field's menu over the average, for a look by eye.
        const double average = fields[2]->GetDisplay()->GetPoints().back()[130];
        const QPoint at = PointOf(*view, 2, 130, average);
        menu = view->BuildContextMenu(at);
        // The menu is never opened on the screen, so it has to be brought to its proper size
        // before it is grabbed.
        menu->adjustSize();
        QImage shot = view->grab().toImage();
        QPainter painter(&shot);
        const QImage shown = menu->grab().toImage();
        // The corner is moved left or up where needed, so the whole menu fits into the picture.
        painter.drawImage(
            QPoint(std::min(at.x(), shot.width() - shown.width()), std::min(at.y(), shot.height() - shown.height())),
            shown);
        painter.end();
        EXPECT_TRUE(shot.save(QString::fromStdString((Artifacts() / "chart-field-menu.png").string())));
        EXPECT_EQ(Command(*menu, View::kCmdNewSubchart).isEnabled(), false) << "the average stands alone now";
    }

    // A removed sub-chart's share goes in equal parts to the others.
    view->GetDoc().StoreSubchartHeights({500, 200, 300});
    const double volume = fields[1]->GetDisplay()->GetPoints().back()[120];
    menu = view->BuildContextMenu(PointOf(*view, 1, 120, volume));
    ASSERT_TRUE(Command(*menu, View::kCmdRemoveField).isEnabled());
    Command(*menu, View::kCmdRemoveField).trigger();
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Close", "Close (MA 20)"}));
    // The stored heights were 500, 200 and 300. The 200 of the removed volume is split in two,
    // giving 500 + 100 and 300 + 100.
    EXPECT_EQ(view->GetDoc().GetSubchartShares(), (std::vector<int>{600, 400}));
    EXPECT_EQ(view->GetSubchartLayout()->rowStretchFactors(), (QList<double>{600, 400}));

    // The last field cannot be removed.
    view->BuildContextMenu(PointOf(*view, 0, 120, close));
    // The menu built just above is thrown away, but building it has made the close the current
    // field, and that is the field this command removes.
    ASSERT_TRUE(view->RunCommand(View::kCmdRemoveField));
    const double average = fields[0]->GetDisplay()->GetPoints().back()[120];
    menu = view->BuildContextMenu(PointOf(*view, 0, 120, average));
    EXPECT_EQ(view->GetLegendNames(), (std::vector<std::string>{"Close (MA 20)"}));
    // The refusal is checked twice: the entry is greyed in the menu, and the command does nothing
    // when it is run directly.
    EXPECT_FALSE(Command(*menu, View::kCmdRemoveField).isEnabled());
    EXPECT_FALSE(view->RunCommand(View::kCmdRemoveField));
    EXPECT_EQ(fields.size(), 1u);
    EXPECT_TRUE(informed.empty());
}

TEST_F(ChartTest, LoadRemainingDataLoadsTheEarlierBarsAndKeepsTheDatesShown)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
    doc->OpenSeries(m_aaa, 0);
    // Limits the loading to 100 days before any data is read, so that earlier bars remain to be
    // loaded later.
    doc->SetDisplayRange(true, 100, UserSettingKeys::kUnitDays);
    ASSERT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
    View view(std::move(doc), m_dialogs);
    view.resize(900, 560);
    view.show();
    view.Reload();
    // This is a reference into the document, so after the remaining bars are loaded it shows the
    // new, longer list. Dates needed from before are therefore copied out below.
    const auto& dates = view.GetDoc().GetDates();
    const long loaded = view.GetDoc().GetBarCount();
    ASSERT_LT(loaded, 150);
    view.DisplayAllData();
    // The full range is shown first and then a part of it, which leaves the full range of that
    // time on the undo list for the last check.
    view.ShowBars(19.5, 49.5);
    const double firstDate = dates[20], lastDate = dates[49], wideFirst = dates[0];
    auto menu = view.BuildContextMenu(DateAxisPoint(view, 30));
    ASSERT_TRUE(Command(*menu, View::kCmdLoadRemaining).isEnabled());
    Command(*menu, View::kCmdLoadRemaining).trigger();
    EXPECT_EQ(view.GetDoc().GetBarCount(), 300);
    const auto [first, last] = view.GetVisibleBars();
    // A window edge lies half a bar before its first bar: 19.5 + 0.5 is bar 20. After the loading
    // the number is larger, but it has to lead to the same date.
    EXPECT_EQ(dates[static_cast<std::size_t>(first + 0.5)], firstDate);
    EXPECT_EQ(dates[static_cast<std::size_t>(last - 0.5)], lastDate);
    view.UndoLastScaling();
    // The undo goes back to the range that was the full one before. Its first date must be the
    // first loaded date of that time and not that of the 300 bars now present.
    EXPECT_EQ(dates[static_cast<std::size_t>(view.GetVisibleBars().first + 0.5)], wideFirst)
        << "the undo list moves with the bars";
    menu = view.BuildContextMenu(DateAxisPoint(view, 250));
    EXPECT_FALSE(Command(*menu, View::kCmdLoadRemaining).isEnabled()) << "everything is loaded";
}

TEST_F(ChartTest, SavingOverAnExistingNameAsksAndNoAsksForTheNameAgain)
{
    AddWave(m_aaa, 100, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    // The names are handed out from the front, one for each prompt. An empty list answers with no
    // name, which stands for a cancelled prompt.
    std::deque<std::string> names;
    std::vector<std::string> proposals;
    view->SetViewNameProvider([&](const std::string& proposal) -> std::optional<std::string> {
        proposals.push_back(proposal);
        if (names.empty())
            return std::nullopt;
        std::string name = names.front();
        names.pop_front();
        return name;
    });
    names = {"Swing"};
    ASSERT_TRUE(view->SaveChartView());
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Chart Saved");
    EXPECT_EQ(m_dialogs.Boxes()[0].text, "The chart has been saved.");

    // No: the name is asked again, with the refused one proposed.
    names = {"Swing", "Trend"};
    // The answer is queued first, as the question comes up in the middle of saving.
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::No);
    ASSERT_TRUE(view->SaveChartView());
    // The second save proposes the chart's own name, "Swing". The answer No leads to a third
    // prompt, again with "Swing", which is then answered with "Trend".
    EXPECT_EQ(proposals, (std::vector<std::string>{"", "Swing", "Swing"}));
    ASSERT_EQ(m_dialogs.Boxes().size(), 3u);
    EXPECT_EQ(m_dialogs.Boxes()[1].title, "Replace Existing View?");
    EXPECT_EQ(m_dialogs.Boxes()[1].text, "Do you want to replace the current chart named \"Swing\"?");
    EXPECT_EQ(m_dialogs.Boxes()[1].buttons, dialogs::DialogServices::Buttons::YesNoCancel);
    EXPECT_EQ(m_dialogs.Boxes()[2].title, "Chart Saved");
    EXPECT_EQ(view->GetDoc().GetViewName(), "Trend");

    // Cancel saves nothing and says nothing more; Yes replaces.
    names = {"Swing"};
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Cancel);
    EXPECT_FALSE(view->SaveChartView());
    // Only the question has been added to the three boxes; no message about a saved chart follows
    // a cancel.
    EXPECT_EQ(m_dialogs.Boxes().size(), 4u);
    EXPECT_EQ(view->GetDoc().GetViewName(), "Trend");
    names = {"Swing"};
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    EXPECT_TRUE(view->SaveChartView());
    EXPECT_EQ(m_dialogs.Titles().back(), "Chart Saved");
    EXPECT_EQ(view->GetDoc().GetViewName(), "Swing");
    // Replacing must leave a single entry with that name, so the old one has been overwritten or
    // removed and not joined by a second.
    EXPECT_EQ(portfoliorows::ScalarLong(*m_db, "SELECT COUNT(*) FROM [Data Views]", "[Name] = ?",
                                        {foundation::DbValue(std::string("Swing"))}),
              1);
}

TEST_F(ChartTest, DatePresetsStartAtTheClickedDateOrEndAtTheLastBar)
{
    // Three years of daily bars, 2 Jan 2023 to 31 Dec 2025.
    AddWave(m_aaa, 1095, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    // The sub-menu is picked by its place among all the menu's actions, so separators count here
    // although MenuTexts leaves them out.
    const auto texts = [&](QMenu& menu, int submenu) { return MenuTexts(*menu.actions()[submenu]->menu()); };
    auto menu = view->BuildContextMenu(DateAxisPoint(*view, 1000));
    ASSERT_GE(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[2]->text().toStdString(), "Display Data from &Point");
    EXPECT_EQ(texts(*menu, 2), (std::vector<std::string>{"One &Week", "One &Month", "One &Quarter", "&Six Months",
                                                         "One &Year", "&Two Years", "&Five Years", "to &End"}));
    EXPECT_EQ(texts(*menu, 3).back(), "Year-to-&Date");

    // Both ends are whole bars. A week from bar 100 runs to bar 107, so the window is 99.5 to
    // 107.5; the last week starts at 1094 - 7 = 1087. Spans that go past the first or last bar
    // stop there, and the year to date starts at bar 730, which is 1 January 2025.
    struct Case {
        int command;
        double clickedBar; // where the date axis is right-clicked (the window shows it)
        double first, last;
    } cases[] = {
        {View::kCmdFromWeek, 100, 99.5, 107.5},
        {View::kCmdFromWeek, 1090, 1089.5, 1094.5}, // less than a week before the last bar
        {View::kCmdFromSixMonths, 100, 99.5, 283.5},
        {View::kCmdFromToEnd, 500, 499.5, 1094.5},
        {View::kCmdFromFiveYears, 100, 99.5, 1094.5}, // beyond the last bar
        {View::kCmdLastWeek, 100, 1086.5, 1094.5},
        {View::kCmdLastYear, 100, 727.5, 1094.5},
        {View::kCmdLastFiveYears, 100, -0.5, 1094.5}, // reaches before the first bar
        {View::kCmdYearToDate, 100, 729.5, 1094.5},
    };
    for (const Case& c : cases) {
        // The clicked bar is brought into the window first, as otherwise there would be no place
        // on the axis to click. This also gives each case a window that differs from the expected
        // one.
        view->ShowBars(c.clickedBar - 10.5, c.clickedBar + 10.5);
        menu = view->BuildContextMenu(DateAxisPoint(*view, c.clickedBar));
        QAction* action = CommandAction(*menu, c.command);
        ASSERT_NE(action, nullptr) << c.command;
        action->trigger();
        EXPECT_EQ(view->GetVisibleBars(), std::make_pair(c.first, c.last)) << c.command << " at " << c.clickedBar;
    }

    const long intraday =
        AddPriceSeries("MIN", {"High", "Low", "Open", "Close", "Volume"}, foundation::kPeriodIntradayBit | 60);
    AddWave(intraday, 100, DateTime(2023, 1, 2, 9, 0, 0), 1.0 / 24);
    auto minutes = OpenChart(intraday);
    auto intradayMenu = minutes->BuildContextMenu(DateAxisPoint(*minutes, 90));
    EXPECT_EQ(texts(*intradayMenu, 2),
              (std::vector<std::string>{"One &Hour", "One &Day", "One &Week", "One &Month", "to &End"}));
    EXPECT_EQ(texts(*intradayMenu, 3).back(), "Since &Open");
    Command(*intradayMenu, View::kCmdLastDay).trigger();
    // The last of the 100 hourly bars is number 99, and 24 hours earlier is bar 75, so the window
    // begins at 74.5.
    EXPECT_EQ(minutes->GetVisibleBars(), std::make_pair(74.5, 99.5)) << "the last 24 hours";
}

TEST_F(ChartTest, ChartMenuZoomsAroundTheClickTogglesTheCrosshairLinesAndSkipsUnchangedRanges)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    // A zoom halves the 100 bars to 50 around the clicked point. Near an edge the new window is
    // pushed back inside the old one, so it is the left or the right half and not one that reaches
    // beyond.
    struct Case {
        int side; // -1 near the left edge, 1 near the right edge, 0 the centre
        double first, last;
    } cases[] = {
        {-1, 99.5, 149.5}, // near the left edge: the left half
        {1, 149.5, 199.5}, // near the right edge: the right half
        {0, 124.5, 174.5},
    };
    for (const Case& c : cases) {
        // The range is set anew for each case, since the zoom of the case before has narrowed it.
        view->ShowBars(99.5, 199.5);
        const QRect plot = view->GetPlot()->axisRect(0)->rect();
        const int x = c.side < 0 ? plot.left() + 2 : c.side > 0 ? plot.right() - 2 : plot.center().x();
        // Just above the plot's bottom, below every bar: no field lies there.
        auto menu = view->BuildContextMenu(QPoint(x, plot.bottom() - 2));
        ASSERT_TRUE(Command(*menu, View::kCmdZoomIn).isEnabled());
        Command(*menu, View::kCmdZoomIn).trigger();
        const auto [first, last] = view->GetVisibleBars();
        EXPECT_NEAR(first, c.first, 0.5) << c.side;
        EXPECT_NEAR(last, c.last, 0.5) << c.side;
    }
    const QRect plot = view->GetPlot()->axisRect(0)->rect();
    // This point lies past the plot's upper right corner, where there is no bar to zoom around, so
    // the entry is there but greyed.
    auto outside = view->BuildContextMenu(QPoint(plot.right() + 2, plot.top() - 2));
    EXPECT_EQ(MenuTexts(*outside).front(), "&Add/Change Fields in Chart...");
    EXPECT_FALSE(Command(*outside, View::kCmdZoomIn).isEnabled()) << "outside the plot";

    // The crosshair lines' commands write their settings; the marks show what the chart reads.
    EXPECT_FALSE(Command(*outside, View::kCmdVerticalLine).isChecked());
    // Writing the setting by itself changes nothing in an open view. The mark follows after the
    // view has read its settings again and the menu has been rebuilt.
    m_app.settings["Chart Line Vertical"] = "True";
    view->ReadCrosshairSettings(); // as the display-settings notice has it do
    outside = view->BuildContextMenu(QPoint(plot.right() + 2, plot.top() - 2));
    EXPECT_TRUE(Command(*outside, View::kCmdVerticalLine).isChecked());
    Command(*outside, View::kCmdHorizontalLine).trigger();
    EXPECT_EQ(m_pool->GetSetting("Chart Line Horizontal", ""), "True");
    Command(*outside, View::kCmdHorizontalLine).trigger();
    EXPECT_EQ(m_pool->GetSetting("Chart Line Horizontal", ""), "False");

    view->ShowBars(99.5, 199.5);
    view->DisplayAllData();
    // The second call asks for the range already shown. Had it been stored, the single undo below
    // would lead to the full range and not back to 99.5 to 199.5.
    view->DisplayAllData();
    view->UndoLastScaling();
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(99.5, 199.5)) << "the second, unchanged range left no entry";
}

TEST_F(ChartTest, ValueAxisMenuCarriesTheAxisStateAndGreysZeroForAFixedRange)
{
    AddWave(m_aaa, 200, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    const QRect plot = view->GetPlot()->axisRect(0)->rect();
    // Ten pixels left of the plot is on the value axis while it stands on the left. The menu for
    // this place has entries for the axis in place of those for a field.
    const QPoint onAxis(plot.left() - 10, plot.center().y());
    auto menu = view->BuildContextMenu(onAxis);
    EXPECT_EQ(
        MenuTexts(*menu),
        (std::vector<std::string>{"&Select Value Range...", "Auto-&Fit Value Range", "Include Zer&o in Auto-Fit Range",
                                  "Display Value Axis on &Right", "Display Sub-chart in &Logarithmic Scale",
                                  "Display Sub-chart as &Percent Change"}));
    EXPECT_TRUE(Command(*menu, View::kCmdAutoFit).isChecked());
    // Taking the automatic fit off keeps the range fixed. Including zero has no meaning then, so
    // that entry is greyed in the next menu.
    Command(*menu, View::kCmdAutoFit).trigger();
    EXPECT_TRUE(view->GetValueAxisState(0).fixed);
    menu = view->BuildContextMenu(onAxis);
    EXPECT_FALSE(Command(*menu, View::kCmdAutoFit).isChecked());
    EXPECT_FALSE(Command(*menu, View::kCmdIncludeZero).isEnabled()) << "a fixed range";
}

TEST_F(ChartTest, ScrollBarShowsTheWindowAmongTheBarsAndMovesIt)
{
    AddWave(m_aaa, 300, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    QScrollBar* bar = view->GetScrollBar();
    view->DisplayAllData();
    EXPECT_TRUE(bar->isHidden()) << "every bar is shown";
    view->ShowBars(99.5, 149.5);
    ASSERT_FALSE(bar->isHidden());
    // The scroll bar counts whole bars: its value is the first bar shown, 99.5 + 0.5 = 100, and a
    // page is the window's width. The highest value is 300 - 50 = 250.
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(bar->pageStep(), 50);
    EXPECT_EQ(bar->maximum(), 250) << "the window's first bar can go to 250";
    // Moving the scroll bar keeps the width of 50 bars and puts bar 200 first.
    bar->setValue(200);
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(199.5, 249.5));
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(bar->value(), 250) << "the keys move the bar too";
    // One undo passes over both scroll steps and returns to the full range that was shown before
    // the zoom to 50 bars.
    view->UndoLastScaling();
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(-0.5, 299.5)) << "scrolling is no scaling to undo";
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(ChartTest, FieldsLeftInASubchartKeepItWhenItsFirstFieldGoes)
{
    m_app.settings["Chart Default Main"] = "0";
    AddWave(m_aaa, 100, DateTime(2023, 1, 2), 1.0);
    auto view = OpenChart(m_aaa);
    auto& fields = view->GetDoc().GetViewFields();
    // The smoothing sizes tell the fields apart: a field without an average has 1. The list thus
    // shows in one line which fields are left and in what order.
    const auto lengths = [&] {
        std::vector<int> sizes;
        for (const auto& f : fields)
            sizes.push_back(f->GetSettings().smoothingSize);
        return sizes;
    };
    // Close | Volume with its average.
    view->AddMovingAverage(fields[1], 5);
    ASSERT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1, 1}));
    // Removing the volume leaves its average in the volume's sub-chart, not over the close.
    ASSERT_TRUE(view->RemoveField(fields[1]));
    EXPECT_EQ(lengths(), (std::vector<int>{1, 5}));
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1}));
    EXPECT_EQ(view->GetSubchartCount(), 2);
    // Moving a sub-chart's first field out leaves the rest together where they were.
    view->AddMovingAverage(fields[1], 10);
    ASSERT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1, 1}));
    // The field that moves is the average of 5, the first in its sub-chart. The one of 10 stays in
    // sub-chart 1 and has to start it now, while the moved one goes to the end as sub-chart 2.
    view->MoveFieldToNewSubchart(fields[1]);
    EXPECT_EQ(lengths(), (std::vector<int>{1, 10, 5}));
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view->GetSubchartCount(), 3);

    // A field that goes while its menu is open is not confused with another one.
    view->ShowBars(-0.5, 99.5);
    const double average = fields[2]->GetDisplay()->GetPoints().back()[50];
    auto menu = view->BuildContextMenu(PointOf(*view, 2, 50, average));
    ASSERT_NE(CommandAction(*menu, View::kCmdRemoveField), nullptr);
    // The field is removed through the document while the menu still refers to it. The command
    // must notice that its field is gone and report false, and the other two fields stay as they
    // are.
    view->GetDoc().RemoveViewField(fields[2]);
    EXPECT_FALSE(view->RunCommand(View::kCmdRemoveField));
    EXPECT_EQ(lengths(), (std::vector<int>{1, 10}));
}

} // namespace

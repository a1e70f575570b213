/*
 * Drives the dialog chart and its tip window as live widgets and checks what they report: stored
 * points, visible index range, axis range and labels, menus, tip text. Most tests follow one path:
 * a ShownChart is built for an axis mode, points go in by row and index, a mouse drag or menu
 * command changes the view, and the chart is asked what it now shows. Rows are set by number; in
 * date mode row 0 holds the dates and rows 1 and 2 the two value curves. Visible ranges are read
 * as (high index, low index), in that order. Within a test the steps build on each other, because
 * zoom, scale and the clicked point stay in the chart.
 */
#include "dialogs/chart/DialogChart.h"
#include "dialogs/chart/ChartTip.h"
#include "foundation/numeric/MissingValue.h"
#include "support/LocaleText.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using foundation::DateTime;

// Flattens a menu into command id to action, descending into submenus, so a test can find a
// command wherever it sits. Separators are left out, and an id that occurs twice keeps the later
// action. The actions still belong to the menu, so the caller must keep the menu alive while it
// uses the map.
std::map<int, const QAction*> Items(const QMenu& menu)
{
    std::map<int, const QAction*> items;
    for (const QAction* action : menu.actions()) {
        if (action->menu())
            for (const auto& [id, sub] : Items(*action->menu()))
                items[id] = sub;
        else if (!action->isSeparator())
            items[action->data().toInt()] = action;
    }
    return items;
}

// A shown chart of a given size with axes.
struct ShownChart {
    // Axes and mode are set before InitializeChart, and the fixed 600 by 300 size gives the
    // pixel-based tests a known plot. The chart is really shown because isVisible() on its scroll
    // bar is false while the parent window is hidden.
    explicit ShownChart(int mode, bool axes = true)
    {
        chart.SetShowAxes(axes);
        chart.SetAxisMode(mode);
        chart.InitializeChart();
        chart.resize(600, 300);
        chart.show();
    }
    // Writes one point a day: row 0 the date, row 1 a line rising by 1 from 100, row 2 a flat 100.
    // Index i is therefore i days after the first date, which the tests use to turn dates into
    // indices.
    void FillDaily(int days, const DateTime& first = DateTime(2020, 1, 1))
    {
        for (int i = 0; i < days; ++i) {
            chart.SetValue(0, i, (first + static_cast<double>(i)).Value());
            chart.SetValue(1, i, 100.0 + i);
            chart.SetValue(2, i, 100.0);
        }
    }
    // A left-button drag at mid-height of the plot; x1 and x2 are widget coordinates, not offsets
    // into the plot. The move event between press and release carries the band to x2.
    void Drag(int x1, int x2)
    {
        const int y = chart.PlotRect().center().y();
        QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(x1, y));
        QTest::mouseMove(&chart, QPoint(x2, y));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(x2, y));
    }
    CDialogChart chart;
};

TEST(ChartTip, OpensAwayFromTheEdgesAndFitsItsLines)
{
    const CChartTip::Metrics m{7, 14, 1, 1};
    const QRect desktop(0, 0, 1000, 800);
    struct Case {
        int x, y;
        QRect expected;
    };
    const std::string text = std::string(12, 'a') + "\n" + std::string(30, 'b') + "\n" + std::string(5, 'c');
    // The longest of the three lines sets the width: 30 characters of 7 pixels plus 4, so 214.
    // Three lines of 14 plus 4 give a height of 46.
    const int w = 30 * 7 + 4;
    const int h = 3 * 14 + 4;
    // With a 214 by 46 tip, x = 900 would end at 1114, past the 1000 wide desktop, so the tip's
    // right edge goes to the point instead. At y = 30 the place above would start at 30 - 46 - 10
    // = -26, so it opens below, at 86.
    const Case cases[] = {
        {100, 400, QRect(100, 400 - h - 10, w, h)},     // room everywhere: right of and above the point
        {900, 400, QRect(900 - w, 400 - h - 10, w, h)}, // near the right edge: to the left
        {100, 30, QRect(100, 30 + h + 10, w, h)},       // near the top: below, 10 pixels away
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChartTip::Placement(text, c.x, c.y, m, desktop), c.expected) << c.x << "," << c.y;

    CChartTip tip;
    tip.FormatAndShow(50, 200, nullptr, "%s at %d", "Point", 7);
    EXPECT_TRUE(tip.IsVisible());
    EXPECT_EQ(tip.Text(), "Point at 7");
    tip.Hide();
    EXPECT_FALSE(tip.IsVisible());
}

TEST(DialogChart, StoresValuesLeavesGapsAndScalesLargeValues)
{
    ShownChart s(CDialogChart::kLearningCurve);
    struct Case {
        double value;
        bool stored;
    };
    // Only the finite, non-missing values at 0 and 4 count as stored. The three refused ones keep
    // their index as gaps, so later points do not move up.
    const Case cases[] = {{1.5, true},
                          {foundation::kMissingValue, false},
                          {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false},
                          {-2.0, true}};
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(s.chart.SetValue(1, i, cases[i].value), cases[i].stored) << i;
    EXPECT_EQ(s.chart.StoredPointCount(1), 2);
    // A gap reads back as NaN. Labels count from 1, so index 4 is labelled 5.
    EXPECT_TRUE(std::isnan(s.chart.Display().PointValue(1, 1)));
    EXPECT_EQ(s.chart.Display().PointLabel(1, 4), "  5  ");

    s.chart.SetValue(1, 5, 1e7);
    // Lets pending events run and then paints the chart before the multiplier and axis labels are
    // read.
    QTest::qWait(1);
    s.chart.grab();
    EXPECT_EQ(s.chart.ValueMultiplier(), 1000);
    const std::vector<std::string> labels = s.chart.ValueAxisLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), "10000"); // 1e7 shown divided by the multiplier
}

TEST(DialogChart, DateToIndexClampsOnlyWhenAsked)
{
    ShownChart s(CDialogChart::kDateMode);
    s.FillDaily(5, DateTime(2021, 3, 1));
    struct Case {
        DateTime date;
        bool clamp;
        int index;
    };
    // With the flag set, a date outside the data gives a position just beyond it: -1 before the
    // first point, 5 (the point count) after the last. Without it, a date before the start gives
    // 0. A time between two points takes the earlier one, so 4 March 06:00 is index 3.
    const Case cases[] = {
        {DateTime(2021, 2, 1), true, -1},     {DateTime(2021, 4, 1), true, 5},  {DateTime(2021, 2, 1), false, 0},
        {DateTime(2021, 3, 1, 12), false, 0}, {DateTime(2021, 3, 3), false, 2}, {DateTime(2021, 3, 4, 6), true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.chart.DateToIndex(c.date, c.clamp), c.index) << c.date.Format() << " " << c.clamp;
    // Dates come from the stored values, not from labels.
    EXPECT_EQ(s.chart.GetDateAtIndex(2), DateTime(2021, 3, 3));
    EXPECT_EQ(s.chart.GetVisibleStartDate(), DateTime(2021, 3, 1));
    EXPECT_EQ(s.chart.GetVisibleEndDate(), DateTime(2021, 3, 5));
}

TEST(DialogChart, WithoutAxesThereIsNoMenuTipOrZoom)
{
    ShownChart s(CDialogChart::kLearningCurve, false);
    for (int i = 0; i < 50; ++i)
        s.chart.SetValue(1, i, 1.0 / (i + 1));
    EXPECT_EQ(s.chart.BuildContextMenu(s.chart.PlotRect().center()), nullptr);
    EXPECT_EQ(s.chart.HitRegion(s.chart.PlotRect().center()), CDialogChart::kNoRegion);
    // This drag is far longer than the three pixels that count as a click, so the unchanged range
    // below comes from the missing axes and not from a short drag.
    s.Drag(100, 300);
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(49, 0));
    EXPECT_FALSE(s.chart.CanUndoScaling());
    EXPECT_FALSE(s.chart.ScrollBar()->isVisible());
}

TEST(DialogChart, RubberBandZoomsBeyondThreePixelsAndUndoRestores)
{
    ShownChart s(CDialogChart::kLearningCurve);
    for (int i = 0; i < 200; ++i)
        s.chart.SetValue(0, i, 1.0 / (i + 1));
    const QRect plot = s.chart.PlotRect();
    s.Drag(plot.left() + 100, plot.left() + 103); // exactly 3 pixels: a click
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(199, 0));
    EXPECT_FALSE(s.chart.CanUndoScaling());

    // From a quarter to half of the plot's width over 200 points is about index 50 to 100. One
    // index of tolerance absorbs the rounding from pixels to points.
    s.Drag(plot.left() + plot.width() / 4, plot.left() + plot.width() / 2);
    const auto [high, low] = s.chart.GetVisibleIndexRange();
    EXPECT_NEAR(low, 50, 1);
    EXPECT_NEAR(high, 100, 1);
    EXPECT_TRUE(s.chart.CanUndoScaling());
    EXPECT_TRUE(s.chart.ScrollBar()->isVisible());
    // The scroll bar's value is the lowest visible index, which is why adding 10 to it below moves
    // both ends of the range by 10.
    EXPECT_EQ(s.chart.ScrollBar()->value(), low);

    // The scroll bar moves the window with its width.
    s.chart.ScrollBar()->setValue(low + 10);
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(high + 10, low + 10));

    s.chart.ExecuteCommand(CDialogChart::kUndoScaling);
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(199, 0));
    EXPECT_FALSE(s.chart.CanUndoScaling());
    EXPECT_FALSE(s.chart.ScrollBar()->isVisible());
}

TEST(DialogChart, GeneticFloorAndLogarithmicScale)
{
    ShownChart s(CDialogChart::kGeneticCurve);
    s.chart.Display().SetMinimumValue(-0.1);
    const double values[] = {-0.05, 0.1, 0.3};
    for (int i = 0; i < 3; ++i)
        s.chart.SetValue(0, i, values[i]);
    // The smallest value is -0.05, yet the axis starts at -0.1: the set minimum is the start of
    // the axis even when no point reaches it.
    EXPECT_DOUBLE_EQ(s.chart.ShownValueRange().low, -0.1);
    s.chart.SetValue(0, 3, -0.6); // below the floor: the axis still starts at -0.1
    EXPECT_DOUBLE_EQ(s.chart.ShownValueRange().low, -0.1);

    ShownChart log(CDialogChart::kDateMode);
    log.FillDaily(3);
    log.chart.SetValue(1, 1, 0.0); // zero and negatives are skipped on a logarithmic axis
    log.chart.SetValue(1, 2, 2000.0);
    log.chart.SetLogScale(true);
    // The zero is ignored, which leaves 100 as the smallest value and 2000 as the largest. The
    // range widens to whole powers of ten, so 100 stays and 2000 goes up to 10000.
    const CDialogChartDisplay::ValueRange range = log.chart.ShownValueRange();
    EXPECT_DOUBLE_EQ(range.low, 100.0);
    EXPECT_DOUBLE_EQ(range.high, 10000.0);
    log.chart.grab(); // draws without a zero on the axis
}

TEST(DialogChart, ContextMenusByRegionAndMode)
{
    ShownChart s(CDialogChart::kDateMode);
    s.FillDaily(400);
    s.chart.grab();
    const QRect plot = s.chart.PlotRect();
    // Points just outside the plot select the axis regions: 60 pixels left of it for the value
    // axis, 5 below it for the date axis.
    const QPoint yAxis(plot.left() - 60, plot.center().y());
    const QPoint xAxis(plot.center().x(), plot.bottom() + 5);

    auto dateY = s.chart.BuildContextMenu(yAxis);
    EXPECT_EQ(dateY->title(), "Y Axis");
    EXPECT_TRUE(Items(*dateY).count(CDialogChart::kLogScale));

    auto dateX = s.chart.BuildContextMenu(xAxis);
    EXPECT_EQ(dateX->title(), "X Axis (End-of-Day)");
    auto items = Items(*dateX);
    EXPECT_FALSE(items.at(CDialogChart::kSelectRange)->isEnabled());      // no range series or group
    EXPECT_FALSE(items.at(CDialogChart::kAnalyzeDisplayed)->isEnabled()); // everything is shown
    EXPECT_FALSE(items.at(CDialogChart::kUndoScaling)->isEnabled());
    EXPECT_EQ(items.at(CDialogChart::kAnalyzeAll)->text(), "Analyze All Available &Dates");
    // Building the menu also records the point under the click. The middle of 400 points is about
    // 200, and the week preset below starts from this index.
    EXPECT_NEAR(s.chart.SelectedIndex(), 200, 3);

    // The preset from the clicked point shows a week from it; then Analyze Displayed Range is
    // offered and asks the host, posted.
    s.chart.ExecuteCommand(CDialogChart::kOneWeek);
    const auto [high, low] = s.chart.GetVisibleIndexRange();
    // A week spans seven daily steps, so eight points are visible, the clicked one first.
    EXPECT_EQ(high - low, 7);
    EXPECT_EQ(low, s.chart.SelectedIndex());
    auto zoomedX = s.chart.BuildContextMenu(xAxis);
    // The map now points into zoomedX; the enabled states were fixed when each menu was built, so
    // a new menu is needed after the zoom.
    items = Items(*zoomedX);
    EXPECT_TRUE(items.at(CDialogChart::kAnalyzeDisplayed)->isEnabled());
    EXPECT_TRUE(items.at(CDialogChart::kUndoScaling)->isEnabled());
    QSignalSpy spy(&s.chart, &CDialogChart::AnalyzeRequested);
    s.chart.ExecuteCommand(CDialogChart::kAnalyzeDisplayed);
    // The request is posted, so the signal must not have arrived when ExecuteCommand returns; it
    // comes only once events are processed.
    EXPECT_EQ(spy.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), CDialogChart::kAnalyzeDisplayed);

    s.chart.SetIntradayAxis(true);
    EXPECT_EQ(s.chart.BuildContextMenu(xAxis)->title(), "X Axis (Intraday)");
    auto noGroup = s.chart.BuildContextMenu(plot.center());
    EXPECT_TRUE(Items(*noGroup).count(CDialogChart::kAnalyzeAll));

    ShownChart curve(CDialogChart::kLearningCurve);
    for (int i = 0; i < 10; ++i)
        curve.chart.SetValue(0, i, i);
    curve.chart.grab();
    const QRect cplot = curve.chart.PlotRect();
    auto curveMenu = curve.chart.BuildContextMenu(QPoint(cplot.left() - 60, cplot.center().y()));
    auto curveY = Items(*curveMenu);
    EXPECT_TRUE(curveY.at(CDialogChart::kAutoFit)->isChecked());
    EXPECT_TRUE(curveY.at(CDialogChart::kIncludeZero)->isChecked());
    EXPECT_FALSE(curveY.count(CDialogChart::kLogScale));
    EXPECT_EQ(curve.chart.BuildContextMenu(QPoint(cplot.center().x(), cplot.bottom() + 5))->title(),
              "X Axis (Non-Date Axis)");
    auto outsideMenu = curve.chart.BuildContextMenu(QPoint(2, 2));
    // A click in the corner, outside plot and axes, still gets a menu, but zooming in is disabled
    // there.
    auto outside = Items(*outsideMenu);
    EXPECT_FALSE(outside.at(CDialogChart::kZoomIn)->isEnabled());
}

TEST(DialogChart, PresetsAtTheEndAndYearToDate)
{
    ShownChart s(CDialogChart::kDateMode);
    s.FillDaily(800, DateTime(2020, 1, 1)); // to 10 March 2022
    struct Case {
        int command;
        DateTime start;
    };
    // Index 799 is the last of the 800 points, hence 799 days are added and not 800.
    const DateTime last = DateTime(2020, 1, 1) + 799.0;
    const Case cases[] = {
        {CDialogChart::kLastMonth, last - 30.0},
        {CDialogChart::kYearToDate, DateTime(last.GetYear(), 1, 1)},
        {CDialogChart::kLastFiveYears, DateTime(2020, 1, 1)}, // longer than the data: all of it
    };
    // The commands run one after another without a reset, so each must measure from the last data
    // point and not from the window the previous one left. Last month goes back 30 days to 8
    // February 2022; year to date starts at 1 January 2022.
    for (const Case& c : cases) {
        s.chart.ExecuteCommand(c.command);
        EXPECT_EQ(s.chart.GetVisibleStartDate(), c.start) << c.command;
        EXPECT_EQ(s.chart.GetVisibleEndDate(), last) << c.command;
    }
    s.chart.ExecuteCommand(CDialogChart::kDisplayAll);
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(799, 0));
}

TEST(DialogChart, RangeDialogsAreAskedAndApplied)
{
    ShownChart s(CDialogChart::kDateMode);
    s.FillDaily(100, DateTime(2020, 1, 1));
    s.chart.SetRangeIds(7, 0);
    DateTime shownStart;
    // The first callback chooses dates, the second a value range. Each receives the current range
    // in its arguments as the preset, overwrites it with the choice and returns true to have it
    // applied.
    s.chart.SetRangeDialogs({[&](QWidget*, long series, long, DateTime& start, DateTime& end) {
                                 EXPECT_EQ(series, 7);
                                 shownStart = start;
                                 start = DateTime(2020, 2, 1);
                                 end = DateTime(2020, 2, 1); // one day: two points
                                 return true;
                             },
                             [&](QWidget*, CDialogChart::ValueRangeChoice& choice) {
                                 EXPECT_TRUE(choice.includeZero);
                                 EXPECT_DOUBLE_EQ(choice.from, 0.0);
                                 choice = {50.0, 300.0, true, false};
                                 return true;
                             }});
    s.chart.ExecuteCommand(CDialogChart::kSelectRange);
    EXPECT_EQ(shownStart, DateTime(2020, 1, 1));
    // 1 February is 31 days after 1 January, so index 31. Start and end on the same day would
    // leave a single point, so the range is widened to 32.
    EXPECT_EQ(s.chart.GetVisibleIndexRange(), std::make_pair(32, 31));
    s.chart.ExecuteCommand(CDialogChart::kSelectValueRange);
    EXPECT_EQ(s.chart.ShownValueRange(), (CDialogChartDisplay::ValueRange{50.0, 300.0}));
    s.chart.ExecuteCommand(CDialogChart::kAutoFit); // releases the constant range
    // The data peaks at 199, so an axis fitted to it again ends below the 300 chosen in the
    // dialog.
    EXPECT_LT(s.chart.ShownValueRange().high, 300.0);
}

TEST(DialogChart, HoverTipTexts)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    ShownChart curve(CDialogChart::kLearningCurve);
    // Epochs count from 1 and the offset is added: index 1 is epoch 10 + 1 + 1 = 12. The change is
    // relative to the previous point, (0.4 - 0.5) / 0.5 = -20%.
    curve.chart.SetEpochOffset(10);
    curve.chart.SetValue(0, 0, 0.5);
    curve.chart.SetValue(0, 1, 0.4);
    curve.chart.SetValue(1, 1, 0.6);
    // The tip's numbers in the user's locale (the comma-locale leg writes a decimal comma).
    const bool comma = QLocale().decimalPoint() == QStringLiteral(",");
    EXPECT_EQ(
        curve.chart.HoverTipText(1),
        comma ? "Learning Curve at Epoch #12\n\nTraining Error: 0,4000\nChange: -20,0000%\n\nCrossVal Error: 0,6000"
              : "Learning Curve at Epoch #12\n\nTraining Error: 0.4000\nChange: -20.0000%\n\nCrossVal Error: 0.6000");
    ShownChart genetic(CDialogChart::kGeneticCurve);
    genetic.chart.SetValue(0, 0, 0.2);
    genetic.chart.SetValue(0, 1, 0.2);
    // Generations count from 0, so index 1 is generation 1, unlike the epochs above. An unchanged
    // value is written with a plus sign.
    EXPECT_EQ(genetic.chart.HoverTipText(1),
              comma ? "Genetic Curve at Generation #1\n\nTraining Fitness: 0,2000\nChange: +0,0000%"
                    : "Genetic Curve at Generation #1\n\nTraining Fitness: 0.2000\nChange: +0.0000%");
    ShownChart dated(CDialogChart::kDateMode);
    dated.chart.SetDateFormatter([](const DateTime& d) { return d.Format("%Y-%m-%d"); });
    dated.FillDaily(2, DateTime(2020, 5, 4));
    // Equity comes from row 1, which is 101 on the second day, and Buy/Hold from row 2, which
    // stays at 100.
    EXPECT_EQ(dated.chart.HoverTipText(1), "Values for 2020-05-05\n\n     Equity: $101.00\nBuy/Hold: $100.00");
    dated.chart.SetTipsEnabled(false);
    EXPECT_EQ(dated.chart.HoverTipText(1), "");
}

TEST(DialogChart, DateLabelsStandWhereACalendarUnitBegins)
{
    struct Case {
        int firstShown, lastShown;
        const char* format; // of every label
        int unitOf;         // what a labelled date starts: 0 a year, 1 a month, 2 any day
    };
    // Daily points from 2020-01-01 over four years.
    ShownChart s(CDialogChart::kDateMode);
    s.FillDaily(4 * 365);
    // The shown span decides the unit: about four years get year labels, 361 days get months, and
    // 41 days, from 4 February to 16 March 2021, get single days.
    for (const Case& c : {Case{0, 4 * 365 - 1, "%Y", 0}, Case{0, 360, "%b %Y", 1}, Case{400, 440, "%d %b", 2}}) {
        s.chart.Display().SetVisible(c.firstShown, c.lastShown);
        const std::vector<std::string> labels = s.chart.XAxisLabels();
        // At least two labels are required, since the check below would pass without testing
        // anything on an empty list.
        ASSERT_GE(labels.size(), 2u) << c.format;
        std::vector<std::string> expected;
        for (int i = c.firstShown; i <= c.lastShown; ++i) {
            const DateTime d = DateTime(2020, 1, 1) + static_cast<double>(i);
            const bool starts = c.unitOf == 2 || (d.GetDay() == 1 && (c.unitOf == 1 || d.GetMonth() == 1));
            if (starts || i == c.firstShown)
                expected.push_back(d.Format(c.format));
        }
        // Every label is the date of a unit's first point (or of the first point shown), in order.
        std::size_t at = 0;
        // The chart may leave out units when space is short, so labels need not match the expected
        // list one to one. The search only moves forward: a label that is wrong or out of order
        // runs to the end of the list and fails.
        for (const std::string& label : labels) {
            while (at < expected.size() && expected[at] != label)
                ++at;
            EXPECT_LT(at, expected.size()) << label << " (" << c.format << ")";
        }
    }
}

} // namespace

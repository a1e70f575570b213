/*
 * Sends synthetic mouse events to a series chart and checks what the view and its document make of
 * them: selection, zooming, field moves, resizing, axis stretching, tips, crosshair and status
 * readout. OpenChart builds the data, document and view; the tests then turn bars and values into
 * pixels through the chart's own axes and feed these to Drag, Move or DoubleClick. Results are
 * read back from the view's state and from the document's field order, sub-chart numbers and
 * shares. Many steps build on the state left by the step before, so their order within a test
 * matters.
 */
#include "BuildDir.h"
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QMenu>
#include <QRubberBand>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

using namespace viewmodel;
using foundation::DateTime;
using Region = CSeriesChartView::Region;
using DragMode = CSeriesChartView::DragMode;

namespace {

// A chart of line fields over 200 daily bars, each field in a sub-chart of its own unless told
// otherwise; the fields' values lie far apart, so each line is found by its own pixels.
class ChartMouseTest : public viewtest::ViewModelTest {
protected:
    struct Field {
        std::string column;
        // False puts the field into the sub-chart of the field before it: Close followed by Open
        // with false gives the sub-chart numbers 0, 0.
        bool ownSubchart = true;
    };
    // Fills the table first, then the document, then the view, which takes ownership of the
    // document. The fixed size and the final replot give the axes their pixel geometry, which the
    // tests read as soon as this returns.
    std::unique_ptr<CSeriesChartView> OpenChart(const std::vector<Field>& fields)
    {
        // A signal column "Sig" too, whose values run through every level of a signal.
        CUDBSeriesTable table(m_db, m_aaa, 0);
        // The table and its extra column must exist before AddBars writes rows that include "Sig".
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        EXPECT_TRUE(table.AddFieldColumn("Sig", kFieldTypeSignal));
        // The new field's id goes under the same "AAA.column" form of key that FieldId is asked
        // for further down.
        m_fieldIds["AAA.Sig"] =
            portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Sig", .type = kFieldTypeSignal});
        // The price and volume columns share one sine wave with a period of about 63 bars, around
        // different levels: Close runs from 90 to 110, Open from 140 to 160, Volume from 800 to
        // 1200.
        AddBars(m_aaa, {"High", "Low", "Open", "Close", "Volume", "Sig"}, kBars, [](const std::string& c, int i) {
            const double wave = std::sin(i / 10.0);
            // The levels repeat every 7 bars, so a bar whose index is a multiple of 7 has the
            // first level, 1.0.
            if (c == "Sig")
                return kSignalLevels[static_cast<std::size_t>(i) % kSignalLevels.size()];
            if (c == "High")
                return 300 + 10 * wave;
            if (c == "Low")
                return 50 + 5 * wave;
            if (c == "Open")
                return 150 + 10 * wave;
            if (c == "Volume")
                return 1000 + 200 * wave;
            return 100 + 10 * wave;
        });
        auto doc = std::make_unique<CSeriesChartDoc>(m_pool.get());
        doc->OpenSeries(m_aaa, 0);
        // No fields named: the default chart of candlesticks and volumes.
        m_app.settings["Chart Default Main"] = "1";
        // With an empty list the loop below adds nothing, so the chart holds just the default
        // fields.
        if (fields.empty()) {
            EXPECT_TRUE(doc->AddDefaultFields(doc->GetViewFields()));
        }
        for (const Field& f : fields)
            EXPECT_NE(doc->AddValueField(doc->GetViewFields(), FieldId("AAA." + f.column),
                                         f.ownSubchart ? kStartsSubchart : 0, m_aaa),
                      nullptr);
        auto view = std::make_unique<CSeriesChartView>(std::move(doc), m_dialogs);
        view->resize(900, 600);
        view->show();
        view->Reload();
        // Bars are centred on whole numbers, so half a bar is added at either end: -0.5 to 199.5
        // shows bars 0 to 199 in full.
        view->ShowBars(-0.5, kBars - 0.5);
        view->GetPlot()->replot();
        return view;
    }
    // Relies on plottables standing in the same order as the view fields, so one index serves for
    // both. The cast gives null for a plottable of another kind.
    static CPixelColumnPlottable* PlottableOf(CSeriesChartView& view, int field)
    {
        return dynamic_cast<CPixelColumnPlottable*>(view.GetPlot()->plottable(field));
    }
    // The pixel of a field's value at a bar.
    static QPoint PointOf(CSeriesChartView& view, int field, int bar)
    {
        // Asks the field's own axes, so the pixel is right in whichever sub-chart the field lies
        // and on whatever scale it has. The key coordinate is the bar's index, not its date. The
        // result holds only until the next layout or range change, so tests ask again after each.
        CPixelColumnPlottable* p = PlottableOf(view, field);
        double value = 0;
        EXPECT_TRUE(p->ValueAt(bar, value));
        return QPoint(static_cast<int>(std::lround(p->keyAxis()->coordToPixel(bar))),
                      static_cast<int>(std::lround(p->valueAxis()->coordToPixel(value))));
    }
    static QRect PlotOf(CSeriesChartView& view, int subchart) { return view.GetPlot()->axisRect(subchart)->rect(); }
    // The caller names the buttons held: NoButton makes the move a hover, LeftButton a step of a
    // drag. sendEvent runs the handlers before it returns, so the effect can be checked on the
    // next line.
    static void Move(QWidget* plot, const QPoint& to, Qt::MouseButtons buttons)
    {
        // A move is not caused by a button, hence NoButton as the event's button; the held ones
        // travel in the buttons argument.
        QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    // Press, move and release of the left button.
    static void Drag(CSeriesChartView& view, const QPoint& from, const QPoint& to)
    {
        // There is a single move, straight to the end point, and the release comes at the same
        // place. Tests that check the state in mid-drag send the three events themselves.
        QWidget* plot = view.GetPlot();
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        Move(plot, to, Qt::LeftButton);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    }
    static void DoubleClick(CSeriesChartView& view, const QPoint& at)
    {
        // Sends the double-click event alone, without the press and release that come before it
        // from a real mouse, so no selection or drag gets mixed into the result.
        QWidget* plot = view.GetPlot();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, plot->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(plot, &dbl);
    }
    static QAction* Action(CSeriesChartView& view, const char* text)
    {
        // The text must match in full, with the ampersand that marks the shortcut letter.
        for (QAction* a : view.CommandMenu()->actions())
            if (a->text() == QLatin1String(text))
                return a;
        ADD_FAILURE() << text;
        return nullptr;
    }
    static std::vector<std::string> Names(CSeriesChartView& view)
    {
        // Lists the names in the order of the document's fields, which changes when a field or
        // sub-chart is moved.
        std::vector<std::string> names;
        for (const auto& f : view.GetDoc().GetViewFields())
            names.push_back(f->GetValueName(0));
        return names;
    }

    static std::string Artifact(const std::string& name)
    {
        const auto dir = testsupport::BuildDir() / "test-artifacts";
        // Does nothing when the directory is already there, so tests can call this in any order.
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    static constexpr int kBars = 200;
    static constexpr std::array<double, 7> kSignalLevels{1.0, 0.3, 0.1, 0.0, -0.1, -0.3, -1.0};
    dialogs::test::ScriptedDialogs m_dialogs;
};

// Runs through one chart in sequence: select by click, use commands on the selection, deselect,
// then tell a click from a zoom band by its width. The last part compares drawn pixels with and
// without a selection.
TEST_F(ChartMouseTest, AClickSelectsTheFieldUnderThePointAndItsCommandsActOnIt)
{
    auto view = OpenChart({{"Close"}, {"Volume"}});
    QWidget* plot = view->GetPlot();
    // Volumes are bars: a click anywhere in one hits it.
    const QPoint onVolume = PointOf(*view, 1, 120) + QPoint(0, 20);
    // Pixel rows count downwards, so 20 pixels were added to the bar's top to get inside it.
    QTest::mouseClick(plot, Qt::LeftButton, {}, onVolume);
    EXPECT_EQ(view->GetSelectedField(), 1);
    EXPECT_TRUE(PlottableOf(*view, 1)->IsHighlighted()) << "drawn wider";
    EXPECT_FALSE(PlottableOf(*view, 0)->IsHighlighted());
    QCPLegend* legend = view->GetPlot()->legend;
    EXPECT_TRUE(legend->itemWithPlottable(PlottableOf(*view, 1))->selected()) << "its legend entry highlighted";
    EXPECT_EQ(view->GetDragMode(), DragMode::kNone) << "the release ends the press";
    EXPECT_TRUE(view->grab().toImage().save(QString::fromStdString(Artifact("chart-selected-field.png"))));

    // The sub-chart commands act on the selected field's sub-chart, wherever the menu was asked for.
    Action(*view, "Display Sub-chart as &Percent Change")->trigger();
    EXPECT_TRUE(view->GetDoc().IsPercentChange(1));
    EXPECT_FALSE(view->GetDoc().IsPercentChange(0));
    Action(*view, "Display Sub-chart in &Logarithmic Scale")->trigger();
    EXPECT_TRUE(view->GetDoc().IsLogScale(1));
    CViewField* edited = nullptr;
    // Stands in for running the dialog: it notes which field the sheet edits and answers Rejected,
    // so nothing waits for a user. The cast to a reference throws if another kind of dialog is
    // opened.
    view->SetDialogRunner([&](QDialog& dialog) {
        edited = &dynamic_cast<CViewFieldSheet&>(dialog).EditedField();
        return static_cast<int>(QDialog::Rejected);
    });
    Action(*view, "&Change Display Properties of Field...")->trigger();
    EXPECT_EQ(edited, view->GetDoc().GetViewFields()[1]);

    // A click beside every line selects nothing; the commands then take the point of the click.
    const QRect main = PlotOf(*view, 0);
    // Around the middle bar the Close is near 95 in a span of 90 to 110, so 3 pixels under the
    // plot's top there is no line to hit.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(main.center().x(), main.top() + 3));
    EXPECT_EQ(view->GetSelectedField(), -1);
    EXPECT_FALSE(PlottableOf(*view, 1)->IsHighlighted());
    EXPECT_FALSE(legend->itemWithPlottable(PlottableOf(*view, 1))->selected());
    Action(*view, "Display Sub-chart as &Percent Change")->trigger();
    EXPECT_TRUE(view->GetDoc().IsPercentChange(0)) << "the menu's point lies in the main chart";
    // The command is a toggle; this second call takes the main chart back to prices for the steps
    // that follow.
    Action(*view, "Display Sub-chart as &Percent Change")->trigger();
    ASSERT_FALSE(view->GetDoc().IsPercentChange(0)) << "prices again";

    // A band shorter than 3 pixels is a click on what lies at its end; 3 pixels zoom.
    const auto all = view->GetVisibleBars();
    const QPoint onClose = PointOf(*view, 0, 60);
    // The press lies off the line and the release on it, 2 pixels to the right. Selecting field 0
    // therefore shows that the end of the band counts, not its start.
    const QPoint beside(onClose.x() - 2, main.top() + 3);
    Drag(*view, beside, QPoint(beside.x() + 2, onClose.y()));
    EXPECT_EQ(view->GetVisibleBars(), all);
    EXPECT_EQ(view->GetSelectedField(), 0);
    // Both points lie at the same height, so the width of 3 pixels alone turns this into a zoom.
    Drag(*view, QPoint(main.center().x(), main.top() + 3), QPoint(main.center().x() + 3, main.top() + 3));
    EXPECT_NE(view->GetVisibleBars(), all);

    // The band spans the plot's height and ends inside the plot, however far the pointer goes.
    view->DisplayAllData();
    const QPoint start(main.center().x(), main.top() + 3);
    QTest::mousePress(plot, Qt::LeftButton, {}, start);
    // The pointer goes 50 pixels past the widget's right edge. The band has to be looked up before
    // the release, while the drag still runs.
    Move(plot, QPoint(plot->width() + 50, main.center().y()), Qt::LeftButton);
    const auto* band = plot->findChild<QRubberBand*>();
    ASSERT_NE(band, nullptr);
    // The left edge is where the press was, the right edge is cut to the plot, and the pointer's
    // height plays no part.
    EXPECT_EQ(band->geometry(), QRect(QPoint(start.x(), main.top()), QPoint(main.right(), main.bottom())));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(plot->width() + 50, main.center().y()));
    EXPECT_NEAR(view->GetVisibleBars().second, kBars - 0.5, 1) << "up to the last bar shown";

    // The selected line covers more of the plot (the lower half, away from the legend).
    const auto inked = [&] {
        // Renders at the widget's own size, so that the plot's pixel coordinates also fit the
        // image. Pixels with a lightness under 160 of 255 count as ink; the column at the left
        // edge is left out.
        const QImage image = view->GetPlot()->toPixmap(plot->width(), plot->height()).toImage();
        int count = 0;
        for (int y = main.center().y(); y < main.bottom(); ++y)
            for (int x = main.left() + 1; x < main.right(); ++x)
                count += image.pixelColor(x, y).lightness() < 160;
        return count;
    };
    // Clears the selection left by the earlier steps, so that the first count is of the line at
    // its normal width. The selected line must then give more than one and a half times as much
    // ink.
    view->SelectField(-1);
    const int plain = inked();
    view->SelectField(0);
    EXPECT_GT(inked(), plain * 3 / 2);
}

// Field order and sub-chart numbers are checked together after each move, as the numbers are
// listed per field in that order. Percent change belongs to a sub-chart and has to follow it when
// the numbers shift.
TEST_F(ChartMouseTest, DraggingAFieldMovesItWithTheSubchartStates)
{
    auto view = OpenChart({{"Close"}, {"Volume"}, {"Low"}});
    CSeriesChartDoc& doc = view->GetDoc();
    // Marks the Low's sub-chart, so its state can be traced: it must be found at number 1 once the
    // volume's sub-chart has gone.
    view->TogglePercentChange(2);
    ASSERT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 1, 2}));

    // Onto the main chart: the volume's sub-chart goes, the low's keeps its percent change.
    Drag(*view, PointOf(*view, 1, 80), PlotOf(*view, 0).center());
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Close", "Volume", "Low"}));
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(view->GetSubchartCount(), 2);
    EXPECT_TRUE(doc.IsPercentChange(1));
    EXPECT_FALSE(doc.IsPercentChange(0));
    // Two thirds and one third of 1000, cut to whole numbers, so the shares add up to 999.
    EXPECT_EQ(doc.GetSubchartShares(), (std::vector<int>{666, 333})) << "fewer sub-charts: the default shares";
    EXPECT_EQ(view->GetDragMode(), DragMode::kNone);

    // Onto the date axis: a sub-chart of its own at the bottom.
    const QRect last = PlotOf(*view, 1);
    // The volume now shares the main chart, so its pixel is worked out anew; 10 pixels down lies
    // inside its bar. The drop point, 8 pixels under the last plot, is on the date axis.
    Drag(*view, PointOf(*view, 1, 80) + QPoint(0, 10), QPoint(last.center().x(), last.bottom() + 8));
    // The new sub-chart comes last, so Volume also moves behind Low in the field order.
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Close", "Low", "Volume"}));
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(doc.IsPercentChange(1)) << "the low's sub-chart keeps its state";
    EXPECT_FALSE(doc.IsPercentChange(2));
    EXPECT_EQ(view->GetSelectedField(), 2) << "the moved field stays selected";

    // The opener of a sub-chart of two hands it on: the other field stays where it was.
    ASSERT_FALSE(doc.MoveFieldToDisplay(2, 1).empty());
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 1, 1}));
    // These calls go to the document directly, without the mouse. Field 1, the Low, opens the
    // sub-chart it shares with Volume; when it leaves, Volume must become the opener, or it would
    // be drawn into the main chart too. An empty result means that nothing was moved.
    ASSERT_FALSE(doc.MoveFieldToDisplay(1, 0).empty());
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Close", "Low", "Volume"}));
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(doc.MoveFieldToDisplay(1, 0).empty()) << "already there";
}

// The field already has the only sub-chart, so the drop must leave the number of sub-charts, the
// full share of 1000 and the field's place as they were.
TEST_F(ChartMouseTest, AFieldAloneStaysWhenDroppedOnTheDateAxis)
{
    auto view = OpenChart({{"Close"}});
    const QRect plot = PlotOf(*view, 0);
    Drag(*view, PointOf(*view, 0, 80), QPoint(plot.center().x(), plot.bottom() + 8));
    EXPECT_EQ(view->GetSubchartCount(), 1);
    EXPECT_EQ(view->GetDoc().GetSubchartShares(), (std::vector<int>{1000}));
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0}));
}

TEST_F(ChartMouseTest, PressingBesideAPlotMovesTheWholeSubchart)
{
    // The sub-charts start as Close with Open, then Volume, then Low: numbers 0, 0, 1, 2. The pair
    // shows that a sub-chart moves with all its fields.
    auto view = OpenChart({{"Close"}, {"Open", false}, {"Volume"}, {"Low"}});
    CSeriesChartDoc& doc = view->GetDoc();
    // The logarithmic scale serves as a marker on the Low's sub-chart, which is number 2 here and
    // must be number 0 after the move.
    view->ToggleLogScale(2);
    const QRect low = PlotOf(*view, 2);
    // Five pixels right of the plot; the assertion makes sure that the press lands on the strip
    // that takes the whole sub-chart and not on a field.
    const QPoint beside(low.right() + 5, low.center().y());
    ASSERT_EQ(view->HitTestDisplays(beside).region, Region::kBeside);
    // Up to the main chart's place: before it.
    Drag(*view, beside, PlotOf(*view, 0).center());
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Low", "Close", "Open", "Volume"}));
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 1, 1, 2}));
    EXPECT_TRUE(doc.IsLogScale(0)) << "its state moved along";
    EXPECT_FALSE(doc.IsLogScale(2));
    // Down to the last one's place: after it.
    const QRect close = PlotOf(*view, 1);
    // The direction decides the side: dragged up, a sub-chart lands before its target, dragged
    // down, after it. Close and Open go from number 1 to number 2, and Volume moves up.
    Drag(*view, QPoint(close.right() + 5, close.center().y()), PlotOf(*view, 2).center());
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Low", "Volume", "Close", "Open"}));
    EXPECT_EQ(doc.SubchartOfFields(), (std::vector<int>{0, 1, 2, 2}));
    EXPECT_TRUE(doc.IsLogScale(0));
}

TEST_F(ChartMouseTest, TheSplitterResizesSubchartsDownToTheirLeast)
{
    auto view = OpenChart({{"Close"}, {"Volume"}, {"Low"}});
    QWidget* plot = view->GetPlot();
    const QRect top = PlotOf(*view, 0), middle = PlotOf(*view, 1);
    // Four pixels under the top plot lies the gap between the two sub-charts.
    const QPoint splitter(top.center().x(), top.bottom() + 4);
    ASSERT_EQ(view->HitTestDisplays(splitter).region, Region::kSplitter);
    Move(plot, splitter, Qt::NoButton);
    EXPECT_EQ(plot->cursor().shape(), Qt::SplitVCursor) << "the splitter shows itself while hovering";

    // The plot's bottom follows the pointer.
    const int to = splitter.y() + 40;
    Drag(*view, splitter, QPoint(splitter.x(), to));
    EXPECT_NEAR(PlotOf(*view, 0).bottom(), to, 1);
    // What the upper plot gains the lower one loses, so their common height stays the same within
    // a pixel.
    EXPECT_NEAR(PlotOf(*view, 0).height() + PlotOf(*view, 1).height(), top.height() + middle.height(), 1);
    const auto shares = view->GetDoc().GetSubchartShares();
    // Measured against the 500, 250 and 250 that three sub-charts have by default.
    EXPECT_GT(shares[0], 500);
    EXPECT_LT(shares[1], 250);
    EXPECT_NEAR(shares[2], 250, 2) << "the third keeps its share";

    // Far down: the middle one keeps 25 pixels.
    const QPoint again(top.center().x(), PlotOf(*view, 0).bottom() + 4);
    Drag(*view, again, QPoint(again.x(), plot->height()));
    EXPECT_GE(PlotOf(*view, 1).height(), 24);
    EXPECT_LE(PlotOf(*view, 1).height(), 26);
    // The stored shares lay the chart out the same way again.
    const int stretched = PlotOf(*view, 0).height();
    // Lays the chart out anew from the document, so a height kept only in the view would be lost
    // here.
    view->Reload();
    view->GetPlot()->replot();
    EXPECT_NEAR(PlotOf(*view, 0).height(), stretched, 2);
}

TEST_F(ChartMouseTest, DraggingTheValueAxisStretchesOneEndOfAFixedRange)
{
    auto view = OpenChart({{"Close"}, {"Volume"}});
    QWidget* plot = view->GetPlot();
    const QRect area = PlotOf(*view, 0);
    const double top = area.top(), bottom = area.bottom();
    const int x = area.left() - 15;
    // Both points are 15 pixels left of the plot, on the value axis; its lower part moves the low
    // end and its upper part the high end.
    ASSERT_EQ(view->HitTestDisplays(QPoint(x, area.bottom() - 5)).region, Region::kValueLower);
    ASSERT_EQ(view->HitTestDisplays(QPoint(x, area.top() + 5)).region, Region::kValueUpper);

    // The lower half: the high stays, the low follows the pointer, rounded down.
    auto [low, high] = view->GetValueRange(0);
    // Grabs the axis 40 pixels above the bottom and pulls it 30 down, ending inside the plot.
    const int y0 = area.bottom() - 40, y = y0 + 30;
    // Sent one by one rather than through Drag, as drag mode and cursor can only be seen while the
    // button is down.
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(x, y0));
    EXPECT_EQ(view->GetDragMode(), DragMode::kValueLower);
    EXPECT_EQ(plot->cursor().shape(), Qt::SizeVerCursor);
    Move(plot, QPoint(x, y), Qt::LeftButton);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(x, y));
    // The value grabbed at y0 stays under the pointer while the high stays put. With a range of 90
    // to 110, y0 160 pixels and y 190 pixels under the top, the low is 110 - 20 * 160 / 190 =
    // 93.2, rounded down to 93.
    const double expectedLow = std::floor(high - (high - low) * (y0 - top) / (y - top));
    EXPECT_EQ(view->GetValueRange(0), std::make_pair(expectedLow, high));
    EXPECT_GT(expectedLow, low) << "pulling down narrows the range";
    EXPECT_TRUE(view->GetValueAxisState(0).fixed);
    EXPECT_FALSE(view->GetValueAxisState(0).includeZero);
    EXPECT_EQ(view->GetValueAxisState(1).fixed, false) << "the other sub-chart keeps fitting";

    // The upper half of a logarithmic axis: the low stays, the high moves in powers of ten.
    view->ToggleLogScale(0);
    view->GetPlot()->replot();
    // Read again after the change of scale, since the expected high is worked out from the range
    // in force when the drag starts.
    std::tie(low, high) = view->GetValueRange(0);
    const int u0 = area.top() + 40, u = u0 - 20;
    Drag(*view, QPoint(x, u0), QPoint(x, u));
    const double logLow = std::log10(low), logHigh = std::log10(high);
    // The same rule on the exponents, measured from the bottom. For 10 to 1000, grabbed 160 pixels
    // up and pulled to 180, the exponent is 1 + 2 * 160 / 180 = 2.78, which gives 599.5 and,
    // rounded up, 600.
    const double expectedHigh = std::ceil(std::pow(10.0, logLow + (logHigh - logLow) * (bottom - u0) / (bottom - u)));
    EXPECT_EQ(view->GetValueRange(0), std::make_pair(low, expectedHigh));
    EXPECT_EQ(expectedHigh, std::round(expectedHigh));
    EXPECT_LT(expectedHigh, high) << "pulling up narrows the range";

    // A double click on the axis fits again; the next one keeps zero in the fit.
    DoubleClick(*view, QPoint(x, u));
    // The first double click only gives up the fixed range. Once the axis fits, each further one
    // switches the inclusion of zero on or off.
    EXPECT_FALSE(view->GetValueAxisState(0).fixed);
    EXPECT_FALSE(view->GetValueAxisState(0).includeZero);
    DoubleClick(*view, QPoint(x, u));
    EXPECT_TRUE(view->GetValueAxisState(0).includeZero);
    EXPECT_TRUE(view->GetDoc().IncludesZero(0)) << "kept for a saved view";
    DoubleClick(*view, QPoint(x, u));
    EXPECT_FALSE(view->GetValueAxisState(0).includeZero);
}

TEST_F(ChartMouseTest, DraggingTheDateAxisStretchesOneEndOfTheWindowAndCanBeUndone)
{
    auto view = OpenChart({{"Close"}});
    // Shows bars 50 to 149, which leaves bars on both sides for the window to grow into.
    view->ShowBars(49.5, 149.5);
    const auto before = view->GetVisibleBars();
    const QRect area = PlotOf(*view, 0);
    const double left = area.left(), right = area.right();
    const int y = area.bottom() + 8;
    const double first = 50, last = 149;

    // The left half: the last bar stays.
    const int x0 = area.left() + area.width() / 4, x = x0 + 100;
    ASSERT_EQ(view->HitTestDisplays(QPoint(x0, y)).region, Region::kDateLeft);
    Drag(*view, QPoint(x0, y), QPoint(x, y));
    // The grabbed bar stays under the pointer. If x0 is 600 and x 500 pixels from the right edge,
    // the first bar is 149 - 99 * 600 / 500 = 30.2, rounded down to 30, so pulling right shows
    // more bars.
    const double newFirst = std::floor(last - (last - first) * (right - x0) / (right - x));
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(newFirst - 0.5, last + 0.5));
    ASSERT_TRUE(view->CanUndoScaling());
    // Also brings back the window of bars 50 to 149, from which the second half of the test
    // calculates.
    view->UndoLastScaling();
    EXPECT_EQ(view->GetVisibleBars(), before);

    // The right half: the first bar stays, and the window ends at the last bar at most.
    const int r0 = area.left() + 3 * area.width() / 4, r = r0 - 100;
    ASSERT_EQ(view->HitTestDisplays(QPoint(r0, y)).region, Region::kDateRight);
    Drag(*view, QPoint(r0, y), QPoint(r, y));
    // The mirror image, measured from the left: at 600 and 500 pixels the last bar is 50 + 99 *
    // 600 / 500 = 168.8, rounded up to 169. It can't pass bar 199.
    const double newLast = std::min(kBars - 1.0, std::ceil(first + (last - first) * (r0 - left) / (r - left)));
    EXPECT_EQ(view->GetVisibleBars(), std::make_pair(first - 0.5, newLast + 0.5));
    // Ending 2 pixels from the left edge would stretch the window some hundred times over, so the
    // limit at the last bar has to apply.
    Drag(*view, QPoint(r0, y), QPoint(static_cast<int>(left) + 2, y));
    EXPECT_EQ(view->GetVisibleBars().second, kBars - 0.5);
}

TEST_F(ChartMouseTest, ALegendEntryTipsItsSeriesAndADoubleClickOpensItsDisplayProperties)
{
    auto view = OpenChart({{"Close"}, {"Volume"}});
    QCPLegend* legend = view->GetPlot()->legend;
    // An entry's place is known only after the legend was laid out, which the replot in OpenChart
    // has done.
    const QPoint entry = legend->itemWithPlottable(PlottableOf(*view, 1))->outerRect().center();
    const auto point = view->FindDataPointAt(entry);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->field, 1);
    EXPECT_EQ(point->bar, -1) << "a legend entry has no bar";
    CViewField* volume = view->GetDoc().GetViewFields()[1];
    ASSERT_EQ(volume->GetSeriesShortCaption(), "AAA");
    // The first line of the tip names the series with its short and its full caption, the second
    // the field. The prefix setting changes the second line only.
    EXPECT_EQ(view->BuildHoverTip(entry), "AAA (" + volume->GetSeriesCaption() + ")\nVolume");
    volume->SetShowSeriesPrefix(true);
    EXPECT_EQ(view->BuildHoverTip(entry), "AAA (" + volume->GetSeriesCaption() + ")\nAAA:Volume");
    // A click on the entry selects the field; the legend is no sub-chart to drop it on.
    QTest::mouseClick(view->GetPlot(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(view->GetSelectedField(), 1);
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1}));

    CViewField* edited = nullptr;
    // Set before the double click, because the sheet is run from within that event.
    view->SetDialogRunner([&](QDialog& dialog) {
        edited = &dynamic_cast<CViewFieldSheet&>(dialog).EditedField();
        return static_cast<int>(QDialog::Rejected);
    });
    DoubleClick(*view, entry);
    EXPECT_EQ(edited, view->GetDoc().GetViewFields()[1]);
}

TEST_F(ChartMouseTest, CrosshairLinesFollowTheirSettingsAndWaitForARepaintAfterATip)
{
    auto view = OpenChart({{"Close"}, {"Volume"}});
    QWidget* plot = view->GetPlot();
    const QRect main = PlotOf(*view, 0), lower = PlotOf(*view, 1);
    const QPoint at(main.center().x(), main.top() + 30);
    // The first hover comes before any setting is made, so it shows what the view does by default.
    Move(plot, at, Qt::NoButton);
    EXPECT_EQ(view->GetCrosshairEnabled(), 0) << "no lines unless the settings ask for them";
    EXPECT_FALSE(view->IsCrosshairVisible());

    Action(*view, "Display &Horizontal (Value) Line under Mouse")->trigger();
    Action(*view, "Display Vertical (&Date) Line under Mouse")->trigger();
    EXPECT_EQ(m_pool->GetSetting("Chart Line Horizontal", ""), "True");
    EXPECT_EQ(m_pool->GetSetting("Chart Line Vertical", ""), "True");
    // Sent by hand, as the menu is never opened here; the check marks are brought up to date by
    // this signal.
    emit view->CommandMenu()->aboutToShow();
    EXPECT_TRUE(Action(*view, "Display &Horizontal (Value) Line under Mouse")->isChecked());
    Move(plot, at + QPoint(1, 0), Qt::NoButton);
    const QPoint p = at + QPoint(1, 0);
    // The lines start one pixel inside the left and top edges of each plot. The order counts in
    // the comparison: vertical lines by sub-chart, then the horizontal one.
    EXPECT_EQ(view->GetShownCrosshairLines(), (std::vector<QLine>{QLine(p.x(), main.top() + 1, p.x(), main.bottom()),
                                                                  QLine(p.x(), lower.top() + 1, p.x(), lower.bottom()),
                                                                  QLine(main.left() + 1, p.y(), main.right(), p.y())}))
        << "a vertical line through every sub-chart, the horizontal one in the pointed one";
    EXPECT_TRUE(view->grab().toImage().save(QString::fromStdString(Artifact("chart-crosshair.png"))));
    Move(plot, QPoint(main.left() - 10, at.y()), Qt::NoButton);
    EXPECT_FALSE(view->IsCrosshairVisible()) << "none over an axis";

    // After a tip the lines wait until the chart was drawn again.
    view->ShowHoverTip(PointOf(*view, 0, 100));
    ASSERT_TRUE(view->HoverTip()->IsVisible());
    // This move hides the tip but draws no lines yet. Only after the replot does the next move,
    // one pixel further, show them again.
    Move(plot, at, Qt::NoButton);
    EXPECT_FALSE(view->HoverTip()->IsVisible());
    EXPECT_FALSE(view->IsCrosshairVisible());
    view->GetPlot()->replot();
    Move(plot, at + QPoint(1, 0), Qt::NoButton);
    EXPECT_TRUE(view->IsCrosshairVisible());

    // The vertical line off: the horizontal one alone.
    Action(*view, "Display Vertical (&Date) Line under Mouse")->trigger();
    Move(plot, at, Qt::NoButton);
    EXPECT_EQ(view->GetShownCrosshairLines(),
              (std::vector<QLine>{QLine(main.left() + 1, at.y(), main.right(), at.y())}));
    m_app.settings["Chart Line Vertical"] = "True";
    view->ReadCrosshairSettings();
    // The horizontal line was showing a moment ago, yet only the vertical flag is left: reading
    // the settings replaces the flags in force and does not add to them.
    EXPECT_EQ(view->GetCrosshairEnabled(), CSeriesChartView::kVerticalLine) << "the settings as read";
}

TEST_F(ChartMouseTest, TheStatusBarReadsTheFieldAndValueUnderTheMouse)
{
    auto view = OpenChart({{"Close"}, {"Open", false}, {"Volume"}});
    QWidget* plot = view->GetPlot();
    std::vector<CSeriesChartView::StatusReadout> told;
    // Collects each readout as it is sent, so the test can check the latest one and also how many
    // there were.
    QObject::connect(view.get(), &CSeriesChartView::statusReadoutChanged,
                     [&](const CSeriesChartView::StatusReadout& r) { told.push_back(r); });
    const auto& fields = view->GetDoc().GetViewFields();
    const auto& dates = view->GetDoc().GetDates();
    // Formats the value at a bar with the field's own display format, so the expected text follows
    // the format instead of repeating digits.
    const auto valueText = [&](int field, int bar) {
        double v = 0;
        EXPECT_TRUE(PlottableOf(*view, field)->ValueAt(bar, v));
        return dialogs::FormatNumber(
            v, static_cast<std::uint32_t>(fields[static_cast<std::size_t>(field)]->GetDisplayFormat(0)));
    };

    // On a line: that field at that bar.
    Move(plot, PointOf(*view, 1, 120), Qt::NoButton);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().field, "Open");
    EXPECT_EQ(told.back().dataId, m_aaa);
    EXPECT_EQ(told.back().date, DateTime(dates[120]));
    EXPECT_EQ(told.back().value, valueText(1, 120));

    // Beside the lines: the sub-chart's first field, or the selected field in its own sub-chart.
    const QRect main = PlotOf(*view, 0), volume = PlotOf(*view, 1);
    const QPoint empty(static_cast<int>(PlottableOf(*view, 0)->keyAxis()->coordToPixel(50)), main.bottom() - 3);
    Move(plot, empty, Qt::NoButton);
    EXPECT_EQ(told.back().field, "Close");
    EXPECT_EQ(told.back().date, DateTime(dates[50]));
    EXPECT_EQ(told.back().value, valueText(0, 50));
    // Selecting Open changes the answer for the same empty spot: the selected field now goes
    // before Close, the first field of the sub-chart.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PointOf(*view, 1, 120));
    ASSERT_EQ(view->GetSelectedField(), 1);
    Move(plot, empty + QPoint(1, 0), Qt::NoButton);
    EXPECT_EQ(view->GetStatusReadout().field, "Open");
    Move(plot, QPoint(empty.x(), volume.top() + 2), Qt::NoButton);
    EXPECT_EQ(view->GetStatusReadout().field, "Volume") << "another sub-chart speaks for itself";

    // Over the value axis no bar lies under the mouse.
    Move(plot, QPoint(main.left() - 10, main.center().y()), Qt::NoButton);
    // The field is still named, by the same choice as beside the lines; only date and value are
    // blank.
    EXPECT_EQ(view->GetStatusReadout().field, "Open");
    EXPECT_EQ(view->GetStatusReadout().date, DateTime::Null());
    EXPECT_EQ(view->GetStatusReadout().value, "");
    const std::size_t count = told.size();
    // A different pixel but the same texts, so the number of readouts must not grow.
    Move(plot, QPoint(main.left() - 11, main.center().y()), Qt::NoButton);
    EXPECT_EQ(told.size(), count) << "told only when the texts change";
}

TEST_F(ChartMouseTest, TheStatusBarReadsAllFourValuesOfACandle)
{
    auto view = OpenChart({});
    const auto points = view->GetDoc().GetViewFields()[0]->GetDisplay()->GetPoints();
    // Stops here unless there are four rows, since the expected text indexes rows 0 to 3.
    ASSERT_EQ(points.size(), 4u);
    Move(view->GetPlot(), PointOf(*view, 0, 120), Qt::NoButton);
    const auto one = [](double v) { return dialogs::FormatNumber(v, 0x831); };
    EXPECT_EQ(view->GetStatusReadout().value,
              one(points[0][120]) + "|" + one(points[1][120]) + "|" + one(points[2][120]) + "|" + one(points[3][120]))
        << "high, low, open and close with one decimal";
}

TEST_F(ChartMouseTest, TheStatusBarShowsASignalsGlyphBeforeItsValue)
{
    auto view = OpenChart({{"Close"}, {"Sig"}});
    const CViewField* signal = view->GetDoc().GetViewFields()[1];
    ASSERT_TRUE(signal->IsPlainSignal());
    const QRect plot = PlotOf(*view, 1);
    // The x pixels come from the Close's axis in the first sub-chart, and serve for the second
    // because the bars of all sub-charts stand in line.
    QCPAxis* keys = PlottableOf(*view, 0)->keyAxis();
    // Bars 140 to 146 run through the levels from Enter Long down to Enter Short.
    const char* glyphs[] = {"/\\", " ^ ", " + ", " ~ ", " - ", " v ", "\\/"};
    for (int level = 0; level < 7; ++level) {
        // 140 is 20 times 7, so the level's index is also the offset from bar 140: bar 143 has
        // level 3, which is 0.0 and shows as " ~ ".
        const int bar = 140 + level;
        Move(view->GetPlot(), QPoint(static_cast<int>(std::lround(keys->coordToPixel(bar))), plot.top() + 2),
             Qt::NoButton);
        const double v = kSignalLevels[static_cast<std::size_t>(level)];
        EXPECT_EQ(view->GetStatusReadout().field, signal->GetDisplayName());
        EXPECT_EQ(view->GetStatusReadout().value,
                  glyphs[level] + std::string("  ") +
                      dialogs::FormatNumber(v, static_cast<std::uint32_t>(signal->GetDisplayFormat(0))))
            << v;
    }
}

TEST_F(ChartMouseTest, TheSelectedFieldMovesToANewSubchartByItsCommand)
{
    auto view = OpenChart({{"Close"}, {"Open", false}, {"Volume"}});
    QAction* move = Action(*view, "Move Field to a &New Sub-chart");
    QTest::mouseClick(view->GetPlot(), Qt::LeftButton, {}, PointOf(*view, 1, 90));
    ASSERT_EQ(view->GetSelectedField(), 1);
    // Whether the command is enabled is settled as the menu is about to show, so the signal has to
    // follow the selection, and again follow the move below.
    emit view->CommandMenu()->aboutToShow();
    ASSERT_TRUE(move->isEnabled());
    move->trigger();
    // Open leaves the main chart for a new sub-chart at the bottom, and so goes behind Volume in
    // the field order.
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"Close", "Volume", "Open"}));
    EXPECT_EQ(view->GetDoc().SubchartOfFields(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view->GetSubchartCount(), 3);
    emit view->CommandMenu()->aboutToShow();
    EXPECT_FALSE(move->isEnabled()) << "the field stands alone now";
}

} // namespace

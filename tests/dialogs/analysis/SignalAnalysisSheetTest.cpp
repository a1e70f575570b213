// The signal-analysis sheet on a stored signal field: its pages show the figures of the
// simulator's own run, the equity grids copy what they have loaded, a failed or pending analysis
// shows "n/a", and the detail window's stored placement comes back on a visible screen.

#include "SignalFieldFixture.h"
#include "support/ModelContract.h"

#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/signal/SigAnalysisAnalysisGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisChartPage.h"
#include "dialogs/analysis/signal/SigAnalysisDetailDialog.h"
#include "dialogs/analysis/signal/SigAnalysisEquityDisplay.h"
#include "dialogs/analysis/signal/SigAnalysisEquityGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisOverviewGridPage.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/numeric/MissingValue.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QRadioButton>
#include <QTableView>

namespace {

using analysistest::SignalFieldTest;
using dialogs::CSigAnalysisTabSheet;
using dialogs::FormatNumber;

// The expected figures come from a second run of the simulator over the same database and signal,
// not from constants. The tests thus check that the pages pick the right figure, group and format
// for each cell, and stay valid when the simulator's arithmetic changes.
class SignalAnalysisSheet : public SignalFieldTest {
protected:
    // The run the sheet should show, made here by the simulator itself.
    void RunOwn(CSigAnalysisTabSheet& tabs)
    {
        // The style is taken from the sheet so that both runs trade alike; RunOwn must therefore
        // follow Attach. Style and statistics are set before the run that uses them.
        m_own.SetStyle(tabs.GetTradingStyle());
        m_own.SetRequiredStatistics(0xFFF);
        ASSERT_EQ(engine::RunSignalAnalysis(m_db, m_signal, m_own, &m_bars, &m_trades, 0, true), 0);
        // Ensures that the trade list is not empty before tests read its first, middle and last
        // entries; rows - 1 on an empty list would wrap around.
        ASSERT_GT(m_trades.size(), 3u);
    }
    static std::string Text(const dialogs::AnalysisGrid& grid, int row, int column)
    {
        return grid.CellText(row, column).toStdString();
    }

    // Filled by RunOwn and empty until then. The bar and trade lists are the expected rows of the
    // two equity grids.
    CTradeSimulator m_own;
    CEquityByBarDataPtrList m_bars;
    CEquityByTradeDataPtrList m_trades;
};

TEST_F(SignalAnalysisSheet, PagesShowTheSimulatorsOwnFigures)
{
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.resize(900, 560);
    tabs.Attach(&m_edit);
    RunOwn(tabs);
    // The sheet is not shown yet, so the active page gets its activation by a direct call.
    tabs.ActivePage()->OnSetActive();

    auto& overview = tabs.OverviewPage().ResultsGrid();
    // The flag of GetTotalGain picks one of two forms of the gain, each with its own format code.
    // Rows 2 and 3 show both forms for the same group.
    EXPECT_EQ(Text(overview, 2, 2), FormatNumber(m_own.GetTotalGain(kGroupAll, false), 0xD72));
    EXPECT_EQ(Text(overview, 3, 2), FormatNumber(m_own.GetTotalGain(kGroupAll, true), 0xDB2));
    EXPECT_EQ(Text(overview, 7, 2), std::to_string(m_own.GetResults().groups[kGroupAll].m_tradeCount));
    // The profit factor can be the missing value, for instance when there is no loss to divide by.
    // The page then writes "n/a", so the expectation has to branch the same way.
    const double factor = m_own.GetProfitFactor(kGroupAll);
    EXPECT_EQ(Text(overview, 8, 7), foundation::IsMissing(factor) ? "n/a" : FormatNumber(factor, 0xD32));
    EXPECT_EQ(Text(overview, 1, 4), "Buy/Hold");
    // The open usage dates of the style become the series' first and last dates.
    EXPECT_EQ(Text(tabs.OverviewPage().SettingsGrid(), 2, 1), "01/04/2010 through 10/30/2010");
    EXPECT_NE(Text(overview, 2, 4), "n/a") << "buy-and-hold runs on the series' Date field";
    // The series carries no market type of its own, so the stock style is reported as such.
    EXPECT_EQ(Text(tabs.OverviewPage().SettingsGrid(), 3, 1), "Style/analysis are for Stock/ETF market.");

    ASSERT_TRUE(tabs.SetActivePage(&tabs.AnalysisGridPage(0)));
    auto& trading = tabs.AnalysisGridPage(0).Grid();
    EXPECT_EQ(Text(trading, 1, 1), std::to_string(m_own.GetResults().groups[kGroupAll].m_tradeCount));
    // The grid starts with the form for true. Clicking the equity radio rewrites the same cell
    // with the form for false, without the page being activated again.
    EXPECT_EQ(Text(trading, 4, 2), FormatNumber(m_own.GetTotalGain(kGroupWinners, true), 0xDB2));
    tabs.AnalysisGridPage(0).EquityRadio()->click();
    EXPECT_EQ(Text(trading, 4, 2), FormatNumber(m_own.GetTotalGain(kGroupWinners, false), 0xD72));

    ASSERT_TRUE(tabs.SetActivePage(&tabs.AnalysisGridPage(2)));
    EXPECT_EQ(Text(tabs.AnalysisGridPage(2).Grid(), 7, 1), FormatNumber(m_own.GetSharpeRatio(true), 0xD32));
    EXPECT_EQ(Text(tabs.AnalysisGridPage(2).Grid(), 0, 5), "Bench");

    // Mode 1 is the grid by bar and mode 0 the grid by trade. They share the page type but have
    // different columns, which is why the checks below branch on the mode.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "by bar" : "by trade");
        auto& page = tabs.EquityGridPage(mode);
        ASSERT_TRUE(tabs.SetActivePage(&page));
        // Rows load in steps, and an unloaded row shows a placeholder. Finishing the fill at once
        // makes the last row readable and the copy complete.
        page.Equity().FinishFillNow();
        auto& model = page.Equity().Model();
        const std::size_t rows = mode == 1 ? m_bars.size() : m_trades.size();
        ASSERT_EQ(static_cast<std::size_t>(model.ElementCount()), rows);
        // First, middle and last row: 300 rows would give 0, 150 and 299. An offset by one or a
        // fill that stops early shows up without comparing the whole grid.
        for (std::size_t k : {std::size_t{0}, rows / 2, rows - 1}) {
            const int row = static_cast<int>(k);
            if (mode == 1) {
                EXPECT_EQ(model.DisplayText(row, 12).toStdString(), FormatNumber(m_bars[k].m_endEquity, 0xD72));
                EXPECT_EQ(model.DisplayText(row, 14).toStdString(),
                          FormatNumber(m_bars[k].GetEquityChangePercent(), 0xDB2));
            } else {
                EXPECT_EQ(model.DisplayText(row, 16).toStdString(), FormatNumber(m_trades[k].m_profit, 0xD72));
                EXPECT_EQ(model.DisplayText(row, 18).toStdString(), FormatNumber(m_trades[k].m_equityAfter, 0xD72));
            }
        }
        page.OnCopyToClipboard();
        // The copied text ends each row with a line break, so skipping empty parts drops the piece
        // after the last one. What remains is one heading line plus the rows.
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), rows + 1);
        EXPECT_TRUE(lines[0].startsWith(mode == 1 ? "Date\t" : "Start Date\t")) << lines[0].toStdString();
        // A signal cell copies its number.
        const QStringList first = lines[1].split('\t');
        // The signal is field 2 of a bar line and field 55 of a trade line, counted from 0.
        // Columns added before them move these indexes.
        if (mode == 1)
            EXPECT_EQ(first[2].toDouble(), m_bars[0].m_values.m_signal);
        else
            EXPECT_EQ(first[55].toDouble(), m_trades[0].m_entrySignal);
    }
    // One box for each of the two copies and none from the pages visited before; an unexpected
    // error box would lengthen the list.
    EXPECT_EQ(m_boxes.Titles(), (std::vector<std::string>{"Grid Copied To Clipboard", "Grid Copied To Clipboard"}));

    // The equity curve: group 0 the bars' dates, group 1 their end equity (every bar, fewer than
    // a thousand), against buy-and-hold in group 2.
    ASSERT_TRUE(tabs.SetActivePage(&tabs.ChartPage()));
    // Group 0 supplies the horizontal positions as date numbers, so point k of groups 0 and 1 must
    // belong to the same bar k. The first and last bar are compared exactly, as the values are
    // passed on without formatting.
    dialogs::WithChartDisplay(tabs.ChartPage().Chart(), [&](CDialogChartDisplay& display) {
        ASSERT_EQ(display.PointCount(1), static_cast<int>(m_bars.size()));
        for (std::size_t k : {std::size_t{0}, m_bars.size() - 1}) {
            EXPECT_EQ(display.PointValue(0, static_cast<int>(k)), m_bars[k].m_values.m_date.Value());
            EXPECT_EQ(display.PointValue(1, static_cast<int>(k)), m_bars[k].m_endEquity);
        }
        EXPECT_EQ(display.Groups()[2].name, "Buy/Hold Equity");
    });

    const auto folder = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(folder);
    tabs.SetActivePage(&tabs.OverviewPage());
    tabs.show();
    QApplication::processEvents();
    EXPECT_TRUE(tabs.grab().save(QString::fromStdString((folder / "signal-analysis-overview.png").string())));
    tabs.SetActivePage(&tabs.EquityGridPage(0));
    QApplication::processEvents();
    EXPECT_TRUE(tabs.grab().save(QString::fromStdString((folder / "signal-analysis-by-trade.png").string())));
    tabs.SetActivePage(&tabs.ChartPage());
    QApplication::processEvents();
    EXPECT_TRUE(tabs.grab().save(QString::fromStdString((folder / "signal-analysis-equity.png").string())));
}

TEST_F(SignalAnalysisSheet, TheEquityChartsRangeCommandsOpenTheProgramsRangeDialogs)
{
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.resize(900, 560);
    tabs.Attach(&m_edit);
    ASSERT_TRUE(tabs.SetActivePage(&tabs.ChartPage()));
    CDialogChart& chart = tabs.ChartPage().Chart();
    const int last = chart.GetLastIndex();
    // The test picks the dates at indexes 5 and 15 below, so the chart needs more bars than that.
    ASSERT_GT(last, 20);
    const foundation::DateTime first = chart.GetDateAtIndex(0), end = chart.GetDateAtIndex(last);

    // Cancel changes nothing; OK shows the chosen dates, undoably.
    chart.ExecuteCommand(CDialogChart::kSelectRange);
    EXPECT_EQ(m_settings.askedDatesOf, m_edit.m_dataID);
    EXPECT_EQ(m_settings.shownDates, std::make_pair(first, end)) << "preset with the dates shown";
    // The range comes as the higher index first: the full view is (last, 0), and the dates at 5
    // and 15 give (15, 5).
    EXPECT_EQ(chart.GetVisibleIndexRange(), std::make_pair(last, 0));
    EXPECT_FALSE(chart.CanUndoScaling());
    m_settings.chosenDates = {chart.GetDateAtIndex(5), chart.GetDateAtIndex(15)};
    chart.ExecuteCommand(CDialogChart::kSelectRange);
    EXPECT_EQ(chart.GetVisibleIndexRange(), std::make_pair(15, 5));
    EXPECT_TRUE(chart.CanUndoScaling());

    // Also a cancelled call, as chosenValues is still unset. The range read after it is the fitted
    // one, and widening it by 500 on both sides gives a range that differs from the fitted one for
    // certain.
    chart.ExecuteCommand(CDialogChart::kSelectValueRange);
    const CDialogChartDisplay::ValueRange fitted = chart.ShownValueRange();
    m_settings.chosenValues = {fitted.low - 500, fitted.high + 500};
    chart.ExecuteCommand(CDialogChart::kSelectValueRange);
    EXPECT_EQ(chart.ShownValueRange(), (CDialogChartDisplay::ValueRange{fitted.low - 500, fitted.high + 500}))
        << "a constant range";
}

TEST_F(SignalAnalysisSheet, CopyingWhileTheGridFillsCopiesOnlyLoadedRows)
{
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.Attach(&m_edit);
    auto& page = tabs.EquityGridPage(1);
    ASSERT_TRUE(tabs.SetActivePage(&page));
    auto& equity = page.Equity();
    // The test needs a fill still under way; a grid loaded in one go would leave nothing to check
    // here.
    ASSERT_TRUE(equity.IsFilling());
    // Marks five rows as loaded, indexes 0 to 4, so row 6 still reads as loading. The copy then
    // has 1 heading + 5 rows = 6 line breaks.
    equity.Model().SetLoadedRows(5);
    EXPECT_EQ(equity.Model().DisplayText(6, 1), "<Loading>");
    EXPECT_EQ(equity.CopyToClipboard().count('\n'), 1 + 5);
    equity.StopFill();
    EXPECT_FALSE(equity.IsFilling());
    // A stopped fill can be taken up again, and the complete copy has a line for each of the kBars
    // bars plus the heading.
    equity.ResumeFill();
    equity.FinishFillNow();
    EXPECT_EQ(equity.CopyToClipboard().count('\n'), 1 + kBars);
}

TEST_F(SignalAnalysisSheet, GroupsOpenAndCloseAndMarginsStayHiddenForStocks)
{
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.Attach(&m_edit);
    auto& page = tabs.EquityGridPage(1);
    ASSERT_TRUE(tabs.SetActivePage(&page));
    auto& equity = page.Equity();
    QTableView* view = equity.View();
    EXPECT_EQ(equity.GroupCount(), 5);
    EXPECT_TRUE(equity.IsGroupOpen(1));
    EXPECT_TRUE(view->isColumnHidden(10)) << "only the summary group starts open";
    EXPECT_TRUE(view->isColumnHidden(15)) << "no margins for a stock style";
    // A click on the group's heading in row 0 opens group 2: its column 10 appears and its
    // separator, column 9, hides.
    equity.OnGroupButtonClicked(0, 11);
    EXPECT_FALSE(view->isColumnHidden(10));
    EXPECT_TRUE(view->isColumnHidden(9)) << "an open group hides its separator";
    equity.OnGroupButtonClicked(1, 10); // a heading that is not the separator
    EXPECT_TRUE(equity.IsGroupOpen(2));
    // In heading row 1 the separator column is what toggles the group, so this closes group 2. The
    // click at row 3 in the same column would open it again if data rows were not ignored.
    equity.OnGroupButtonClicked(1, 9);
    EXPECT_FALSE(equity.IsGroupOpen(2));
    equity.OnGroupButtonClicked(3, 9); // a data row does nothing
    EXPECT_FALSE(equity.IsGroupOpen(2));
}

// A run that fails (the signal's column cannot be read) is not marked loaded: the pages show
// "n/a", not what a partial run left behind, and the box comes once.
TEST_F(SignalAnalysisSheet, AFailedAnalysisShowsNotAvailable)
{
    // Renames the field in the Fields table but leaves the data column under its old name, so the
    // analysis looks for a column that is not there. This must happen before the sheet is
    // activated and runs its analysis.
    m_db.Execute("UPDATE [Fields] SET [Name] = 'Gone' WHERE [Field ID] = ?",
                 {foundation::DbValue(static_cast<std::int32_t>(m_signal))});
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.Attach(&m_edit);
    tabs.ActivePage()->OnSetActive();
    EXPECT_TRUE(tabs.AnalysisFailed());
    // Failed and loaded are separate states: a field that awaits processing is not loaded either,
    // yet has not failed.
    EXPECT_FALSE(tabs.IsAnalysisLoaded());
    auto& overview = tabs.OverviewPage().ResultsGrid();
    // The same cells as in the successful case above: both gains, the trade count and the profit
    // factor.
    for (auto [row, column] : {std::pair{2, 2}, {3, 2}, {7, 2}, {8, 7}})
        EXPECT_EQ(overview.CellText(row, column).toStdString(), "n/a") << row << "," << column;
    ASSERT_TRUE(tabs.SetActivePage(&tabs.AnalysisGridPage(1)));
    EXPECT_EQ(tabs.AnalysisGridPage(1).Grid().CellText(1, 1).toStdString(), "n/a");
    // Checked after a second page was opened, so moving between pages must not bring the error box
    // up again.
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Internal Error"});
    ASSERT_TRUE(tabs.SetActivePage(&tabs.EquityGridPage(0)));
    // The equity grid shows the failure as a single message row in place of trades.
    EXPECT_EQ(tabs.EquityGridPage(0).Equity().Model().MessageRows().size(), 1u);
}

TEST_F(SignalAnalysisSheet, AFieldAwaitingProcessingSaysSo)
{
    // Set before Attach, so the sheet meets a field whose stored signal is out of date. It then
    // runs no analysis: the overview's result cell stays empty, the analysis grid shows "n/a", and
    // no box appears because nothing went wrong.
    m_edit.m_changeLevel = kChangeReprocess;
    CSigAnalysisTabSheet tabs(Context());
    testsupport::HoldGridModelsToContract(tabs);
    tabs.Attach(&m_edit);
    tabs.ActivePage()->OnSetActive();
    EXPECT_FALSE(tabs.IsAnalysisLoaded());
    EXPECT_EQ(tabs.OverviewPage().ResultsGrid().CellText(2, 2).toStdString(), "");
    EXPECT_EQ(tabs.OverviewPage().SettingsGrid().CellText(3, 1).toStdString(), "Signal requires processing.");
    ASSERT_TRUE(tabs.SetActivePage(&tabs.AnalysisGridPage(0)));
    EXPECT_EQ(tabs.AnalysisGridPage(0).Grid().CellText(1, 1).toStdString(), "n/a");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST(SigAnalysisDetailDialog, StoredPlacementComesBackOnAVisibleScreen)
{
    // The screen is passed in, so the result does not depend on the monitors of the machine
    // running the test.
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        std::string stored;
        std::optional<QRect> expected;
    };
    // The text holds left, top, right and bottom, while QRect takes a width and height: 900 - 100
    // = 800 and 650 - 50 = 600. A window off to the right moves back to 1920 - 800 = 1120 and 1080
    // - 600 = 480, and negative corners move to 0. For "10,20" the missing edges give negative
    // sizes, which are raised to 200 by 150. "MAX" yields no rectangle.
    const Case cases[] = {
        {"MAX", std::nullopt},
        {"", std::nullopt},
        {"100,50,900,650", QRect(100, 50, 800, 600)},
        {"3000,2000,3800,2600", QRect(1120, 480, 800, 600)}, // a screen that has gone
        {"-500,-300,300,300", QRect(0, 0, 800, 600)},
        {"10,20", QRect(10, 20, 200, 150)}, // missing tokens count 0, the size is kept usable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(dialogs::CSigAnalysisDetailDialog::StoredRectangle(c.stored, screen), c.expected);
    }
}

} // namespace

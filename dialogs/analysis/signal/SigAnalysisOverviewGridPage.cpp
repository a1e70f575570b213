/*
 * Fills the overview page: a settings grid, an equity chart, and a results grid that sets the
 * signal's figures beside buy-and-hold runs of the analysed series and of the benchmark. The Init
 * methods lay a grid out from scratch and then call the matching Fill method, on the first
 * activation and again on RefreshAnalysis. The signal column reads the simulator kept by the tab
 * sheet, while a comparison column makes a run of its own. Changes to the options go through the
 * tab sheet.
 */
#include "dialogs/analysis/signal/SigAnalysisOverviewGridPage.h"

#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/chart/DialogChart.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"

#include <QGridLayout>

#include <algorithm>

namespace dialogs {

namespace {

using foundation::kMissingValue;

constexpr std::uint32_t kOneDecimal = 0xD31, kTwoDecimals = 0xD32;
const QColor kSignalColour(0, 127, 0), kHoldColour(0, 0, 127), kBenchColour(127, 0, 0);
const QColor kDarkRed(192, 0, 0), kDarkBlue(0, 0, 192);
// Drawn in row 0 of the results grid in the colour of each column, as a legend.
const QString kLegendLine = QStringLiteral("--------------------");

} // namespace

CSigAnalysisOverviewGridPage::CSigAnalysisOverviewGridPage(QWidget* parent) : CSigAnalysisPage(tr("Overview"), parent)
{
    auto* layout = new QGridLayout(this);
    m_settings = new AnalysisGrid(this);
    m_chart = new CDialogChart(this);
    m_chart->SetAxisMode(CDialogChart::kDateMode);
    m_results = new AnalysisGrid(this);
    layout->addWidget(m_settings, 0, 0);
    layout->addWidget(m_chart, 0, 1);
    layout->addWidget(m_results, 1, 0, 1, 2);
    layout->setRowStretch(0, 2);
    layout->setRowStretch(1, 5);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    for (AnalysisGrid* grid : {m_settings, m_results}) {
        // Both grids share the connections, but a button click counts only when it comes from the
        // settings grid. A double-click in either one opens the options.
        connect(grid, &AnalysisGrid::ButtonClicked, this, [this, grid](int row, int column) {
            if (grid == m_settings)
                OnGridButtonClicked(row, column);
        });
        connect(grid, &AnalysisGrid::CellDoubleClicked, this,
                [this](int row, int column) { OnGridDoubleClicked(row, column); });
    }
}

bool CSigAnalysisOverviewGridPage::OnSetActive()
{
    // The content is built once; later changes of the analysis arrive through RefreshAnalysis.
    if (!IsVisited()) {
        InitSettingsGrid();
        InitResultsGrid();
        if (CFieldEdit* edit = FieldEdit()) {
            // The series, the group and the kind of axis are set before the curve is loaded into
            // the chart below.
            m_chart->SetRangeIds(edit->m_dataID, edit->m_groupID);
            m_chart->SetIntradayAxis((edit->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0);
        }
        m_chart->SetChartTitle(tr("Equity Curve").toStdString(), 1);
        LoadEquityChart(*m_chart, false);
    }
    return CSigAnalysisPage::OnSetActive();
}

void CSigAnalysisOverviewGridPage::OnGridButtonClicked(int row, int column)
{
    // The position of the "Change..." button that InitSettingsGrid places; the two must be changed
    // together.
    if (row == 0 && column == 3 && TabSheet()) {
        TabSheet()->EditAnalysisOptions();
        m_chart->update();
    }
}

int CSigAnalysisOverviewGridPage::OnGridDoubleClicked(int, int)
{
    if (TabSheet()) {
        TabSheet()->EditAnalysisOptions();
        m_chart->update();
    }
    return 0;
}

void CSigAnalysisOverviewGridPage::RefreshAnalysis()
{
    // Before the first visit there is nothing to bring up to date, since OnSetActive builds all
    // three parts.
    if (!IsVisited())
        return;
    InitSettingsGrid();
    InitResultsGrid();
    LoadEquityChart(*m_chart, false);
}

void CSigAnalysisOverviewGridPage::InitResultsGrid()
{
    AnalysisGrid& g = *m_results;
    g.Reset(10, 8);
    // The lower limit keeps the columns usable while the viewport is still narrow. The first
    // column takes the remainder of the division, less one pixel: a width of 565 gives seven
    // columns of 70 and a first one of 74, 564 in all.
    const int width = std::max(g.viewport()->width(), 560);
    const int w = width / 8;
    g.SetColumnWidths({width - 7 * w - 1, w, w, w, w, w, w, w});
    // Rows 1 to 4 become four cells of two columns each: the row label, then signal, buy-and-hold
    // and benchmark. Values are therefore written to columns 2, 4 and 6, the first of each pair.
    for (int row = 1; row <= 4; ++row)
        for (int c : {0, 2, 4, 6})
            g.Join(row, c, 1, 2);
    for (int c : {2, 4, 6})
        g.Join(0, c, 1, 2);
    // Rows 7 to 9 hold two tables side by side: a label with values in columns 2 and 3, then a
    // label at 5 with its value in column 7. Column 4 is the grey divider between them.
    for (int row = 7; row <= 9; ++row) {
        g.Join(row, 0, 1, 2);
        g.Join(row, 5, 1, 2);
    }
    g.Join(6, 5, 1, 3);
    g.Join(6, 0, 1, 2);
    g.Join(5, 0, 1, 8);
    for (int c = 0; c < 8; ++c)
        g.SetBackground(0, c, AnalysisGrid::ButtonFace());
    g.SetLabel(1, 0, "Profitability", true);
    g.SetLabel(1, 2, "Signal");
    g.SetLabel(1, 4, "Buy/Hold");
    g.SetLabel(1, 6, "Benchmark");
    g.SetLabel(2, 0, "Net Profit");
    g.SetLabel(3, 0, "Gain/Loss");
    g.SetLabel(4, 0, "Annualized Return");
    g.SetLabel(6, 0, "Trading Overview", true);
    g.SetLabel(6, 2, "Total");
    g.SetLabel(6, 3, "% Wins");
    g.SetLabel(7, 0, "Overall Trades");
    g.SetLabel(8, 0, "Long Trades");
    g.SetLabel(9, 0, "Short Trades");
    g.SetLabel(6, 5, "Risk Overview", true);
    g.SetLabel(7, 5, "Annual Trades");
    g.SetLabel(8, 5, "Profit Factor");
    g.SetLabel(9, 5, "Sharpe (Annualized)");
    for (int row = 6; row <= 9; ++row)
        g.SetBackground(row, 4, AnalysisGrid::ButtonFace());
    FillResultsGrid();
}

void CSigAnalysisOverviewGridPage::FillResultsGrid()
{
    AnalysisGrid& g = *m_results;
    const bool pending = NeedsProcessing(nullptr);
    // While the signal needs processing the simulator is not asked for here, so the branches below
    // write blanks instead of figures.
    const CTradeSimulator* simulator = pending ? nullptr : GetSimulator();
    // Asked after GetSimulator, which has the sheet load its analysis, so that the answer covers
    // that load.
    const bool failed = TabSheet() && TabSheet()->AnalysisFailed();
    if (pending) {
        // Empty cells mean that the signal awaits processing, as distinct from the "n/a" of a
        // failed run.
        for (int row : {2, 3, 4, 7, 8, 9})
            g.SetText(row, 2, {});
        for (int row : {7, 8, 9}) {
            g.SetText(row, 3, {});
            g.SetText(row, 7, {});
        }
    } else if (simulator) {
        // A failed run shows "n/a" rather than what a partial run would leave behind.
        auto figure = [&](double value) { return failed ? kMissingValue : value; };
        // Writes a real number through SetPlainValue but sends the missing value of a failed run
        // through SetCellValue, which shows it as "n/a".
        auto plain = [&](int row, int column, double value, std::uint32_t format) {
            if (failed)
                SetCellValue(g, row, column, kMissingValue, format);
            else
                g.SetPlainValue(row, column, value, format);
        };
        plain(2, 2, simulator->GetTotalGain(kGroupAll, false), kCurrencyFormat);
        plain(3, 2, simulator->GetTotalGain(kGroupAll, true), kPercentageFormat);
        plain(4, 2, simulator->GetAnnualizedReturn(), kPercentageFormat);
        // The order must follow the row labels: index 0 goes to row 7 (overall), 1 to row 8 (long)
        // and 2 to row 9 (short).
        const int groups[] = {kGroupAll, kGroupLong, kGroupShort};
        for (int i = 0; i < 3; ++i) {
            const double count = simulator->GetResults().groups[static_cast<std::size_t>(groups[i])].m_tradeCount;
            plain(7 + i, 2, count, kIntegerFormat);
            plain(7 + i, 3, simulator->GetPercentWins(groups[i]), kPercentageFormat);
        }
        SetCellValue(g, 7, 7, figure(simulator->GetAnnualTrades(kGroupAll)), kOneDecimal);
        SetCellValue(g, 8, 7, figure(simulator->GetProfitFactor(kGroupAll)), kTwoDecimals);
        SetCellValue(g, 9, 7,
                     figure(simulator->GetAnnualizedSharpeRatio(true, TabSheet() ? TabSheet()->BarsPerYear() : 0.0)),
                     kTwoDecimals);
    }
    // A series id of 0, from a missing field or style, is allowed: the column then shows "n/a".
    FillComparisonColumn(FieldEdit() ? FieldEdit()->m_dataID : 0, 4);
    const CUDBTradingStyleData* style = GetTradingStyle();
    const long benchmark = style ? style->m_benchmarkId : 0;
    FillComparisonColumn(benchmark, 6);

    // Decides on the legend line alone; FillComparisonColumn makes its own check before it runs
    // the benchmark.
    bool benchmarkExists = false;
    if (benchmark != 0 && TabSheet()) {
        database::PortfolioHold hold(TabSheet()->Context().pool, TabSheet()->Context().given, "SAOGP:LG_O");
        benchmarkExists = hold && hold.get()->SeriesExists(benchmark);
    }
    // The signal's line is left out only while processing is pending; after a failed run it stays.
    g.SetText(0, 2, pending ? QString() : kLegendLine);
    g.SetForeground(0, 2, kSignalColour);
    g.SetText(0, 4, kLegendLine);
    g.SetForeground(0, 4, kHoldColour);
    g.SetText(0, 6, benchmarkExists ? kLegendLine : QString());
    g.SetForeground(0, 6, kBenchColour);
    g.Refresh();
}

void CSigAnalysisOverviewGridPage::FillComparisonColumn(long seriesId, int column)
{
    AnalysisGrid& g = *m_results;
    // All three start as missing, so whatever prevents the run, be it no database, an unknown
    // series or no date field, ends in "n/a" at the bottom.
    double profit = kMissingValue, gain = kMissingValue, annual = kMissingValue;
    CSigAnalysisTabSheet* sheet = TabSheet();
    database::PortfolioHold hold(sheet ? sheet->Context().pool : nullptr, sheet ? sheet->Context().given : nullptr,
                                 "SAOGP:LBH");
    if (hold && sheet) {
        CUDBDatabase& database = *hold.get();
        const bool exists = seriesId != 0 && database.SeriesExists(seriesId);
        // A series without a date field cannot be run. The 0 also makes the heading fall back to
        // "Benchmark".
        const long dateField = exists ? database.FindSeriesFieldId(seriesId, "Date", true) : 0;
        const bool ownSeries = FieldEdit() && seriesId == FieldEdit()->m_dataID;
        // The analysed series keeps the heading set by InitResultsGrid. Another series shows its
        // name.
        if (!ownSeries)
            g.SetLabel(1, column,
                       dateField != 0 ? QString::fromStdString(database.GetSeriesOrGroupName(seriesId, 0, false, true))
                                      : QString("Benchmark"));
        // Called for its effect, not its result: the sheet loads its analysis before it is asked
        // for the buy-and-hold run.
        GetSimulator();
        // The run gets a simulator of its own, apart from the one that holds the signal's figures.
        CTradeSimulator run;
        if (dateField != 0 && sheet->RunBuyAndHold(database, seriesId, run, nullptr)) {
            profit = run.GetTotalGain(kGroupAll, false);
            gain = run.GetTotalGain(kGroupAll, true);
            annual = run.GetAnnualizedReturn();
        }
    }
    SetCellValue(g, 2, column, profit, kCurrencyFormat);
    SetCellValue(g, 3, column, gain, kPercentageFormat);
    SetCellValue(g, 4, column, annual, kPercentageFormat);
}

void CSigAnalysisOverviewGridPage::InitSettingsGrid()
{
    AnalysisGrid& g = *m_settings;
    g.Reset(4, 4);
    // Divided as in the results grid: a viewport of 300 gives three columns of 75 and a first one
    // of 74.
    const int width = std::max(g.viewport()->width(), 280);
    const int w = width / 4;
    g.SetColumnWidths({width - 3 * w - 1, w, w, w});
    for (int row = 0; row < 4; ++row)
        g.SetBackground(row, 0, AnalysisGrid::ButtonFace());
    g.SetButton(0, 3, "Change...");
    // The title spans columns 0 to 2 and leaves column 3 to the button. In the rows below, the
    // value spans columns 1 to 3 and is written to column 1.
    g.Join(0, 0, 1, 3);
    for (int row = 1; row <= 3; ++row)
        g.Join(row, 1, 1, 3);
    g.SetLabel(0, 0, "Signal Analysis Settings", true);
    g.SetLabel(1, 0, "Style");
    g.SetLabel(2, 0, "Range");
    g.SetLabel(3, 0, "Comments");
    FillSettingsGrid();
}

void CSigAnalysisOverviewGridPage::FillSettingsGrid()
{
    AnalysisGrid& g = *m_settings;
    const CUDBTradingStyleData* style = GetTradingStyle();
    // Without a style the grid keeps its labels and shows no values.
    if (!style)
        return;
    // Names come from stored and imported data: plain text only (the grid never renders markup).
    g.SetText(1, 1, QString::fromStdString(style->m_name));
    g.Cells().At(1, 1).toolTip = QString::fromStdString(style->m_name);

    const foundation::DateTime& start = style->m_usageDates.m_startDate;
    const foundation::DateTime& end = style->m_usageDates.m_endDate;
    // A valid date with the value 0 stands for a range without an end, and is shown as the word
    // "end" rather than as a date.
    const bool openEnd = end.IsValid() && end.Value() == 0.0;
    const bool intraday = (GetPeriodFlags() & foundation::kPeriodIntradayBit) != 0;
    const std::string format = foundation::App().GetDateTimeFormat(intraday, intraday ? 0x14 : 0);
    std::string range;
    // Intraday ranges read "A to B" and the others "A through B"; an open end reads "through end"
    // in both.
    if (intraday)
        range = start.Format(format) + (openEnd ? " through end" : " to " + end.Format(format));
    else
        range = start.Format(format) + " through " + (openEnd ? std::string("end") : end.Format(format));
    g.SetText(2, 1, QString::fromStdString(range));

    // Both stay empty when there is no database or no field, so row 3 then has no remark and no
    // special colour.
    QString comment;
    QColor colour;
    CSigAnalysisTabSheet* sheet = TabSheet();
    database::PortfolioHold hold(sheet ? sheet->Context().pool : nullptr, sheet ? sheet->Context().given : nullptr,
                                 "SAOGP:LG_S");
    CFieldEdit* edit = FieldEdit();
    if (hold && edit) {
        // The first condition that applies gives the remark, so a signal awaiting processing hides
        // a market mismatch, and styles are compared only when the run succeeded for the right
        // market.
        if (NeedsProcessing(hold.get())) {
            comment = "Signal requires processing.";
            colour = kDarkRed;
        } else if (sheet && sheet->AnalysisFailed()) {
            comment = "Signal analysis failed.";
            colour = kDarkRed;
        } else if (style->m_marketType != edit->GetMarketType(false)) {
            // The stored market type is brought into the range of the name table before it is used
            // as an index.
            const int market = std::clamp<int>(style->m_marketType, 0, kHighestMarketType);
            comment = QString("Style/analysis are for ") + kMarketTypeNames[market] + " market.";
            colour = kDarkRed;
        } else if (CUDBTradingStyleData* own = edit->GetTradingStyle(); own && own->m_tradingStyleId > 0) {
            CUDBTradingStyleData loaded;
            // The id is set before the load. The result of the load is ignored, and the comparison
            // below goes on with whatever the object then holds.
            loaded.m_tradingStyleId = own->m_tradingStyleId;
            (void)hold.get()->LoadTradingStyle(loaded, edit->m_dataID, edit->GetPrimaryOutputFieldID(false), false);
            const CFieldOutputEdit* output = edit->GetCurrentOutput();
            // Ends the sentence begun below, hence the leading space: "Analysis matches" becomes
            // "Analysis matches parameters." for an optimal-signal output and "Analysis matches
            // optimization." otherwise.
            const QString suffix = output && output->IsOptimalSignal() ? " parameters." : " optimization.";
            const bool sameFlags = style->m_usageFlags == loaded.m_usageFlags;
            // Equal ids mean the same style; with different ids the contents decide. Styles 7 and
            // 9 with the same contents and usage flags give "Style is equivalent to", but if their
            // flags differ the remark is "Settings do not match" in blue.
            if (style->m_tradingStyleId == loaded.m_tradingStyleId) {
                comment = sameFlags ? "Analysis matches" : "Settings do not match";
                colour = sameFlags ? QColor() : kDarkBlue;
            } else if (style->IsSameAs(loaded)) {
                comment = sameFlags ? "Style is equivalent to" : "Settings do not match";
                colour = sameFlags ? QColor() : kDarkBlue;
            } else {
                comment = "Style does not match";
                colour = kDarkBlue;
            }
            comment += suffix;
        } else {
            // The field has no stored style of its own, so the analysis style is compared by id
            // with the default for this series and group.
            CUDBTradingStyleData fallback;
            hold.get()->GetDefaultTradingStyle(edit->m_dataID, edit->m_groupID, fallback);
            comment = fallback.m_tradingStyleId == style->m_tradingStyleId ? "Analysis using default style."
                                                                           : "Analysis using last selected style.";
        }
    }
    g.SetText(3, 1, comment);
    g.SetForeground(3, 1, colour);
    g.Refresh();
}

} // namespace dialogs

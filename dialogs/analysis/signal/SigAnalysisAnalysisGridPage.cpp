/*
 * Shows the simulator's results as a fixed grid of labels and values in one of three layouts
 * chosen by the page mode. The first activation sets the radio buttons and builds the grid; after
 * that a radio click or a refresh request rebuilds it through build(). Each layout method resets
 * the grid, writes the labels and then reads the figures, using baseGroup(), asPercent() and
 * radioFormat() to turn the radio state into a trade group, a unit and a cell format. Without
 * usable results the labels still appear, with missing values in place of figures. The equity
 * layout also calls ComputeBeta, which runs a buy-and-hold simulation to compare against.
 */
#include "dialogs/analysis/signal/SigAnalysisAnalysisGridPage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "engine/trading/TradingFitness.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/numeric/MissingValue.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

using foundation::IsMissing;
using foundation::kMissingValue;

// Formats for ratios, scores and proportions, which look the same under either unit choice.
// Figures that switch between percentage and equity take radioFormat() instead.
constexpr std::uint32_t kTwoDecimals = 0xD32;
constexpr std::uint32_t kOneDecimalPercent = 0xDB1;
constexpr const char* kTitles[] = {"Trading Overview", "Trading Risk", "Equity Risk"};

} // namespace

// Creates the grid and the radios but checks none of them and computes nothing; OnSetActive does
// both once the page is first shown.
CSigAnalysisAnalysisGridPage::CSigAnalysisAnalysisGridPage(QWidget* parent)
    : CSigAnalysisPage(tr("Analysis Grid"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_grid = new AnalysisGrid(this);
    layout->addWidget(m_grid, 1);
    auto* radios = new QHBoxLayout;
    m_percent = new QRadioButton(tr("As Percentage"), this);
    m_equity = new QRadioButton(tr("As Equity"), this);
    m_all = new QRadioButton(tr("All Trades"), this);
    m_long = new QRadioButton(tr("Long Trades Only"), this);
    m_short = new QRadioButton(tr("Short Trades Only"), this);
    // Radio buttons with the same parent exclude one another by default. The two groups split the
    // five into independent choices, so picking a trade side does not clear the percentage or
    // equity choice.
    auto* form = new QButtonGroup(this);
    form->addButton(m_percent);
    form->addButton(m_equity);
    auto* side = new QButtonGroup(this);
    side->addButton(m_all);
    side->addButton(m_long);
    side->addButton(m_short);
    for (QRadioButton* radio : {m_percent, m_equity, m_all, m_long, m_short}) {
        radios->addWidget(radio);
        // The clicked signal comes from user action only. A setChecked call in code does not emit
        // it, so such code has to call build() itself.
        connect(radio, &QRadioButton::clicked, this, [this] { RefreshAnalysis(); });
    }
    radios->addStretch();
    layout->addLayout(radios);
    m_grid->Reset(13, 6);
}

// Set the mode before the first activation: this neither rebuilds the grid nor hides radios. The
// clamp keeps the title index inside kTitles, so mode 5 would take the title "Equity Risk", which
// is also the layout build() gives it.
void CSigAnalysisAnalysisGridPage::SetPageMode(int mode)
{
    m_mode = mode;
    SetTitle(tr(kTitles[std::clamp(mode, 0, 2)]));
}

bool CSigAnalysisAnalysisGridPage::OnSetActive()
{
    if (!IsVisited()) {
        m_percent->setChecked(true);
        m_all->setChecked(true);
        // The equity layout never reads the trade side, so those three radios would have no effect
        // there.
        if (m_mode == 2)
            for (QRadioButton* radio : {m_all, m_long, m_short})
                radio->hide();
        build();
    }
    // Checked on every activation, not just the first, because the trading style may differ from
    // the last visit. With no style, or one that does not trade both directions, only "All Trades"
    // stays available.
    const CUDBTradingStyleData* style = GetTradingStyle();
    const bool bothSides = style && style->GetTradeDirections() == 3;
    m_long->setEnabled(bothSides);
    m_short->setEnabled(bothSides);
    // A disabled radio can still be checked, which would leave the page stuck on one side. Falling
    // back to all trades needs its own build(), since setChecked does not raise clicked.
    if (!bothSides && !m_all->isChecked()) {
        m_all->setChecked(true);
        build();
    }
    return CSigAnalysisPage::OnSetActive();
}

// Does nothing before the first visit; OnSetActive builds the grid then, so an unseen page costs
// no work.
void CSigAnalysisAnalysisGridPage::RefreshAnalysis()
{
    if (IsVisited())
        build();
}

// Gives the overall group of the chosen side, and the all-trades group when neither side is
// checked. Callers add 1 for its winners and 2 for its losers.
int CSigAnalysisAnalysisGridPage::baseGroup() const
{
    return m_long->isChecked() ? kGroupLong : m_short->isChecked() ? kGroupShort : kGroupAll;
}

// Tests the equity radio, so percentages also apply while neither unit radio is checked.
bool CSigAnalysisAnalysisGridPage::asPercent() const
{
    return !m_equity->isChecked();
}

std::uint32_t CSigAnalysisAnalysisGridPage::radioFormat() const
{
    return asPercent() ? kPercentageFormat : kCurrencyFormat;
}

// Rebuilds the whole grid for the current mode. Any mode other than 0 or 1 gets the equity layout.
void CSigAnalysisAnalysisGridPage::build()
{
    switch (m_mode) {
    case 0:
        buildTradingOverview();
        break;
    case 1:
        buildTradingRisk();
        break;
    default:
        buildEquityRisk();
        break;
    }
    m_grid->Refresh();
}

// One column each for all trades, winners and losers of the chosen side, plus one for time out of
// the market.
void CSigAnalysisAnalysisGridPage::buildTradingOverview()
{
    AnalysisGrid& g = *m_grid;
    g.Reset(13, 5);
    // Widths add up to one less than w, with the first column taking the rounding remainder. At
    // the minimum of 400, a is 66 and the columns are 135 + 4 * 66 = 399.
    const int w = std::max(g.viewport()->width(), 400);
    const int a = w / 6;
    g.SetColumnWidths({w - 4 * a - 1, a, a, a, a});
    g.SetLabel(0, 0, "Trading Overview", true);
    g.SetLabel(3, 0, "Profitability", true);
    g.SetLabel(8, 0, "Length of Trades", true);
    const char* heads[] = {"Overall", "Winners", "Losers", "Out of Market"};
    for (int c = 1; c <= 4; ++c) {
        g.SetLabel(0, c, heads[c - 1]);
        // Time out of the market has no profit figures, so its heading in the profitability block
        // stays blank.
        g.SetLabel(3, c, c < 4 ? heads[c - 1] : "");
        g.SetLabel(8, c, heads[c - 1]);
    }
    const char* labels[][2] = {{"1", "Number of Trades"}, {"4", "Cumulative"}, {"5", "Average Trade"},
                               {"6", "Largest Win/Loss"}, {"9", "Cumulative"}, {"10", "Average Length"},
                               {"11", "Shortest"},        {"12", "Longest"}};
    for (const auto& label : labels)
        g.SetLabel(std::atoi(label[0]), 0, label[1]);
    for (int row : {2, 7})
        for (int c = 0; c < 5; ++c)
            g.SetBackground(row, c, AnalysisGrid::ButtonFace());

    const CTradeSimulator* simulator = GetSimulator();
    // The null test comes first and guards every later use of simulator, which is read only when
    // this is false.
    const bool unavailable = !simulator || NeedsProcessing(nullptr) || AnalysisUnavailable();
    const int b = baseGroup();
    const bool percent = asPercent();
    const std::uint32_t format = radioFormat();
    for (int c = 1; c <= 4; ++c) {
        // Columns 1 to 3 map to b, b + 1 and b + 2: overall, winners and losers of the chosen
        // side. Column 4 is the same group whichever side is chosen.
        const int group = c == 4 ? kGroupOutOfMarket : b + c - 1;
        // Rows of this column that hold a figure besides the trade count in row 1. Out of market
        // has only the length rows, and overall skips row 6 because a largest win or loss belongs
        // to a single outcome.
        const std::vector<int> valueRows = c == 4   ? std::vector<int>{9, 10, 11, 12}
                                           : c == 1 ? std::vector<int>{4, 5, 9, 10, 11, 12}
                                                    : std::vector<int>{4, 5, 6, 9, 10, 11, 12};
        if (unavailable) {
            SetCellValue(g, 1, c, kMissingValue, kIntegerFormat);
            for (int row : valueRows)
                SetCellValue(g, row, c, kMissingValue, kIntegerFormat);
            continue;
        }
        const CTradeGroupStatistics& stats = simulator->GetResults().groups[static_cast<std::size_t>(group)];
        SetCellValue(g, 1, c, stats.m_tradeCount, kIntegerFormat);
        // A group with no trades shows its count of 0, but its totals, averages and lengths appear
        // as missing rather than as zeros.
        if (stats.m_tradeCount == 0) {
            for (int row : valueRows)
                SetCellValue(g, row, c, kMissingValue, kIntegerFormat);
            continue;
        }
        if (c < 4) {
            SetCellValue(g, 4, c, simulator->GetTotalGain(group, percent), format);
            SetCellValue(g, 5, c, simulator->GetAverageTradeGain(group, percent), format);
            if (c == 2)
                SetCellValue(g, 6, c, simulator->GetLargestWin(group, percent), format);
            if (c == 3)
                SetCellValue(g, 6, c, simulator->GetLargestLoss(group, percent), format);
        }
        SetCellValue(g, 9, c, stats.m_barsInTrades, kIntegerFormat);
        SetCellValue(g, 10, c, simulator->GetAverageBarsPerTrade(group), kIntegerFormat);
        // A negative shortest or longest length means none was recorded and is shown as missing.
        SetCellValue(g, 11, c, stats.m_shortestTrade < 0 ? kMissingValue : stats.m_shortestTrade, kIntegerFormat);
        SetCellValue(g, 12, c, stats.m_longestTrade < 0 ? kMissingValue : stats.m_longestTrade, kIntegerFormat);
    }
}

// Two blocks of label and value columns, 0 and 1 on the left and 3 and 4 on the right, separated
// by the shaded column 2.
void CSigAnalysisAnalysisGridPage::buildTradingRisk()
{
    AnalysisGrid& g = *m_grid;
    g.Reset(13, 5);
    const int w = std::max(g.viewport()->width(), 400);
    // The two blocks share ten units of b2 and the separator takes the rest, between 14 and 23
    // pixels. For w = 400, b2 is 38 and the widths are 114, 76, 19, 114 and 76.
    const int b2 = (w - 15) / 10;
    g.SetColumnWidths({3 * b2, 2 * b2, w - 10 * b2 - 1, 3 * b2, 2 * b2});
    auto title = [&](int row, int column, const char* text) {
        g.SetLabel(row, column, text, true);
        g.Join(row, column, 1, 2);
    };
    title(0, 0, "Win / Loss Ratios");
    title(5, 0, "Maximum Drawdown");
    title(9, 0, "Expectancy Ratings");
    title(0, 3, "Entry / Exit Analysis");
    title(5, 3, "Consecutive Trades");
    for (int row = 0; row < 13; ++row)
        g.SetBackground(row, 2, AnalysisGrid::ButtonFace());
    const std::pair<int, const char*> left[] = {
        {1, "Percent Winners"}, {2, "Profit Factor"},     {3, "Avg Win / Avg Loss"},   {6, "from Trade Entry"},
        {7, "from Trade High"}, {10, "Trade Expectancy"}, {11, "Risk-Adjusted Value"}, {12, "Annualized Score"}};
    for (const auto& [row, text] : left)
        g.SetLabel(row, 0, text);
    const std::pair<int, const char*> right[] = {{1, "Exit Efficiency"},
                                                 {2, "Trades Stopped"},
                                                 {3, "Limits Not Reached"},
                                                 {6, "Max. Consecutive Winners"},
                                                 {7, "Max. Consecutive Losers"}};
    for (const auto& [row, text] : right)
        g.SetLabel(row, 3, text);

    const CTradeSimulator* simulator = GetSimulator();
    const bool unavailable = !simulator || NeedsProcessing(nullptr) || AnalysisUnavailable();
    const int b = baseGroup();
    const bool percent = asPercent();
    const std::uint32_t format = radioFormat();
    // Takes a function rather than a value so that the simulator is not touched when results are
    // unavailable. Passing the figure directly would dereference a null simulator.
    auto value = [&](int row, int column, auto getter, std::uint32_t cellFormat) {
        SetCellValue(g, row, column, unavailable ? kMissingValue : getter(), cellFormat);
    };
    value(
        1, 1, [&] { return simulator->GetPercentWins(b); }, kOneDecimalPercent);
    value(
        2, 1, [&] { return simulator->GetProfitFactor(b); }, kTwoDecimals);
    value(
        3, 1, [&] { return simulator->GetWinLossRatio(b, percent); }, format);
    value(
        6, 1, [&] { return simulator->GetTradeDrawdownFromEntry(b, percent); }, format);
    value(
        7, 1, [&] { return simulator->GetTradeDrawdownFromHigh(b, percent); }, format);
    value(
        10, 1, [&] { return simulator->GetExpectancy(percent, false, b); }, format);
    value(
        11, 1,
        [&] {
            // Expectancy per unit of average loss, where b + 2 is the losers group of the chosen
            // side. An expectancy of 1.5 with an average loss of -3 gives 1.5 / 3 = 0.5.
            const double expectancy = simulator->GetExpectancy(percent, false, b);
            const double loss = simulator->GetAverageTradeGain(b + 2, percent);
            if (IsMissing(expectancy))
                return kMissingValue;
            // The floor of 0.001 avoids division by zero when the average loss is missing or zero.
            // An expectancy of 1.5 then shows as 1500.
            return expectancy / std::max(IsMissing(loss) ? 0.0 : std::fabs(loss), 0.001);
        },
        kTwoDecimals);
    value(
        12, 1, [&] { return simulator->GetAnnualExpectancy(percent, true, b); }, kTwoDecimals);
    value(
        1, 4, [&] { return simulator->GetExitEfficiency(b); }, kOneDecimalPercent);
    value(
        2, 4, [&] { return simulator->GetStopsExecuted(b, true); }, kOneDecimalPercent);
    value(
        3, 4, [&] { return simulator->GetLimitsNotReachedRatio(b); }, kOneDecimalPercent);
    value(
        6, 4,
        [&] { return double(simulator->GetResults().groups[static_cast<std::size_t>(b)].m_maxConsecutiveWinners); },
        kIntegerFormat);
    value(
        7, 4,
        [&] { return double(simulator->GetResults().groups[static_cast<std::size_t>(b)].m_maxConsecutiveLosers); },
        kIntegerFormat);
    // Rows 9 and 10 of the right block are used in diagnostic mode only. The name follows the
    // style's fitness mode and stays empty for a mode not listed here.
    if (TabSheet() && TabSheet()->Context().diagnosticMode) {
        g.SetLabel(9, 3, "Fitness (BWMode only)", true);
        g.Join(9, 3, 1, 2);
        const CUDBTradingStyleData* style = GetTradingStyle();
        const int mode = style ? style->GetFitnessMode() : -1;
        const char* name = mode == engine::kFitnessProfits      ? "Profit"
                           : mode == engine::kFitnessSharpe     ? "Sharpe"
                           : mode == engine::kFitnessSortino    ? "Sortino"
                           : mode == engine::kFitnessCalmar     ? "Calmar"
                           : mode == engine::kFitnessExpectancy ? "Expectancy"
                           : mode == engine::kFitnessWeighted   ? "Fitness Grid"
                                                                : "";
        g.SetLabel(10, 3, name);
        value(
            10, 4, [&] { return simulator->GetFitness(); }, kTwoDecimals);
    }
}

// Statistics of the equity by bar, so the trade side plays no part. Six columns let the beta block
// show buy-and-hold and benchmark side by side.
void CSigAnalysisAnalysisGridPage::buildEquityRisk()
{
    AnalysisGrid& g = *m_grid;
    g.Reset(13, 6);
    const int w = std::max(g.viewport()->width(), 400);
    const int a = (w - 15) / 10;
    // Columns 4 and 5 split the width that one value column has in the risk layout. The drawdown
    // rows join them again below, as they hold a single figure.
    g.SetColumnWidths({3 * a, 2 * a, w - 10 * a - 1, 3 * a, a, a});
    g.SetLabel(0, 0, "Equity Analysis By Bar", true);
    g.Join(0, 0, 1, 2);
    g.SetLabel(6, 0, "Equity Risk Measures", true);
    g.Join(6, 0, 1, 2);
    g.SetLabel(6, 3, "Maximum Drawdown", true);
    g.Join(6, 3, 1, 3);
    for (int row = 0; row < 13; ++row)
        g.SetBackground(row, 2, AnalysisGrid::ButtonFace());
    const std::pair<int, const char*> labels[] = {{1, "Average Change Per Bar"}, {2, "Standard Deviation"},
                                                  {3, "Upside Deviation"},       {4, "Downside Deviation"},
                                                  {7, "Sharpe Ratio By Bar"},    {8, "Annualized Sharpe Ratio"},
                                                  {9, "Sortino Ratio"},          {10, "Annualized Calmar Ratio"}};
    for (const auto& [row, text] : labels)
        g.SetLabel(row, 0, text);
    g.SetLabel(0, 3, "Beta (Volatility)");
    g.SetLabel(0, 4, "Buy/Hold");
    g.SetLabel(1, 3, "Beta");
    g.SetLabel(2, 3, "Beta on Increase");
    g.SetLabel(3, 3, "Beta on Decrease");
    g.SetLabel(7, 3, "from Investment");
    g.SetLabel(8, 3, "from High Equity");
    g.Join(7, 4, 1, 2);
    g.Join(8, 4, 1, 2);

    const CUDBTradingStyleData* style = GetTradingStyle();
    // An id of 0 means no benchmark: the heading stays "Bench" and ComputeBeta returns missing for
    // that column.
    const long benchmark = style ? style->m_benchmarkId : 0;
    QString benchHead = "Bench";
    if (benchmark != 0 && TabSheet()) {
        // The hold lasts only for the ticker lookup; ComputeBeta takes its own later.
        database::PortfolioHold hold(TabSheet()->Context().pool, TabSheet()->Context().given, "SAAGP:IG_ER");
        if (hold && hold.get()->SeriesExists(benchmark))
            benchHead = QString::fromStdString(hold.get()->GetSeriesTicker(benchmark));
    }
    g.SetLabel(0, 5, benchHead);

    const CTradeSimulator* simulator = GetSimulator();
    const bool percent = asPercent();
    const std::uint32_t format = radioFormat();
    // A simulator whose bar number is still 0 has no equity by bar to measure, so it counts as
    // unavailable too.
    const bool unavailable =
        !simulator || simulator->GetBar().m_barNumber == 0 || NeedsProcessing(nullptr) || AnalysisUnavailable();
    // Returning here also skips the betas, so no buy-and-hold simulation is run for them.
    if (unavailable) {
        SetCellValue(g, 7, 4, kMissingValue, format);
        SetCellValue(g, 8, 4, kMissingValue, format);
        return;
    }
    SetCellValue(g, 1, 1, simulator->GetMeanPeriodReturn(percent), format);
    SetCellValue(g, 2, 1, simulator->GetReturnDeviation(percent), format);
    SetCellValue(g, 3, 1, simulator->GetSecondReturnDeviation(percent), format);
    SetCellValue(g, 4, 1, simulator->GetDownsideDeviation(percent), format);
    SetCellValue(g, 7, 1, simulator->GetSharpeRatio(percent), kTwoDecimals);
    SetCellValue(g, 8, 1, simulator->GetAnnualizedSharpeRatio(percent, TabSheet()->BarsPerYear()), kTwoDecimals);
    SetCellValue(g, 9, 1, simulator->GetSortinoRatio(percent), kTwoDecimals);
    SetCellValue(g, 10, 1, simulator->GetCalmarRatio(), kTwoDecimals);
    SetCellValue(g, 7, 4, simulator->GetDrawdownFromInvestment(percent), format);
    SetCellValue(g, 8, 4, simulator->GetDrawdownFromHigh(percent), format);
    const long own = FieldEdit() ? FieldEdit()->m_dataID : 0;
    // Column 4 compares the signal with buying and holding its own series, column 5 with the
    // benchmark. Each ComputeBeta call with a nonzero id runs its simulation again, so a full
    // build can run six.
    for (int column = 4; column <= 5; ++column) {
        const long reference = column == 4 ? own : benchmark;
        SetCellValue(g, 1, column, ComputeBeta(reference, false, false), kTwoDecimals);
        SetCellValue(g, 2, column, ComputeBeta(reference, true, true), kTwoDecimals);
        SetCellValue(g, 3, column, ComputeBeta(reference, true, false), kTwoDecimals);
    }
}

// Returns missing when there is no reference, tab sheet, portfolio, simulation result or equity
// list, and when the slope is undefined.
double CSigAnalysisAnalysisGridPage::ComputeBeta(long referenceSeries, bool conditional, bool onIncrease)
{
    CSigAnalysisTabSheet* sheet = TabSheet();
    if (referenceSeries == 0 || !sheet)
        return kMissingValue;
    database::PortfolioHold hold(sheet->Context().pool, sheet->Context().given, "SAAGPP:B");
    if (!hold)
        return kMissingValue;
    CTradeSimulator run;
    CEquityByBarDataPtrList reference;
    if (!sheet->RunBuyAndHold(*hold.get(), referenceSeries, run, &reference) || reference.empty())
        return kMissingValue;
    const CEquityByBarDataPtrList* bars = GetEquityByBarList();
    if (!bars)
        return kMissingValue;
    double n = 0, sx = 0, sy = 0, sxy = 0, syy = 0;
    std::size_t i = 0, j = 0;
    // Dates of the last bar passed in each list. The different starting values keep the first
    // shared date from being counted, as it has no shared bar before it.
    double previousX = -1.0, previousY = -2.0;
    // Walks both lists in step by date, which relies on both being in ascending order. A date
    // found in only one list is passed over but remembered as that list's previous bar.
    while (i < bars->size() && j < reference.size()) {
        const double dx = (*bars)[i].m_values.m_date.Value();
        const double dy = reference[j].m_values.m_date.Value();
        if (dx < dy) {
            previousX = dx;
            ++i;
            continue;
        }
        if (dy < dx) {
            previousY = dy;
            ++j;
            continue;
        }
        const double x = (*bars)[i].GetEquityChangePercent();
        const double y = reference[j].GetEquityChangePercent();
        // A pair counts only if the previous bars also share a date, so that both changes span the
        // same interval. With signal dates 1, 2, 4 and reference dates 1, 2, 3, 4, only date 2
        // counts: at 4 the previous dates are 2 and 3. A reference change of exactly 0 falls in
        // neither the increase nor the decrease beta.
        const bool counted = previousX == previousY && !IsMissing(x) && !IsMissing(y) &&
                             (!conditional || (onIncrease ? y > 0.0 : !(y >= 0.0)));
        if (counted) {
            n += 1;
            sx += x;
            sy += y;
            sxy += x * y;
            syy += y * y;
        }
        previousX = previousY = dx;
        ++i;
        ++j;
    }
    // Least-squares slope of x on y. For y = 1, 2, 3 and x = 2, 4, 6 it is (3 * 28 - 6 * 12) / (3
    // * 14 - 36) = 12 / 6 = 2. The denominator is 0 with no pairs, or when the reference changes
    // are all 0, and the slope is then missing.
    const double denominator = n * syy - sy * sy;
    return denominator != 0.0 ? (n * sxy - sy * sx) / denominator : kMissingValue;
}

} // namespace dialogs

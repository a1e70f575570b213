/*
 * Decides whether the analysis a page shows is out of date, and draws the equity curves of its
 * small chart. LoadEquityChart empties the chart, borrows a database through the tab sheet and
 * fills up to three curves: the run's own equity from the shared bar list, then buy-and-hold of
 * the field's series and of the style's benchmark, which the sheet simulates afresh on each call.
 * A point has the same index in each curve and in the dates of group 0. The run's own curve is
 * left out while the analysis is stale or has failed.
 */
#include "dialogs/analysis/signal/SigAnalysisPage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace dialogs {

namespace {

// Charts show at most about two thousand points per curve.
constexpr std::size_t kPointsPerCurve = 1000;
constexpr std::uint32_t kEquityColour = 0x007F00;
constexpr std::uint32_t kBenchmarkColour = 0x7F0000;

} // namespace

CSigAnalysisPage::CSigAnalysisPage(const QString& title, QWidget* parent) : PropertyPage(title, parent) {}

bool CSigAnalysisPage::OnSetActive()
{
    SetVisited(true);
    return PropertyPage::OnSetActive();
}

bool CSigAnalysisPage::NeedsProcessing(CUDBDatabase* database) const
{
    // With no edit the answer is true before a database is looked at. A change level of exactly
    // kChangeAnalyze does not count as stale by itself and goes on to the pending test.
    CFieldEdit* edit = FieldEdit();
    if (!edit || edit->m_changeLevel > kChangeAnalyze)
        return true;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const long fieldId = output ? output->m_fieldId : 0;
    if (database)
        return database->IsFieldPendingProcessing(fieldId, true, false);
    if (!TabSheet())
        return false;
    // A caller that already holds a database passes it in; otherwise one is borrowed for this test
    // alone. If none can be had, the field counts as not pending.
    database::PortfolioHold hold(TabSheet()->Context().pool, TabSheet()->Context().given, "SAP:FNP");
    return hold ? hold.get()->IsFieldPendingProcessing(fieldId, true, false) : false;
}

void CSigAnalysisPage::LoadEquityChart(CDialogChart& chart, bool markRanges) const
{
    // Group 0 holds the points' dates.
    chart.ResetGraph();
    chart.InitializeChart();
    chart.SetGroupName(1, tr("Equity By Bar").toStdString());
    const CEquityByBarDataPtrList* bars = GetEquityByBarList();
    const std::size_t count = bars ? bars->size() : 0;
    // The division rounds down, so 1,999 bars keep step 1 and give 1,999 points, while 2,500 bars
    // take step 2 and give 1,250.
    const std::size_t step = count > kPointsPerCurve ? count / kPointsPerCurve : 1;
    CSigAnalysisTabSheet* sheet = TabSheet();
    if (!sheet)
        return;
    database::PortfolioHold hold(sheet->Context().pool, sheet->Context().given, "SAP:LC_E");
    if (!hold)
        return;
    CUDBDatabase& database = *hold.get();
    bool drawn = false;
    if (!NeedsProcessing(&database) && !sheet->AnalysisFailed() && count > 0) {
        int point = 0;
        for (std::size_t k = 0; k < count; k += step, ++point) {
            chart.SetValue(0, point, (*bars)[k].m_values.m_date.Value());
            chart.SetValue(1, point, (*bars)[k].m_endEquity);
        }
        chart.SetSeriesColor(1, kEquityColour, -1);
        drawn = true;
    }

    CEquityByBarDataPtrList holdBars, benchBars;
    CTradeSimulator holdRun, benchRun;
    CFieldEdit* edit = FieldEdit();
    const long seriesId = edit ? edit->m_dataID : 0;
    if (sheet->RunBuyAndHold(database, seriesId, holdRun, &holdBars)) {
        chart.SetGroupName(2, tr("Buy/Hold Equity").toStdString());
        const long benchmark = sheet->GetTradingStyle().m_benchmarkId;
        const bool withBenchmark = benchmark != 0 && sheet->RunBuyAndHold(database, benchmark, benchRun, &benchBars);
        if (withBenchmark)
            chart.SetGroupName(3, database.GetSeriesOrGroupName(benchmark, 0, true, false));
        std::size_t b = 0;
        int point = 0;
        // The step comes from the run's bars, so equal positions in both lists land on the same
        // point. When the run's curve was not drawn, this loop also supplies the dates.
        for (std::size_t k = 0; k < holdBars.size(); k += step, ++point) {
            const double date = holdBars[k].m_values.m_date.Value();
            if (!drawn)
                chart.SetValue(0, point, date);
            chart.SetValue(2, point, holdBars[k].m_endEquity);
            if (withBenchmark) {
                // Walks both date-ordered lists once: b never goes back, and the last benchmark
                // bar up to the date wins. With benchmark dates 9, 10, 11 and 13, date 10 takes
                // bar 10 and date 12 takes bar 11. If no further bar was passed, the point gets no
                // benchmark value.
                const CEquityByBarData* passed = nullptr;
                while (b < benchBars.size() && benchBars[b].m_values.m_date.Value() <= date)
                    passed = &benchBars[b++];
                if (passed)
                    chart.SetValue(3, point, passed->m_endEquity);
            }
        }
        if (withBenchmark)
            chart.SetSeriesColor(3, kBenchmarkColour, -1);
    }

    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (markRanges && drawn && output && output->IsSignal() && !output->IsOptimalSignal() &&
        !output->IsSignalAnalysis()) {
        foundation::Guarded([&] {
            for (const database::SubsetRange& range : database.ReadOptimizationRanges(output->m_fieldId)) {
                const int subset = range.subset;
                // Starts use the lower half of the marker array and ends the upper half, so a
                // subset number must stay below half the count. With 20 markers, subset 3 would
                // use slots 3 and 13.
                if (subset < 0 || subset >= CDialogChartDisplay::kMarkerCount / 2)
                    continue;
                const auto mark = [&](const foundation::DateTime& date, int slot) {
                    if (!date.IsValid() || date.Value() == 0.0)
                        return;
                    const int index = chart.DateToIndex(date, false);
                    WithChartDisplay(chart, [&](CDialogChartDisplay& display) {
                        display.MarkerIndex()[static_cast<std::size_t>(slot)] = index;
                    });
                };
                mark(range.start, subset);
                mark(range.end, subset + CDialogChartDisplay::kMarkerCount / 2);
            }
        });
    }
    chart.UpdateScrollBar();
    chart.update();
}

} // namespace dialogs

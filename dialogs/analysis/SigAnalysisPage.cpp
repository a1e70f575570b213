/*
 * Draws up to three equity curves on a shared date axis: the analysed signal, buying and holding
 * its series, and buying and holding a benchmark. The signal's curve appears only when its results
 * are up to date, while the other two are simulated here and can appear without it. Optimization
 * range markers are added last, since they are placed by looking up dates already on the axis.
 */
#include "dialogs/analysis/SigAnalysisPage.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "dialogs/analysis/AnalysisChart.h"
#include "dialogs/analysis/SigAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "processing/PortfolioHold.h"

namespace dialogs {

namespace {

// Charts show at most about two thousand points per curve.
constexpr std::size_t kPointsPerCurve = 1000;

} // namespace

CSigAnalysisPage::CSigAnalysisPage(const QString& title, QWidget* parent) : PropertyPage(title, parent) {}

bool CSigAnalysisPage::OnSetActive()
{
    SetVisited(true);
    return PropertyPage::OnSetActive();
}

// Without an edit, or with changes above the analyze level, the answer is true without asking the
// database. A caller that already holds a database passes it in and avoids a second hold; with
// null, the pool supplies one, and the answer is false if there is no sheet or no hold.
bool CSigAnalysisPage::NeedsProcessing(CUDBDatabase* database) const
{
    CFieldEdit* edit = FieldEdit();
    if (!edit || edit->m_changeLevel > kChangeAnalyze)
        return true;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const long fieldId = output ? output->m_fieldId : 0;
    if (database)
        return database->IsFieldPendingProcessing(fieldId, true, false);
    if (!TabSheet())
        return false;
    processing::PortfolioHold hold(TabSheet()->Context().pool, TabSheet()->Context().given, "SAP:FNP");
    return hold ? hold.get()->IsFieldPendingProcessing(fieldId, true, false) : false;
}

void CSigAnalysisPage::LoadEquityChart(AnalysisChart& chart, bool markRanges) const
{
    chart.Clear();
    chart.SetCurveKind(AnalysisChart::CurveKind::Dated);
    chart.SetGroupName(1, tr("Equity By Bar"));
    const CEquityByBarDataPtrList* bars = GetEquityByBarList();
    const std::size_t count = bars ? bars->size() : 0;
    // Integer division keeps every step-th bar: 1999 bars give step 1 and 1999 points, 2500 give
    // step 2 and 1250 points, so the count stays below 2000 for this curve.
    const std::size_t step = count > kPointsPerCurve ? count / kPointsPerCurve : 1;
    CSigAnalysisTabSheet* sheet = TabSheet();
    if (!sheet)
        return;
    processing::PortfolioHold hold(sheet->Context().pool, sheet->Context().given, "SAP:LC_E");
    if (!hold)
        return;
    CUDBDatabase& database = *hold.get();
    // Records whether the signal's curve has already set the axis dates, which decides who sets
    // them below and whether range markers make sense.
    bool drawn = false;
    if (!NeedsProcessing(&database) && !sheet->AnalysisFailed() && count > 0) {
        int point = 0;
        for (std::size_t k = 0; k < count; k += step, ++point) {
            chart.SetDate(point, (*bars)[k].m_values.m_date.Value());
            chart.SetValue(1, point, (*bars)[k].m_endEquity);
        }
        chart.SetSeriesColor(1, QColor(0, 127, 0));
        drawn = true;
    }

    CEquityByBarDataPtrList holdBars, benchBars;
    CTradeSimulator holdRun, benchRun;
    CFieldEdit* edit = FieldEdit();
    const long seriesId = edit ? edit->m_dataID : 0;
    if (sheet->RunBuyAndHold(database, seriesId, holdRun, &holdBars)) {
        chart.SetGroupName(2, tr("Buy/Hold Equity"));
        const long benchmark = sheet->GetTradingStyle().m_benchmarkId;
        // Benchmark id 0 means none is chosen; a failed benchmark run just leaves out the third
        // curve.
        const bool withBenchmark = benchmark != 0 && sheet->RunBuyAndHold(database, benchmark, benchRun, &benchBars);
        if (withBenchmark)
            chart.SetGroupName(3, QString::fromStdString(database.GetSeriesOrGroupName(benchmark, 0, true, false)));
        std::size_t b = 0;
        int point = 0;
        // Uses the step worked out from the signal's bars, so that equal point numbers stand for
        // equal bar positions in both curves. With no signal bars the step is 1.
        for (std::size_t k = 0; k < holdBars.size(); k += step, ++point) {
            const double date = holdBars[k].m_values.m_date.Value();
            if (!drawn)
                chart.SetDate(point, date);
            chart.SetValue(2, point, holdBars[k].m_endEquity);
            if (withBenchmark) {
                const CEquityByBarData* passed = nullptr;
                // Advances to the last benchmark bar on or before this date. With points on days 1
                // and 4 and benchmark bars on days 1, 2 and 3, the second point takes day 3. The
                // position never goes back, so both lists must be in date order; a point with no
                // new benchmark bar since the previous one gets no value.
                while (b < benchBars.size() && benchBars[b].m_values.m_date.Value() <= date)
                    passed = &benchBars[b++];
                if (passed)
                    chart.SetValue(3, point, passed->m_endEquity);
            }
        }
        if (withBenchmark)
            chart.SetSeriesColor(3, QColor(127, 0, 0));
    }

    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (markRanges && drawn && output && output->IsSignal() && !output->IsOptimalSignal() &&
        !output->IsSignalAnalysis()) {
        foundation::Guarded([&] {
            CUDBFieldOptimizationRangeSet ranges(&database);
            ranges.SetFilterId(CUDBFieldOptimizationRangeTable::kFieldID, output->m_fieldId);
            ranges.Open();
            for (; !ranges.IsEOF(); ranges.MoveNext()) {
                // An invalid or zero date counts as an open end and gets no marker; start and end
                // are tested separately, so a range can show just one.
                if (ranges.m_start.IsValid() && ranges.m_start.Value() != 0.0)
                    chart.SetRangeMarker(ranges.m_subset, false, chart.DateToIndex(ranges.m_start.Value()));
                if (ranges.m_end.IsValid() && ranges.m_end.Value() != 0.0)
                    chart.SetRangeMarker(ranges.m_subset, true, chart.DateToIndex(ranges.m_end.Value()));
            }
        });
    }
    chart.update();
}

} // namespace dialogs

/*
 * Hosts a dated chart, loads the equity curve into it on first activation and turns its context
 * commands into a new analysis range on the tab sheet. The logarithmic scale is kept in the
 * options: read on the first visit, and written back when the page is left or the sheet closes.
 */
#include "dialogs/analysis/signal/SigAnalysisChartPage.h"

#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/options/OptionsServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kLogScaleSetting = "SigAnal Equity LogScale";

} // namespace

CSigAnalysisChartPage::CSigAnalysisChartPage(QWidget* parent) : CSigAnalysisPage(tr("Analysis Chart"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // Dated points with their labels, axes and a legend.
    m_chart = new CDialogChart(this);
    m_chart->SetShowAxes(true);
    m_chart->SetShowLegend(true);
    m_chart->SetAxisMode(CDialogChart::kDateMode);
    m_chart->InitializeChart();
    layout->addWidget(m_chart);
    connect(m_chart, &CDialogChart::AnalyzeRequested, this, &CSigAnalysisChartPage::OnChartCommand);
}

// Only mode 0 has a title here and a chart to load in RefreshAnalysis.
void CSigAnalysisChartPage::SetPageMode(int mode)
{
    m_mode = mode;
    if (mode == 0)
        SetTitle(tr("Equity Curve"));
}

bool CSigAnalysisChartPage::OnSetActive()
{
    // The ids, axis type and scale are set up before RefreshAnalysis loads the curve. Later
    // activations keep the chart as the user left it.
    if (!IsVisited()) {
        OptionsServices* settings = TabSheet() ? TabSheet()->Context().options : nullptr;
        if (CFieldEdit* edit = FieldEdit()) {
            m_chart->SetRangeIds(edit->m_dataID, edit->m_groupID);
            m_chart->SetIntradayAxis((edit->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0);
        }
        OfferRangeDialogs(*m_chart, settings);
        m_chart->SetLogScale(settings && settings->GetSetting(kLogScaleSetting, "False") == "True");
        RefreshAnalysis();
    }
    return CSigAnalysisPage::OnSetActive();
}

// Leaving the page needs the same steps as closing the sheet: stop the hover timer and store the
// scale.
bool CSigAnalysisChartPage::OnKillActive()
{
    OnSheetClosing();
    return CSigAnalysisPage::OnKillActive();
}

void CSigAnalysisChartPage::OnSheetClosing()
{
    m_chart->StopHoverTimer();
    OptionsServices* settings = TabSheet() ? TabSheet()->Context().options : nullptr;
    const bool logarithmic =
        WithChartDisplay(*m_chart, [](CDialogChartDisplay& display) { return display.Logarithmic(); });
    // A page never shown has not read the setting, so storing its scale would overwrite the user's
    // choice.
    if (settings && IsVisited())
        settings->SetSetting(kLogScaleSetting, logarithmic ? "True" : "False");
}

void CSigAnalysisChartPage::RefreshAnalysis()
{
    if (m_mode == 0)
        LoadEquityChart(*m_chart, true);
}

void CSigAnalysisChartPage::OnChartCommand(int command)
{
    if (!TabSheet())
        return;
    // Two zero dates stand for no limits, so the second command goes back to analysing all data.
    if (command == CDialogChart::kAnalyzeDisplayed)
        TabSheet()->SetAnalysisRange(m_chart->GetVisibleStartDate(), m_chart->GetVisibleEndDate());
    else if (command == CDialogChart::kAnalyzeAll)
        TabSheet()->SetAnalysisRange(foundation::DateTime(0.0), foundation::DateTime(0.0));
}

} // namespace dialogs

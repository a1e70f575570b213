/*
 * Shows the equity curve and turns two chart commands into an analysis range on the tab sheet. The
 * first activation restores the log scale setting and loads the curve; leaving the page or closing
 * the sheet stores the setting again. Loading itself is done by LoadEquityChart of the base page.
 */
#include "dialogs/analysis/SigAnalysisChartPage.h"

#include "dialogs/analysis/AnalysisChart.h"
#include "dialogs/analysis/SigAnalysisTabSheet.h"
#include "dialogs/common/options/OptionsServices.h"

#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kLogScaleSetting = "SigAnal Equity LogScale";
constexpr int kAnalyzeDisplayedRange = 33020;
constexpr int kAnalyzeAllData = 33021;

} // namespace

CSigAnalysisChartPage::CSigAnalysisChartPage(QWidget* parent) : CSigAnalysisPage(tr("Analysis Chart"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_chart = new AnalysisChart(this);
    m_chart->SetCurveKind(AnalysisChart::CurveKind::Dated);
    layout->addWidget(m_chart);
    connect(m_chart, &AnalysisChart::ChartCommand, this, &CSigAnalysisChartPage::OnChartCommand);
}

// Only mode 0 has a curve to load and its own title, so the mode must be set before the first
// activation.
void CSigAnalysisChartPage::SetPageMode(int mode)
{
    m_mode = mode;
    if (mode == 0)
        SetTitle(tr("Equity Curve"));
}

bool CSigAnalysisChartPage::OnSetActive()
{
    // The check must come before the base call, which marks the page visited; after it, nothing
    // would load.
    if (!IsVisited()) {
        OptionsServices* settings = TabSheet() ? TabSheet()->Context().options : nullptr;
        m_chart->SetLogScale(settings && settings->GetSetting(kLogScaleSetting, "False") == "True");
        RefreshAnalysis();
    }
    return CSigAnalysisPage::OnSetActive();
}

bool CSigAnalysisChartPage::OnKillActive()
{
    OnSheetClosing();
    return CSigAnalysisPage::OnKillActive();
}

void CSigAnalysisChartPage::OnSheetClosing()
{
    OptionsServices* settings = TabSheet() ? TabSheet()->Context().options : nullptr;
    // A page that was never shown has not read the setting, so saving from it would overwrite the
    // stored choice with the chart's initial state.
    if (settings && IsVisited())
        settings->SetSetting(kLogScaleSetting, m_chart->IsLogScale() ? "True" : "False");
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
    // The displayed range passes the first and last visible dates; all data is passed as two zero
    // dates.
    if (command == kAnalyzeDisplayedRange)
        TabSheet()->SetAnalysisRange(foundation::DateTime(m_chart->GetFirstVisibleDate()),
                                     foundation::DateTime(m_chart->GetLastVisibleDate()));
    else if (command == kAnalyzeAllData)
        TabSheet()->SetAnalysisRange(foundation::DateTime(0.0), foundation::DateTime(0.0));
}

} // namespace dialogs

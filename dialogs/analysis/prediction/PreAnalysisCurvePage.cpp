/*
 * Lays out a chart, three statistics rows and a read-only text box for the curve pages built on
 * it. Derived pages write to the labels and text directly, and call ResetChart before each load so
 * that points of the previous load do not remain.
 */
#include "dialogs/analysis/prediction/PreAnalysisCurvePage.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dialogs {

CPreAnalysisCurvePage::CPreAnalysisCurvePage(const QString& title, CDialogChart::AxisMode mode,
                                             const QString& totalLabel, const QString& bestLabel, QWidget* parent)
    : CPreAnalysisPage(title, parent)
{
    auto* layout = new QVBoxLayout(this);
    // An index axis with point labels and a legend.
    m_chart = new CDialogChart(this);
    // Axes, legend and axis mode are set before InitializeChart, so the chart is initialized with
    // them in place.
    m_chart->SetShowAxes(true);
    m_chart->SetShowLegend(true);
    m_chart->SetAxisMode(mode);
    m_chart->InitializeChart();
    layout->addWidget(m_chart, 1);
    auto* statistics = new QFormLayout;
    m_time = new QLabel("00:00:00", this);
    m_total = new QLabel("n/a", this);
    m_best = new QLabel("n/a", this);
    statistics->addRow(tr("Total Time:"), m_time);
    statistics->addRow(totalLabel, m_total);
    statistics->addRow(bestLabel, m_best);
    layout->addLayout(statistics);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setMaximumHeight(70);
    layout->addWidget(m_text);
}

void CPreAnalysisCurvePage::ResetChart()
{
    // Repeats only the initialization; the display options from the constructor are not set again
    // here.
    m_chart->ResetGraph();
    m_chart->InitializeChart();
}

QString CPreAnalysisCurvePage::TimeText() const
{
    return m_time->text();
}
QString CPreAnalysisCurvePage::TotalText() const
{
    return m_total->text();
}
QString CPreAnalysisCurvePage::BestText() const
{
    return m_best->text();
}

} // namespace dialogs

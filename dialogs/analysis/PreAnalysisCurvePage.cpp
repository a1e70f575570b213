/*
 * Builds a page of a dated or other kind of curve over three statistics rows and a read-only text
 * box. The statistics start as placeholders, and the text getters return whatever the labels show
 * at that moment, so they follow later writes to the labels.
 */
#include "dialogs/analysis/PreAnalysisCurvePage.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dialogs {

CPreAnalysisCurvePage::CPreAnalysisCurvePage(const QString& title, AnalysisChart::CurveKind kind,
                                             const QString& totalLabel, const QString& bestLabel, QWidget* parent)
    : CPreAnalysisPage(title, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_chart = new AnalysisChart(this);
    m_chart->SetCurveKind(kind);
    // Stretch 1 gives the chart the spare height; the text box below is capped at 70 pixels.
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

#pragma once

#include "dialogs/analysis/AnalysisChart.h"
#include "dialogs/optimisation/PreAnalysisPage.h"

class QLabel;
class QPlainTextEdit;

namespace dialogs {

// What the learning-curve and genetic-curve pages share: the curve, three statistics (elapsed
// time, how many epochs or generations, which one was best) and a sentence under them.
class CPreAnalysisCurvePage : public CPreAnalysisPage {
public:
    CPreAnalysisCurvePage(const QString& title, AnalysisChart::CurveKind kind, const QString& totalLabel,
                          const QString& bestLabel, QWidget* parent);

    AnalysisChart& Chart() { return *m_chart; }
    QPlainTextEdit* TextControl() const { return m_text; }
    QString TimeText() const;
    QString TotalText() const;
    QString BestText() const;

protected:
    AnalysisChart* m_chart;
    QPlainTextEdit* m_text;
    QLabel* m_time;
    QLabel* m_total;
    QLabel* m_best;
};

} // namespace dialogs

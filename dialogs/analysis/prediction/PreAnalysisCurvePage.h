#pragma once

#include "dialogs/chart/DialogChart.h"
#include "dialogs/optimisation/prediction/PreAnalysisPage.h"

class QLabel;
class QPlainTextEdit;

namespace dialogs {

// What the learning-curve and genetic-curve pages share: the curve, three statistics (elapsed
// time, how many epochs or generations, which one was best) and a sentence under them.
class CPreAnalysisCurvePage : public CPreAnalysisPage {
public:
    CPreAnalysisCurvePage(const QString& title, CDialogChart::AxisMode mode, const QString& totalLabel,
                          const QString& bestLabel, QWidget* parent);

    CDialogChart& Chart() { return *m_chart; }
    QPlainTextEdit* TextControl() const { return m_text; }
    QString TimeText() const;
    QString TotalText() const;
    QString BestText() const;

protected:
    // Empties the chart and sets it up again for a new load.
    void ResetChart();

    CDialogChart* m_chart;
    QPlainTextEdit* m_text;
    QLabel* m_time;
    QLabel* m_total;
    QLabel* m_best;
};

} // namespace dialogs

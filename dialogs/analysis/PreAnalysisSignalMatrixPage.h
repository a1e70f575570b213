#pragma once

#include "dialogs/optimisation/PreAnalysisPage.h"

class QPlainTextEdit;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Prediction Matrix" of a signal prediction: per period, the shares of samples by desired and
// predicted signal class, the totals and the neutral, correct and perfect ratios.
class CPreAnalysisSignalMatrixPage : public CPreAnalysisPage {
    Q_OBJECT
public:
    explicit CPreAnalysisSignalMatrixPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void InitGrid();
    void FillGrid();
    void UpdateText();
    void Refresh();

    // The background of the cell of a desired and a predicted class.
    static QColor ClassBackground(int desired, int predicted);

    AnalysisGrid& Grid() { return *m_grid; }
    QPlainTextEdit* TextControl() const { return m_text; }

private:
    CPreAnalysisTabSheet& m_sheet;
    AnalysisGrid* m_grid;
    QPlainTextEdit* m_text;
};

} // namespace dialogs

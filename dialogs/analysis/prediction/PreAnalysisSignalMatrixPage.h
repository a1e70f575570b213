#pragma once

#include "dialogs/analysis/prediction/PreAnalysisTablePage.h"

class QPlainTextEdit;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Prediction Matrix" of a signal prediction: per period, the shares of samples by desired and
// predicted signal class, the totals and the neutral, correct and perfect ratios.
class CPreAnalysisSignalMatrixPage : public CPreAnalysisTablePage {
    Q_OBJECT
public:
    explicit CPreAnalysisSignalMatrixPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    void InitGrid() override;
    void FillGrid() override;
    void UpdateText();

    // The background of the cell of a desired and a predicted class.
    static QColor ClassBackground(int desired, int predicted);
};

} // namespace dialogs

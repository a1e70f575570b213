#pragma once

#include "dialogs/analysis/prediction/PreAnalysisCurvePage.h"

#include <string>

class QLabel;
class QPlainTextEdit;

namespace dialogs {

class CPreAnalysisTabSheet;

// An elapsed time of a progress table's summary row, whole days kept: "01:01:01", "1 day 01:01:01".
std::string FormatElapsedTime(double seconds);

// "Learning Curve": the training and cross-validation error per epoch of the prediction's last
// training run, with its statistics and a sentence on where the best weights were found.
class CPreAnalysisLearningCurvePage : public CPreAnalysisCurvePage {
    Q_OBJECT
public:
    explicit CPreAnalysisLearningCurvePage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void LoadCurve();
    void UpdateText();
    std::string GetLearningText() const;
    void Refresh();

private:
    CPreAnalysisTabSheet& m_sheet;
    int m_totalCount = 0;
    int m_bestIndex = -1;
};

} // namespace dialogs

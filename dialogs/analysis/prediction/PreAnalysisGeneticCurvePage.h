#pragma once

#include "dialogs/analysis/prediction/PreAnalysisCurvePage.h"

#include <string>

class QLabel;
class QPlainTextEdit;

namespace dialogs {

class CPreAnalysisTabSheet;

// "Training Optimization" (kind 10, table suffix "_T") or "Postprocessing Optimization" (kind 20,
// "_S"): the best fitness per generation of a genetic optimisation, with its statistics and a
// sentence on where the best improvement was found.
class CPreAnalysisGeneticCurvePage : public CPreAnalysisCurvePage {
    Q_OBJECT
public:
    explicit CPreAnalysisGeneticCurvePage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    void SetOptimizationKind(int kind);
    int OptimizationKind() const { return m_kind; }
    bool OnSetActive() override;
    void LoadCurve();
    void UpdateText();
    std::string GetOptimizationText() const;
    void Refresh();

private:
    CPreAnalysisTabSheet& m_sheet;
    int m_kind = 10;
    int m_totalCount = 0;
    int m_bestIndex = 0;
};

} // namespace dialogs

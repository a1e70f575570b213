#pragma once

#include "dialogs/analysis/prediction/PreAnalysisTablePage.h"

#include <array>

class QPlainTextEdit;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// Lays out one periods-by-columns table of an analysis grid at top row t: a double-height title
// row with the three column heads, then "Training", "Cross Validation" and "Testing".
void LayOutPeriodTable(AnalysisGrid& grid, int top, const QString& title, const std::array<QString, 3>& heads,
                       bool headerLook);

// "Normalized Error", "Correlation" or "Directional Accuracy" of a value prediction: the figures
// of each period for all points and when the prediction went up or down, with the graded text.
class CPreAnalysisGridPage : public CPreAnalysisTablePage {
    Q_OBJECT
public:
    explicit CPreAnalysisGridPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    void SetAnalysisKind(AnalysisKind kind);
    AnalysisKind Kind() const { return m_kind; }
    void InitGrid() override;
    void FillGrid() override;
    void UpdateText();

private:
    AnalysisKind m_kind = AnalysisKind::Predictive;
};

} // namespace dialogs

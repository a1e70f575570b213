#pragma once

#include "dialogs/optimisation/prediction/PredictionJudgements.h"
#include "dialogs/sheet/PropertyPage.h"

#include <cstdint>
#include <string>

class QPlainTextEdit;
class QTableWidget;

namespace dialogs {

// What a prediction-analysis page reads of the field it shows and of its tab sheet: the current
// output's analysis records, and the sheet's needs-prediction flag that the overview sets and the
// later pages of one refresh read.
class PreAnalysisSource {
public:
    virtual ~PreAnalysisSource() = default;
    virtual PredictionAnalysisInput Input() const = 0;
    virtual bool& NeedsPrediction() = 0;
};

// The base of the prediction-analysis pages: the judgements over the current output's records,
// the page text rule (a failed training run speaks first), the analysis grid cells, and the
// visited flag that makes a page build itself on its first activation.
class CPreAnalysisPage : public PropertyPage {
public:
    explicit CPreAnalysisPage(const QString& title, QWidget* parent = nullptr);

    // Set by the tab sheet (borrowed).
    void Attach(PreAnalysisSource* source) { m_source = source; }
    PreAnalysisSource* Source() const { return m_source; }

    // Sets the visited flag; pages do their first-time work before calling this one.
    bool OnSetActive() override;
    // The next activation rebuilds the page.
    virtual void ResetVisited() { m_visited = false; }
    bool IsVisited() const { return m_visited; }

    std::string GetTrainingFailureText() const;
    AnalysisScore ComputeAnalysisScore(AnalysisKind kind) const;
    ModelText GetModelText(AnalysisKind kind, ModelTextOptions options) const;
    // The text a page shows: the training failure when the current output's training record
    // reports one, else the page's own.
    std::string PageText(const std::string& ownText) const;
    void ShowPageText(QPlainTextEdit* control, const std::string& ownText) const;

    // The display format of a grid cell, set when the grid is laid out.
    static void SetCellFormat(QTableWidget* grid, int row, int column, std::uint32_t flags);
    // Writes a value: "n/a" for the missing value, else the number shown in the cell's format.
    static void SetAnalysisCell(QTableWidget* grid, int row, int column, double value);

private:
    PreAnalysisSource* m_source = nullptr;
    bool m_visited = false;
};

} // namespace dialogs

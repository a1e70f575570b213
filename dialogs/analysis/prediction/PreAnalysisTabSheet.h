#pragma once

#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/optimisation/prediction/PreAnalysisPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <array>
#include <memory>

class CFieldEdit;

namespace dialogs {

class FieldSheetHooks;
class CPreAnalysisOverviewPage;
class CPreAnalysisLearningCurvePage;
class CPreAnalysisGeneticCurvePage;
class CPreAnalysisGridPage;
class CPreAnalysisSignalGridPage;
class CPreAnalysisSignalMatrixPage;

// The prediction-analysis sheet, embedded in the field's "Training Analysis" page: the overview,
// learning curve and analysis grids of a value prediction, or the error analysis and prediction
// matrix of a signal prediction, and a curve page per genetic optimisation that left a progress
// table. It hands the pages the current output's stored analysis records.
class CPreAnalysisTabSheet : public PropertySheet, public PreAnalysisSource {
    Q_OBJECT
public:
    explicit CPreAnalysisTabSheet(const AnalysisContext& context, QWidget* parent = nullptr);
    ~CPreAnalysisTabSheet() override;

    void Attach(CFieldEdit* edit, FieldSheetHooks* host);
    void UpdateOptimizationPages();
    void RefreshPages();
    void ResetVisited();

    PredictionAnalysisInput Input() const override;
    bool& NeedsPrediction() override { return m_needsPrediction; }

    CFieldEdit* FieldEdit() const { return m_fieldEdit; }
    FieldSheetHooks* Host() const { return m_host; }
    const AnalysisContext& Context() const { return m_context; }

    CPreAnalysisOverviewPage& OverviewPage() { return *m_overview; }
    CPreAnalysisLearningCurvePage& LearningPage() { return *m_learning; }
    CPreAnalysisGeneticCurvePage& GeneticPage(int which) { return *m_genetic[static_cast<std::size_t>(which)]; }
    CPreAnalysisGridPage& GridPage(int kind) { return *m_grids[static_cast<std::size_t>(kind)]; }
    CPreAnalysisSignalGridPage& ErrorAnalysisPage() { return *m_errorAnalysis; }
    CPreAnalysisSignalMatrixPage& MatrixPage() { return *m_matrix; }

private:
    void show(PropertyPage* page, bool wanted);

    AnalysisContext m_context;
    std::unique_ptr<CPreAnalysisOverviewPage> m_overview;
    std::array<std::unique_ptr<CPreAnalysisGeneticCurvePage>, 2> m_genetic;
    std::unique_ptr<CPreAnalysisLearningCurvePage> m_learning;
    std::unique_ptr<CPreAnalysisSignalGridPage> m_errorAnalysis;
    std::unique_ptr<CPreAnalysisSignalMatrixPage> m_matrix;
    std::array<std::unique_ptr<CPreAnalysisGridPage>, 3> m_grids;
    CFieldEdit* m_fieldEdit = nullptr; // borrowed
    FieldSheetHooks* m_host = nullptr; // borrowed
    bool m_needsPrediction = false;
};

} // namespace dialogs

#pragma once

#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/sheet/PropertyPage.h"

#include <memory>

class CFieldEdit;

namespace dialogs {

class CPreAnalysisTabSheet;
class FieldSheetHooks;

// The "Training Analysis" page of a field's sheet: it hosts the prediction-analysis sheet, and is
// titled "Optimization" for a field whose current output is not a prediction.
class CFieldPredictionAnalysisPage : public PropertyPage {
    Q_OBJECT
public:
    explicit CFieldPredictionAnalysisPage(const AnalysisContext& context, QWidget* parent = nullptr);
    ~CFieldPredictionAnalysisPage() override;

    void Attach(FieldSheetHooks* sheet, CFieldEdit* edit, bool wizard);
    bool OnSetActive() override;
    bool OnApply() override;
    void ResetVisited();
    void RefreshIfVisited();

    CPreAnalysisTabSheet& TabSheet() { return *m_tabs; }

private:
    AnalysisContext m_context;
    std::unique_ptr<CPreAnalysisTabSheet> m_tabs;
    FieldSheetHooks* m_sheet = nullptr;
    bool m_visited = false;
};

} // namespace dialogs

/*
 * Hosts the prediction-analysis tabs inside a field's sheet and passes activation, refresh and
 * attachment on to them. Attach supplies the field edit and the sheet hooks, and applying goes
 * through those hooks.
 */
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"

#include "dialogs/analysis/FieldSheetHooks.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dialogs {

CFieldPredictionAnalysisPage::CFieldPredictionAnalysisPage(const AnalysisContext& context, QWidget* parent)
    : PropertyPage(tr("Training Analysis"), parent), m_context(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select from the following options to analyze the training results."), this));
    m_tabs = std::make_unique<CPreAnalysisTabSheet>(m_context, this);
    layout->addWidget(m_tabs.get(), 1);
}

// Defined here because the header only declares CPreAnalysisTabSheet, and the unique_ptr needs the
// full type to delete it. The member goes before the QWidget base, so the tabs leave their Qt
// parent before it deletes its children.
CFieldPredictionAnalysisPage::~CFieldPredictionAnalysisPage() = default;

void CFieldPredictionAnalysisPage::Attach(FieldSheetHooks* sheet, CFieldEdit* edit, bool wizard)
{
    (void)wizard;
    m_sheet = sheet;
    m_tabs->Attach(edit, sheet);
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    SetTitle(output && output->IsPrediction() ? tr("Training Analysis") : tr("Optimization"));
}

bool CFieldPredictionAnalysisPage::OnSetActive()
{
    // The inner page is activated once per visit cycle; ResetVisited starts a new cycle for this
    // page and the tabs together.
    if (!m_visited) {
        m_visited = true;
        if (m_tabs->ActivePage())
            m_tabs->ActivePage()->OnSetActive();
    }
    m_tabs->RefreshPages();
    return PropertyPage::OnSetActive();
}

bool CFieldPredictionAnalysisPage::OnApply()
{
    // With no sheet attached there is nothing to validate, and the apply succeeds.
    return !m_sheet || m_sheet->ValidateAndSave();
}

void CFieldPredictionAnalysisPage::ResetVisited()
{
    m_visited = false;
    m_tabs->ResetVisited();
}

void CFieldPredictionAnalysisPage::RefreshIfVisited()
{
    m_tabs->RefreshPages();
}

} // namespace dialogs

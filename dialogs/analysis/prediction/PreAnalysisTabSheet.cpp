/*
 * Owns the nine pages of a prediction's analysis and decides which of them are visible for the
 * current field. Attach stores the field and host, marks the pages as unvisited and swaps between
 * the value and signal sets; UpdateOptimizationPages then adds the genetic curves whose tables
 * have rows. The pages hold a reference to this sheet and fetch their records through Input, so
 * the field edit set here is the state they share. RefreshPages pushes new results to the pages
 * that suit the output.
 */
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "dialogs/analysis/prediction/PreAnalysisGeneticCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisLearningCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisOverviewPage.h"
#include "dialogs/analysis/prediction/PreAnalysisSignalGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisSignalMatrixPage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace dialogs {

CPreAnalysisTabSheet::CPreAnalysisTabSheet(const AnalysisContext& context, QWidget* parent)
    : PropertySheet(Mode::Embedded, tr("Analysis Tab Sheet"), parent), m_context(context)
{
    m_overview = std::make_unique<CPreAnalysisOverviewPage>(*this);
    for (auto& page : m_genetic)
        page = std::make_unique<CPreAnalysisGeneticCurvePage>(*this);
    m_learning = std::make_unique<CPreAnalysisLearningCurvePage>(*this);
    m_errorAnalysis = std::make_unique<CPreAnalysisSignalGridPage>(*this);
    m_matrix = std::make_unique<CPreAnalysisSignalMatrixPage>(*this);
    // The loop number becomes the analysis kind, so m_grids is indexed by kind. Setting it here
    // precedes the grid's layout, which depends on it.
    for (int kind = 0; kind < 3; ++kind) {
        m_grids[static_cast<std::size_t>(kind)] = std::make_unique<CPreAnalysisGridPage>(*this);
        m_grids[static_cast<std::size_t>(kind)]->SetAnalysisKind(static_cast<AnalysisKind>(kind));
    }
    for (CPreAnalysisPage* page :
         {static_cast<CPreAnalysisPage*>(m_overview.get()), static_cast<CPreAnalysisPage*>(m_learning.get())})
        page->Attach(this);
    // A new sheet starts with the value-prediction pages; Attach corrects the set once the output
    // is known.
    AddPage(m_overview.get());
    AddPage(m_learning.get());
    for (auto& grid : m_grids)
        AddPage(grid.get());
}

CPreAnalysisTabSheet::~CPreAnalysisTabSheet()
{
    // The pages are owned by members, which are destroyed before the base class. Taking them out
    // first keeps the base sheet from holding pointers to deleted pages.
    while (PageCount() > 0)
        RemovePage(0);
}

// Does nothing if the page is already in the wanted state, so callers need not track it and a page
// is not added twice.
void CPreAnalysisTabSheet::show(PropertyPage* page, bool wanted)
{
    const bool present = PageIndex(page) >= 0;
    if (wanted && !present)
        AddPage(page);
    else if (!wanted && present)
        RemovePage(page);
}

void CPreAnalysisTabSheet::Attach(CFieldEdit* edit, FieldSheetHooks* host)
{
    // Set before the pages are touched, because UpdateOptimizationPages at the end reads the field
    // edit from here.
    m_fieldEdit = edit;
    m_host = host;
    for (CPreAnalysisPage* page : std::initializer_list<CPreAnalysisPage*>{
             m_overview.get(), m_genetic[0].get(), m_genetic[1].get(), m_learning.get(), m_errorAnalysis.get(),
             m_matrix.get(), m_grids[0].get(), m_grids[1].get(), m_grids[2].get()}) {
        // Hidden pages are included, so one that is added later does not show the data of the
        // previous field.
        page->Attach(this);
        page->ResetVisited();
    }
    m_genetic[0]->SetOptimizationKind(CUDBFieldGeneticData::kTypeTraining);
    m_genetic[1]->SetOptimizationKind(CUDBFieldGeneticData::kTypePostprocessing);
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (output && output->IsPrediction()) {
        const bool signal = output->IsSignal();
        // Value grids and signal pages exclude each other: a signal output removes the three grids
        // and adds the error analysis and the matrix, a value output does the reverse.
        for (auto& grid : m_grids)
            show(grid.get(), !signal);
        show(m_errorAnalysis.get(), signal);
        show(m_matrix.get(), signal);
        // Pages a previous output removed come back in their order.
        if (PageIndex(m_overview.get()) < 0)
            InsertPage(0, m_overview.get());
        // Position 1 is right only because the overview was put back first.
        if (PageIndex(m_learning.get()) < 0)
            InsertPage(1, m_learning.get());
    } else {
        // The genetic pages are absent from this list, as UpdateOptimizationPages decides about
        // them from their tables.
        for (PropertyPage* page :
             {static_cast<PropertyPage*>(m_overview.get()), static_cast<PropertyPage*>(m_learning.get()),
              static_cast<PropertyPage*>(m_grids[0].get()), static_cast<PropertyPage*>(m_grids[1].get()),
              static_cast<PropertyPage*>(m_grids[2].get()), static_cast<PropertyPage*>(m_errorAnalysis.get()),
              static_cast<PropertyPage*>(m_matrix.get())})
            show(page, false);
    }
    UpdateOptimizationPages();
}

void CPreAnalysisTabSheet::UpdateOptimizationPages()
{
    database::PortfolioHold hold(m_context.pool, m_context.given, "PATS:CGP");
    if (!hold || !m_fieldEdit)
        return;
    const CFieldOutputEdit* output = m_fieldEdit->GetCurrentOutput();
    // The two arrays run parallel to m_genetic: entry 0 is training, looked up by the primary
    // output field, and entry 1 is postprocessing, looked up by the current output's own field.
    // Without an output the second id is 0.
    const long ids[] = {m_fieldEdit->GetPrimaryOutputFieldID(false), output ? output->m_fieldId : 0};
    const database::ProgressKind kinds[] = {database::ProgressKind::kTesting, database::ProgressKind::kSignal};
    for (int i = 0; i < 2; ++i) {
        // Starts as false for each page, so a failed read hides the page instead of reusing the
        // other page's answer.
        bool rows = false;
        // A table that cannot be read counts as one without rows.
        foundation::Guarded([&] { rows = hold.get()->HasFieldProgress(ids[i], kinds[i]); });
        show(m_genetic[static_cast<std::size_t>(i)].get(), rows);
    }
}

void CPreAnalysisTabSheet::RefreshPages()
{
    // Cleared before the pages refresh, because they choose their texts by NeedsPrediction and
    // would otherwise still ask for a prediction.
    m_needsPrediction = false;
    const CFieldOutputEdit* output = m_fieldEdit ? m_fieldEdit->GetCurrentOutput() : nullptr;
    // Only the set that fits the output is refreshed; the other one is not on display for it.
    if (output && output->IsSignal()) {
        m_errorAnalysis->Refresh();
        m_matrix->Refresh();
    } else {
        for (auto& grid : m_grids)
            grid->Refresh();
    }
    m_overview->Refresh();
    m_learning->Refresh();
    m_genetic[0]->Refresh();
    m_genetic[1]->Refresh();
    // Comes last because a new run may have created or emptied the progress tables, which changes
    // the set of visible pages.
    UpdateOptimizationPages();
}

void CPreAnalysisTabSheet::ResetVisited()
{
    for (CPreAnalysisPage* page : std::initializer_list<CPreAnalysisPage*>{
             m_overview.get(), m_genetic[0].get(), m_genetic[1].get(), m_learning.get(), m_errorAnalysis.get(),
             m_matrix.get(), m_grids[0].get(), m_grids[1].get(), m_grids[2].get()})
        page->ResetVisited();
}

// Built anew at each call, so pages see the current output and not a stored copy. Without an
// output the default is returned with hasOutput unset, which the pages show as missing figures.
PredictionAnalysisInput CPreAnalysisTabSheet::Input() const
{
    PredictionAnalysisInput input;
    CFieldOutputEdit* output = m_fieldEdit ? m_fieldEdit->GetCurrentOutput() : nullptr;
    if (!output)
        return input;
    input.hasOutput = true;
    input.signalOutput = output->IsSignal();
    input.processingType = output->m_definitionProcessingFlags;
    database::PortfolioHold hold(m_context.pool, m_context.given, "PATS:IN");
    // Periods 0, 1 and 2 are training, cross validation and testing, the order in which the pages
    // label their rows. An entry may be null, so readers check each record before use.
    for (int period = 0; period < 3; ++period)
        input.records[static_cast<std::size_t>(period)] = output->GetAnalysisData(period, hold.get());
    return input;
}

} // namespace dialogs

/*
 * Hosts the signal-analysis tabs under a prompt and a help button, and decides when their analysis
 * is reloaded. The first activation only activates the current tab; later ones reload if the
 * field's change level or pending processing calls for it. ResetVisited makes the next activation
 * count as a first one. Without the hooks given to Attach, applying succeeds and the help button
 * does nothing.
 */
#include "dialogs/analysis/signal/FieldSignalAnalysisPage.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/FieldSheetHooks.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/HelpService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CFieldSignalAnalysisPage::CFieldSignalAnalysisPage(const AnalysisContext& context, QWidget* parent)
    : PropertyPage(tr("Signal Analysis"), parent), m_context(context)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Select from the following options to analyze how the signal would be traded."), this),
                   1);
    m_video = MakeVideoHelpButton(this);
    top->addWidget(m_video);
    layout->addLayout(top);
    m_tabs = std::make_unique<CSigAnalysisTabSheet>(m_context, this);
    layout->addWidget(m_tabs.get(), 1);
    connect(m_video, &QPushButton::clicked, this, &CFieldSignalAnalysisPage::OnVideoHelp);
    m_video->setEnabled(m_context.help && m_context.help->HasHelp("SignalAnalysis"));
}

CFieldSignalAnalysisPage::~CFieldSignalAnalysisPage() = default;

void CFieldSignalAnalysisPage::Attach(FieldSheetHooks* sheet, CFieldEdit* edit, bool wizard)
{
    (void)wizard;
    m_sheet = sheet;
    m_edit = edit;
    m_tabs->Attach(edit);
}

bool CFieldSignalAnalysisPage::OnSetActive()
{
    if (!m_visited) {
        m_visited = true;
        // The sheet's first page shows itself through the sheet's own activation.
        if (m_tabs->ActivePage())
            m_tabs->ActivePage()->OnSetActive();
    } else if (m_edit && m_edit->m_changeLevel >= kChangeReprocess) {
        // A change level this high reloads at once, without asking the portfolio.
        Refresh();
    } else if (m_edit) {
        // The hold may come back empty, so it is tested before use. It lasts to the end of this
        // branch, so Refresh runs while it is still held. Without a current output, field id 0 is
        // asked about.
        database::PortfolioHold hold(m_context.pool, m_context.given, "FSAP:OSA");
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        if (hold && hold.get()->IsFieldPendingProcessing(output ? output->m_fieldId : 0, true, false))
            Refresh();
    }
    return PropertyPage::OnSetActive();
}

bool CFieldSignalAnalysisPage::OnApply()
{
    return !m_sheet || m_sheet->ValidateAndSave();
}

void CFieldSignalAnalysisPage::Refresh()
{
    m_tabs->ReloadAnalysis(false);
}

void CFieldSignalAnalysisPage::ResetVisited()
{
    m_visited = false;
    // The tabs are reset along with the page, so both start over together.
    m_tabs->ResetVisited();
}

void CFieldSignalAnalysisPage::OnSheetClosing()
{
    m_tabs->NotifyClosing();
}

void CFieldSignalAnalysisPage::OnVideoHelp()
{
    if (m_sheet)
        m_sheet->ShowHelpContext("SignalAnalysis");
}

} // namespace dialogs

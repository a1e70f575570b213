/*
 * Puts the formula editor on a page of a definition sheet and ties it to the sheet's navigation.
 * Each reported formula change updates the wizard buttons, while leaving the page or pressing Next
 * completes pending input.
 */
#include "dialogs/definitions/sheets/FunctionDefFormulaPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"

#include <QVBoxLayout>

CFunctionDefFormulaPage::CFunctionDefFormulaPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Formula", context, parent)
{
    m_handler = new CFormulaHandler(context, this);
    m_handler->SetFormulaChanged([this] { OnFormulaChanged(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_handler);
}

void CFunctionDefFormulaPage::SetDefinition(CFunctionDefEdit* edit)
{
    CFunctionDefPropertyPage::SetDefinition(edit);
    m_handler->SetDefinition(edit);
    if (edit->IsAlertRule())
        m_handler->FunctionPage()->SetOfferSystemOnly(false);
}

void CFunctionDefFormulaPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Enter Formula";
}

// The editor is created before the buttons are set, and the buttons are set on each activation
// because the formula may already be complete when the page is shown.
bool CFunctionDefFormulaPage::OnSetActive()
{
    m_handler->CreateEditor();
    OnFormulaChanged();
    return CFunctionDefPropertyPage::OnSetActive();
}

// Next is offered only while the edit is complete; Back stays available either way. Tabbed sheets
// have no such buttons to update.
void CFunctionDefFormulaPage::OnFormulaChanged()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(m_edit->IsComplete()
                                      ? dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext
                                      : dialogs::PropertySheet::WizardBack);
}

// In a wizard a pending number is committed by OnWizardNext instead, so this step leaves it alone
// there.
bool CFunctionDefFormulaPage::OnKillActive()
{
    if (!IsWizard())
        m_handler->Sheet()->CommitNumberEntry();
    // The description follows the formula only if the edit asks for it and was modified, so merely
    // visiting the page leaves the description untouched.
    if (m_edit->GetUseFormulaAsDescription() && m_edit->IsModified() &&
        m_edit->GetDescription() != m_edit->GetFormulaText()) {
        m_edit->SetDescription(m_edit->GetFormulaText());
        m_edit->MarkChanged(false);
    }
    return true;
}

// The pending number has to enter the formula before CheckComplete judges it; an incomplete
// formula keeps the wizard on this page.
dialogs::PropertyPage::WizardMove CFunctionDefFormulaPage::OnWizardNext()
{
    m_handler->Sheet()->CommitNumberEntry();
    return CheckComplete() ? WizardMove::Default() : WizardMove::Stay();
}

/*
 * Shows the single rule set of an alert by hosting a shared rules widget, which does the editing.
 * SetDefinition hands the widget its rule set and owner, and OnSetActive then draws them.
 */
#include "dialogs/definitions/rules/FunctionDefRulesPage.h"

#include "definitions/AlertEdit.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/definitions/rules/RulesSelectionPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QVBoxLayout>

CFunctionDefRulesPage::CFunctionDefRulesPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Rules", context, parent)
{
    // "Never" is not offered for an alert. An empty set goes with "all", and the 0 means that
    // adding a first rule leaves the combination as it is.
    m_rules = new CRulesSelectionPage(
        "Modify the rules for when to generate this alert definition.",
        {kRuleCombinationAll, kRuleCombinationAny, kRuleCombinationAnyNot, kRuleCombinationNone}, kRuleCombinationAll,
        0, "Remove Alert Rule", context, this);
    (new QVBoxLayout(this))->addWidget(m_rules);
}

void CFunctionDefRulesPage::SetDefinition(CFunctionDefEdit* edit)
{
    CFunctionDefPropertyPage::SetDefinition(edit);
    // Unchecked cast: this page must be given a CAlertEdit.
    auto* alert = static_cast<CAlertEdit*>(edit);
    m_rules->SetRuleSet(&alert->GetRuleSet(), edit);
    // Sends clicks in the rule display through the alert instead of the widget's default, the rule
    // set itself. The lambda keeps a plain pointer, so the alert must outlive its use.
    m_rules->SetRuleSelector([alert](int position) { alert->SelectNodeAtPosition(position); });
}

void CFunctionDefRulesPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Enter Rules";
}

bool CFunctionDefRulesPage::OnSetActive()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);
    // SetDefinition stores pointers without drawing anything, so this call is what fills the
    // widget.
    m_rules->RefreshRules();
    return CFunctionDefPropertyPage::OnSetActive();
}

dialogs::PropertyPage::WizardMove CFunctionDefRulesPage::OnWizardNext()
{
    return CheckComplete() ? WizardMove::Default() : WizardMove::Stay();
}

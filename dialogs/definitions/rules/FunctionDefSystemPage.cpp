/*
 * Presents the four rule sets of an entry/exit system as tabs, each with its own rules widget. The
 * tab index is also the index of the rule set in the system, and it ties together caption,
 * description, widget and click handling. SetDefinition connects the widgets to the system, and
 * OnSetActive draws them.
 */
#include "dialogs/definitions/rules/FunctionDefSystemPage.h"

#include "definitions/EntryExitSystemEdit.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/definitions/rules/RulesSelectionPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

CFunctionDefSystemPage::CFunctionDefSystemPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Entry/Exit Rules", context, parent)
{
    // The order here must agree with the indexes of GetRuleSet: 0 is Enter Long, 1 Exit Long, 2
    // Enter Short, 3 Exit Short. Reordering the captions alone would put rules under the wrong
    // tab.
    static const char* const kCaptions[] = {"Enter Long", "Exit Long", "Enter Short", "Exit Short"};
    static const char* const kDescriptions[] = {"Indicate when to enter the market by buying long.",
                                                "Indicate when to exit the market by selling back a long entry.",
                                                "Indicate when to enter the market by selling short.",
                                                "Indicate when to exit the market by buying back a short entry."};
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("Rules Tab Sheet");
    for (int i = 0; i < 4; ++i) {
        // Unlike an alert, an empty set here stands at "never". Its first rule switches it to
        // "all", and removing the last one switches it back.
        m_pages[i] = new CRulesSelectionPage(kDescriptions[i],
                                             {kRuleCombinationNever, kRuleCombinationAll, kRuleCombinationAny,
                                              kRuleCombinationAnyNot, kRuleCombinationNone},
                                             kRuleCombinationNever, kRuleCombinationAll,
                                             "Remove Entry/Exit System Rule", context, m_tabs);
        m_tabs->addTab(m_pages[i], kCaptions[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Modify the rules for when to enter and exit the market.", this));
    layout->addWidget(m_tabs);
}

void CFunctionDefSystemPage::SetDefinition(CFunctionDefEdit* edit)
{
    CFunctionDefPropertyPage::SetDefinition(edit);
    // Unchecked cast: this page must be given a CEntryExitSystemEdit.
    auto* system = static_cast<CEntryExitSystemEdit*>(edit);
    for (int i = 0; i < 4; ++i) {
        m_pages[i]->SetRuleSet(&system->GetRuleSet(i), edit);
        // The index is captured by value, so each tab keeps its own number after the loop ends. A
        // click on the third tab calls SelectRuleAtPosition(2, position).
        m_pages[i]->SetRuleSelector([system, i](int position) { system->SelectRuleAtPosition(i, position); });
    }
}

void CFunctionDefSystemPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Enter Rules";
}

bool CFunctionDefSystemPage::OnSetActive()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);
    // Refreshes the hidden tabs too, because switching tabs does not call back into this page.
    for (CRulesSelectionPage* page : m_pages)
        page->RefreshRules();
    return CFunctionDefPropertyPage::OnSetActive();
}

dialogs::PropertyPage::WizardMove CFunctionDefSystemPage::OnWizardNext()
{
    return CheckComplete() ? WizardMove::Default() : WizardMove::Stay();
}

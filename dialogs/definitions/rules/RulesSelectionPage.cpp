/*
 * Shows one rule set with its combination and lets the user add, edit and remove rules through the
 * formula dialog. The rule set is the source of truth: handlers change it and then call
 * RefreshRules, which redraws the widgets and sets the buttons. Redrawing fires the same signals
 * as user input, so m_refreshing keeps those from being written back. SetRuleSet must come before
 * use; until then the handlers and RefreshRules return without effect.
 */
#include "dialogs/definitions/rules/RulesSelectionPage.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/definitions/formula/FormulaDialog.h"
#include "dialogs/definitions/formula/FormulaTextEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A code without a case of its own reads "never.", which includes the kRuleCombinationNever passed
// by the system page.
const char* CombinationText(short code)
{
    switch (code) {
    case kRuleCombinationAll:
        return "when all of these rules are true.";
    case kRuleCombinationAny:
        return "when any of these rules are true.";
    case kRuleCombinationAnyNot:
        return "when any of these rules are not true.";
    case kRuleCombinationNone:
        return "when none of these rules are true.";
    default:
        return "never.";
    }
}

} // namespace

CRulesSelectionPage::CRulesSelectionPage(const std::string& description, std::vector<short> codes, short emptyCode,
                                         short firstRuleCode, std::string removeTitle,
                                         const dialogs::DefinitionContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_codes(std::move(codes)), m_emptyCode(emptyCode),
      m_firstRuleCode(firstRuleCode), m_removeTitle(std::move(removeTitle))
{
    m_box = new QGroupBox(QString::fromStdString(description), this);
    m_combination = new QComboBox(m_box);
    m_combination->setObjectName("combination");
    // Entries are added in the order of m_codes, so a combo index is also an index into that
    // vector.
    for (const short code : m_codes)
        m_combination->addItem(CombinationText(code));
    m_display = new CFormulaDisplay(m_box);
    m_display->setObjectName("rules");
    m_add = new QPushButton("Add...", m_box);
    m_edit = new QPushButton("Edit...", m_box);
    m_remove = new QPushButton("Remove", m_box);
    auto* grid = new QGridLayout(m_box);
    grid->addWidget(new QLabel("Generate this signal:", m_box), 0, 0);
    grid->addWidget(m_combination, 0, 1, 1, 3);
    grid->addWidget(m_display, 1, 0, 1, 4);
    grid->addWidget(m_add, 2, 1);
    grid->addWidget(m_edit, 2, 2);
    grid->addWidget(m_remove, 2, 3);
    (new QVBoxLayout(this))->addWidget(m_box);
    connect(m_combination, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            OnCombinationChange();
    });
    connect(m_display, &QTextEdit::cursorPositionChanged, this, [this] { OnRulesSelChange(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddRule(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEditRule(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveRule(); });
}

// Keeps plain pointers and draws nothing; the caller must call RefreshRules afterwards and keep
// both objects alive.
void CRulesSelectionPage::SetRuleSet(CRuleSetEdit* ruleSet, CFunctionDefEdit* owner)
{
    m_ruleSet = ruleSet;
    m_owner = owner;
}

// Ids from 1 up to, but not including, kFirstUserFunctionDefId are protected whatever the flags
// say. An id of 0 is outside that range. Needs m_owner, so callers test m_ruleSet first.
bool CRulesSelectionPage::IsProtected() const
{
    const std::int32_t id = m_owner->GetID();
    return m_owner->IsLocked() || m_owner->IsViewOnly() || (id >= 1 && id < kFirstUserFunctionDefId);
}

void CRulesSelectionPage::RefreshRules()
{
    if (!m_ruleSet)
        return;
    m_refreshing = true;
    const auto at = std::find(m_codes.begin(), m_codes.end(), m_ruleSet->GetCombinationMode());
    // A mode that is not among the offered codes leaves the combo box as it was.
    if (at != m_codes.end())
        m_combination->setCurrentIndex(static_cast<int>(at - m_codes.begin()));
    m_combination->setEnabled(!IsProtected());
    m_display->clear();
    m_ruleSet->RenderRules(*m_display);
    // Cleared only after the rules are rendered, as clearing and filling the display can move its
    // cursor and so trigger OnRulesSelChange.
    m_refreshing = false;
    const bool rules = !m_ruleSet->GetRules().empty();
    m_add->setEnabled(!IsProtected());
    m_edit->setEnabled(rules && !IsProtected());
    m_remove->setEnabled(rules && !IsProtected());
}

void CRulesSelectionPage::OnCombinationChange()
{
    const int index = m_combination->currentIndex();
    // The index is -1 when the combo box has no current entry.
    if (!m_ruleSet || index < 0 || index >= static_cast<int>(m_codes.size()))
        return;
    m_ruleSet->SetCombinationMode(m_codes[index]);
}

void CRulesSelectionPage::SelectCode(short code, bool apply)
{
    const auto at = std::find(m_codes.begin(), m_codes.end(), code);
    if (at == m_codes.end())
        return;
    {
        // The signal is blocked so that the apply flag alone decides whether the rule set changes.
        // It also means the mode is stored when the entry was already current and no signal would
        // have come.
        const QSignalBlocker block(m_combination);
        m_combination->setCurrentIndex(static_cast<int>(at - m_codes.begin()));
    }
    if (apply)
        OnCombinationChange();
}

void CRulesSelectionPage::OnRulesSelChange()
{
    if (m_refreshing || !m_ruleSet)
        return;
    // A click in the text becomes a rule selection: the character position goes to the selector if
    // one was set, otherwise to the rule set.
    const int position = m_display->SelectionStart();
    if (m_selector)
        m_selector(position);
    else
        m_ruleSet->SelectRuleAtPosition(position);
    RefreshRules();
    m_edit->setFocus();
}

void CRulesSelectionPage::OnAddRule()
{
    if (!m_ruleSet || IsProtected())
        return;
    // Must be read before AddRule, after which the set is no longer empty.
    const bool wasEmpty = m_ruleSet->GetRules().empty();
    CFunctionDefEdit& rule = m_ruleSet->AddRule();
    // The new rule takes over the owner's restrictions before the dialog opens on it.
    rule.SetViewOnly(m_owner->IsViewOnly());
    rule.SetInputsFrozen(m_owner->IsInputsFrozen());
    CFormulaDialog dialog(rule, m_context, this);
    m_context.RunModal(dialog);
    // A rule left without a formula is not kept.
    if (rule.IsFormulaEmpty()) {
        // Relies on the rule just added being the current one.
        m_ruleSet->DeleteCurrentRule();
        RefreshRules();
        return;
    }
    RefreshRules();
    // For a system tab, a first rule added while the mode is "never" changes it to "all", or the
    // rule would have no effect. A mode the user has already chosen, such as "any", is kept.
    if (wasEmpty && m_firstRuleCode != 0 && m_ruleSet->GetCombinationMode() == m_emptyCode)
        SelectCode(m_firstRuleCode, true);
}

void CRulesSelectionPage::OnEditRule()
{
    if (!m_ruleSet || IsProtected())
        return;
    CFunctionDefEdit* rule = m_ruleSet->GetCurrentRule();
    if (!rule)
        return;
    CFormulaDialog dialog(*rule, m_context, this);
    m_context.RunModal(dialog);
    RefreshRules();
}

void CRulesSelectionPage::OnRemoveRule()
{
    // Without a dialog service the removal cannot be confirmed, so it is not done.
    if (!m_ruleSet || IsProtected() || !m_ruleSet->GetCurrentRule() || !m_context.dialogs)
        return;
    if (!m_context.dialogs->AskYesNo(this, m_removeTitle, "Are you sure that you want to remove the selected rule?"))
        return;
    m_ruleSet->DeleteCurrentRule();
    RefreshRules();
    // Restores the mode for an empty set: "never" on a system tab, "all" for an alert.
    if (m_ruleSet->GetRules().empty())
        SelectCode(m_emptyCode, true);
}

/*
 * Edits a rule that the caller owns, in place, so changes reach that rule directly and closing
 * only ends the dialog. The constructor hands the rule to the handler, picks the title and creates
 * the editor. showEvent calls CreateEditor again, which by then just sets the focus and refreshes.
 * Close commits a pending number first and may then ask before it leaves a partly filled rule.
 */
#include "dialogs/definitions/formula/FormulaDialog.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by the rule set's order, 0 to 3: order 2 of an owner named X gives "Modify Enter Short
// Rule for X".
const char* const kRuleSetNames[] = {"Enter Long ", "Exit Long ", "Enter Short ", "Exit Short "};

} // namespace

CFormulaDialog::CFormulaDialog(CFunctionDefEdit& rule, const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent), m_rule(rule), m_context(context)
{
    setWindowTitle("Rule Formula Entry");
    resize(800, 460);
    m_handler = new CFormulaHandler(context, this);
    m_handler->SetDefinition(&rule);
    if (rule.IsAlertRule())
        m_handler->FunctionPage()->SetOfferSystemOnly(false);
    m_close = new QPushButton("Close", this);
    m_close->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_handler);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_close);
    layout->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, [this] { Close(); });

    // The rule's parent is its rule set, and the parent of that is the owner; if either is
    // missing, the general title stays.
    const CFunctionDefEdit* ruleSet = rule.GetParentEdit();
    if (const CFunctionDefEdit* owner = ruleSet ? ruleSet->GetParentEdit() : nullptr) {
        std::string title = "Modify ";
        if (owner->IsEntryExitSystem() && ruleSet->GetOrder() >= 0 && ruleSet->GetOrder() < 4)
            title += kRuleSetNames[ruleSet->GetOrder()];
        setWindowTitle(QString::fromStdString(title + "Rule for " + owner->GetNameInSelection()));
    }
    m_handler->CreateEditor();
}

void CFormulaDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_handler->CreateEditor();
}

bool CFormulaDialog::Close()
{
    m_handler->Sheet()->CommitNumberEntry();
    m_rule.SelectNodeAtPosition(0);
    // An empty or a complete rule closes without a question, and so does any rule when there is no
    // dialog service.
    if (!m_rule.IsFormulaEmpty() && !m_rule.IsComplete() && m_context.dialogs &&
        !m_context.dialogs->AskYesNo(
            this, "Leave Rule Incomplete?",
            "This rule has not been completely defined.\n\nClosing this dialog will allow you to return to the list "
            "of rules.\nHowever, you will not be able to save this definition until all\nincomplete rules are "
            "finished.\n\nTo return to this rule, select it from the list and press \"Edit...\".\n\nAre you sure you "
            "would like to close this dialog?")) {
        // The current node was moved to position 0 above, so the display has to follow it.
        m_handler->RefreshFormula(true);
        return false;
    }
    QDialog::accept();
    return true;
}

void CFormulaDialog::reject()
{
    // Escape and the close box end the dialog as Close does, without the question.
    QDialog::accept();
}

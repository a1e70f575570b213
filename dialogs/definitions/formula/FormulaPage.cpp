/*
 * Gives the pages their shared step after a change: the next node is selected before the refresh,
 * so the refreshed formula highlights the new current node.
 */
#include "dialogs/definitions/formula/FormulaPage.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/formula/FormulaHandler.h"

CFormulaPage::CFormulaPage(const QString& title, const dialogs::DefinitionContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_title(title)
{
}

void CFormulaPage::InsertAndAdvance(bool changed)
{
    (void)changed; // the edit's own operations marked it and dropped inputs no longer used
    m_edit->SelectNextNode();
    if (m_handler)
        m_handler->RefreshFormula(true);
}

QString CFormulaPage::InsertText() const
{
    // With no definition the text is the one for an unfilled node.
    const bool filled = m_edit && m_edit->GetCurrentNode()->GetState() == kFormulaNodeFilled;
    return filled ? "Change in Formula" : "Insert into Formula";
}

/*
 * Lets the user pick a definition in a chooser and puts a call of it into the current node.
 * OnSetActive matches the button text, the excluded definition and the selection to the edited
 * definition and its current node. The button and an activated list entry both lead to Insert,
 * which sets the function and leaves the move to the next node and the refresh to
 * InsertAndAdvance.
 */
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "database/functiondb/MDBFunctionDefsTable.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CFormulaFunctionPage::CFormulaFunctionPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFormulaPage("Function Definition", context, parent)
{
    m_chooser = new CFunctionDefSelectHandler(
        kFunctionDefFunction,
        CFunctionDefSelectHandler::kGroupDescription | CFunctionDefSelectHandler::kAllGroups |
            CFunctionDefSelectHandler::kOfferFunctionOnly | CFunctionDefSelectHandler::kOfferSystemOnly,
        context, this);
    m_insert = new QPushButton("Insert", this);
    m_insert->setObjectName("insert");
    m_insert->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chooser);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_insert);
    layout->addLayout(row);
    connect(m_insert, &QPushButton::clicked, this, [this] { Insert(); });
    connect(m_chooser, &CFunctionDefSelectHandler::definitionActivated, this, [this] { Insert(); });
}

void CFormulaFunctionPage::ResetChooser()
{
    m_chooser->InvalidateLayout();
}

void CFormulaFunctionPage::SetOfferSystemOnly(bool offer)
{
    const unsigned flags = m_chooser->GetFlags();
    // Changes this one flag and keeps the others as they are.
    m_chooser->SetFlags(offer ? flags | CFunctionDefSelectHandler::kOfferSystemOnly
                              : flags & ~CFunctionDefSelectHandler::kOfferSystemOnly);
}

void CFormulaFunctionPage::OnSetActive()
{
    if (!m_edit)
        return;
    m_insert->setText(InsertText());
    // A definition with an id is excluded from its own chooser before the refresh; with id 0 the
    // exclusion is left as it was.
    if (m_edit->GetID() != 0)
        m_chooser->SetExcludedDefinitionId(m_edit->GetID());
    m_chooser->Refresh();
    m_chooser->SelectDefinition(m_edit->GetCurrentNode()->GetFunction());
}

void CFormulaFunctionPage::Insert()
{
    const std::int32_t id = m_chooser->SelectedDefinitionId();
    // Id 0 means that nothing is selected, and the node stays as it is.
    if (!m_edit || id == 0)
        return;
    InsertAndAdvance(m_edit->SetCurrentFunction(id));
}

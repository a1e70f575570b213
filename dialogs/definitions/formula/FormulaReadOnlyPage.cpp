/*
 * Stacks three fixed labels at the top of the page; it adds no buttons or inputs and connects no
 * signals, so nothing here can change the definition.
 */
#include "dialogs/definitions/formula/FormulaReadOnlyPage.h"

#include <QLabel>
#include <QVBoxLayout>

CFormulaReadOnlyPage::CFormulaReadOnlyPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFormulaPage("No Changes Allowed", context, parent)
{
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"This function is protected from modification.", "To modify this formula, make a copy of it from another ",
          "function definition and then modify it as needed."})
        layout->addWidget(new QLabel(text, this));
    layout->addStretch();
}

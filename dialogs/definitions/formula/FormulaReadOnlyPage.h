#pragma once

#include "dialogs/definitions/formula/FormulaPage.h"

// "No Changes Allowed": stands in for the other pages on a protected definition.
class CFormulaReadOnlyPage : public CFormulaPage {
    Q_OBJECT
public:
    explicit CFormulaReadOnlyPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);
};

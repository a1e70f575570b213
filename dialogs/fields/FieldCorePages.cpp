/*
 * Pairs page identifiers with the classes that implement them, so code that holds the registry can
 * work from an identifier alone. CFieldFunctionInputsPage hands the same FunctionInputs identifier
 * to its base class, so its pairing here and that constructor have to change together.
 */
#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldManualPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldTypePage.h"

namespace dialogs {

// The pages of calculations, alerts, entry/exit systems and manual fields, and the wizard's own.
void RegisterCoreFieldPages(FieldPageRegistry& registry)
{
    registry.Register<CNewFieldTypePage>(FieldPageId::NewType);
    registry.Register<CFieldFunctionPage>(FieldPageId::Function);
    registry.Register<CFieldFunctionInputsPage>(FieldPageId::FunctionInputs);
    registry.Register<CNewFieldNamePage>(FieldPageId::NewName);
    registry.Register<CNewFieldManualPage>(FieldPageId::NewManual);
    registry.Register<CEditFieldNamePage>(FieldPageId::EditName);
}

} // namespace dialogs

#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldManualPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldTypePage.h"

namespace dialogs {

namespace {

template <class Page> void Add(FieldPageRegistry& registry, FieldPageId id)
{
    registry.Register(id, [](const FieldContext& context) { return std::make_unique<Page>(context); });
}

} // namespace

// The pages of calculations, alerts, entry/exit systems and manual fields, and the wizard's own.
void RegisterCoreFieldPages(FieldPageRegistry& registry)
{
    Add<CNewFieldTypePage>(registry, FieldPageId::NewType);
    Add<CFieldFunctionPage>(registry, FieldPageId::Function);
    Add<CFieldFunctionInputsPage>(registry, FieldPageId::FunctionInputs);
    Add<CNewFieldNamePage>(registry, FieldPageId::NewName);
    Add<CNewFieldManualPage>(registry, FieldPageId::NewManual);
    Add<CEditFieldNamePage>(registry, FieldPageId::EditName);
}

} // namespace dialogs

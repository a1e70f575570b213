/*
 * Reads, replaces and lists the inputs of the function definition that a field's current output
 * computes with. The shared methods take the field as an argument and work on its edit model, so a
 * replacement changes the edit only until the field is saved. A replacement is checked first
 * against the output's origin flags, then set in the edit, and then the analyses and the input
 * collection are brought up to date. The optimisable function uses the same methods on an edit it
 * views through AttachFieldEdit.
 */
#include "automation/objects/fields/AutoVQFieldCalculation.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// The definition types and the origin flag an output must carry to take one of them.
std::uint32_t OriginForDefinitionType(long type)
{
    // Zero marks a type no output can take, which put_Function refuses like a missing flag. Type
    // 2, for example, needs kOriginAlert among the output's flags.
    switch (type) {
    case 0:
        return kOriginFunction;
    case 1:
        return kOriginEntryExit;
    case 2:
        return kOriginAlert;
    case 3:
        return kOriginQuantiset;
    default:
        return 0;
    }
}

} // namespace

HRESULT FieldFunctionMethods::get_Function(CAutoVQField& field, std::shared_ptr<CAutoVQFunction>& function)
{
    function.reset();
    if (field.Host().IsExiting())
        return E_FAIL;
    return field.GetFunctionObject(function);
}

HRESULT FieldFunctionMethods::put_Function(CAutoVQField& field, const CAutoVQObject* function)
{
    const HRESULT loaded = field.EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    const auto* definition = dynamic_cast<const CAutoVQFunction*>(function);
    if (!function)
        return RefuseArgument("function", "no function is given");
    CFieldEdit& edit = *field.Edit();
    CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (!output || !output->HasInputs())
        return E_NOTIMPL;
    if (field.IsEditLocked())
        return E_HANDLE;
    long type = 0;
    long id = 0;
    // A function object of a definition the function database does not hold names nothing to
    // compute with: refused, and the field stays as it was.
    if (definition) {
        const HRESULT told = definition->get_Type(type);
        if (told == E_OBJECT_REQUIRED)
            return RefuseArgument("function", "the function database holds no such definition");
        if (Failed(told))
            definition = nullptr;
    }
    if (definition) {
        const std::uint32_t origin = OriginForDefinitionType(type);
        if (origin == 0 || !(output->m_originFlags & origin))
            return E_NOTIMPL;
        // Setting the id already in use changes nothing: with definition 40 in place, 40 is
        // skipped and 41 goes to the edit.
        if (Succeeded(definition->get_ID(id)) && id != 0 && id != output->m_functionDefId) {
            foundation::Guarded([&] { edit.SetFunctionDefID(id, true); });
            // Read after the change, so the analyses get the field id the edit has now.
            field.TellAnalyses(edit.GetPrimaryOutputFieldID(false));
        }
    }
    m_inputs.Refresh(field.Edit(), false);
    return S_OK;
}

HRESULT FieldFunctionMethods::get_Inputs(CAutoVQField& field, bool loadEdit,
                                         std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs)
{
    inputs.reset();
    if (field.Host().IsExiting())
        return E_FAIL;
    if (loadEdit) {
        const HRESULT loaded = field.EnsureFieldEdit();
        if (Failed(loaded))
            return loaded;
    } else if (!field.Edit()) {
        // A viewed edit belongs to another object, so there is nothing to load here.
        return E_NOTIMPL;
    }
    return m_inputs.For(
        field.EditShare(), [&] { return std::make_shared<CAutoVQCalculationFieldInputCollection>(field.Host()); },
        false, inputs);
}

HRESULT CAutoVQCalculationField::AttachFieldEdit(const FieldEditShare& edit)
{
    // The earlier view goes before the check, so a refused edit leaves the object viewing nothing.
    ViewEdit(FieldEditShare());
    const CFieldEdit* nested = edit.Get();
    if (!nested || !nested->GetCurrentOutput() || !nested->GetCurrentOutput()->IsFixed())
        return E_INVALIDARG;
    ViewEdit(edit);
    return S_OK;
}

} // namespace automation

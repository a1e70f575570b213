#include "automation/objects/fields/AutoVQFieldSystems.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// Members take the committee's own preprocessing.
constexpr std::uint32_t kCommitteeDefaults = kInputFlagDefaults;

} // namespace

HRESULT CAutoVQCommitteeField::get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs)
{
    inputs.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    return m_inputs.For(
        EditShare(),
        [&] {
            return std::make_shared<CAutoVQCalculationFieldInputCollection>(
                Host(), AutoClassId::kCommitteeFieldInputCollection, kOriginCommittee,
                AutoClassId::kCommitteeFieldInput);
        },
        true, inputs);
}

HRESULT CAutoVQCommitteeField::AddInput(const CAutoVQObject* field,
                                        std::shared_ptr<CAutoVQCalculationFieldInput>& input)
{
    input.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    CFieldEdit& edit = *Edit();
    if (!edit.GetCurrentOutput() || !edit.GetCurrentOutput()->HasInputs())
        return E_NOTIMPL;
    if (IsEditLocked())
        return E_HANDLE;
    auto* member = const_cast<CAutoVQField*>(dynamic_cast<const CAutoVQField*>(field));
    if (!member)
        return E_FAIL;
    long id = 0;
    member->get_FieldID(id);
    if (id == 0)
        return RefuseArgument("field", "the field is not stored yet; save it first");
    if (id > 0 && !StoredFieldExists(Host(), id))
        return RefuseArgument("field", "the field is not in the portfolio (deleted meanwhile)");
    if (IsOwnOutput(edit, id))
        return RefuseArgument("field", "a field cannot be a member of itself");
    std::string name;
    if (Failed(member->get_Name(name)))
        return E_FAIL;
    CFieldInputEdit* added = nullptr;
    foundation::Guarded([&] { added = edit.AddInput(id, name, kCommitteeDefaults, 0, 0, 0); });
    if (!added)
        return E_FAIL;
    auto view = std::make_shared<CAutoVQCalculationFieldInput>(Host(), AutoClassId::kCommitteeFieldInput);
    if (Failed(view->Attach(EditShare(), edit.FindInputIndex(added))))
        return E_FAIL;
    input = std::move(view);
    return S_OK;
}

} // namespace automation

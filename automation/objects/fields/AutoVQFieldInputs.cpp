/*
 * Lets clients read and change the inputs of a function-defined field through views that remember
 * a position, not a pointer. Each call finds its input again through the shared edit, so a view
 * whose input is gone answers with an error. Setters check the value first, then change the edit
 * and let it or the input's owner know. The collection makes one view per input, and Refresh has
 * to run after the number of inputs changed to bring the views back in line.
 */
#include "automation/objects/fields/AutoVQFieldInputs.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/InputConstantCheck.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/NumberText.h"

#include <cmath>

namespace automation {

// Null when the edit is gone as well as when the position holds no input. Look the input up again
// after a call that may change the list, and do not keep the pointer.
CFieldInputEdit* CAutoVQCalculationFieldInput::Input() const
{
    CFieldEdit* edit = m_at.Edit();
    return edit ? m_at.In(edit->GetInputs()) : nullptr;
}

// The type_identity_t keeps `empty` out of template deduction. In get_Votes T is short while the
// literal 0 is an int, and deducing T from both would not compile.
template <typename T, typename Read>
HRESULT CAutoVQCalculationFieldInput::ReadInput(T& out, std::type_identity_t<T> empty, Read read) const
{
    // Set before the lookup, so a failing getter still leaves a defined value.
    out = empty;
    const CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    out = read(*input);
    return S_OK;
}

template <typename Flags>
HRESULT CAutoVQCalculationFieldInput::ChangeProcessingFlags(Flags flags, bool resultsAffected, bool resizeNetwork)
{
    CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    // `flags` returns the whole new word, not just the bits to switch. When it equals the stored
    // word, nothing is written and the owner is not told, so setting a flag that is already on
    // costs no recalculation.
    const std::uint32_t changed = flags(*input);
    if (changed != input->m_processingFlags) {
        input->m_processingFlags = changed;
        foundation::Guarded([&] { input->NotifyOwnerChanged(resultsAffected, resizeNetwork); });
    }
    return S_OK;
}

HRESULT CAutoVQCalculationFieldInput::get_Field(std::shared_ptr<CAutoVQField>& field) const
{
    field.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    const CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    if (input->m_sourceFieldId == 0)
        return S_OK;
    database::PortfolioHold db(m_host.Databases(), "VQFI:GF");
    if (!db)
        return E_HANDLE;
    // An exception from the database ends in Guarded and leaves field null, which the next line
    // turns into E_FAIL.
    foundation::Guarded([&] { field = MakeSourceFieldObject(m_host, *db.get(), input->m_sourceFieldId); });
    return field ? S_OK : E_FAIL;
}

HRESULT CAutoVQCalculationFieldInput::put_Field(const CAutoVQObject* field)
{
    CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    if (!field)
        return RefuseArgument("field", "no field is given");
    // Number inputs and inputs computed by a nested function have no place for a source field.
    if (input->m_inputType == kInputTypeInteger || input->m_inputType == kInputTypeConstant || input->HasNestedField())
        return E_NOTIMPL;
    const auto* source = dynamic_cast<const CAutoVQField*>(field);
    if (!source)
        return E_FAIL;
    long id = 0;
    // The result is not tested, because an id that stays 0 is refused below.
    source->get_FieldID(id);
    // A client names fields by path: one that does not exist is refused rather than stored as a
    // source that processing would trip over. Built-in sources (negative ids) are the edit's to judge.
    CFieldEdit& edit = *m_at.Edit();
    // In the edit of a nested function, the outputs that must not become a source are those of the
    // parent field, so the own-output check runs against the parent when there is one.
    const CFieldEdit& owner = edit.m_parent ? *edit.m_parent : edit;
    if (id == 0)
        return RefuseArgument("field", "the field is not stored yet; save it first");
    // Id 0 had to be handled before this line: StoredFieldExists is false for it too, and the
    // client would read that the field was deleted when it was merely never saved.
    if (id > 0 && !StoredFieldExists(m_host, id))
        return RefuseArgument("field", "the field is not in the portfolio (deleted meanwhile)");
    if (IsOwnOutput(owner, id))
        return RefuseArgument("field", "a field cannot be its own input");
    foundation::Guarded([&] {
        // SetCurrentInputField takes no position and works on the edit's current input, so this
        // input has to be selected first. It stays the current one afterwards.
        edit.SetCurrentInput(m_at.Position());
        edit.SetCurrentInputField(id);
    });
    return S_OK;
}

HRESULT CAutoVQCalculationFieldInput::get_Value(double& value) const
{
    return ReadInput(value, 0.0, [](const CFieldInputEdit& input) { return input.m_value; });
}

HRESULT CAutoVQCalculationFieldInput::put_Value(double value)
{
    CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    if (input->m_inputType == kInputTypeSeriesOnly)
        return RefuseArgument("value", "this input takes a field, not a number");
    // Comes before the whole-number test, so that floor and the message text below deal with
    // ordinary numbers only.
    if (foundation::IsMissing(value) || !std::isfinite(value))
        return RefuseArgument("value", "is no number (the missing value, or not finite)");
    // For example 3.5 differs from its floor 3 and is refused, while -2.0 equals its floor and
    // passes.
    if (input->m_inputType == kInputTypeInteger && value != std::floor(value))
        return RefuseArgument("value",
                              foundation::FormatRoundTrip(value) + " is no whole number, which this input takes");
    // Runs last, on a value already known to be finite and, where needed, whole. Its own failure
    // code goes to the client unchanged.
    if (const HRESULT fits = CheckInputConstant(m_host, *m_at.Edit(), *input, value); Failed(fits))
        return fits;
    foundation::Guarded([&] { input->SetConstantValue(value); });
    return S_OK;
}

HRESULT CAutoVQCalculationFieldInput::get_Name(std::string& name) const
{
    return ReadInput(name, {}, [](const CFieldInputEdit& input) { return input.m_parameterName; });
}

HRESULT CAutoVQCalculationFieldInput::put_Name(const std::string& name)
{
    (void)name;
    // The name is dropped, but a view without an input still reports that.
    return Input() ? S_OK : E_OBJECT_REQUIRED;
}

HRESULT CAutoVQCalculationFieldInput::get_Votes(short& votes) const
{
    return ReadInput(votes, 0, [](const CFieldInputEdit& input) { return input.m_samples; });
}

HRESULT CAutoVQCalculationFieldInput::put_Votes(short votes)
{
    CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    if (input->m_samples != votes) {
        input->m_samples = votes;
        // A new vote count is announced both as affecting the results and as a reason to resize
        // the network.
        foundation::Guarded([&] { input->NotifyOwnerChanged(true, true); });
    }
    return S_OK;
}

HRESULT CAutoVQCalculationFieldInput::Delete()
{
    if (!Input())
        return E_FAIL;
    // Edit and position are both reached through m_at, so they are taken before the share is
    // reset. The collection that handed out this view is not told; its Refresh brings the items in
    // line again.
    CFieldEdit& edit = *m_at.Edit();
    const int position = m_at.Position();
    m_at.Share().Reset();
    foundation::Guarded([&] { edit.RemoveInput(position); });
    return S_OK;
}

namespace {

// Both flags lie above the low eight bits, so switching one leaves the preprocessing code as it
// is.
constexpr std::uint32_t kExcludedFromTraining = 0x1000000;
constexpr std::uint32_t kOptimizationAllowed = 0x2000000;
constexpr std::uint32_t kPreprocessingBits = 0xFF;

// Leaves the other bits alone: 0x1000005 with kExcludedFromTraining switched off gives 0x5.
std::uint32_t WithBit(std::uint32_t word, std::uint32_t bit, bool on)
{
    return on ? word | bit : word & ~bit;
}

} // namespace

HRESULT CAutoVQCalculationFieldInput::get_ExcludedFromTraining(bool& value) const
{
    return ReadInput(value, false, [](const CFieldInputEdit& input) {
        return (input.m_processingFlags & kExcludedFromTraining) != 0;
    });
}

HRESULT CAutoVQCalculationFieldInput::put_ExcludedFromTraining(bool value)
{
    return ChangeProcessingFlags(
        [&](const CFieldInputEdit& input) { return WithBit(input.m_processingFlags, kExcludedFromTraining, value); },
        true, true);
}

HRESULT CAutoVQCalculationFieldInput::get_OptimizationAllowed(bool& value) const
{
    return ReadInput(value, false, [](const CFieldInputEdit& input) {
        return (input.m_processingFlags & kOptimizationAllowed) != 0;
    });
}

HRESULT CAutoVQCalculationFieldInput::put_OptimizationAllowed(bool value)
{
    // Permission to drop an input changes neither the present results nor the network's size, so
    // the owner hears of a change without either consequence.
    return ChangeProcessingFlags(
        [&](const CFieldInputEdit& input) { return WithBit(input.m_processingFlags, kOptimizationAllowed, value); },
        false, false);
}

HRESULT CAutoVQCalculationFieldInput::get_Preprocessing(long& code) const
{
    return ReadInput(code, 0, [](const CFieldInputEdit& input) {
        return static_cast<long>(input.m_processingFlags & kPreprocessingBits);
    });
}

HRESULT CAutoVQCalculationFieldInput::put_Preprocessing(long code)
{
    return ChangeProcessingFlags(
        // The value is or-ed in unmasked, as the field pages store it.
        [&](const CFieldInputEdit& input) {
            // The old code is cleared first: flags 0x1000003 with code 5 become 0x1000005, whereas
            // or-ing 5 straight over 3 would give 7.
            return (input.m_processingFlags & ~kPreprocessingBits) | static_cast<std::uint32_t>(code);
        },
        true, false);
}

HRESULT CAutoVQCalculationFieldInput::get_Function(std::shared_ptr<CAutoVQField>& function) const
{
    function.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    const CFieldInputEdit* input = Input();
    if (!input)
        return E_OBJECT_REQUIRED;
    if (!input->HasNestedField())
        return E_NOTIMPL;
    auto object = std::make_shared<CAutoVQCalculationField>(m_host, AutoClassId::kOptimizableFunction);
    // The function object is given a share derived from this view's own, over the input's nested
    // edit, so what a client changes through it lands in this field's definition and not in a
    // copy.
    if (Failed(object->AttachFieldEdit(m_at.Share().Nested(input->GetNestedField()))))
        return E_FAIL;
    function = std::move(object);
    return S_OK;
}

CAutoVQCalculationFieldInputCollection::ItemPtr CAutoVQCalculationFieldInputCollection::NewView() const
{
    const CFieldEdit* edit = m_edit.Get();
    // An edit without a current output is treated like one that lacks the origin flag: no view is
    // made.
    const bool fits = edit && edit->GetCurrentOutput() && (edit->GetCurrentOutput()->m_originFlags & m_requiredOrigin);
    return fits ? std::make_shared<CAutoVQCalculationFieldInput>(m_host, m_itemClass) : nullptr;
}

HRESULT CAutoVQCalculationFieldInputCollection::Initialize(const FieldEditShare& edit)
{
    m_edit = edit;
    // Stays false until the collection has been sized, so Refresh answers E_FAIL after an attach
    // without an edit or one that failed.
    m_initialized = false;
    CFieldEdit* owner = edit.Get();
    if (!owner)
        return S_OK;
    const auto count = static_cast<long>(owner->GetInputs().size());
    // This is the base class overload that takes a count, made visible by the using declaration in
    // the class.
    if (Initialize(count) != S_OK)
        return E_FAIL;
    // Set before the views are appended, so a later Refresh can still run if appending fails.
    m_initialized = true;
    return AppendViews(*this, m_edit, count, [this] { return NewView(); });
}

HRESULT CAutoVQCalculationFieldInputCollection::Refresh()
{
    if (!m_initialized)
        return E_FAIL;
    CFieldEdit* owner = m_edit.Get();
    if (!owner)
        return E_OBJECT_REQUIRED;
    return ReattachViews(*this, m_edit, static_cast<long>(owner->GetInputs().size()), [this] { return NewView(); });
}

} // namespace automation

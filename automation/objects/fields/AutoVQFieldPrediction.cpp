/*
 * Lets automation clients read and change a prediction field: its network, training settings,
 * processing flags, inputs, outputs and analysis figures. A method typically gets the edit loaded,
 * checks that it may be changed, then alters it and raises its change level; Retrain and Optimize
 * go on to Save, which writes it. The views and settings objects handed out work on the same edit
 * as the field, so they find their part of it again on a call instead of keeping a copy. Input,
 * output and analysis objects are kept in the field once made and reused on later requests.
 */
#include "automation/objects/fields/AutoVQFieldPrediction.h"

#include "automation/AutomationHost.h"
#include "automation/objects/analysis/AutoVQPredictionAnalysis.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/fields/AutoVQGeneticSettings.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"

#include <filesystem>
#include <system_error>

namespace automation {

namespace {

// Preprocessing takes the low eight bits of an output's processing flags and postprocessing the
// four above them, so each can be replaced alone. Flags of 0x234 hold preprocessing 0x34 and
// postprocessing 0x200.
constexpr std::uint32_t kPreprocessingBits = 0xFF;
constexpr std::uint32_t kPostprocessingBits = 0xF00;
// The same bit positions as postprocessing, but in a different word: the genetic flags of the
// training. The two criterion bits below lie inside this mask, and neither of them set stands for
// criterion 1.
constexpr std::uint32_t kCriterionBits = 0xF00;
constexpr std::uint32_t kSignalCriterion = 0x100;
constexpr std::uint32_t kCorrelationCriterion = 0x200;
// A bit of the current output's genetic flags, not of the training's.
constexpr std::uint32_t kOutputGeneticOption = 0x1000;
// Flags of an input added by a client: the source's own preprocessing.
constexpr std::uint32_t kDefaultInputFlags = 0x80000000;
// The library name that stands for a network of a library not yet chosen.
constexpr const char* kUnknownLibrary = "<unknown>";

// The digits of a topology code: family, hidden layers and the two variant digits.
int Family(short code)
{
    // A code is read as four hex digits: 0x2212 is family 2, two hidden layers, variant 1,
    // subvariant 2. The mask after the shift drops the sign bits that a negative short brings
    // along.
    return (code >> 12) & 0xF;
}
int HiddenDigit(short code)
{
    return (code >> 8) & 0xF;
}
int Variant(short code)
{
    return (code >> 4) & 0xF;
}
int SubVariant(short code)
{
    return code & 0xF;
}
// Replaces the hidden digit and keeps the other three: 0x2212 with one layer becomes 0x2112.
short WithHidden(short code, int hidden)
{
    return static_cast<short>((code & ~0x0F00) | ((hidden & 0xF) << 8));
}

// The topology of each network type 1-28 (hidden digit 0 where it follows the field), and
// whether the code is fixed with its own hidden digit.
struct NetworkType {
    short code;
    bool fixed;
};
// Indexed by type minus one, so the order is part of the client's numbering and must agree with
// TypeOfTopology. Type 9, for example, is 0x2202, and that code is turned back into 7 + 2 = 9.
constexpr NetworkType kNetworkTypes[] = {
    {0x0000, false}, {0x0010, false}, {0x1000, false}, {0x1010, false}, {0x1220, true},  {0x1230, true},
    {0x2000, false}, {0x2001, false}, {0x2202, true},  {0x2003, false}, {0x2010, false}, {0x2011, false},
    {0x2212, true},  {0x2013, false}, {0x3011, false}, {0x3012, false}, {0x3013, false}, {0x3001, false},
    {0x3002, false}, {0x3003, false}, {0x4000, false}, {0x4001, false}, {0x4002, false}, {0x4003, false},
    {0x4010, false}, {0x4011, false}, {0x4012, false}, {0x4013, false},
};

// The network type of a topology code; 0 for a code that has none.
long TypeOfTopology(short code)
{
    // The hidden digit plays no part, so 0x1100 and 0x1200 are both type 3. Outside family 3,
    // variant or subvariant digits without a type of their own fall back to a basic form: 0x2005
    // counts as type 7.
    const int v = Variant(code);
    const int s = SubVariant(code);
    switch (Family(code)) {
    case 0:
        return v == 1 ? 2 : 1;
    case 1:
        // Variants 1 to 3 are types 4 to 6: 0x1230 gives 3 + 3 = 6.
        return v >= 1 && v <= 3 ? 3 + v : 3;
    case 2:
        // The subvariant chooses among four types and variant 1 moves the result up by four:
        // 0x2212 gives 7 + 2 + 4 = 13.
        return (s >= 1 && s <= 3 ? 7 + s : 7) + (v == 1 ? 4 : 0);
    case 3:
        // This family has no basic form to fall back to, so a subvariant outside 1 to 3 has no
        // type and get_NetworkType fails on it.
        if (s < 1 || s > 3)
            return 0;
        // Here variant 1 has the lower numbers: 0x3011 is type 15 and 0x3001 is type 18.
        return v == 1 ? 14 + s : 17 + s;
    case 4:
        // Same scheme as family 2, starting at 21: 0x4013 gives 21 + 3 + 4 = 28.
        return (s >= 1 && s <= 3 ? 21 + s : 21) + (v == 1 ? 4 : 0);
    default:
        return 0;
    }
}

// A field object the client handed in: its id, or false when the object is no field.
bool FieldIdOf(const CAutoVQObject* object, long& id)
{
    // A null object fails the cast like an object of another class, so callers need no null test
    // of their own to avoid a crash. The id is 0 in both cases.
    id = 0;
    const auto* field = dynamic_cast<const CAutoVQField*>(object);
    return field && Succeeded(field->get_FieldID(id));
}

} // namespace

// ---- the output views ----

CFieldOutputEdit* CAutoVQPredictionFieldOutput::Output() const
{
    // The output is looked up on each call because the edit may have been released since the view
    // was attached. Callers treat null as E_OBJECT_REQUIRED.
    CFieldEdit* edit = m_at.Edit();
    return edit ? m_at.In(edit->GetOutputs()) : nullptr;
}

HRESULT CAutoVQPredictionFieldOutput::get_DesiredOutput(std::shared_ptr<CAutoVQField>& field) const
{
    field.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    const CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    // An output without a desired field is a normal state: the client gets S_OK and a null object.
    if (output->m_definitionFieldId == 0)
        return S_OK;
    database::PortfolioHold db(m_host.Databases(), "VQPFO:GDO");
    if (!db)
        return E_HANDLE;
    // The outcome is judged by the pointer alone, so a build that breaks off and one that yields
    // nothing both end as E_FAIL.
    foundation::Guarded([&] { field = MakeStoredFieldObject(m_host, *db.get(), output->m_definitionFieldId); });
    return field ? S_OK : E_FAIL;
}

HRESULT CAutoVQPredictionFieldOutput::put_DesiredOutput(const CAutoVQObject* field)
{
    // Changes the output this view stands for, whereas the method of the same name on the field
    // goes through the edit's own setter.
    CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    if (!field)
        return RefuseArgument("object", "no field is given");
    long id = 0;
    if (!FieldIdOf(field, id))
        return E_FAIL;
    // A client's id reaches the edit only when it names a stored field.
    if (id <= 0 || !StoredFieldExists(m_host, id))
        return RefuseArgument("object", "the field is not in the portfolio (not saved yet, or deleted)");
    database::PortfolioHold db(m_host.Databases(), "VQFI:PF");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { output->SetDefinitionFieldID(db.get(), id, false); });
    return S_OK;
}

HRESULT CAutoVQPredictionFieldOutput::get_DesiredPreprocessing(long& code) const
{
    code = 0;
    const CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    code = static_cast<long>(output->m_definitionProcessingFlags & kPreprocessingBits);
    return S_OK;
}

HRESULT CAutoVQPredictionFieldOutput::put_DesiredPreprocessing(long code)
{
    CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    // Clears the eight preprocessing bits first and leaves the postprocessing bits alone: flags
    // 0x234 with code 5 become 0x205.
    output->m_definitionProcessingFlags =
        (output->m_definitionProcessingFlags & ~kPreprocessingBits) | static_cast<std::uint32_t>(code);
    return S_OK;
}

HRESULT CAutoVQPredictionFieldOutput::get_SamplesInAdvance(short& samples) const
{
    samples = 0;
    const CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    samples = output->m_samplesInAdvance;
    return S_OK;
}

HRESULT CAutoVQPredictionFieldOutput::put_SamplesInAdvance(short samples)
{
    CFieldOutputEdit* output = Output();
    if (!output)
        return E_OBJECT_REQUIRED;
    // For a prediction output the index offset has to follow the samples in advance, so both
    // change together; other outputs keep their offset. Putting the value already held touches
    // neither.
    if (output->m_samplesInAdvance != samples) {
        output->m_samplesInAdvance = samples;
        if (output->IsPrediction())
            output->m_indexOffset = samples;
    }
    return S_OK;
}

CAutoVQPredictionFieldOutputCollection::ItemPtr CAutoVQPredictionFieldOutputCollection::NewView() const
{
    // Whether a view is made depends on the edit's current output being a prediction; otherwise,
    // or without an edit, the caller gets null.
    const CFieldEdit* edit = m_edit.Get();
    const bool fits = edit && edit->GetCurrentOutput() && edit->GetCurrentOutput()->IsPrediction();
    return fits ? std::make_shared<CAutoVQPredictionFieldOutput>(m_host) : nullptr;
}

HRESULT CAutoVQPredictionFieldOutputCollection::Initialize(const FieldEditShare& edit)
{
    // The flag is cleared before the early returns, so that after binding to no edit, or to one
    // without outputs, Refresh answers E_FAIL although this call returned S_OK.
    m_edit = edit;
    m_initialized = false;
    CFieldEdit* owner = edit.Get();
    if (!owner || owner->GetOutputs().empty())
        return S_OK;
    const auto count = static_cast<long>(owner->GetOutputs().size());
    // This is the overload that takes a count, and a result other than exactly S_OK is treated as
    // failure.
    if (Initialize(count) != S_OK)
        return E_FAIL;
    m_initialized = true;
    return AppendViews(*this, m_edit, count, [this] { return NewView(); });
}

HRESULT CAutoVQPredictionFieldOutputCollection::Refresh()
{
    if (!m_initialized)
        return E_FAIL;
    CFieldEdit* owner = m_edit.Get();
    if (!owner)
        return E_OBJECT_REQUIRED;
    // The count is taken from the edit at this moment, which is how an output added by AddOutput
    // gets its view in a collection the client already holds.
    return ReattachViews(*this, m_edit, static_cast<long>(owner->GetOutputs().size()), [this] { return NewView(); });
}

// ---- the prediction field ----

bool CAutoVQPredictionField::IsCustom() const
{
    // The edit must be loaded before this is called. Both an empty name and the kNoDll marker mean
    // a built-in network; other names, the placeholder for an unchosen library included, count as
    // custom.
    const std::string path = Edit()->GetPredictionDllName();
    return !path.empty() && path != CFieldEdit::kNoDll;
}

// The member must belong to the loaded edit, since the marks are set on that edit. An equal value
// returns early and leaves no trace; a new one raises the level to kChangeDisplay, not to
// kChangeRetrain.
template <typename T> void CAutoVQPredictionField::ChangeTrainingSetting(T& member, T value)
{
    if (member == value)
        return;
    member = value;
    CFieldEdit& edit = *Edit();
    edit.m_trainingSettingsChanged = true;
    edit.SetChangeLevel(kChangeDisplay);
    edit.MarkOutputChanged();
}

HRESULT CAutoVQPredictionField::get_PredictionDLL(std::string& path)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // A built-in network reads as an empty string, so the kNoDll marker does not reach the client.
    path = IsCustom() ? Edit()->GetPredictionDllName() : std::string();
    return S_OK;
}

HRESULT CAutoVQPredictionField::put_PredictionDLL(const std::string& path)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (path.empty())
        return RefuseArgument("value", "no library is named");
    const HRESULT guard = EditableGuard();
    if (Failed(guard))
        return guard;
    // Comes before the file checks and the question, so putting back the current name succeeds
    // without asking, even if the file has gone.
    if (path == Edit()->GetPredictionDllName())
        return S_OK;
    // Naming a library makes the program load it at once to learn what it offers: only a file
    // named in full, and only with the user's consent. A copy that a client started has no user
    // to ask and refuses.
    namespace fs = std::filesystem;
    // With an error code, is_regular_file reports a file system failure as false instead of
    // throwing, and the path is then refused.
    std::error_code error;
    const fs::path given(path);
    if (!given.is_absolute())
        return RefuseArgument("value", "a library is named by its full path");
    if (!fs::is_regular_file(given, error))
        return RefuseArgument("value", "no such file exists");
    // The question waits in a nested event loop: the edit asked about must still be the one held.
    const CFieldEdit* asked = Edit();
    // The user is shown the path with links and dot segments resolved, so the question names the
    // actual file.
    if (!Host().ConfirmClientLibrary(fs::weakly_canonical(given, error).string()))
        return E_ACCESSDENIED;
    CFieldEdit* edit = Edit();
    if (!edit || edit != asked)
        return E_FAIL;
    foundation::Guarded([&] { edit->SetPredictionDllName(path); });
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_DesiredOutput(std::shared_ptr<CAutoVQField>& field)
{
    return GetDefinitionFieldObject("VQPF:GDO", false, field);
}

HRESULT CAutoVQPredictionField::put_DesiredOutput(const CAutoVQObject* field)
{
    // Must stay first: the code below uses Edit() without loading it.
    if (const HRESULT guard = ArgumentGuard(field, "object"); Failed(guard))
        return guard;
    long id = 0;
    if (!FieldIdOf(field, id))
        return E_FAIL;
    if (id <= 0 || !StoredFieldExists(Host(), id))
        return RefuseArgument("object", "the field is not in the portfolio (not saved yet, or deleted)");
    foundation::Guarded([&] { Edit()->SetOutputDefinitionFieldID(id); });
    return S_OK;
}

// The bits come back in place, not shifted down: a postprocessing of 0x200 reads as 512, and a
// client has to put it back in that form.
HRESULT CAutoVQPredictionField::GetProcessingBits(std::uint32_t mask, long& value)
{
    return ReadOutput(value, 0, [mask](const CFieldOutputEdit& output) {
        return static_cast<long>(output.m_definitionProcessingFlags & mask);
    });
}

// Replaces one group of bits and keeps the rest. With flags 0x234, the postprocessing mask and the
// value 0x100, the edit is given 0x134.
HRESULT CAutoVQPredictionField::PutProcessingBits(std::uint32_t mask, long value)
{
    return GuardedChange([&] {
        // The value is or-ed in unmasked, as the field pages store it.
        const std::uint32_t old = CurrentOutput()->m_definitionProcessingFlags;
        Edit()->SetOutputProcessingType((old & ~mask) | static_cast<std::uint32_t>(value), false);
    });
}

HRESULT CAutoVQPredictionField::get_DesiredPreprocessing(long& code)
{
    return GetProcessingBits(kPreprocessingBits, code);
}

HRESULT CAutoVQPredictionField::put_DesiredPreprocessing(long code)
{
    return PutProcessingBits(kPreprocessingBits, code);
}

HRESULT CAutoVQPredictionField::get_SamplesInAdvance(short& samples)
{
    return ReadOutput(samples, 0, [](const CFieldOutputEdit& output) { return output.m_samplesInAdvance; });
}

HRESULT CAutoVQPredictionField::put_SamplesInAdvance(short samples)
{
    return GuardedChange([&] { Edit()->SetSamplesInAdvance(samples); });
}

// Reads a property that has a meaning for built-in networks and answers E_NOTIMPL for a library's
// network. The reader runs after the load, so it may use Edit() freely. The output argument is
// reset first and stays at its zero value on failure.
template <typename T, typename Read> HRESULT CAutoVQPredictionField::ReadBuiltIn(T& out, Read read)
{
    out = T{};
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsCustom())
        return E_NOTIMPL;
    out = read();
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_HiddenLayers(short& count)
{
    return ReadBuiltIn(count, [&] { return static_cast<short>(HiddenDigit(Edit()->m_topologyCode)); });
}

HRESULT CAutoVQPredictionField::put_HiddenLayers(short count)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // Tested before the value and before the edit guard, so a library's network answers E_NOTIMPL
    // whatever count is put.
    if (IsCustom())
        return E_NOTIMPL;
    if (count != 1 && count != 2)
        return RefuseArgument("value", std::to_string(count) + " hidden layers: a network has 1 or 2");
    const HRESULT guard = EditableGuard();
    if (Failed(guard))
        return guard;
    CFieldEdit& edit = *Edit();
    foundation::Guarded([&] {
        // The new digit goes in first and the code is then read again for the fallback below.
        // Going to one layer, 0x1220 becomes 0x1120 and then 0x1100, while 0x2202 becomes 0x2102
        // and then 0x2101. Going to two layers needs no such correction.
        edit.SetTopology(WithHidden(edit.m_topologyCode, count));
        if (count != 1)
            return;
        // Variants that exist only with two hidden layers fall back to their one-layer form.
        const short code = edit.m_topologyCode;
        if (Family(code) == 1 && (Variant(code) == 2 || Variant(code) == 3))
            edit.SetTopology(0x1100);
        else if (Family(code) == 2 && SubVariant(code) == 2)
            edit.SetTopology(0x2101);
    });
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_TrainingEpochs(short& epochs)
{
    return ReadLoaded(epochs, 0, [&] { return static_cast<short>(Edit()->m_epochs); });
}

HRESULT CAutoVQPredictionField::put_TrainingEpochs(short epochs)
{
    // The cast makes both arguments of the template the same type, as the edit keeps epochs in 32
    // bits while clients pass a short. The number of passes is handled the same way; improvement
    // epochs are a short on both sides.
    return ChangeEditable([&] { ChangeTrainingSetting(Edit()->m_epochs, static_cast<std::int32_t>(epochs)); });
}

HRESULT CAutoVQPredictionField::get_ImprovementEpochs(short& epochs)
{
    return ReadLoaded(epochs, 0, [&] { return Edit()->m_improvementEpochs; });
}

HRESULT CAutoVQPredictionField::put_ImprovementEpochs(short epochs)
{
    return ChangeEditable([&] { ChangeTrainingSetting(Edit()->m_improvementEpochs, epochs); });
}

HRESULT CAutoVQPredictionField::get_TrainingPasses(short& passes)
{
    return ReadLoaded(passes, 0, [&] { return static_cast<short>(Edit()->m_passes); });
}

HRESULT CAutoVQPredictionField::put_TrainingPasses(short passes)
{
    return ChangeEditable([&] { ChangeTrainingSetting(Edit()->m_passes, static_cast<std::int32_t>(passes)); });
}

HRESULT CAutoVQPredictionField::get_MemoryDepth(short& depth)
{
    return ReadBuiltIn(depth, [&] { return Edit()->GetEffectiveMemoryDepth(); });
}

HRESULT CAutoVQPredictionField::put_MemoryDepth(short depth)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsCustom())
        return E_NOTIMPL;
    // The guard follows the test for a library's network, so such a field reports E_NOTIMPL even
    // when it could not be edited anyway.
    const HRESULT guard = EditableGuard();
    if (Failed(guard))
        return guard;
    foundation::Guarded([&] { Edit()->SetMemoryDepth(depth); });
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_OutputGeneticSettings(std::shared_ptr<CAutoVQGeneticSettings>& settings)
{
    settings.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    auto object = std::make_shared<CAutoVQGeneticSettings>();
    // The settings object gets its own share of the edit and asks it for the pointer when needed,
    // so it does not hold a raw pointer that could outlive the edit. Selector 0 picks the current
    // output's settings; get_GeneticSettings is the way to the training settings of a prediction.
    if (Failed(object->Attach([share = EditShare()] { return share.Get(); }, 0)))
        return E_FAIL;
    settings = std::move(object);
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_SamplesPerWeight(double& value)
{
    // A calculation that breaks off gives the missing value together with S_OK, so clients have to
    // test the number and not just the result code.
    return ReadBuiltIn(value, [&] {
        return foundation::GuardedOr(foundation::kMissingValue, [&] { return Edit()->GetSamplesPerWeight(); });
    });
}

HRESULT CAutoVQPredictionField::get_SamplesToWeightsRatio(short& ratio)
{
    return ReadLoaded(ratio, 0, [&] { return Edit()->m_targetRatio; });
}

HRESULT CAutoVQPredictionField::put_SamplesToWeightsRatio(short ratio)
{
    return GuardedChange([&] { Edit()->SetSamplesToWeightsRatio(ratio); });
}

HRESULT CAutoVQPredictionField::get_NetworkType(long& type)
{
    // Type 1 is preset and remains in the argument when the load fails or the topology has no
    // type.
    type = 1;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // Settled before the topology is looked at, because that code does not describe a library's
    // network.
    if (IsCustom()) {
        type = kCustomNetwork;
        return S_OK;
    }
    const long found = TypeOfTopology(Edit()->m_topologyCode);
    if (found == 0)
        return E_FAIL;
    type = found;
    return S_OK;
}

HRESULT CAutoVQPredictionField::put_NetworkType(long type)
{
    return ChangeEditable([&] {
        CFieldEdit& edit = *Edit();
        if (type == kCustomNetwork) {
            // A library already chosen must survive putting the custom type again; the placeholder
            // is set just when the field comes from a built-in network.
            if (!IsCustom())
                foundation::Guarded([&] { edit.SetPredictionDllName(kUnknownLibrary); });
            return S_OK;
        }
        HRESULT result = S_OK;
        foundation::Guarded([&] {
            // The library name goes first, since IsCustom would otherwise still report a custom
            // network after the topology is set.
            if (IsCustom())
                edit.SetPredictionDllName("");
            // Saved before the topology is overwritten, so that a type without a fixed code keeps
            // the field's layers.
            const int hidden = HiddenDigit(edit.m_topologyCode);
            // A number outside the table is refused, yet the field does not keep its old network:
            // it is set to the topology of type 1 with its hidden digit. The check also protects
            // the table lookup below.
            if (type < 1 || type > kLastNetworkType) {
                edit.SetTopology(WithHidden(0x0000, hidden));
                result = RefuseArgument("value", std::to_string(type) + " is no network type (1 to " +
                                                     std::to_string(kLastNetworkType) + ", or the custom type)");
                return;
            }
            const NetworkType& entry = kNetworkTypes[type - 1];
            // With two hidden layers, type 12 turns 0x2011 into 0x2211. Type 5 is fixed and sets
            // 0x1220 even on a field that had one layer.
            edit.SetTopology(entry.fixed ? entry.code : WithHidden(entry.code, hidden));
        });
        return result;
    });
}

HRESULT CAutoVQPredictionField::get_NeedsTraining(bool& value)
{
    // If the edit cannot work out the answer, the client reads false with S_OK.
    return ReadLoaded(value, false,
                      [&] { return foundation::GuardedOr(false, [&] { return Edit()->NeedsTraining(); }); });
}

HRESULT CAutoVQPredictionField::put_NeedsTraining(bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    bool needs = false;
    foundation::Guarded([&] { needs = edit.NeedsTraining(); });
    // The need for training cannot be put away by a client: false is accepted when none is needed
    // and answered with E_NOTIMPL otherwise.
    if (!value)
        return needs ? E_NOTIMPL : S_OK;
    // There is no stored flag to set; the request is expressed by raising the change level to
    // kChangeRetrain.
    edit.SetChangeLevel(kChangeRetrain);
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_Postprocessing(long& mode)
{
    return GetProcessingBits(kPostprocessingBits, mode);
}

HRESULT CAutoVQPredictionField::put_Postprocessing(long mode)
{
    return PutProcessingBits(kPostprocessingBits, mode);
}

HRESULT CAutoVQPredictionField::get_GeneticTrainingCriterion(long& criterion)
{
    return ReadLoaded(criterion, 0, [&] {
        const std::uint32_t flags = foundation::GuardedOr(0u, [&] { return Edit()->GetTrainingGeneticFlags(false); });
        // The signal bit wins if both are set: 0x300 reads as 0, 0x200 as 2, and no criterion bit
        // as 1.
        return (flags & kSignalCriterion) ? 0L : (flags & kCorrelationCriterion) ? 2L : 1L;
    });
}

HRESULT CAutoVQPredictionField::put_GeneticTrainingCriterion(long criterion)
{
    return ChangeEditable([&] {
        CFieldEdit& edit = *Edit();
        std::uint32_t flags = 0;
        // The four criterion bits are cleared and the other flags kept, so that switching from 0
        // to 2 does not leave the signal bit standing, which would win on reading.
        foundation::Guarded([&] { flags = edit.GetTrainingGeneticFlags(false) & ~kCriterionBits; });
        switch (criterion) {
        case 0:
            // This criterion needs a current output that gives a signal; on another output nothing
            // is changed.
            if (!edit.GetCurrentOutput()->IsSignal())
                return E_NOTIMPL;
            flags |= kSignalCriterion;
            break;
        // Criterion 1 is the absence of both bits, which the clearing above has already brought
        // about.
        case 1:
            break;
        case 2:
            flags |= kCorrelationCriterion;
            break;
        default:
            return RefuseArgument("value", std::to_string(criterion) + " is no training criterion (0 to 2)");
        }
        // Compared with the stored word and not with the value obtained from the getter, so the
        // edit is marked when what is stored really changes.
        if (flags != edit.m_trainingGenetic.m_flags) {
            edit.m_trainingGenetic.m_flags = flags;
            edit.SetChangeLevel(kChangeDisplay);
            edit.MarkOutputChanged();
        }
        return S_OK;
    });
}

HRESULT CAutoVQPredictionField::get_AutoSizeHiddenLayers(bool& value)
{
    return ReadLoaded(value, false, [&] { return Edit()->m_autosetComponents != 0; });
}

HRESULT CAutoVQPredictionField::put_AutoSizeHiddenLayers(bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    // Compared as a switch: the edit stores 1 for on where a client's true would be -1.
    if ((edit.m_autosetComponents != 0) == value)
        return S_OK;
    edit.m_autosetComponents = value ? 1 : 0;
    edit.SetChangeLevel(kChangeDisplay);
    edit.MarkOutputChanged();
    // Switching on sizes the layers at once. The level rises to kChangeRetrain if the switch was
    // off when the edit was loaded; a field loaded with it on, then switched off and on again,
    // gets kChangeDisplay from this method. Switching off leaves the sizes as they are.
    if (value) {
        foundation::Guarded([&] { edit.AdjustHiddenLayerSizes(false); });
        if (edit.m_autosetAsLoaded == 0)
            edit.SetChangeLevel(kChangeRetrain);
    }
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_OutputGeneticOption(bool& value)
{
    return ReadLoaded(value, false, [&] {
        // A flag word that cannot be obtained counts as the option being off.
        return foundation::GuardedOr(
            false, [&] { return (Edit()->GetOutputGeneticFlags(false) & kOutputGeneticOption) != 0; });
    });
}

HRESULT CAutoVQPredictionField::put_OutputGeneticOption(bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    std::uint32_t flags = 0;
    foundation::Guarded([&] { flags = edit.GetOutputGeneticFlags(false); });
    flags = value ? flags | kOutputGeneticOption : flags & ~kOutputGeneticOption;
    // Without a current output there is nowhere to keep the flag, and the call ends with S_OK and
    // no change.
    CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (output && flags != output->m_genetic.m_flags) {
        output->m_genetic.m_flags = flags;
        edit.SetChangeLevel(kChangeDisplay);
        edit.MarkOutputChanged();
    }
    return S_OK;
}

std::shared_ptr<CAutoVQPredictionAnalysis> CAutoVQPredictionField::Analysis()
{
    // The member is held under a base type, hence the cast. The object is made on first need and
    // then shared by get_PredictionAnalysis and the figure methods, so a range set by one is seen
    // by the others.
    auto analysis = std::dynamic_pointer_cast<CAutoVQPredictionAnalysis>(m_predictionAnalysis);
    if (analysis)
        return analysis;
    analysis = std::make_shared<CAutoVQPredictionAnalysis>(Host());
    m_predictionAnalysis = analysis;
    long id = 0;
    get_FieldID(id);
    analysis->AttachField(id);
    return analysis;
}

HRESULT CAutoVQPredictionField::get_PredictionAnalysis(std::shared_ptr<CAutoVQPredictionAnalysis>& analysis)
{
    analysis.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    long id = 0;
    get_FieldID(id);
    // Id 0 is a field without a stored row, and the analysis is attached by that id.
    if (id == 0)
        return E_OBJECT_REQUIRED;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    // Apart from a prediction output that is not fixed, the field needs a data series: with a data
    // id of 0 the answer is E_NOTIMPL.
    if (!output || !output->IsPrediction() || output->IsFixed() || Edit()->m_dataID == 0)
        return E_NOTIMPL;
    // Must be read before Analysis(), which fills the member; afterwards the flag would be false
    // even for a new object. It limits the check of the bound id to an analysis made by this call.
    const bool fresh = !m_predictionAnalysis;
    analysis = Analysis();
    if (fresh && analysis->BoundId() != id) {
        analysis.reset();
        return E_FAIL;
    }
    return S_OK;
}

// Reads one figure over a given range by borrowing the shared analysis object: its dates are
// saved, the range is set, the figure is read and the dates are put back. The flag chooses the
// variant: the ratio from GetCorrectDirectionRatio for direction, the figure of the changes for
// correlation and error.
HRESULT CAutoVQPredictionField::AnalysisFigure(FigureKind kind, long rangeCode, bool flag, double& value)
{
    value = foundation::kMissingValue;
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if ((output && output->IsFixed()) || Edit()->m_dataID == 0)
        return E_NOTIMPL;
    std::shared_ptr<CAutoVQPredictionAnalysis> analysis = Analysis();
    double start = 0.0;
    double end = 0.0;
    // The client may hold this same object with dates of its own, which SetAnalysisRange can
    // replace.
    analysis->get_StartDate(start);
    analysis->get_EndDate(end);
    analysis->SetAnalysisRange(rangeCode);
    double figure = foundation::kMissingValue;
    HRESULT read = S_OK;
    switch (kind) {
    case FigureKind::Direction:
        read =
            flag ? analysis->GetCorrectDirectionRatio(false, true, figure) : analysis->get_CorrectDirection(0, figure);
        break;
    case FigureKind::Correlation:
        read = flag ? analysis->get_ChangeCorrelation(0, figure) : analysis->get_Correlation(0, figure);
        break;
    case FigureKind::Error:
        read = flag ? analysis->get_ChangeError(0, figure) : analysis->get_Error(0, figure);
        break;
    }
    // Restored before the read is judged, so a failed figure does not leave the client's analysis
    // on the wrong range.
    analysis->put_StartDate(start);
    analysis->put_EndDate(end);
    // A figure the analysis cannot give (pending, failed, no such range) reads as missing.
    if (Succeeded(read))
        value = figure;
    return S_OK;
}

HRESULT CAutoVQPredictionField::GetDirectionAccuracy(long rangeCode, bool fromMatrix, double& value)
{
    return AnalysisFigure(FigureKind::Direction, rangeCode, fromMatrix, value);
}

HRESULT CAutoVQPredictionField::GetCorrelation(long rangeCode, bool ofChanges, double& value)
{
    return AnalysisFigure(FigureKind::Correlation, rangeCode, ofChanges, value);
}

HRESULT CAutoVQPredictionField::GetError(long rangeCode, bool ofChanges, double& value)
{
    return AnalysisFigure(FigureKind::Error, rangeCode, ofChanges, value);
}

HRESULT CAutoVQPredictionField::get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs)
{
    inputs.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (!m_inputs) {
        // The input collection of calculation fields is reused; the class ids and the origin
        // passed here make it and its items present themselves as those of a prediction.
        m_inputs = std::make_shared<CAutoVQCalculationFieldInputCollection>(
            Host(), AutoClassId::kPredictionFieldInputCollection, kOriginPrediction,
            AutoClassId::kPredictionFieldInput);
        // A first binding that fails gives S_OK without a collection. The object stays in the
        // member, so the next request takes the other branch and binds it again.
        if (Failed(m_inputs->Initialize(EditShare())))
            return S_OK;
    } else {
        // The edit may have been loaded anew since (Unload): the views follow it.
        m_inputs->Initialize(EditShare());
    }
    inputs = m_inputs;
    return S_OK;
}

HRESULT CAutoVQPredictionField::get_Outputs(std::shared_ptr<CAutoVQPredictionFieldOutputCollection>& outputs)
{
    outputs.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    const bool fresh = !m_outputs;
    if (fresh)
        m_outputs = std::make_shared<CAutoVQPredictionFieldOutputCollection>(Host());
    // Bound anew on each request, so the collection follows an edit loaded since. A failure is
    // reported for a new collection; one already in use is handed out regardless.
    if (Failed(m_outputs->Initialize(EditShare())) && fresh)
        return E_FAIL;
    outputs = m_outputs;
    return S_OK;
}

// The common end of AddInput and AddFunctionInput. The input is already in the edit here, or the
// addition gave nothing; either way the result is S_OK, and a null view tells the client that
// there is none to use.
HRESULT CAutoVQPredictionField::ViewAddedInput(CFieldInputEdit* added,
                                               std::shared_ptr<CAutoVQCalculationFieldInput>& input)
{
    if (!added)
        return S_OK;
    auto view = std::make_shared<CAutoVQCalculationFieldInput>(Host(), AutoClassId::kPredictionFieldInput);
    // The view is attached by position, so the new input is first searched for in the edit by its
    // pointer.
    if (Failed(view->Attach(EditShare(), Edit()->FindInputIndex(added))))
        return S_OK;
    input = std::move(view);
    // A collection handed out earlier has to be refreshed to show the new input; if none was
    // requested yet, get_Inputs will build it complete.
    if (m_inputs)
        m_inputs->Refresh();
    return S_OK;
}

HRESULT CAutoVQPredictionField::AddInput(const CAutoVQObject* field,
                                         std::shared_ptr<CAutoVQCalculationFieldInput>& input)
{
    input.reset();
    if (const HRESULT guard = AdditionGuard(); Failed(guard))
        return guard;
    long id = 0;
    // An argument that is no field, null included, gives S_OK with a null input and leaves the
    // edit alone.
    if (!FieldIdOf(field, id))
        return S_OK;
    if (id == 0)
        return RefuseArgument("object", "the field is not stored yet; save it first");
    // The portfolio is asked about positive ids; negative ones go on to the checks below without a
    // lookup.
    if (id > 0 && !StoredFieldExists(Host(), id))
        return RefuseArgument("object", "the field is not in the portfolio (deleted meanwhile)");
    // Taking its own output as input would make the field depend on itself.
    if (IsOwnOutput(*Edit(), id))
        return RefuseArgument("object", "a field cannot be its own input");
    std::string name;
    // The argument is the client's own object; reading its name may load its information.
    if (Failed(const_cast<CAutoVQField*>(static_cast<const CAutoVQField*>(field))->get_Name(name)))
        return S_OK;
    CFieldInputEdit* added = nullptr;
    foundation::Guarded([&] { added = Edit()->AddInput(id, name, kDefaultInputFlags, 0, 0, 0); });
    return ViewAddedInput(added, input);
}

HRESULT CAutoVQPredictionField::AddFunctionInput(const CAutoVQObject* function,
                                                 std::shared_ptr<CAutoVQCalculationFieldInput>& input)
{
    input.reset();
    if (const HRESULT guard = AdditionGuard(); Failed(guard))
        return guard;
    const auto* definition = dynamic_cast<const CAutoVQFunction*>(function);
    long id = 0;
    if (!definition || Failed(definition->get_ID(id)))
        return S_OK;
    if (id == 0)
        return RefuseArgument("function", "the function object is bound to no definition");
    CFieldInputEdit* added = nullptr;
    // The input is added by the id of the function's definition, with the same default flags as a
    // field input but without a name.
    foundation::Guarded([&] { added = Edit()->AddFieldInput(id, kDefaultInputFlags); });
    return ViewAddedInput(added, input);
}

HRESULT CAutoVQPredictionField::AddOutput(const CAutoVQObject* field,
                                          std::shared_ptr<CAutoVQPredictionFieldOutput>& output)
{
    output.reset();
    if (const HRESULT guard = AdditionGuard(); Failed(guard))
        return guard;
    long id = 0;
    if (!FieldIdOf(field, id))
        return S_OK;
    if (id <= 0 || !StoredFieldExists(Host(), id))
        return RefuseArgument("object", "the field is not in the portfolio (not saved yet, or deleted)");
    CFieldEdit& edit = *Edit();
    CFieldOutputEdit* added = nullptr;
    // The output has to exist in the edit before its desired field can be set, so the argument
    // checks come before this step.
    foundation::Guarded([&] { added = edit.AddOutput(); });
    if (!added)
        return S_OK;
    database::PortfolioHold db(Host().Databases(), "VQPF:AO");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { added->SetDefinitionFieldID(db.get(), id, false); });
    auto view = std::make_shared<CAutoVQPredictionFieldOutput>(Host());
    // Relies on AddOutput having made the new output the current one, as the view is attached at
    // the current index.
    if (Failed(view->Attach(EditShare(), edit.GetCurrentOutputIndex())))
        return S_OK;
    output = std::move(view);
    if (m_outputs)
        m_outputs->Refresh();
    return S_OK;
}

HRESULT CAutoVQPredictionField::ApplyTrainingPreset(long preset)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    foundation::Guarded([&] {
        // The hold lasts just for the guarded block, in which the edit loads the preset with the
        // open portfolio. The changed settings stay in the edit until a save.
        database::PortfolioHold db(Host().Databases(), "VQPF:ATP");
        Edit()->LoadDefaultTrainingSettings(static_cast<int>(preset), db.get());
    });
    return S_OK;
}

HRESULT CAutoVQPredictionField::KeepHiddenLayerSizes()
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // Clears the edit's mark and nothing else: the layer sizes stay as they are and no change
    // level is raised.
    Edit()->m_sizingIncomplete = false;
    return S_OK;
}

HRESULT CAutoVQPredictionField::Retrain()
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    // Moves the end of the range to the last date of the data, so that the newest rows are
    // covered; the start is not touched. If this step breaks off, training is still requested.
    foundation::Guarded([&] { edit.SetOptimizationEndDate(edit.GetDataLastDate()); });
    // Has to precede Save, so that the request for training is part of what is saved.
    edit.SetChangeLevel(kChangeRetrain);
    return Save();
}

HRESULT CAutoVQPredictionField::get_GeneticOptimization(bool& value)
{
    // Predictions have a switch of their own for genetic training, in place of the optimisation
    // flag the base class uses for committees and entry/exit systems.
    return ReadLoaded(value, false, [&] { return Edit()->m_geneticTrainingOn; });
}

HRESULT CAutoVQPredictionField::put_GeneticOptimization(bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    if (edit.m_geneticTrainingOn == value)
        return S_OK;
    edit.m_geneticTrainingOn = value;
    // Switching on asks for training again, while switching off raises no more than the display
    // level and so does not by itself discard the trained network.
    edit.SetChangeLevel(value ? kChangeRetrain : kChangeDisplay);
    edit.MarkOutputChanged();
    return S_OK;
}

HRESULT CAutoVQPredictionField::Optimize()
{
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    foundation::Guarded([&] { edit.SetOptimizationEndDate(edit.GetDataLastDate()); });
    // Raises the level to kChangeRetrain when the switch was off. A field that already had it on
    // gets the new end date and the save; Retrain is the call that raises the level in either
    // case.
    if (!edit.m_geneticTrainingOn) {
        edit.m_geneticTrainingOn = true;
        edit.SetChangeLevel(kChangeRetrain);
    }
    return Save();
}

} // namespace automation

/*
 * Puts one portfolio field behind an automation object, either as a bare id whose type, name and
 * owner are read when needed, or with a CFieldEdit that holds its definition for changes. The sign
 * of m_fieldId steers the methods: above 0 is a stored field, below 0 a built-in signal, and 0 a
 * new field or none. EnsureFieldInfo serves light reads and EnsureFieldEdit loads the edit on
 * demand. Save and SaveUnique run their checks, then PrepareSave, then SaveEdit, which takes over
 * the stored id and passes it to the analyses.
 */
#include "automation/objects/fields/AutoVQField.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/InputConstantCheck.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/solutions/QuantisetExport.h"
#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"

#include <algorithm>

namespace automation {

namespace {

constexpr std::uint32_t kStoppedByError = kOriginHeldBack;
constexpr std::uint32_t kStoppedByInputs = kOriginInputErrors;
// Processing types from a recalculation up keep the stored values out of date.
// The options of the field save: save even when unchanged, without a progress task of its own.
constexpr int kSaveOptions = kSaveAlways | kSaveNoOwnTask;
// The top-level group whose latest dates say what "current" is.

const char* PseudoName(long fieldId)
{
    // The built-in ids are the negated constants, so id and kind code differ only in sign. Null
    // means that the id is no built-in field, which IsPseudoId relies on.
    switch (fieldId) {
    case -kBuiltInPrimarySignal:
        return "Primary Signal";
    case -kBuiltInSecondarySignal:
        return "Secondary Signal";
    case -kBuiltInServiceSignal:
        return "Service Signal";
    default:
        return nullptr;
    }
}

bool IsPseudoId(long fieldId)
{
    return PseudoName(fieldId) != nullptr;
}

// The position a signal column gives at its last bar: the newest entry counts unless an exit of
// its side came after it. values run from the last bar back in time.
long SignalPositionOf(const std::vector<double>& values)
{
    // Walking back in time meets an exit before the entry it closes, so exits are noted until an
    // entry turns up. With {-0.3, 0.1, 1.0}, -0.3 sets exitLong, 0.1 does nothing and 1.0 then
    // gives 0. With {0.3, 1.0} only exitShort is set, and the result is 1.
    bool exitLong = false;
    bool exitShort = false;
    for (const double v : values) {
        if (foundation::IsMissing(v))
            continue;
        // Entries are tested before exits, so the 0.2 tests below see only values weaker than 0.5.
        if (v >= 0.5)
            return exitLong ? 0 : 1;
        if (v <= -0.5)
            return exitShort ? 0 : -1;
        if (v >= 0.2)
            exitShort = true;
        else if (v <= -0.2)
            exitLong = true;
    }
    // With no entry among the values the position is 0, even when an exit was seen.
    return 0;
}

// Whether the last bar's signal changes the position: it is decisive and the signal before it of
// any weight points the other way (or there is none).
bool SignalChangesPosition(const std::vector<double>& values)
{
    if (values.empty())
        return false;
    const double last = values.front();
    // The limit itself is decisive: 0.2 goes on to the comparison, 0.19 does not.
    if (foundation::IsMissing(last) || (last > -0.2 && last < 0.2))
        return false;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double v = values[i];
        if (foundation::IsMissing(v) || (v > -0.2 && v < 0.2))
            continue;
        // Only the nearest earlier decisive value is compared. {1.0, 0.1, -0.3} skips 0.1 and
        // gives true, while {1.0, 0.3, -1.0} stops at 0.3 and gives false.
        return (v > 0) != (last > 0);
    }
    return true;
}

} // namespace

// Starts a share with a liveness flag of its own. Shares made from it by Nested hold the same
// flag, so one Drop marks the edit as gone for all of them, although their pointers still keep the
// memory.
FieldEditShare FieldEditShare::Own(std::unique_ptr<CFieldEdit> edit)
{
    FieldEditShare share;
    share.m_edit = std::shared_ptr<CFieldEdit>(std::move(edit));
    share.m_live = std::make_shared<bool>(true);
    return share;
}

FieldEditShare FieldEditShare::Nested(CFieldEdit* inner) const
{
    FieldEditShare share;
    if (!inner || !Get())
        return share;
    // This shared_ptr constructor points at inner but counts references on the outer edit, so a
    // view of an inner edit keeps the outer one in memory. That is enough only if inner lives as
    // long as the outer edit does.
    share.m_edit = std::shared_ptr<CFieldEdit>(m_edit, inner);
    share.m_live = m_live;
    return share;
}

// The flag has to be written before Reset, which gives up this share's hold on it.
void FieldEditShare::Drop()
{
    if (m_live)
        *m_live = false;
    Reset();
}

// Lets go of this share alone and leaves the flag as it is, so other shares of the same edit stay
// live.
void FieldEditShare::Reset()
{
    m_edit.reset();
    m_live.reset();
}

CAutoVQField::CAutoVQField(AutomationHost& host, AutoClassId classId) : m_host(host), m_classId(classId) {}

CAutoVQField::~CAutoVQField()
{
    // Analyses handed out keep their field id: they read the stored field, which outlives this
    // object (a field object made for one call on a stored field's path goes after the call).
    DropEdit();
}

void CAutoVQField::DropEdit()
{
    // An edit this object owns is gone for its views; one it only viewed stays its owner's.
    if (m_ownsEdit)
        m_fieldEdit.Drop();
    else
        m_fieldEdit.Reset();
}

void CAutoVQField::ViewEdit(FieldEditShare edit)
{
    // The old edit goes first, while m_ownsEdit still says whether it was owned. After the
    // assignments below, an owned edit would be gone without its views being told.
    DropEdit();
    m_fieldEdit = std::move(edit);
    m_ownsEdit = false;
}

// Reaches only the analyses already created. Callers pass the new id after a save, and 0 after a
// deletion or an unload.
void CAutoVQField::TellAnalyses(long fieldId)
{
    if (m_predictionAnalysis)
        m_predictionAnalysis->SetFieldID(fieldId);
    if (m_signalAnalysis)
        m_signalAnalysis->SetFieldID(fieldId);
}

// Also false when no edit is loaded, so callers load the edit first and do not take an early false
// for leave to change the field.
bool CAutoVQField::IsCurrentOutputFixed() const
{
    const CFieldEdit* edit = Edit();
    return edit && edit->GetCurrentOutput() && edit->GetCurrentOutput()->IsFixed();
}

// ---- binding ----

namespace {

// Why the field's edit cannot be saved yet, for the refusal of a call that needs it whole.
HRESULT RefuseUnready(const CFieldEdit& edit)
{
    // Names the cause a client can act on first; the last message is what remains when neither the
    // inputs nor a quantiset explains it. It refuses in every case, so it is called only after
    // IsReadyToSave has said no.
    if (!edit.AreInputsValid())
        return RefuseArgument("the field's inputs", "an input is not set, or names nothing that exists");
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (output && output->IsQuantiset())
        return RefuseArgument("the field's quantiset", "the quantiset could not be read");
    return RefuseArgument("the field's definition", "a field the definition needs is missing");
}

} // namespace

// Binds the object. An id above 0 is a stored field, of which nothing is read until a method needs
// it; one below 0 must be a built-in signal. Id 0 makes a new field of the given kind in an edit
// this object owns, or leaves the object empty for kKindNone with neither series nor group.
HRESULT CAutoVQField::Initialize(long fieldId, long dataId, long groupId, long kindCode)
{
    m_fieldId = fieldId;
    DropEdit();
    if (fieldId > 0) {
        m_ownsEdit = false;
        return S_OK;
    }
    if (fieldId < 0)
        return IsPseudoId(fieldId) ? S_OK
                                   : RefuseArgument("fieldId", std::to_string(fieldId) + " names no built-in field "
                                                                                         "(-10 to -12)");
    // Built-in kinds take this branch even when a series or group is given, since they are reached
    // by id alone and need no edit.
    if ((dataId == 0 && groupId == 0) || kindCode >= kKindPrimarySignal) {
        if (kindCode == kKindNone)
            return S_OK;
        if (kindCode >= kKindPrimarySignal && kindCode <= kKindServiceSignal) {
            // Kind 10 becomes field id -10; get_Kind turns it back by negating the id.
            m_fieldId = -kindCode;
            return S_OK;
        }
        return RefuseArgument("kind", kindCode >= kKindPrimarySignal
                                          ? std::to_string(kindCode) + " is no field kind (1 to 12)"
                                          : "a new field of this kind needs a series or a group");
    }
    auto edit = std::make_unique<CFieldEdit>();
    // The reference stays good after the move below, because only the ownership changes hands and
    // the edit itself stays where it is.
    CFieldEdit& fresh = *edit;
    m_fieldEdit = FieldEditShare::Own(std::move(edit));
    m_ownsEdit = true;
    HRESULT result = S_OK;
    foundation::Guarded([&] {
        database::PortfolioHold db(m_host.Databases(), "VQF:I");
        // With field id 0 this loads no stored field but gives the edit its series or group, which
        // has to be in place before the conversion to the wanted kind.
        fresh.Load(db.get(), 0, dataId, groupId, 0);
        switch (kindCode) {
        case kKindRawData:
            // Raw data belongs to a series, so a group alone is not enough for it.
            if (dataId == 0)
                result = E_NOTIMPL;
            else
                fresh.ConvertToRawData();
            break;
        case kKindCalculation:
            fresh.ConvertToCalculation();
            break;
        case kKindPrediction:
            fresh.ConvertToPrediction();
            break;
        case kKindOptimalSignal:
            fresh.ConvertToOptimalSignal();
            break;
        case kKindEntryExit:
            fresh.ConvertToEntryExitSystem();
            break;
        case kKindCommittee:
            fresh.ConvertToCommittee();
            break;
        case kKindSignalAnalysis:
            fresh.ConvertToSignalAnalysis();
            break;
        case kKindAlert:
            fresh.ConvertToAlert();
            break;
        case kKindQuantiset:
            fresh.ConvertToSolutionApplier(false);
            break;
        default:
            // Also reached for kKindNone when a series or group is given, because the early return
            // above applies only without either.
            result = RefuseArgument("kind", std::to_string(kindCode) + " is no field kind (1 to 12)");
            break;
        }
    });
    // A new field starts with both flags set. Its name follows the definition until it is given,
    // reset or saved, and the first save creates a field.
    m_nameFollowsDefault = true;
    m_saveAsNew = true;
    return result;
}

HRESULT CAutoVQField::get_FieldID(long& id) const
{
    id = m_fieldId;
    return S_OK;
}

// Fills the type info, name and owner ids without loading an edit. When an edit is there they are
// copied from it at each call, so unsaved changes show. Without one the database is read once, and
// a non-zero m_dataId or m_groupId marks that as done.
HRESULT CAutoVQField::EnsureFieldInfo()
{
    if (CFieldEdit* edit = Edit()) {
        if (CFieldOutputEdit* output = edit->GetCurrentOutput()) {
            output->GetTypeInfo(m_typeInfo);
            m_typeInfo.definitionFieldID = 0;
            m_dataId = edit->m_dataID;
            m_groupId = edit->m_groupID;
            m_name = edit->GetOutputName(false);
        }
        return m_dataId != 0 || m_groupId != 0 ? S_OK : E_FAIL;
    }
    // Built-in signals and empty objects have no stored row to read.
    if (m_fieldId <= 0)
        return E_NOTIMPL;
    if (m_dataId != 0 || m_groupId != 0)
        return S_OK;
    database::PortfolioHold db(m_host.Databases(), "VQF:VFIA");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { m_name = db->GetFieldNameAndTypeInfo(m_fieldId, m_typeInfo, &m_dataId, &m_groupId); });
    // A stored field has a series or a group, so two zero ids mean that the lookup found nothing.
    return m_dataId != 0 || m_groupId != 0 ? S_OK : E_OBJECT_REQUIRED;
}

// Loads the edit on demand and makes this object its owner. An edit already present, owned or
// viewed, is kept with its unsaved changes. The cached name, type and owner are then set from the
// edit, so both ways of reading agree.
HRESULT CAutoVQField::EnsureFieldEdit()
{
    if (Edit())
        return S_OK;
    if (m_fieldId == 0)
        return E_NOTIMPL;
    auto edit = std::make_unique<CFieldEdit>();
    CFieldEdit& loaded = *edit;
    m_fieldEdit = FieldEditShare::Own(std::move(edit));
    m_ownsEdit = true;
    // A field whose processing stopped loads with its error text; the result is not needed.
    foundation::Guarded([&] {
        database::PortfolioHold db(m_host.Databases(), "FE:L");
        loaded.Load(db.get(), m_fieldId, 0, 0, 0);
    });
    if (CFieldOutputEdit* output = loaded.GetCurrentOutput()) {
        output->GetTypeInfo(m_typeInfo);
        m_typeInfo.definitionFieldID = 0;
        m_dataId = loaded.m_dataID;
        m_groupId = loaded.m_groupID;
        m_name = loaded.GetOutputName(false);
    }
    return loaded.m_dataID != 0 || loaded.m_groupID != 0 ? S_OK : E_FAIL;
}

// ---- lifecycle ----

HRESULT CAutoVQField::get_SaveAsNew(bool& value)
{
    value = false;
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    // Saving as new makes sense only for a field that has inputs and is not fixed; for others the
    // flag has no meaning and is not given out.
    if ((m_typeInfo.originFlags & kOriginFixed) || !(m_typeInfo.originFlags & kOriginHasInputs))
        return E_NOTIMPL;
    value = m_saveAsNew;
    return S_OK;
}

HRESULT CAutoVQField::put_SaveAsNew(bool value)
{
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    CFieldEdit& edit = *Edit();
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (!output || output->IsFixed() || !output->HasInputs())
        return E_NOTIMPL;
    // Without an output id there is no stored field to write over, so such an edit can only be
    // saved as new.
    if (!value && edit.GetPrimaryOutputFieldID(false) == 0)
        return E_NOTIMPL;
    m_saveAsNew = value;
    if (value)
        edit.ClearOutputFieldIDs();
    return S_OK;
}

// Comes after the callers' checks, because it changes the edit and uses up both flags. SaveUnique
// may have prepared the save as new already; the flag is then false and that step is skipped here.
void CAutoVQField::PrepareSave()
{
    CFieldEdit& edit = *Edit();
    if (edit.m_sizingIncomplete)
        edit.AdjustHiddenLayerSizes(false);
    if (m_saveAsNew) {
        edit.PrepareSaveAsNew();
        m_saveAsNew = false;
    }
    if (m_nameFollowsDefault) {
        edit.UpdateDefaultOutputName(nullptr, true, false);
        m_nameFollowsDefault = false;
    }
}

// Needs a loaded edit. The series is looked at first and the group only when no series is set. An
// edit with neither is refused in the same way as one whose owner has been deleted.
HRESULT CAutoVQField::OwnerGuard() const
{
    const CFieldEdit& edit = *Edit();
    if (edit.m_dataID > 0)
        return RowExists(m_host, RowKind::kSeries, edit.m_dataID) ? S_OK : E_OBJECT_REQUIRED;
    if (edit.m_groupID > 0)
        return RowExists(m_host, RowKind::kGroup, edit.m_groupID) ? S_OK : E_OBJECT_REQUIRED;
    return E_OBJECT_REQUIRED;
}

bool CAutoVQField::IsEditLocked() const
{
    const CFieldEdit* edit = Edit();
    return edit && edit->m_inUseBySolutionService;
}

CFieldOutputEdit* CAutoVQField::CurrentOutput() const
{
    CFieldEdit* edit = Edit();
    return edit ? edit->GetCurrentOutput() : nullptr;
}

// Refuses before anything is loaded once the host is shutting down; the getters that build further
// objects start here.
HRESULT CAutoVQField::EnsureLiveFieldEdit()
{
    return m_host.IsExiting() ? E_FAIL : EnsureFieldEdit();
}

HRESULT CAutoVQField::AdditionGuard()
{
    return Host().IsExiting() ? E_FAIL : EditableGuard();
}

// S_OK with a null field means that the definition names no field, so a caller has to test the
// pointer as well as the result.
HRESULT CAutoVQField::GetDefinitionFieldObject(const char* tag, bool builtInSignals,
                                               std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CFieldOutputEdit* output = CurrentOutput();
    if (!output || output->m_definitionFieldId == 0)
        return S_OK;
    const long id = output->m_definitionFieldId;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] {
        field = builtInSignals ? MakeSourceFieldObject(m_host, *db.get(), id)
                               : MakeStoredFieldObject(m_host, *db.get(), id);
    });
    return S_OK;
}

// The edit is loaded before the argument is looked at, so a field that cannot be loaded reports
// that even when no object is given.
HRESULT CAutoVQField::ArgumentGuard(const CAutoVQObject* argument, std::string_view name)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    return argument ? EditableGuard() : RefuseArgument(name, "no object is given");
}

// The refusals tell two cases apart: E_NOTIMPL for an output that takes no inputs, and E_HANDLE
// for an edit that the solution service is using.
HRESULT CAutoVQField::EditableGuard()
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CFieldOutputEdit* output = CurrentOutput();
    if (!output || !output->HasInputs())
        return E_NOTIMPL;
    return IsEditLocked() ? E_HANDLE : S_OK;
}

// The save itself and what follows it. A save the edit model refuses (it has told the user why)
// is an error for the client: answering success would let a script go on with a field that is
// not there.
HRESULT CAutoVQField::SaveEdit()
{
    // A field of a series deleted meanwhile would be stored for nobody.
    if (const HRESULT owner = OwnerGuard(); Failed(owner))
        return owner;
    CFieldEdit& edit = *Edit();
    // Stays false unless Save itself reports success, so a save that does not run to its end is
    // answered as a failure too.
    bool saved = false;
    foundation::Guarded([&] {
        database::PortfolioHold db(m_host.Databases(), "FE:S");
        saved = edit.Save(0, kSaveOptions, db.get());
    });
    if (!saved)
        return FailBecause(edit.SaveRefusal());
    // For a quantiset the work ends here, and this object's id, cached info and analyses stay as
    // they were.
    if (edit.GetCurrentOutput() && edit.GetCurrentOutput()->IsQuantiset())
        return S_OK;
    m_fieldId = edit.GetPrimaryOutputFieldID(false);
    if (m_fieldId == 0)
        return S_OK;
    // EnsureFieldInfo takes a non-zero owner id as the mark of finished reading, so both are
    // cleared to let only fresh values count.
    m_dataId = 0;
    m_groupId = 0;
    EnsureFieldInfo();
    // Former inputs can go only once the new definition is stored. The result is not used, since
    // inputs left behind do not undo a save that worked.
    DeleteUnusedInputs();
    // Saving as new can give the field another id, and analyses handed out earlier have to move to
    // it.
    TellAnalyses(m_fieldId);
    return S_OK;
}

// The checks here come before PrepareSave, so a call they refuse leaves the flags for the next
// try. A locked field is refused even when it is to be saved as new, which SaveUnique allows.
HRESULT CAutoVQField::Save()
{
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    if (IsCurrentOutputFixed())
        return E_NOTIMPL;
    if (IsEditLocked())
        return E_HANDLE;
    if (!Edit()->IsReadyToSave())
        return RefuseUnready(*Edit());
    if (const HRESULT definition = CheckEditDefinition(m_host, *Edit()); Failed(definition))
        return definition;
    // A constant the function cannot compute with is refused as the inputs page refuses it.
    if (const HRESULT constants = CheckEditConstants(m_host, *Edit()); Failed(constants))
        return constants;
    PrepareSave();
    return SaveEdit();
}

// Stores the field only if the portfolio has no equal one. Otherwise this object becomes the equal
// field, gives up its own definition and writes nothing. The result of loading is not looked at,
// because the test of the edit and its output below answers for it.
HRESULT CAutoVQField::SaveUnique()
{
    EnsureFieldEdit();
    CFieldEdit* edit = Edit();
    if (!edit || !edit->GetCurrentOutput() || edit->GetCurrentOutput()->IsFixed() ||
        !edit->GetCurrentOutput()->HasInputs())
        return E_NOTIMPL;
    // A locked field is saved only as a new one, which the preparation unlocks.
    if (IsEditLocked() && !m_saveAsNew)
        return E_HANDLE;
    // Checked before the edit is prepared, so that a refused call leaves the object as it was.
    if (const HRESULT definition = CheckEditDefinition(m_host, *edit); Failed(definition))
        return definition;
    if (const HRESULT constants = CheckEditConstants(m_host, *edit); Failed(constants))
        return constants;
    if (m_saveAsNew) {
        // Done here ahead of the search, with the flag cleared so that PrepareSave further down
        // does not do it a second time.
        edit->PrepareSaveAsNew();
        m_saveAsNew = false;
    }
    long existing = 0;
    foundation::Guarded([&] {
        database::PortfolioHold db(m_host.Databases(), "FE:FEFID");
        existing = edit->FindExistingFieldID(db.get(), false);
    });
    if (existing != 0) {
        foundation::Guarded([&] {
            // The same edit is cleared before it is loaded with the equal field, so nothing of its
            // former definition mixes with the new one.
            edit->ResetToDefaults(false);
            database::PortfolioHold db(m_host.Databases(), "FE:L");
            edit->Load(db.get(), existing, 0, 0, 0);
        });
        m_fieldId = edit->GetPrimaryOutputFieldID(false);
        if (m_fieldId != 0) {
            // The equal field keeps its stored name; with the flag still set, a later save would
            // replace it by a default one.
            m_nameFollowsDefault = false;
            m_dataId = 0;
            m_groupId = 0;
            EnsureFieldInfo();
            TellAnalyses(m_fieldId);
            return S_OK;
        }
    }
    // The first lock test let a save as new pass, so the prepared edit itself is tested here
    // before anything is written.
    if (IsEditLocked())
        return E_HANDLE;
    if (!edit->IsReadyToSave())
        return RefuseUnready(*edit);
    PrepareSave();
    return SaveEdit();
}

HRESULT CAutoVQField::DeleteUnusedInputs()
{
    // With the option off this counts as success, which lets SaveEdit call it without asking
    // first.
    if (!m_deleteUnusedInputsOnSave)
        return S_OK;
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    database::PortfolioHold db(m_host.Databases(), "VQF:HDURIOS");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] {
        CIDList ids;
        // The ids are collected in full before the first deletion, so deleting fields cannot
        // disturb the search for them.
        Edit()->GetUnreferencedFormerInputs(*db.get(), ids);
        for (const long id : ids)
            db->DeleteField(id, true);
    });
    return S_OK;
}

// The result of the lookup waits until the id has been judged. A built-in field is thus answered
// with E_NOTIMPL and an unsaved one with E_OBJECT_REQUIRED, whatever the lookup returned.
HRESULT CAutoVQField::Delete()
{
    const HRESULT info = EnsureFieldInfo();
    if (m_fieldId < 0)
        return E_NOTIMPL;
    if (m_fieldId == 0)
        return E_OBJECT_REQUIRED;
    if (Failed(info))
        return info;
    if (m_typeInfo.originFlags & kOriginFixed)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQF:D");
    if (!db)
        return E_HANDLE;
    bool deleted = false;
    deleted = foundation::Guarded([&] { db->DeleteField(m_fieldId, true); });
    // From here on the edit is let go and the analyses lose their id whether or not the deletion
    // succeeded; only the return value tells the two apart.
    DropEdit();
    TellAnalyses(0);
    return deleted ? S_OK : E_FAIL;
}

HRESULT CAutoVQField::ResetName()
{
    EnsureFieldEdit();
    CFieldEdit* edit = Edit();
    if (!edit || !edit->GetCurrentOutput() || !edit->GetCurrentOutput()->HasInputs() ||
        edit->GetCurrentOutput()->IsFixed())
        return E_NOTIMPL;
    if (IsEditLocked())
        return E_HANDLE;
    foundation::Guarded([&] { edit->UpdateDefaultOutputName(nullptr, true, false); });
    // The reset happens once: the name is worked out now, and later changes to the definition do
    // not alter it at the save.
    m_nameFollowsDefault = false;
    return S_OK;
}

// Gives up unsaved changes. A stored field keeps its id and is loaded again by the next call that
// needs the edit. A new field has only id 0 left, for which EnsureFieldEdit answers E_NOTIMPL.
HRESULT CAutoVQField::Unload()
{
    DropEdit();
    TellAnalyses(0);
    return S_OK;
}

// ---- properties ----

HRESULT CAutoVQField::get_DefinitionField(std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    const HRESULT result = EnsureLiveFieldEdit();
    if (Failed(result))
        return result;
    // An edit without a definition field is refused here, whereas GetDefinitionFieldObject answers
    // S_OK with a null field.
    const long definitionId = Edit()->GetPrimaryOutputFieldID(true);
    if (definitionId == 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQF:GDF");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { field = MakeStoredFieldObject(m_host, *db.get(), definitionId); });
    return S_OK;
}

HRESULT CAutoVQField::get_DeleteUnusedInputsOnSave(bool& value)
{
    value = false;
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    if (m_typeInfo.originFlags & kOriginFixed)
        return E_NOTIMPL;
    value = m_deleteUnusedInputsOnSave;
    return S_OK;
}

HRESULT CAutoVQField::put_DeleteUnusedInputsOnSave(bool value)
{
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    if (IsCurrentOutputFixed())
        return E_NOTIMPL;
    m_deleteUnusedInputsOnSave = value;
    return S_OK;
}

HRESULT CAutoVQField::get_HasChanged(bool& value)
{
    value = false;
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    if (IsCurrentOutputFixed())
        return E_NOTIMPL;
    value = Edit()->m_changeLevel > kChangeNone;
    return S_OK;
}

HRESULT CAutoVQField::get_HasInputs(bool& value)
{
    value = false;
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    value = (m_typeInfo.originFlags & kOriginHasInputs) != 0;
    return S_OK;
}

HRESULT CAutoVQField::get_IsSignal(bool& value)
{
    value = false;
    // Has to come before EnsureFieldInfo, which refuses built-in fields because they have no
    // stored type to read.
    if (m_fieldId < 0) {
        value = true;
        return S_OK;
    }
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    value = m_typeInfo.type == kFieldTypeSignal;
    return S_OK;
}

HRESULT CAutoVQField::get_IsPseudoField(bool& value) const
{
    value = !Edit() && m_fieldId < 0;
    return S_OK;
}

// One path for the value and signal getters: shared refusals first, then the one read that what
// selects. The answer travels as a double, which may be a date, a value, a position, or 1 and 0
// for yes and no, and the getters turn it back into their own type.
HRESULT CAutoVQField::ReadSeriesValue(ValueRead what, const char* tag, double& result)
{
    result = 0.0;
    const bool signalRead = what == ValueRead::SignalPosition || what == ValueRead::RequiresAction;
    if (!signalRead && Edit() && m_fieldId == 0)
        return E_OBJECT_REQUIRED;
    HRESULT status = EnsureFieldInfo();
    if (signalRead && Edit() && m_fieldId == 0)
        return E_OBJECT_REQUIRED;
    if (Failed(status))
        return status;
    // A group-level field has no series of its own, so there are no values to read.
    if ((m_typeInfo.originFlags & kOriginFixed) || m_dataId == 0)
        return E_NOTIMPL;
    if (signalRead && m_typeInfo.type != kFieldTypeSignal)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    // Starts as true, so a check that does not finish is answered with E_PENDING and no value is
    // read.
    bool pending = true;
    foundation::Guarded([&] { pending = db->IsFieldPendingProcessing(m_fieldId, true, false); });
    if (pending)
        return E_PENDING;
    status = S_OK;
    foundation::Guarded([&] {
        CUDBSeriesSet set(db.get(), m_dataId, 0, 0);
        const foundation::DateTime last = set.GetLastDate();
        switch (what) {
        case ValueRead::MostRecentDate:
            result = last.Value();
            return;
        case ValueRead::IsCurrent: {
            foundation::DateTime first, seriesLast, groupFirst, groupLast;
            std::int32_t period = 0, groupPeriod = 0;
            // The series comes first because the period it fills in chooses the flag for the
            // group's range.
            db->MergeSeriesDateRange(m_dataId, first, seriesLast, period, 0x12);
            db->MergeGroupDateRange(CUDBGroupsSet::kTopGroupId, groupFirst, groupLast, groupPeriod,
                                    (period & foundation::kPeriodIntradayBit) ? 0x20 : 0x40);
            // Status and value must both agree, so a series that ends one day before the top
            // group's last date is not current.
            result = seriesLast.GetStatus() == groupLast.GetStatus() && seriesLast.Value() == groupLast.Value();
            return;
        }
        case ValueRead::MostRecentValue: {
            const short index = set.SelectColumn(m_name);
            // The range starts and ends at the last date, so only that date is read. No row there
            // gives the missing value with S_OK, not an error.
            if (set.OpenRange(0, last, last, 0, 0) != CUDBSeriesSet::kOpened) {
                status = E_HANDLE;
                return;
            }
            result = set.IsEOF() ? foundation::kMissingValue : set.GetValueAt(index + 1, true);
            set.Close();
            return;
        }
        case ValueRead::SignalPosition:
        case ValueRead::RequiresAction: {
            // The bars of the look-back window of the series' period, read oldest first.
            const std::int32_t flags = db->GetPeriodFlags(m_dataId, 0);
            // Only bars inside this window are seen. An entry that lies further back is not found,
            // and the position then reads 0.
            const foundation::DateTime from = last - static_cast<double>(CUDBSeriesSet::DescendingLookBackDays(flags));
            const short index = set.SelectColumn(m_name);
            if (set.OpenRange(0, from, last, 0, 0) != CUDBSeriesSet::kOpened) {
                // The return below leaves only the lambda, so the failure is carried out through
                // status.
                status = E_HANDLE;
                return;
            }
            std::vector<double> values;
            for (; !set.IsEOF(); set.MoveNext())
                values.push_back(set.GetValueAt(index + 1, true));
            set.Close();
            std::reverse(values.begin(), values.end()); // from the last bar back
            result = what == ValueRead::SignalPosition ? static_cast<double>(SignalPositionOf(values))
                                                       : (SignalChangesPosition(values) ? 1.0 : 0.0);
            return;
        }
        }
    });
    if (Failed(status))
        result = 0.0;
    return status;
}

HRESULT CAutoVQField::get_MostRecentValue(double& value)
{
    return ReadSeriesValue(ValueRead::MostRecentValue, "VQF:GMRV", value);
}

HRESULT CAutoVQField::get_MostRecentValueDate(double& date)
{
    return ReadSeriesValue(ValueRead::MostRecentDate, "VQF:GMRVD", date);
}

HRESULT CAutoVQField::get_MostRecentValueIsCurrent(bool& value)
{
    double flag = 0.0;
    const HRESULT result = ReadSeriesValue(ValueRead::IsCurrent, "VQF:GMRVIC", flag);
    value = flag != 0.0;
    return result;
}

HRESULT CAutoVQField::get_SignalPosition(long& position)
{
    double value = 0.0;
    const HRESULT result = ReadSeriesValue(ValueRead::SignalPosition, "VQF:GSP", value);
    // SignalPositionOf gives -1, 0 or 1, so nothing is lost on the way through a double.
    position = static_cast<long>(value);
    return result;
}

HRESULT CAutoVQField::get_SignalRequiresAction(bool& value)
{
    double flag = 0.0;
    const HRESULT result = ReadSeriesValue(ValueRead::RequiresAction, "VQF:GSRA", flag);
    value = flag != 0.0;
    return result;
}

HRESULT CAutoVQField::get_Name(std::string& name)
{
    name.clear();
    // An unsaved field answers with the name last kept in m_name and does not ask its edit.
    if (m_fieldId == 0) {
        name = m_name;
        return S_OK;
    }
    if (m_fieldId < 0) {
        const char* pseudo = PseudoName(m_fieldId);
        if (!pseudo)
            return E_NOTIMPL;
        m_name = pseudo;
        name = m_name;
        return S_OK;
    }
    // The light path: with no edit loaded and no default name to work out, the stored name is
    // enough and the whole definition need not be loaded.
    if (!Edit() && !m_nameFollowsDefault) {
        const HRESULT result = EnsureFieldInfo();
        if (Failed(result))
            return result;
        name = m_name;
        return S_OK;
    }
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    CFieldEdit& edit = *Edit();
    foundation::Guarded([&] {
        // The flag stays set, so the name goes on following the definition until it is given,
        // reset or saved.
        if (m_nameFollowsDefault)
            edit.UpdateDefaultOutputName(nullptr, true, false);
        m_name = edit.GetOutputName(false);
    });
    name = m_name;
    return S_OK;
}

HRESULT CAutoVQField::put_Name(const std::string& name)
{
    HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    CFieldEdit& edit = *Edit();
    CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (output && output->IsFixed())
        return E_NOTIMPL;
    // Raw data may lack the inputs that the next test asks for, yet the raw data of a series can
    // be renamed. An edit without a current output is treated in the same way.
    const bool rawOfSeries = (!output || (output->m_originFlags & kOriginRawData)) && edit.m_dataID != 0;
    if (!rawOfSeries && !(output && output->HasInputs()))
        return E_NOTIMPL;
    // The field pages' rule: the name also becomes a column name.
    if (database::CheckName(database::NameKind::kField, name) != database::NameCheck::kAccepted)
        return RefuseArgument("name", FirstParagraph(database::NameRefusal(database::NameKind::kField, name).text));
    if (IsEditLocked())
        return E_HANDLE;
    // Stays false if the check does not finish, and the name is then refused.
    bool unique = false;
    foundation::Guarded([&] {
        database::PortfolioHold db(m_host.Databases(), "FE:INU");
        unique = edit.IsNameUnique(db.get(), name, nullptr);
    });
    if (!unique)
        return RefuseArgument("name", "another field of the series or group has that name");
    // Giving the field the name it already has leaves the change level alone.
    if (output && output->m_name != name) {
        output->m_name = name;
        output->m_nameChanged = true;
        edit.SetChangeLevel(kChangeDisplay);
    }
    // Even an unchanged name counts as chosen, so no default name replaces it at the next save.
    m_nameFollowsDefault = false;
    m_name = name;
    return S_OK;
}

// The member pointer selects the owner, m_dataId or m_groupId. It is read only after
// EnsureFieldInfo, which fills both. S_OK with a null parent means that the field has no owner of
// that kind, as when a field of a series is asked for its group.
template <typename Parent> HRESULT CAutoVQField::ParentObject(long CAutoVQField::*id, std::shared_ptr<Parent>& parent)
{
    parent.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    if (m_typeInfo.originFlags & kOriginFixed)
        return E_NOTIMPL;
    if (this->*id == 0)
        return S_OK;
    auto object = std::make_shared<Parent>(m_host);
    // The object is handed out only once it has taken its id; a failure here leaves parent null.
    if (Failed(object->SetID(this->*id)))
        return E_FAIL;
    parent = std::move(object);
    return S_OK;
}

HRESULT CAutoVQField::get_ParentDataSeries(std::shared_ptr<CAutoVQDataSeries>& series)
{
    return ParentObject(&CAutoVQField::m_dataId, series);
}

HRESULT CAutoVQField::get_ParentGroup(std::shared_ptr<CAutoVQGroup>& group)
{
    return ParentObject(&CAutoVQField::m_groupId, group);
}

HRESULT CAutoVQField::get_SignalAnalysis(std::shared_ptr<CAutoVQFieldAnalysis>& analysis)
{
    analysis.reset();
    const HRESULT result = EnsureLiveFieldEdit();
    // An unsaved field has no id to give to an analysis, and this is reported ahead of any error
    // from loading.
    if (Edit() && m_fieldId == 0)
        return E_OBJECT_REQUIRED;
    if (Failed(result))
        return result;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output || !output->IsSignal() || output->IsFixed() || m_dataId == 0)
        return E_NOTIMPL;
    // The analysis is created once and shared by later calls; changes of the id reach it through
    // TellAnalyses.
    if (!m_signalAnalysis) {
        m_signalAnalysis = MakeSignalAnalysisObject(m_host);
        if (!m_signalAnalysis)
            return E_FAIL;
        if (Failed(m_signalAnalysis->SetFieldID(m_fieldId)))
            return E_FAIL;
    }
    analysis = m_signalAnalysis;
    return S_OK;
}

HRESULT CAutoVQField::get_Status(long& status)
{
    status = kStatusDone;
    const HRESULT info = EnsureFieldInfo();
    // Tested before the result of the lookup, so a new field reads as new even when its edit
    // yields no type info.
    if (Edit() && m_fieldId == 0) {
        status = kStatusNew;
        return S_OK;
    }
    if (Failed(info))
        return info;
    if (m_typeInfo.originFlags & kOriginFixed)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQF:GS");
    if (!db)
        return E_HANDLE;
    HRESULT result = S_OK;
    long found = kStatusDone;
    foundation::Guarded([&] {
        database::FieldStateRow state;
        if (!db->ReadFieldState(m_fieldId, state)) {
            result = E_OBJECT_REQUIRED;
            return;
        }
        const std::uint32_t flags = state.originFlags;
        const std::int16_t type = state.processingType;
        // The first match wins, so the order ranks the causes: a field stopped by an error that
        // also waits for recalculation reads as failed, not pending. The analysis flags are asked
        // for last, and only for a prediction, because they take another database call.
        if (flags & kStoppedByError)
            found = kStatusFailed;
        else if (flags & kStoppedByInputs)
            found = kStatusInputErrors;
        else if (type >= kProcessRecalculate)
            found = kStatusPending;
        else if ((flags & kOriginPrediction) && db->GetAnalysisStateFlags(m_fieldId) != 0)
            found = kStatusFailed;
    });
    status = Failed(result) ? kStatusDone : found;
    return result;
}

HRESULT CAutoVQField::get_Kind(long& kind)
{
    kind = kKindNone;
    if (m_fieldId <= 0) {
        // Id -12 gives kind 12, the reverse of what Initialize does. A new field has id 0 and
        // reads as kKindNone.
        kind = IsPseudoId(m_fieldId) ? -m_fieldId : kKindNone;
        return S_OK;
    }
    const HRESULT result = EnsureFieldInfo();
    if (Failed(result))
        return result;
    const std::uint32_t flags = m_typeInfo.originFlags;
    if (flags & kOriginFixed)
        return E_NOTIMPL;
    // The first bit found decides, and the function bit stands last, so a field with both the
    // prediction and the function bit is a prediction and not a calculation.
    const std::pair<std::uint32_t, long> order[] = {
        {kOriginRawData, kKindRawData},
        {kOriginPrediction, kKindPrediction},
        {kOriginOptimalSignal, kKindOptimalSignal},
        {kOriginEntryExit, kKindEntryExit},
        {kOriginCommittee, kKindCommittee},
        {kOriginSignalAnalysis, kKindSignalAnalysis},
        {kOriginAlert, kKindAlert},
        {kOriginFunction, kKindCalculation},
    };
    for (const auto& [bit, code] : order)
        if (flags & bit) {
            kind = code;
            return S_OK;
        }
    // No bit in the table stands for a quantiset, so it is recognised by its edit, and only if one
    // is already loaded.
    const CFieldEdit* edit = Edit();
    if (edit && edit->GetCurrentOutput() && edit->GetCurrentOutput()->IsQuantiset()) {
        kind = kKindQuantiset;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CAutoVQField::get_UnderlyingFields(std::shared_ptr<CAutoVQFieldCollection>& fields)
{
    fields.reset();
    const HRESULT result = EnsureLiveFieldEdit();
    if (Failed(result))
        return result;
    const CFieldEdit& edit = *Edit();
    const long primary = edit.GetPrimaryOutputFieldID(false);
    // Only a stored group-level field is looked up: it needs an output id and a group, and must
    // not belong to a series.
    if (primary == 0 || edit.m_dataID != 0 || edit.m_groupID == 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQF:GUF");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] {
        CIDList ids;
        db->GetGroupFieldInstances(primary, ids, false);
        BuildFieldCollection(m_host, *db.get(), std::vector<long>(ids.begin(), ids.end()), fields);
    });
    return S_OK;
}

HRESULT CAutoVQField::FindEqualField(std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    EnsureFieldEdit();
    CFieldEdit* edit = Edit();
    if (!edit || !edit->GetCurrentOutput() || edit->GetCurrentOutput()->IsFixed() ||
        !edit->GetCurrentOutput()->HasInputs())
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQF:FEF");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] {
        // Uses the same search as SaveUnique but leaves this object's edit alone. When nothing
        // equal is found, the call succeeds with field null.
        const long existing = edit->FindExistingFieldID(db.get(), false);
        if (existing != 0)
            field = MakeStoredFieldObject(m_host, *db.get(), existing);
    });
    return S_OK;
}

HRESULT CAutoVQField::IsEqualTo(const CAutoVQObject* other, bool& equal)
{
    equal = false;
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output || output->IsFixed() || !output->HasInputs())
        return E_NOTIMPL;
    // A null pointer or an object of another class fails the cast and simply counts as not equal,
    // with S_OK.
    const auto* field = dynamic_cast<const CAutoVQField*>(other);
    if (!field)
        return S_OK;
    long otherId = 0;
    field->get_FieldID(otherId);
    if (otherId == 0)
        return E_NOTIMPL;
    // This side is compared with its unsaved changes, the other side by its id alone, so unsaved
    // changes in the other object do not count.
    foundation::Guarded([&] { equal = Edit()->IsEquivalentToField(otherId, false, true); });
    return S_OK;
}

HRESULT CAutoVQField::ExportQuantisetFile(const std::string& path, const std::string& quantisetName)
{
    if (m_host.IsExiting())
        return E_FAIL;
    EnsureFieldEdit();
    if (path.empty())
        return RefuseArgument("fileName", "no file name is given");
    // A new field has an edit but no stored id and gets E_OBJECT_REQUIRED; an object with no edit
    // at all gets E_NOTIMPL.
    if (!Edit() || m_fieldId == 0)
        return Edit() ? E_OBJECT_REQUIRED : E_NOTIMPL;
    const CFieldEdit& edit = *Edit();
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    // Group-level fields cannot be exported.
    if (!output || output->IsFixed() || edit.m_dataID == 0)
        return E_NOTIMPL;
    if (!edit.IsReadyToSave())
        return RefuseUnready(edit);
    return ExportFieldQuantiset(m_host, m_fieldId, edit, path, quantisetName);
}

HRESULT CAutoVQField::GetFunctionObject(std::shared_ptr<CAutoVQFunction>& function)
{
    function.reset();
    const HRESULT result = EnsureFieldEdit();
    if (Failed(result))
        return result;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    // Id 0 means that the output names no function, so there is no row to bind an object to.
    if (!output || output->m_functionDefId == 0)
        return E_NOTIMPL;
    return MakeBoundRow(m_host, output->m_functionDefId, &CAutoVQFunction::put_ID, function);
}

} // namespace automation

#pragma once

#include "automation/objects/AutoVQObject.h"
#include "database/common/FieldTypes.h"
#include "foundation/Guarded.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

class CFieldEdit;
class CFieldOutputEdit;

namespace automation {

class AutomationHost;
class CAutoVQDataSeries;
class CAutoVQFieldAnalysis;
class CAutoVQFieldCollection;
class CAutoVQFunction;
class CAutoVQGroup;

// A field edit as the objects that view it hold it: shared, so that no view ever points into
// freed memory, and with a mark that the field object clears when it drops the edit (unload,
// reload, delete), after which the views answer that their object is gone.
class FieldEditShare {
public:
    FieldEditShare() = default;
    // A new share of an edit of its own.
    static FieldEditShare Own(std::unique_ptr<CFieldEdit> edit);
    // A share of an edit that lives inside another (a nested edit of an input), kept alive by it.
    FieldEditShare Nested(CFieldEdit* inner) const;

    // Null once the owner dropped the edit.
    CFieldEdit* Get() const { return m_edit && m_live && *m_live ? m_edit.get() : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    // Marks the edit gone for every view and forgets it here.
    void Drop();
    // Forgets it here only (a view letting go).
    void Reset();

private:
    std::shared_ptr<CFieldEdit> m_edit;
    std::shared_ptr<bool> m_live;
};

// The automation object of one portfolio field. Every field kind's object derives from it and adds
// its own methods; the methods here behave alike for every kind. The object holds the field id and,
// once a method needs it, an edit model of the field loaded from the portfolio: setters change the
// edit only, Save writes it. Several objects may stand for one field; each has its own edit.
class CAutoVQField : public CAutoVQObject {
public:
    // The kind codes that Initialize takes and get_Kind answers.
    enum KindCode : long {
        kKindNone = 0,
        kKindRawData = 1,
        kKindCalculation = 2,
        kKindPrediction = 3,
        kKindOptimalSignal = 4,
        kKindEntryExit = 5,
        kKindCommittee = 6,
        kKindSignalAnalysis = 7,
        kKindAlert = 8,
        kKindQuantiset = 9,
        kKindPrimarySignal = 10,
        kKindSecondarySignal = 11,
        kKindServiceSignal = 12,
    };
    // The processing states that get_Status answers.
    enum StatusCode : long {
        kStatusDone = 0,
        kStatusPending = 1,
        kStatusFailed = 2,
        kStatusInputErrors = 3,
        kStatusNew = 4
    };

    CAutoVQField(AutomationHost& host, AutoClassId classId = AutoClassId::kField);
    ~CAutoVQField() override;
    CAutoVQField(const CAutoVQField&) = delete;
    CAutoVQField& operator=(const CAutoVQField&) = delete;

    AutoClassId ClassId() const override { return m_classId; }
    long BoundId() const override { return m_fieldId; }

    // ---- binding and lifecycle ----
    HRESULT Initialize(long fieldId, long dataId, long groupId, long kindCode);
    HRESULT get_FieldID(long& id) const;
    HRESULT get_SaveAsNew(bool& value);
    HRESULT put_SaveAsNew(bool value);
    // Writes the edit; unlike a silent return, a save the edit model refuses answers E_FAIL.
    HRESULT Save();
    HRESULT SaveUnique();
    HRESULT Delete();
    HRESULT ResetName();
    HRESULT Unload();

    // ---- properties and queries ----
    HRESULT get_DefinitionField(std::shared_ptr<CAutoVQField>& field);
    HRESULT get_DeleteUnusedInputsOnSave(bool& value);
    HRESULT put_DeleteUnusedInputsOnSave(bool value);
    HRESULT get_HasChanged(bool& value);
    HRESULT get_HasInputs(bool& value);
    HRESULT get_IsSignal(bool& value);
    HRESULT get_IsPseudoField(bool& value) const;
    HRESULT get_MostRecentValue(double& value);
    HRESULT get_MostRecentValueDate(double& date);
    HRESULT get_MostRecentValueIsCurrent(bool& value);
    HRESULT get_Name(std::string& name);
    HRESULT put_Name(const std::string& name);
    HRESULT get_ParentDataSeries(std::shared_ptr<CAutoVQDataSeries>& series);
    HRESULT get_ParentGroup(std::shared_ptr<CAutoVQGroup>& group);
    HRESULT get_SignalAnalysis(std::shared_ptr<CAutoVQFieldAnalysis>& analysis);
    HRESULT get_SignalPosition(long& position);
    HRESULT get_SignalRequiresAction(bool& value);
    HRESULT get_Status(long& status);
    HRESULT get_Kind(long& kind);
    HRESULT get_UnderlyingFields(std::shared_ptr<CAutoVQFieldCollection>& fields);
    HRESULT FindEqualField(std::shared_ptr<CAutoVQField>& field);
    // other may be any object; one that is no field answers false.
    HRESULT IsEqualTo(const CAutoVQObject* other, bool& equal);
    // A quantiset file of this field in the client-file folder: path is a bare name of a file that
    // does not exist yet.
    HRESULT ExportQuantisetFile(const std::string& path, const std::string& quantisetName);

    // ---- for the kind objects and the views ----
    AutomationHost& Host() const { return m_host; }
    // The edit as its views share it (empty while none is held).
    const FieldEditShare& EditShare() const { return m_fieldEdit; }
    CFieldEdit* Edit() const { return m_fieldEdit.Get(); }
    // The function object of the current output's definition.
    HRESULT GetFunctionObject(std::shared_ptr<CAutoVQFunction>& function);
    HRESULT EnsureFieldInfo();
    HRESULT EnsureFieldEdit();
    // The same for the methods that hand out objects: E_FAIL once the exit has begun.
    HRESULT EnsureLiveFieldEdit();
    // True while the current output is there and is fixed (most setters then answer E_NOTIMPL).
    bool IsCurrentOutputFixed() const;
    // The edit's lock mark: the field serves the solution service's series and the user interface
    // keeps it as it is; the setters, the renames and the saves answer E_HANDLE.
    bool IsEditLocked() const;
    // Gives the cached analysis objects the field id (0 detaches them).
    void TellAnalyses(long fieldId);

protected:
    // Views the edit of someone else (the optimisable-function object).
    void ViewEdit(FieldEditShare edit);
    void DropEdit();
    // The edit's current output (null without an edit or an output).
    CFieldOutputEdit* CurrentOutput() const;
    // A new object of the field the current output is defined on (null with S_OK for none, or when
    // it cannot be made): E_FAIL once the exit has begun, the load's failure, E_HANDLE without a
    // database. A built-in signal (a negative id) gets a plain field object when builtInSignals.
    HRESULT GetDefinitionFieldObject(const char* tag, bool builtInSignals, std::shared_ptr<CAutoVQField>& field);
    // The checks of the setters that take an object: the edit loaded, E_INVALIDARG without an
    // object (refusing the argument of that name), then EditableGuard.
    HRESULT ArgumentGuard(const CAutoVQObject* argument, std::string_view name);
    // The checks of the kind objects' setters: the edit loaded, a current output that takes
    // inputs (E_NOTIMPL otherwise), the edit not locked (E_HANDLE).
    HRESULT EditableGuard();
    // ... and before an input or output is added: E_FAIL once the exit has begun.
    HRESULT AdditionGuard();
    // The shape of the getters: `out` is `empty` until the edit is loaded, then what `read` gives.
    template <typename T, typename Read> HRESULT ReadLoaded(T& out, std::type_identity_t<T> empty, Read read)
    {
        out = empty;
        const HRESULT loaded = EnsureFieldEdit();
        if (Failed(loaded))
            return loaded;
        out = read();
        return S_OK;
    }
    // ... of a value of the current output: `empty` also while the edit has no output; `read`
    // gets the output.
    template <typename T, typename Read> HRESULT ReadOutput(T& out, std::type_identity_t<T> empty, Read read)
    {
        out = empty;
        const HRESULT loaded = EnsureFieldEdit();
        if (Failed(loaded))
            return loaded;
        if (const CFieldOutputEdit* output = CurrentOutput())
            out = read(*output);
        return S_OK;
    }
    // ... and of the setters: `change` runs only when EditableGuard lets it; the answer is the one
    // `change` gives, S_OK when it gives none.
    template <typename Change> HRESULT ChangeEditable(Change change)
    {
        const HRESULT guard = EditableGuard();
        if (Failed(guard))
            return guard;
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            return S_OK;
        } else {
            return change();
        }
    }
    // ... with `change` run guarded: what the edit model throws is reported, the answer stays S_OK.
    template <typename Change> HRESULT GuardedChange(Change change)
    {
        return ChangeEditable([&] { foundation::Guarded(change); });
    }
    // The cached prediction analysis (filled by the prediction kind).
    std::shared_ptr<CAutoVQFieldAnalysis> m_predictionAnalysis;

private:
    enum class ValueRead { MostRecentValue, MostRecentDate, IsCurrent, SignalPosition, RequiresAction };
    HRESULT ReadSeriesValue(ValueRead what, const char* tag, double& result);
    HRESULT DeleteUnusedInputs();
    // The series or group object of the field (id names the member that holds its id).
    template <typename Parent> HRESULT ParentObject(long CAutoVQField::*id, std::shared_ptr<Parent>& parent);
    HRESULT SaveEdit();
    void PrepareSave();
    // E_OBJECT_REQUIRED when the series or group the edit belongs to is gone.
    HRESULT OwnerGuard() const;

    AutomationHost& m_host;
    AutoClassId m_classId;
    FieldEditShare m_fieldEdit;
    long m_fieldId = 0;
    bool m_nameFollowsDefault = false;
    bool m_ownsEdit = false;
    bool m_deleteUnusedInputsOnSave = false;
    bool m_saveAsNew = false;
    std::string m_name;
    long m_dataId = 0;
    long m_groupId = 0;
    CUDBFieldTypeInfo m_typeInfo;
    std::shared_ptr<CAutoVQFieldAnalysis> m_signalAnalysis;
};

// The analysis objects a field object caches (signal analysis, prediction analysis): the field
// object tells them its id when it changes, and 0 when the field goes.
class CAutoVQFieldAnalysis : public CAutoVQObject {
public:
    virtual HRESULT SetFieldID(long fieldId) = 0;
};

} // namespace automation

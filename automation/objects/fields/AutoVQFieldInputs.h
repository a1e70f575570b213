#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/EditViews.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

class CFieldInputEdit;

namespace automation {

// One input of a function-defined field: a view of the input at its position in the field's edit.
// It shares the edit with the field object; once the field dropped the edit, or the position no
// longer holds an input, it answers 0x800A01A8.
class CAutoVQCalculationFieldInput : public CAutoVQObject {
public:
    CAutoVQCalculationFieldInput(AutomationHost& host, AutoClassId classId = AutoClassId::kCalculationFieldInput)
        : m_host(host), m_classId(classId)
    {
    }

    AutoClassId ClassId() const override { return m_classId; }
    long BoundId() const override { return m_at.Position() + 1; }

    // Binds the view to the input at position (0-based) of the edit; E_FAIL for a missing edit.
    HRESULT Attach(const FieldEditShare& edit, int position) { return m_at.Attach(edit, position); }
    // A new object of the source field's own class; null with S_OK for a constant.
    HRESULT get_Field(std::shared_ptr<CAutoVQField>& field) const;
    // field must be a field object of a stored field.
    HRESULT put_Field(const CAutoVQObject* field);
    HRESULT get_Value(double& value) const;
    HRESULT put_Value(double value);
    HRESULT get_Name(std::string& name) const;
    // Accepted and ignored: an input is named by its definition.
    HRESULT put_Name(const std::string& name);
    // Committee members: the votes of the member.
    HRESULT get_Votes(short& votes) const;
    HRESULT put_Votes(short votes);
    // Removes the input from the edit and detaches the object.
    HRESULT Delete();
    // Prediction inputs: whether training leaves the input out, whether optimisation may drop it,
    // its preprocessing code (low eight bits of its flags) and the function of a computed input.
    HRESULT get_ExcludedFromTraining(bool& value) const;
    HRESULT put_ExcludedFromTraining(bool value);
    HRESULT get_OptimizationAllowed(bool& value) const;
    HRESULT put_OptimizationAllowed(bool value);
    HRESULT get_Preprocessing(long& code) const;
    HRESULT put_Preprocessing(long code);
    // An optimisable-function object over the input's own nested edit; E_NOTIMPL without one.
    HRESULT get_Function(std::shared_ptr<CAutoVQField>& function) const;

private:
    CFieldInputEdit* Input() const;
    // The shape of the getters: `out` is `empty` while the view stands at no input, then what
    // `read` gives.
    template <typename T, typename Read> HRESULT ReadInput(T& out, std::type_identity_t<T> empty, Read read) const;
    // ... and of the processing-flag setters: the word `flags` gives is stored when it changed, and
    // the owner is told.
    template <typename Flags> HRESULT ChangeProcessingFlags(Flags flags, bool resultsAffected, bool resizeNetwork);

    AutomationHost& m_host;
    AutoClassId m_classId;
    EditPosition m_at;
};

// The inputs of a field's edit, one view per position, in the edit's order. Only an edit whose
// current output carries the collection's origin flag gives items.
class CAutoVQCalculationFieldInputCollection : public CAutoVQCollection<CAutoVQCalculationFieldInput> {
public:
    CAutoVQCalculationFieldInputCollection(AutomationHost& host,
                                           AutoClassId classId = AutoClassId::kCalculationFieldInputCollection,
                                           std::uint32_t requiredOrigin = kOriginFunction,
                                           AutoClassId itemClass = AutoClassId::kCalculationFieldInput)
        : CAutoVQCollection(classId, Lookup::NumberOnly), m_host(host), m_requiredOrigin(requiredOrigin),
          m_itemClass(itemClass)
    {
    }
    using CAutoVQCollection::Initialize;
    HRESULT Initialize(const FieldEditShare& edit);
    // Brings the items in line with the edit's inputs (matched by position).
    HRESULT Refresh();

private:
    // A new view, or null when the edit's current output lacks the origin flag.
    ItemPtr NewView() const;

    AutomationHost& m_host;
    std::uint32_t m_requiredOrigin;
    AutoClassId m_itemClass;
    FieldEditShare m_edit;
    bool m_initialized = false;
};

} // namespace automation

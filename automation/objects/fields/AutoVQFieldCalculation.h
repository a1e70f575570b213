#pragma once

#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/EditViews.h"

#include <memory>

class CFieldEdit;

namespace automation {

class CAutoVQCalculationFieldInputCollection;
class CAutoVQFunction;

// The function-definition methods of the fields a definition computes (calculation, alert,
// entry/exit system, the optimisable function of a prediction input): the definition as a function
// object, its replacement, and the field's input collection, kept for the object's life.
class FieldFunctionMethods {
public:
    HRESULT get_Function(CAutoVQField& field, std::shared_ptr<CAutoVQFunction>& function);
    // function must be a function object; a definition of a type the field's output cannot take
    // answers E_NOTIMPL.
    HRESULT put_Function(CAutoVQField& field, const CAutoVQObject* function);
    // loadEdit: load the field's edit on demand first (every kind but the optimisable function).
    HRESULT get_Inputs(CAutoVQField& field, bool loadEdit,
                       std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs);

private:
    FollowingViews<CAutoVQCalculationFieldInputCollection> m_inputs;
};

// The object of a calculation, alert or quantiset-application field, or (by class) the optimisable
// function that views the nested edit of a prediction input.
class CAutoVQCalculationField : public CAutoVQField {
public:
    explicit CAutoVQCalculationField(AutomationHost& host, AutoClassId classId = AutoClassId::kCalculationField)
        : CAutoVQField(host, classId)
    {
    }

    HRESULT get_Function(std::shared_ptr<CAutoVQFunction>& function) { return m_methods.get_Function(*this, function); }
    HRESULT put_Function(const CAutoVQObject* function) { return m_methods.put_Function(*this, function); }
    HRESULT get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs)
    {
        return m_methods.get_Inputs(*this, ClassId() != AutoClassId::kOptimizableFunction, inputs);
    }
    // Optimisable function only: views the nested edit, which must have a fixed current output.
    HRESULT AttachFieldEdit(const FieldEditShare& edit);

private:
    FieldFunctionMethods m_methods;
};

} // namespace automation

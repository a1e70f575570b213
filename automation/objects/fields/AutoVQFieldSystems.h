#pragma once

#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"

#include <memory>

namespace automation {

class CAutoVQCalculationFieldInput;
class CAutoVQCalculationFieldInputCollection;

// An entry/exit system: a signal field computed by an entry/exit-system definition from its
// inputs and traded with a trading style; optimisable, with the function-definition methods.
class CAutoVQEntryExitSystemField : public CAutoVQOptimizableField {
public:
    explicit CAutoVQEntryExitSystemField(AutomationHost& host)
        : CAutoVQOptimizableField(host, AutoClassId::kEntryExitSystemField)
    {
    }
    HRESULT get_Function(std::shared_ptr<CAutoVQFunction>& function) { return m_methods.get_Function(*this, function); }
    HRESULT put_Function(const CAutoVQObject* function) { return m_methods.put_Function(*this, function); }
    HRESULT get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs)
    {
        return m_methods.get_Inputs(*this, true, inputs);
    }

private:
    FieldFunctionMethods m_methods;
};

// A committee: a signal or value field that votes over its member fields.
class CAutoVQCommitteeField : public CAutoVQOptimizableField {
public:
    explicit CAutoVQCommitteeField(AutomationHost& host) : CAutoVQOptimizableField(host, AutoClassId::kCommitteeField)
    {
    }
    // The members, kept for the object's life.
    HRESULT get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs);
    // Adds the stored field as a member (field must be a field object); the member's view.
    HRESULT AddInput(const CAutoVQObject* field, std::shared_ptr<CAutoVQCalculationFieldInput>& input);

private:
    FollowingViews<CAutoVQCalculationFieldInputCollection> m_inputs;
};

} // namespace automation

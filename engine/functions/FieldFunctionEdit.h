#pragma once

#include "foundation/AppServices.h"

#include <functional>
#include <memory>
#include <string>

class CUDBDatabase;

namespace engine {

// One input of a field being edited, as FieldFunctionEdit exposes its current input.
class FieldFunctionInputEdit {
public:
    virtual ~FieldFunctionInputEdit() = default;

    virtual double GetValue() const = 0;
    // The field the input reads; 0 for a constant.
    virtual long GetSourceFieldId() const = 0;
    // Makes the input the constant value (unbound, shown as text, marked changed) and tells the
    // edit that owns it.
    virtual void SetConstant(double value, const std::string& text) = 0;
};

// The editable copy of a field, as a calculation function uses it to keep the constants an
// optimisation found for an inner function as a calculation field of its own. The field edit model
// lives above this layer and installs its factory at start-up; without one nothing is stored.
class FieldFunctionEdit {
public:
    virtual ~FieldFunctionEdit() = default;

    virtual void ResetToDefaults() = 0;
    // Starts a new field of the data series.
    virtual bool LoadNew(CUDBDatabase& database, long dataId) = 0;
    virtual void ConvertToCalculation() = 0;
    virtual void SetFunctionDefID(long definitionId) = 0;
    virtual void SetCurrentInput(int index) = 0;
    virtual int GetCurrentInputIndex() const = 0;
    virtual void SetCurrentInputField(long fieldId) = 0;
    // The current input; null when the edit has none at the current index.
    virtual FieldFunctionInputEdit* GetCurrentInput() = 0;
    virtual std::string GetDefaultName() = 0;
    // True when an identical field of that name exists; the edit then holds it.
    virtual bool FindMatchingFieldByName(CUDBDatabase& database, const std::string& name) = 0;
    virtual void UpdateDefaultOutputName() = 0;
    virtual bool Save(CUDBDatabase& database) = 0;
    virtual long GetPrimaryOutputFieldID() const = 0;
};

using FieldFunctionEditFactory = std::function<std::unique_ptr<FieldFunctionEdit>()>;

// Installs the factory of field edits (an empty one removes it) and returns the one before.
FieldFunctionEditFactory InstallFieldFunctionEditFactory(FieldFunctionEditFactory factory);
// A new edit of the installed factory; null when none is installed.
std::unique_ptr<FieldFunctionEdit> CreateFieldFunctionEdit();

} // namespace engine

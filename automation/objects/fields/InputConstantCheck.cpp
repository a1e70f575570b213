#include "automation/objects/fields/InputConstantCheck.h"

#include "automation/FunctionLease.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "engine/formula/CountInputRanges.h"
#include "engine/formula/FunctionDatabaseSource.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/NumberText.h"

#include <optional>
#include <string>
#include <vector>

namespace automation {

namespace {

constexpr const char* kTagRanges = "VQFI:CIR";
constexpr const char* kTagDefinition = "VQFI:CED";

using Ranges = std::vector<std::optional<engine::CountRange>>;

Ranges RangesOf(CMDBDatabase* functions, const CFieldEdit& edit)
{
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (!functions || !output || output->m_functionDefId == 0)
        return {};
    engine::FunctionDatabaseSource source(functions);
    return engine::CountInputRanges(source, static_cast<std::int32_t>(output->m_functionDefId));
}

bool Fits(const Ranges& ranges, const CFieldInputEdit& input, double value)
{
    const std::optional<engine::CountRange> range = engine::InputCountRange(ranges, input.m_order);
    return !range || range->Holds(value);
}

// Why the value does not fit the input's range, in words.
std::string RangeRefusal(const Ranges& ranges, const CFieldInputEdit& input, double value)
{
    const std::optional<engine::CountRange> range = engine::InputCountRange(ranges, input.m_order);
    const std::string bounds =
        range ? " " + std::to_string(range->minimum) + " to " + std::to_string(range->maximum) : std::string();
    return foundation::FormatRoundTrip(value) + " lies outside the range" + bounds + " of input " +
           std::to_string(input.m_order) +
           (input.m_parameterName.empty() ? std::string() : " (" + input.m_parameterName + ")");
}

// The constants of the edit and of every edit nested in its inputs.
bool ConstantsFit(CMDBDatabase* functions, const CFieldEdit& edit)
{
    const Ranges ranges = RangesOf(functions, edit);
    for (const auto& input : edit.GetInputs()) {
        if (input->HasNestedField()) {
            if (!ConstantsFit(functions, *input->GetNestedField()))
                return false;
            continue;
        }
        if (!input->IsConstant())
            continue;
        if (!Fits(ranges, *input, input->m_value)) {
            (void)RefuseArgument("the field's inputs", RangeRefusal(ranges, *input, input->m_value));
            return false;
        }
        // Every value of the range is tried in the constant's place.
        if (edit.HasOptimizableInputs() && input->IsOptimized())
            for (const double tried : {input->m_optimizationMinimum, input->m_optimizationMaximum})
                if (!Fits(ranges, *input, tried)) {
                    (void)RefuseArgument("the field's inputs",
                                         "the optimisation's bound " + RangeRefusal(ranges, *input, tried));
                    return false;
                }
    }
    return true;
}

} // namespace

HRESULT CheckInputConstant(AutomationHost& host, const CFieldEdit& edit, const CFieldInputEdit& input, double value)
{
    FunctionLease functions(host, kTagRanges);
    const Ranges ranges = RangesOf(functions.get(), edit);
    return Fits(ranges, input, value) ? S_OK : RefuseArgument("value", RangeRefusal(ranges, input, value));
}

HRESULT CheckEditConstants(AutomationHost& host, const CFieldEdit& edit)
{
    FunctionLease functions(host, kTagRanges);
    return ConstantsFit(functions.get(), edit) ? S_OK : E_INVALIDARG;
}

HRESULT CheckEditDefinition(AutomationHost& host, const CFieldEdit& edit)
{
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (!output || !(output->m_originFlags & kOriginFunction) || !output->HasInputs() || output->IsQuantiset() ||
        output->IsPrediction())
        return S_OK;
    if (output->m_functionDefId <= 0)
        return RefuseArgument("the field's function", "no function is chosen for the field");
    FunctionLease functions(host, kTagDefinition);
    if (!functions)
        return S_OK;
    return functions->GetFunctionDefName(static_cast<std::int32_t>(output->m_functionDefId)).empty()
               ? RefuseArgument("the field's function",
                                "the function database holds no definition " + std::to_string(output->m_functionDefId))
               : S_OK;
}

} // namespace automation

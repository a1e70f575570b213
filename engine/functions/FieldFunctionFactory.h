#pragma once

#include "foundation/time/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CFunction;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CUDBDatabase;
class CUDBFieldsSet;

// The function object of a field, its binding to inputs and outputs, and its saved state: the
// portfolio object's operations that the field-processing driver calls before and after a run.
// They live here rather than in database/ because they build engine objects; each takes the
// portfolio object of the calling thread. None of them throws: failures are reported through the
// application services and answered as each operation says.
namespace engine {

// The classes of function objects, chosen from a field's origin flags.
enum class FunctionClass {
    kNone,
    kCalculation,    // origin 0x2
    kPrediction,     // origin 0x4
    kOptimalSignal,  // origin 0x100
    kCommittee,      // origin 0x400
    kSignalAnalysis, // origin 0x800
};
inline constexpr std::size_t kFunctionClassCount = 6;

// The class of a row that defines a function of its own (origin 0x10), tested in the order
// above; kNone for other rows.
FunctionClass ClassifyFunction(std::uint32_t originFlags);

// Builds one function class from the row it is created from and the id of the computed field.
using FunctionCreator = std::unique_ptr<CFunction> (*)(CUDBDatabase& database, const CUDBFieldsSet& row,
                                                       std::int32_t fieldId);

// The creator a class starts with (FunctionCreators.cpp: each function class adds its own line
// there); null for a class the program cannot compute yet.
FunctionCreator BuiltInFunctionCreator(FunctionClass functionClass);

// Installs (or with null removes) the creator of a class. A class without a creator is answered
// with FieldFunctionStatus::kNotAvailable: the program has no computation for that kind yet
// (prediction, committee, optimal signal and signal analysis until their classes exist).
void SetFunctionCreator(FunctionClass functionClass, FunctionCreator creator);
FunctionCreator GetFunctionCreator(FunctionClass functionClass);

// What CreateFieldFunction found.
enum class FieldFunctionStatus {
    kCreated,
    kFromCache,    // taken out of the streaming function cache
    kNoFunction,   // the row has no function (pending deletion, secondary output, group level...)
    kNotAvailable, // a function field of a kind this program cannot compute yet
    kFailed,       // a database failure (reported)
};

// The field message the driver gives for FieldFunctionStatus::kNotAvailable.
inline constexpr const char* kFunctionNotAvailableText =
    "The computation for this kind of field is not available in this version of the program.";

// The function object of the Fields row the set stands on, owned by the caller; null when there
// is none (status says why). fieldId is 0 for the top-level call, which takes the row's own id;
// allowCache first looks in the streaming function cache for an object of that field.
std::unique_ptr<CFunction> CreateFieldFunction(CUDBDatabase& database, const CUDBFieldsSet& row, bool allowCache,
                                               std::int32_t fieldId = 0, FieldFunctionStatus* status = nullptr);

// The calculation function of a calculation field's row (the inner function of an input whose
// source is an inline calculation); null while the calculation class has no creator.
std::unique_ptr<CFunction> CreateCalculationFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);

// Empties the list and binds the function's inputs: its own trading-style price fields (optimal
// signal and signal analysis), then the "Field Inputs" rows; ordinary inputs end up in ascending
// order, then the trading-style inputs, then desired outputs in descending order.
void BindFunctionInputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                        CFunctionInputPtrList& inputs);
// The field and its secondary outputs as the output list, and the series' period flags into the
// function. 0, 2 (no function or row pending deletion) or 16 (a secondary output has no field in
// this series).
int LoadFieldOutputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                     CFunctionOutputPtrList& outputs);
// LoadFieldOutputs, then the desired-output inputs paired with the outputs from the second on.
void BindFunctionOutputs(CUDBDatabase& database, const CUDBFieldsSet& row, CFunction* function,
                         CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs);

// Saves the function's state with the field's [Last Processed Date] under global lock 0: both
// describe the same bar, or the state is cleared and the date emptied. True when saved, or when
// the date was empty and the state cleared; false when the row could not be updated or the lock
// was refused.
bool SaveFieldFunctionState(CUDBDatabase& database, CFunction* function, const foundation::DateTime& lastProcessed,
                            bool keepOldRows);
// Deletes the field's "Field Function State" rows (and the prediction's state weights file when
// asked); false for an id below 1, a refused lock or a file that stays.
bool ClearFieldFunctionState(CUDBDatabase& database, std::int32_t fieldId, bool deleteStateFile);

// The state weights file of a prediction field: the work directory + "PQ State " + id + ".pqw";
// empty for an id below 1.
std::string GetStateFileName(std::int32_t fieldId);

} // namespace engine

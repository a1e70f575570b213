#pragma once

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "engine/formula/PrimitiveFunctionTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Definition [Type] values.
enum FunctionDefinitionKind : short {
    kDefinitionFunction = 0,
    kDefinitionEntryExitSystem = 1,
    kDefinitionRuleSet = 2,
    kDefinitionRule = 3,
    kDefinitionAlert = 4,
};

// Definition [Flags] bits the formula engine reads.
enum FunctionDefinitionFlags : std::int32_t {
    kDefinitionHasDate = 0x10,           // the formula reads the bar's date
    kDefinitionExternalDll = 0x10000000, // computed by an external-function library
};

// Step [Flags] bits.
enum FunctionStepBufferFlags : std::int32_t {
    kStepBufferProp = 0x1,   // the value is written into every older row as well
    kStepBufferRecalc = 0x2, // every row of the buffer is recomputed each bar
};

// "Function Def Inputs" [Type] values.
enum FunctionInputType : short {
    kInputNumeric = 0,
    kInputSeries = 1,
    kInputInteger = 2,
    kInputFloat = 3,
    kInputNumericDefaultConstant = 4,
};

// IDs up to this name a built-in primitive, computed by the primitive table; every other
// definition is composite (or external), the seed's built-in indicators, systems and alerts below
// kFirstUserFunctionDefId as much as the user's own definitions.
inline constexpr std::int32_t kLastPrimitiveDefinitionId = kPrimitiveFunctionCount - 1;

// The columns of one "Function Defs" row that compiling a definition needs.
struct FunctionDefRow {
    std::int32_t id = 0;
    short type = kDefinitionFunction;
    short inputCount = 0;
    std::int32_t flags = 0;
};

// One "Function Steps" row.
struct FunctionStepRow {
    std::int32_t stepId = 0;
    short order = 0;
    std::int32_t performId = 0;
    std::int32_t flags = 0;
};

// One "Function Step Inputs" row: [Order] is the 1-based input position; [Input Column] n > 0 is
// input n of the definition, -m the value of step m, 0 the constant [Numeric Value].
struct FunctionStepInputRow {
    short order = 0;
    short inputColumn = 0;
    double numericValue = 0.0;

    bool operator==(const FunctionStepInputRow&) const = default;
};

// One "Function Def Inputs" row.
struct FunctionDefInputRow {
    short order = 0;
    double defaultValue = 0.0;
    short type = kInputSeries;
};

// Where compiled definitions read their rows from: the function database in the program, rows
// built in memory in tests and tools. Failures are thrown (CDaoException from a database); the
// compiler catches and reports them.
class FunctionDefinitionSource {
public:
    virtual ~FunctionDefinitionSource() = default;

    // False when there is no "Function Defs" row with that ID.
    virtual bool ReadDefinition(std::int32_t definitionId, FunctionDefRow& row) = 0;
    // The definition's steps ordered by [Order].
    virtual std::vector<FunctionStepRow> ReadSteps(std::int32_t definitionId) = 0;
    // The step's input rows ordered by [Order].
    virtual std::vector<FunctionStepInputRow> ReadStepInputs(std::int32_t stepId) = 0;
    // The definition's declared inputs ordered by [Order].
    virtual std::vector<FunctionDefInputRow> ReadDefinitionInputs(std::int32_t definitionId) = 0;
    // The library file and export prefix of an external definition; false without a row.
    virtual bool ReadExternalLibrary(std::int32_t definitionId, std::string& fileName, std::string& prefix) = 0;
};

} // namespace engine

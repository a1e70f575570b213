#include "engine/functions/FieldFunctionFactory.h"

#include "engine/functions/CommitteeFunction.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "engine/functions/SignalAnalysisFunction.h"

namespace engine {

// The function classes the program computes. A new class adds its case, returning a function
// that constructs it from the row and the field id.
FunctionCreator BuiltInFunctionCreator(FunctionClass functionClass)
{
    switch (functionClass) {
    case FunctionClass::kNone:
    case FunctionClass::kCalculation:
    case FunctionClass::kPrediction:
        break;
    case FunctionClass::kOptimalSignal:
        return &CreateOptimalSignalFunction;
    case FunctionClass::kCommittee:
        return &CreateCommitteeFunction;
    case FunctionClass::kSignalAnalysis:
        return &CreateSignalAnalysisFunction;
    }
    return nullptr;
}

} // namespace engine

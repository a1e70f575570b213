#include "prediction/fields/PredictionFieldOperations.h"

#include "engine/functions/Function.h"
#include "prediction/PredictionFunction.h"

namespace prediction {

namespace {

constexpr int kNothingFurther = 1;

CPredictionFunction* predictionOf(CFunction& function)
{
    return function.IsPrediction() ? static_cast<CPredictionFunction*>(&function) : nullptr;
}

} // namespace

int PredictionFieldOperations::AnalyzePrediction(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList&,
                                                 CFunctionOutputPtrList& outputs, bool variant)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? AnalyzePredictionField(database, prediction, outputs, variant) : kNothingFurther;
}

int PredictionFieldOperations::ReuseTraining(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                             CFunctionOutputPtrList& outputs)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? ReuseFieldTraining(database, prediction, inputs, outputs) : kNothingFurther;
}

int PredictionFieldOperations::Train(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                     CFunctionOutputPtrList& outputs, bool continueTraining)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? TrainPredictionField(database, prediction, inputs, outputs, continueTraining) : kNothingFurther;
}

int PredictionFieldOperations::Optimize(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                        CFunctionOutputPtrList& outputs)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? OptimizeField(database, prediction, inputs, outputs) : kNothingFurther;
}

void PredictionFieldOperations::PreAnalyze(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList&,
                                           CFunctionOutputPtrList& outputs, int mode)
{
    if (CPredictionFunction* prediction = predictionOf(function))
        PreAnalyzePredictionField(database, prediction, outputs, mode != 0);
}

void PredictionFieldOperations::ReportRecallFailure(CUDBDatabase& database, CFunction& function,
                                                    CFunctionInputPtrList& inputs, bool newData, bool wholeSeries,
                                                    int result)
{
    prediction::ReportRecallFailure(database, function, inputs, newData, wholeSeries, result);
}

} // namespace prediction

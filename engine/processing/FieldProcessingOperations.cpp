#include "engine/processing/FieldProcessingOperations.h"

#include "engine/functions/Function.h"
#include "engine/processing/FieldPostprocessing.h"
#include "engine/processing/FieldSignalAnalysis.h"

#include <atomic>

namespace engine {

namespace {

constexpr int kNothingFurther = 1;

FieldProcessingOperations& baseOperations()
{
    static FieldProcessingOperations operations;
    return operations;
}

std::atomic<FieldProcessingOperations*>& installed()
{
    static std::atomic<FieldProcessingOperations*> operations{nullptr};
    return operations;
}

} // namespace

int FieldProcessingOperations::AnalyzeSignal(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task)
{
    return AnalyzeSignalField(database, fieldId, task);
}

int FieldProcessingOperations::AnalyzePrediction(CUDBDatabase&, CFunction&, CFunctionInputPtrList&,
                                                 CFunctionOutputPtrList&, bool)
{
    return kNothingFurther;
}

int FieldProcessingOperations::Postprocess(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                           CFunctionOutputPtrList& outputs, bool variant)
{
    // A prediction's thresholds belong to the prediction's own operations.
    if (function.IsPrediction())
        return kNothingFurther;
    return PostprocessField(database, &function, inputs, outputs, variant);
}

int FieldProcessingOperations::ReuseTraining(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    return kNothingFurther;
}

int FieldProcessingOperations::Train(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, CFunctionOutputPtrList&, bool)
{
    return kNothingFurther;
}

int FieldProcessingOperations::Optimize(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    return kNothingFurther;
}

void FieldProcessingOperations::PreAnalyze(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, CFunctionOutputPtrList&,
                                           int)
{
}

int FieldProcessingOperations::PrepareRecall(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, CFunctionOutputPtrList&,
                                             bool)
{
    return 0;
}

void FieldProcessingOperations::CompleteRecall(CUDBDatabase&, CFunction&, CFunctionOutputPtrList&) {}

void FieldProcessingOperations::ReportRecallFailure(CUDBDatabase&, CFunction&, CFunctionInputPtrList&, bool, bool, int)
{
}

FieldProcessingOperations& ProcessingOperations()
{
    FieldProcessingOperations* operations = installed().load();
    return operations ? *operations : baseOperations();
}

FieldProcessingOperations* InstallProcessingOperations(FieldProcessingOperations* operations)
{
    return installed().exchange(operations);
}

} // namespace engine

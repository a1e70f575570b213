/*
 * Supplies the default behaviour behind the driver's dispatch and holds the pointer through which
 * another implementation takes over. Signal analysis and the postprocessing of functions that are
 * no predictions do real work here, while the remaining operations answer that nothing further is
 * to be done. The driver asks for the operations anew at each dispatch, so an installed
 * replacement takes effect from the next pass, and installing null brings the defaults back.
 */
#include "engine/processing/FieldProcessingOperations.h"

#include "engine/functions/Function.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "engine/processing/FieldPostprocessing.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/AppServices.h"

#include <atomic>

namespace engine {

namespace {

constexpr int kNothingFurther = 1;

FieldProcessingOperations& baseOperations()
{
    static FieldProcessingOperations operations;
    return operations;
}

// A static inside a function is initialised on first use, so installing works even while other
// sources are still initialising their own statics.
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
    // Here 0 means go on with the recalculation; the 1 used by the other defaults would end it.
    return 0;
}

void FieldProcessingOperations::CompleteRecall(CUDBDatabase&, CFunction&, CFunctionOutputPtrList&) {}

void FieldProcessingOperations::ReportRecallFailure(CUDBDatabase&, CFunction& function, CFunctionInputPtrList&, bool,
                                                    bool wholeSeries, int result)
{
    // Only a run over the whole series can tell that the signal never enters: a new bar computes
    // the last bars again, which need hold no entry.
    if (result != kProcessDone || !wholeSeries)
        return;
    // Null for any other kind of function, which then gets no warning.
    const auto* optimal = dynamic_cast<const COptimalSignalFunction*>(&function);
    if (optimal && !optimal->HasEntrySignal())
        foundation::App().AddFieldMessage(function.GetFieldId(),
                                          "No entry signals were generated. Check trading style and parameters.",
                                          foundation::kMessageWarning, 0);
}

FieldProcessingOperations& ProcessingOperations()
{
    // Loaded once into a local, so a change made by another thread between the test and the use
    // can't turn the result into a null reference.
    FieldProcessingOperations* operations = installed().load();
    return operations ? *operations : baseOperations();
}

FieldProcessingOperations* InstallProcessingOperations(FieldProcessingOperations* operations)
{
    // Swaps in one atomic step and returns null if the defaults were in effect. The caller keeps
    // ownership, so the object must outlive every call that may still use it.
    return installed().exchange(operations);
}

} // namespace engine

#pragma once

#include "foundation/AppServices.h"

#include <cstdint>

class CFunction;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CUDBDatabase;

namespace engine {

// The processing operations that the field-processing driver dispatches to but that live in the
// higher folders (signal and prediction analysis, post-processing, training, optimisation, the
// preparation of a prediction's network). The driver owns the binding, the result handling and
// the stage chain; an implementation only runs its operation and returns a processing result,
// clearing its own code on the outputs when it completes (CUDBDatabase::SetFieldProcessingCode).
//
// The base class is what the program does while an operation is not built yet: it answers 1
// ("done, nothing further to report") WITHOUT clearing the code and without touching any row.
// Result 1 posts no failure message and sets no error flag, so nothing misleading is reported;
// since the code stays pending, the driver's next pass finds the same code again and ends the
// call with 9 (the field is left pending for a later task) instead of looping.
class FieldProcessingOperations {
public:
    virtual ~FieldProcessingOperations() = default;

    // Code 576: the signal analysis of the field (AnalyzeSignalField); no function object is built
    // for it.
    virtual int AnalyzeSignal(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task);
    // Codes 640 and 2112 (variant): the prediction analysis.
    virtual int AnalyzePrediction(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                  CFunctionOutputPtrList& outputs, bool variant);
    // Codes 1600 and 1664 (variant): the signal optimisation of an optimisable function
    // (PostprocessField); the base leaves a prediction's thresholds alone (answer 1).
    virtual int Postprocess(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                            CFunctionOutputPtrList& outputs, bool variant);
    // Code 2592.
    virtual int ReuseTraining(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                              CFunctionOutputPtrList& outputs);
    // Codes 2624 (continuing) and 2688 (anew).
    virtual int Train(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                      CFunctionOutputPtrList& outputs, bool continueTraining);
    // Code 3200.
    virtual int Optimize(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                         CFunctionOutputPtrList& outputs);
    // The pre-analysis after a reuse (mode 0) or a training or optimisation (mode 1).
    virtual void PreAnalyze(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                            CFunctionOutputPtrList& outputs, int mode);

    // ---- the prediction's share of a recalculation ----
    // After Initialize: checks the network inputs, loads and creates the network (full: recall
    // the whole series). 0 to go on, else the result that ends the recalculation (its message
    // posted). The base has no prediction to prepare and answers 0.
    virtual int PrepareRecall(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                              CFunctionOutputPtrList& outputs, bool full);
    // After a successful recalculation: the recall status into the outputs' analysis rows.
    virtual void CompleteRecall(CUDBDatabase& database, CFunction& function, CFunctionOutputPtrList& outputs);
    // The messages of a recall that went wrong; the base reports nothing.
    virtual void ReportRecallFailure(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                     bool newData, bool wholeSeries, int result);
};

// The installed operations (the base until a higher folder installs its own). Not owned; null
// goes back to the base. Returns the previous one.
FieldProcessingOperations& ProcessingOperations();
FieldProcessingOperations* InstallProcessingOperations(FieldProcessingOperations* operations);

} // namespace engine

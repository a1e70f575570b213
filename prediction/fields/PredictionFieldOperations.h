#pragma once

#include "engine/processing/FieldProcessingOperations.h"

#include <cstdint>
#include <string>

class CFunction;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CPredictionFunction;
class CUDBDatabase;

// The portfolio's operations on prediction fields: what the field-processing driver runs for the
// training, reuse, optimisation and analysis codes of a prediction, the messages after a recall,
// and the export of a prediction's training data. Each takes the calling thread's portfolio
// object and a function the driver has created and bound; none throws (failures are reported and
// answered with a processing result).
namespace prediction {

// Codes 2624 (continueTraining, which becomes the function's continue flag) and 2688: trains the
// network over the field's training period; clears the code on the outputs when the training ran
// (0 or 1); a failed or fruitless training removes the weights file.
int TrainPredictionField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                         CFunctionOutputPtrList& outputs, bool continueTraining);
// Code 2592: takes over the training of the field whose training this one reuses.
int ReuseFieldTraining(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                       CFunctionOutputPtrList& outputs);
// Code 3200: the genetic optimisation of the network; the best candidate's weights are kept.
int OptimizeField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                  CFunctionOutputPtrList& outputs);

// Codes 1600 and 1664 (variant): the searched thresholds of each output against a trade simulation
// of its series, kept in the outputs' post-processing rows; the code cleared unless the result is
// a failure (1 when there was nothing to trade on). A training that left a problem in the first
// analysis row is not searched.
int PostprocessPredictionField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                               CFunctionOutputPtrList& outputs, bool variant);

// After a training, optimisation (reportData) or reuse: the periods' ranges and analysis rows of
// every output, the learning curve of the first, and messages about failures and dropped data.
void PreAnalyzePredictionField(CUDBDatabase& database, CPredictionFunction* function,
                               const CFunctionOutputPtrList& outputs, bool reportData);
// Codes 640 and 2112 (variant): the figures of every output's three analysis rows.
int AnalyzePredictionField(CUDBDatabase& database, CPredictionFunction* function, const CFunctionOutputPtrList& outputs,
                           bool variant);
// After a recalculation: why a network's recall failed, external data that lacked its current
// value (newData) and an entry/exit computation that never entered (wholeSeries).
void ReportRecallFailure(CUDBDatabase& database, CFunction& function, const CFunctionInputPtrList& inputs, bool newData,
                         bool wholeSeries, int result);

// Results of ExportPredictionData.
enum ExportResult : int {
    kExportWritten = 0,
    kExportStopped = 1,
    kExportNotPossible = 2,
    kExportFailed = 3,
    kExportInputsPending = 4,
};
// Writes the field's training samples to text files named after fileName (the user's choice).
int ExportPredictionData(CUDBDatabase& database, std::int32_t fieldId, const std::string& fileName);

// The driver's operations with the prediction's own; installed by InstallPredictionServices.
class PredictionFieldOperations : public engine::FieldProcessingOperations {
public:
    int AnalyzePrediction(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                          CFunctionOutputPtrList& outputs, bool variant) override;
    int ReuseTraining(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                      CFunctionOutputPtrList& outputs) override;
    // A prediction's thresholds; any other function goes to the driver's own signal optimisation.
    int Postprocess(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                    CFunctionOutputPtrList& outputs, bool variant) override;
    int Train(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
              CFunctionOutputPtrList& outputs, bool continueTraining) override;
    int Optimize(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                 CFunctionOutputPtrList& outputs) override;
    void PreAnalyze(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                    CFunctionOutputPtrList& outputs, int mode) override;
    void ReportRecallFailure(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs, bool newData,
                             bool wholeSeries, int result) override;
    // The network loaded and created before a recall; its recall status into the analysis rows
    // after it.
    int PrepareRecall(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                      CFunctionOutputPtrList& outputs, bool full) override;
    void CompleteRecall(CUDBDatabase& database, CFunction& function, CFunctionOutputPtrList& outputs) override;
};

} // namespace prediction

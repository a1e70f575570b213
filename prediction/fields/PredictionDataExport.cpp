// The export of a prediction field's training samples to text files.

#include "prediction/fields/PredictionFieldOperations.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "prediction/PredictionFunction.h"

#include <memory>

namespace prediction {

namespace {

constexpr int kExportTaskSteps = 2;

} // namespace

// Results start at kExportNotPossible, so the early returns for a missing, unsuitable or
// unloadable field need not set one. The input trees are released after the guarded block, which
// covers those returns as well.
int ExportPredictionData(CUDBDatabase& database, std::int32_t fieldId, const std::string& fileName)
{
    if (fieldId <= 0)
        return kExportNotPossible;
    foundation::AppServices& app = foundation::App();
    int result = kExportNotPossible;
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    // Declared outside the guarded block so that the function still exists while the input trees
    // are destroyed at the end.
    std::unique_ptr<CFunction> created;
    foundation::GuardedAll([&] {
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || !(row.m_originFlags & kOriginPrediction))
            return;
        created = engine::CreateFieldFunction(database, row, false, 0);
        if (!created || !created->IsPrediction())
            return;
        // The cast is valid because IsPrediction was checked just above.
        auto& function = static_cast<CPredictionFunction&>(*created);
        engine::BindFunctionInputs(database, row, &function, inputs);
        if (!inputs.AreAllInputsAvailable()) {
            result = kExportInputsPending;
            return;
        }
        engine::BindFunctionOutputs(database, row, &function, inputs, outputs);
        row.Close();
        function.Initialize(inputs, outputs, false);
        if (!function.LoadNetworkSettings(false) || !function.CreateNetwork())
            return;
        foundation::TaskScope task(app.AddTask(0, kTaskExporting, "Selected Data", kExportTaskSteps));
        function.SetTask(task);
        // The inner guard keeps an exception from skipping task.Complete and SetTask(0) below. A
        // stop request is looked at between gathering and writing, so a stop noticed there writes
        // no files.
        const bool gathered = foundation::GuardedAll([&] {
            if (function.GatherTrainingData(&database, inputs, outputs, true) != CPredictionFunction::kGatherDone)
                result = kExportFailed;
            else if (app.ShouldTaskStop(task, true))
                result = kExportStopped;
            else
                result = function.ExportNetworkDataFiles(fileName);
        });
        // The exception may have come after result was set, so the value is overwritten here.
        if (!gathered)
            result = kExportNotPossible;
        // A stopped export is no failure.
        task.Complete(result != kExportWritten && result != kExportStopped);
        // The task scope ends with this block while the function lives on, so the function must
        // let go of the task first.
        function.SetTask(0);
    });
    for (const auto& input : inputs)
        input->DestroyTree();
    return result;
}

} // namespace prediction

// The field-processing driver: one field's pending work, stage after stage, on a task worker.

#include "engine/processing/FieldProcessing.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBGroupTree.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/FunctionPtrList.h"
#include "engine/processing/FieldProcessingOperations.h"
#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoRecordset.h"

#include <memory>
#include <optional>
#include <vector>

using foundation::DateTime;

namespace engine {

namespace {

constexpr const char* kInputsGoneText =
    "One or more input fields, trading style fields, or desired output fields cannot "
    "be processed because they no longer exist.";
constexpr const char* kInputErrorsText = "One or more input fields, trading style fields, or desired output fields "
                                         "cannot be processed because they contain errors (or their inputs contain "
                                         "errors).";

// The message flag of a data-trading failure (the series' trading settings need the user).
constexpr int kMessageDataTrading = 0x80000;
constexpr const char* kNoDataTradingText = "The data trading settings have not been set for this data.";

// Covers results 2 to 8, so it depends on the numeric order of ProcessingResult. A new result
// numbered inside that span would count as a failure, with a posted failure text and no return to
// the streaming cache.
bool isFailure(int result)
{
    return result >= kProcessFailed && result <= kProcessOtherFailure;
}

// The results that mark the field's rows as failed (or, for 15, as having failed inputs).
bool marksError(int result)
{
    // Results 9 (stopped), 10 (series busy), 12 (field gone), 14 (column update) and 16 (waiting)
    // stay out: they leave work for later or no row to mark, so the field must not look broken
    // because of them.
    return isFailure(result) || result == kProcessSetupFailed || result == kProcessGeneticFailed ||
           result == kProcessInputErrors || result == kProcessInputsGone || result == kProcessNoDataTrading;
}

void postError(std::int32_t fieldId, const std::string& text, int type = foundation::kMessageError, int flags = 0)
{
    foundation::App().AddFieldMessage(fieldId, text, type, flags);
}

// The answer goes into the failure text of ReportProcessingResult. Code pairs that differ only by
// the flag handed to the operation share one name, so a message doesn't tell which of the two was
// pending.
const char* operationName(short code)
{
    switch (code) {
    case kProcessAnalyzeSignal:
        return "Analyze signal";
    case kProcessAnalyzePrediction:
    case kProcessAnalyzeBeforePostprocess:
        return "Analyze prediction";
    case kProcessRecalculate:
    case kProcessRecalculateBeforeAnalysis:
        return "Recalculate";
    case kProcessPostprocess:
    case kProcessPostprocessAfterAnalysis:
        return "Postprocessing";
    case kProcessReuseTraining:
        return "Reuse training";
    case kProcessTrainVariant:
    case kProcessTrain:
        return "Training";
    case kProcessOptimize:
        return "Optimize prediction";
    default:
        return "Processing";
    }
}

// What one pass reads of the field's row and binds for its operation.
struct Pass {
    // Stays 0 when preparePass answers before accepting the row's code. processField copies it
    // into its previous code.
    short code = 0;
    std::int32_t dataId = 0;
    std::unique_ptr<CFunction> function;
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
};

// Steps 2 to 14 of a pass: reads the row, builds and binds the function and checks its inputs.
// kProcessReady when the operation is to run.
int preparePass(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, short previous,
                int& stepCount, bool& reported, std::int32_t& waitFieldId, Pass& pass)
{
    auto& app = foundation::App();
    // Doesn't change inside the guarded block, where each early return carries its own answer.
    // After a failure it still holds kProcessReady, which the check below the block corrects when
    // there is no function to run.
    int result = kProcessReady;
    // No answer when reading the row or building the function failed.
    const std::optional<int> prepared = foundation::GuardedAllOr(std::optional<int>(), [&]() -> std::optional<int> {
        // The recordset is local to the guarded block, so it is gone before the operation runs and
        // rewrites the same row.
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kFirstRowReadOnly);
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete)
            return kProcessFieldGone;
        // Taken before the checks that can end the pass, because releaseFunction and the signal
        // analysis need the series number after the row has gone out of scope.
        pass.dataId = row.m_dataID;
        if (row.m_processingType == kProcessNone)
            return kProcessDone;
        // A pending column update comes before processing. It is queued and the pass ends with 14,
        // which marks no error and leaves the processing code as it was.
        if (row.m_pendingUpdateType != kPendingNone) {
            app.QueueFieldUpdate(fieldId);
            return kProcessColumnUpdate;
        }
        // Only ever on to a strictly smaller code: a code that came back is left for a later task.
        if (previous != 0 && previous <= row.m_processingType)
            return kProcessStopped;
        // Set only once the code has passed the comparison with the previous pass. With 2176 done
        // before, a row now at 1600 goes on, while one at 2176 or 2688 has already been answered
        // with 9.
        pass.code = row.m_processingType;
        const bool prediction = (row.m_originFlags & kOriginPrediction) != 0;
        const bool predictionWait =
            prediction && (pass.code == kProcessAnalyzeSignal || pass.code == kProcessRecalculate ||
                           pass.code == kProcessPostprocess);

        // Signal analysis works from the field number alone. It skips building, binding and input
        // checks, and its empty output list later makes markErrors fall back to the field's own
        // row.
        if (pass.code != kProcessAnalyzeSignal) {
            // Pending work is run through the primary output's row, whose function fills the
            // outputs bound to it. Setting reported keeps processField from posting a second,
            // general text for the same result 2.
            if (!(row.m_originFlags & kOriginPrimaryOutput)) {
                postError(fieldId, "Internal Error. Processing secondary output.");
                reported = true;
                return kProcessFailed;
            }
            FieldFunctionStatus status = FieldFunctionStatus::kNoFunction;
            // The stop check comes before the null check on purpose: a build cut short by a stop
            // then gives 9 and no message about a function that did not resolve.
            pass.function = CreateFieldFunction(database, row, pass.code == kProcessRecalculate, 0, &status);
            if (app.ShouldTaskStop(task, true))
                return kProcessStopped;
            if (!pass.function) {
                // Result 11 lies outside the failure range, so no general text follows this
                // message, yet marksError still marks the rows.
                if (status == FieldFunctionStatus::kNotAvailable) {
                    postError(fieldId, kFunctionNotAvailableText);
                    return kProcessSetupFailed;
                }
                // A function that can't be built because its definition field no longer exists
                // gives 11 in place of the internal error below.
                if (row.m_definitionFieldID != 0 && !database.FieldExists(row.m_definitionFieldID, true))
                    return kProcessSetupFailed;
                postError(fieldId, "Internal Error. Function did not resolve.");
                reported = true;
                return kProcessFailed;
            }
            // Only these two kinds of function are held to the data trading settings. The check
            // comes before binding, so the output list is still empty and only the field's own row
            // is marked.
            if ((pass.function->IsOptimalSignal() || pass.function->IsSignalAnalysis()) &&
                LacksDataTrading(*pass.function)) {
                postError(fieldId, kNoDataTradingText, foundation::kMessageError, kMessageDataTrading);
                return kProcessNoDataTrading;
            }

            pass.function->SetTask(task);
            BindFunctionInputs(database, row, pass.function.get(), pass.inputs);
            // The codes from 2592 upwards (reuse, training, optimisation) bind their outputs
            // through BindFunctionOutputs, which also takes the bound inputs, so the inputs must
            // be bound first. Lower codes work on the outputs the field already has.
            if (pass.code >= kProcessReuseTraining) {
                BindFunctionOutputs(database, row, pass.function.get(), pass.inputs, pass.outputs);
            } else {
                // Both 0 and kProcessReady let the pass go on; any other answer ends it and
                // becomes the pass's result.
                const int loaded = LoadFieldOutputs(database, row, pass.function.get(), pass.outputs);
                if (loaded != 0 && loaded != kProcessReady)
                    return loaded;
                // Waiting on an output leaves waitFieldId at 0, since that number names only an
                // input.
                if (pass.outputs.FindPendingOutput() != 0)
                    return kProcessWaiting;
            }
            if (app.ShouldTaskStop(task, true))
                return kProcessStopped;
            // Missing inputs are ruled out first, so the error and pending checks below work on a
            // fully resolved list. The tests run from lasting trouble to passing trouble: gone
            // gives 17, erroneous 15, still pending 16.
            if (!pass.inputs.AreAllResolved()) {
                postError(fieldId, kInputsGoneText);
                return kProcessInputsGone;
            }
            if (pass.inputs.FindErroneousSource(true) != 0) {
                postError(fieldId, kInputErrorsText, foundation::kMessageWarning);
                return kProcessInputErrors;
            }
            // Both searches run before either is acted on, so an input awaiting a column update
            // gets that update queued even when another input is pending. If only an update is
            // outstanding, the result is 16 with waitFieldId 0.
            const std::int32_t pending = pass.inputs.FindPendingSource(predictionWait);
            const std::int32_t updating = pass.inputs.FindUpdatingSource();
            if (pending != 0 || updating != 0) {
                if (updating != 0)
                    app.QueueFieldUpdate(updating);
                waitFieldId = pending;
                return kProcessWaiting;
            }
            // Asked last, once no input is erroneous, pending or being updated. A nonzero answer
            // means waiting, and the input to wait for is then read from the list itself.
            if (pass.inputs.CheckExternalData(&database, pass.dataId) != 0) {
                waitFieldId = pass.inputs.FindWaitingInput();
                return kProcessWaiting;
            }
        }

        // The count belongs to the whole call and is set by the first pass that gets this far.
        // Later passes have smaller codes and would give a smaller total, which would make the
        // progress jump.
        if (stepCount == 0) {
            stepCount = GetProcessingStepCount(row);
            if (stepCount == 0) {
                postError(fieldId, "Internal Error. Number of subtasks zero.");
                reported = true;
                return kProcessFailed;
            }
            app.SetTaskStepCount(task, stepCount);
        }
        return result;
    });
    // An answer, kProcessReady included, is final. Without one the guarded block failed: if the
    // row could not be read, code is 0 and the function null, so the result below becomes 2.
    if (prepared)
        return *prepared;
    // Without a function nothing can be dispatched (signal analysis needs none).
    if (result == kProcessReady && !pass.function && pass.code != kProcessAnalyzeSignal)
        result = kProcessFailed;
    return result;
}

// Step 15: runs the operation of the pass's code.
int dispatch(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, Pass& pass, bool& reported)
{
    FieldProcessingOperations& operations = ProcessingOperations();
    CFunction* function = pass.function.get();
    const char* name = operationName(pass.code);
    // Starts as a failure, so a code that doesn't suit the function, such as a prediction analysis
    // of something that is no prediction, runs nothing and is reported as 2.
    int result = kProcessFailed;
    switch (pass.code) {
    case kProcessAnalyzeSignal:
        // A streaming series is not analysed. The answer 1 reports nothing, and the code stays on
        // the row because no operation ran to clear it.
        result = foundation::App().IsSeriesStreaming(pass.dataId) ? kProcessNothingFurther
                                                                  : operations.AnalyzeSignal(database, fieldId, task);
        reported = ReportProcessingResult(result, fieldId, name);
        return result;
    case kProcessAnalyzePrediction:
    case kProcessAnalyzeBeforePostprocess:
        if (function && function->IsPrediction())
            result = operations.AnalyzePrediction(database, *function, pass.inputs, pass.outputs,
                                                  pass.code == kProcessAnalyzeBeforePostprocess);
        reported = ReportProcessingResult(result, fieldId, name);
        return result;
    case kProcessRecalculate:
    case kProcessRecalculateBeforeAnalysis:
        result = RecalculateField(database, function, pass.inputs, pass.outputs,
                                  pass.code == kProcessRecalculateBeforeAnalysis);
        reported = ReportProcessingResult(result, fieldId, name);
        return result;
    case kProcessPostprocess:
    case kProcessPostprocessAfterAnalysis:
        if (function && function->IsOptimizable())
            result = operations.Postprocess(database, *function, pass.inputs, pass.outputs,
                                            pass.code == kProcessPostprocessAfterAnalysis);
        reported = ReportProcessingResult(result, fieldId, name);
        return result;
    case kProcessReuseTraining:
    case kProcessTrainVariant:
    case kProcessTrain:
    case kProcessOptimize: {
        // All four codes of this group need a prediction. Anything else leaves here with 2 before
        // stored analyses can be deleted.
        if (!function || !function->IsPrediction()) {
            reported = ReportProcessingResult(result, fieldId, name);
            return result;
        }
        if (pass.code == kProcessReuseTraining) {
            result = operations.ReuseTraining(database, *function, pass.inputs, pass.outputs);
        } else if (pass.code == kProcessOptimize) {
            // The old analysis rows go before the optimisation starts, so they are gone even if it
            // then fails or is stopped.
            DeleteFieldAnalyses(database, pass.outputs);
            result = operations.Optimize(database, *function, pass.inputs, pass.outputs);
        } else {
            result =
                operations.Train(database, *function, pass.inputs, pass.outputs, pass.code == kProcessTrainVariant);
        }
        // Results 0 and 1 are both followed by the pre-analysis, with mode 0 after a reuse and 1
        // after training or optimisation. Other results skip it and go to the report, which posts
        // only for 2 to 8.
        if (result == kProcessDone || result == kProcessNothingFurther)
            operations.PreAnalyze(database, *function, pass.inputs, pass.outputs,
                                  pass.code == kProcessReuseTraining ? 0 : 1);
        else
            reported = ReportProcessingResult(result, fieldId, name);
        return result;
    }
    default:
        postError(fieldId, "Internal Error. Unknown processing type.");
        reported = true;
        return kProcessFailed;
    }
}

// Whether a "Field Updates" row already asks for the field's alert priority.
bool isAlertUpdateQueued(CUDBDatabase& database, std::int32_t fieldId)
{
    // A field can have several update rows, so all are scanned until one both sets a priority and
    // includes this flag. A row with another action, or for other flags, does not count.
    CUDBFieldUpdatesSet rows(&database);
    rows.SetFilterId(CUDBFieldUpdatesTable::kFieldID, fieldId);
    rows.Open(kDaoForwardOnly | kDaoReadOnly);
    for (; !rows.IsEOF(); rows.MoveNext())
        if (rows.m_action == kPrioritySet && (rows.m_priorityUpdate & kPriorityOwn4))
            return true;
    return false;
}

// Step 16: whether another pass follows; notes an input-error mark to be cleared and queues the
// alert priority of an alert field.
bool rereadRow(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, bool& carriedInputErrors)
{
    auto& app = foundation::App();
    // A failure while rereading gives false, which ends the call with the result already reached.
    return foundation::GuardedAllOr(false, [&] {
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kFirstRowReadOnly);
        if (row.IsEOF())
            return false;
        const short code = row.m_processingType;
        // Another pass needs a pending code and a series. On a streaming series, codes below
        // kProcessRecalculate are left pending, and kProcessPostprocess goes on only while this
        // task is the current one.
        const bool again = code != kProcessNone && row.m_dataID != 0 &&
                           (code >= kProcessRecalculate || !app.IsSeriesStreaming(row.m_dataID)) &&
                           (code != kProcessPostprocess || app.IsCurrentTask(task));
        // Noted even when no further pass follows, since the stage just completed is what allows
        // the old mark to be cleared.
        carriedInputErrors = (row.m_originFlags & kOriginInputErrors) != 0;
        // The priority is asked for only if the row doesn't have it yet and isn't being deleted.
        // The queue is searched first, so repeated passes over an alert field don't pile up equal
        // requests.
        if ((row.m_originFlags & kOriginAlert) && !(row.m_priorityFlags & kPriorityOwn4) &&
            row.m_pendingUpdateType != kPendingDelete) {
            // Closed before the update table is read and written, so this row isn't held open
            // meanwhile. What is needed from it has been read by now.
            row.Close();
            if (!isAlertUpdateQueued(database, fieldId))
                database::grouptree::AddFieldUpdate(database, fieldId, kPriorityOwn4, kPrioritySet);
        }
        return again;
    });
}

// Step 17: the error marks of the field's rows (each bound output, else the field's own row).
void markErrors(CUDBDatabase& database, std::int32_t fieldId, const CFunctionOutputPtrList& outputs, int result,
                bool carriedInputErrors)
{
    std::vector<std::int32_t> ids;
    for (const auto& output : outputs)
        if (output->m_fieldId > 0)
            ids.push_back(output->m_fieldId);
    // The list is empty after a signal analysis or when the pass ended before its outputs were
    // bound. The field's own row then carries the mark.
    if (ids.empty())
        ids.push_back(fieldId);
    // Each row has its own guard, so a failure on one output doesn't keep the others from being
    // marked.
    for (std::int32_t id : ids) {
        // A row that is gone is skipped; after a failure the change is still announced.
        const bool present = foundation::GuardedAllOr(true, [&] {
            CUDBFieldsSet row(&database);
            row.SetFilterId(CUDBFieldsTable::kFieldID, id);
            row.Open();
            if (row.IsEOF())
                return false;
            row.Edit();
            // Three cases: a success clears the mark noted by rereadRow, result 15 sets that same
            // mark, and the other error results set kOriginHeldBack. With a carried mark and
            // result 0, only kOriginInputErrors is removed and the other flags stay.
            if (carriedInputErrors && (result == kProcessDone || result == kProcessNothingFurther))
                row.m_originFlags &= ~kOriginInputErrors;
            else if (result == kProcessInputErrors)
                row.m_originFlags |= kOriginInputErrors;
            else
                row.m_originFlags |= kOriginHeldBack;
            row.Update();
            row.Close();
            return true;
        });
        if (!present)
            continue;
        foundation::App().NotifyFieldChanged({.fieldId = id,
                                              .flags = CUDBDatabase::kChangeFieldValues,
                                              .first = DateTime::Null(),
                                              .last = DateTime::Null()});
    }
}

// Step 20: a reusable streaming calculation goes back to the cache; anything else is deleted.
void releaseFunction(std::int32_t fieldId, Pass& pass, int result)
{
    // Null after a signal analysis, or when the pass ended before the function was built.
    if (!pass.function)
        return;
    auto& app = foundation::App();
    const bool streaming = pass.dataId != 0 && app.IsSeriesStreaming(pass.dataId);
    // Only results 2 to 8 bar the cache here. The series must still be streaming now, and only
    // kProcessRecalculate qualifies, not the full recalculation of code 2176.
    if (pass.function->IsReusable() && pass.code == kProcessRecalculate && !isFailure(result) && streaming) {
        // The cache takes lock 15 itself; an object it refuses is deleted there.
        StreamingFunctionCache().Add(std::move(pass.function));
        return;
    }
    // Tells, in diagnostic mode only, why a completed recalculation on a streaming series could
    // not keep its function. It changes nothing about the release below.
    if (app.IsDiagnosticMode() && pass.function->CanResumeFromState() && pass.code == kProcessRecalculate &&
        pass.function->GetLead() == 0 && result == kProcessDone && app.IsStreaming() && streaming) {
        const char* reason =
            pass.function->IsReusable() ? "Unknown" : "Not Valid To Reuse - may have slower periodicity inputs";
        postError(fieldId, std::string("BWMode: Could not save streaming function for reuse. (reason: ") + reason + ")",
                  foundation::kMessageDiagnostic);
    }
    // Deletes the function while the lists bound to it still exist. Left to Pass it would go last,
    // since members are destroyed in reverse order of declaration.
    pass.function.reset();
}

} // namespace

bool LacksDataTrading(const CFunction& function)
{
    return function.GetTradingStyle().LacksDataTrading();
}

// Estimates the steps of the whole chain that starts at the pending code, not of one pass. The row
// must still carry that code, so this is called before the operation runs.
int GetProcessingStepCount(CUDBFieldsSet& row)
{
    if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || !(row.m_originFlags & kOriginPrimaryOutput))
        return 1;
    // A signal field adds one step in most cases: a recalculation counts 1 for a plain field, 2
    // for a prediction or a plain signal, and 3 for a prediction that is a signal.
    const int signal = row.m_type == kFieldTypeSignal ? 1 : 0;
    const bool prediction = (row.m_originFlags & kOriginPrediction) != 0;
    switch (row.m_processingType) {
    case kProcessAnalyzeSignal:
        return 1;
    case kProcessAnalyzePrediction:
        return 1 + signal;
    case kProcessRecalculate:
        return (prediction ? 2 : 1) + signal;
    case kProcessPostprocess:
    case kProcessPostprocessAfterAnalysis:
        return (prediction ? 3 : 2) + signal;
    case kProcessAnalyzeBeforePostprocess:
        return 4 + signal;
    case kProcessRecalculateBeforeAnalysis:
        return 5 + signal;
    case kProcessReuseTraining:
        // Without a signal the chain has 3 steps. With one it has 7, or 6 when the row's flags
        // skip the postprocessing.
        return !signal ? 3 : (row.m_originFlags & kOriginSkipPostprocessing) ? 6 : 7;
    case kProcessTrainVariant:
    case kProcessTrain:
    case kProcessOptimize:
        return signal ? 8 : 4;
    default:
        return 1 + signal;
    }
}

namespace {
// Declared ahead because ProcessField calls it before its definition. Both unnamed namespace
// blocks are the same namespace within this source.
int processField(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, std::int32_t& waitFieldId);
} // namespace

int ProcessField(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, std::int32_t& waitFieldId)
{
    // A refusal thrown out of a pass skips markErrors and the report, so the field is neither
    // marked nor complained about. Unwinding destroys the pass with its function, and any other
    // exception is thrown on to the caller.
    try {
        return processField(database, fieldId, task, waitFieldId);
    } catch (const std::exception& e) {
        if (!foundation::IsPassingRefusal(e))
            throw;
        // A write refused for another program's hold past the patience (or the program's own
        // writers past it): a passing conflict, so the field goes back in line as it was.
        return kProcessSeriesBusy;
    }
}

namespace {

// Each turn prepares, dispatches, rereads, marks, reports and releases, in that order. It ends
// because a next pass must find a strictly smaller code, and the result is that of the last pass:
// an operation that answers 1 without clearing its code makes the call return 9.
int processField(CUDBDatabase& database, std::int32_t fieldId, foundation::TaskHandle task, std::int32_t& waitFieldId)
{
    waitFieldId = 0;
    if (fieldId == 0 || task == 0)
        return kProcessFailed;
    auto& app = foundation::App();
    int stepCount = 0;
    short previous = 0;
    bool reported = false;
    for (;;) {
        if (app.ShouldTaskStop(task, true))
            return kProcessStopped;
        // Made anew for each pass, so no function, list or code of an earlier stage reaches the
        // next one.
        Pass pass;
        reported = false;
        // A failure's reason is that of this pass alone.
        (void)foundation::TakeNotedWriteRefusal();
        int result = preparePass(database, fieldId, task, previous, stepCount, reported, waitFieldId, pass);
        if (result == kProcessReady)
            result = dispatch(database, fieldId, task, pass, reported);

        bool again = false;
        bool carriedInputErrors = false;
        // The row is reread only after a success. Failed, stopped or waiting passes leave again
        // false and end the call.
        if (result == kProcessReady || result == kProcessDone || result == kProcessNothingFurther)
            again = rereadRow(database, fieldId, task, carriedInputErrors);
        // Must come before the pass goes, since its bound outputs name the rows to mark. A success
        // comes here too when an old input-error mark has to be cleared.
        if (carriedInputErrors || marksError(result))
            markErrors(database, fieldId, pass.outputs, result, carriedInputErrors);
        // Catches failures that posted nothing so far, such as a row that could not be read. The
        // flag keeps a failure from being reported twice.
        if (isFailure(result) && !reported)
            reported = ReportProcessingResult(result, fieldId, "Processing");

        // Inputs (with their inner functions) and outputs go with the pass; the function may go
        // to the streaming cache.
        releaseFunction(fieldId, pass, result);
        // Kept for the next preparePass, which compares the row's new code with it.
        previous = pass.code;
        if (!again || pass.code == kProcessNone)
            return result;
    }
}

} // namespace

} // namespace engine

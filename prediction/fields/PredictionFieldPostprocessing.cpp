// Post-processing of a prediction field: the thresholds that turn each network output into a
// signal, searched by the genetic algorithm against a trade simulation of the output's series.

#include "prediction/fields/PredictionFieldOperations.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/GeneticSearch.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "prediction/PredictionFunction.h"

#include <algorithm>
#include <memory>

namespace prediction {

namespace {

using namespace engine;

// Decides from the stored analysis row whether a threshold search is worthwhile, then rebuilds the
// function's network and handles its outputs one after another. The driver at the end prepares the
// shared function object, and postprocessOutput works on it through its current output, its
// genetic settings and its lists of trading values, so the outputs cannot be handled in parallel
// or before the preparation. The first output that does not end with kProcessDone ends the loop.
// One flag, carried across the outputs, records whether any search found a result; the thresholds
// are then saved once, after the last output.
constexpr int kThresholdSearchTaskKind = 16;
constexpr int kMessageDataTrading = 0x80000;
constexpr long kNoSignalField = 0;
constexpr const char* kUpdateName = "PSO";
constexpr const char* kDefinitionErrorText =
    "The definition for this field contains an error during signal optimization.";
constexpr const char* kGeneticFailedText = "The genetic optimization failed to initialize.";
constexpr const char* kNoDataTradingText = "The data trading settings have not been set for this data.";

// kMissing means no analysis row was read, kClean a row with zero state flags, kProblem a row with
// any flag set.
enum class AnalysisState { kMissing, kClean, kProblem };

// The state the last training left in the first analysis row of the field.
AnalysisState readAnalysisState(CUDBDatabase& database, std::int32_t fieldId)
{
    // An empty row set, or a read that ends before the assignment, leaves kMissing, which the
    // caller turns into kProcessFailed.
    AnalysisState state = AnalysisState::kMissing;
    foundation::Guarded([&] {
        CUDBFieldAnalysisSet row(&database);
        row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, fieldId, CUDBFieldAnalysisSet::kSubset, 0);
        row.Open(kDaoReadOnly);
        if (!row.IsEOF())
            state = row.m_stateFlags != 0 ? AnalysisState::kProblem : AnalysisState::kClean;
        row.Close();
    });
    return state;
}

// Moves the function's current output while it looks and stops at the first match, so a caller
// must select its own output again afterwards.
bool anyOutputThresholded(CPredictionFunction& function)
{
    bool any = false;
    for (int i = 0; i < function.GetOutputCount() && !any; ++i) {
        function.SetCurrentOutput(i);
        any = function.IsCurrentOutputThresholded();
    }
    // Puts the selection back to the first output wherever the loop ended.
    function.SetCurrentOutput(0);
    return any;
}

// A list that is empty or holds only zeros counts as having no values: {0, 0} gives false, {0,
// 0.4} gives true. An index outside the outputs makes at() throw.
bool hasPostprocessingValues(CPredictionFunction& function, int output)
{
    const auto& values = function.GetOutputs().at(static_cast<std::size_t>(output)).postprocessing;
    return std::any_of(values.begin(), values.end(), [](double v) { return v != 0.0; });
}

// One output's threshold search (or, for an output without one, its progress step).
int postprocessOutput(CUDBDatabase& database, CPredictionFunction& function, const CFunctionOutput& output, int index,
                      bool variant, bool& optimized)
{
    foundation::AppServices& app = foundation::App();
    const std::int32_t fieldId = function.GetFieldId();
    const foundation::TaskHandle task = function.GetDefaultTask();
    // Must come before the threshold question below, which is asked of the current output.
    function.SetCurrentOutput(index);
    // Stays null for an output without thresholds; the preparation below still runs for it, up to
    // the candidates.
    std::unique_ptr<GeneticSearch> search;
    if (function.IsCurrentOutputThresholded()) {
        function.LoadGeneticSettings(output.m_fieldId);
        search = CreateGeneticSearch((function.GetGeneticFlags() & kGeneticSteadyState) != 0);
    }
    if (!function.PrepareOptimization(&database, search.get(), index, output.m_fieldId)) {
        app.AddFieldMessage(fieldId, kGeneticFailedText, foundation::kMessageError);
        return kProcessGeneticFailed;
    }
    if (function.IsSignalField() && engine::LacksDataTrading(function)) {
        app.AddFieldMessage(fieldId, kNoDataTradingText, foundation::kMessageError, kMessageDataTrading);
        return kProcessNoDataTrading;
    }
    CSignalAnalysisTradingValuesList& values = function.GetFirstTradingValues();
    // Both lists belong to the function and are used again for each output, so the previous
    // output's values must go first.
    values.clear();
    function.GetSecondTradingValues().clear();
    const int loaded = LoadSignalAnalysisTradingValues(database, output.m_dataId, function.GetTradingStyle(), values,
                                                       kNoSignalField, task);
    // kProcessNothingFurther is no failure here: whatever was loaded is used, and only an empty
    // list ends the work.
    if (loaded != kProcessDone && loaded != kProcessNothingFurther)
        return loaded;
    if (values.empty())
        return kProcessNothingFurther;
    function.SplitSecondPeriod();
    // Stored values are kept as they are unless a variant is asked for; without any, candidates
    // are built even when no search follows.
    if (variant || !hasPostprocessingValues(function, index))
        function.BuildThresholdCandidates();
    // An output without a search still counts as one step of the field's task.
    if (!search) {
        app.AdvanceTaskProgress(task, 1);
        return kProcessDone;
    }
    foundation::Guarded([&] {
        CUDBFieldProgressTable table(&database, output.m_fieldId, CUDBFieldProgressTable::kSignalSuffix);
        table.OpenOrCreate(true, 0);
        table.Close();
    });
    foundation::TaskScope subTask(app.AddFieldTask(task, kThresholdSearchTaskKind, output.m_fieldId,
                                                   static_cast<int>(function.GetTotalEvaluations())));
    // When no subtask could be added, its handle is 0 and the search reports to the field's own
    // task.
    function.RunOptimization(*search, subTask != 0 ? subTask.Handle() : task);
    int result = kProcessDone;
    // A stop can be requested on either task, so both are asked; the subtask only if it exists.
    if (app.ShouldTaskStop(task, true) || (subTask != 0 && app.ShouldTaskStop(subTask, true)))
        result = kProcessStopped;
    subTask.Complete(result != kProcessDone);
    // The subtask is complete, so the function must not go on holding its handle.
    function.SetTask(0);
    // Accumulates over the outputs: a later one without a best genome does not undo an earlier
    // success.
    optimized = optimized || function.HasBestGenome();
    return result;
}

} // namespace

int PostprocessPredictionField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                               CFunctionOutputPtrList& outputs, bool variant)
{
    if (!function || outputs.empty())
        return kProcessFailed;
    const std::int32_t fieldId = function->GetFieldId();
    int result = kProcessDone;
    bool optimized = false;
    const AnalysisState state = readAnalysisState(database, fieldId);
    // Returns before the processing code is touched, so the step stays pending.
    if (state == AnalysisState::kMissing)
        return kProcessFailed;
    // A training that reported a problem leaves nothing worth a threshold search.
    if (state == AnalysisState::kClean) {
        // A plain return inside the body counts as reached; only a body cut short gives false,
        // which is handled below.
        const bool reached = foundation::GuardedAll([&] {
            function->Initialize(inputs, outputs, true);
            if (function->HasDefinitionError()) {
                foundation::App().AddFieldMessage(fieldId, kDefinitionErrorText, foundation::kMessageError);
                result = kProcessSetupFailed;
                return;
            }
            result = function->CollectInputVectors(&database, inputs, outputs, false);
            if (result != kProcessDone)
                return;
            if (!function->LoadNetworkSettings(false) || !function->CreateNetwork()) {
                result = kProcessFailed;
                return;
            }
            // Without output ranges there is nothing to search, but this result still lets the
            // code be cleared at the end.
            if (!function->ComputeOutputRanges()) {
                result = kProcessNothingFurther;
                return;
            }
            if (!anyOutputThresholded(*function))
                return;
            // The position in outputs doubles as the function's output index, so both must keep
            // the same order.
            for (std::size_t i = 0; i < outputs.size() && result == kProcessDone; ++i)
                result = postprocessOutput(database, *function, *outputs[i], static_cast<int>(i), variant, optimized);
            // Saves only after every output succeeded; if the second of three is stopped, the
            // first one's thresholds are not written.
            if (optimized && result == kProcessDone)
                function->SavePostprocessing(outputs);
        });
        // Keeps a more specific result if one was set before the body was cut short.
        if (!reached && result == kProcessDone)
            result = kProcessFailed;
    }
    // Stops and failures leave the codes set. A field whose training reported a problem arrives
    // here with kProcessDone and has them cleared.
    if (result != kProcessDone && result != kProcessNothingFurther)
        return result;

    // Clearing 1664 clears 1600 as well; the field goes on with its recalculation.
    const foundation::UpdateScope update(kUpdateName);
    for (const auto& output : outputs)
        (void)database.SetFieldProcessingCode(output->m_fieldId, kProcessPostprocessAfterAnalysis, false,
                                              foundation::DateTime::Null(), foundation::DateTime::Null(), 0,
                                              foundation::DateTime::Null());
    return result;
}

} // namespace prediction

// Post-processing of a field: its signal optimisation by the genetic algorithm.

#include "engine/processing/FieldPostprocessing.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/GeneticSearch.h"
#include "engine/functions/OptimizableFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"

#include <memory>

using foundation::DateTime;

namespace engine {

namespace {

// Runs one genetic search per output of a field, then stores what was found and removes the
// processing request. The input vectors are collected once and shared by the searches, while
// genetic settings, search object and trading values are renewed for each output. A single result
// code steers the flow: a failure returns at once, a stop ends the loop, and only a finished or
// pointless search reaches the step that updates the processing codes.
constexpr int kOptimizationTaskKind = 16; // the progress sub-task of one output's search
constexpr int kMessageDataTrading = 0x80000;
constexpr const char* kUpdateName = "PSO";
constexpr const char* kDefinitionErrorText =
    "The definition for this field contains an error during signal optimization.";
constexpr const char* kGeneticFailedText = "The genetic optimization failed to initialize.";
constexpr const char* kNoDataTradingText = "The data trading settings have not been set for this data.";

void post(std::int32_t fieldId, const char* text, int flags = 0)
{
    foundation::App().AddFieldMessage(fieldId, text, foundation::kMessageError, flags);
}

// One "Field OptimizationRange" row per subset with the function's period dates.
void storeOptimizationRanges(CUDBDatabase& database, std::int32_t fieldId, const COptimizableFunction& function)
{
    for (int subset = 0; subset < COptimizableFunction::kSubsetCount; ++subset)
        foundation::Guarded([&] {
            CUDBFieldOptimizationRangeSet row(&database);
            row.SetFilterTwoIds(CUDBFieldOptimizationRangeTable::kFieldID, fieldId,
                                CUDBFieldOptimizationRangeTable::kSubset, subset);
            row.Open();
            // The key columns are filled only when this returns true, but the dates below are
            // written either way, so a later optimisation overwrites the subset's row instead of
            // adding a second one.
            if (row.EditOrAddNew()) {
                row.m_fieldID = fieldId;
                row.m_subset = static_cast<short>(subset);
            }
            row.m_start = function.GetSubsetStart(subset);
            row.m_end = function.GetSubsetEnd(subset);
            row.Update();
        });
}

} // namespace

int PostprocessField(CUDBDatabase& database, CFunction* function, CFunctionInputPtrList& inputs,
                     CFunctionOutputPtrList& outputs, bool variant)
{
    (void)variant; // thresholds of predictions only
    // The cast yields null for a null function as well as for one that cannot be optimised, so
    // this test also protects the uses of function below. The check for empty outputs must come
    // before outputs[0] is read.
    auto* optimizable = dynamic_cast<COptimizableFunction*>(function);
    if (!optimizable || outputs.empty())
        return kProcessFailed;
    auto& app = foundation::App();
    // Messages and the stored period rows use the first output's id: if the third of three outputs
    // fails, its message still appears under the first.
    const std::int32_t fieldId = outputs[0]->m_fieldId;
    const foundation::TaskHandle task = function->GetDefaultTask();

    function->Initialize(inputs, outputs, true);
    if (function->HasDefinitionError()) {
        post(fieldId, kDefinitionErrorText);
        return kProcessSetupFailed;
    }
    int result = optimizable->CollectInputVectors(&database, inputs, outputs, false);
    if (result != kProcessDone)
        return result;

    bool optimized = false;
    // Any result but kProcessDone ends the loop. With three outputs and a stop during the second,
    // the third is not searched and the first one's best genome is not stored either.
    for (std::size_t i = 0; i < outputs.size() && result == kProcessDone; ++i) {
        const CFunctionOutput* output = outputs[i];
        // The settings must be loaded before the search is created, because their flags choose its
        // kind.
        optimizable->LoadGeneticSettings(function->GetFieldId());
        std::unique_ptr<GeneticSearch> search =
            CreateGeneticSearch((optimizable->GetGeneticFlags() & kGeneticSteadyState) != 0);
        if (!search ||
            !optimizable->PrepareOptimization(&database, search.get(), static_cast<int>(i), output->m_fieldId)) {
            post(fieldId, kGeneticFailedText);
            // Nothing to search (no input marked, no style setting asked for) is refused once: the
            // request goes and the field goes on as before it, instead of failing at every pass.
            if (search && search->GeneCount() == 0) {
                // Leaving by break rather than return leads to the code update at the end. A null
                // search cannot be asked for its gene count and takes the return below.
                result = kProcessNothingFurther;
                break;
            }
            return kProcessGeneticFailed;
        }
        if (function->IsSignalField() && LacksDataTrading(*function)) {
            post(fieldId, kNoDataTradingText, kMessageDataTrading);
            return kProcessNoDataTrading;
        }
        // This is a reference, so loading fills the function's own list, which the split and the
        // run then work with.
        CSignalAnalysisTradingValuesList& values = optimizable->GetFirstTradingValues();
        const int loaded =
            LoadSignalAnalysisTradingValues(database, output->m_dataId, function->GetTradingStyle(), values, 0, task);
        // kProcessNothingFurther is no failure here; whether there is anything to optimise is
        // decided by the list being empty.
        if (loaded != kProcessDone && loaded != kProcessNothingFurther)
            return loaded;
        if (values.empty()) {
            result = kProcessNothingFurther;
            break;
        }
        optimizable->SplitSecondPeriod();

        foundation::Guarded([&] {
            CUDBFieldProgressTable table(&database, output->m_fieldId, "_S");
            table.OpenOrCreate(true, 0);
            table.Close();
        });
        foundation::TaskScope subTask(app.AddFieldTask(task, kOptimizationTaskKind, output->m_fieldId,
                                                       static_cast<int>(optimizable->GetTotalEvaluations())));
        // Without a sub-task (handle 0) the run reports to the field's own task. A stop can be
        // asked of either, so both are checked afterwards, before the sub-task is completed.
        optimizable->RunOptimization(*search, subTask != 0 ? subTask.Handle() : task);
        if (app.ShouldTaskStop(task, true) || (subTask != 0 && app.ShouldTaskStop(subTask, true)))
            result = kProcessStopped;
        subTask.Complete(result != kProcessDone);
        function->SetTask(0);
        optimized = optimized || optimizable->HasBestGenome();
    }

    // Storing waits until the loop has gone through the outputs, and needs at least one search
    // that produced a best genome.
    if (optimized && result == kProcessDone) {
        optimizable->StoreOptimizedSettings(inputs);
        storeOptimizationRanges(database, fieldId, *optimizable);
    }
    // Failures and stops return before the codes are touched, so the request stays as it was.
    if (result != kProcessDone && result != kProcessNothingFurther)
        return result;

    // Clearing 1664 clears 1600 as well; the field goes on with its recalculation.
    const foundation::UpdateScope update(kUpdateName);
    for (const auto& output : outputs)
        (void)database.SetFieldProcessingCode(output->m_fieldId, kProcessPostprocessAfterAnalysis, false,
                                              DateTime::Null(), DateTime::Null(), 0, DateTime::Null());
    return result;
}

} // namespace engine

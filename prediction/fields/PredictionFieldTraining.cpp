// Training, reuse and genetic optimisation of a prediction field's network, as the
// field-processing driver runs them.

#include "foundation/time/Period.h"
#include "prediction/fields/PredictionFieldOperations.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PredictionFunction.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"

#include <filesystem>
#include <memory>
#include <string>

namespace prediction {

namespace {

using namespace engine;

// Runs the three network jobs of a prediction field: training it, gathering its training data
// again without training, and searching its settings genetically. All three refuse a null function
// or empty lists, work inside a guarded body and report through a processing result. Within the
// body the order matters: old analyses go first, then the function is initialized, its settings
// are loaded and its samples gathered, and only then is a task opened for the long run. The
// processing code is cleared after the body, or as its last step when training is reused, so an
// interrupted job stays due. Weight files are touched under one global lock, and training alone
// sets the earlier weights aside.
constexpr int kTrainingTaskKind = 32;
constexpr int kNetworkOptimizationTaskKind = 17;
constexpr int kVariantOptimizationTaskKind = 18;
constexpr int kSignalOptimizationTaskKind = 19;
constexpr const char* kSignalSuffix = CUDBFieldProgressTable::kSignalSuffix;
constexpr std::uint16_t kStatusInputGone = 0x200;
// Merge mode of the group's date range for the training: the stored range with its periods.
constexpr int kGroupRangeMerge = 0x12;
// The merged period carries its kind in bits 16 to 23: 0x00030000 shifted by 16 and masked with
// 0xFF gives 3, the mixed kind.
constexpr std::int32_t kPeriodKindShift = 16;
constexpr std::int32_t kPeriodKindMask = 0xFF;
constexpr std::int32_t kMixedPeriodKinds = 3;
// Genetic settings flags ([Type] 10) read here.
constexpr std::uint32_t kSteadyState = 0x10;
constexpr std::uint32_t kTradingBranch = 0x100;
constexpr int kCompletePercent = 100;
constexpr std::uint32_t kTaskVariant = 0x200;
// Stands in when the settings hold 0 improvement generations.
constexpr int kDefaultImprovementGenerations = 5;

const char* const kMixedPeriodsText = "This prediction is defined for a group with multiple periodicities. The "
                                      "training date range may be incorrect for this particular data.";
const char* const kNoInputsText = "Prediction being trained without any valid inputs. Field requires optimization.";
const char* const kNoValidSettingsText =
    "The genetic optimization was terminated before valid settings could be found. Please verify the available "
    "inputs have values in the training range.";
const char* const kNotInitializedText = "The genetic optimization failed to initialize.";
const char* const kNoDataTradingText = "The data trading settings have not been set for this data.";
constexpr int kMessageDataTrading = 0x80000; // the message opens the data-trading settings

// Clears the code on every bound output inside one named update.
void clearCode(CUDBDatabase& database, const CFunctionOutputPtrList& outputs, short code, const char* update)
{
    const foundation::UpdateScope scope(update);
    for (const auto& output : outputs)
        (void)database.SetFieldProcessingCode(output->m_fieldId, code, false, foundation::DateTime::Null(),
                                              foundation::DateTime::Null(), 0, foundation::DateTime::Null());
}

// A cancelled or failed run leaves no partial weights behind.
void deleteWeights(const CPredictionFunction& function)
{
    foundation::AppServices& app = foundation::App();
    // Without the lock the file is left alone, since another holder may be using it.
    if (!app.AcquireGlobalLock(kLockNetworkFiles))
        return;
    app.DeleteFileIfExists(function.GetWeightFilePath());
    app.ReleaseGlobalLock(kLockNetworkFiles);
}

// The field's weights before a training, set aside (under lock 1) so that a cancelled training can
// put them back rather than leave half-trained weights or none.
class PreviousWeights {
public:
    // Nothing is kept when the lock is not obtained, no weight file exists yet or the copy fails;
    // Restore then returns false. A copy left from an earlier run is overwritten, and file errors
    // go to the error code instead of being thrown.
    explicit PreviousWeights(const std::string& path) : m_path(path), m_copy(path + kPreviousSuffix)
    {
        foundation::AppServices& app = foundation::App();
        if (!app.AcquireGlobalLock(kLockNetworkFiles))
            return;
        std::error_code error;
        if (std::filesystem::exists(m_path, error))
            m_kept =
                std::filesystem::copy_file(m_path, m_copy, std::filesystem::copy_options::overwrite_existing, error);
        app.ReleaseGlobalLock(kLockNetworkFiles);
    }
    // Removes the copy on every way out where it was not restored.
    ~PreviousWeights() { Drop(); }
    // Two objects for the same path would share one copy on disk, and the first to end would
    // remove it for both.
    PreviousWeights(const PreviousWeights&) = delete;
    PreviousWeights& operator=(const PreviousWeights&) = delete;

    // True when the weights from before are in place again.
    bool Restore()
    {
        foundation::AppServices& app = foundation::App();
        // The lock is only requested when there is a copy. If it is refused, m_kept stays true and
        // the destructor still removes the copy.
        if (!m_kept || !app.AcquireGlobalLock(kLockNetworkFiles))
            return false;
        std::error_code error;
        // Replaces whatever the cancelled training wrote. Both paths lie in the same directory,
        // because the copy's name is the weight path plus a suffix.
        std::filesystem::rename(m_copy, m_path, error);
        app.ReleaseGlobalLock(kLockNetworkFiles);
        m_kept = false;
        return !error;
    }
    // Can be called repeatedly: after the first call m_kept is false and nothing more happens.
    void Drop()
    {
        if (!m_kept)
            return;
        std::error_code error;
        std::filesystem::remove(m_copy, error);
        m_kept = false;
    }

private:
    static constexpr const char* kPreviousSuffix = ".previous";
    std::string m_path;
    std::string m_copy;
    // True only while the copy is this object's to restore or remove.
    bool m_kept = false;
};

// The analyses are deleted for the outputs, the learning table under the function's own field id.
// A continued training must not call this, since it goes on from the earlier epochs.
void dropLearningCurve(CUDBDatabase& database, const CFunction& function, const CFunctionOutputPtrList& outputs)
{
    DeleteFieldAnalyses(database, outputs);
    (void)database.DeleteTableSafe(
        CUDBFieldProgressTable::TableName(function.GetFieldId(), CUDBFieldProgressTable::kLearningSuffix));
}

// Gathering reports failure as -1, which is no processing result; any other value passes through
// unchanged.
int gatherResult(int gathered)
{
    return gathered == -1 ? kProcessFailed : gathered;
}

// Opens and closes the table without adding rows, so that it is there before the genetic run
// starts.
void createProgressTable(CUDBDatabase& database, std::int32_t fieldId, const char* suffix)
{
    CUDBFieldProgressTable progress(&database, fieldId, suffix);
    progress.OpenOrCreate(true, 0);
    progress.Close();
}

// The trading signal searched with the network (genetic flag 0x100): the kept input vectors and the
// type-20 settings of each candidate's threshold search, the trading values its fitness is taken
// on, and, when the network's subsets differ from the search's, the values of the network's own
// period. A processing result; 0 to go on.
int prepareTradingBranch(CUDBDatabase& database, CPredictionFunction& function, CFunctionInputPtrList& inputs,
                         CFunctionOutputPtrList& outputs)
{
    foundation::AppServices& app = foundation::App();
    const std::int32_t fieldId = function.GetFieldId();
    const CFunctionOutput& first = *outputs[0];
    // Any outcome but kProcessDone becomes kProcessDataFailure here, including those the callers
    // treat as harmless elsewhere.
    if (function.CollectInputVectors(&database, inputs, outputs, false) != kProcessDone)
        return kProcessDataFailure;
    function.LoadGeneticSettings(fieldId);
    // Passes no search, since this only prepares the function; the threshold search belongs to
    // each candidate's evaluation.
    if (!function.PrepareOptimization(&database, nullptr, 0, first.m_fieldId)) {
        app.AddFieldMessage(fieldId, kNotInitializedText, foundation::kMessageError);
        return kProcessGeneticFailed;
    }
    if (engine::LacksDataTrading(function)) {
        app.AddFieldMessage(fieldId, kNoDataTradingText, foundation::kMessageError, kMessageDataTrading);
        return kProcessNoDataTrading;
    }
    // The candidates' outputs are the signal: the values carry no stored one.
    constexpr long kNoSignalField = 0;
    CSignalAnalysisTradingValuesList& values = function.GetFirstTradingValues();
    const int loaded = LoadSignalAnalysisTradingValues(database, first.m_dataId, function.GetTradingStyle(), values,
                                                       kNoSignalField, function.GetTask());
    // As in post-processing, kProcessNothingFurther goes on to the empty check, which decides.
    if (loaded != kProcessDone && loaded != kProcessNothingFurther)
        return loaded;
    if (values.empty())
        return kProcessNothingFurther;
    function.SplitSecondPeriod();
    const std::uint32_t networkFlags = function.GetNetworkOptimizationSettings().m_flags;
    // Compares just the subset bits. When they agree, the values loaded above cover the network's
    // period too, and no second list is filled.
    if ((function.GetGeneticFlags() & CPredictionFunction::kNetworkSubsetMask) ==
        (networkFlags & CPredictionFunction::kNetworkSubsetMask))
        return kProcessDone;
    // The network is judged on a period of its own: the style's copy trades over that period.
    function.ComputeOptimizationPeriod();
    foundation::DateTime start, end;
    int from = -1;
    int to = -1;
    function.ComputePeriodRange(networkFlags, start, end, from, to, first.m_fieldId);
    // Works on a copy because only the dates change; the function's own style must keep its range
    // for the threshold search.
    CUDBTradingStyleData style;
    style.Assign(function.GetTradingStyle(), true);
    style.m_usageDates.m_startDate = start;
    style.m_usageDates.m_endDate = end;
    const int again = LoadSignalAnalysisTradingValues(
        database, first.m_dataId, style, function.GetNetworkTradingValues(false), kNoSignalField, function.GetTask());
    if (again != kProcessDone && again != kProcessNothingFurther)
        return again;
    if (values.empty())
        return kProcessNothingFurther;
    function.SelectSamplesInOptimizationPeriod();
    return kProcessDone;
}

} // namespace

int TrainPredictionField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                         CFunctionOutputPtrList& outputs, bool continueTraining)
{
    if (!function || inputs.empty() || outputs.empty())
        return kProcessFailed;
    foundation::AppServices& app = foundation::App();
    // Set before the body runs, so the function knows whether to resume while it is initialized
    // and gathers its data.
    function->SetContinueTraining(continueTraining);
    int result = kProcessDone;
    // Declared outside the guarded body so that the copy outlives it: whether to restore is only
    // decided after the result is known.
    std::unique_ptr<PreviousWeights> previous;
    foundation::GuardedAll([&] {
        const std::int32_t fieldId = function->GetFieldId();
        if (!continueTraining)
            dropLearningCurve(database, *function, outputs);
        for (const auto& input : inputs)
            if (input->IsBound() && !input->IsDisabled() && !database.FieldExists(input->m_sourceFieldId, true)) {
                function->SetStatus(kStatusInputGone);
                result = kProcessFailed;
                return;
            }
        // Affects the messages only. A group with mixed periods gets a warning and is trained all
        // the same.
        if (function->GetGroupId() != 0) {
            foundation::DateTime first = foundation::DateTime::Null();
            foundation::DateTime last = foundation::DateTime::Null();
            std::int32_t period = 0;
            database.MergeGroupDateRange(function->GetGroupId(), first, last, period, kGroupRangeMerge);
            if ((period & foundation::kPeriodMixedLengthsBit) ||
                ((period >> kPeriodKindShift) & kPeriodKindMask) == kMixedPeriodKinds)
                app.AddFieldMessage(fieldId, kMixedPeriodsText, foundation::kMessageWarning);
        }
        function->Initialize(inputs, outputs, false);
        // The list of inputs may be filled and still yield no network input, which is why this is
        // asked after Initialize and not at the top.
        if (function->GetNetworkInputCount() == 0) {
            app.AddFieldMessage(fieldId, kNoInputsText, foundation::kMessageError);
            result = kProcessInputsGone;
            return;
        }
        if (!function->LoadNetworkSettings(false) || !function->CreateNetwork()) {
            result = kProcessFailed;
            return;
        }
        result = gatherResult(function->GatherTrainingData(&database, inputs, outputs, true));
        if (result != kProcessDone)
            return;

        // The task's length in epochs. Continuing a network of 500 epochs after 200 gives 300
        // steps; a new training of 500 epochs in 3 passes gives 1500.
        const int steps = continueTraining ? function->GetEpochs() - function->GetResumedEpochs()
                                           : function->GetEpochs() * function->GetPasses();
        foundation::TaskScope task(
            app.AddFieldTask(function->GetDefaultTask(), kTrainingTaskKind, outputs[0]->m_fieldId, steps));
        function->SetTask(task);
        // Taken directly before Train. Failures further up leave previous null, so they cannot
        // restore anything and end in the deletion below.
        previous = std::make_unique<PreviousWeights>(function->GetWeightFilePath());
        bool trained = false;
        {
            // The registration ends with this block, before the task is completed and taken from
            // the function.
            ThreadCallbackScope registration(task, function);
            trained = function->Train(true);
        }
        // The stop request is only consulted when Train returned true; false always becomes
        // kProcessNothingFurther.
        if (trained)
            result = app.ShouldTaskStop(task, false) ? kProcessStopped : kProcessDone;
        else
            result = kProcessNothingFurther;
        // Sets the display to full whatever number of steps was actually counted.
        if (result == kProcessDone)
            app.SetTaskProgressPercent(task, kCompletePercent);
        task.Complete(result != kProcessDone);
        function->SetTask(0);
    });
    // kProcessNothingFurther clears the code as well, so the field is not queued for the same
    // training again, yet its weights are deleted below.
    if (result == kProcessDone || result == kProcessNothingFurther)
        clearCode(database, outputs, kProcessTrain, "TDF");
    // A cancelled training keeps the weights the field had; any other failure leaves none.
    if (result == kProcessStopped && previous && previous->Restore())
        return result;
    if (result != kProcessDone)
        deleteWeights(*function);
    return result;
}

// Goes through the same preparation as a training but never calls Train, and leaves the weight
// file alone on every path. What it renews is the gathered data behind the existing network.
int ReuseFieldTraining(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                       CFunctionOutputPtrList& outputs)
{
    if (!function || inputs.empty() || outputs.empty())
        return kProcessFailed;
    // Starts as a failure, so leaving the body before the data is gathered counts as failed
    // without a further assignment.
    int result = kProcessFailed;
    foundation::GuardedAll([&] {
        dropLearningCurve(database, *function, outputs);
        function->Initialize(inputs, outputs, false);
        if (!function->LoadNetworkSettings(false) || !function->CreateNetwork())
            return;
        result = gatherResult(function->GatherTrainingData(&database, inputs, outputs, true));
        if (result != kProcessDone)
            return;
        // Stopping here skips the clearing below, so the field stays due for this step.
        if (foundation::App().ShouldTaskStop(function->GetTask(), true)) {
            result = kProcessStopped;
            return;
        }
        clearCode(database, outputs, kProcessReuseTraining, "RT");
    });
    return result;
}

int OptimizeField(CUDBDatabase& database, CPredictionFunction* function, CFunctionInputPtrList& inputs,
                  CFunctionOutputPtrList& outputs)
{
    if (!function || inputs.empty() || outputs.empty())
        return kProcessFailed;
    foundation::AppServices& app = foundation::App();
    const std::int32_t fieldId = function->GetFieldId();
    const std::int32_t firstOutput = outputs[0]->m_fieldId;
    int result = kProcessDone;
    // Kept apart from result, which can still be kProcessDone after a stop; the end of the
    // function has to look at both.
    bool stopped = false;
    foundation::GuardedAll([&] {
        (void)database.DeleteTableSafe(
            CUDBFieldProgressTable::TableName(fieldId, CUDBFieldProgressTable::kTestingSuffix));
        dropLearningCurve(database, *function, outputs);
        function->Initialize(inputs, outputs, true);
        if (inputs.FindErroneousSource(true) != 0) {
            result = kProcessFailed;
            return;
        }
        function->LoadNetworkSettings(false);
        function->LoadOptimizationFlags();
        const CUDBFieldGeneticData& settings = function->GetNetworkOptimizationSettings();
        // Both conditions are needed: the settings must ask for input selection and the function
        // must leave disabled inputs out. Otherwise the ordinary training samples are gathered.
        if ((settings.m_flags & CPredictionFunction::kOptimizeInputs) && function->ExcludesDisabledInputs()) {
            // Input selection rebuilds every candidate's samples from the raw bars.
            result = gatherResult(function->GatherOptimizationData(&database, inputs, outputs));
        } else {
            // Inputs with inner functions are accepted only when disabled inputs are excluded; any
            // other combination fails before data is gathered.
            if (inputs.HasInnerFunctions() && !function->ExcludesDisabledInputs()) {
                result = kProcessFailed;
                return;
            }
            result = gatherResult(function->GatherTrainingData(&database, inputs, outputs, false));
        }
        if (result != kProcessDone)
            return;
        // Checked between the gathering and the search, before any task or progress table of the
        // run exists.
        if (app.ShouldTaskStop(function->GetTask(), true)) {
            stopped = true;
            return;
        }
        // Both kinds score a candidate with the same EvaluateNetworkGenome; the flag only changes
        // how generations are formed.
        std::unique_ptr<CGeneticAlgorithm> algorithm;
        if (settings.m_flags & kSteadyState)
            algorithm = std::make_unique<CSteadyStateGeneticAlgorithm>(&EvaluateNetworkGenome);
        else
            algorithm = std::make_unique<CGenerationalGeneticAlgorithm>(&EvaluateNetworkGenome);
        function->SetUpGeneticOptimization(*algorithm);
        createProgressTable(database, firstOutput, CUDBFieldProgressTable::kTestingSuffix);
        int kind = kNetworkOptimizationTaskKind;
        // The trading flag wins over the variant flag: 0x300 gives task kind 19, 0x200 gives 18,
        // and neither gives 17.
        if (settings.m_flags & kTradingBranch) {
            kind = kSignalOptimizationTaskKind;
            // Runs before the task is opened, so its early returns leave no task to complete.
            result = prepareTradingBranch(database, *function, inputs, outputs);
            if (result != kProcessDone)
                return;
            createProgressTable(database, firstOutput, kSignalSuffix);
        } else if (settings.m_flags & kTaskVariant) {
            kind = kVariantOptimizationTaskKind;
        }
        foundation::TaskScope task(app.AddFieldTask(function->GetDefaultTask(), kind, firstOutput,
                                                    static_cast<int>(function->GetMaxGeneticEvaluations())));
        function->SetTask(task);
        // One more than the planned generations, so 50 planned give a target of 51; the full 100
        // percent is set only after a run that was not stopped.
        app.SetTaskProgressTarget(task, function->GetPlannedNetworkGenerations() + 1);
        {
            ThreadCallbackScope registration(task, function);
            algorithm->Run();
        }
        stopped = app.ShouldTaskStop(task, false);
        if (!stopped) {
            app.SetTaskProgressPercent(task, kCompletePercent);
            // False means no usable candidate was found, which the user is told; the restored
            // result is what the next two calls save.
            if (!function->RestoreBestGeneticResult()) {
                app.AddFieldMessage(fieldId, kNoValidSettingsText, foundation::kMessageError);
                result = kProcessGeneticFailed;
            } else if (!function->SaveBestAllGenerationsWeights() || !function->StoreOptimizedSettings()) {
                result = kProcessFailed;
            } else {
                function->WriteGeneticProgressTable(&database);
                const int completed = algorithm->m_generation;
                const int wanted = settings.m_improvementGenerations ? settings.m_improvementGenerations
                                                                     : kDefaultImprovementGenerations;
                // A short run is still a success and only adds a note. With 0 improvement
                // generations the limit is 5, so 3 completed of at most 40 yields "stopped after
                // only 3 of 40 generations".
                if (completed < wanted) {
                    std::string text;
                    if (completed > 0) {
                        text = "Optimization stopped after only " + std::to_string(completed);
                        // A maximum of 0 is left out of the text instead of being printed as "of
                        // 0".
                        if (settings.m_maximumGenerations != 0)
                            text += " of " + std::to_string(settings.m_maximumGenerations);
                        text += " generations. More generations may be required to find a good result.";
                    } else {
                        text = "Optimization stopped before first generation completed. The first valid solution "
                               "was kept.";
                    }
                    app.AddFieldMessage(firstOutput, text, foundation::kMessageInfo);
                }
            }
        }
        task.Complete(stopped);
        function->SetTask(0);
    });
    if (!stopped && result == kProcessDone) {
        clearCode(database, outputs, kProcessOptimize, "OP");
        return kProcessDone;
    }
    // Reached by stops and failures alike, even those before the first candidate. Weights saved
    // further up go too, and none from before the search are put back.
    deleteWeights(*function);
    // The stop is named first because result may still say kProcessDone at this point.
    return stopped ? kProcessStopped : result;
}

} // namespace prediction

// What a prediction field's training leaves behind (ranges, analysis rows, the learning curve and
// its messages), the analysis figures of its outputs and the messages of a failed recall.

#include "prediction/fields/PredictionFieldOperations.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "prediction/PQNetwork.h"
#include "prediction/PredictionFunction.h"

#include <cmath>
#include <string>
#include <vector>

namespace prediction {

namespace {

using namespace engine;

constexpr int kAnalysisTaskKind = 2;
// The status word holds three separate codes: the low four bits for training, bits 8 to 11 for
// data and the top four for recall. Each part is masked and then compared as a whole number, not
// bit by bit: 0x300 is a code of its own, not 0x200 with an extra flag.
constexpr std::uint16_t kTrainingFailureMask = 0x000F;
constexpr std::uint16_t kDataFailureMask = 0x0F00;
constexpr std::uint16_t kRecallFailureMask = 0xF000;
constexpr std::uint16_t kNoDataFailure = 0x200;
constexpr std::uint16_t kInfiniteCostFailure = 0x300;
constexpr std::uint16_t kRecallNotInitialized = 0x1000;
constexpr std::uint16_t kRecallWeightsNotLoaded = 0x2000;
constexpr std::uint16_t kRecallInfinite = 0x8000;
constexpr int kTrainingRecallOnly = 1;
constexpr int kTrainingWeightsNotSaved = 2;
constexpr int kTrainingNoExemplars = 3;
// Epoch rows are numbered from one above the resumed epochs, so -1 keeps the summary row apart
// from them in the same table.
constexpr std::int32_t kSummaryIndex = -1;
constexpr double kRemovalWarningShare = 0.1;
constexpr int kCountedSampleCounters = 6; // accepted and the five ways a sample was not used
const char* const kPeriodNames[CUDBFieldAnalysisData::kStatistics] = {"training", "cross validation", "testing"};

// A null date is stored as the date value 0.0, which is what a period without samples dates gets.
// Dates of any other status pass through unchanged.
foundation::DateTime periodDate(const foundation::DateTime& date)
{
    return date.GetStatus() == foundation::DateTime::Status::Null ? foundation::DateTime(0.0) : date;
}

// The period's range row of the output (added or edited); false when its rows cannot be opened.
bool writeRange(CUDBDatabase& database, std::int32_t outputId, short subset,
                const CPredictionFunction::SampleSubset& samples)
{
    // Set to true only after Update, so an exception at any earlier point leaves false and the
    // caller posts its warning.
    bool written = false;
    foundation::GuardedAll([&] {
        CUDBFieldOptimizationRangeSet row(&database);
        row.SetFilterTwoIds(CUDBFieldOptimizationRangeTable::kFieldID, outputId,
                            CUDBFieldOptimizationRangeTable::kSubset, subset);
        row.Open();
        // Looking up the pair of output and period first means that a later training edits the
        // existing row instead of adding a second one.
        if (row.IsEOF()) {
            row.AddNew();
            row.m_fieldID = outputId;
            row.m_subset = subset;
        } else {
            row.Edit();
        }
        row.m_start = periodDate(samples.firstDate);
        row.m_end = periodDate(samples.lastDate);
        row.Update();
        written = true;
    });
    return written;
}

// Writes what the training itself knows about one output and period: settings, status, dates and
// passes. The figures are filled in later by AnalyzePredictionField, which answers kProcessFailed
// when this row is missing, so this has to come first. Returns false when the row could not be
// written.
bool writeAnalysisRow(CUDBDatabase& database, CPredictionFunction& function, const CFunctionOutput& output,
                      int outputIndex, short subset)
{
    const CPredictionFunction::SampleSubset& samples = function.GetSamples(subset);
    bool written = false;
    foundation::GuardedAll([&] {
        CUDBFieldAnalysisSet row(&database);
        row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, output.m_fieldId, CUDBFieldAnalysisSet::kSubset, subset);
        row.Open();
        if (row.IsEOF()) {
            row.AddNew();
            row.m_fieldId = output.m_fieldId;
            row.m_subset = subset;
        } else {
            row.Edit();
        }
        row.m_desiredFieldId = output.m_desiredFieldId;
        row.m_offset = output.m_lag;
        const auto& settings = function.GetOutputs();
        // Settings are matched to outputs by position, so outputIndex must follow the order of the
        // output list. An output beyond the end of the settings gets 0 instead of reading past the
        // vector.
        row.m_preprocessing = outputIndex < static_cast<int>(settings.size())
                                  ? settings[static_cast<std::size_t>(outputIndex)].desiredFlags
                                  : 0;
        // The column is a signed short, so a status with the top bit set, such as 0x8000, is
        // stored as a negative number. The bits stay the same, and readers have to mask them
        // rather than compare sizes.
        row.m_stateFlags = static_cast<short>(function.GetStatus());
        row.m_startDate = periodDate(samples.firstDate);
        row.m_endDate = periodDate(samples.lastDate);
        row.m_passesCompleted = static_cast<short>(function.GetPassesRun());
        row.Update();
        written = true;
    });
    return written;
}

// Stores one summary row and then one row per epoch of this run under the first output's field.
// Nothing is returned, so the caller goes on to its messages whether or not the curve could be
// written.
void writeLearningCurve(CUDBDatabase& database, const CPredictionFunction& function, std::int32_t firstOutput)
{
    foundation::GuardedAll([&] {
        // The table is opened or created and closed again before the savepoint begins; the rows
        // themselves go through the two sets below.
        CUDBFieldProgressTable table(&database, firstOutput, CUDBFieldProgressTable::kLearningSuffix);
        if (!table.OpenOrCreate(true, 0))
            return;
        table.Close();
        // One write for the whole curve rather than one per row.
        CDaoSavepoint curve(database, "PreAnalysisCurve");
        // Epoch numbers continue those of the training that was resumed. With 200 earlier epochs,
        // 50 new ones and the best cost at new epoch 30, the summary holds 230 and 250 and the
        // rows run from 201 to 250.
        const int earlier = function.GetResumedEpochs();
        const int trained = function.GetEpochsTrained();
        CUDBFieldProgressSet summary(&database, firstOutput, CUDBFieldProgressTable::kLearningSuffix);
        summary.SetFilterId(CUDBFieldProgressTable::kIndex, kSummaryIndex);
        summary.Open();
        if (summary.IsEOF()) {
            summary.AddNew();
            summary.m_index = kSummaryIndex;
        } else {
            summary.Edit();
        }
        summary.m_value1 = earlier + function.GetEpochOfBestCost();
        summary.m_value2 = earlier + trained;
        summary.m_value3 = function.GetResumeSecond();
        summary.Update();
        summary.Close();
        // With no epoch trained there are no curve rows, but the summary is still kept, so the
        // savepoint has to be finished on this way out too.
        if (trained < 1) {
            curve.Finish(true);
            return;
        }
        const std::vector<double> costs = function.GetCostHistory();
        // Without validation samples the vector stays empty, and the bounds check in the loop then
        // writes a missing value for each epoch.
        const std::vector<double> validation =
            function.HasCrossValidationSamples() ? function.GetCrossValidationCostHistory() : std::vector<double>();
        CUDBFieldProgressSet rows(&database, firstOutput, CUDBFieldProgressTable::kLearningSuffix);
        rows.Open();
        for (int e = 1; e <= trained; ++e) {
            // Epochs count from 1 and the histories from 0. A history shorter than the number of
            // epochs is allowed: with 50 epochs and 48 costs, epochs 49 and 50 get the missing
            // value.
            const auto at = static_cast<std::size_t>(e - 1);
            rows.AddNew();
            rows.m_index = earlier + e;
            rows.m_value1 = at < costs.size() ? costs[at] : foundation::kMissingValue;
            rows.m_value2 = at < validation.size() ? validation[at] : foundation::kMissingValue;
            rows.m_value3 = foundation::kMissingValue;
            rows.Update();
        }
        rows.Close();
        curve.Finish(true);
    });
}

// Builds one message from up to two sentences, one for the training code and one for the data
// code. Status 0x0201, for example, gives the recall-only sentence followed by the one about
// fields without data. The caller passes a status other than 0.
void reportTrainingFailure(std::int32_t fieldId, std::uint16_t status)
{
    std::string text;
    // Failures are warnings unless the weights could not be saved or no known code is found; those
    // two are errors.
    int type = foundation::kMessageWarning;
    switch (status & kTrainingFailureMask) {
    case kTrainingRecallOnly:
        text = "The selected network is recall only.";
        break;
    case kTrainingWeightsNotSaved:
        text = "The training weights could not be saved.";
        type = foundation::kMessageError;
        break;
    case kTrainingNoExemplars:
        text = "The training samples could not be divided into exemplars based on the samples per exemplar "
               "setting.";
        break;
    default:
        break;
    }
    const char* data = nullptr;
    switch (status & kDataFailureMask) {
    case kNoDataFailure:
        data = "One or more input fields or desired output fields did not contain data.";
        break;
    case kInfiniteCostFailure:
        data = "The learning rates resulted in the cost evaluating to infinity.";
        break;
    default:
        break;
    }
    // The separating space is added only when a training sentence is already there.
    if (data)
        text += (text.empty() ? "" : " ") + std::string(data);
    // Reached with empty text when neither masked part holds a known code, for instance when only
    // recall bits are set.
    if (text.empty()) {
        text = "Internal error. This prediction failed for an unknown reason.";
        type = foundation::kMessageError;
    }
    foundation::App().AddFieldMessage(fieldId, text, type);
}

// Looks at each period on its own and can post up to three messages for it. It runs only after a
// training that ended with status 0.
void reportDroppedData(const CPredictionFunction& function, std::int32_t fieldId)
{
    foundation::AppServices& app = foundation::App();
    PQNetwork* network = function.GetNetwork();
    // A function without a network counts as not dynamic, which merely leaves out the message
    // about gaps.
    const bool dynamic = network && network->IsDynamicNetwork();
    for (int subset = 0; subset < CUDBFieldAnalysisData::kStatistics; ++subset) {
        const auto& counters = function.GetSamples(subset).counters;
        // Only the first counters are summed, because together they make up the samples offered.
        // Adding further counters, such as one that merely notes an event, would distort the share
        // below.
        long offered = 0;
        for (int i = 0; i < kCountedSampleCounters; ++i)
            offered += counters[static_cast<std::size_t>(i)];
        // An empty period is passed over without a message, which also avoids a division by zero.
        if (offered < 1)
            continue;
        const std::string name = kPeriodNames[subset];
        // With 850 of 1000 samples accepted, removed is 0.15 and the message says 15%. The
        // threshold is tested on the unrounded share, so 0.096 gives no message although it would
        // round to 10%.
        const double removed = 1.0 - static_cast<double>(counters[CPredictionFunction::kSamplesAccepted]) / offered;
        if (removed >= kRemovalWarningShare)
            app.AddFieldMessage(fieldId,
                                foundation::FormatDoubleFull(std::floor(removed * 100.0 + 0.5)) + "% of the " + name +
                                    " set was removed due to null values or other conditions.",
                                foundation::kMessageWarning);
        // Gaps inside a period are reported only for a dynamic network, since the message concerns
        // the memory it carries from sample to sample.
        if (dynamic && counters[CPredictionFunction::kMissingBetween] > 0)
            app.AddFieldMessage(fieldId,
                                "Null values were skipped in the middle of the " + name +
                                    " set causing gaps in the neural network memory.",
                                foundation::kMessageWarning);
        if (counters[CPredictionFunction::kDateMismatch] > 0)
            app.AddFieldMessage(fieldId,
                                "External data used as an input was missing one or more dates found in the " + name +
                                    " set. Values from the previous date were used.",
                                foundation::kMessageInfo);
    }
}

} // namespace

// Rows are written for each output and period, and a row that fails costs a warning on its own
// output without stopping the others. The learning curve and the messages about the training go to
// the first output alone. Nothing happens without a function or outputs.
void PreAnalyzePredictionField(CUDBDatabase& database, CPredictionFunction* function,
                               const CFunctionOutputPtrList& outputs, bool reportData)
{
    if (!function || outputs.empty())
        return;
    foundation::AppServices& app = foundation::App();
    const std::int32_t firstOutput = outputs[0]->m_fieldId;
    int index = 0;
    for (const auto& output : outputs) {
        for (short subset = 0; subset < CUDBFieldAnalysisData::kStatistics; ++subset) {
            if (!writeRange(database, output->m_fieldId, subset, function->GetSamples(subset)))
                app.AddFieldMessage(output->m_fieldId, "Could not open/write range during pre-analysis.",
                                    foundation::kMessageWarning);
            if (!writeAnalysisRow(database, *function, *output, index, subset))
                app.AddFieldMessage(output->m_fieldId, "Could not open/write analysis during pre-analysis.",
                                    foundation::kMessageWarning);
        }
        ++index;
    }
    writeLearningCurve(database, *function, firstOutput);
    // The two kinds of report exclude each other: any status other than 0 gives the failure
    // message, and dropped data is mentioned only after a status of 0 and when reportData is set.
    const std::uint16_t status = function->GetStatus();
    if (status != 0)
        reportTrainingFailure(firstOutput, status);
    else if (reportData)
        reportDroppedData(*function, firstOutput);
}

// Fills in the figures of the analysis rows that PreAnalyzePredictionField wrote, output by output
// and period by period. The first result other than kProcessDone ends both loops and is returned;
// rows stored before that keep their new figures.
int AnalyzePredictionField(CUDBDatabase& database, CPredictionFunction* function, const CFunctionOutputPtrList& outputs,
                           bool variant)
{
    if (!function || outputs.empty())
        return kProcessFailed;
    foundation::AppServices& app = foundation::App();
    // One step for each pair of output and period, matching the single step advanced per pass
    // below: two outputs with three periods make six steps.
    foundation::TaskScope task(app.AddFieldTask(function->GetDefaultTask(), kAnalysisTaskKind, outputs[0]->m_fieldId,
                                                CUDBFieldAnalysisData::kStatistics * static_cast<int>(outputs.size())));
    function->SetTask(task);
    // The task is given back by the function before it completes.
    struct TaskCleared {
        decltype(function)& owner;
        // Locals are destroyed in reverse order, so this runs before the TaskScope declared above
        // goes away, also when the method is left by an exception.
        ~TaskCleared() { owner->SetTask(0); }
    } cleared{function};
    const foundation::UpdateScope update("PPA");
    int result = kProcessDone;
    for (const auto& output : outputs) {
        for (short subset = 0; subset < CUDBFieldAnalysisData::kStatistics && result == kProcessDone; ++subset) {
            foundation::GuardedAll([&] {
                CUDBFieldAnalysisSet row(&database);
                row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, output->m_fieldId, CUDBFieldAnalysisSet::kSubset,
                                    subset);
                row.Open();
                // The row is not created here, because its settings and dates are known only to
                // the pre-analysis.
                if (row.IsEOF()) {
                    result = kProcessFailed;
                    return;
                }
                CUDBFieldAnalysisData data;
                row.GetAnalysisData(data);
                // The row is stored whatever this returns. The loop condition looks at the result
                // afterwards.
                result = database.ComputePredictionAnalysis(output->m_fieldId, data, task, false);
                row.Edit();
                row.StoreAnalysisData(data);
                // Status bits are added to those already stored, not put in their place: 0x0200 in
                // the row and 0x1000 from the function give 0x1200.
                row.m_stateFlags = static_cast<short>(row.m_stateFlags | function->GetStatus());
                row.Update();
            });
            app.AdvanceTaskProgress(task, 1);
            // The output's processing code is dealt with only after its last period succeeded, so
            // an output that broke off earlier is left as it was. The return value is dropped on
            // purpose and does not affect the result.
            if (subset + 1 == CUDBFieldAnalysisData::kStatistics && result == kProcessDone)
                (void)database.SetFieldProcessingCode(
                    output->m_fieldId, variant ? kProcessAnalyzeBeforePostprocess : kProcessAnalyzePrediction, false,
                    foundation::DateTime::Null(), foundation::DateTime::Null(), 0, foundation::DateTime::Null());
        }
        if (result != kProcessDone)
            break;
    }
    if (result != kProcessDone)
        task.Fail();
    return result;
}

// Makes three separate checks, so one call can post several messages. The recall status is
// reported whatever the result is, while the two warnings after it need a result of kProcessDone.
void ReportRecallFailure(CUDBDatabase& database, CFunction& function, const CFunctionInputPtrList& inputs, bool newData,
                         bool wholeSeries, int result)
{
    foundation::AppServices& app = foundation::App();
    const std::int32_t fieldId = function.GetFieldId();
    if (function.IsPrediction()) {
        // Only the top four bits matter here, so problems left from the training are not reported
        // again. The code is compared as a whole: a combination such as 0x3000 matches none of the
        // reasons and stays at the unknown one.
        const std::uint16_t status = static_cast<CPredictionFunction&>(function).GetStatus() & kRecallFailureMask;
        if (status != 0) {
            const char* reason = "Unknown reason.";
            if (status == kRecallNotInitialized)
                reason = "Neural network could not be initialized.";
            else if (status == kRecallWeightsNotLoaded)
                reason = "Neural network weights could not be loaded.";
            else if (status == kRecallInfinite)
                reason = "Neural network returned infinity.";
            app.AddFieldMessage(fieldId, std::string("Recall failed. ") + reason, foundation::kMessageError);
        }
    }
    if (result != kProcessDone)
        return;
    if (newData && inputs.FindDataState3()) {
        std::vector<std::int32_t> series;
        for (const auto& input : inputs) {
            // Collects each foreign series once, in the order of the inputs. For a function on
            // series 7 with inputs on 0, 7, 12, 12 and 15, the list becomes 12 and 15.
            if (input->m_dataId == 0 || input->m_dataId == function.GetDataId())
                continue;
            bool listed = false;
            for (std::int32_t id : series)
                listed = listed || id == input->m_dataId;
            if (!listed)
                series.push_back(input->m_dataId);
        }
        // The list is empty when the inputs have no series or use the function's own, and then
        // there is nothing to name.
        if (!series.empty()) {
            std::string names;
            for (std::int32_t id : series)
                names += (names.empty() ? "" : ",") + database.GetSeriesOrGroupName(id, 0, false, false);
            app.AddFieldMessage(fieldId, "Current value of external data missing, using last known value for " + names,
                                foundation::kMessageWarning);
        }
    }
    // The order of the conditions matters: the cast is valid only once IsOptimalSignal has
    // answered true.
    if (wholeSeries && function.IsOptimalSignal() && !static_cast<COptimalSignalFunction&>(function).HasEntrySignal())
        app.AddFieldMessage(fieldId, "No entry signals were generated. Check trading style and parameters.",
                            foundation::kMessageWarning);
}

} // namespace prediction

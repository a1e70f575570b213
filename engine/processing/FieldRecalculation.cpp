// The recalculation of a field: its values over the requested range, bar by bar, into its series
// table, continuing from the saved state where it can.

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesValueWriter.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldProcessingOperations.h"
#include "foundation/GlobalLocks.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;

namespace engine {

namespace {

constexpr const char* kOwner = "PDF";

// How the bar loop ended: done, refused a write for another program's hold (a passing conflict,
// not reported: the work goes back in line), or failed (reported as the failure it was).
enum class Computation { kDone, kRefused, kFailed };

template <class Body> Computation guardedComputation(Body&& body)
{
    try {
        body();
        return Computation::kDone;
    } catch (const std::exception& e) {
        if (foundation::IsPassingRefusal(e))
            return Computation::kRefused;
        // A write refused for a reason the user can act on (a full disk, a file that cannot be
        // written) is told once, in words, by the field's processing result.
        if (foundation::WriteRefusalReason(e).empty())
            foundation::App().ReportAnyException(e);
    } catch (...) {
        foundation::App().ReportException(nullptr);
    }
    return Computation::kFailed;
}
// Changed values queued before they are written in one burst. Each burst holds the database's
// single writer for a few milliseconds, and each makes the other connections' page caches stale:
// a few thousand values a burst keeps both costs small.
constexpr std::size_t kWriteBurst = 4096;
// The options of the bar loop's opens: every set, the output series too, is read into memory.
constexpr unsigned kLoopOpenOptions = kDaoForwardOnly | CUDBSeriesSet::kCacheOption;
constexpr const char* kDiagnosticDate = "%m/%d/%Y %#I:%M:%S%p";

bool isEmptyDate(const DateTime& d)
{
    return d.GetStatus() == DateTime::Status::Null || (d.IsValid() && d.Value() == 0.0);
}

bool isSetDate(const DateTime& d)
{
    return d.IsValid() && d.Value() != 0.0;
}

std::string diagnosticDate(const DateTime& d)
{
    return d.IsValid() ? d.Format(kDiagnosticDate) : "invalid";
}

void postField(std::int32_t fieldId, const std::string& text, int type)
{
    foundation::App().AddFieldMessage(fieldId, text, type);
}

void postDiagnostic(std::int32_t fieldId, const std::string& text)
{
    if (foundation::App().IsDiagnosticMode())
        postField(fieldId, text, foundation::kMessageDiagnostic);
}

// "[Last Processed Date]" of the field; null when it is missing or being deleted.
DateTime readLastProcessed(CUDBDatabase& database, std::int32_t fieldId)
{
    return foundation::GuardedAllOr(DateTime::Null(), [&] {
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete)
            return row.m_lastProcessed;
        return DateTime::Null();
    });
}

// Step 23 for one output: dependants held back by its input errors are asked to recalculate.
void markDependantsWithInputErrors(CUDBDatabase& database, std::int32_t outputId)
{
    CIDList dependants;
    database.GetDependentFieldIds(outputId, dependants, 255, false);
    for (long dependant : dependants) {
        foundation::GuardedAll([&] {
            CUDBFieldsSet row(&database);
            row.SetFilterId(CUDBFieldsTable::kFieldID, dependant);
            row.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            const bool marked =
                !row.IsEOF() && row.m_pendingUpdateType != kPendingDelete && (row.m_originFlags & kOriginInputErrors);
            row.Close();
            if (marked)
                (void)database.MarkFieldForProcessing(dependant, kProcessRecalculate, DateTime(0.0), DateTime(0.0), 0);
        });
    }
}

// Step 21: after a failure the first changed value is toggled (missing <-> 0), so that the next run
// finds it changed and writes the bar again whatever it computes.
void toggleFirstChangedValue(CUDBDatabase& database, const CFunctionOutput& output, const DateTime& first)
{
    foundation::GuardedAll([&] {
        CUDBSeriesSet set(&database, output.m_dataId, output.m_groupId, 0);
        set.SelectColumn(output.m_name);
        set.m_writable = true;
        set.m_stepping = true;
        if (set.OpenRange(0, first, first, 0, 0) != CUDBSeriesSet::kOpened)
            return;
        if (!set.IsEOF()) {
            set.Edit();
            const double value = set.GetValueAt(1, true);
            set.SetValueAt(1, foundation::IsMissing(value) ? 0.0 : foundation::kMissingValue);
            set.Update();
        }
        set.Close();
    });
}

// The read lock of a series for the length of a run, announced to the task that runs.
class SeriesReadHold {
public:
    SeriesReadHold(long dataId, foundation::TaskHandle owner) : m_dataId(dataId), m_owner(owner)
    {
        m_answer = foundation::App().LockSeriesForRead(dataId);
        if (m_answer == 0 && owner != 0)
            foundation::App().AddTaskOpenSeries(owner, dataId);
    }
    SeriesReadHold(const SeriesReadHold&) = delete;
    SeriesReadHold& operator=(const SeriesReadHold&) = delete;
    ~SeriesReadHold()
    {
        if (m_answer != 0)
            return;
        if (m_owner != 0)
            foundation::App().RemoveTaskOpenSeries(m_owner, m_dataId);
        foundation::App().UnlockSeriesForRead(m_dataId);
    }
    bool Granted() const { return m_answer == 0; }
    // The open's answer to the same refusal.
    int Refusal() const
    {
        return m_answer == kLockBusy            ? CUDBSeriesSet::kBusy
               : m_answer == kLockSeriesDeleted ? CUDBSeriesSet::kUnavailable
                                                : CUDBSeriesSet::kFailed;
    }

private:
    static constexpr int kLockBusy = 1;
    static constexpr int kLockSeriesDeleted = 2;
    long m_dataId;
    foundation::TaskHandle m_owner;
    int m_answer = kLockBusy;
};

// The outputs' values that differ from the stored ones on the row the output series stands on,
// queued for the next write. A row can be computed more than once (while a lag counts down the
// output series stays on its first row): the value queued last counts as the stored one then.
class ChangedValues {
public:
    ChangedValues(CUDBDatabase& database, CUDBSeriesSet& set, const CFunctionOutputPtrList& outputs) : m_set(set)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const CFunctionOutput& output = *outputs[i];
            if (output.GetSeriesLink() != &set) {
                m_columnOf.push_back(kNotWritten);
                continue;
            }
            m_columnOf.push_back(static_cast<int>(names.size()));
            m_valueIndex.push_back(output.m_columnIndex);
            names.push_back(output.m_name);
        }
        m_queued.assign(names.size(), foundation::kMissingValue);
        m_isQueued.assign(names.size(), false);
        m_row.assign(names.size() + 1, 0.0);
        m_writer = std::make_unique<CUDBSeriesValueWriter>(database, set.GetDataId(), set.GetGroupId(), names);
        // A row queues at most one value per column before the burst check.
        m_writer->Reserve(kWriteBurst + names.size());
    }

    // Queues what differs; true when anything did.
    bool Compare(const CNumericVector& values)
    {
        ReadRow(m_row.data());
        return Compare(values, m_row.data());
    }
    // What Compare compares with, read while the set stands on the row: the loaded row's date and
    // the stored value of each written column (RowWidth values). A row read so can be compared
    // after the set has moved on.
    int RowWidth() const { return static_cast<int>(m_row.size()); }
    void ReadRow(double* row)
    {
        row[0] = m_set.GetLoadedRowDate().Value();
        for (std::size_t c = 0; c < m_valueIndex.size(); ++c)
            row[c + 1] = StoredValue(m_valueIndex[c]);
    }
    bool Compare(const CNumericVector& values, const double* read)
    {
        const double row = read[0];
        if (row != m_rowDate) {
            m_rowDate = row;
            std::fill(m_isQueued.begin(), m_isQueued.end(), false);
        }
        bool changed = false;
        for (std::size_t i = 0; i < m_columnOf.size(); ++i) {
            const int column = m_columnOf[i];
            if (column == kNotWritten)
                continue;
            const auto c = static_cast<std::size_t>(column);
            const double value =
                static_cast<int>(i) < values.Size() ? values[static_cast<int>(i)] : foundation::kMissingValue;
            const double stored = m_isQueued[c] ? m_queued[c] : read[c + 1];
            if (stored == value || (foundation::IsMissing(stored) && foundation::IsMissing(value)))
                continue;
            m_writer->Queue(row, column, value);
            m_queued[c] = value;
            m_isQueued[c] = true;
            changed = true;
        }
        return changed;
    }
    // The output rows' ids, read with the other reads before the loop: the writes go by row id.
    void ReadRowIds(const DateTime& first, const DateTime& last) { m_writer->ReadRowIds(first.Value(), last.Value()); }
    std::size_t Queued() const { return m_writer->Queued(); }
    void Write() { m_writer->Flush(kOwner); }
    void Write(const std::function<void()>& alsoWrite) { m_writer->Flush(kOwner, alsoWrite); }

private:
    static constexpr int kNotWritten = -1;

    // The value of the row the set stands on as it was read: a stepping set's value row is that
    // row; only its lag count-down hides it from the readers.
    double StoredValue(int valueIndex)
    {
        const short countdown = m_set.GetLagCountdown();
        m_set.SetLagCountdown(0);
        const double value = m_set.GetValueAt(valueIndex);
        m_set.SetLagCountdown(countdown);
        return value;
    }

    CUDBSeriesSet& m_set;
    std::unique_ptr<CUDBSeriesValueWriter> m_writer;
    std::vector<int> m_columnOf;   // per output: its column in the writer, or kNotWritten
    std::vector<int> m_valueIndex; // per writer column: the value index in the set
    std::vector<double> m_queued;
    std::vector<bool> m_isQueued;
    std::vector<double> m_row; // the row read by the bar-by-bar Compare
    double m_rowDate = 0.0;
};

// The bars of a run whose calculation evaluates blocks of bars. The loop reads, steps, checks for
// a stop and reports progress bar by bar as ever; only the evaluation and the comparison with
// the stored values wait here: each bar's input vector and the stored row it is compared with
// are kept as the loop passes the bar, and Flush evaluates the kept bars in one block and then
// compares them one after the other, in the loop's order. The values, the queued writes and the
// function's memory are those of the bar-by-bar loop; the loop flushes before anything that looks
// at them (the state saved at the end, the end of the loop, a failure).
class BarBatch {
public:
    // Bars kept before they are evaluated: one block of the formula engine. A stop is still seen
    // at the bar it comes at; up to this many bars are then evaluated before the loop ends.
    static constexpr int kBars = CFunctionDefinition::kBlockBars;

    BarBatch(CCalculationFunction& function, int inputWidth, int rowWidth)
        : m_function(function), m_inputWidth(inputWidth), m_rowWidth(rowWidth)
    {
        m_inputs.resize(static_cast<std::size_t>(kBars) * static_cast<std::size_t>(inputWidth));
        m_rows.resize(static_cast<std::size_t>(kBars) * static_cast<std::size_t>(rowWidth));
        m_dates.resize(kBars);
        m_compared.resize(kBars);
        m_values.resize(kBars);
    }

    // A bar evaluated here; compared (its date inside the requested range) with the stored row
    // the set stands on now.
    void Add(const CNumericVector& inputs, const DateTime& date, bool compared, ChangedValues& changes)
    {
        const auto i = static_cast<std::size_t>(m_count);
        std::copy_n(inputs.Data(), m_inputWidth, m_inputs.data() + i * static_cast<std::size_t>(m_inputWidth));
        if (compared)
            changes.ReadRow(m_rows.data() + i * static_cast<std::size_t>(m_rowWidth));
        m_dates[i] = date;
        m_compared[i] = compared;
        ++m_count;
    }
    bool IsFull() const { return m_count >= kBars; }

    // Evaluates the kept bars and compares them as the bar-by-bar loop would have; first is set
    // to the date of the first changed bar while it is null.
    void Flush(ChangedValues& changes, CNumericVector& outputValues, DateTime& first)
    {
        const int bars = m_count;
        m_count = 0; // a failure below does not evaluate the bars again
        if (bars == 0)
            return;
        m_function.PerformBlock(m_inputs.data(), m_inputWidth, m_inputWidth, bars, m_values.data());
        for (int i = 0; i < bars; ++i) {
            const auto b = static_cast<std::size_t>(i);
            outputValues[0] = m_values[b];
            if (m_compared[b] &&
                changes.Compare(outputValues, m_rows.data() + b * static_cast<std::size_t>(m_rowWidth)) &&
                first.GetStatus() == DateTime::Status::Null)
                first = m_dates[b];
            if (changes.Queued() >= kWriteBurst)
                changes.Write();
        }
    }

private:
    CCalculationFunction& m_function;
    int m_inputWidth;
    int m_rowWidth;
    int m_count = 0;
    std::vector<double> m_inputs; // row by row, m_inputWidth values each
    std::vector<double> m_rows;   // ChangedValues::ReadRow rows
    std::vector<DateTime> m_dates;
    std::vector<char> m_compared;
    std::vector<double> m_values;
};

// Runs the flush when the scope is left by an exception.
template <typename Flush> class FlushOnFailure {
public:
    explicit FlushOnFailure(Flush& flush) : m_flush(flush), m_exceptions(std::uncaught_exceptions()) {}
    FlushOnFailure(const FlushOnFailure&) = delete;
    FlushOnFailure& operator=(const FlushOnFailure&) = delete;
    ~FlushOnFailure()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            foundation::GuardedAll(m_flush);
    }

private:
    Flush& m_flush;
    int m_exceptions;
};

} // namespace

int RecalculateField(CUDBDatabase& database, CFunction* function, CFunctionInputPtrList& inputs,
                     CFunctionOutputPtrList& outputs, bool full)
{
    auto& app = foundation::App();
    if (!function || outputs.empty() || function->GetOutputFieldId() == 0)
        return kProcessFailed;
    if (app.ShouldTaskStop(function->GetDefaultTask(), true))
        return kProcessStopped;
    FieldProcessingOperations& operations = ProcessingOperations();
    const CFunctionOutput& first = *outputs[0];
    const std::int32_t fieldId = first.m_fieldId;
    const bool newData = first.m_alertMark != 0;
    // Known once the definition is loaded.
    auto expectedInputsDiffer = [&] {
        return function->IsCalculation() && function->GetExpectedInputCount() != static_cast<short>(inputs.size());
    };

    // ---- preparation ----
    if (function->WasReused()) {
        if (function->HasDefinitionError() || expectedInputsDiffer()) {
            postField(
                fieldId,
                std::string("Internal Error. Reuse of streaming function failed. ") +
                    (function->HasDefinitionError() ? "Function has definition error." : "Number of inputs incorrect."),
                foundation::kMessageError);
            return kProcessSetupFailed;
        }
    } else {
        function->Initialize(inputs, outputs, false);
        if (function->HasDefinitionError() || expectedInputsDiffer()) {
            postField(fieldId, "The definition for this field contains an error.", foundation::kMessageError);
            return kProcessSetupFailed;
        }
        if (function->IsPrediction()) {
            const int prepared = operations.PrepareRecall(database, *function, inputs, outputs, full);
            if (prepared != 0)
                return prepared;
        }
    }
    // A calculation that looks ahead reads every input that far ahead.
    if (function->IsCalculation() && function->GetLead() != 0)
        for (const auto& input : inputs)
            input->m_lead = function->GetLead();

    const foundation::TaskHandle defaultTask = function->GetDefaultTask();
    CUDBSeriesSetPtrList series;
    int result = outputs.OpenOutputSeries(&database, series, false, defaultTask);
    if (result == kSeriesOpened)
        result = inputs.OpenInputSeries(&database, series, kFilterOpenInputs, function->ExcludesDisabledInputs(),
                                        defaultTask);
    auto releaseSeries = [&] {
        outputs.ClearSeriesLinks();
        inputs.ClearSeriesLinks();
        series.CloseAll();
        series.clear();
    };
    if (result != kSeriesOpened) {
        releaseSeries();
        return result;
    }
    CUDBSeriesSet* const W = series[0];
    W->m_writable = true;
    const bool usesDate = function->UsesDateInput();
    CNumericVector inputValues(static_cast<int>(inputs.size()) + (usesDate ? 1 : 0));
    CNumericVector outputValues(static_cast<int>(outputs.size()));

    DateTime S = first.m_processingStart;
    DateTime E = first.m_processingEnd;
    DateTime F = DateTime::Null();
    bool restored = false;
    bool wholeSeries = false;
    bool endsAtLast = false;
    const bool ran = foundation::GuardedAll([&] {
        // ---- date range (bar counts in W's rows) ----
        const short lag = function->GetLag();
        const short lead = function->GetLead();
        if (!isEmptyDate(S) && lead > 0)
            S = W->GetDateBefore(S, lead);

        DateTime P = DateTime::Null();
        if (isSetDate(S) && fieldId >= 0 && function->CanResumeFromState()) {
            P = function->WasReused() ? function->GetStateDate() : readLastProcessed(database, fieldId);
            if (isSetDate(P) && S > P && !(S > W->GetLastDate())) {
                if (function->WasReused()) {
                    restored = true;
                } else if (!app.AcquireGlobalLock(kLockFunctionState)) {
                    postDiagnostic(fieldId, "BWMode: State lock failed, recalculating from beginning.");
                    function->ClearState(inputs, outputs);
                } else {
                    restored = function->RestoreState(&database);
                    app.ReleaseGlobalLock(kLockFunctionState);
                    if (!restored) {
                        postDiagnostic(fieldId, "BWMode: State restore failed, recalculating from beginning. (OK "
                                                "for first calc of new build.)");
                        function->ClearState(inputs, outputs);
                    }
                }
                if (restored) {
                    const DateTime old = S;
                    S = W->GetDateAfter(P, 1);
                    if (series.size() == 1 && S != old)
                        postDiagnostic(fieldId, "BWMode: State restore successful. Rewind to " + diagnosticDate(S) +
                                                    " from " + diagnosticDate(old) +
                                                    ". May have delayed external data.");
                }
            }
        }
        if (function->WasReused() && !restored) {
            std::string why;
            if (!isSetDate(P))
                why = "LastProcessedDate not set.";
            else if (!(S > P))
                why = "(OSD " + diagnosticDate(S) + " <= LPD " + diagnosticDate(P) + ").";
            else
                why = "(OSD " + diagnosticDate(S) + " > LD " + diagnosticDate(W->GetLastDate()) +
                      "). This may be due to external data arriving before local data.";
            postField(fieldId, "Recalculating field: " + why, foundation::kMessageWarning);
            function->ClearState(inputs, outputs);
        }

        bool sampledCommittee = false;
        if (function->IsCommittee())
            for (const auto& input : inputs)
                sampledCommittee = sampledCommittee || (input->m_processingFlags & (kInputSampled20 | kInputSampled40));
        if (function->UsesOwnPreviousOutputs() || function->IsPrediction() || function->IsSignalAnalysis() ||
            sampledCommittee) {
            if (!restored)
                S = DateTime::Null();
            E = DateTime::Null();
        }

        DateTime R;
        if (isEmptyDate(S)) {
            S = R = W->GetFirstDate();
        } else {
            const int warmUp = lag + (function->IsCalculation() ? lead : 0);
            R = (restored || warmUp == 0 || !S.IsValid()) ? S : W->GetDateBefore(S, warmUp);
        }
        DateTime Q;
        const DateTime lastDate = W->GetLastDate();
        if (isEmptyDate(E)) {
            E = Q = lastDate;
            endsAtLast = true;
        } else {
            if (lag > 0)
                E = W->GetDateAfter(E, lag);
            Q = E;
            endsAtLast = E == lastDate;
        }
        if (S > E)
            S = E;
        if (R > Q)
            R = Q;
        wholeSeries = S == W->GetFirstDate() && endsAtLast;

        if (S.IsValid() && E.IsValid() && R.IsValid() && Q.IsValid()) {
            // ---- bar loop ----
            // Every set is read into memory up front (the output series as well), so the loop holds
            // no statement open and no write transaction: the changed values are queued and written
            // in short bursts. The output series stays read-locked, as its open set kept it before,
            // from the read to the last write.
            const SeriesReadHold hold(W->GetDataId(), defaultTask);
            const int opened =
                hold.Granted() ? series.OpenAllRange(kLoopOpenOptions, R, Q, defaultTask) : hold.Refusal();
            if (opened != CUDBSeriesSet::kOpened) {
                if (opened == CUDBSeriesSet::kBusy)
                    result = kProcessSeriesBusy;
                else if (opened == CUDBSeriesSet::kUnavailable)
                    result = database.FieldExists(fieldId, true) ? kProcessDataFailure : kProcessFieldGone;
                else
                    result = kProcessDataFailure;
                app.AdvanceTaskProgress(defaultTask, 1);
            } else {
                ChangedValues changes(database, *W, outputs);
                const int rows = W->IsEOF() ? 0 : W->CountRowsInRange(R, Q);
                if (rows <= 0) {
                    app.AdvanceTaskProgress(defaultTask, 1);
                } else {
                    changes.ReadRowIds(R, Q);
                    foundation::TaskScope subTask(app.AddFieldTask(
                        defaultTask, restored ? kTaskRecalculationRestored : kTaskRecalculation, fieldId, rows));
                    function->SetTask(subTask);
                    // The function lets go of its task before the task completes, on every path.
                    struct TaskGivenBack {
                        CFunction* function;
                        ~TaskGivenBack() { function->SetTask(0); }
                    } givenBack{function};
                    bool saved = false;
                    bool savedAtLast = false;
                    bool savedOk = false;
                    bool secondaryEndAtStart = true;
                    bool lagDone = false;
                    DateTime lastBar = DateTime::Null();
                    CCalculationFunction* alert =
                        function->IsAlert() ? dynamic_cast<CCalculationFunction*>(function) : nullptr;
                    // A calculation with a block form evaluates its bars in blocks, unless alerts
                    // are raised, which read the function's memory at their bar.
                    auto* calculation =
                        function->IsCalculation() ? dynamic_cast<CCalculationFunction*>(function) : nullptr;
                    std::unique_ptr<BarBatch> batch;
                    if (calculation && calculation->PerformsBlocks() && !(alert && newData))
                        batch = std::make_unique<BarBatch>(*calculation, inputValues.Size(), changes.RowWidth());
                    auto flush = [&] {
                        if (batch)
                            batch->Flush(changes, outputValues, F);
                    };
                    const Computation computed = guardedComputation([&] {
                        // A failure leaves the loop with bars read but not evaluated: they count, as
                        // they do bar by bar.
                        const FlushOnFailure flushOnFailure(flush);
                        while (!series.IsAtEnd() && result == kProcessDone) {
                            savedAtLast = false;
                            const DateTime D = W->GetValueRowDate();
                            if (!D.IsValid())
                                break;
                            const bool lagPending = series.HasPendingLag();
                            if (!(restored && lagPending)) {
                                inputs.ReadInputValues(inputValues, kFilterReadInputs,
                                                       function->ExcludesDisabledInputs(), nullptr);
                                if (usesDate)
                                    inputValues[inputValues.Size() - 1] = D.Value();
                                if (batch) {
                                    batch->Add(inputValues, D, !(D < S) && !(D > E), changes);
                                } else {
                                    function->Perform(inputValues, outputValues);

                                    if (!(D < S) && !(D > E) && changes.Compare(outputValues) &&
                                        F.GetStatus() == DateTime::Status::Null)
                                        F = D;
                                    if (alert && newData && outputValues.Size() > 0 && outputValues[0] != 0.0 &&
                                        !foundation::IsMissing(outputValues[0]) && !(isSetDate(P) && !(D > P))) {
                                        // What the alert's listeners look up is written first.
                                        changes.Write();
                                        alert->GenerateAlert(D == E, inputs);
                                    }
                                }
                            }
                            if (changes.Queued() >= kWriteBurst)
                                changes.Write();

                            lastBar = D;
                            if (!lagDone && !lagPending) {
                                lagDone = true;
                                secondaryEndAtStart = series.IsAtEnd();
                            }
                            series.StepAll();
                            if (app.ShouldTaskStop(function->GetTask(), true))
                                result = kProcessStopped;

                            if (series.IsAtEnd() && !series.HasPendingLag() && !secondaryEndAtStart &&
                                result == kProcessDone && !saved) {
                                flush(); // the state saved is that of the last bar
                                // The state never runs ahead of the values written: both are
                                // committed at once (one commit instead of one per state row,
                                // each of which would empty the other workers' page caches).
                                changes.Write(
                                    [&] { savedOk = SaveFieldFunctionState(database, function, lastBar, restored); });
                                if (!savedOk)
                                    postDiagnostic(fieldId, "BWMode: State save failed.");
                                function->SetStateDate(lastBar);
                                saved = savedAtLast = true;
                            }
                            const bool atEnd = W->IsEOF() != 0;
                            const DateTime next = atEnd ? DateTime::Null() : W->GetValueRowDate();
                            if (!atEnd && !next.IsValid())
                                result = kProcessBadDate;
                            if (atEnd || (result == kProcessDone && next != D))
                                app.AdvanceTaskProgress(function->GetTask(), 1);
                            if (batch && batch->IsFull())
                                flush();
                        }
                        flush();
                        // Also after a stop: the values computed so far are kept.
                        changes.Write();
                        if (result == kProcessDone && !series.IsAtEnd())
                            result = kProcessBadDate;
                        if (result == kProcessDone && newData && alert)
                            alert->FlushAlertCache(false);
                        operations.ReportRecallFailure(database, *function, inputs, newData, wholeSeries, result);

                        function->SetReusable(result == kProcessDone && function->CanResumeFromState() &&
                                              function->IsIntraday() && savedAtLast && savedOk && endsAtLast &&
                                              isSetDate(function->GetStateDate()));
                        if (result == kProcessDone && !saved && series.size() == 1)
                            postDiagnostic(
                                fieldId,
                                std::string("BWMode: State not ") + (restored ? "updated. - " : "saved. - ") +
                                    (secondaryEndAtStart ? "Secondary series had EOF at start." : "Unknown reason."));
                    });
                    if (computed == Computation::kRefused) {
                        // Another program's hold past the patience: the field goes back in line
                        // with its processing mark as it was and is computed once the portfolio
                        // is free (what was written stays; the rest is computed again).
                        function->SetReusable(false);
                        result = kProcessSeriesBusy;
                    } else if (computed == Computation::kFailed) {
                        // The values of the bars before the failure are kept, as they were.
                        foundation::GuardedAll([&] { changes.Write(); });
                        function->SetReusable(false);
                        result = kProcessException;
                    }
                    if (result != kProcessDone)
                        subTask.Fail();
                }
            }
        }
    });
    if (!ran)
        result = kProcessDataFailure;

    // ---- end steps ----
    releaseSeries();
    if (result != kProcessDone && F.GetStatus() != DateTime::Status::Null)
        toggleFirstChangedValue(database, first, F);
    if (result != kProcessDone)
        return result;

    const short code = full ? kProcessRecalculateBeforeAnalysis : kProcessRecalculate;
    if (F.GetStatus() == DateTime::Status::Null)
        F = E;
    const foundation::UpdateScope update(kOwner);
    for (const auto& output : outputs) {
        foundation::GuardedAll(
            [&] { (void)database.SetFieldProcessingCode(output->m_fieldId, code, false, S, E, 0, F); });
        markDependantsWithInputErrors(database, output->m_fieldId);
    }
    if (function->IsPrediction())
        operations.CompleteRecall(database, *function, outputs);
    return result;
}

} // namespace engine

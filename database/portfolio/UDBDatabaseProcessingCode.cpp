// Setting and clearing the pending processing code of a field.

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"

using foundation::DateTime;

namespace {

constexpr const char* kProcessingCodeScope = "processing_code";

bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

bool isSetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// The latest end of the prediction's data subsets; a zero date when it has none. A failing read
// is reported and the rows read so far count.
DateTime latestOptimizationEnd(CUDBDatabase& db, long fieldId)
{
    DateTime latest(0.0);
    if (!db.TableExists(tables::kFieldOptimizationRange))
        return latest;
    foundation::Guarded([&] {
        CUDBFieldOptimizationRangeSet ranges(&db);
        ranges.SetFilterId(CUDBFieldOptimizationRangeTable::kFieldID, fieldId);
        ranges.Open(kDaoReadOnly | kDaoForwardOnly);
        for (; !ranges.IsEOF(); ranges.MoveNext())
            if (isSetDate(ranges.m_end) && (!isSetDate(latest) || ranges.m_end > latest))
                latest = ranges.m_end;
    });
    return latest;
}

} // namespace

bool CUDBDatabase::SetFieldProcessingCode(long fieldId, short code, bool set, const DateTime& start,
                                          const DateTime& end, long flags, const DateTime& firstChanged)
{
    if (fieldId < 1)
        return false;
    return foundation::GuardedOr(false, [&] {
        // The read and the write in one write scope: the row is written whole, so a change another
        // connection committed between them (a delete mark, another code) would be written over.
        CDaoSavepoint scope(*this, kProcessingCodeScope);
        CUDBFieldsSet row(this);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || (row.m_originFlags & kOriginFixed))
            return false;
        return SetRecordProcessingCode(row, code, set, start, end, flags, firstChanged, false, &scope);
    });
}

bool CUDBDatabase::SetRecordProcessingCode(CUDBFieldsSet& row, short code, bool set, const DateTime& start,
                                           const DateTime& end, long flags, const DateTime& firstChanged,
                                           bool noPropagation, CDaoSavepoint* readScope)
{
    if (!row.IsOpen() || row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || (row.m_originFlags & kOriginFixed))
        return false;

    auto& app = foundation::App();
    const long fieldId = row.m_fieldID;
    const long dataId = row.m_dataID;
    const bool signal = row.m_type == kFieldTypeSignal;
    const bool prediction = (row.m_originFlags & kOriginPrediction) != 0;
    const bool primaryOutput = (row.m_originFlags & kOriginPrimaryOutput) != 0;
    const std::uint32_t oldStatus = row.m_originFlags & kOriginNotProcessed;
    bool oldPending = row.m_processingType != kProcessNone;
    bool oldHigh = row.m_processingType >= kProcessRecalculate;

    bool changed = false;
    bool editing = false;
    const bool updated = foundation::Guarded([&] {
        row.Edit();
        editing = true;
        if (set && code == kProcessRecalculate) {
            // An alert raises its message on bars that came in; its recalculation for them carries
            // the new-data mark that the alert check of the calculation reads.
            const bool newData =
                (flags & kRequestNewData) || ((row.m_originFlags & kOriginAlert) && (flags & kRequestBarsArrived));
            changed = row.MarkForRecalculation((flags & kRequestClearErrors) != 0, start, end, newData);
        } else if (set) {
            changed = row.RaiseProcessingType(code);
        } else if (code == kProcessRecalculate && !isZeroDate(start)) {
            // Only bars after the last training range changed: the prediction's analysis stays valid.
            // A request for the whole series (the recalculation after a training, which dropped the
            // analysis) is never such a change, however few values it moved.
            bool appendedOnly = false;
            if (prediction && isSetDate(row.m_processingStart)) {
                const DateTime from = isSetDate(firstChanged) ? firstChanged : start;
                const DateTime trainedTo = latestOptimizationEnd(*this, fieldId);
                appendedOnly = from.IsValid() && from > trainedTo;
            }
            changed = row.CompleteProcessing(code, appendedOnly, start, end);
        } else {
            changed = row.CompleteProcessing(code, false, DateTime(0.0), DateTime(0.0));
        }
        if (changed)
            row.Update();
        else
            row.CancelUpdate();
        editing = false;
    });
    if (!updated) {
        if (editing)
            foundation::Guarded([&] { row.CancelUpdate(); });
        return false;
    }
    if (!changed)
        return false;
    // Committed before a worker is handed the field: its own connection reads the code.
    if (readScope)
        readScope->Finish(true);

    const bool newPending = row.m_processingType != kProcessNone;
    const bool newHigh = row.m_processingType >= kProcessRecalculate;
    const std::uint32_t newStatus = row.m_originFlags & kOriginNotProcessed;

    // A code left pending without a task (the task was dropped) is handed over as if new.
    if (newPending && oldPending && !app.HasTaskForField(fieldId)) {
        oldPending = false;
        oldHigh = false;
    }

    const bool streaming = dataId != 0 && app.IsSeriesStreaming(dataId);
    if ((newHigh && !oldHigh) || (!primaryOutput && newPending && !newHigh && !streaming) ||
        (oldStatus != 0 && newStatus == 0) || (newPending && !oldPending && !streaming))
        row.QueueProcessing(false);

    unsigned bits = 0;
    if (oldPending && set)
        bits |= kChangeProcessingSuperseded;
    if (oldHigh != newHigh) {
        bits |= kChangeFieldValues;
        if (!oldPending && (prediction || signal))
            bits |= kChangeAnalysisReady;
    }
    if (!newPending && (code == kProcessAnalyzeSignal || (code == kProcessAnalyzePrediction && !signal)))
        bits |= kChangeAnalysisReady;
    if (bits != 0)
        AnnounceField({fieldId, bits, start, end, 0});

    if (!noPropagation && code >= kProcessRecalculate) {
        DateTime from = start;
        if (!set && code == kProcessRecalculate && isSetDate(firstChanged) &&
            (!isSetDate(start) || firstChanged > start))
            from = firstChanged;
        MarkDependentFieldsForProcessing(fieldId, from, end, flags);
    }
    return true;
}

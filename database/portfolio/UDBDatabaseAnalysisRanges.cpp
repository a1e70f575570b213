// The date ranges of a trained or optimised field's data sets, and figures of its analysis.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/time/ExchangeInfo.h"

using foundation::DateTime;
using foundation::DbValue;

namespace {

// Whether a "Field OptimizationRange" row of the subset takes part in the kind's union.
bool KindUsesSubset(short kind, short subset)
{
    // Kinds that join several sets accept several subsets here; CheckAnalysisRange then merges the
    // accepted rows into one span.
    switch (kind) {
    case CUDBDatabase::kRangeTraining:
        return subset == 0;
    case CUDBDatabase::kRangeCrossValidation:
        return subset == 1;
    // Both testing kinds read the same rows. They part only in CheckAnalysisRange, which opens the
    // end of the production variant after the union is found.
    case CUDBDatabase::kRangeTesting:
    case CUDBDatabase::kRangeTestingAndProduction:
        return subset == 2;
    case CUDBDatabase::kRangeTrainingAndCrossValidation:
        return subset == 0 || subset == 1;
    case CUDBDatabase::kRangeCrossValidationAndTesting:
        return subset == 1 || subset == 2;
    // The before and after kinds take every subset, so they step away from the outer bounds of all
    // sets. With sets of 100-200, 200-250 and 250-300, the range after training starts from 300,
    // not from 200.
    case CUDBDatabase::kRangeAllSets:
    case CUDBDatabase::kRangeBeforeTraining:
    case CUDBDatabase::kRangeAfterTraining:
        return true;
    // kRangeWholeData ends up here as well and matches no row; CheckAnalysisRange answers it
    // before it looks at the bounds.
    default:
        return false;
    }
}

// A stored bound that takes part: valid and not the open 0.0.
bool IsSetBound(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// One column of the field's "Field Analysis" row of subset 0; 0 when there is none.
short ReadWholeRangeAnalysis(CUDBDatabase& database, long fieldId, const char* column)
{
    if (fieldId < 1)
        return 0;
    // A failed read, a missing row and an empty column all come out as 0, so a caller cannot tell
    // them apart.
    return foundation::GuardedOr<short>(0, [&]() -> short {
        CDaoRecordset set(&database);
        set.m_filter = "[Field ID] = ? AND [Subset] = 0";
        set.m_filterParams = {DbValue(fieldId)};
        // The column goes into the query text as it stands, so it must be a fixed name that
        // already carries its brackets; only the field id is bound as a parameter.
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly,
                 std::string("SELECT ") + column + " FROM " + kdb::Bracketed(tables::kFieldAnalysis));
        if (set.IsOpen() && !set.IsEOF()) {
            const DbValue value = set.GetFieldVariantByIndex(0);
            if (value.HasValue())
                return static_cast<short>(value.AsInt());
        }
        return 0;
    });
}

} // namespace

// ---- analysis date ranges ----

bool CUDBDatabase::CheckAnalysisRange(long fieldId, short kind, DateTime& start, DateTime& end, std::string& message)
{
    // Null doubles as "no bound found yet" in the union below, and it is what the caller gets back
    // for an id below 1.
    start = DateTime::Null();
    end = DateTime::Null();
    if (fieldId < 1)
        return false;

    // Kept apart from the bounds so that a field without any rows gets a different message from
    // one whose rows belong to other subsets.
    bool hasRows = false;
    foundation::Guarded([&] {
        CUDBFieldOptimizationRangeSet set(this);
        set.SetFilterId("[Field ID]", fieldId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext()) {
            hasRows = true;
            if (!KindUsesSubset(kind, set.m_subset))
                continue;
            // The earliest start and the latest end win, each judged on its own. Rows of
            // 36000-36500 and 36600-36800 give 36000-36800, with the gap between them included.
            if (IsSetBound(set.m_start) && (!start.IsValid() || set.m_start < start))
                start = set.m_start;
            if (IsSetBound(set.m_end) && (!end.IsValid() || set.m_end > end))
                end = set.m_end;
        }
    });

    // The whole data needs no analysis rows: both ends become the open 0.0, whatever the scan
    // found, even nothing.
    if (kind == kRangeWholeData) {
        start = DateTime(0.0);
        end = DateTime(0.0);
        return true;
    }
    // One missing bound is enough to refuse. The pending check comes first because an unprocessed
    // field explains the lack of ranges better than the rows do.
    if (!start.IsValid() || !end.IsValid()) {
        if (IsFieldPendingProcessing(fieldId, true, false))
            message += "The selected field must be trained or optimized before the date ranges can be determined.";
        else if (hasRows)
            message += "The selected field does not include the selected date ranges.";
        else
            message += "The analysis information for the field could not be found.";
        return false;
    }
    // The start of the testing set stays and the end is opened, so the range runs on past the last
    // tested bar. A valid stored end was still required above.
    if (kind == kRangeTestingAndProduction) {
        end = DateTime(0.0);
        return true;
    }
    if (kind != kRangeBeforeTraining && kind != kRangeAfterTraining)
        return true;

    // Stays 0 when the field has no series as its owner, which then leads to a refusal further
    // down.
    long dataId = 0;
    GetFieldName(fieldId, &dataId);
    // A group's field has no bars of its own: refused, yet the steps below still run on an empty
    // series row, so kind 7 explains why.
    bool result = dataId > 0;
    DateTime seriesStart(0.0), seriesEnd(0.0);
    std::int32_t periodFlags = 0;
    CExchangeInfo exchange;
    exchange.Reset();
    if (dataId > 0) {
        const bool read = foundation::Guarded([&] {
            CDaoRecordset set(this);
            set.m_filter = "[Data ID] = ?";
            set.m_filterParams = {DbValue(dataId)};
            set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly,
                     "SELECT [Start Date], [End Date], [Period Flags], [Exchange ID] FROM [Data]");
            if (set.IsOpen() && !set.IsEOF()) {
                const DbValue first = set.GetFieldVariantByIndex(0);
                const DbValue last = set.GetFieldVariantByIndex(1);
                const DbValue period = set.GetFieldVariantByIndex(2);
                const DbValue exchangeId = set.GetFieldVariantByIndex(3);
                // An empty date column counts as 0.0, the same value as before the read.
                seriesStart = DateTime(first.HasValue() ? first.AsDouble() : 0.0);
                seriesEnd = DateTime(last.HasValue() ? last.AsDouble() : 0.0);
                periodFlags = period.HasValue() ? static_cast<std::int32_t>(period.AsInt()) : 0;
                if (exchangeId.HasValue() && exchangeId.AsInt() != 0)
                    // No such exchange leaves the calendar as reset, which is what is wanted here.
                    (void)GetExchange(static_cast<long>(exchangeId.AsInt()), exchange);
            }
        });
        // A failure may come after some of the values were set, so all of them go back to their
        // defaults rather than leave a mix of read and unread ones.
        if (!read) {
            seriesStart = seriesEnd = DateTime(0.0);
            periodFlags = 0;
            exchange.Reset();
        }
    }

    // The stored start of the sets becomes the end and is moved back one period. If 36000 steps
    // back to 35999, the series must start before 35999; a start on that very date is refused too.
    if (kind == kRangeBeforeTraining) {
        end = start;
        start = DateTime(0.0);
        // Without period flags there is no period to step by, so the bound stays on the set's own
        // date.
        if (periodFlags != 0)
            end = exchange.GetPreviousPeriodDate(end, periodFlags);
        // A calendar without a traded day gives no bar to step to.
        if (!end.IsValid() || !(end > seriesStart)) {
            message = "There is no data available prior to the training range.";
            result = false;
        }
    } else {
        // The mirror case: the latest end becomes the start, moves on one period and must lie
        // before the last date of the series. A series end left at 0.0 therefore refuses every
        // positive start.
        start = end;
        end = DateTime(0.0);
        if (periodFlags != 0)
            start = exchange.GetNextPeriodDate(start, periodFlags);
        if (!start.IsValid() || !(start < seriesEnd)) {
            message = "There is no data available after to the training range.";
            result = false;
        }
    }
    return result;
}

short CUDBDatabase::GetAnalysisPassesCompleted(long fieldId)
{
    return ReadWholeRangeAnalysis(*this, fieldId, "[Passes Completed]");
}

// Marking fields for processing when the values they are computed from change.

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;

namespace {

// Set at most once per analysis row: a row that already carries the bit is passed over, so
// repeated changes cost no further writes.
constexpr unsigned short kCorrelationOutOfDate = 0x1000;
// The request bits that touch analyses reading the field.
constexpr long kRequestTouchesAnalyses = 0x103;

// A zero date stands for an open end, so dates are tested with this before they are compared; an
// invalid date counts as unset too.
bool isSetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

struct DependencyRow {
    long fieldId;
    // Zero sends the dependant down the direct path in MarkDependentFieldsForProcessing; any other
    // value takes it through the bar check of MarkFieldForChangedSeries.
    long requiredDataId;
};

// The "Field Dependency" rows that require the field with exactly that type, in table order.
std::vector<DependencyRow> dependantsOfType(CUDBDatabase& db, long fieldId, short type)
{
    // The rows are copied out and the set is closed before the caller starts marking, so this scan
    // is no longer open while processing codes change. A database without the table yields an
    // empty list.
    std::vector<DependencyRow> rows;
    if (!db.TableExists(tables::kFieldDependency))
        return rows;
    foundation::Guarded([&] {
        CUDBFieldDependencySet set(&db);
        set.SetFilterTwoIds(CUDBFieldDependencyTable::kRequiredID, fieldId, CUDBFieldDependencyTable::kType, type);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_fieldID, set.m_requiredDataID});
    });
    return rows;
}

// Flags the correlation analyses that compare the field as out of date where their range meets
// the changed dates (always for an open range).
void flagCorrelations(CUDBDatabase& db, long fieldId, const DateTime& start, const DateTime& end)
{
    // Ids are gathered first, each once even when an analysis lists the field in several rows; the
    // analysis rows are edited afterwards, with the scan closed.
    std::vector<long> analyses;
    if (!db.TableExists(tables::kFieldCorrelationFields) || !db.TableExists(tables::kFieldCorrelation))
        return;
    foundation::Guarded([&] {
        CUDBFieldCorrelationFieldsSet set(&db);
        set.SetFilterId(CUDBFieldCorrelationFieldsTable::kCorrFieldID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (std::find(analyses.begin(), analyses.end(), set.m_defFieldID) == analyses.end())
                analyses.push_back(set.m_defFieldID);
    });
    // One missing end is enough to treat the change as open, since the overlap test below needs
    // both dates.
    const bool always = !isSetDate(start) || !isSetDate(end);
    for (long analysis : analyses)
        foundation::Guarded([&] {
            CUDBFieldCorrelationSet set(&db);
            set.SetFilterId(CUDBFieldCorrelationTable::kFieldID, analysis);
            set.Open();
            if (set.IsEOF() || (set.m_flags & kCorrelationOutOfDate))
                return;
            // Touching ends count as an overlap. For an analysis over days 100 to 200, a change
            // from 200 to 210 flags it, while one from 201 to 210 leaves it alone.
            if (!always && !(!(start > set.m_end) && !(end < set.m_start)))
                return;
            set.Edit();
            set.m_flags |= kCorrelationOutOfDate;
            set.Update();
        });
}

} // namespace

// Works out the date from which the field must be recalculated after a change in the other series,
// then sets the code with an open end. The outcome travels in `from`: the given start where the
// bar check does not apply, the date of the field's own covering bar, zero for an open start, or
// null for nothing to do yet.
bool CUDBDatabase::MarkFieldForChangedSeries(long fieldId, long changedDataId, const DateTime& start, long changeFlags)
{
    if (fieldId < 1 || changedDataId < 1)
        return false;
    DateTime from = start;
    foundation::Guarded([&] {
        // Each early return leaves only the lambda; the function then goes on with whatever `from`
        // holds at that point.
        if (!isSetDate(start))
            return;
        const std::int32_t changedPeriod = GetPeriodFlags(changedDataId, 0);
        if (!foundation::Period(changedPeriod).IsIntraday())
            return;
        long dataId = 0;
        long groupId = 0;
        GetFieldName(fieldId, &dataId, &groupId);
        const std::int32_t ownPeriod = GetPeriodFlags(dataId, groupId);
        // The bar check matters only where both series are intraday with different periods; in
        // other pairings the change date is used as it stands.
        if (ownPeriod == changedPeriod || !foundation::Period(ownPeriod).IsIntraday())
            return;
        // The changed bar counts once a complete bar of the field's own series covers it.
        const DateTime barEnd = GetBarEndTime(start, changedPeriod);
        CUDBSeriesSet series(this, dataId, groupId);
        const DateTime latest = series.QueryDateLimit(true, "[Date] <= ?", {DbValue(barEnd)});
        // With no own bar that early there is no date to start from, so the field is marked with
        // an open start instead of the change being dropped.
        if (!isSetDate(latest)) {
            from = DateTime(0.0);
            return;
        }
        // Suppose the changed bar ends at 10:05. An own bar that ends at 10:00 does not reach it,
        // so nothing is marked; one that ends at 10:05 or later does, and recalculation starts at
        // that bar's date.
        if (GetBarEndTime(latest, ownPeriod) < barEnd) {
            from = DateTime::Null();
            return;
        }
        from = latest;
    });
    // Null and zero must stay apart here: null skips the mark, zero marks from an open start.
    if (from.GetStatus() == DateTime::Status::Null)
        return false;
    return SetFieldProcessingCode(fieldId, kProcessRecalculate, true, from, DateTime(0.0), changeFlags,
                                  DateTime::Null());
}

// Passes a change of one field on to the fields that read it. A series field is handled through
// its dependency rows; a group field is resolved to the same-named field of each member series,
// and the method calls itself for that instance. A field without a name is ignored.
void CUDBDatabase::MarkDependentFieldsForProcessing(long fieldId, const DateTime& start, const DateTime& end,
                                                    long changeFlags)
{
    if (fieldId < 1)
        return;
    const foundation::UpdateScope bracket("MFC");
    long dataId = 0;
    long groupId = 0;
    const std::string name = GetFieldName(fieldId, &dataId, &groupId, true);
    if (name.empty())
        return;
    if (dataId != 0) {
        for (const DependencyRow& row : dependantsOfType(*this, fieldId, kDependencyInput)) {
            // The series handed on is that of the changed field. The end date is dropped on this
            // path, which marks with an open end; the other branch keeps both dates.
            if (row.requiredDataId != 0)
                // The answer says whether anything was marked, not whether it failed.
                (void)MarkFieldForChangedSeries(row.fieldId, dataId, start, changeFlags);
            else
                // False only says the code was already so.
                (void)SetFieldProcessingCode(row.fieldId, kProcessRecalculate, true, start, end, changeFlags,
                                             DateTime::Null());
        }
        // The mask holds the bits 0x100, 0x2 and 0x1. Flags of 0x101 therefore pass, while flags
        // of 0x4 give 0 and leave signal analyses and correlations untouched.
        if (changeFlags & kRequestTouchesAnalyses) {
            for (const DependencyRow& row : dependantsOfType(*this, fieldId, kDependencyTrading))
                (void)SetFieldProcessingCode(row.fieldId, kProcessAnalyzeSignal, true, start, end, 0, DateTime::Null());
            flagCorrelations(*this, fieldId, start, end);
        }
        return;
    }
    if (groupId != 0) {
        // A group field's change reaches the dependants of each series' instance, with no flags so
        // that analyses and correlations are left to the instances' own changes.
        CIDList series;
        GetGroupSeriesIds(groupId, series, true);
        for (long member : series)
            if (const long instance = FindSeriesFieldId(member, name, true))
                MarkDependentFieldsForProcessing(instance, start, end, 0);
    }
}

// For a series field the answer is that of SetFieldProcessingCode; for a group field it is true
// once at least one instance reports true. Ids below 1, fields without a name and fields with
// neither series nor group give false.
bool CUDBDatabase::MarkFieldForProcessing(long fieldId, short code, const DateTime& start, const DateTime& end,
                                          long flags)
{
    if (fieldId < 1)
        return false;
    long dataId = 0;
    long groupId = 0;
    const std::string name = GetFieldName(fieldId, &dataId, &groupId, true);
    if (name.empty())
        return false;
    if (dataId != 0)
        return SetFieldProcessingCode(fieldId, code, true, start, end, flags, DateTime::Null());
    if (groupId == 0)
        return false;
    // A group field is computed in the series of its group tree through their same-named fields.
    const foundation::UpdateScope bracket("MFNP");
    bool any = false;
    CIDList series;
    GetGroupSeriesIds(groupId, series, true);
    // The call stands left of the ||, so it runs for each instance found. With `any` first, one
    // success would keep the remaining instances from being marked.
    for (long member : series)
        if (const long instance = FindSeriesFieldId(member, name, true))
            any = SetFieldProcessingCode(instance, code, true, start, end, flags, DateTime::Null()) || any;
    return any;
}
// Marks the outputs in one series whose calculation takes the pseudo field as input. Candidates
// come from the fields table, each is traced to its definition, the definition's inputs are
// searched, and a hit marks the outputs linked to that candidate.
void CUDBDatabase::MarkSignalReaders(long pseudoFieldId, long dataId, const DateTime& start, const DateTime& end,
                                     long flags)
{
    if (pseudoFieldId == 0 || dataId < 1)
        return;
    // Input rows are searched by the negative form, and the caller may pass either sign: 7 and -7
    // both become -7.
    const long reader = -std::labs(pseudoFieldId);
    std::vector<long> fields;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        // Only primary outputs are candidates, because the input rows searched below are keyed by
        // a primary output's id.
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && !(set.m_originFlags & kOriginRawData) &&
                (set.m_originFlags & kOriginPrimaryOutput))
                fields.push_back(set.m_fieldID);
    });
    for (long field : fields) {
        const long definition = GetDefinitionFieldId(field, true, true);
        if (definition < 1)
            continue;
        bool reads = false;
        foundation::Guarded([&] {
            CUDBFieldInputsSet inputs(this);
            inputs.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, definition,
                                   CUDBFieldInputsTable::kInputFieldID, reader);
            inputs.Open(kScan);
            reads = !inputs.IsEOF();
        });
        if (!reads)
            continue;
        CIDList linked;
        (void)GetLinkedFieldIds(field, linked);
        for (long output : linked)
            // The answer says whether anything changed, not whether it failed.
            (void)MarkFieldForProcessing(output, kProcessRecalculate, start, end, flags);
    }
}

namespace {

// Usage dates kept inside the series' stored dates; a zero date stays open.
bool clipUsageDates(DateTime& start, DateTime& end, const DateTime& first, const DateTime& last)
{
    // With stored dates 100 to 200, a start of 50 becomes 100 and one of 200 or more becomes 199;
    // an end of 250 becomes 200 and one of 100 or less becomes 101. The one-day step keeps a range
    // that lay wholly outside from shrinking to a point: 250 to 260 becomes 199 to 200.
    bool changed = false;
    if (isSetDate(start)) {
        if (start < first) {
            start = first;
            changed = true;
        } else if (!(start < last)) {
            start = DateTime(last.Value() - 1.0);
            changed = true;
        }
    }
    if (isSetDate(end)) {
        if (end > last) {
            end = last;
            changed = true;
        } else if (!(end > first)) {
            end = DateTime(first.Value() + 1.0);
            changed = true;
        }
    }
    return changed;
}

// After a deletion: optimisation ranges and usage dates kept inside the series' stored dates.
void keepRangesInsideSeries(CUDBDatabase& db, long dataId, const DateTime& start, const DateTime& end)
{
    // Both begin as unset; if no first date comes back for the series, the range steps below are
    // skipped.
    DateTime first(0.0);
    DateTime last(0.0);
    std::int32_t period = 0;
    db.MergeSeriesDateRange(dataId, first, last, period, 0x12);
    if (isSetDate(first) && db.TableExists(tables::kFieldOptimization)) {
        CIDList trained;
        db.FindFieldsUsingDateRange(dataId, start, end, trained);
        // A field with an optimisation row gets that range moved and is then finished; usage dates
        // are looked at only for fields without such a row.
        for (long field : trained) {
            bool hasRange = false;
            foundation::Guarded([&] {
                CUDBFieldOptimizationSet set(&db);
                set.SetFilterId(CUDBFieldOptimizationTable::kFieldID, field);
                set.Open();
                if (set.IsEOF())
                    return;
                hasRange = true;
                // Moved by whole spans back inside the stored dates, keeping its length where it fits.
                double shift = 0.0;
                if (set.m_start < first)
                    shift = first.Value() - set.m_start.Value();
                else if (set.m_start > last)
                    shift = last.Value() - set.m_start.Value();
                else if (set.m_end > last)
                    shift = last.Value() - set.m_end.Value();
                // The shift is the gap to the edge that was crossed. With stored dates 100 to 200,
                // a range of 80 to 110 moves by 20 to 100 to 130, and 170 to 220 moves by -20 to
                // 150 to 200. A range longer than the series cannot fit: 90 to 250 moves to 100 to
                // 260 and is cut to 100 to 200.
                DateTime from(set.m_start.Value() + shift);
                DateTime to(set.m_end.Value() + shift);
                if (from < first)
                    from = first;
                if (to > last)
                    to = last;
                set.Edit();
                set.m_start = from;
                set.m_end = to;
                set.Update();
            });
            if (hasRange)
                continue;
            bool clipped = false;
            foundation::Guarded([&] {
                CUDBTradingUsageSet usage(&db);
                usage.SetFilterId(CUDBTradingUsageSet::kFieldId, field);
                usage.Open();
                // Two open dates leave nothing to clip, and the field is then not marked either.
                if (usage.IsEOF() || (!isSetDate(usage.m_startDate) && !isSetDate(usage.m_endDate)))
                    return;
                usage.Edit();
                clipUsageDates(usage.m_startDate, usage.m_endDate, first, last);
                usage.Update();
                clipped = true;
            });
            if (clipped)
                (void)db.MarkFieldForProcessing(field, kProcessRecalculate, DateTime(0.0), DateTime(0.0), 0);
        }
    }
    if (isSetDate(first) && isSetDate(last) && db.TableExists(tables::kTradingUsage))
        foundation::Guarded([&] {
            CUDBTradingUsageSet usage(&db);
            usage.SetFilterTwoIds(CUDBTradingUsageSet::kDataId, dataId, CUDBTradingUsageSet::kFieldId, 0);
            usage.Open();
            if (usage.IsEOF())
                return;
            // This is the series' row with field id 0. Clipping works on copies, so a row whose
            // dates already fit is not edited.
            DateTime from = usage.m_startDate;
            DateTime to = usage.m_endDate;
            if (!clipUsageDates(from, to, first, last))
                return;
            usage.Edit();
            usage.m_startDate = from;
            usage.m_endDate = to;
            usage.Update();
        });
    // An import that ends on the series' last bar may go on from its file; any other deletion
    // makes the next import read the file again.
    if (last.Value() != end.Value() || !last.IsValid())
        foundation::Guarded([&] {
            // With a last stored date of 200, a deletion that ends on 150 resets the file time,
            // while one that ends on 200 leaves it as it is.
            CUDBDataSet data(&db);
            data.SetFilterId(CUDBDataSet::kDataId, dataId);
            data.Open();
            if (data.IsEOF())
                return;
            data.Edit();
            data.m_lastFileTime = DateTime(0.0);
            data.Update();
        });
}

} // namespace

// Spreads a change in a series' stored data: first to its own calculated fields, then to the
// fields that depend on the series, then to stored ranges after a deletion, and last to the
// analysis of its "Date" field. A series without that field simply ends before the last step.
void CUDBDatabase::MarkFieldsForChangedData(long dataId, const DateTime& start, const DateTime& end, int changeFlags)
{
    // A file without the tables (an older one under upgrade) has nothing to mark.
    if (dataId < 1 || !IsOpen() || !TableExists(tables::kFields))
        return;
    {
        // These scopes end at the closing brace of the block, in reverse order of declaration, so
        // the "Date" field is handled after they have closed.
        const foundation::UpdateScope bracket("MDCD");
        const foundation::SeriesChangeScope change(dataId, 0, true);
        const foundation::TaskManagerSuspension suspension;

        // Raw columns hold the change itself; fixed fields are never given work.
        CIDList own;
        // Ids are collected before any code is set, so this scan of the fields table is closed by
        // the time the marking starts.
        foundation::Guarded([&] {
            CUDBFieldsSet fields(this);
            fields.SetFilterId(CUDBFieldsTable::kDataID, dataId);
            fields.Open(kScan);
            for (; !fields.IsEOF(); fields.MoveNext())
                if (fields.m_pendingUpdateType != kPendingDelete &&
                    !(fields.m_originFlags & (kOriginRawData | kOriginFixed)))
                    own.push_back(fields.m_fieldID);
        });
        for (long field : own)
            (void)SetFieldProcessingCode(field, kProcessRecalculate, true, start, end, changeFlags, DateTime::Null());

        CIDList readers;
        CollectFieldsDependingOnData(dataId, readers, true, true);
        // A reader whose own series has no complete bar over the change yet is left unmarked by
        // this call.
        for (long field : readers)
            (void)MarkFieldForChangedSeries(field, dataId, start, changeFlags);

        // Stays inside the scopes because it can mark further fields itself.
        if (changeFlags & kRequestValuesDeleted)
            keepRangesInsideSeries(*this, dataId, start, end);
    }

    const long dateField = FindSeriesFieldId(dataId, "Date", true);
    if (dateField < 1)
        return;
    // Streamed bars drop the stored analysis of the "Date" field instead of requesting a new one;
    // other changes request it, with no flags passed on.
    if (changeFlags & kRequestBarsStreamed)
        foundation::Guarded([&] {
            DeleteWhere(tables::kFieldSignalAnalysis, "[Field ID]", DbValue(static_cast<std::int32_t>(dateField)));
        });
    else
        (void)SetFieldProcessingCode(dateField, kProcessAnalyzeSignal, true, start, end, 0, DateTime::Null());
}

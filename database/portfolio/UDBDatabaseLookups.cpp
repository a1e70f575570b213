// The portfolio object's look-ups of series and their groups (existence, ticker and period, group
// members and holders, date ranges), the default exchange, the automatically saved views, and the
// fields that hold the definition a field follows.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldAutomationClass.h"
#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <set>

using foundation::DateTime;
using foundation::DbValue;

namespace {

// The name of the view each series keeps of its last window.
constexpr const char* kLastViewName = "' LAST '";
// Series named in a message before the rest is summed up.
constexpr size_t kDescribedSeries = 10;

// A missing date (null, or the zero date) is replaced by any merged date.
bool isUnset(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// The kind bytes combine; different bar lengths keep only the kinds and mark mixed lengths.
void mergePeriod(std::int32_t& period, std::int32_t flags)
{
    // A period of 0 means that nothing has been merged yet, so the first flags are taken whole,
    // bar length included.
    if (period == 0) {
        period = flags;
        return;
    }
    // Adds the new kinds to the old ones while the length is still that of the old period. Two
    // periods of length 5 keep the 5 with the kinds of both; lengths 5 and 15 lose the length and
    // get the mixed bit instead.
    const std::int32_t combined = period | (flags & foundation::kPeriodKindMask);
    if (foundation::PeriodLength(period) !=
        static_cast<std::int32_t>(static_cast<short>(foundation::PeriodLength(flags))))
        period = (combined & foundation::kPeriodKindMask) | foundation::kPeriodMixedLengthsBit;
    else
        period = combined;
}

// The group's field of that name that holds its own definition (the first row not pending
// deletion); a field id of 0 when there is none. Throws.
struct DefiningField {
    long fieldId = 0;
    std::uint32_t origin = 0;
    // A value below 1 means that the field names no primary output, and the callers then stay with
    // fieldId.
    long primaryOutput = 0;
};
DefiningField definingGroupField(CUDBDatabase& db, long groupId, const std::string& name)
{
    CUDBFieldsSet set(&db);
    set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kGroupID, groupId);
    set.Open(kScan);
    // Only the first row left after this skipping is judged. If it is a placeholder without
    // inputs, the group counts as having no definition under this name.
    while (!set.IsEOF() && set.m_pendingUpdateType == kPendingDelete)
        set.MoveNext();
    if (set.IsEOF() || !(set.m_originFlags & kOriginHasInputs))
        return {};
    return {set.m_fieldID, set.m_originFlags, set.m_primaryOutputFieldID};
}

} // namespace

// ---- data series, groups, exchanges and views ----

bool CUDBDatabase::SeriesExists(long dataId)
{
    if (dataId == 0)
        return false;
    // A failed read answers false too, so false does not prove that the series is missing.
    return foundation::GuardedOr(false, [&] {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF();
    });
}

std::int32_t CUDBDatabase::GetSeriesFlags(long dataId)
{
    if (dataId <= 0)
        return 0;
    // The result 0 can mean a series without flags, a missing row or a failed read; a caller that
    // has to tell them apart needs SeriesExists as well.
    return foundation::GuardedOr<std::int32_t>(0, [&]() -> std::int32_t {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? 0 : set.m_flags;
    });
}

// A series is identified by its ticker and period flags together, so one ticker with two different
// periods makes two series. The result is 0 for an empty ticker, for a failure, and for a series
// not found when add is false.
long CUDBDatabase::FindOrAddSeries(const std::string& ticker, std::int32_t periodFlags, bool add,
                                   const std::string& name)
{
    if (ticker.empty())
        return 0;
    return foundation::GuardedOr<long>(0, [&]() -> long {
        {
            // The inner block ends the life of this read-only set before another one is opened to
            // add the row.
            CUDBDataSet set(this);
            set.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF())
                return set.m_dataId;
        }
        if (!add)
            return 0;
        {
            CUDBDataSet set(this);
            set.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
            set.Open(kDaoFirstRowOnly);
            set.AddNew();
            set.m_ticker = ticker;
            set.m_name = name.empty() ? ticker : name;
            set.m_periodFlags = periodFlags;
            set.Update();
        }
        // The id is read back through the same key, because it is the database that numbers the
        // new row.
        CUDBDataSet added(this);
        added.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
        added.Open(kFirstRowReadOnly);
        return added.IsEOF() ? 0 : added.m_dataId;
    });
}

// Appends to ids without clearing it and skips ids already there, so several groups can be
// gathered into one list. If group 1 holds series 10 and 11, and its subgroup 2 holds 11 and 12,
// the result is 10, 11, 12.
void CUDBDatabase::GetGroupSeriesIds(long groupId, CIDList& ids, bool withSubgroups)
{
    // The groups visited, so that a loop in a damaged group tree ends.
    std::set<long> visited;
    // A lambda cannot call itself by name, so it receives itself as its first argument.
    auto collect = [&](auto& self, long group) -> void {
        if (group < 1 || !visited.insert(group).second)
            return;
        foundation::Guarded([&] {
            CUDBDataGroupsSet set(this);
            set.SetFilterId(CUDBDataGroupsSet::kGroupId, group);
            // Gives the members in the order of their table rows, which can differ from the stored
            // sort order that ReadGroupMemberIds follows.
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if (!ContainsId(ids, set.m_dataId))
                    ids.push_back(set.m_dataId);
        });
        if (!withSubgroups)
            return;
        // The subgroups are visited after the member set is closed, so a deep tree does not hold
        // one open set per level. A group whose members could not be read still has its subgroups
        // searched.
        CIDList children;
        GetChildGroupIds(group, children, false);
        for (long child : children)
            self(self, child);
    };
    collect(collect, groupId);
}

void CUDBDatabase::GetSeriesGroupIds(long dataId, CIDList& ids, bool withAncestors)
{
    if (dataId < 1)
        return;
    // The groups are read into a list of their own, so that the set is closed before the walk
    // through the ancestors starts its own reading.
    CIDList holders;
    foundation::Guarded([&] {
        CUDBDataGroupsSet set(this);
        set.SetFilterId(CUDBDataGroupsSet::kDataId, dataId);
        set.m_sort = "rowid";
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            holders.push_back(set.m_groupId);
    });
    for (long group : holders) {
        // The ancestors are added before the group itself. This order matters to the definition
        // look-ups, which stop at the first group that defines the field.
        if (withAncestors)
            AddAncestorGroupIds(group, ids);
        if (!ContainsId(ids, group))
            ids.push_back(group);
    }
}

std::string CUDBDatabase::DescribeSeriesList(const CIDList& ids, bool withTicker)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool last = i + 1 == ids.size();
        // The cut leaves nine names and the closing words. A list of exactly ten is still written
        // out in full, since its tenth entry is the last; with eleven, the tenth and eleventh are
        // summed up.
        if (i == kDescribedSeries - 1 && !last) {
            text += ",\n\tand others...";
            break;
        }
        if (i > 0)
            text += ",";
        // Each name starts a new indented line, so a text that is not empty begins with a line
        // break and can follow an introductory sentence directly.
        text += "\n\t" + GetSeriesOrGroupName(ids[i], 0, true, false);
        if (withTicker)
            text += " (" + GetSeriesTicker(ids[i]) + ")";
    }
    return text;
}

void CUDBDatabase::MergeSeriesDateRange(long dataId, DateTime& first, DateTime& last, std::int32_t& period, int mode)
{
    if (dataId <= 0)
        return;
    // Without kMergeIntoGiven the three results start from nothing, and they stay cleared when the
    // series is missing. An id of 0 or below returns earlier and leaves them untouched.
    if (!(mode & kMergeIntoGiven)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    // The row is read into locals and merged only after the read succeeded, so a failure midway
    // cannot leave the caller with a half-merged range.
    DateTime start;
    DateTime end;
    std::int32_t flags = 0;
    const bool read = foundation::GuardedOr(false, [&] {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        start = set.m_startDate;
        end = set.m_endDate;
        flags = set.m_periodFlags;
        return true;
    });
    if (!read)
        return;
    // If first is 5 March and the series starts on 1 March, kMergeEarliestFirst moves it to 1
    // March and kMergeLatestFirst keeps the 5th. With neither bit a date already set stays, and
    // only an unset one is filled.
    if (!isUnset(start)) {
        if (isUnset(first))
            first = start;
        else if (mode & kMergeEarliestFirst) {
            if (start < first)
                first = start;
        } else if ((mode & kMergeLatestFirst) && start > first) {
            first = start;
        }
    }
    if (!isUnset(end)) {
        const bool replace =
            isUnset(last) || ((mode & kMergeEarliestLast) && end < last) || ((mode & kMergeLatestLast) && end > last);
        // kMergeEndOfDayLast is a further condition on top of the comparison: a series without the
        // end-of-day bit then contributes no last date, even when none is set yet.
        if (replace && (!(mode & kMergeEndOfDayLast) || (flags & foundation::kPeriodEndOfDayBit)))
            last = end;
    }
    mergePeriod(period, flags);
}

// Works from the ranges kept in the group's own row and does not visit the member series, so the
// result is as current as that row. AddSeriesToGroup has it updated when a series joins.
void CUDBDatabase::MergeGroupDateRange(long groupId, DateTime& first, DateTime& last, std::int32_t& period, int mode)
{
    if (groupId <= 0)
        return;
    if (!(mode & kMergeIntoGiven)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return;
        // One rule serves all the dates: an unset candidate changes nothing, an unset target takes
        // any set candidate, and otherwise the earlier or the later one wins as asked.
        auto take = [](DateTime& target, const DateTime& candidate, bool earlier) {
            if (!isUnset(candidate) && (isUnset(target) || (earlier ? candidate < target : candidate > target)))
                target = candidate;
        };
        // The row holds both extremes, so one is always chosen: without kMergeEarliestFirst it is
        // the latest first date. The merge of a single series differs here, as it needs
        // kMergeLatestFirst to move a date forward.
        if (mode & kMergeEarliestFirst)
            take(first, set.m_earliestFirst, true);
        else
            take(first, set.m_latestFirst, false);
        // kMergeEarliestLast is tested first and so overrides kMergeEndOfDayLast when both are
        // set.
        if (mode & kMergeEarliestLast)
            take(last, set.m_earliestLast, true);
        else if (mode & kMergeEndOfDayLast)
            take(last, set.m_latestLastEOD, false);
        else
            take(last, set.m_latestLast, false);
        mergePeriod(period, set.m_periodFlags);
    });
}

void CUDBDatabase::MergeFieldDateRange(const CIDList& fieldIds, DateTime& first, DateTime& last, std::int32_t& period,
                                       int mode)
{
    if (!(mode & kMergeIntoGiven)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    // The fields are reduced to their owners first, so ten fields of one series cost a single
    // merge.
    CIDList series;
    CIDList groups;
    for (long fieldId : fieldIds) {
        long dataId = 0;
        long groupId = 0;
        GetFieldName(fieldId, &dataId, &groupId);
        if (dataId != 0 && !ContainsId(series, dataId))
            series.push_back(dataId);
        else if (groupId != 0 && !ContainsId(groups, groupId))
            groups.push_back(groupId);
    }
    // kMergeIntoGiven is added for each owner because the results were reset above if that was
    // wanted. Without it each call would start afresh, and only the last owner's range would be
    // left.
    for (long groupId : groups)
        MergeGroupDateRange(groupId, first, last, period, mode | kMergeIntoGiven);
    for (long dataId : series)
        MergeSeriesDateRange(dataId, first, last, period, mode | kMergeIntoGiven);
}

long CUDBDatabase::GetDefaultExchangeId()
{
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kSymbolSourceGroupId, CTDBDatabase::kDefaultSymbolSourceGroup);
        // Several exchanges can belong to the default symbol source group; sorting by id makes the
        // lowest one the answer each time.
        set.SetSortOrder(CUDBExchangesSet::kExchangeId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? 0 : set.m_exchangeId;
    });
}

// Leaves one automatically saved view for each series and source, the first in the sort order, and
// deletes the others with their fields and subcharts.
void CUDBDatabase::PruneLastViews()
{
    foundation::Guarded([&] {
        CUDBDataViewsSet set(this);
        set.SetFilterEquals(CUDBDataViewsSet::kName, DbValue(std::string(kLastViewName)));
        // Brings the views of one series and source next to each other, which the comparison with
        // the previous row depends on. Rows for series 7 with sources 1, 1, 2 form two runs, and
        // only the second row is deleted.
        set.SetSortThreeColumns(CUDBDataViewsSet::kDataId, CUDBDataViewsSet::kSource, CUDBDataViewsSet::kRestoreOrder);
        set.Open(kDaoForwardOnly);
        // Marks that a run has begun, so that a first row with series 0 and source 0 is not
        // mistaken for the continuation of one.
        bool haveRun = false;
        long runData = 0;
        short runSource = 0;
        for (; !set.IsEOF(); set.MoveNext()) {
            if (!haveRun || set.m_dataId != runData || set.m_source != runSource) {
                haveRun = true;
                runData = set.m_dataId;
                runSource = set.m_source;
                // The view that is kept loses its restore order, so ReadViewsToRestore no longer
                // returns it. Rows that already hold 0 are not written again.
                if (set.m_restoreOrder != 0) {
                    set.Edit();
                    set.m_restoreOrder = 0;
                    set.Update();
                }
                continue;
            }
            // The id is copied while the row is still current. The dependent rows go first and the
            // view last, so an interruption leaves a view that a later run can find and delete
            // again.
            const long viewId = set.m_dataViewId;
            DeleteWhere(tables::kDataViewFields, CUDBDataViewFieldsSet::kDataViewId, DbValue(viewId));
            DeleteWhere(tables::kDataViewSubcharts, CUDBDataViewSubchartsSet::kDataViewId, DbValue(viewId));
            set.Delete();
        }
        set.Close();
    });
}

void CUDBDatabase::ClearSeriesSignalField(long dataId, long fieldId)
{
    if (dataId < 1 || fieldId < 1)
        return;
    foundation::Guarded([&] {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kDaoFirstRowOnly);
        if (set.IsEOF())
            return;
        // Editing starts before the columns are compared, because they are changed in place; when
        // none of them matched, the edit is given up and nothing is written.
        set.Edit();
        bool changed = false;
        // All three columns are checked without stopping at the first match, since the same field
        // can serve in more than one of them.
        for (std::int32_t* column : {&set.m_signalPrimary, &set.m_signalSecondary, &set.m_signalService})
            if (*column == fieldId) {
                *column = 0;
                changed = true;
            }
        if (changed)
            set.Update();
        else
            set.CancelUpdate();
    });
}

// ---- fields and formats ----

long CUDBDatabase::GetDefinitionFieldId(long fieldId, bool followPrimaryOutput, bool searchGroups)
{
    if (fieldId <= 0)
        return 0;
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
    const std::string name = GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId);
    // A field that is gone (or pending deletion) follows no definition.
    if (name.empty())
        return 0;
    long result = 0;
    // A field with its own inputs or raw data is its own definition. With searchGroups false every
    // field is treated that way, placeholders too.
    if ((info.originFlags & (kOriginHasInputs | kOriginRawData)) || !searchGroups) {
        result = fieldId;
        // Raw data and primary outputs lead nowhere further, so the second look at the row below
        // is not needed.
        if (info.originFlags & (kOriginPrimaryOutput | kOriginRawData))
            return result;
    } else {
        // A series' field is looked for by name in the groups that hold the series and in their
        // ancestors; a group's field is looked for in the ancestors only, since the group itself
        // has just been seen to hold no definition.
        CIDList groups;
        if (dataId != 0)
            GetSeriesGroupIds(dataId, groups, true);
        else
            AddAncestorGroupIds(groupId, groups);
        // The primary output when the search ends at it; 0 otherwise, a failure included (which
        // leaves result 0).
        const long primary = foundation::GuardedOr(0L, [&]() -> long {
            // The first group with a defining field ends the search. Say group 3 defines the name
            // in field 20, whose primary output is field 18: the result is 18 when the primary
            // output is followed and 20 when it is not.
            for (long group : groups) {
                const DefiningField found = definingGroupField(*this, group, name);
                if (found.fieldId == 0)
                    continue;
                if (followPrimaryOutput && !(found.origin & (kOriginRawData | kOriginPrimaryOutput)) &&
                    found.primaryOutput >= 1)
                    return found.primaryOutput;
                result = found.fieldId;
                break;
            }
            return 0;
        });
        if (primary != 0)
            return primary;
    }
    // This step serves a field that was taken as its own definition. A field found through the
    // groups has had its primary output followed already and passes unchanged. If the read fails,
    // the result found so far stands.
    if (result != 0 && followPrimaryOutput) {
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, result);
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete &&
                !(set.m_originFlags & (kOriginPrimaryOutput | kOriginRawData)) && set.m_primaryOutputFieldID >= 1)
                result = set.m_primaryOutputFieldID;
        });
    }
    return result;
}

// Where GetDefinitionFieldId answers with one field, this gathers several, since a group's field
// may stand for members that each have a definition of their own. The ids are appended to the
// list, each one once.
void CUDBDatabase::CollectDefinitionFieldIds(long fieldId, CIDList& ids, bool searchGroups)
{
    // The fields visited, so that a loop in a damaged group tree ends.
    std::set<long> visited;
    auto collect = [&](auto& self, long field, bool search) -> void {
        if (field < 1 || !visited.insert(field).second)
            return;
        CUDBFieldTypeInfo info;
        long dataId = 0;
        long groupId = 0;
        const std::string name = GetFieldNameAndTypeInfo(field, info, &dataId, &groupId);
        // A field with inputs is a definition itself, so neither its groups nor its members are
        // searched.
        if (info.originFlags & kOriginHasInputs) {
            if (!ContainsId(ids, field))
                ids.push_back(field);
            return;
        }
        if (name.empty())
            return;
        // The search goes up first, to the groups above, and turns to the members below only when
        // no definition was found there.
        if (search) {
            CIDList groups;
            if (dataId != 0)
                GetSeriesGroupIds(dataId, groups, true);
            else if (groupId != 0)
                AddAncestorGroupIds(groupId, groups);
            // The walk ends at a defining field, and at a failure.
            const bool ended = foundation::GuardedOr(true, [&] {
                for (long group : groups) {
                    const long defining = definingGroupField(*this, group, name).fieldId;
                    if (defining > 0) {
                        if (!ContainsId(ids, defining))
                            ids.push_back(defining);
                        return true;
                    }
                }
                return false;
            });
            if (ended)
                return;
        }
        // Only a group's field has members to look into; for a series' field the search ends here
        // without a result.
        if (dataId != 0 || groupId == 0)
            return;
        CIDList series;
        GetGroupSeriesIds(groupId, series, false);
        // The members are searched with false, so they do not climb back up into their groups:
        // only definitions of their own count. Where a member has no field of this name, an id
        // below 1 is dropped by the test at the top of the lambda.
        for (long id : series)
            self(self, FindSeriesFieldId(id, name, true), false);
        CIDList children;
        // Subgroups are visited one level at a time through their own field of the name, so a
        // subgroup without such a field ends that branch.
        GetChildGroupIds(groupId, children, false);
        for (long child : children)
            self(self, FindGroupFieldId(child, name), false);
    };
    collect(collect, fieldId, searchGroups);
}

// An empty result means that the field has no column in the given series, or that it could not be
// read. With dataId 0 the field's own name is used and no series is compared.
std::string CUDBDatabase::GetFieldNameInSeries(long fieldId, long dataId, bool wantPendingName, bool& pendingNameUsed)
{
    pendingNameUsed = false;
    std::string name;
    const bool read = foundation::GuardedOr(false, [&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        name = set.m_name;
        short pendingType = set.m_pendingUpdateType;
        std::string pendingName = set.m_pendingUpdateName;
        if (set.m_groupID != 0 && dataId != 0) {
            // A group field's column in a series is that of the series' field of the same name.
            CUDBFieldsSet instance(this);
            instance.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kDataID, dataId);
            instance.Open(kFirstRowReadOnly);
            if (instance.IsEOF()) {
                // The series has no field of this name, so the group field has no column there.
                name.clear();
            } else {
                // A pending rename is taken from the field in the series and not from the group's,
                // because it is the series' column that is being named.
                pendingType = instance.m_pendingUpdateType;
                pendingName = instance.m_pendingUpdateName;
            }
        } else if (dataId != 0 && dataId != set.m_dataID) {
            // The field belongs to another series.
            name.clear();
        }
        if (!name.empty() && wantPendingName && pendingType == kPendingRename && !pendingName.empty()) {
            name = pendingName;
            pendingNameUsed = true;
        }
        return true;
    });
    // A failure can strike after the name was already set, so both results are put back to nothing
    // here.
    if (!read) {
        pendingNameUsed = false;
        return {};
    }
    return foundation::DotToTilde(name);
}

int CUDBDatabase::GetDefaultPreprocessing(long id, bool isFunctionDef)
{
    // The id is either a function definition or a field. A field is first checked for the kinds
    // that have a fixed answer, and only a function field goes on to have its function definition
    // looked up.
    long functionDefId = id;
    if (!isFunctionDef) {
        if (id == 0)
            return kPreprocessValue;
        CUDBFieldTypeInfo info;
        const std::string name = GetFieldNameAndTypeInfo(id, info);
        // Tested ahead of the rest, so a signal or an alert keeps its plain value even when a
        // function computes it.
        if (info.type == kFieldTypeSignal || (info.originFlags & kOriginAlert))
            return kPreprocessValue;
        // Among the raw data only the two fields named here keep their value; any other, such as
        // "Close", defaults to the percentage change.
        if (info.originFlags & kOriginRawData)
            return name == "Volume" || name == "Open Interest" ? kPreprocessValue : kPreprocessPercentChange;
        if (!(info.originFlags & kOriginFunction))
            return kPreprocessValue;
        // The function is read from the field that holds the definition, which for a placeholder
        // lies in a group. When none is found, the field itself is used.
        long definition = GetDefinitionFieldId(id, true, true);
        if (definition == 0)
            definition = id;
        // Until now this held the field's id. Without the reset, a failed read below would pass a
        // field id on as a function definition.
        functionDefId = 0;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, definition);
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF())
                functionDefId = set.m_functionDefID;
        });
    }
    if (functionDefId == 0)
        return kPreprocessValue;
    short stored = 0;
    if (!LookupFunctionDefPreprocessing(functionDefId, stored))
        return kPreprocessValue;
    switch (stored) {
    case 0:
        return kPreprocessValue;
    case 1:
        return kPreprocessChange;
    case 2:
        return kPreprocessPercentChange;
    default:
        return kPreprocessValue;
    }
}

std::int32_t CUDBDatabase::GetDefaultPreprocessingFlags(long id, bool isFunctionDef)
{
    switch (GetDefaultPreprocessing(id, isFunctionDef)) {
    case kPreprocessPercentChange:
        return 0x2000004;
    case kPreprocessChange:
        return 0x2000002;
    default:
        return 0x2000000;
    }
}

bool CUDBDatabase::LookupFunctionDefPreprocessing(long functionDefId, short& value)
{
    (void)functionDefId;
    value = 0;
    return false;
}

const FieldAutomationClass& CUDBDatabase::GetFieldAutomationClass(long fieldId)
{
    // Stays 0 for an id below 1, a missing field or a failed read, so the caller gets the class
    // for an origin without flags in those cases and need not expect a failure.
    std::uint32_t origin = 0;
    if (fieldId > 0) {
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF())
                origin = set.m_originFlags;
        });
    }
    return FieldAutomationClassForOrigin(origin);
}

bool CUDBDatabase::GetDataTrading(CUDBDataTradingData& settings, long dataId, long fieldId)
{
    // Cleared before anything can return, so a false result never leaves the settings of an
    // earlier call behind.
    settings.Clear();
    // The settings are looked up under the primary output. The groups are not searched, so a
    // placeholder in a series is asked for its own settings and not for those of the group's
    // definition.
    const long definition = fieldId != 0 ? GetDefinitionFieldId(fieldId, true, false) : 0;
    // A field that is gone has no settings (its 0 would match the rows of the series).
    if (fieldId != 0 && definition == 0)
        return false;
    return foundation::GuardedOr(false, [&] {
        CUDBDataTradingSet set(this);
        // A field given takes precedence, and dataId is then not used.
        if (fieldId != 0)
            set.SetFilterId(CUDBDataTradingSet::kFieldId, definition);
        else
            set.SetFilterId(CUDBDataTradingSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        settings.LoadFromSet(set);
        return true;
    });
}

long CUDBDatabase::GetSeriesOrGroupTradingStyleId(long dataId, long groupId)
{
    if (dataId == 0 && groupId == 0)
        return 0;
    long styleId = 0;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(this);
        // The series decides when both ids are given; the group's own style is then not consulted.
        if (dataId != 0)
            set.SetFilterId(CUDBTradingUsageSet::kDataId, dataId);
        else
            set.SetFilterId(CUDBTradingUsageSet::kGroupId, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            styleId = set.m_tradingStyleId;
    });
    // Covers a missing row, a row that names style 0 and a failed read alike. Both fallbacks are
    // allowed, so the result is 0 only when no market type yields a style.
    if (styleId == 0)
        styleId = GetDefaultTradingStyleId(GetMarketType(dataId, groupId), true, true);
    return styleId;
}

// Tries the style flagged as the market's default, then the lowest id of the market, then the
// other markets, as far as the two switches allow. With styles 4, 6 and 9, of which 6 is flagged,
// the answer is 6; without a flag it is 4.
long CUDBDatabase::GetDefaultTradingStyleId(short marketType, bool lowestAsFallback, bool otherMarketsAsFallback)
{
    long flagged = 0;
    long lowest = 0;
    // A failure goes on with what was read; only a missing table answers 0 at once.
    const bool tableExists = foundation::GuardedOr(true, [&] {
        // A portfolio of an older layout may not have the table yet.
        if (!TableExists(tables::kTradingStyles))
            return false;
        CDaoRecordset set(this);
        set.m_filter = "[Market Type] = ? AND [Parent Field ID] = 0";
        set.m_filterParams = {DbValue(static_cast<long>(marketType))};
        set.m_sort = "rowid";
        set.Open(kScan, "SELECT [Trading Style ID], [Flags] FROM [Trading Styles]");
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
            const long id = static_cast<long>(set.GetFieldVariantByIndex(0).AsInt());
            const DbValue flags = set.GetFieldVariantByIndex(1);
            // The scan runs to the end, so if several styles carry the flag, the last one in row
            // order is used. A null in the column counts as not flagged.
            if (flags.HasValue() && (static_cast<std::uint32_t>(flags.AsInt()) & kMarketDefaultStyle))
                flagged = id;
            if (lowest == 0 || id < lowest)
                lowest = id;
        }
        set.Close();
        return true;
    });
    if (!tableExists)
        return 0;
    if (flagged != 0)
        return flagged;
    if (!lowestAsFallback)
        return 0;
    // Reached only when the lowest id may be used, so without lowestAsFallback the other markets
    // are never tried.
    if (lowest != 0 || !otherMarketsAsFallback)
        return lowest;
    // The other markets are asked in ascending order and the first style found wins. The last
    // argument is false so that each call stays within its own market; otherwise the calls would
    // go on calling one another.
    for (short type = 0; type <= kHighestMarketType; ++type)
        if (type != marketType)
            if (const long id = GetDefaultTradingStyleId(type, true, false))
                return id;
    return 0;
}

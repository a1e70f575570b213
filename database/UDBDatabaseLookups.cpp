// The portfolio object's look-ups of series and their groups (existence, ticker and period, group
// members and holders, date ranges), the default exchange, the automatically saved views, and the
// fields that hold the definition a field follows.

#include "database/UDBDatabase.h"

#include "database/FieldTypes.h"
#include "database/TableNames.h"
#include "database/UDBDataGroupsTable.h"
#include "database/UDBDataTable.h"
#include "database/UDBDataViewFieldsTable.h"
#include "database/UDBDataViewSubchartsTable.h"
#include "database/UDBDataViewsTable.h"
#include "database/UDBExchangesTable.h"
#include "database/UDBFieldsTable.h"
#include "database/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/PeriodArithmetic.h"

#include <algorithm>
#include <set>

using foundation::DateTime;
using foundation::DbValue;

namespace {

// Separates database errors from other exceptions so that each reaches its own report. The
// look-ups below catch, report and return a default, so no such exception reaches their callers.
void report(const std::exception& e)
{
    if (auto* dao = dynamic_cast<const CDaoException*>(&e))
        foundation::App().ReportDaoException(dao);
    else
        foundation::App().ReportException(&e);
}

// Used where one row answers the question. kReadForward is for the loops that walk the whole
// result once, and neither allows edits.
constexpr unsigned kFirstRowReadOnly = kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly;
constexpr unsigned kReadForward = kDaoForwardOnly | kDaoReadOnly;

// The exchanges of this symbol-source group are the ones a new series gets by default.
constexpr long kDefaultExchangeSourceGroup = 52;
// The name of the view each series keeps of its last window.
constexpr const char* kLastViewName = "' LAST '";
// Series named in a message before the rest is summed up.
constexpr size_t kDescribedSeries = 10;

// A linear search lets the id lists stay plain vectors in the order they were filled. That order
// matters to the definition search, which takes the first match.
bool contains(const CIDList& ids, long id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A missing date (null, or the zero date) is replaced by any merged date.
bool isUnset(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// The kind bytes combine; different bar lengths keep only the kinds and mark mixed lengths.
void mergePeriod(std::int32_t& period, std::int32_t flags)
{
    if (period == 0) {
        period = flags;
        return;
    }
    const std::int32_t combined = period | (flags & 0xFF0000);
    // The low word is the bar length. 0x10005 merged with 0x20005 gives 0x30005, while 0x20007
    // gives 0x38000. A word with bit 0x8000 becomes negative through the short cast, so it never
    // matches and an already mixed period remains mixed.
    if ((period & 0xFFFF) != static_cast<std::int32_t>(static_cast<short>(flags & 0xFFFF)))
        period = (combined & 0xFF0000) | 0x8000;
    else
        period = combined;
}

} // namespace

// ---- data series, groups, exchanges and views ----

bool CUDBDatabase::SeriesExists(long dataId)
{
    // Only 0 is ruled out without a query; any other id is looked up. A failed read is reported
    // and then counts as not existing.
    if (dataId == 0)
        return false;
    try {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF();
    } catch (const std::exception& e) {
        report(e);
    }
    return false;
}

std::int32_t CUDBDatabase::GetSeriesFlags(long dataId)
{
    // A result of 0 can mean no flags, no such series or a failed read. Callers that need to tell
    // these apart have to ask SeriesExists as well.
    if (dataId <= 0)
        return 0;
    try {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? 0 : set.m_lFlags;
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

// Ticker and period flags together identify a series, so the same ticker may exist once per
// period. The method looks for the pair, adds a row if allowed, and returns the id or 0.
long CUDBDatabase::FindOrAddSeries(const std::string& ticker, std::int32_t periodFlags, bool add,
                                   const std::string& name)
{
    if (ticker.empty())
        return 0;
    try {
        {
            // The inner block ends the read-only recordset before a writable one is opened on the
            // same table.
            CUDBDataSet set(this);
            set.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF())
                return set.m_lDataId;
        }
        if (!add)
            return 0;
        {
            CUDBDataSet set(this);
            set.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
            // Opened without the read-only flag because AddNew and Update need a writable
            // recordset.
            set.Open(kDaoFirstRowOnly);
            set.AddNew();
            set.m_strTicker = ticker;
            // A series added without a name shows its ticker in place of one.
            set.m_strName = name.empty() ? ticker : name;
            set.m_lPeriodFlags = periodFlags;
            set.Update();
        }
        // The new id is obtained by reading the row back with the same ticker and period, so 0
        // here means the added row could not be found.
        CUDBDataSet added(this);
        added.SetFilterTextAndId(CUDBDataSet::kTicker, ticker, CUDBDataSet::kPeriodFlags, periodFlags);
        added.Open(kFirstRowReadOnly);
        return added.IsEOF() ? 0 : added.m_lDataId;
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

// Appends the member series of a group to ids, and of its subgroups on request. Entries already in
// the list are kept and not repeated, so one list can gather several groups over repeated calls.
void CUDBDatabase::GetGroupSeriesIds(long groupId, CIDList& ids, bool withSubgroups)
{
    // The groups visited, so that a loop in a damaged group tree ends.
    std::set<long> visited;
    // A lambda cannot refer to itself by name, so it is handed to itself as `self` to allow the
    // recursion.
    auto collect = [&](auto& self, long group) -> void {
        // The insert both tests and marks the group. A group reached a second time is skipped,
        // with everything below it.
        if (group < 1 || !visited.insert(group).second)
            return;
        // The try block covers just this group's members, so a failed read is reported and the
        // subgroups are still visited.
        try {
            CUDBDataGroupsSet set(this);
            set.SetFilterId(CUDBDataGroupsSet::kGroupId, group);
            set.m_strSort = "rowid";
            set.Open(kReadForward);
            for (; !set.IsEOF(); set.MoveNext())
                if (!contains(ids, set.m_lDataId))
                    ids.push_back(set.m_lDataId);
        } catch (const std::exception& e) {
            report(e);
        }
        if (!withSubgroups)
            return;
        // Children are walked after the group's own series, depth first, so a group's members come
        // ahead of those found in its subgroups.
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
    // The memberships are read into a list of their own first, so the recordset is gone before the
    // ancestor look-ups start.
    CIDList holders;
    try {
        CUDBDataGroupsSet set(this);
        set.SetFilterId(CUDBDataGroupsSet::kDataId, dataId);
        set.m_strSort = "rowid";
        set.Open(kReadForward);
        for (; !set.IsEOF(); set.MoveNext())
            holders.push_back(set.m_lGroupId);
    } catch (const std::exception& e) {
        report(e);
    }
    for (long group : holders) {
        // Ancestors go in ahead of the group itself. GetDefinitionFieldId searches this list from
        // the front, so outer groups are asked before the ones that hold the series directly.
        if (withAncestors)
            AddAncestorGroupIds(group, ids);
        // The group may already be listed, for example as an ancestor of an earlier holder.
        if (!contains(ids, group))
            ids.push_back(group);
    }
}

std::string CUDBDatabase::DescribeSeriesList(const CIDList& ids, bool withTicker)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool last = i + 1 == ids.size();
        // A list of ten is written out in full, since its tenth entry is the last. With eleven or
        // more, nine names are followed by the closing phrase, so the text never exceeds ten
        // entries.
        if (i == kDescribedSeries - 1 && !last) {
            text += ",\n\tand others...";
            break;
        }
        if (i > 0)
            text += ",";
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
    // Bit 0x1000 continues a range begun by an earlier call; without it each call starts from
    // nothing. The reset comes before the read, so a missing series leaves the cleared values.
    if (!(mode & 0x1000)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    DateTime start;
    DateTime end;
    std::int32_t flags = 0;
    try {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return;
        start = set.m_dtStartDate;
        end = set.m_dtEndDate;
        flags = set.m_lPeriodFlags;
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    // An unset start is filled regardless of the mode. Later starts move it only with bit 0x1 (to
    // an earlier date) or 0x2 (to a later one), and 0x1 is tested first if both are given.
    if (!isUnset(start)) {
        if (isUnset(first))
            first = start;
        else if (mode & 0x1) {
            if (start < first)
                first = start;
        } else if ((mode & 0x2) && start > first) {
            first = start;
        }
    }
    if (!isUnset(end)) {
        // Bit 0x10 prefers the earlier end and 0x20 the later. With ends of 200 and then 250, 0x20
        // alone moves to 250; adding 0x40 does so only if the second series carries the end-of-day
        // bit.
        const bool replace = isUnset(last) || ((mode & 0x10) && end < last) || ((mode & 0x20) && end > last);
        if (replace && (!(mode & 0x40) || (flags & foundation::kPeriodEndOfDayBit)))
            last = end;
    }
    // The period is merged even when the series has no dates yet.
    mergePeriod(period, flags);
}

// Works like the merge for a single series but reads the range stored in the group's own row, so
// the member series are not visited.
void CUDBDatabase::MergeGroupDateRange(long groupId, DateTime& first, DateTime& last, std::int32_t& period, int mode)
{
    if (groupId <= 0)
        return;
    if (!(mode & 0x1000)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    try {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return;
        // Takes the candidate when the target is still unset or when it lies further in the wanted
        // direction. An unset candidate never replaces a date.
        auto take = [](DateTime& target, const DateTime& candidate, bool earlier) {
            if (!isUnset(candidate) && (isUnset(target) || (earlier ? candidate < target : candidate > target)))
                target = candidate;
        };
        // Without bit 0x1 the latest start is used, so a group contributes a start date in every
        // mode.
        if (mode & 0x1)
            take(first, set.m_dtEarliestFirst, true);
        else
            take(first, set.m_dtLatestFirst, false);
        // The earliest end has priority over the end-of-day choice, and the latest end applies
        // when neither bit is set.
        if (mode & 0x10)
            take(last, set.m_dtEarliestLast, true);
        else if (mode & 0x40)
            take(last, set.m_dtLatestLastEOD, false);
        else
            take(last, set.m_dtLatestLast, false);
        mergePeriod(period, set.m_lPeriodFlags);
    } catch (const std::exception& e) {
        report(e);
    }
}

void CUDBDatabase::MergeFieldDateRange(const CIDList& fieldIds, DateTime& first, DateTime& last, std::int32_t& period,
                                       int mode)
{
    // The reset happens once here. The merges below get bit 0x1000 added, since otherwise each
    // would wipe out what the previous one had gathered.
    if (!(mode & 0x1000)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    CIDList series;
    CIDList groups;
    // Fields are reduced to their distinct owners first, so ten fields of one series cost one
    // merge. A field that cannot be found reports 0 for both owners and adds nothing.
    for (long fieldId : fieldIds) {
        long dataId = 0;
        long groupId = 0;
        GetFieldName(fieldId, &dataId, &groupId);
        if (dataId != 0 && !contains(series, dataId))
            series.push_back(dataId);
        else if (groupId != 0 && !contains(groups, groupId))
            groups.push_back(groupId);
    }
    for (long groupId : groups)
        MergeGroupDateRange(groupId, first, last, period, mode | 0x1000);
    for (long dataId : series)
        MergeSeriesDateRange(dataId, first, last, period, mode | 0x1000);
}

long CUDBDatabase::GetDefaultExchangeId()
{
    try {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kSymbolSourceGroupId, kDefaultExchangeSourceGroup);
        // The group may hold several exchanges; sorting by id makes the choice the same on each
        // call.
        set.SetSortOrder(CUDBExchangesSet::kExchangeId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? 0 : set.m_lExchangeId;
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

// Keeps one automatically saved view for each pair of series and source and deletes the rest
// together with their rows in the field and subchart tables.
void CUDBDatabase::PruneLastViews()
{
    try {
        CUDBDataViewsSet set(this);
        set.SetFilterEquals(CUDBDataViewsSet::kName, DbValue(std::string(kLastViewName)));
        // Equal series and source must be neighbours for the run detection below, and the restore
        // order decides which view of a run comes first and is kept. With orders 2 and 5, the view
        // with 2 stays and becomes 0, and the one with 5 is deleted.
        set.SetSortThreeColumns(CUDBDataViewsSet::kDataId, CUDBDataViewsSet::kSource, CUDBDataViewsSet::kRestoreOrder);
        set.Open(kDaoForwardOnly);
        bool haveRun = false;
        long runData = 0;
        short runSource = 0;
        for (; !set.IsEOF(); set.MoveNext()) {
            // haveRun makes the first row start a run even if its series and source happen to
            // equal the initial zeros.
            if (!haveRun || set.m_lDataId != runData || set.m_nSource != runSource) {
                haveRun = true;
                runData = set.m_lDataId;
                runSource = set.m_nSource;
                // Views that already have order 0 are not written again.
                if (set.m_nRestoreOrder != 0) {
                    set.Edit();
                    set.m_nRestoreOrder = 0;
                    set.Update();
                }
                continue;
            }
            // The id is taken before the row goes, and the dependent rows are deleted first so
            // that none is left pointing to a deleted view if a later step fails.
            const long viewId = set.m_lDataViewId;
            DeleteWhere(tables::kDataViewFields, CUDBDataViewFieldsSet::kDataViewId, DbValue(viewId));
            DeleteWhere(tables::kDataViewSubcharts, CUDBDataViewSubchartsSet::kDataViewId, DbValue(viewId));
            set.Delete();
        }
        set.Close();
    } catch (const std::exception& e) {
        report(e);
    }
}

// Removes a field from the signal columns of its series, so that the series no longer refers to
// it.
void CUDBDatabase::ClearSeriesSignalField(long dataId, long fieldId)
{
    if (dataId < 1 || fieldId < 1)
        return;
    try {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kDaoFirstRowOnly);
        if (set.IsEOF())
            return;
        set.Edit();
        bool changed = false;
        // The same field may be named in more than one of the three columns, so the loop checks
        // them all and does not stop at the first match.
        for (std::int32_t* column : {&set.m_lSignalPrimary, &set.m_lSignalSecondary, &set.m_lSignalService})
            if (*column == fieldId) {
                *column = 0;
                changed = true;
            }
        // Edit has already been started, so it has to be ended either way. Cancelling avoids
        // writing a row that did not change.
        if (changed)
            set.Update();
        else
            set.CancelUpdate();
    } catch (const std::exception& e) {
        report(e);
    }
}

// ---- fields and formats ----

long CUDBDatabase::GetDefinitionFieldId(long fieldId, bool followPrimaryOutput, bool searchGroups)
{
    // Zero stands for "no definition" throughout, both as an argument and as a result.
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
    // A field with its own inputs or raw data is its own definition, and so is any field when the
    // caller rules out the group search. If it is also a primary output or raw data, there is
    // nothing further to follow.
    if ((info.m_nOriginFlags & (kOriginHasInputs | kOriginRawData)) || !searchGroups) {
        result = fieldId;
        if (info.m_nOriginFlags & (kOriginPrimaryOutput | kOriginRawData))
            return result;
    } else {
        CIDList groups;
        // A series' field searches the groups that hold the series and their ancestors; a group's
        // field searches from its own group.
        if (dataId != 0)
            GetSeriesGroupIds(dataId, groups, true);
        else
            AddAncestorGroupIds(groupId, groups);
        try {
            for (long group : groups) {
                CUDBFieldsSet set(this);
                set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kGroupID, group);
                set.Open(kReadForward);
                // A deleted field can leave a row of the same name beside its replacement, so rows
                // pending deletion are stepped over before the inputs are checked.
                while (!set.IsEOF() && set.m_nPendingUpdateType == kPendingDelete)
                    set.MoveNext();
                if (set.IsEOF() || !(set.m_nOriginFlags & kOriginHasInputs))
                    continue;
                // The primary output is known from this row, which saves the separate read after
                // the search.
                if (followPrimaryOutput && !(set.m_nOriginFlags & (kOriginRawData | kOriginPrimaryOutput)) &&
                    set.m_lPrimaryOutputFieldID >= 1)
                    return set.m_lPrimaryOutputFieldID;
                // The first group with a usable definition ends the search; groups later in the
                // list are not asked.
                result = set.m_lFieldID;
                break;
            }
        } catch (const std::exception& e) {
            report(e);
            return result;
        }
    }
    if (result != 0 && followPrimaryOutput) {
        try {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, result);
            set.Open(kFirstRowReadOnly);
            // The id is replaced only if the definition is live, is not a primary output or raw
            // data itself, and names a primary output. Otherwise, or if the read fails, the
            // definition's own id is returned.
            if (!set.IsEOF() && set.m_nPendingUpdateType != kPendingDelete &&
                !(set.m_nOriginFlags & (kOriginPrimaryOutput | kOriginRawData)) && set.m_lPrimaryOutputFieldID >= 1)
                result = set.m_lPrimaryOutputFieldID;
        } catch (const std::exception& e) {
            report(e);
        }
    }
    return result;
}

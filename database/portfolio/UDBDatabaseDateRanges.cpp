// The stored date ranges of series and groups: a series' first and last bar, and for a group the
// earliest and latest first and last dates and the merged period flags of everything below it.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/time/Period.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <array>
#include <vector>

using foundation::App;
using foundation::DateTime;

namespace {

// A parent chain longer than this is a loop in stored rows, not a tree.
constexpr int kMaxDepth = 256;

bool isSet(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

bool sameDate(const DateTime& a, const DateTime& b)
{
    return (isSet(a) ? a.Value() : 0.0) == (isSet(b) ? b.Value() : 0.0);
}

// The five stored dates of a group with its period flags, and the merges that widen them.
struct GroupRange {
    enum { kEarliestFirst, kLatestFirst, kEarliestLast, kLatestLast, kLatestLastEod };
    std::array<DateTime, 5> dates{DateTime(0.0), DateTime(0.0), DateTime(0.0), DateTime(0.0), DateTime(0.0)};
    std::int32_t period = 0;
    bool widened = false;

    void lower(int which, const DateTime& d)
    {
        if (isSet(d) && (!isSet(dates[which]) || d < dates[which])) {
            dates[which] = d;
            widened = true;
        }
    }
    void raise(int which, const DateTime& d)
    {
        if (isSet(d) && (!isSet(dates[which]) || d > dates[which])) {
            dates[which] = d;
            widened = true;
        }
    }
    // The first flags are taken as they are; later kinds add up, and a differing bar length makes
    // the group one of mixed lengths.
    void mergePeriod(std::int32_t flags)
    {
        if (flags == 0)
            return;
        std::int32_t merged = period;
        if (period == 0) {
            merged = flags;
        } else {
            merged |= flags & foundation::kPeriodKindMask;
            if (foundation::PeriodLength(merged) != foundation::PeriodLength(flags))
                merged = (merged & foundation::kPeriodKindMask) | foundation::kPeriodMixedLengthsBit;
        }
        if (merged != period) {
            period = merged;
            widened = true;
        }
    }
    void read(const CUDBGroupsSet& row)
    {
        dates = {row.m_earliestFirst, row.m_latestFirst, row.m_earliestLast, row.m_latestLast, row.m_latestLastEOD};
        period = row.m_periodFlags;
    }
    bool equals(const CUDBGroupsSet& row) const
    {
        return sameDate(dates[kEarliestFirst], row.m_earliestFirst) &&
               sameDate(dates[kLatestFirst], row.m_latestFirst) && sameDate(dates[kEarliestLast], row.m_earliestLast) &&
               sameDate(dates[kLatestLast], row.m_latestLast) && sameDate(dates[kLatestLastEod], row.m_latestLastEOD) &&
               period == row.m_periodFlags;
    }
    void write(CUDBGroupsSet& row) const
    {
        row.m_earliestFirst = dates[kEarliestFirst];
        row.m_latestFirst = dates[kLatestFirst];
        row.m_earliestLast = dates[kEarliestLast];
        row.m_latestLast = dates[kLatestLast];
        row.m_latestLastEOD = dates[kLatestLastEod];
        row.m_periodFlags = period;
    }
};

void mergeSeries(CUDBDatabase& db, long dataId, GroupRange& range)
{
    CUDBDataSet data(&db);
    data.SetFilterId(CUDBDataSet::kDataId, dataId);
    data.Open(kFirstRowReadOnly);
    if (data.IsEOF())
        return;
    range.lower(GroupRange::kEarliestFirst, data.m_startDate);
    range.raise(GroupRange::kLatestFirst, data.m_startDate);
    range.lower(GroupRange::kEarliestLast, data.m_endDate);
    range.raise(GroupRange::kLatestLast, data.m_endDate);
    if (data.m_periodFlags & foundation::kPeriodEndOfDayBit)
        range.raise(GroupRange::kLatestLastEod, data.m_endDate);
    range.mergePeriod(data.m_periodFlags);
}

void mergeChild(CUDBDatabase& db, long childId, GroupRange& range)
{
    CUDBGroupsSet child(&db);
    child.SetFilterId(CUDBGroupsTable::kGroupID, childId);
    child.Open(kFirstRowReadOnly);
    if (child.IsEOF())
        return;
    range.lower(GroupRange::kEarliestFirst, child.m_earliestFirst);
    range.raise(GroupRange::kLatestFirst, child.m_latestFirst);
    range.lower(GroupRange::kEarliestLast, child.m_earliestLast);
    range.raise(GroupRange::kLatestLast, child.m_latestLast);
    range.raise(GroupRange::kLatestLastEod, child.m_latestLastEOD);
    range.mergePeriod(child.m_periodFlags);
}

// One group, then (when it changed) its parent; depth ends a loop in the stored tree. Each group
// whose row changed is added to changed, in the order written.
void updateGroup(CUDBDatabase& db, long groupId, long onlySeriesId, long onlyChildId, const DateTime& newLast,
                 int depth, std::vector<long>& changedGroups)
{
    if (groupId <= 0 || depth > kMaxDepth)
        return;
    const bool incremental = onlySeriesId != 0 || onlyChildId != 0;
    bool changed = false;
    // Every early answer, and a failure, leaves changed false.
    foundation::Guarded([&] {
        CUDBGroupsSet row(&db);
        row.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        row.Open();
        if (row.IsEOF())
            return;
        GroupRange range;
        if (incremental || isSet(newLast))
            range.read(row);
        if (isSet(newLast)) {
            if (isSet(range.dates[GroupRange::kLatestLast]) && !(newLast > range.dates[GroupRange::kLatestLast]) &&
                range.period != 0)
                return;
            range.raise(GroupRange::kLatestLast, newLast);
        } else {
            if (onlyChildId == 0) {
                CIDList series;
                if (onlySeriesId != 0)
                    series.push_back(onlySeriesId);
                else
                    db.GetGroupSeriesIds(groupId, series, false);
                for (long dataId : series)
                    mergeSeries(db, dataId, range);
            }
            if (onlySeriesId == 0) {
                CIDList children;
                if (onlyChildId != 0)
                    children.push_back(onlyChildId);
                else
                    db.GetChildGroupIds(groupId, children, false);
                for (long child : children)
                    mergeChild(db, child, range);
            }
            // Widening by one member that widened nothing leaves the row as it is. A full
            // recomputation always compares, so that dates of bars gone do not stay.
            if (incremental && !range.widened && range.period != 0)
                return;
        }
        if (!range.equals(row)) {
            row.Edit();
            range.write(row);
            row.Update();
            changed = true;
        }
    });
    if (!changed)
        return;
    changedGroups.push_back(groupId);
    if (const long parent = db.GetParentGroupId(groupId); parent != 0 && parent != groupId)
        updateGroup(db, parent, 0, incremental ? groupId : 0, newLast, depth + 1, changedGroups);
}

} // namespace

void CUDBDatabase::UpdateSeriesDateRange(long dataId, int flag)
{
    const bool appended = flag != 0;
    if (dataId < 1 || !IsOpen() || !TableExists(tables::kData))
        return;
    DateTime newLast(0.0);
    bool update = false;
    // Every early answer, and a failure, leaves update false.
    foundation::Guarded([&] {
        DateTime first(0.0), last(0.0);
        const std::string values = tables::kDataSeriesPrefix + std::to_string(dataId);
        if (TableExists(values)) {
            CDaoRecordset limits(this);
            // One aggregate per sub-select: SQLite answers each from the date index instead of
            // scanning the table, as it would for both in one query.
            const std::string table = kdb::Bracketed(values);
            limits.Open(kScan, "SELECT (SELECT Min([Date]) FROM " + table + ") AS First, (SELECT Max([Date]) FROM " +
                                   table + ") AS Last");
            if (!limits.IsEOF()) {
                const auto firstValue = limits.GetFieldVariantByName("First");
                const auto lastValue = limits.GetFieldVariantByName("Last");
                first = firstValue.HasValue() ? DateTime(firstValue.AsDouble()) : DateTime(0.0);
                last = lastValue.HasValue() ? DateTime(lastValue.AsDouble()) : DateTime(0.0);
            }
        }
        CUDBDataSet row(this);
        row.SetFilterId(CUDBDataSet::kDataId, dataId);
        row.Open();
        if (row.IsEOF())
            return;
        if (row.m_startDate.IsValid() && row.m_endDate.IsValid() && sameDate(row.m_startDate, first) &&
            sameDate(row.m_endDate, last))
            return;
        const bool grew = isSet(row.m_endDate) && !(last < row.m_endDate);
        row.Edit();
        row.m_startDate = first;
        row.m_endDate = last;
        row.Update();
        update = !appended || grew;
        if (appended)
            newLast = last;
    });
    // A portfolio still being set up, without memberships, has no groups to follow.
    if (!update || !TableExists(tables::kDataGroups))
        return;
    CIDList groups;
    GetSeriesGroupIds(dataId, groups, false);
    for (long group : groups)
        UpdateGroupDateRange(group, 0, 0, false, newLast);
}

void CUDBDatabase::UpdateGroupDateRange(long groupId, long onlySeriesId, long onlyChildGroupId, bool noNotify,
                                        const DateTime& newLastDate)
{
    std::vector<long> changed;
    updateGroup(*this, groupId, onlySeriesId, onlySeriesId != 0 ? 0 : onlyChildGroupId, newLastDate, 0, changed);
    if (!noNotify)
        for (long group : changed)
            Announce({.groupId = group, .flags = kChangeValues});
}

void CUDBDatabase::UpdateAllGroupDateRanges(bool noNotify)
{
    CIDList groups;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetSortOrder(CUDBGroupsTable::kGroupID, true);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            groups.push_back(set.m_groupID);
    });
    for (long group : groups)
        UpdateGroupDateRange(group, 0, 0, noNotify, DateTime(0.0));
}

void CUDBDatabase::FlagSeriesForGroupUpdate(long dataId)
{
    if (dataId < 1)
        return;
    // One statement that sets the one bit: the data manager clears it (and another writer may
    // change other bits) on connections of their own, which a read and a write back would undo.
    const bool flagged = foundation::GuardedOr(false, [&] {
        return foundation::dao::Guarded("DBExec: FlagSeriesForGroupUpdate", [&] {
            PrepareForWrite();
            auto set = Connection()->Prepare("UPDATE \"Data\" SET \"Flags\" = \"Flags\" | ? WHERE \"Data ID\" = ?");
            set->BindInt64(1, CUDBDataSet::kFlagGroupUpdatePending);
            set->BindInt64(2, dataId);
            set->Run();
            return Connection()->Changes() > 0;
        });
    });
    if (!flagged)
        return;
    App().QueueSeriesUpdate(dataId);
}

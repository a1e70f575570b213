// Copies of the series' and groups' rows for the windows, which read no record set themselves.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <string>

namespace {

// Must be called while the set stands on a record, so its caller tests IsEOF first. The fields are
// copied one by one because the set is local to the caller and is gone when the row is used.
database::SeriesRow SeriesRowOf(const CUDBDataSet& set)
{
    database::SeriesRow row;
    row.dataId = set.m_dataId;
    row.name = set.m_name;
    row.ticker = set.m_ticker;
    row.periodFlags = set.m_periodFlags;
    row.startDate = set.m_startDate;
    row.endDate = set.m_endDate;
    row.type = set.m_type;
    row.flags = set.m_flags;
    row.lastFilePath = set.m_lastFilePath;
    row.lastFileTime = set.m_lastFileTime;
    row.lastFileType = set.m_lastFileType;
    row.signalPrimary = set.m_signalPrimary;
    row.signalSecondary = set.m_signalSecondary;
    row.signalService = set.m_signalService;
    row.dataSourceId = set.m_dataSourceId;
    row.exchangeId = set.m_exchangeId;
    row.baseConversionDataId = set.m_baseConversionDataId;
    return row;
}

// Needs a current record too. Both the single read and the child scan build their rows here, so a
// field added to the row is filled for both.
database::GroupRow GroupRowOf(const CUDBGroupsSet& set)
{
    database::GroupRow row;
    row.groupId = set.m_groupID;
    row.parentId = set.m_parentID;
    row.name = set.m_name;
    row.order = set.m_order;
    row.flags = set.m_flags;
    row.sortFieldId = set.m_sortFieldID;
    row.parentDisplayOrder = set.m_parentDisplayOrder;
    row.periodFlags = set.m_periodFlags;
    row.earliestFirst = set.m_earliestFirst;
    row.earliestLast = set.m_earliestLast;
    row.latestFirst = set.m_latestFirst;
    row.latestLast = set.m_latestLast;
    row.latestLastEndOfDay = set.m_latestLastEOD;
    return row;
}

} // namespace

// An id without a row gives nullopt rather than a default row. Nothing is guarded here, so an
// exception from the set reaches the caller.
std::optional<database::SeriesRow> CUDBDatabase::ReadSeriesRow(long dataId)
{
    CUDBDataSet set(this);
    set.SetFilterId(CUDBDataSet::kDataId, dataId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return SeriesRowOf(set);
}

std::optional<database::GroupRow> CUDBDatabase::ReadGroupRow(long groupId)
{
    CUDBGroupsSet set(this);
    set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return GroupRowOf(set);
}

std::vector<database::GroupRow> CUDBDatabase::ReadChildGroupRows(long parentId)
{
    std::vector<database::GroupRow> rows;
    CUDBGroupsSet set(this);
    set.SetFilterId(CUDBGroupsTable::kParentID, parentId);
    // The group id breaks ties: groups 7 and 3 that share order 2 come back as 3, 7 on each read,
    // instead of in an order the database is free to choose.
    set.m_sort = std::string(CUDBGroupsTable::kOrder) + ", " + CUDBGroupsTable::kGroupID;
    set.Open(kScan);
    // A parent without children skips the loop and gives an empty vector.
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(GroupRowOf(set));
    return rows;
}

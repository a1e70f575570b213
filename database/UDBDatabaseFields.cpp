// The portfolio object's look-ups of fields, formats and the few series facts the field tables
// need. These are the minimal forms: they read the rows directly with bound values.

#include "database/UDBDatabase.h"

#include "database/FieldTypes.h"
#include "database/TableNames.h"
#include "database/UDBFieldsTable.h"
#include "database/UDBFormatsTable.h"
#include "database/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/DaoRecordset.h"
#include "foundation/PeriodArithmetic.h"

#include <algorithm>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;

namespace {

// Errors raised by the database layer go to the application's DAO report, and any other exception
// goes to the general one. The look-ups call this from their catch blocks and then return a
// neutral value, so their callers see a plain 0 or empty string.
void report(const std::exception& e)
{
    if (auto* dao = dynamic_cast<const CDaoException*>(&e))
        foundation::App().ReportDaoException(dao);
    else
        foundation::App().ReportException(&e);
}

// A zero date counts as missing, just as an invalid one does. The date merge below depends on this
// because it resets its outputs to DateTime(0.0).
bool isSet(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// The first row of a read-only query with bound values, as column values; empty when none.
std::vector<DbValue> firstRow(CDaoDatabase* db, const std::string& sql, const std::string& filter,
                              std::vector<DbValue> params, int columns, const std::string& sort = {})
{
    std::vector<DbValue> row;
    CDaoRecordset set(db);
    // The filter, its values and the sort must be in place before Open, which runs the query. The
    // values match the question marks in the filter by position.
    set.m_strFilter = filter;
    set.m_filterParams = std::move(params);
    set.m_strSort = sort;
    set.Open(kDaoReadOnly, sql);
    // A found row yields exactly `columns` values, with null columns included as values. Callers
    // therefore test row.empty() for a missing record and HasValue() for a null column.
    if (set.IsOpen() && !set.IsEOF())
        for (int i = 0; i < columns; ++i)
            row.push_back(set.GetFieldVariantByIndex(i));
    set.Close();
    return row;
}

} // namespace

// ---- fields and formats ----

std::string CUDBDatabase::GetFieldName(long fieldId, long* dataId, long* groupId, bool plainName, bool includeDeleted)
{
    CUDBFieldTypeInfo info;
    return GetFieldNameAndTypeInfo(fieldId, info, dataId, groupId, plainName, includeDeleted);
}

std::string CUDBDatabase::GetFieldNameAndTypeInfo(long fieldId, CUDBFieldTypeInfo& info, long* dataId, long* groupId,
                                                  bool plainName, bool includeDeleted)
{
    (void)plainName;
    // The ids are cleared before any check, so a caller that ignores the returned name still finds
    // 0 and not a stale id when the look-up fails. The type info is left untouched on the early
    // returns.
    if (dataId)
        *dataId = 0;
    if (groupId)
        *groupId = 0;
    if (fieldId <= 0)
        return {};
    try {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        // A field marked for deletion still has its row, so it is treated as absent unless the
        // caller asks for such fields.
        if (set.IsEOF() || (!includeDeleted && set.m_nPendingUpdateType == kPendingDelete))
            return {};
        if (dataId)
            *dataId = set.m_lDataID;
        if (groupId)
            *groupId = set.m_lGroupID;
        set.GetTypeInfo(info);
        return set.m_strName;
    } catch (const std::exception& e) {
        report(e);
        return {};
    }
}

long CUDBDatabase::FindSeriesFieldId(long dataId, const std::string& name, bool ignorePendingDeletion)
{
    // An empty name is refused up front, so 0 is the answer for a missing name, a missing field
    // and a failed read alike.
    if (name.empty())
        return 0;
    try {
        CUDBFieldsSet set(this);
        set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kDataID, dataId);
        set.Open(kDaoReadOnly);
        // Several rows can share the name within one series. When pending deletions are to be
        // ignored, the loop passes over them and returns the first live row, otherwise the first
        // row wins.
        for (; !set.IsEOF(); set.MoveNext())
            if (!ignorePendingDeletion || set.m_nPendingUpdateType != kPendingDelete)
                return set.m_lFieldID;
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

// Finds the field whose inputs define the given one. A field with its own inputs or raw data
// stands for itself; otherwise the groups above it are searched for a field of the same name. With
// followPrimaryOutput the answer is moved on to that definition's primary output field. The result
// is 0 when nothing defines the field.
long CUDBDatabase::GetDefinitionFieldId(long fieldId, bool followPrimaryOutput, bool searchGroups)
{
    if (fieldId <= 0)
        return 0;
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
    // Pending deletions are included here, so a field marked for deletion can still be traced to
    // its definition. An empty name means the row was not found or could not be read.
    const std::string name = GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, false, true);
    if (name.empty())
        return 0;
    // Maps a definition to its primary output. The id comes back unchanged when the field is
    // itself the primary output, holds raw data, is pending deletion or names no primary output.
    auto primaryOf = [&](long id) -> long {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, id);
        set.Open(kDaoReadOnly);
        if (!set.IsEOF() && set.m_nPendingUpdateType != kPendingDelete &&
            !(set.m_nOriginFlags & (kOriginPrimaryOutput | kOriginRawData)) && set.m_lPrimaryOutputFieldID >= 1)
            return set.m_lPrimaryOutputFieldID;
        return id;
    };
    try {
        long result = 0;
        if ((info.m_nOriginFlags & (kOriginHasInputs | kOriginRawData)) || !searchGroups) {
            result = fieldId;
            // Such a field has no other output to follow, so the second look-up is skipped.
            if (info.m_nOriginFlags & (kOriginPrimaryOutput | kOriginRawData))
                return result;
        } else {
            // The series' groups and their ancestors, or the group's own ancestors, root first.
            std::vector<long> groups;
            const bool haveGroups = TableExists(tables::kGroupsAndPortfolios);
            // Climbs from a group to its root and adds the chain to `groups`, root first. If group
            // 5 lies under 2 and 2 under 1, the list becomes 1, 2, 5; adding group 7, also under
            // 2, then appends only 7.
            auto addAncestors = [&](long group) {
                std::vector<long> chain;
                // The limit of 256 levels ends the climb if the parent links form a loop.
                for (long g = group; g > 0 && chain.size() < 256;) {
                    chain.insert(chain.begin(), g);
                    // Without the groups table no parent can be read, so the chain holds just the
                    // starting group.
                    if (!haveGroups)
                        break;
                    CUDBGroupsSet group(this);
                    group.SetFilterId(CUDBGroupsTable::kGroupID, g);
                    group.Open(kDaoReadOnly);
                    g = group.IsEOF() ? 0 : group.m_lParentID;
                }
                // A shared ancestor keeps its first position, which leaves the search order
                // unaffected by later chains.
                for (long g : chain)
                    if (std::find(groups.begin(), groups.end(), g) == groups.end())
                        groups.push_back(g);
            };
            if (dataId > 0 && TableExists(tables::kDataGroups)) {
                CDaoRecordset set(this);
                set.m_strFilter = "[Data ID] = ?";
                set.m_filterParams = {DbValue(dataId)};
                set.Open(kDaoReadOnly, "SELECT [Group ID] FROM [Data Groups]");
                // The direct groups are collected and the recordset is closed first, because
                // addAncestors opens further recordsets of its own for each of them.
                std::vector<long> direct;
                for (; set.IsOpen() && !set.IsEOF(); set.MoveNext())
                    direct.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
                set.Close();
                for (long g : direct)
                    addAncestors(g);
            } else if (dataId <= 0) {
                // A field that belongs to no series is a group's field, so the search starts from
                // that group.
                addAncestors(groupId);
            }
            // The list runs from the root down, so a definition in an outer group takes precedence
            // over one in a group nested inside it.
            for (long g : groups) {
                CUDBFieldsSet set(this);
                set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kGroupID, g);
                set.Open(kDaoReadOnly);
                if (set.IsEOF() || set.m_nPendingUpdateType == kPendingDelete ||
                    !(set.m_nOriginFlags & kOriginHasInputs))
                    continue;
                result = set.m_lFieldID;
                // The row at hand already names the primary output, so it is returned here without
                // the extra read in primaryOf.
                if (followPrimaryOutput && !(set.m_nOriginFlags & (kOriginRawData | kOriginPrimaryOutput)) &&
                    set.m_lPrimaryOutputFieldID >= 1)
                    return set.m_lPrimaryOutputFieldID;
                break;
            }
        }
        // Reached with a result when the field stands for itself or the group definition had no
        // primary output to return directly. A result of 0 means no group defines the field.
        if (result != 0 && followPrimaryOutput)
            result = primaryOf(result);
        return result;
    } catch (const std::exception& e) {
        report(e);
        return 0;
    }
}

std::string CUDBDatabase::GetFormatName(long formatId)
{
    // Ids of 0 or less mean that no format is assigned. The empty result is what lets
    // GetFieldFormatName move on to its next choice.
    if (formatId <= 0)
        return {};
    try {
        CUDBFormatsSet set(this);
        set.SetFilterId(CUDBFormatsTable::kFormatID, formatId);
        set.Open(kDaoReadOnly);
        if (!set.IsEOF())
            return set.m_strName;
    } catch (const std::exception& e) {
        report(e);
    }
    return {};
}

long CUDBDatabase::FindFormatId(const std::string& name)
{
    try {
        CUDBFormatsSet set(this);
        set.SetFilterEquals(CUDBFormatsTable::kName, DbValue(name));
        set.Open(kDaoReadOnly);
        if (!set.IsEOF())
            return set.m_lFormatID;
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

// Tries the sources from the most specific to the most general: the field's own format, the format
// of the same-named field in one of the series' groups, then a built-in name chosen by type or
// field name.
std::string CUDBDatabase::GetFieldFormatName(long fieldId)
{
    try {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        if (!set.IsEOF()) {
            std::string name = GetFormatName(set.m_lFormatID);
            // Only fields of a series can borrow a format, and only when the membership table
            // exists to tell which groups hold the series.
            if (name.empty() && set.m_lDataID != 0 && TableExists(tables::kDataGroups)) {
                // A series field without a format of its own shows as its group's field does.
                std::vector<long> groups;
                CDaoRecordset member(this);
                member.m_strFilter = "[Data ID] = ?";
                member.m_filterParams = {DbValue(static_cast<long>(set.m_lDataID))};
                member.Open(kDaoReadOnly, "SELECT [Group ID] FROM [Data Groups]");
                // The loop ends at the first group whose field yields a format name, so later
                // memberships do not override it.
                for (; member.IsOpen() && !member.IsEOF() && name.empty(); member.MoveNext()) {
                    const long group = static_cast<long>(member.GetFieldVariantByIndex(0).AsInt());
                    CUDBFieldsSet groupField(this);
                    groupField.SetFilterTextAndId(CUDBFieldsTable::kName, set.m_strName, CUDBFieldsTable::kGroupID,
                                                  group);
                    groupField.Open(kDaoReadOnly);
                    if (!groupField.IsEOF())
                        name = GetFormatName(groupField.m_lFormatID);
                }
            }
            if (!name.empty())
                return name;
            if (set.m_nType == kFieldTypeSignal)
                return "Signal";
            // These two hold counts, so they show as whole numbers when no format was found.
            if (set.m_strName == "Volume" || set.m_strName == "Open Interest")
                return "Integer";
        }
    } catch (const std::exception& e) {
        report(e);
    }
    // This is also the answer when the field does not exist or a read fails, so the caller always
    // gets a usable format name.
    return "Price";
}

// Builds a text key from ticker and period. A daily series is keyed by its ticker alone; for
// another period the number follows a tab, so ticker ABC with period flags 5 gives "ABC", a tab
// and "5".
std::string CUDBDatabase::GetSeriesKey(long dataId)
{
    if (dataId <= 0)
        return {};
    try {
        const auto row =
            firstRow(this, "SELECT [Ticker], [Period Flags] FROM [Data]", "[Data ID] = ?", {DbValue(dataId)}, 2);
        if (row.empty())
            return {};
        std::string key = row[0].AsText();
        // A null period is read as 0 before it is compared with the daily value.
        const long long period = row[1].HasValue() ? row[1].AsInt() : 0;
        if (period != foundation::kPeriodDaily)
            key += "\t" + std::to_string(period);
        return key;
    } catch (const std::exception& e) {
        report(e);
        return {};
    }
}

// Widens or narrows a running date range by one series. Bit 0x1 of the mode keeps the earliest
// start and 0x2 the latest; 0x10 keeps the earliest end and 0x20 the latest. Bit 0x40 lets only
// end-of-day series set the end, and 0x1000 continues from the values passed in.
void CUDBDatabase::MergeSeriesDateRange(long dataId, DateTime& first, DateTime& last, std::int32_t& period, int mode)
{
    if (dataId <= 0)
        return;
    // Without the continue bit the outputs are cleared before the read, so a series that is not
    // found leaves zero dates and period 0.
    if (!(mode & 0x1000)) {
        first = DateTime(0.0);
        last = DateTime(0.0);
        period = 0;
    }
    std::vector<DbValue> row;
    try {
        row = firstRow(this, "SELECT [Start Date], [End Date], [Period Flags] FROM [Data]", "[Data ID] = ?",
                       {DbValue(dataId)}, 3);
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    if (row.empty())
        return;
    const DateTime s = row[0].HasValue() ? DateTime(row[0].AsDouble()) : DateTime(0.0);
    const DateTime e = row[1].HasValue() ? DateTime(row[1].AsDouble()) : DateTime(0.0);
    const auto f = static_cast<std::int32_t>(row[2].HasValue() ? row[2].AsInt() : 0);
    if (isSet(s)) {
        // The first known start is taken whatever the mode says. After that, with starts of 100
        // and then 90, bit 0x1 moves to 90, bit 0x2 stays at 100, and with neither bit the first
        // value stays.
        if (!isSet(first))
            first = s;
        else if (mode & 0x1) {
            if (s < first)
                first = s;
        } else if ((mode & 0x2) && s > first) {
            first = s;
        }
    }
    if (isSet(e)) {
        const bool replace = !isSet(last) || ((mode & 0x10) && e < last) || ((mode & 0x20) && e > last);
        // The end-of-day condition also covers the first end date, so with 0x40 an intraday series
        // cannot fill an unset end.
        if (replace && (!(mode & 0x40) || (f & foundation::kPeriodEndOfDayBit)))
            last = e;
    }
    // Zero means nothing has been merged yet, so the flags are taken whole.
    if (period == 0) {
        period = f;
    } else {
        const std::int32_t combined = period | (f & 0xFF0000);
        // The low 16 bits hold the bar length and the next byte the kinds. Merging 0x10005 with
        // 0x20005 gives 0x30005; with 0x20007 the lengths differ and the result is 0x38000. Flags
        // already marked 0x8000 turn negative in the short cast, never compare equal and so stay
        // marked as mixed.
        if ((period & 0xFFFF) != static_cast<std::int32_t>(static_cast<short>(f & 0xFFFF)))
            period = (combined & 0xFF0000) | 0x8000;
        else
            period = combined;
    }
}

bool CUDBDatabase::LookupFunctionDefName(long functionDefId, std::string& name)
{
    (void)functionDefId;
    name.clear();
    return false;
}

// ---- field settings tables ----

unsigned short CUDBDatabase::GetAnalysisStateFlags(long fieldId)
{
    if (fieldId < 1)
        return 0;
    try {
        // A portfolio may lack this table, and then 0 is returned without running a query that
        // would fail.
        if (!TableExists(tables::kFieldAnalysis))
            return 0;
        // Only the row for subset 0 is read; flags stored for other subsets of the field do not
        // count here.
        const auto row = firstRow(this, "SELECT [State Flags] FROM [Field Analysis]", "[Field ID] = ? AND [Subset] = 0",
                                  {DbValue(fieldId)}, 1);
        if (!row.empty() && row[0].HasValue())
            return static_cast<unsigned short>(row[0].AsInt());
    } catch (const std::exception& e) {
        report(e);
    }
    return 0;
}

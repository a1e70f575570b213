// The portfolio object's small queries about data series and groups: names, periodicities, market
// types, counts, the group tree, and the accessors of one series (its key, one bar value, its views,
// whether a trading style's price fields resolve in it).

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <set>

using foundation::DateTime;
using foundation::DbValue;

namespace {

} // namespace

// ---- data series, groups, exchanges and views ----

std::string CUDBDatabase::GetSeriesOrGroupName(long dataId, long groupId, bool withPeriod, bool useTicker)
{
    // A negative id on either side gives an empty name, even when the other id is valid. When both
    // are set the series wins, and the group id is not looked at.
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return {};
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        if (dataId != 0) {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kDataId, dataId);
            set.Open(kFirstRowReadOnly);
            if (set.IsEOF())
                return {};
            // useTicker also picks the short period text. With five-minute bars, ticker "ABC"
            // becomes "ABC (5min)", while the name gets " (5-Minute Bars)". Daily series get no
            // suffix, because omitDaily is passed as true.
            std::string text = useTicker ? set.m_ticker : set.m_name;
            if (withPeriod)
                text += DescribePeriodFlags(set.m_periodFlags, useTicker, true, true);
            return text;
        }
        // Groups always show their plain name; withPeriod and useTicker have no effect on them.
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? std::string() : set.m_name;
    });
}

std::int32_t CUDBDatabase::GetPeriodFlags(long dataId, long groupId)
{
    // The result 0 stands for no row, no usable id and a failed read alike. A negative series id
    // also ends at 0 and does not fall through to the group.
    return foundation::GuardedOr<std::int32_t>(0, [&]() -> std::int32_t {
        if (dataId > 0) {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kDataId, dataId);
            set.Open(kFirstRowReadOnly);
            return set.IsEOF() ? 0 : set.m_periodFlags;
        }
        if (dataId == 0 && groupId > 0) {
            CUDBGroupsSet set(this);
            set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
            set.Open(kFirstRowReadOnly);
            return set.IsEOF() ? 0 : set.m_periodFlags;
        }
        return 0;
    });
}

std::string CUDBDatabase::DescribePeriodFlags(std::int32_t flags, bool shortForm, bool inParentheses, bool omitDaily)
{
    // The order of the tests matters. Flags that combine both kinds or several lengths are caught
    // before a Period is built from them, since no single bar length describes them. Whatever
    // matches none of the tests is treated as daily.
    std::string text;
    if (flags == 0)
        text = "Unset";
    else if ((flags & foundation::kPeriodKindMask) == foundation::kPeriodBothKinds)
        text = "Intraday and End-of-Day";
    else if (flags & foundation::kPeriodMixedLengthsBit)
        text =
            (flags & foundation::kPeriodEndOfDayBit) ? "End-of-Day (Multiple Lengths)" : "Intraday (Multiple Lengths)";
    else if (const foundation::Period period(flags); period.IsIntraday())
        text = std::to_string(period.Count()) + (shortForm ? "min" : "-Minute Bars");
    else if (flags == foundation::kPeriodWeekly)
        text = shortForm ? "Weekly" : "Weekly Bars";
    else if (flags == foundation::kPeriodMonthly)
        text = shortForm ? "Monthly" : "Monthly Bars";
    else if (!omitDaily)
        text = shortForm ? "EOD" : "End-of-Day";
    // With omitDaily a daily series leaves the text empty, and this test keeps it from turning
    // into " ()".
    if (inParentheses && !text.empty())
        text = " (" + text + ")";
    return text;
}

short CUDBDatabase::GetMarketType(long dataId, long groupId)
{
    // A series is answered from its own trading row. A group has its type worked out from its
    // series, by calling this method again for each with group id 0, so the recursion is one level
    // deep.
    if (dataId > 0) {
        return foundation::GuardedOr<short>(0, [&]() -> short {
            CUDBDataTradingSet set(this);
            set.SetFilterId(CUDBDataTradingSet::kDataId, dataId);
            set.Open(kFirstRowReadOnly);
            return set.IsEOF() ? 0 : set.m_marketType;
        });
    }
    if (groupId <= 0)
        return 0;
    CIDList series;
    GetGroupSeriesIds(groupId, series, true);
    // One slot more than the highest type, so that a type serves directly as its index. The range
    // test in the loop keeps a stored value outside the known types from writing past the array.
    std::array<int, kHighestMarketType + 1> counts{};
    for (long id : series) {
        const short type = GetMarketType(id, 0);
        if (type >= 0 && type <= kHighestMarketType)
            ++counts[static_cast<size_t>(type)];
    }
    short result = 0;
    int best = 0;
    // Counting starts at 1, so series of type 0 have no vote. Types 0, 0, 0, 2, 2, 1 give 2. The
    // strict comparison lets the lower type win a tie: one series each of types 1 and 3 gives 1.
    for (short type = 1; type <= kHighestMarketType; ++type)
        if (counts[static_cast<size_t>(type)] > best) {
            best = counts[static_cast<size_t>(type)];
            result = type;
        }
    return result;
}

int CUDBDatabase::CountSubgroupsAndSeries(long groupId, bool withSeries)
{
    // The groups counted so far, so that a loop in a damaged group tree ends.
    std::set<long> visited;
    // A lambda cannot call itself by name, so it is handed to itself as self. It asks only for
    // direct children and does the descent here, where visited is shared by the whole walk.
    auto count = [&](auto& self, long group) -> int {
        if (group <= 0 || !visited.insert(group).second)
            return 0;
        int total = 0;
        CIDList children;
        GetChildGroupIds(group, children, false);
        for (long child : children)
            if (!visited.count(child))
                total += 1 + self(self, child);
        // Adds the rows of this group itself, the starting group included. Two subgroups with
        // three rows each, under a group with none, give 2 + 3 + 3 = 8. Rows are counted, not
        // distinct series.
        if (withSeries) {
            foundation::Guarded([&] {
                CDaoRecordset set(this);
                set.m_filter = "[Group ID] = ?";
                set.m_filterParams = {DbValue(group)};
                set.Open(kScan, "SELECT COUNT(*) FROM [Data Groups]");
                if (set.IsOpen() && !set.IsEOF())
                    total += static_cast<int>(set.GetFieldVariantByIndex(0).AsInt());
                set.Close();
            });
        }
        return total;
    };
    return count(count, groupId);
}

int CUDBDatabase::CountSeriesFields(long dataId, long groupId)
{
    if (dataId <= 0) {
        if (dataId < 0 || groupId <= 0)
            return 0;
        CIDList series;
        GetGroupSeriesIds(groupId, series, true);
        // A group reports the largest count among its series, not the sum: series with 5 and 8
        // fields give 8. A group without series gives 0.
        int largest = 0;
        for (long id : series)
            largest = std::max(largest, CountSeriesFields(id, 0));
        return largest;
    }
    int count = 0;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        // Fields waiting to be deleted and those of fixed origin are left out, so the result can
        // be lower than the number of rows.
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && !(set.m_originFlags & kOriginFixed))
                ++count;
    });
    return count;
}

long CUDBDatabase::GetParentGroupId(long groupId)
{
    // AddAncestorGroupIds climbs by this method and takes 0 as the top of the tree, which is also
    // what a missing row or a failed read returns.
    if (groupId <= 0)
        return 0;
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? 0 : set.m_parentID;
    });
}

void CUDBDatabase::AddAncestorGroupIds(long groupId, CIDList& ids)
{
    // Walked upwards and appended root first; a parent already listed (or met twice on the way,
    // in a damaged tree) ends the walk.
    CIDList chain;
    // For group 9 under 4 under 1, the chain becomes 4, 1 and is appended as 1, 4. The group
    // itself is not added, which is why the loop test compares the parent with groupId as well as
    // with the chain.
    for (long group = groupId; group > 0;) {
        const long parent = GetParentGroupId(group);
        if (parent == 0 || parent == groupId || ContainsId(ids, parent) || ContainsId(chain, parent))
            break;
        chain.push_back(parent);
        group = parent;
    }
    ids.insert(ids.end(), chain.rbegin(), chain.rend());
}

std::string CUDBDatabase::GetSeriesKey(long dataId)
{
    if (dataId <= 0)
        return {};
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return {};
        // A daily series has its bare ticker as key; others add a tab and the flags as a number.
        // Series that share a ticker but differ in period thus get different keys.
        std::string key = set.m_ticker;
        if (set.m_periodFlags != foundation::kPeriodDaily)
            key += "\t" + std::to_string(set.m_periodFlags);
        return key;
    });
}

std::string CUDBDatabase::GetSeriesTicker(long dataId)
{
    if (dataId <= 0)
        return {};
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        return set.IsEOF() ? std::string() : set.m_ticker;
    });
}

void CUDBDatabase::GetChildGroupIds(long groupId, CIDList& ids, bool recursive)
{
    if (groupId < 1)
        return;
    // The children are gathered first and the set is closed by leaving the lambda, so no record
    // set stays open while the recursion goes down.
    CIDList children;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kParentID, groupId);
        set.SetSortOrder(CUDBGroupsTable::kOrder);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            children.push_back(set.m_groupID);
    });
    for (long child : children) {
        // An id already in the caller's list is neither added nor descended into, which drops
        // duplicates and ends the recursion in a looped tree. Each new child is followed directly
        // by its own descendants.
        if (ContainsId(ids, child))
            continue;
        ids.push_back(child);
        if (recursive)
            GetChildGroupIds(child, ids, true);
    }
}

bool CUDBDatabase::TradingFieldsResolve(const CUDBTradingStyleData& style, long dataId, long groupId)
{
    if (dataId < 1 && groupId < 1)
        return false;
    for (const CUDBTradingFieldsList& list : style.m_tradingFields) {
        for (const CUDBTradingFieldData& entry : list) {
            // An entry with a field id is looked up by that field's qualified name, otherwise by
            // the name it stores. An empty name matches none of the exceptions below and makes the
            // whole style fail.
            const std::string name =
                entry.m_fieldId != 0 ? GetQualifiedFieldName(entry.m_fieldId, false, false) : entry.m_fieldName;
            if (!name.empty() && FindFieldId(name, dataId, groupId) != 0)
                continue;
            // The simulator falls back to the close for a missing high, low or (without a high) open.
            if (name == "High" || name == "Low")
                continue;
            // A missing open is accepted only when the high is missing too. A series with Close
            // alone passes, but one with High and Close and no Open does not.
            if (name == "Open" && FindFieldId("High", dataId, groupId) == 0)
                continue;
            return false;
        }
    }
    // Reached when no entry failed, so a style without any entries counts as resolved.
    return true;
}

bool CUDBDatabase::DataViewExists(long dataId, const std::string& name, short source)
{
    return foundation::GuardedOr(false, [&] {
        CUDBDataViewsSet set(this);
        // All three terms must match, so a view of the same name with another source does not
        // count as existing.
        set.SetFilterThreeTerms(CUDBDataViewsSet::kDataId, DbValue(dataId), CUDBDataViewsSet::kName, DbValue(name),
                                CUDBDataViewsSet::kSource, DbValue(static_cast<long>(source)));
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF();
    });
}

// The portfolio object's small read-only questions about the group tree: flags, members, children,
// display columns, existence and look-up by name.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

#include <set>

namespace {

// Opens the set with the options and answers whether it has a row; a failure is reported and
// answers false.
template <typename Set, typename Filter> bool anyRow(CUDBDatabase& db, Filter&& filter)
{
    return foundation::GuardedOr(false, [&] {
        Set set(&db);
        filter(set);
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF();
    });
}

} // namespace

short CUDBDatabase::GetGroupFlags(long groupId)
{
    if (groupId < 1)
        return 0;
    return foundation::GuardedOr<short>(0, [&]() -> short {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            return set.m_flags;
        return 0;
    });
}

bool CUDBDatabase::GroupHasSeries(long groupId)
{
    // The groups visited, so that a loop in a damaged tree ends.
    std::set<long> visited;
    auto holds = [&](auto& self, long group) -> bool {
        if (group < 1 || !visited.insert(group).second)
            return false;
        if (anyRow<CUDBDataGroupsSet>(*this, [&](auto& s) { s.SetFilterId(CUDBDataGroupsSet::kGroupId, group); }))
            return true;
        CIDList children;
        GetChildGroupIds(group, children, false);
        for (long child : children)
            if (self(self, child))
                return true;
        return false;
    };
    return holds(holds, groupId);
}

bool CUDBDatabase::GroupHasChildren(long groupId)
{
    return groupId >= 1 &&
           anyRow<CUDBGroupsSet>(*this, [&](auto& s) { s.SetFilterId(CUDBGroupsTable::kParentID, groupId); });
}

bool CUDBDatabase::IsFieldInGroupDisplay(long groupId, long fieldId, bool searchAncestors)
{
    if (groupId < 0 || fieldId == 0)
        return false;
    std::set<long> visited;
    for (long group = groupId; visited.insert(group).second;) {
        if (anyRow<CUDBFieldDisplaySet>(*this, [&](auto& s) {
                s.SetFilterTwoIds(CUDBFieldDisplayTable::kGroupID, group, CUDBFieldDisplayTable::kFieldID, fieldId);
            }))
            return true;
        if (!searchAncestors)
            break;
        group = GetParentGroupId(group);
        if (group == 0)
            break;
    }
    return false;
}

bool CUDBDatabase::GroupExists(long groupId)
{
    return groupId != 0 &&
           anyRow<CUDBGroupsSet>(*this, [&](auto& s) { s.SetFilterId(CUDBGroupsTable::kGroupID, groupId); });
}

long CUDBDatabase::FindGroupId(const std::string& name)
{
    if (name.empty())
        return 0;
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBGroupsSet set(this);
        // A bound value: the name is compared as text, whatever characters it holds.
        set.SetFilterEquals(CUDBGroupsTable::kName, foundation::DbValue(name));
        set.m_sort = "rowid";
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            return set.m_groupID;
        return 0;
    });
}

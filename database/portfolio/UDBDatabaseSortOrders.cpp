// The orders the portfolio tree shows a group's members in.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBGroupsTable.h"

void CUDBDatabase::StoreMemberSortOrder(long groupId, const std::vector<long>& dataIds)
{
    long order = 0;
    for (long dataId : dataIds)
        Execute("UPDATE [Data Groups] SET [Last Sort Order] = ? WHERE [Group ID] = ? AND [Data ID] = ?",
                {foundation::DbValue(order++), foundation::DbValue(groupId), foundation::DbValue(dataId)});
}

void CUDBDatabase::StoreGroupSortField(long groupId, long fieldId, bool descending)
{
    CUDBGroupsSet set(this);
    set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
    set.Open(kFirstRowEditable);
    if (set.IsEOF())
        return;
    set.Edit();
    set.m_sortFieldID = static_cast<std::int32_t>(fieldId);
    const short bit = CUDBGroupsSet::kFlagSortDescending;
    set.m_flags = static_cast<short>(descending ? (set.m_flags | bit) : (set.m_flags & ~bit));
    set.Update();
}

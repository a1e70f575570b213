// Renaming a group: the one check of a group's name, for the group editor and automation alike.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

using database::GroupNameCheck;

// Names have to be unique only among the children of one parent, so the group's own row is read
// first to learn its parent. A group id without a row, or a read that fails, leaves found false
// and ends in kGroupMissing before the name itself is judged.
GroupNameCheck CUDBDatabase::CheckGroupName(long groupId, const std::string& name)
{
    bool found = false;
    long parentId = 0;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        found = !set.IsEOF();
        if (found)
            parentId = set.m_parentID;
    });
    if (!found)
        return GroupNameCheck::kGroupMissing;
    return CheckSiblingName(parentId, groupId, name);
}

GroupNameCheck CUDBDatabase::CheckNewGroupName(long parentGroupId, const std::string& name)
{
    // A group that is yet to be added has no id, so 0 is passed as the group to leave out of the
    // comparison.
    return CheckSiblingName(parentGroupId, 0, name);
}

GroupNameCheck CUDBDatabase::CheckSiblingName(long parentId, long groupId, const std::string& name)
{
    if (database::CheckName(database::NameKind::kGroup, name) != database::NameCheck::kAccepted)
        return GroupNameCheck::kInvalidName;
    // Siblings compare without regard to case.
    bool taken = false;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        // The last condition leaves out the group being renamed: group 7 can go from "Metals" to
        // "METALS" without colliding with its own row. The parameters below are bound in the order
        // of the question marks.
        set.m_filter = "[Name] = ? COLLATE NOCASE AND [Parent ID] = ? AND [Group ID] <> ?";
        set.m_filterParams = {foundation::DbValue(name), foundation::DbValue(static_cast<std::int32_t>(parentId)),
                              foundation::DbValue(static_cast<std::int32_t>(groupId))};
        set.Open(kFirstRowReadOnly);
        taken = !set.IsEOF();
    });
    return taken ? GroupNameCheck::kNameTaken : GroupNameCheck::kAccepted;
}

GroupNameCheck CUDBDatabase::RenameGroup(long groupId, const std::string& name, const database::NoticeOrigin& origin)
{
    // The check runs before the update, so a refused name is neither stored nor announced, and the
    // caller gets the reason for the refusal.
    const GroupNameCheck check = CheckGroupName(groupId, name);
    if (check != GroupNameCheck::kAccepted)
        return check;
    Execute("UPDATE [Groups & Portfolios] SET [Name] = ? WHERE [Group ID] = ?",
            {foundation::DbValue(name), foundation::DbValue(static_cast<std::int32_t>(groupId))});
    const foundation::DateTime none(0.0);
    Announce({.groupId = groupId, .flags = kChangeRenamed, .sender = origin.sender});
    return check;
}

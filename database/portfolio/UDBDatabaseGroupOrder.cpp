// The order of a group's subgroups.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

// Numbers subgroups by their position in the given list, inside one savepoint, and announces the
// parent only after that has succeeded.
bool CUDBDatabase::StoreSubgroupOrder(long parentId, const std::vector<long>& childIds)
{
    const bool stored = foundation::Guarded([&] {
        // The siblings are numbered 1.. again, in one step.
        CDaoSavepoint step(*this, "subgroup_order");
        // A list of 7, 3, 9 gives them orders 1, 2 and 3. A subgroup left out of the list keeps
        // its old number.
        for (size_t i = 0; i < childIds.size(); ++i)
            Execute("UPDATE [Groups & Portfolios] SET [Order] = ? WHERE [Group ID] = ?",
                    {foundation::DbValue(static_cast<long>(i + 1)), foundation::DbValue(childIds[i])});
        step.Finish(true);
    });
    if (stored) {
        const foundation::DateTime none(0.0);
        Announce({.groupId = parentId, .flags = kChangeGroupAdded});
    }
    return stored;
}

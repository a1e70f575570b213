// The portfolio's top group, whose name is the portfolio pane's caption.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/Guarded.h"

std::optional<std::string> CUDBDatabase::TopGroupNameAddingMissing(const std::string& nameWhenMissing)
{
    return foundation::GuardedOr<std::optional<std::string>>(std::nullopt, [&]() -> std::optional<std::string> {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kParentID, 0);
        set.Open();
        if (!set.IsEOF())
            return set.m_name;
        // A portfolio always shows one top group.
        set.AddNew();
        set.m_name = nameWhenMissing;
        set.Update();
        return nameWhenMissing;
    });
}

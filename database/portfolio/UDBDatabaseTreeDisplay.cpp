// The portfolio pane's own writes: a group shown expanded or collapsed, the widths of its columns.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/Guarded.h"

// Saves the layout of the portfolio pane in the group and field display tables, each method
// opening its own set inside a guarded block. Expanding or collapsing changes one bit of the
// group's flags and keeps the rest. The tree column's width gets a row when there is none, whereas
// an unknown group or group column is passed over without one.
void CUDBDatabase::StoreGroupExpanded(long groupId, bool expanded)
{
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open();
        if (!set.IsEOF()) {
            set.Edit();
            set.m_flags = static_cast<short>(expanded ? (set.m_flags | CUDBGroupsSet::kFlagExpanded)
                                                      : (set.m_flags & ~CUDBGroupsSet::kFlagExpanded));
            set.Update();
        }
        set.Close();
    });
}

void CUDBDatabase::StoreTreeColumnWidth(short width)
{
    foundation::Guarded([&] {
        CUDBFieldDisplaySet set(this);
        // The tree column has no field behind it: its width sits in the top group's row of order
        // 0, with field id 0.
        set.SetFilterTwoIds(CUDBFieldDisplayTable::kGroupID, CUDBGroupsSet::kTopGroupId, CUDBFieldDisplayTable::kOrder,
                            0);
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_groupID = CUDBGroupsSet::kTopGroupId;
            set.m_order = 0;
            set.m_fieldID = 0;
        } else {
            set.Edit();
        }
        set.m_width = width;
        set.Update();
        set.Close();
    });
}

// Gives the same width to each pair of group and field. One guarded block spans the loop, so a
// failure leaves the later pairs unwritten.
void CUDBDatabase::StoreGroupColumnWidths(const std::vector<std::pair<long, long>>& groupFields, short width)
{
    foundation::Guarded([&] {
        for (const auto& [groupId, fieldId] : groupFields) {
            CUDBFieldDisplaySet set(this);
            set.SetFilterTwoIds(CUDBFieldDisplayTable::kGroupID, groupId, CUDBFieldDisplayTable::kFieldID, fieldId);
            set.Open();
            if (!set.IsEOF()) {
                set.Edit();
                set.m_width = width;
                set.Update();
            }
            set.Close();
        }
    });
}

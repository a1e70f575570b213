// The writes of a field's overview page: showing the field in its group's display, and the group
// fields left behind when a definition moves to the group's series.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/Guarded.h"

using database::DisplayFieldAdd;

DisplayFieldAdd CUDBDatabase::AddGroupDisplayField(long groupId, long fieldId)
{
    if (groupId <= 0 || fieldId <= 0)
        return DisplayFieldAdd::kFailed;
    DisplayFieldAdd outcome = DisplayFieldAdd::kFailed;
    foundation::Guarded([&] {
        CUDBFieldDisplaySet rows(this);
        rows.SetFilterId(CUDBFieldDisplayTable::kGroupID, groupId);
        rows.SetSortOrder(CUDBFieldDisplayTable::kOrder);
        rows.Open();
        short lastOrder = 0;
        for (; !rows.IsEOF(); rows.MoveNext()) {
            lastOrder = rows.m_order;
            if (rows.m_fieldID == fieldId) {
                outcome = DisplayFieldAdd::kAlreadyShown;
                return;
            }
        }
        rows.AddNew();
        rows.m_order = static_cast<short>(lastOrder + 1);
        rows.m_groupID = static_cast<std::int32_t>(groupId);
        rows.m_fieldID = static_cast<std::int32_t>(fieldId);
        rows.m_width = -1;
        rows.Update();
        outcome = DisplayFieldAdd::kAdded;
    });
    if (outcome == DisplayFieldAdd::kAdded) {
        const foundation::DateTime none(0.0);
        Announce({.groupId = groupId, .flags = kChangeDisplayColumns});
    }
    return outcome;
}

bool CUDBDatabase::DetachFieldDefinition(long fieldId, long definitionFieldId)
{
    return foundation::Guarded([&] {
        CUDBFieldsSet row(this);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete && row.m_definitionFieldID == definitionFieldId) {
            row.Edit();
            row.m_definitionFieldID = 0;
            row.Update();
        }
    });
}

// The display columns a group shows for its own fields, and the place of the inherited block.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldReferences.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"

// Replaces the group's columns in one step. A false result with a non-zero deletedField means that
// a listed field is gone; false with 0 there means that the database failed. Change notices are
// left to FinishGroupDisplayEdits.
bool CUDBDatabase::StoreGroupDisplayFields(long groupId, const std::vector<std::pair<long, short>>& columns,
                                           int parentPosition, long* deletedField)
{
    long gone = 0;
    const bool stored = foundation::Guarded([&] {
        CDaoSavepoint step(*this, "group_display");
        // A column of a field deleted since the page listed it is no column: nothing is changed.
        std::vector<long> fields;
        for (const auto& column : columns)
            fields.push_back(column.first);
        // The check runs before the first write, so this return leaves nothing to undo.
        if ((gone = database::FirstDeletedField(*this, fields)) != 0)
            return;
        const foundation::DbValue group(static_cast<std::int32_t>(groupId));
        // Rows with field id 0 are not columns of this list and survive the replacement.
        Execute("DELETE FROM [Field Display] WHERE [Group ID] = ? AND [Field ID] <> 0", {group});
        // The place in the list becomes the order, counted from 1: the third column is stored with
        // order 3.
        for (size_t i = 0; i < columns.size(); ++i)
            Execute("INSERT INTO [Field Display] ([Group ID], [Order], [Field ID], [Width]) VALUES (?, ?, ?, ?)",
                    {group, foundation::DbValue(static_cast<long>(i + 1)), foundation::DbValue(columns[i].first),
                     foundation::DbValue(static_cast<long>(columns[i].second))});
        Execute("UPDATE [Groups & Portfolios] SET [Parent Display Order] = ? WHERE [Group ID] = ?",
                {foundation::DbValue(parentPosition), group});
        step.Finish(true);
    });
    if (deletedField)
        *deletedField = gone;
    return stored && gone == 0;
}

void CUDBDatabase::RemoveGroupDisplayField(long groupId, long fieldId)
{
    // The column's place: the gap it leaves closes behind it.
    int removed = -1;
    {
        // The inner scope ends the reading set before the statements below change the same table.
        CDaoRecordset set(this);
        set.m_filter = "[Group ID] = ? AND [Field ID] = ? AND [Order] <> 0";
        set.m_filterParams = {foundation::DbValue(groupId), foundation::DbValue(fieldId)};
        set.m_sort = "[Order]";
        set.Open(kScan, "SELECT [Order] FROM [Field Display]");
        for (; !set.IsEOF(); set.MoveNext())
            removed = static_cast<int>(set.GetFieldVariantByIndex(0).AsDouble());
    }
    // Without a numbered column for this field nothing is written and no update is queued.
    if (removed < 1)
        return;
    Execute("DELETE FROM [Field Display] WHERE [Group ID] = ? AND [Field ID] = ?",
            {foundation::DbValue(groupId), foundation::DbValue(fieldId)});
    // Must follow the deletion, using the order read before it. With columns 1 to 4 and the second
    // removed, 3 becomes 2 and 4 becomes 3, so the numbering stays without a gap.
    Execute("UPDATE [Field Display] SET [Order] = [Order] - 1 WHERE [Group ID] = ? AND [Order] > ?",
            {foundation::DbValue(groupId), foundation::DbValue(static_cast<long>(removed))});
    // The inherited block moves up with the columns: after removal of order 2, a block at 4 goes
    // to 3 and one at 1 stays.
    Execute("UPDATE [Groups & Portfolios] SET [Parent Display Order] = [Parent Display Order] - 1 "
            "WHERE [Group ID] = ? AND [Parent Display Order] >= ?",
            {foundation::DbValue(groupId), foundation::DbValue(static_cast<long>(removed))});
    QueueUpdatesForChangedData(0, groupId, 0, nullptr, 0);
}

void CUDBDatabase::FinishGroupDisplayEdits(long groupId, bool fieldsChanged)
{
    // The queueing has a guard of its own, so the announcement below still goes out if it fails.
    // The column change is announced even when no field changed, with null dates because it
    // concerns no range of data.
    if (fieldsChanged)
        foundation::GuardedAll([&] { QueueUpdatesForChangedData(0, groupId, 0, nullptr, 0); });
    Announce({.groupId = groupId,
              .flags = kChangeDisplayColumns,
              .first = foundation::DateTime::Null(),
              .last = foundation::DateTime::Null()});
}

// The portfolio object's group tree and memberships: adding groups, series joining or moving
// between groups, placeholders reflecting a series' fields in a group, and a group's display
// columns.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBGroupTree.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"

#include <algorithm>
#include <climits>
#include <optional>

using foundation::App;
using foundation::TaskHandle;
namespace gt = database::grouptree;

// ---- groups and membership ----

long CUDBDatabase::AddGroup(const std::string& name, long parentGroupId)
{
    // Asked here, so that no caller stores a name that every page refuses.
    if (database::CheckName(database::NameKind::kGroup, name) != database::NameCheck::kAccepted)
        return 0;
    // Stays 0 when the parent has no children yet, so the first child gets order 1; with children
    // at 1, 2 and 5 the new group gets 6.
    short highest = 0;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kParentID, parentGroupId);
        // Descending, so that the one row read holds the highest order in use.
        set.SetSortOrder(CUDBGroupsTable::kOrder, true);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            highest = set.m_order;
    });
    long groupId = 0;
    const auto order = static_cast<short>(highest + 1);
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        // This filter serves twice. After Update, Requery runs it again, and because the order was
        // free a moment ago, it selects the row just added, whose id can then be read back.
        set.SetFilterTwoIds(CUDBGroupsTable::kParentID, parentGroupId, CUDBGroupsTable::kOrder, order);
        set.Open(kFirstRowEditable);
        set.AddNew();
        set.m_name = name;
        set.m_parentID = parentGroupId;
        set.m_order = order;
        set.Update();
        set.Requery();
        if (!set.IsEOF())
            groupId = set.m_groupID;
    });
    // An id of 0 means that the row was not stored or not found again, so nothing is announced.
    // The notice names the parent, since it is the parent's list of children that changed.
    if (groupId != 0)
        Announce({.groupId = parentGroupId, .flags = kChangeGroupAdded});
    return groupId;
}

// Returns true when the series is in the group afterwards, whether or not it was there before. In
// a move the new membership is stored before the old one is removed, so a failed add leaves the
// series in its source group.
bool CUDBDatabase::AddSeriesToGroup(long dataId, long groupId, long sourceGroupId, TaskHandle parentTask,
                                    bool withoutNotification)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return false;
    auto& app = App();
    const bool moving = sourceGroupId != 0;
    // The tasks shown for the membership, completed on every path (failed unless it was stored).
    std::optional<foundation::TaskScope> moveTask;
    // Declared after moveTask because it can be a child of it: locals are destroyed in reverse
    // order, so on an early exit the child ends before its parent.
    std::optional<foundation::TaskScope> task;
    if (parentTask) {
        if (moving) {
            moveTask.emplace(app.AddSeriesTask(parentTask, kTaskMoveSeries, dataId, 3, {}));
            task.emplace(app.AddSeriesTask(*moveTask, kTaskAddToGroup, dataId, 3, {}));
        } else {
            task.emplace(app.AddSeriesTask(parentTask, kTaskAddToGroup, dataId, 4, {}));
        }
    }
    // Gives handle 0 when the caller passed no parent task; the progress calls below are made
    // either way.
    const auto taskHandle = [&] { return task ? task->Handle() : TaskHandle(0); };

    // Later memberships sort after earlier ones.
    long count = 0;
    // Counts the memberships of all groups, not just of this one. With 120 rows stored the new one
    // sorts at 120; with 40000 it is held at 32767.
    foundation::Guarded([&] {
        CUDBDataGroupsSet all(this);
        all.Open(kScan | kDaoCountRecords);
        count = all.GetRecordCount();
    });
    app.AdvanceTaskProgress(taskHandle(), 1);

    bool stored = false;
    bool newMember = false;
    foundation::Guarded([&] {
        CUDBDataGroupsSet set(this);
        set.SetFilterTwoIds(CUDBDataGroupsSet::kGroupId, groupId, CUDBDataGroupsSet::kDataId, dataId);
        set.Open(kFirstRowEditable);
        // A row is added only when the pair is absent, so a repeated call keeps a single
        // membership with its original sort order.
        if (set.IsEOF()) {
            set.AddNew();
            // The column is 16-bit: past its range memberships tie instead of wrapping around.
            set.m_lastSortOrder = static_cast<short>(std::min<long>(count, SHRT_MAX));
            set.m_groupId = groupId;
            set.m_dataId = dataId;
            set.Update();
            newMember = true;
        }
        // Reached only when nothing above threw, and also for a series that was a member already.
        stored = true;
    });
    app.AdvanceTaskProgress(taskHandle(), 1);

    if (stored) {
        // A membership that existed before has already widened the group's dates and brought its
        // placeholders, so only a new one does this work.
        if (newMember) {
            gt::UpdateGroupDateRange(*this, groupId);
            CreateGroupFieldsFrom(dataId, 0, groupId);
            app.AdvanceTaskProgress(taskHandle(), 1);
        }
        if (moving) {
            // The adding task is closed before the removal starts, and its slot is then reused for
            // the closing step of the move.
            task.reset();
            RemoveSeriesFromGroup(dataId, sourceGroupId, true, moveTask ? moveTask->Handle() : 0, false);
            if (moveTask)
                task.emplace(app.AddSeriesTask(*moveTask, kTaskMoveClosing, dataId, 1, {}));
        }
        // A series that was already a member and is not being moved has changed nothing, so it is
        // neither flagged nor announced.
        if (newMember || moving) {
            gt::FlagSeriesForGroupUpdate(*this, dataId);
            if (!withoutNotification)
                Announce({.groupId = groupId, .flags = kChangeMembership});
        }
        app.AdvanceTaskProgress(taskHandle(), 1);
    }
    if (!stored) {
        if (task)
            task->Fail();
        if (moveTask)
            moveTask->Fail();
    }
    task.reset();
    return stored;
}

// The source fields are copied into a list first and the placeholders created once the record set
// is gone, so no rows are added to the fields table while it is being scanned. When both a series
// and a source group are given, the series wins.
void CUDBDatabase::CreateGroupFieldsFrom(long dataId, long sourceGroupId, long targetGroupId)
{
    if (dataId < 0 || sourceGroupId < 0 || (dataId == 0 && sourceGroupId == 0) || targetGroupId < 1)
        return;
    struct Source {
        std::string name;
        CUDBFieldTypeInfo info;
    };
    std::vector<Source> sources;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        if (dataId != 0)
            set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        else
            set.SetFilterId(CUDBFieldsTable::kGroupID, sourceGroupId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (dataId != 0 && set.m_pendingUpdateType == kPendingDelete)
                continue;
            Source source{set.m_name, {}};
            set.GetTypeInfo(source.info);
            // A placeholder follows the reflected field's definition, or the field itself.
            if (source.info.definitionFieldID == 0)
                source.info.definitionFieldID = set.m_fieldID;
            // A placeholder has no inputs of its own. Clearing the bit matters to the look-ups of
            // definitions, which take a group field with kOriginHasInputs as the one that defines
            // the others of its name.
            source.info.originFlags = (source.info.originFlags & ~kOriginHasInputs) | kOriginPlaceholder;
            sources.push_back(std::move(source));
        }
    });
    for (const auto& source : sources)
        gt::CreateGroupField(*this, targetGroupId, source.name, 3, source.info);
}

bool CUDBDatabase::AddFieldToGroupDisplay(long groupId, long fieldId, bool narrow)
{
    // Field 0 is refused because the display table uses it for the width of the tree column. A
    // field already shown gives false as well, so that it never gets a second column here.
    if (groupId < 0 || fieldId == 0 || gt::IsFieldInGroupDisplay(*this, groupId, fieldId, true))
        return false;
    const bool added = foundation::Guarded([&] {
        CUDBFieldDisplaySet set(this);
        set.SetFilterId(CUDBFieldDisplayTable::kGroupID, groupId);
        // Ascending, so that MoveLast lands on the highest order: columns at 1 to 4 put the new
        // one at 5, and an empty display starts at 1.
        set.SetSortOrder(CUDBFieldDisplayTable::kOrder);
        set.Open();
        short last = 0;
        if (!set.IsEOF()) {
            set.MoveLast();
            last = set.m_order;
        }
        set.AddNew();
        set.m_order = static_cast<short>(last + 1);
        set.m_groupID = groupId;
        set.m_fieldID = fieldId;
        set.m_width = NewDisplayColumnWidth(narrow);
        set.Update();
        set.Close();
    });
    if (!added)
        return false;
    // Sent after the guarded block has closed its record set, and only when the column was stored.
    Announce({.groupId = groupId, .flags = kChangeDisplayColumns});
    return true;
}

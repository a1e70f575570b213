// Renaming a field through the group tree, and deleting the values of series between two dates.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/StringHelpers.h"

using foundation::App;
using foundation::DateTime;
using foundation::TaskHandle;

namespace {

const DateTime kZeroDate(0.0);

// Reference bits of a dependency through an input (direct, or read by the trading style).
constexpr long kReferenceInputs = 0x11;
// Reference bit of a dependency through a group definition; type bits of every input kind.
constexpr long kReferenceGroupDefinition = 0x100;
constexpr long kTypeInputKinds = 0xF;

bool missingDate(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

} // namespace

// ---- renaming fields ----

bool CUDBDatabase::RenameField(long fieldId, const std::string& newName, TaskHandle parentTask)
{
    // The name becomes a column name: one the program would refuse never reaches the table.
    if (fieldId < 1 || database::CheckName(database::NameKind::kField, newName) != database::NameCheck::kAccepted)
        return false;
    CUDBFieldTypeInfo info;
    long dataId = 0, groupId = 0;
    const std::string oldName = GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true);

    // A dependant's own dependants would lose their input by name without being told.
    CIDList dependants, further;
    CollectDependentFields(fieldId, dependants, kReferenceGroupDefinition, kTypeInputKinds);
    for (long dependant : dependants)
        CollectDependentFields(dependant, further, kReferenceInputs, kTypeInputKinds);
    if (!further.empty())
        return false;

    auto& app = App();
    const foundation::UpdateScope update("RenF");
    bool pending = false;
    foundation::Guarded([&] {
        // The row's pending update is read and written in one scope: the data manager clears a
        // pending addition in one statement of its own, which must not fall between them.
        CDaoSavepoint scope(*this, "rename_field");
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowEditable);
        if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete)
            return;
        set.Edit();
        if (set.m_dataID != 0 && !(set.m_originFlags & kOriginFixed)) {
            set.Rename(newName);
            pending = set.m_pendingUpdateType != kPendingNone;
        } else {
            set.m_name = newName;
        }
        set.Update();
        set.Close();
        scope.Finish(true);
    });
    if (pending)
        app.QueueFieldUpdate(fieldId);

    if (info.originFlags & kOriginPlaceholder) {
        CIDList series, children;
        GetGroupSeriesIds(groupId, series, false);
        GetChildGroupIds(groupId, children, false);
        if (!(parentTask && series.empty() && children.empty())) {
            const foundation::TaskScope task(
                parentTask ? app.AddGroupTask(parentTask, kTaskRenaming, groupId,
                                              static_cast<int>(series.size() + children.size()), {})
                           : 0);
            // An instance whose dependants have dependants of their own keeps its name (its own refusal);
            // the other instances still follow.
            for (long member : series)
                if (const long field = FindSeriesFieldId(member, oldName, true))
                    static_cast<void>(RenameField(field, newName, task));
            for (long child : children)
                if (const long field = FindGroupFieldId(child, oldName); field > 0)
                    static_cast<void>(RenameField(field, newName, task));
        }
    } else {
        app.AdvanceTaskProgress(parentTask, 1);
    }

    CUDBFieldTypeInfo placeholder = info;
    placeholder.originFlags = (info.originFlags & ~static_cast<std::uint32_t>(kOriginHasInputs)) | kOriginPlaceholder;
    if (dataId != 0) {
        CIDList holders;
        foundation::Guarded([&] {
            CUDBDataGroupsSet set(this);
            set.SetFilterId(CUDBDataGroupsSet::kDataId, dataId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                holders.push_back(set.m_groupId);
        });
        for (long group : holders)
            RenameGroupPlaceholder(group, oldName, newName, placeholder);
        FlagSeriesForGroupUpdate(dataId);
    } else if (const long parent = GetParentGroupId(groupId); parent != 0) {
        RenameGroupPlaceholder(parent, oldName, newName, placeholder);
    }

    AnnounceField({fieldId, kChangeFieldRenamed, kZeroDate, kZeroDate, 0});
    return true;
}

void CUDBDatabase::RenameGroupPlaceholder(long groupId, const std::string& oldName, const std::string& newName,
                                          const CUDBFieldTypeInfo& placeholder)
{
    if (groupId < 0 || oldName.empty() || newName.empty())
        return;
    const long current = FindGroupFieldId(groupId, oldName);
    if (current <= 0 || GroupHasFieldInstance(groupId, oldName)) {
        CUDBFieldTypeInfo info = placeholder;
        CreateGroupField(groupId, newName, kCreateField | kCreateAndAnnounce, info);
    } else if (FindGroupFieldId(groupId, newName) > 0) {
        DeleteField(current, true);
    } else {
        // A placeholder that refuses keeps the old name, as its instances' refusals do.
        static_cast<void>(RenameField(current, newName));
    }
}

// ---- deleting series values ----

bool CUDBDatabase::DeleteSeriesValuesInRange(long dataId, long groupId, const DateTime& first, const DateTime& last,
                                             TaskHandle parentTask, bool withoutProgress)
{
    auto& app = App();
    if (dataId <= 0 && groupId <= 0) {
        app.AdvanceTaskProgress(parentTask, 1);
        return false;
    }
    if (dataId == 0) {
        CIDList series;
        GetGroupSeriesIds(groupId, series, true);
        if (series.empty())
            return true;
        TaskHandle handle = 0;
        if (!withoutProgress) {
            handle = app.AddGroupTask(parentTask, kTaskDeletingBars, groupId, static_cast<int>(series.size()), {});
            if (!parentTask)
                app.DisableTaskCancel(handle);
        }
        const foundation::TaskScope task(handle);
        bool result = true;
        for (long member : series)
            if (!DeleteSeriesValuesInRange(member, 0, first, last, task, false))
                result = false;
        return result;
    }

    DateTime from = first, to = last;
    if (missingDate(from) || missingDate(to)) {
        DateTime storedFirst, storedLast;
        std::int32_t period = 0;
        MergeSeriesDateRange(dataId, storedFirst, storedLast, period, kMergeCommonSpan);
        if (missingDate(from))
            from = storedFirst;
        if (missingDate(to))
            to = storedLast;
    }
    if (from.IsValid() && to.IsValid() && from > to) {
        app.AdvanceTaskProgress(parentTask, 1);
        return false;
    }
    foundation::TaskScope task(withoutProgress ? 0 : app.AddSeriesTask(parentTask, kTaskDeletingBars, dataId, 1, {}));
    if (!withoutProgress && !parentTask)
        app.DisableTaskCancel(task);
    const bool result = foundation::GuardedOr(false, [&] {
        CUDBSeriesSet values(this, dataId, 0);
        return values.DeleteDateRange(from, to, task);
    });
    if (task)
        task.Complete(!result);
    else
        app.AdvanceTaskProgress(parentTask, 1);
    // A refused removal changed no bar: the writes after it would only wait out the patience
    // again, each in turn, on the same hold.
    if (!result)
        return false;
    MarkFieldsForChangedData(dataId, from, to, kRequestValuesDeleted);
    UpdateSeriesDateRange(dataId, 0);
    return result;
}

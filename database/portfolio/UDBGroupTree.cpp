/*
 * Offers group, signal-column and field operations as free functions over a portfolio database
 * that the caller passes in. Most of them hand the call straight to the database object; the rest
 * work on the rows themselves, mapping a field's inputs into a group, storing a signal field,
 * clearing a field's function state and looking for fields that still need others. No state is
 * kept between calls. The row queries run in guards, so a failure there ends as false or as no
 * change instead of reaching the caller.
 */
#include "database/portfolio/UDBGroupTree.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/GlobalLocks.h"
#include "foundation/time/PeriodArithmetic.h"

#include <algorithm>

using foundation::DateTime;
using foundation::DbValue;

namespace database::grouptree {

namespace {

} // namespace

short GroupFlags(CUDBDatabase& db, long groupId)
{
    return db.GetGroupFlags(groupId);
}

bool IsFieldInGroupDisplay(CUDBDatabase& db, long groupId, long fieldId, bool includeAncestors)
{
    return db.IsFieldInGroupDisplay(groupId, fieldId, includeAncestors);
}

long CreateGroupField(CUDBDatabase& db, long groupId, const std::string& name, int flags, const CUDBFieldTypeInfo& info)
{
    // The database object works on a copy, so the caller's const descriptor stays as it was.
    CUDBFieldTypeInfo descriptor = info;
    return db.CreateGroupField(groupId, name, flags, descriptor);
}

bool GroupHasFieldInstance(CUDBDatabase& db, long groupId, const std::string& name)
{
    return db.GroupHasFieldInstance(groupId, name);
}

bool FieldInputIdsInGroup(CUDBDatabase& db, long fieldId, long groupId, std::vector<long>& list)
{
    if (fieldId < 1)
        return false;
    // Ids are appended to list, which is not cleared first, and repeated inputs stay repeated.
    // After a false result list may already hold some of the inputs, so its content counts only
    // with true. A field without input rows gives true and adds nothing.
    return foundation::GuardedOr(false, [&] {
        CUDBFieldInputsSet set(&db);
        set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            const long input = set.m_inputFieldID;
            if (input == 0)
                continue;
            if (input < 0) {
                list.push_back(input);
                continue;
            }
            long inputGroup = 0;
            const std::string name = db.GetFieldName(input, nullptr, &inputGroup);
            // An input that already belongs to the group stands for itself; any other is looked up
            // by its name. For group 7 and inputs 0, -3, 120 (in group 7) and 45 (elsewhere), list
            // gets -3, 120 and the id of group 7's field named like 45.
            const long mapped = inputGroup == groupId ? input : db.FindGroupFieldId(groupId, name);
            if (mapped == 0)
                return false;
            list.push_back(mapped);
        }
        return true;
    });
}

void FlagSeriesForGroupUpdate(CUDBDatabase& db, long dataId)
{
    db.FlagSeriesForGroupUpdate(dataId);
}

void UpdateGroupDateRange(CUDBDatabase& db, long groupId)
{
    // The membership and deletion callers send their own change notices.
    db.UpdateGroupDateRange(groupId, 0, 0, true, DateTime(0.0));
}

void SetSeriesSignalField(CUDBDatabase& db, int which, long dataId, long fieldId)
{
    if (dataId < 1 || which < 10 || which > 12)
        return;
    foundation::Guarded([&] {
        CUDBDataSet set(&db);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open();
        if (set.IsEOF())
            return;
        // The reference is bound to the record set's own member, so assigning to it after Edit
        // changes the value that Update writes.
        std::int32_t& column =
            which == 10 ? set.m_signalPrimary : (which == 11 ? set.m_signalSecondary : set.m_signalService);
        // An unchanged value causes no write to the row.
        if (column == fieldId)
            return;
        set.Edit();
        column = fieldId;
        set.Update();
    });
}

void AddFieldUpdate(CUDBDatabase& db, long fieldId, std::uint32_t bits, int action)
{
    db.AddFieldUpdate(fieldId, static_cast<long>(bits), action, false);
}

void ClearFieldFunctionState(CUDBDatabase& db, long fieldId, bool deleteNetworkFile)
{
    if (fieldId < 1)
        return;
    // The function-state lock before the network-files lock, in their order.
    auto& app = foundation::App();
    // The result is remembered so that only a lock obtained here is released at the end.
    const bool stateLocked = app.AcquireGlobalLock(kLockFunctionState);
    db.DeleteWhere(tables::kFieldFunctionState, "[Field ID]", DbValue(fieldId));
    // The state file is touched only while the network-files lock is held; when that lock is not
    // obtained, the file stays although the rows are gone. This inner lock is released before the
    // outer one.
    if (deleteNetworkFile && app.AcquireGlobalLock(kLockNetworkFiles)) {
        app.DeleteFileIfExists(CUDBDatabase::GetNetworkFileName(fieldId, true));
        app.ReleaseGlobalLock(kLockNetworkFiles);
    }
    if (stateLocked)
        app.ReleaseGlobalLock(kLockFunctionState);
}

void DeleteFieldDependencies(CUDBDatabase& db, long fieldId)
{
    db.DeleteFieldDependencies(fieldId);
}

bool HasDependants(CUDBDatabase& db, const std::vector<long>& fields, const std::vector<long>& exclude)
{
    constexpr long kEveryReference = 0x7FFF;
    constexpr long kEveryDependency = 0xFFFF;
    // A user that is itself pending deletion needs nothing any more.
    auto needs = [&](long user) { return !ContainsId(exclude, user) && db.FieldExists(user, true); };
    // One remaining user of one field is enough. With fields and exclude both {10, 11}, field 11
    // reading 10 does not count, but an existing field 12 reading 10 gives true. Ids below 1 are
    // constants or pseudo-fields and are passed over.
    for (long field : fields) {
        if (field < 1)
            continue;
        // A scan that fails counts as finding no user, and the dependency rows below are still
        // consulted for the same field.
        const bool needed = foundation::GuardedOr(false, [&] {
            CUDBFieldInputsSet set(&db);
            set.SetFilterId(CUDBFieldInputsTable::kInputFieldID, field);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if (needs(set.m_primaryOutputFieldID))
                    return true;
            return false;
        });
        if (needed)
            return true;
        // Requirements recorded only as dependency rows (a group definition's input resolved in a
        // series, a trading style's price field) keep the field too.
        CIDList users;
        db.CollectDependentFields(field, users, kEveryReference, kEveryDependency, &exclude);
        if (!users.empty())
            return true;
    }
    return false;
}

} // namespace database::grouptree

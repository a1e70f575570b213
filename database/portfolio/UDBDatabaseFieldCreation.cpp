// The one place where a field row of a series or a group comes into being, and the sharing of
// fields with the groups above them (placeholders, name clashes).

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"

using foundation::App;
using foundation::DateTime;

namespace {

// Passed as both ends where a date range is asked for but the new field has none to give.
const DateTime kZeroDate(0.0);

// A field of a multi-output definition whose primary output has no same-named field here.
constexpr std::int32_t kNoPrimaryOutput = -1;

// The group's sort bit that travels with its sort field.
constexpr short kGroupFlagSortWithField = 0x10;

// A descriptor with this origin bit only looks a field up: nothing is created, shared or queued.
constexpr std::uint32_t kOriginLookUpOnly = kOriginHeldBack;

} // namespace

// ---- creating and sharing fields ----

long CUDBDatabase::FindOrCreateSeriesField(long dataId, const std::string& name, int creationFlags,
                                           CUDBFieldTypeInfo& info)
{
    return FindOrCreateField(dataId, false, name, creationFlags, info);
}

// Takes the same path as a series field with the owner read as a group. ShareFieldWithGroups calls
// this for each level, and the call may lead back to it for the level above.
long CUDBDatabase::CreateGroupField(long groupId, const std::string& name, int creationFlags, CUDBFieldTypeInfo& info)
{
    return FindOrCreateField(groupId, true, name, creationFlags, info);
}

// Looks the field up by name and owner and returns its id, or 0 if there is none and none was
// made. The info works both ways: it describes the row to create, and it is overwritten with the
// stored type if the row exists. After the row is settled, sharing with the groups and queueing
// follow outside the guarded block.
long CUDBDatabase::FindOrCreateField(long ownerId, bool group, const std::string& name, int creationFlags,
                                     CUDBFieldTypeInfo& info)
{
    if (ownerId < 1 || name.empty())
        return 0;
    // Clearing all the flags also switches off the sharing at the end, which would otherwise run
    // for kShareAlways even on a field that was merely found.
    if (info.originFlags & kOriginLookUpOnly)
        creationFlags = 0;
    const bool create = (creationFlags & kCreateField) != 0;
    const char* ownerColumn = group ? CUDBFieldsTable::kGroupID : CUDBFieldsTable::kDataID;
    auto& app = App();

    long result = 0;
    // Set if no live row was found, whether or not one is then created. A revived row does not
    // count as missing.
    bool missing = false;
    bool markedAdded = false;
    bool unlinked = false;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterTextAndId(CUDBFieldsTable::kName, name, ownerColumn, ownerId);
        set.Open(kFirstRowEditable);
        // A row pending deletion is revived only if creation is asked for. Without that it is
        // treated as absent, and the result stays 0.
        if (!set.IsEOF() && set.m_pendingUpdateType == kPendingDelete && create) {
            // Revival keeps the field's id, so whatever still names it finds it again.
            set.Edit();
            set.m_pendingUpdateType = kPendingNone;
            set.m_pendingUpdateName.clear();
            set.Update();
        }
        if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
            result = set.m_fieldID;
            // If the row follows definition 12 and the new one is 15, the row gets 0 and counts as
            // unlinked. If it already holds 0 it stays 0 and unlinked stays false, so the sharing
            // does not climb again for this reason.
            if (group && create && !(set.m_originFlags & kOriginHasInputs) &&
                set.m_definitionFieldID != info.definitionFieldID) {
                // A group field without a definition of its own no longer follows another one.
                unlinked = set.m_definitionFieldID != 0;
                set.Edit();
                set.m_definitionFieldID = 0;
                set.Update();
            }
            // Read after the unlinking, so the caller sees the definition the row has now.
            set.GetTypeInfo(info);
            return;
        }
        missing = true;
        if (!create || !set.IsEOF())
            return;

        set.AddNew();
        // Exactly one owner column is nonzero. Other code tells series fields from group fields by
        // this.
        if (group) {
            set.m_groupID = ownerId;
            set.m_dataID = 0;
        } else {
            set.m_dataID = ownerId;
            set.m_groupID = 0;
        }
        set.m_name = name;
        set.SetTypeInfo(info, true);
        const std::uint32_t origin = info.originFlags;
        // Raw and fixed fields have nothing to calculate, so neither a processing mark nor a queue
        // entry is made for them.
        const bool computed = !(origin & (kOriginRawData | kOriginFixed));
        if (!group) {
            if ((creationFlags & kCreateAndAnnounce) && !(origin & kOriginFixed)) {
                set.MarkAdded();
                markedAdded = true;
            }
            if (computed) {
                // A prediction with its own inputs is optimised and one without them is trained.
                // Any other field with its own inputs gets postprocessing, and the rest are marked
                // for recalculation.
                if (origin & kOriginPrediction)
                    set.RaiseProcessingType((origin & kOriginOwnInputs) ? kProcessOptimize : kProcessTrain);
                else if (origin & kOriginOwnInputs)
                    set.RaiseProcessingType(kProcessPostprocess);
                else
                    set.MarkForRecalculation(true, kZeroDate, kZeroDate, false);
            }
        }
        if (!(origin & (kOriginRawData | kOriginPrimaryOutput))) {
            // An output of a multi-output definition names the primary output of its own place.
            std::int32_t primary = 0;
            // The primary stays 0 if there is no definition, if its row is gone or pending
            // deletion, or if that row names none. All these cases store kNoPrimaryOutput.
            if (info.definitionFieldID > 0) {
                CUDBFieldsSet definition(this);
                definition.SetFilterId(CUDBFieldsTable::kFieldID, info.definitionFieldID);
                definition.Open(kFirstRowReadOnly);
                if (!definition.IsEOF() && definition.m_pendingUpdateType != kPendingDelete)
                    primary = definition.m_primaryOutputFieldID;
            }
            if (primary == 0) {
                set.m_primaryOutputFieldID = kNoPrimaryOutput;
            } else {
                CUDBFieldsSet primaryRow(this);
                primaryRow.SetFilterId(CUDBFieldsTable::kFieldID, primary);
                primaryRow.Open(kFirstRowReadOnly);
                if (!primaryRow.IsEOF() && primaryRow.m_pendingUpdateType != kPendingDelete) {
                    // The definition's primary belongs to another owner, so it is translated by
                    // name. If the definition points to field 38 and this owner has a field of the
                    // same name with id 91, 91 is stored; without such a field it is
                    // kNoPrimaryOutput.
                    const long mapped = group ? FindGroupFieldId(ownerId, primaryRow.m_name)
                                              : FindSeriesFieldId(ownerId, primaryRow.m_name, true);
                    set.m_primaryOutputFieldID = mapped != 0 ? static_cast<std::int32_t>(mapped) : kNoPrimaryOutput;
                } else {
                    // With the primary's row gone there is no name to translate, so the id is kept
                    // as it was.
                    set.m_primaryOutputFieldID = primary;
                }
            }
        }
        set.Update();
        set.Close();

        // The new id is learned by reading the row back by name and owner, so the first set must
        // be written and closed before this.
        CUDBFieldsSet written(this);
        written.SetFilterTextAndId(CUDBFieldsTable::kName, name, ownerColumn, ownerId);
        written.Open(kFirstRowReadOnly);
        if (written.IsEOF())
            return;
        result = written.m_fieldID;
        AnnounceField({result, kChangeFieldAdded, kZeroDate, kZeroDate, 0});
        // Queueing needs the id of the stored row. Group fields are left out, as they hold no data
        // to process.
        if (!group && computed) {
            if (origin & kOriginAlert)
                AddFieldUpdate(result, kPriorityOwn4, kPrioritySet, false);
            written.QueueProcessing(false);
        }
    });

    // A placeholder that stopped following one definition stands for several now, and so do the
    // same-named placeholders above it, which followed the same one: the sharing carries that up.
    if (result != 0 &&
        (((creationFlags & kCreateAndAnnounce) && missing) || (creationFlags & kShareAlways) || unlinked))
        ShareFieldWithGroups(result, missing);
    // Done after the sharing, so the placeholders in the groups exist before the field is queued.
    if (markedAdded && result != 0)
        app.QueueFieldUpdate(result);
    return result;
}

// Gives the groups above a field a placeholder of the same name. A series field goes to the groups
// the series is in, a group field to its parent. Creating a missing placeholder calls this method
// again for that group, so the sharing climbs until there is no parent or a level has the field
// already and needed no unlinking.
void CUDBDatabase::ShareFieldWithGroups(long fieldId, bool makeSignal)
{
    if (fieldId < 1)
        return;
    CUDBFieldTypeInfo info;
    long dataId = 0, groupId = 0;
    const std::string name = GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true);
    if (name.empty())
        return;
    CUDBFieldTypeInfo placeholder = info;
    // The copy in the group has no inputs of its own; it only stands for the fields below it.
    placeholder.originFlags = (info.originFlags & ~static_cast<std::uint32_t>(kOriginHasInputs)) | kOriginPlaceholder;
    const int flags = kCreateField | kCreateAndAnnounce;

    if (dataId > 0) {
        CIDList groups;
        GetSeriesGroupIds(dataId, groups, false);
        for (long group : groups) {
            // A fresh copy for each group, because CreateGroupField may overwrite the info it is
            // given with what it finds stored.
            CUDBFieldTypeInfo copy = placeholder;
            CreateGroupField(group, name, flags, copy);
        }
        // A new signal field becomes the primary signal of its series if the series has none yet;
        // an existing choice is kept. Optimal signals are not chosen this way.
        if (makeSignal && info.type == kFieldTypeSignal && !(info.originFlags & kOriginOptimalSignal)) {
            foundation::Guarded([&] {
                CUDBDataSet data(this);
                data.SetFilterId(CUDBDataSet::kDataId, dataId);
                data.Open(kFirstRowEditable);
                if (data.IsEOF() || data.m_signalPrimary != 0)
                    return;
                data.Edit();
                data.m_signalPrimary = fieldId;
                data.Update();
            });
        }
        return;
    }

    const long parent = GetParentGroupId(groupId);
    if (parent < 1)
        return;
    CUDBFieldTypeInfo copy = placeholder;
    const long parentField = CreateGroupField(parent, name, flags, copy);
    if (parentField == 0)
        return;
    foundation::Guarded([&] {
        // The inner block closes the parent's recordset before the group's own row is opened for
        // editing; only the flags are carried over.
        short parentFlags = 0;
        {
            CUDBGroupsSet parentRow(this);
            parentRow.SetFilterId(CUDBGroupsTable::kGroupID, parent);
            parentRow.Open(kFirstRowReadOnly);
            // The sort is taken over only if the parent sorts by this very field.
            if (parentRow.IsEOF() || parentRow.m_sortFieldID != parentField)
                return;
            parentFlags = parentRow.m_flags;
        }
        CUDBGroupsSet own(this);
        own.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        own.Open(kFirstRowEditable);
        // A group whose own sort field still exists keeps it.
        if (own.IsEOF() || FieldExists(own.m_sortFieldID, true))
            return;
        own.Edit();
        // Each group has its own row for the name, so the group's field id is looked up instead of
        // using the parent's.
        own.m_sortFieldID = static_cast<std::int32_t>(FindGroupFieldId(groupId, name));
        // Replaces one bit and keeps the others: own flags 0x13 with parent flags 0x08 give 0x03,
        // and with parent flags 0x18 they give 0x13 again.
        own.m_flags =
            static_cast<short>((own.m_flags & ~kGroupFlagSortWithField) | (parentFlags & kGroupFlagSortWithField));
        own.Update();
    });
}

// Gathers the group fields that would collide by name if the series or group were placed under the
// target group. True means the list is empty at the end or the target is already above it. False
// also stands for unusable ids and for a service group that is not allowed, so an empty list with
// false is a refusal, not a clash.
bool CUDBDatabase::FindGroupFieldNameClashes(long dataId, long groupId, long targetGroupId, CIDList& clashes,
                                             bool allowFlaggedGroup)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0) || targetGroupId < 1)
        return false;
    if (dataId == 0 && !allowFlaggedGroup && (GetGroupFlags(groupId) & CUDBGroupsSet::kFlagServiceGroup))
        return false;

    CIDList current;
    if (dataId != 0)
        GetSeriesGroupIds(dataId, current, true);
    else
        AddAncestorGroupIds(groupId, current);
    // Already below the target, so the move would bring in no level whose names have not been
    // shared.
    if (ContainsId(current, targetGroupId))
        return true;

    std::vector<std::string> names;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(dataId != 0 ? CUDBFieldsTable::kDataID : CUDBFieldsTable::kGroupID,
                        dataId != 0 ? dataId : groupId);
        set.m_sort = "rowid";
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_pendingUpdateType == kPendingDelete)
                continue;
            // For a group only fields with inputs of their own can clash. Its placeholders are
            // covered by the member series visited further down.
            if (dataId == 0 && !(set.m_originFlags & kOriginHasInputs))
                continue;
            names.push_back(set.m_name);
        }
    });
    // The target and each of its ancestors, the walk ending at a loop of a damaged tree.
    CIDList levels;
    for (long level = targetGroupId; level >= 1 && !ContainsId(levels, level); level = GetParentGroupId(level)) {
        levels.push_back(level);
        for (const std::string& name : names) {
            const long groupField = FindGroupFieldId(level, name);
            if (groupField <= 0)
                continue;
            CUDBFieldTypeInfo info;
            GetFieldNameAndTypeInfo(groupField, info);
            // A placeholder above may stand for several fields of one name and is no clash; a
            // group field with its own inputs is one.
            if (info.originFlags & kOriginHasInputs)
                AddUniqueId(clashes, groupField);
        }
    }

    // Only direct members and direct children are taken here. Each child call does the same for
    // its own level, so the subtree is covered without visiting a series through several levels.
    if (dataId == 0) {
        CIDList series, children;
        GetGroupSeriesIds(groupId, series, false);
        GetChildGroupIds(groupId, children, false);
        for (long member : series)
            // The clashes are gathered into the list; the caller reads the list.
            (void)FindGroupFieldNameClashes(member, 0, targetGroupId, clashes, allowFlaggedGroup);
        // Passes true because the service group check is meant for the group the caller named, not
        // for the groups inside it.
        for (long child : children)
            (void)FindGroupFieldNameClashes(0, child, targetGroupId, clashes, true);
    }
    // The list is shared with the nested calls and may hold earlier finds, so a nested result
    // speaks for the whole list and not for that member.
    return clashes.empty();
}

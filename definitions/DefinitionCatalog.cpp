/*
 * Reads and changes definition groups and definitions through short-lived recordsets on one
 * borrowed database, copying rows into plain structs so that callers hold no open recordset. The
 * order numbers of a kind's groups tie several methods together: SaveGroup appends at the end,
 * MoveGroup swaps neighbours by one step and DeleteGroup closes the gap it makes. Changes that
 * take several statements run inside a savepoint. The name checks are separate calls: SaveGroup
 * itself does not refuse a name that is taken.
 */
#include "definitions/DefinitionCatalog.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "definitions/DefinitionKindNames.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

#include <algorithm>
#include <memory>

namespace definitions {

namespace {

GroupRow ToGroup(const CMDBFunctionGroupsSet& set)
{
    return {set.m_functionGroupId, set.m_name, set.GetDescriptionText(true), set.m_lock, set.m_order};
}

DefinitionRow ToDefinition(const CMDBFunctionDefsSet& set)
{
    return {set.m_functionDefId, set.m_functionGroupId,        set.m_type,  set.m_nameInSelection,
            set.m_nameInFormula, set.GetDescriptionText(true), set.m_notes, set.m_flags};
}

} // namespace

std::vector<GroupRow> DefinitionCatalog::Groups(short kind) const
{
    std::vector<GroupRow> groups;
    foundation::GuardedAll([&] {
        CMDBFunctionGroupsSet set(&m_database);
        set.SetFilterEquals(CMDBFunctionGroupsTable::kType, static_cast<int>(kind));
        set.SetSortOrder(CMDBFunctionGroupsTable::kOrder);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            groups.push_back(ToGroup(set));
    });
    return groups;
}

std::optional<GroupRow> DefinitionCatalog::Group(std::int32_t groupId) const
{
    std::optional<GroupRow> group;
    foundation::GuardedAll([&] {
        CMDBFunctionGroupsSet set(&m_database);
        set.SetFilterId(CMDBFunctionGroupsTable::kFunctionGroupId, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF()) {
            group = ToGroup(set);
            // Unlike in Groups(), the description here is the stored text, empty when nothing is
            // stored.
            group->description = set.m_description;
        }
    });
    return group;
}

std::vector<DefinitionRow> DefinitionCatalog::Definitions(short kind, std::int32_t groupId) const
{
    std::vector<DefinitionRow> rows;
    foundation::GuardedAll([&] {
        CMDBFunctionDefsSet set(&m_database);
        // Parts carry their owner's id as primary id, so asking for 0 keeps them out. A groupId of
        // 0 or less lists the kind across its groups.
        if (groupId > 0)
            set.SetFilterThreeTerms(CMDBFunctionDefsTable::kFunctionGroupId, groupId, CMDBFunctionDefsTable::kType,
                                    static_cast<int>(kind), CMDBFunctionDefsTable::kPrimaryFunctionDefId, 0);
        else
            set.SetFilterTwoIds(CMDBFunctionDefsTable::kType, kind, CMDBFunctionDefsTable::kPrimaryFunctionDefId, 0);
        set.SetSortOrder(CMDBFunctionDefsTable::kNameInSelection);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back(ToDefinition(set));
    });
    return rows;
}

std::optional<DefinitionRow> DefinitionCatalog::Definition(std::int32_t id) const
{
    std::optional<DefinitionRow> row;
    foundation::GuardedAll([&] {
        CMDBFunctionDefsSet set(&m_database);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, id);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            row = ToDefinition(set);
    });
    return row;
}

// Works in two passes: it first collects the definitions whose steps call id, then climbs from
// each to its topmost owner and adds that name. counter and names belong to the caller and keep
// growing over several calls, so one list can cover several ids.
int DefinitionCatalog::FindDefinitionUsers(std::int32_t id, std::int32_t excludedGroup, int& counter,
                                           std::string& names) const
{
    std::vector<std::int32_t> owners;
    foundation::GuardedAll([&] {
        CMDBFunctionStepsSet steps(&m_database);
        steps.SetFilterId(CMDBFunctionStepsTable::kPerformFunctionDefId, id);
        // Sorting by the calling definition puts its calls next to each other, so a comparison
        // with the last entry is enough to keep owners free of duplicates.
        steps.SetSortOrder(CMDBFunctionStepsTable::kFunctionDefId);
        steps.Open(kScan);
        for (; !steps.IsEOF(); steps.MoveNext())
            if (owners.empty() || owners.back() != steps.m_functionDefId)
                owners.push_back(steps.m_functionDefId);
    });
    std::int32_t previous = 0;
    for (const std::int32_t owner : owners) {
        if (counter >= kMaxListedNames)
            break;
        // A rule stands for the system or alert it belongs to; the walk up stops on a repeat.
        std::vector<std::int32_t> seen;
        std::int32_t current = owner;
        std::string name;
        while (true) {
            const auto row = Definition(current);
            // The excluded group is tested at each level of the climb: a row of that group, or a
            // missing row, ends the climb without a name. 0 excludes no group.
            if (!row || (excludedGroup != 0 && row->groupId == excludedGroup))
                break;
            // DefinitionRow does not carry the owner's id, so it takes a query of its own.
            const auto parent = [&] {
                std::int32_t p = 0;
                foundation::GuardedAll([&] {
                    CMDBFunctionDefsSet set(&m_database);
                    set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, current);
                    set.Open(kFirstRowReadOnly);
                    if (!set.IsEOF())
                        p = set.m_primaryFunctionDefId;
                });
                return p;
            }();
            if (parent == 0 || parent == current) {
                name = row->name;
                break;
            }
            seen.push_back(current);
            if (parent == previous || std::find(seen.begin(), seen.end(), parent) != seen.end())
                break;
            current = parent;
        }
        if (!name.empty()) {
            names += (counter > 0 ? ",\n\t" : "\n\t") + name;
            ++counter;
        }
        previous = current;
    }
    return counter;
}

// The outer words vary fastest: after "Even More Of My Functions" comes "My Other Functions". The
// -1 passed on stands for no exception, so each group with the name counts.
std::string DefinitionCatalog::ProposeGroupName(short kind) const
{
    for (const char* inner : {"My ", "My Other ", "My Additional "})
        for (const char* outer : {"", "More Of ", "Even More Of "}) {
            const std::string candidate = std::string(outer) + inner + KindName(kind).capital + "s";
            if (!IsGroupNameTaken(candidate, -1))
                return candidate;
        }
    return {};
}

// exceptId lets a group keep its own name while it is being edited.
bool DefinitionCatalog::IsGroupNameTaken(const std::string& name, std::int32_t exceptId) const
{
    bool taken = false;
    foundation::GuardedAll([&] {
        CMDBFunctionGroupsSet set(&m_database);
        set.SetFilterEquals(CMDBFunctionGroupsTable::kName, name);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_functionGroupId != exceptId)
                taken = true;
    });
    return taken;
}

// Edits the row with this id or, when there is none, adds one. Kind and order are set just for a
// new row, so saving an existing group leaves its place in the list alone.
std::int32_t DefinitionCatalog::SaveGroup(std::int32_t id, short kind, const std::string& name,
                                          const std::string& description, bool protect) const
{
    std::int32_t saved = 0;
    foundation::GuardedAll([&] {
        CMDBFunctionGroupsSet set(&m_database);
        set.SetFilterId(CMDBFunctionGroupsTable::kFunctionGroupId, id);
        set.Open(kFirstRowEditable);
        const bool isNew = set.EditOrAddNew();
        if (isNew) {
            set.m_type = kind;
            set.AssignNextOrder();
        }
        set.m_name = name;
        set.m_description = description;
        set.m_lock = protect ? kGroupProtected : 0;
        // Comes before saved is set, so a failed write still answers 0.
        set.Update();
        // The inserted row is the current one: its id, never a look-up by name.
        saved = isNew ? static_cast<std::int32_t>(
                            set.GetFieldVariantByName(CMDBFunctionGroupsTable::kFunctionGroupId).AsInt())
                      : id;
    });
    return saved;
}

// The swap relies on the orders of neighbours differing by exactly one. With orders 3 and 4,
// moving the second group up takes it from 4 to 3 and the other from 3 to 4.
bool DefinitionCatalog::MoveGroup(short kind, int index, bool up) const
{
    const auto groups = Groups(kind);
    const int other = up ? index - 1 : index + 1;
    // The first group has nothing above it and the last nothing below it; such a move answers
    // false and writes nothing.
    if (index < 0 || other < 0 || index >= static_cast<int>(groups.size()) || other >= static_cast<int>(groups.size()))
        return false;
    return foundation::GuardedAll([&] {
        CDaoSavepoint savepoint(m_database, "group_move");
        const short delta = up ? -1 : 1;
        m_database.Execute("UPDATE [Function Groups] SET [Order] = [Order] + ? WHERE [Function Group ID] = ?",
                           {static_cast<int>(delta), groups[index].id});
        m_database.Execute("UPDATE [Function Groups] SET [Order] = [Order] - ? WHERE [Function Group ID] = ?",
                           {static_cast<int>(delta), groups[other].id});
        // Reached only when both updates went through, since an exception leaves the block
        // earlier.
        savepoint.Finish(true);
    });
}

// The group is read first because its order is still needed once its row is gone. Definitions()
// leaves out parts, so the definitions it lists go through DeleteFunctionDef one by one, and a
// sweep over the same group and kind follows.
bool DefinitionCatalog::DeleteGroup(short kind, std::int32_t groupId) const
{
    const auto group = Group(groupId);
    if (!group)
        return false;
    return foundation::GuardedAll([&] {
        CDaoSavepoint savepoint(m_database, "group_delete");
        for (const auto& row : Definitions(kind, groupId))
            m_database.DeleteFunctionDef(row.id);
        m_database.Execute("DELETE FROM [Function Defs] WHERE [Function Group ID] = ? AND [Type] = ?",
                           {groupId, static_cast<int>(kind)});
        m_database.Execute("DELETE FROM [Function Groups] WHERE [Function Group ID] = ?",
                           std::vector<foundation::DbValue>{groupId});
        // Later groups of the kind move down by one: when order 2 of 1, 2, 3, 4 is deleted, the
        // rest become 1, 2, 3. MoveGroup depends on this.
        m_database.Execute("UPDATE [Function Groups] SET [Order] = [Order] - 1 WHERE [Type] = ? AND [Order] > ?",
                           {static_cast<int>(kind), static_cast<int>(group->order)});
        savepoint.Finish(true);
    });
}

// Changes the group id of this one row. An id without a row changes nothing and is not treated as
// an error.
bool DefinitionCatalog::MoveDefinitionToGroup(std::int32_t id, std::int32_t groupId) const
{
    return foundation::GuardedAll([&] {
        CMDBFunctionDefsSet set(&m_database);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, id);
        set.Open(kFirstRowEditable);
        if (set.IsEOF())
            return;
        set.Edit();
        set.m_functionGroupId = groupId;
        set.Update();
    });
}

// Walks the rows with this name until one is not exceptId, so a definition does not clash with
// itself. No sort order is set: with several matches, the one found depends on the order in which
// the rows arrive.
std::int32_t DefinitionCatalog::FindByName(const std::string& name, bool byFormula, std::int32_t exceptId) const
{
    std::int32_t found = 0;
    foundation::GuardedAll([&] {
        CMDBFunctionDefsSet set(&m_database);
        set.SetFilterEquals(byFormula ? CMDBFunctionDefsTable::kNameInFormula : CMDBFunctionDefsTable::kNameInSelection,
                            name);
        set.Open(kScan);
        for (; !set.IsEOF() && found == 0; set.MoveNext())
            if (set.m_functionDefId != exceptId)
                found = set.m_functionDefId;
    });
    return found;
}

} // namespace definitions

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMDBDatabase;

namespace definitions {

// One row of "Function Groups" as the dialogs show it.
struct GroupRow {
    std::int32_t id = 0;
    std::string name;
    std::string description; // generated when the stored one is empty
    short lock = 0;          // 0 open, 10 protected by the user, 20 built in
    short order = 0;
};

// One row of "Function Defs" as the dialogs show it.
struct DefinitionRow {
    std::int32_t id = 0;
    std::int32_t groupId = 0;
    short kind = 0;
    std::string name;        // name in selection
    std::string formulaName; // name in formula
    std::string description; // generated when the stored one is empty
    std::string notes;
    std::int32_t flags = 0;
};

// The definition groups and definitions of the function database as the browser, the group
// sheet and the name pages read and change them. Values are always bound; failures are reported
// and give the empty answer (or false).
class DefinitionCatalog {
public:
    // Group lock values.
    static constexpr short kGroupProtected = 10;
    static constexpr short kGroupBuiltIn = 20;
    // At most this many names are listed in a refusal.
    static constexpr int kMaxListedNames = 5;

    explicit DefinitionCatalog(CMDBDatabase& database) : m_database(database) {}

    // The groups of a kind by "[Order]".
    std::vector<GroupRow> Groups(short kind) const;
    std::optional<GroupRow> Group(std::int32_t groupId) const;
    // Definitions of a kind (of one group when groupId > 0) by name in selection; parts of
    // systems and alerts are never listed.
    std::vector<DefinitionRow> Definitions(short kind, std::int32_t groupId) const;
    std::optional<DefinitionRow> Definition(std::int32_t id) const;

    // Adds to names ("," from the second on, "\n\t" before each) the definitions whose formula
    // calls id, a rule standing for its system or alert, while counter is below five; those of
    // excludedGroup are not reported. Answers the counter.
    int FindDefinitionUsers(std::int32_t id, std::int32_t excludedGroup, int& counter, std::string& names) const;

    // The first free name of a new group: "My Functions", "More Of My Functions", ...; empty when
    // all nine are taken (by groups of any kind).
    std::string ProposeGroupName(short kind) const;
    // Another group (any kind) than exceptId bears this name.
    bool IsGroupNameTaken(const std::string& name, std::int32_t exceptId) const;
    // Writes a group (a new one for id 0, last of its kind); the id of its row, 0 on failure.
    std::int32_t SaveGroup(std::int32_t id, short kind, const std::string& name, const std::string& description,
                           bool protect) const;
    // Swaps the group at index (0-based, by order) with its neighbour above or below.
    bool MoveGroup(short kind, int index, bool up) const;
    // Deletes a group with every definition in it, and closes the gap in the order. One
    // savepoint: all or nothing.
    bool DeleteGroup(short kind, std::int32_t groupId) const;
    // Files a definition in another group.
    bool MoveDefinitionToGroup(std::int32_t id, std::int32_t groupId) const;

    // The first definition other than exceptId with this name in selection (or formula); 0 when none.
    std::int32_t FindByName(const std::string& name, bool byFormula, std::int32_t exceptId) const;

private:
    CMDBDatabase& m_database;
};

} // namespace definitions

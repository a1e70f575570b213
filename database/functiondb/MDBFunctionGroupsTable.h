#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The "Function Groups" table: the named groups in which definitions are filed, each for one
// definition kind and with its position among the groups of that kind.
class CMDBFunctionGroupsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionGroupId = "[Function Group ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kDescription = "[Description]";
    static constexpr const char* kLock = "[Lock]";
    static constexpr const char* kType = "[Type]";

    explicit CMDBFunctionGroupsTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Function Groups", with the group's lines of function files.
class CMDBFunctionGroupsSet : public CMDBRecordSet {
public:
    // "[Lock]" the reader gives a locked group.
    static constexpr short kLockedValue = 10;

    explicit CMDBFunctionGroupsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The description, or with generate a sentence made from the kind and name when it is empty.
    std::string GetDescriptionText(bool generate) const;
    // The group's block, its "GROUP: " line included, ending with an empty line.
    void WriteText(std::ostream& out) const;
    // The lines after the "GROUP: " line up to the block's empty line. A locked group keeps its
    // kind, description and lock unless overwrite is set (a new group is read with overwrite).
    void ReadText(std::istream& in, bool overwrite);
    // The next free "[Order]" among the groups of the row's kind. Throws on database errors.
    void AssignNextOrder();

    std::int32_t m_functionGroupId = 0;
    std::string m_name;
    short m_order;
    std::string m_description;
    short m_lock;
    short m_type;
};

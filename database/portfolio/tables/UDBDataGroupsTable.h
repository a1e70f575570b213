#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

// Memberships of data series in groups ("Data Groups"): one row per series and group, with the
// series' place in the group's last sort. A series is a member of a group at most once.
class CUDBDataGroupsTable : public CUDBTable {
public:
    explicit CUDBDataGroupsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Data Groups".
class CUDBDataGroupsSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kLastSortOrder = "[Last Sort Order]";

    explicit CUDBDataGroupsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    short m_lastSortOrder = 0;
};

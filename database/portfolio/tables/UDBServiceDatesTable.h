#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <cstdint>

// When the online solution service last served each data series or group, per service type
// ("Service Dates"); one row per series, group and type.
class CUDBServiceDatesTable : public CUDBTable {
public:
    explicit CUDBServiceDatesTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Service Dates".
class CUDBServiceDatesSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kDateTime = "[Date Time]";

    explicit CUDBServiceDatesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_dataId = 0;  // 0 for a group's row
    std::int32_t m_groupId = 0; // 0 for a series' row
    short m_type = 0;
    foundation::DateTime m_dateTime;
};

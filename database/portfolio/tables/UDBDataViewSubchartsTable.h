#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

// The subcharts of a saved chart view ("Data View Subcharts"), one row per subchart in order,
// with its height and display flags.
class CUDBDataViewSubchartsTable : public CUDBTable {
public:
    explicit CUDBDataViewSubchartsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Data View Subcharts".
class CUDBDataViewSubchartsSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataViewId = "[Data View ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kHeight = "[Height]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBDataViewSubchartsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_dataViewId = 0;
    short m_order = 0;
    short m_height = 0;
    std::int32_t m_flags = 0;
};

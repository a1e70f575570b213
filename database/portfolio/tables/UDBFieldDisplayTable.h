#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Display": the fields a group shows as its display columns, in order, with a
// column width.
class CUDBFieldDisplayTable : public CUDBTable {
public:
    static constexpr const char* kGroupID = "[Group ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kWidth = "[Width]";

    explicit CUDBFieldDisplayTable(CUDBDatabase* database);

    void CreateFields() override;
};

// The record set of "Field Display".
class CUDBFieldDisplaySet : public CUDBRecordSet {
public:
    explicit CUDBFieldDisplaySet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_groupID;
    short m_order;
    std::int32_t m_fieldID;
    short m_width; // -1: the default width
};

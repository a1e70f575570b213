#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field OptimizationRange": the date range of each data subset of a field.
class CUDBFieldOptimizationRangeTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kSubset = "[Subset]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";

    explicit CUDBFieldOptimizationRangeTable(CUDBDatabase* database);

    void CreateFields() override;
};

// The record set of "Field OptimizationRange".
class CUDBFieldOptimizationRangeSet : public CUDBRecordSet {
public:
    explicit CUDBFieldOptimizationRangeSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_fieldID;
    short m_subset; // the subsets of "Field Analysis"
    foundation::DateTime m_start;
    foundation::DateTime m_end;
};

#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The "Solution Info" table: for each quantiset definition, the ticker and periodicity of the
// data series it was made from.
class CMDBSolutionInfoTable : public CMDBTable {
public:
    static constexpr const char* kFunctionDefId = "[Function Def ID]";
    static constexpr const char* kSourceTicker = "[Source Ticker]";
    static constexpr const char* kSourcePeriodicity = "[Source Periodicity]";

    explicit CMDBSolutionInfoTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Solution Info".
class CMDBSolutionInfoSet : public CMDBRecordSet {
public:
    explicit CMDBSolutionInfoSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_functionDefId;
    std::string m_sourceTicker;
    std::int32_t m_sourcePeriodicity;
};

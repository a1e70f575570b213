#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Correlation Fields": the fields taking part in a correlation analysis, one row
// per analysis field and compared field, with the compared field's role.
class CUDBFieldCorrelationFieldsTable : public CUDBTable {
public:
    static constexpr const char* kDefFieldID = "[Def Field ID]";
    static constexpr const char* kCorrFieldID = "[Corr Field ID]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBFieldCorrelationFieldsTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Correlation Fields".
class CUDBFieldCorrelationFieldsSet : public CUDBRecordSet {
public:
    explicit CUDBFieldCorrelationFieldsSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_defFieldID;  // the correlation-analysis field
    std::int32_t m_corrFieldID; // a field it compares
    unsigned short m_flags;

protected:
    std::vector<long> ReferencedFieldIds() const override { return {m_defFieldID, m_corrFieldID}; }
};

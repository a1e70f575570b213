#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

// Results of correlation analyses ("Field Correlation Data"): per defining analysis field, each
// pair of correlated fields with the lead at which they were compared, the sample count and the
// correlation found. A defining field has many rows per field.
class CUDBFieldCorrelationDataTable : public CUDBTable {
public:
    explicit CUDBFieldCorrelationDataTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Field Correlation Data".
class CUDBFieldCorrelationDataSet : public CUDBRecordSet {
public:
    static constexpr const char* kDefFieldId = "[Def Field ID]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kCorrFieldId = "[Corr Field ID]";
    static constexpr const char* kLead = "[Lead]";
    static constexpr const char* kCount = "[Count]";
    static constexpr const char* kCorrelation = "[Correlation]";
    static constexpr const char* kFlags = "[Flags]";

    // "[Flags]" of a new row.
    static constexpr short kFlagNew = 2;

    explicit CUDBFieldCorrelationDataSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_defFieldId = 0;
    std::int32_t m_fieldId = 0;
    std::int32_t m_corrFieldId = 0;
    short m_lead = 0;
    std::int32_t m_count = 0;
    double m_correlation = 0.0;
    short m_flags = kFlagNew;
};

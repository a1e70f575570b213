#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Correlation": the settings of a correlation-analysis field, one row per field:
// the dates analysed, option flags, the range of leads to try, the samples taken in advance and
// the share of the range used.
class CUDBFieldCorrelationTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kMinimumLead = "[Minimum Lead]";
    static constexpr const char* kLead = "[Lead]";
    static constexpr const char* kSamplesInAdvance = "[Samples In Advance]";
    static constexpr const char* kPercentOfRange = "[Percent Of Range]";

    explicit CUDBFieldCorrelationTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Correlation".
class CUDBFieldCorrelationSet : public CUDBRecordSet {
public:
    // The analysis runs only while this flag is set.
    static constexpr unsigned short kFlagEnabled = 0x1000;

    explicit CUDBFieldCorrelationSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_fieldID;
    foundation::DateTime m_start;
    foundation::DateTime m_end;
    unsigned short m_flags;
    short m_minimumLead;
    short m_lead;
    short m_samplesInAdvance;
    short m_percentOfRange; // 1 to 100
};

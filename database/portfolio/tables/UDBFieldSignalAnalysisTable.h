#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Signal Analysis": the summary of the last signal analysis of a signal field,
// one row per field.
class CUDBFieldSigAnalTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kAnnualTrades = "[Annual Trades]";
    static constexpr const char* kAnnualGain = "[Annual Gain]";
    static constexpr const char* kPercentGain = "[Percent Gain]";
    static constexpr const char* kPercentWins = "[Percent Wins]";
    static constexpr const char* kNumberOfTrades = "[Number Of Trades]";

    explicit CUDBFieldSigAnalTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Signal Analysis".
class CUDBFieldSigAnalSet : public CUDBRecordSet {
public:
    explicit CUDBFieldSigAnalSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_fieldID;
    double m_annualTrades;
    double m_annualGain;
    double m_percentGain;
    double m_percentWins;
    std::int32_t m_numberOfTrades;
};

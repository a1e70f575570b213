#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBTradingFitnessData;

// "Trading Fitness": the fitness terms of the trading styles, one row per style and term.
class CUDBTradingFitnessTable : public CUDBTable {
public:
    explicit CUDBTradingFitnessTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The rows of "Trading Fitness".
class CUDBTradingFitnessSet : public CUDBRecordSet {
public:
    static constexpr const char* kTradingStyleId = "[Trading Style ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kThreshold = "[Threshold]";
    static constexpr const char* kWeight = "[Weight]";

    explicit CUDBTradingFitnessSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Term, threshold and weight of the current row from the entry.
    void StoreData(const CUDBTradingFitnessData& entry);

    std::int32_t m_tradingStyleId;
    short m_type;
    double m_threshold;
    short m_weight;
};

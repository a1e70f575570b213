#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDataTradingData;

// The trading data of data series and fields ("Data Trading"): a row belongs to a series
// ("[Field ID]" 0) or to one field ("[Data ID]" 0). No key and no index.
class CUDBDataTradingTable : public CUDBTable {
public:
    explicit CUDBDataTradingTable(CKDBDatabase* database);

    void CreateFields() override;
};

// Rows of "Data Trading".
class CUDBDataTradingSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kMarketType = "[Market Type]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kMinPriceMovement = "[Min Price Movement]";
    static constexpr const char* kMinPriceEquivalent = "[Min Price Equivalent]";
    static constexpr const char* kBidAskSpread = "[Bid Ask Spread]";
    static constexpr const char* kMarginInitial = "[Margin Initial]";
    static constexpr const char* kMarginMaint = "[Margin Maint]";

    explicit CUDBDataTradingSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The record's market (an unset market is stored as Stock/ETF), flags and figures into the
    // current row's members; the ids are the caller's.
    void StoreData(const CUDBDataTradingData& data);

    std::int32_t m_dataId = 0;
    std::int32_t m_fieldId = 0;
    short m_marketType = 0;
    std::int32_t m_flags = 0;
    double m_minPriceMovement = 0.0;
    double m_minPriceEquivalent = 0.0;
    double m_bidAskSpread = 0.0;
    double m_marginInitial = 0.0;
    double m_marginMaint = 0.0;
};

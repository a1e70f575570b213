#pragma once

#include "database/common/MarketType.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class CUDBDataTradingSet;

// The trading data of a data series or a field: its market and the figures trade simulation
// needs for FOREX (pip size, spread) and futures (tick size and value, margins). A plain value
// record, stored in "Data Trading", embedded in every trading style and written into the field
// definition text. Missing figures hold the missing value.
class CUDBDataTradingData {
public:
    // Keywords of the field definition text lines.
    static constexpr const char* kMarketKeyword = " DT_MARKET: ";
    static constexpr const char* kFlagsKeyword = " DT_FLAGS: ";
    static constexpr const char* kMinMoveKeyword = " DT_MINMOVE: ";
    static constexpr const char* kMinEquivKeyword = " DT_MINEQUIV: ";
    static constexpr const char* kBidAskKeyword = " DT_BIDASK: ";
    static constexpr const char* kMarginInitKeyword = " DT_MARGIN_INIT: ";
    static constexpr const char* kMarginMaintKeyword = " DT_MARGIN_MAINT: ";

    CUDBDataTradingData() { Clear(); }

    void Clear();
    void CopyFrom(const CUDBDataTradingData& other) { *this = other; }
    // Every member equal, the doubles compared exactly.
    bool IsEqual(const CUDBDataTradingData& other) const;
    // Equal in what matters for the market: the futures figures for futures, flags, pip size,
    // spread and half pips for FOREX; any two records of other markets match.
    bool MatchesForMarketType(const CUDBDataTradingData& other) const;
    // Whether the figures the market needs are present (neither 0 nor missing); a record of
    // another market is complete once its market is set.
    bool IsComplete() const;
    // The differences from another record in words, for messages; empty when they match.
    std::string Describe(const CUDBDataTradingData& other) const;

    // The current row's market, flags and figures; half pips become false.
    void LoadFromSet(const CUDBDataTradingSet& set);

    // The lines of the field definition text that this market needs, then an empty line.
    void WriteText(std::ostream& out) const;
    // Takes one line of that text (its line end optional): false when the keyword is not one of
    // the record's (the record is then unchanged).
    bool ReadTextLine(std::string_view line);

    std::int16_t m_marketType = kMarketUnknown;
    std::int32_t m_flags = 0;
    double m_minPriceMovement = 0.0;
    double m_minPriceEquivalent = 0.0;
    double m_bidAskSpread = 0.0;
    double m_marginInitial = 0.0;
    double m_marginMaint = 0.0;
    bool m_halfPips = false;
};

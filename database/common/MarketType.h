#pragma once

#include <array>
#include <cstdint>

// The market a data series, field or trading style trades in; decides which trading figures
// apply (tick size and margins for futures, pip size and spread for FOREX).
enum MarketType : std::int16_t {
    kMarketUnknown = 0,
    kMarketStockEtf = 1,
    kMarketMutualFund = 2,
    kMarketIndexData = 3,
    kMarketForexSpot = 4,
    kMarketFutures = 5,
};
inline constexpr MarketType kHighestMarketType = kMarketFutures;

inline constexpr std::array<const char*, 6> kMarketTypeNames = {"Unknown",    "Stock/ETF",  "Mutual Fund",
                                                                "Index Data", "FOREX Spot", "Futures"};

// The display name of a market type; "Unknown" for a code outside the table.
inline const char* MarketTypeName(int marketType)
{
    return marketType >= 0 && marketType < static_cast<int>(kMarketTypeNames.size()) ? kMarketTypeNames[marketType]
                                                                                     : kMarketTypeNames[0];
}

// Month codes of futures contract symbols: 0 "?", 1 to 12 January to December, 13 "A".
inline constexpr std::array<const char*, 14> kFuturesMonthCodes = {"?", "F", "G", "H", "J", "K", "M",
                                                                   "N", "Q", "U", "V", "X", "Z", "A"};

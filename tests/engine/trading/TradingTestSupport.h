#pragma once

#include "engine/functions/FunctionStateStore.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/numeric/MissingValue.h"

#include <cstdint>
#include <vector>

namespace trading_test {

constexpr double kMissing = foundation::kMissingValue;

// Saved state rows kept in memory, read back from the first.
class MemoryStore : public engine::FunctionStateStore {
public:
    bool WriteValue(std::int32_t, std::int32_t, double value, bool) override
    {
        m_values.push_back(value);
        return true;
    }
    double ReadValue(bool& ok) override
    {
        if (m_position >= m_values.size()) {
            ok = false;
            return kMissing;
        }
        return m_values[m_position++];
    }
    std::vector<double> m_values;
    std::size_t m_position = 0;
};

// One daily bar: the signal and its open, high, low and close.
struct Bar {
    double signal;
    double open, high, low, close;
};

// The bars as the simulator reads them with the default trading fields: the order price of a bar
// is the next bar's open; limits, trailing stops and equity are based on the close.
inline CSignalAnalysisTradingValuesList MakeValues(const std::vector<Bar>& bars, double firstDay = 43831.0,
                                                   double step = 1.0)
{
    CSignalAnalysisTradingValuesList values;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        CSignalAnalysisTradingValues v;
        v.m_barNumber = static_cast<std::int32_t>(i + 1);
        v.m_date = foundation::DateTime(firstDay + step * static_cast<double>(i));
        v.m_signal = bars[i].signal;
        v.m_tradingValue = i + 1 < bars.size() ? bars[i + 1].open : kMissing;
        v.m_limitBasis = v.m_trailBasis = v.m_equityBasis = bars[i].close;
        v.m_tradingHigh = bars[i].high;
        v.m_tradingLow = bars[i].low;
        v.m_tradingOpen = bars[i].open;
        values.push_back(v);
    }
    return values;
}

// Flat bars at a price with the given signals.
inline std::vector<Bar> FlatBars(const std::vector<double>& signals, double price = 100.0)
{
    std::vector<Bar> bars;
    for (double s : signals)
        bars.push_back({s, price, price, price, price});
    return bars;
}

// A stock style that trades 50 units in both directions, commission 10, no stops.
inline CUDBTradingStyleData StockStyle()
{
    CUDBTradingStyleData style;
    style.m_flags = kTradeLong | kTradeShort | kSizingFixedUnits;
    style.m_positionSize = 50.0;
    style.m_commissionMinimum = 10.0;
    style.m_dataTrading.m_marketType = kMarketStockEtf;
    return style;
}

inline CUDBTradingStyleData FuturesStyle()
{
    CUDBTradingStyleData style;
    style.SetDefaultsForMarketType(kMarketFutures);
    style.m_flags = (style.m_flags & ~(kTradeDirectionMask | kSizingMask)) | 3 | kSizingFixedLots;
    style.m_positionSize = 2.0;
    style.m_commissionMinimum = 5.0; // per lot
    style.m_dataTrading.m_marketType = kMarketFutures;
    style.m_dataTrading.m_minPriceMovement = 0.25;
    style.m_dataTrading.m_minPriceEquivalent = 12.5; // 50 per point
    style.m_dataTrading.m_marginInitial = 4000.0;
    style.m_dataTrading.m_marginMaint = 3000.0;
    return style;
}

inline CUDBTradingStyleData ForexStyle()
{
    CUDBTradingStyleData style;
    style.SetDefaultsForMarketType(kMarketForexSpot); // 100000 lots, 50 percent, no commission
    style.m_flags = (style.m_flags & ~kTradeDirectionMask) | 3;
    style.m_dataTrading.m_marketType = kMarketForexSpot;
    style.m_dataTrading.m_minPriceMovement = 0.0001;
    style.m_dataTrading.m_bidAskSpread = 2.0;
    return style;
}

// A daily simulator over the style that collects every statistic.
inline CTradeSimulator MakeSimulator(const CUDBTradingStyleData& style, std::uint16_t statistics = 0x17FF,
                                     std::uint32_t period = 0x20001)
{
    CTradeSimulator sim;
    sim.SetStyle(style);
    sim.SetRequiredStatistics(statistics);
    sim.SetDataPeriod(period);
    sim.ResetStatistics();
    return sim;
}

// Changes the style in force, as its owner would between runs.
template <typename Edit> void EditStyle(CTradeSimulator& sim, Edit edit)
{
    CUDBTradingStyleData style = sim.GetSettings().style;
    edit(style);
    sim.SetStyle(style);
}

// Sets figures by hand, as a run would have left them.
template <typename Edit> void EditResults(CTradeSimulator& sim, Edit edit)
{
    CTradeSimulator::Results results = sim.GetResults();
    edit(results);
    sim.SetResults(results);
}

// The number of the bar last stepped: the statistics' count of bars.
inline void SetBarNumber(CTradeSimulator& sim, std::int32_t number)
{
    CSignalAnalysisTradingValues bar = sim.GetBar();
    bar.m_barNumber = number;
    sim.SetBar(bar);
}

} // namespace trading_test

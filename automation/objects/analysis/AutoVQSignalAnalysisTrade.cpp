/*
 * Implements a trade view's getters, each reading one value of the trade record, and the
 * collection's search by date. The getters are written as one-line macro uses, so each comes down
 * to Get with a small function that picks the value from the record. MatchesFilter fetches the
 * record itself with Record, because it has to test for a missing one. FindByDate uses the public
 * date getters, so it sees the same dates as a client.
 */
#include "automation/objects/analysis/AutoVQSignalAnalysisTrade.h"

#include "engine/trading/TradeRecord.h"
#include "foundation/numeric/MissingValue.h"

#include <cmath>

namespace automation {

// Defines one getter that gives Get a lambda without captures, so the expression can use nothing
// but r and global names. A comma in the expression has to stand inside parentheses, or the
// preprocessor takes it for a further macro argument. Type must match the declaration in the
// header, or the definition fits no member.
#define ORVANTA_TRADE_GET(Name, Type, expression)                                                                      \
    HRESULT CAutoVQSignalAnalysisTrade::Name(Type& value) const                                                        \
    {                                                                                                                  \
        return Get(value, [](const CEquityByTradeData& r) { return expression; });                                     \
    }

// Some names differ from the field they read: get_MaxLoss takes m_minEquityGain, and
// get_MaxDropPercent hands out m_maxValueDropFraction without scaling it. get_Units drops the
// sign, so -200 units read as 200, but passes a missing value through unchanged.
ORVANTA_TRADE_GET(get_EndDrop, double, r.GetEndDrop())
ORVANTA_TRADE_GET(get_EquityChange, double, r.GetEquityChange())
ORVANTA_TRADE_GET(get_PriceChange, double, r.GetPriceChange())
ORVANTA_TRADE_GET(get_ValueChange, double, r.GetValueChange())
ORVANTA_TRADE_GET(get_EntryCommission, double, r.m_entryCommission)
ORVANTA_TRADE_GET(get_StartDate, double, r.m_entryDate.Value())
ORVANTA_TRADE_GET(get_InitialMarginLeft, double, r.m_initialMarginLeft)
ORVANTA_TRADE_GET(get_InitialMarginRequired, double, r.m_initialMarginRequirement)
ORVANTA_TRADE_GET(get_EntryPrice, double, r.m_entryPrice)
ORVANTA_TRADE_GET(get_EntrySignal, double, r.m_entrySignal)
ORVANTA_TRADE_GET(get_EndEquity, double, r.m_equityAfter)
ORVANTA_TRADE_GET(get_StartEquity, double, r.m_equityBefore)
ORVANTA_TRADE_GET(get_ExitCommission, double, r.m_exitCommission)
ORVANTA_TRADE_GET(get_EndDate, double, r.m_exitDate.Value())
ORVANTA_TRADE_GET(get_ExitPrice, double, r.m_exitPrice)
ORVANTA_TRADE_GET(get_ExitReason, long, r.m_exitType)
ORVANTA_TRADE_GET(get_ExitSignal, double, r.m_exitSignal)
ORVANTA_TRADE_GET(get_BarCount, long, r.m_bars)
ORVANTA_TRADE_GET(get_LimitMaxFraction, double, r.m_limitHeadroomFraction)
ORVANTA_TRADE_GET(get_LimitPrice, double, r.m_limitPrice)
ORVANTA_TRADE_GET(get_LimitMaxUnits, double, r.m_limitHeadroom)
ORVANTA_TRADE_GET(get_MaxDrop, double, r.m_maxEquityDrop)
ORVANTA_TRADE_GET(get_MaxGain, double, r.m_maxEquityGain)
ORVANTA_TRADE_GET(get_MaxLoss, double, r.m_minEquityGain)
ORVANTA_TRADE_GET(get_MaxDropPercent, double, r.m_maxValueDropFraction)
ORVANTA_TRADE_GET(get_MaxGainPercent, double, r.GetMaxGainPercent())
ORVANTA_TRADE_GET(get_MaxLossPercent, double, r.GetMaxLossPercent())
ORVANTA_TRADE_GET(get_MinMarginLeft, double, r.m_minMarginLeft)
ORVANTA_TRADE_GET(get_EndDropPercent, double, r.GetEndDropPercent())
ORVANTA_TRADE_GET(get_EquityChangePercent, double, r.GetEquityChangePercent())
ORVANTA_TRADE_GET(get_PriceChangePercent, double, r.GetPriceChangePercent())
ORVANTA_TRADE_GET(get_ValueChangePercent, double, r.GetValueChangePercent())
ORVANTA_TRADE_GET(get_PercentGain, double, r.GetPercentGain())
ORVANTA_TRADE_GET(get_Position, long, r.m_direction)
ORVANTA_TRADE_GET(get_EndValue, double, r.m_endValue)
ORVANTA_TRADE_GET(get_StartValue, double, r.m_startValue)
ORVANTA_TRADE_GET(get_Profit, double, r.m_profit)
ORVANTA_TRADE_GET(get_StopLength, long, r.m_stopLengthAllowed)
ORVANTA_TRADE_GET(get_LengthStopHeadroom, long, r.m_stopLengthHeadroom)
ORVANTA_TRADE_GET(get_HighProfitBars, long, r.m_highProfitBars)
ORVANTA_TRADE_GET(get_MinTrailBars, long, r.m_minTrailBars)
ORVANTA_TRADE_GET(get_StopLossHeadroom, double, r.m_stopLossHeadroom)
ORVANTA_TRADE_GET(get_StopLossMinUnits, double, r.m_adverseUnits)
ORVANTA_TRADE_GET(get_StopLossMinFraction, double, r.m_adverseFraction)
ORVANTA_TRADE_GET(get_StopLossHeadroomFraction, double, r.m_stopLossHeadroomFraction)
ORVANTA_TRADE_GET(get_StopLossPrice, double, r.m_stopLossLevel)
ORVANTA_TRADE_GET(get_InitialStopLossPrice, double, r.m_initialStopLevel)
ORVANTA_TRADE_GET(get_TrailUnits, double, r.m_trailUnits)
ORVANTA_TRADE_GET(get_TrailFraction, double, r.m_trailFraction)
ORVANTA_TRADE_GET(get_StopProfitHeadroom, double, r.m_stopProfitHeadroom)
ORVANTA_TRADE_GET(get_StopProfitMinUnits, double, r.m_favourableUnits)
ORVANTA_TRADE_GET(get_StopProfitMinFraction, double, r.m_favourableFraction)
ORVANTA_TRADE_GET(get_StopProfitHeadroomFraction, double, r.m_stopProfitHeadroomFraction)
ORVANTA_TRADE_GET(get_StopProfitPrice, double, r.m_stopProfitLevel)
ORVANTA_TRADE_GET(get_BestSignal, double, r.m_bestSignal)
ORVANTA_TRADE_GET(get_TotalCommission, double, r.GetTotalCommission())
ORVANTA_TRADE_GET(get_Units, double, foundation::IsMissing(r.m_units) ? r.m_units : std::fabs(r.m_units))
ORVANTA_TRADE_GET(get_WorstSignal, double, r.m_worstSignal)

#undef ORVANTA_TRADE_GET

HRESULT CAutoVQSignalAnalysisTrade::MatchesFilter(long flags, bool& matches) const
{
    // Set before the record is looked up, so the caller has a defined value even when E_FAIL is
    // returned.
    matches = false;
    const CEquityByTradeData* record = Record();
    if (!record)
        return E_FAIL;
    matches = record->MatchesTradeFilter(static_cast<int>(flags));
    return S_OK;
}

std::shared_ptr<CAutoVQSignalAnalysisTradeCollection>
CAutoVQSignalAnalysisTradeCollection::Of(const CAutoVQSignalAnalysisTrade::List& list)
{
    // ViewsOf is told both the collection type and the item type, so each trade of the list is
    // shown through its own view object.
    return CAutoVQSignalAnalysisTrade::ViewsOf<CAutoVQSignalAnalysisTradeCollection, CAutoVQSignalAnalysisTrade>(list);
}

// The start belongs to the trade and the end does not. A trade from 100 to 105 is found for 100
// and 104.5 but not for 105, so of two trades that meet at 105 only the later one matches.
HRESULT CAutoVQSignalAnalysisTradeCollection::FindByDate(double date, ItemPtr& item)
{
    return FindItemAtDate(date, item, [](const CAutoVQSignalAnalysisTrade& trade, double at) -> std::optional<bool> {
        double start = 0.0;
        double end = 0.0;
        // An empty optional keeps a trade whose dates cannot be read apart from one that merely
        // does not cover the date.
        if (trade.get_StartDate(start) != S_OK || trade.get_EndDate(end) != S_OK)
            return std::nullopt;
        return start <= at && end > at;
    });
}

} // namespace automation

/*
 * Exposes the fields of a run's bar records as read-only automation properties and builds the
 * collection that holds the bars. Each getter is generated by a macro that hands a small reader to
 * the inherited Get, so all of them reach the record in the same way. The collection makes its
 * views from a run's list and finds a bar by comparing dates through get_Date.
 */
#include "automation/objects/analysis/AutoVQSignalAnalysisBar.h"

#include "engine/trading/TradeBarRecord.h"

namespace automation {

// The expression is evaluated with the record named r, and the reader captures nothing, so it can
// use only what the record itself offers.
#define ORVANTA_BAR_GET(Name, Type, expression)                                                                        \
    HRESULT CAutoVQSignalAnalysisBar::Name(Type& value) const                                                          \
    {                                                                                                                  \
        return Get(value, [](const CEquityByBarData& r) { return expression; });                                       \
    }

// Property names and record fields do not always match: get_Action reads m_signal, get_ExitReason
// reads m_action, and get_Signal reads the m_signal inside m_values. get_Profit is m_openValue,
// and the prices come from the m_trading fields.
ORVANTA_BAR_GET(get_Action, double, r.m_signal)
ORVANTA_BAR_GET(get_ActionPrice, double, r.m_actionPrice)
ORVANTA_BAR_GET(get_EquityBasis, double, r.m_values.m_equityBasis)
ORVANTA_BAR_GET(get_LimitBasis, double, r.m_values.m_limitBasis)
ORVANTA_BAR_GET(get_TrailBasis, double, r.m_values.m_trailBasis)
ORVANTA_BAR_GET(get_Date, double, r.m_values.m_date.Value())
ORVANTA_BAR_GET(get_Account, double, r.m_account)
ORVANTA_BAR_GET(get_EquityChange, double, r.GetEquityChange())
ORVANTA_BAR_GET(get_EndEquity, double, r.m_endEquity)
ORVANTA_BAR_GET(get_EquityChangePercent, double, r.GetEquityChangePercent())
ORVANTA_BAR_GET(get_Position, long, r.m_position)
ORVANTA_BAR_GET(get_Profit, double, r.m_openValue)
ORVANTA_BAR_GET(get_PositionSize, double, r.m_positionValue)
ORVANTA_BAR_GET(get_ExitReason, long, r.m_action)
ORVANTA_BAR_GET(get_LimitPrice, double, r.m_limitPrice)
ORVANTA_BAR_GET(get_MarginAvailable, double, r.GetMarginAvailable())
ORVANTA_BAR_GET(get_MarginRequired, double, r.m_marginRequirement)
ORVANTA_BAR_GET(get_BarNumber, long, r.m_values.m_barNumber)
ORVANTA_BAR_GET(get_Signal, double, r.m_values.m_signal)
ORVANTA_BAR_GET(get_StartEquity, double, r.m_startEquity)
ORVANTA_BAR_GET(get_StopLength, long, r.m_stopLengthCounter)
ORVANTA_BAR_GET(get_StopLossPrice, double, r.m_stopLossLevel)
ORVANTA_BAR_GET(get_StopProfitPrice, double, r.m_stopProfitLevel)
ORVANTA_BAR_GET(get_TradeBar, long, r.m_tradeBar)
ORVANTA_BAR_GET(get_High, double, r.m_values.m_tradingHigh)
ORVANTA_BAR_GET(get_Low, double, r.m_values.m_tradingLow)
ORVANTA_BAR_GET(get_Open, double, r.m_values.m_tradingOpen)
ORVANTA_BAR_GET(get_TradeValue, double, r.m_values.m_tradingValue)

#undef ORVANTA_BAR_GET

std::shared_ptr<CAutoVQSignalAnalysisBarCollection>
CAutoVQSignalAnalysisBarCollection::Of(const CAutoVQSignalAnalysisBar::List& list)
{
    // The template arguments name the collection first and the item type second.
    return CAutoVQSignalAnalysisBar::ViewsOf<CAutoVQSignalAnalysisBarCollection, CAutoVQSignalAnalysisBar>(list);
}

HRESULT CAutoVQSignalAnalysisBarCollection::FindByDate(double date, ItemPtr& item)
{
    // The reader has three answers: a match, no match, or nullopt when the bar's date cannot be
    // read.
    return FindItemAtDate(date, item, [](const CAutoVQSignalAnalysisBar& bar, double at) -> std::optional<bool> {
        double barDate = 0.0;
        if (bar.get_Date(barDate) != S_OK)
            return std::nullopt;
        // The comparison is exact, time of day included: a bar dated 45000.5 is not found by
        // 45000.
        return barDate == at;
    });
}

} // namespace automation

#pragma once

#include "automation/objects/analysis/AutoVQSignalAnalysisBar.h"
#include "automation/objects/analysis/AutoVQSignalAnalysisTrade.h"
#include "automation/objects/fields/AutoVQField.h"
#include "engine/trading/TradeSimulator.h"

#include <functional>
#include <memory>
#include <vector>

namespace automation {

class CAutoVQTradingStyle;

// The trading statistics of one signal field for automation clients: a whole trade simulation of
// the field's signal over its series, run again on the first question after any setting changed.
// The bar and trade objects it hands out share the run's record lists, so a later run (which makes
// new lists) leaves the older objects reading the run that made them.
class CAutoVQSignalAnalysis : public CAutoVQFieldAnalysis {
public:
    // Style id 0: the field's own style (the default and the current style for signals are
    // CAutoVQTradingStyle's).
    static constexpr long kFieldStyle = 0;

    explicit CAutoVQSignalAnalysis(AutomationHost& host);

    AutoClassId ClassId() const override { return AutoClassId::kSignalAnalysis; }
    long BoundId() const override { return 0; }

    // Dates are the stored date values themselves (0 unset).
    HRESULT get_EndDate(double& date);
    HRESULT put_EndDate(double date);
    HRESULT get_StartDate(double& date);
    HRESULT put_StartDate(double date);
    HRESULT get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style);
    // Any object; one that is no trading style answers E_FAIL, none or id 0 E_INVALIDARG.
    HRESULT put_TradingStyle(const CAutoVQObject* style);
    HRESULT get_Bars(std::shared_ptr<CAutoVQSignalAnalysisBarCollection>& bars);
    HRESULT get_Trades(std::shared_ptr<CAutoVQSignalAnalysisTradeCollection>& trades);

    HRESULT get_AnnualizedReturn(double& value);
    HRESULT get_AnnualTrades(long group, double& value);
    HRESULT get_AverageWinLossRatio(long selector, bool percent, double& value);
    HRESULT get_CalmarRatio(double& value);
    HRESULT get_DownsideDeviation(bool percent, double& value);
    HRESULT get_AverageChangePerBar(bool percent, double& value);
    HRESULT get_ExitEfficiency(long group, double& value);
    HRESULT get_Expectancy(long selector, bool percent, bool ratio, double& value);
    HRESULT get_AnnualExpectancy(long selector, bool percent, bool ratio, double& value);
    HRESULT get_Fitness(double& value);
    HRESULT get_InsufficientFunds(bool& value);
    HRESULT get_BarsInTrades(long group, double& value);
    HRESULT get_AverageBarsPerTrade(long group, double& value);
    HRESULT get_LongestTrade(long group, double& value);
    HRESULT get_ShortestTrade(long group, double& value);
    HRESULT get_MaxConsecutiveLosers(long group, double& value);
    HRESULT get_MaxConsecutiveWinners(long group, double& value);
    HRESULT get_DrawdownFromHigh(bool percent, double& value);
    HRESULT get_DrawdownFromInvestment(bool percent, double& value);
    HRESULT get_MaxDrawdownFromTradeHigh(long group, bool percent, double& value);
    HRESULT get_MaxDrawdownFromTradeEntry(long group, bool percent, double& value);
    HRESULT get_BarCount(long& value);
    HRESULT get_LimitsNotReachedRatio(long group, double& value);
    HRESULT get_TradeCount(long group, long& value);
    HRESULT get_PercentBarsInMarket(double& value);
    HRESULT get_PercentWins(long selector, double& value);
    HRESULT get_TotalGain(long group, bool percent, double& value);
    HRESULT get_ProfitFactor(long selector, double& value);
    HRESULT get_AverageTradeGain(long group, bool percent, double& value);
    HRESULT get_LargestWin(long group, bool percent, double& value);
    HRESULT get_LargestLoss(long group, bool percent, double& value);
    HRESULT UseCurrentStyleForSignal();
    HRESULT UseDefaultStyleForSignal();
    HRESULT get_SharpeRatio(bool percent, bool annualized, double& value);
    HRESULT get_SortinoRatio(bool percent, double& value);
    HRESULT get_StandardDeviation(bool percent, double& value);
    HRESULT get_StopsExecuted(long group, bool ratio, double& value);
    HRESULT get_UpsideDeviation(bool percent, double& value);
    HRESULT get_BuyHoldAnnualizedReturn(double& value);
    HRESULT get_BuyHoldTotalGain(bool percent, double& value);
    // One of the field's predefined ranges (the portfolio's analysis range codes).
    HRESULT SetRange(long rangeCode);
    // Stores the id in every case; E_FAIL when it is not above 0. No new run is marked.
    HRESULT SetFieldID(long fieldId) override;
    HRESULT put_FieldID(long fieldId);
    HRESULT get_UseFieldDataTradingSettings(bool& use);
    HRESULT put_UseFieldDataTradingSettings(bool use);
    // The date and end equity of every bar of the run; both empty when the range is empty.
    HRESULT GetEquityCurve(std::vector<double>& dates, std::vector<double>& equities);

    // ---- C++ only ----
    long FieldId() const { return m_fieldId; }
    // The style asked for (0 the field's own, -1/-2 the special styles), kept apart from the loaded
    // style so that every run resolves it anew.
    long StyleId() const { return m_styleId; }
    const CTradeSimulator& Simulator() const { return m_simulator; }
    // Runs the analysis when a setting changed since the last run.
    HRESULT EnsureComputed();

private:
    // A guarded statistic: the run's value, or the empty value over an empty range.
    template <typename Value> HRESULT Statistic(Value& out, Value empty, const std::function<Value()>& read);
    HRESULT GroupCount(long group, double& value, const std::function<double(const CTradeGroupStatistics&)>& read);
    HRESULT PutDate(double date, bool end, const char* tag);
    HRESULT BuyAndHold(const char* tag, const std::function<double(const CTradeSimulator&)>& read, double& value);
    template <typename Collection, typename List>
    HRESULT RunViews(std::shared_ptr<Collection>& cache, bool& stale, const List& records,
                     std::shared_ptr<Collection>& views);

    AutomationHost& m_host;
    CTradeSimulator m_simulator;
    std::shared_ptr<CEquityByBarDataPtrList> m_bars;
    std::shared_ptr<CEquityByTradeDataPtrList> m_trades;
    std::shared_ptr<CAutoVQSignalAnalysisBarCollection> m_barCollection;
    std::shared_ptr<CAutoVQSignalAnalysisTradeCollection> m_tradeCollection;
    long m_fieldId = 0;
    long m_styleId = 0;
    bool m_recomputeDue = true;
    bool m_barsStale = true;
    bool m_tradesStale = true;
    bool m_keepFieldDataTrading = true;
    bool m_rangeEmpty = false;
};

} // namespace automation

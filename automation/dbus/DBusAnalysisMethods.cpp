// The signal analysis of a field on the bus: its statistics, equity curve, bars and trades, and
// the genetic settings of an optimisable field. The analysis, its bars and trades and a genetic
// settings object are handed out as handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/analysis/AutoVQSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"
#include "automation/objects/fields/AutoVQGeneticSettings.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

template <typename Object> std::shared_ptr<Object> As(const AutoObjectPtr& object)
{
    return std::dynamic_pointer_cast<Object>(object);
}

using Analysis = CAutoVQSignalAnalysis;

// Statistics by their arguments: g a trade group or selector, p percent, r ratio / annualized.
using Plain = HRESULT (Analysis::*)(double&);
using ByFlag = HRESULT (Analysis::*)(bool, double&);
using ByGroup = HRESULT (Analysis::*)(long, double&);
using ByGroupFlag = HRESULT (Analysis::*)(long, bool, double&);
using ByGroupTwoFlags = HRESULT (Analysis::*)(long, bool, bool, double&);

// Each row pairs a method name on the bus with the getter behind it; BuildAnalysisObjects turns
// the rows into methods. The pointer type fixes the parameters, so a getter of another shape does
// not compile here and belongs in another table. The strings are what clients call, and the
// compiler does not notice when one changes.
const std::pair<const char*, Plain> kPlain[] = {
    {"GetAnnualizedReturn", &Analysis::get_AnnualizedReturn},
    {"GetCalmarRatio", &Analysis::get_CalmarRatio},
    {"GetFitness", &Analysis::get_Fitness},
    {"GetPercentBarsInMarket", &Analysis::get_PercentBarsInMarket},
    {"GetBuyHoldAnnualizedReturn", &Analysis::get_BuyHoldAnnualizedReturn},
};
// The single flag is published to clients as "percent" for the whole table, so a getter whose flag
// means something else does not belong here even though it would compile.
const std::pair<const char*, ByFlag> kByPercent[] = {
    {"GetDownsideDeviation", &Analysis::get_DownsideDeviation},
    {"GetAverageChangePerBar", &Analysis::get_AverageChangePerBar},
    {"GetDrawdownFromHigh", &Analysis::get_DrawdownFromHigh},
    {"GetDrawdownFromInvestment", &Analysis::get_DrawdownFromInvestment},
    {"GetSortinoRatio", &Analysis::get_SortinoRatio},
    {"GetStandardDeviation", &Analysis::get_StandardDeviation},
    {"GetUpsideDeviation", &Analysis::get_UpsideDeviation},
    {"GetBuyHoldTotalGain", &Analysis::get_BuyHoldTotalGain},
};
// These getters write a double even for whole numbers such as GetLongestTrade, so clients receive
// a "d". GetTradeCount also takes a group, but its getter writes a long, and so it is registered
// on its own.
const std::pair<const char*, ByGroup> kByGroup[] = {
    {"GetAnnualTrades", &Analysis::get_AnnualTrades},
    {"GetExitEfficiency", &Analysis::get_ExitEfficiency},
    {"GetBarsInTrades", &Analysis::get_BarsInTrades},
    {"GetAverageBarsPerTrade", &Analysis::get_AverageBarsPerTrade},
    {"GetLongestTrade", &Analysis::get_LongestTrade},
    {"GetShortestTrade", &Analysis::get_ShortestTrade},
    {"GetMaxConsecutiveLosers", &Analysis::get_MaxConsecutiveLosers},
    {"GetMaxConsecutiveWinners", &Analysis::get_MaxConsecutiveWinners},
    {"GetLimitsNotReachedRatio", &Analysis::get_LimitsNotReachedRatio},
    {"GetPercentWins", &Analysis::get_PercentWins},
    {"GetProfitFactor", &Analysis::get_ProfitFactor},
};
// The second argument reaches clients under the name "flag", not "percent" as in kByPercent,
// whatever the name of this table suggests.
const std::pair<const char*, ByGroupFlag> kByGroupPercent[] = {
    {"GetAverageWinLossRatio", &Analysis::get_AverageWinLossRatio},
    {"GetMaxDrawdownFromTradeHigh", &Analysis::get_MaxDrawdownFromTradeHigh},
    {"GetMaxDrawdownFromTradeEntry", &Analysis::get_MaxDrawdownFromTradeEntry},
    {"GetTotalGain", &Analysis::get_TotalGain},
    {"GetAverageTradeGain", &Analysis::get_AverageTradeGain},
    {"GetLargestWin", &Analysis::get_LargestWin},
    {"GetLargestLoss", &Analysis::get_LargestLoss},
    {"GetStopsExecuted", &Analysis::get_StopsExecuted},
};
// The long is published as "selector", followed by "percent" and "ratio". As both flags are bool,
// the pointer type cannot tell their order: a getter that declares them the other way round would
// still fit.
const std::pair<const char*, ByGroupTwoFlags> kByGroupTwoFlags[] = {
    {"GetExpectancy", &Analysis::get_Expectancy},
    {"GetAnnualExpectancy", &Analysis::get_AnnualExpectancy},
};

// These getters are const members of the bar class, so the rows cannot be mixed with those of the
// analysis. Dates are doubles as well, which is why GetDate stands among prices and amounts.
const std::pair<const char*, HRESULT (CAutoVQSignalAnalysisBar::*)(double&) const> kBarValues[] = {
    {"GetAction", &CAutoVQSignalAnalysisBar::get_Action},
    {"GetActionPrice", &CAutoVQSignalAnalysisBar::get_ActionPrice},
    {"GetEquityBasis", &CAutoVQSignalAnalysisBar::get_EquityBasis},
    {"GetLimitBasis", &CAutoVQSignalAnalysisBar::get_LimitBasis},
    {"GetTrailBasis", &CAutoVQSignalAnalysisBar::get_TrailBasis},
    {"GetDate", &CAutoVQSignalAnalysisBar::get_Date},
    {"GetAccount", &CAutoVQSignalAnalysisBar::get_Account},
    {"GetEquityChange", &CAutoVQSignalAnalysisBar::get_EquityChange},
    {"GetEndEquity", &CAutoVQSignalAnalysisBar::get_EndEquity},
    {"GetEquityChangePercent", &CAutoVQSignalAnalysisBar::get_EquityChangePercent},
    {"GetProfit", &CAutoVQSignalAnalysisBar::get_Profit},
    {"GetPositionSize", &CAutoVQSignalAnalysisBar::get_PositionSize},
    {"GetLimitPrice", &CAutoVQSignalAnalysisBar::get_LimitPrice},
    {"GetMarginAvailable", &CAutoVQSignalAnalysisBar::get_MarginAvailable},
    {"GetMarginRequired", &CAutoVQSignalAnalysisBar::get_MarginRequired},
    {"GetSignal", &CAutoVQSignalAnalysisBar::get_Signal},
    {"GetStartEquity", &CAutoVQSignalAnalysisBar::get_StartEquity},
    {"GetStopLossPrice", &CAutoVQSignalAnalysisBar::get_StopLossPrice},
    {"GetStopProfitPrice", &CAutoVQSignalAnalysisBar::get_StopProfitPrice},
    {"GetHigh", &CAutoVQSignalAnalysisBar::get_High},
    {"GetLow", &CAutoVQSignalAnalysisBar::get_Low},
    {"GetOpen", &CAutoVQSignalAnalysisBar::get_Open},
    {"GetTradeValue", &CAutoVQSignalAnalysisBar::get_TradeValue},
};
// Split from kBarValues by the type the getter writes, long instead of double, and not by meaning:
// GetExitReason stands here beside the bar numbers.
const std::pair<const char*, HRESULT (CAutoVQSignalAnalysisBar::*)(long&) const> kBarCounts[] = {
    {"GetPosition", &CAutoVQSignalAnalysisBar::get_Position},
    {"GetExitReason", &CAutoVQSignalAnalysisBar::get_ExitReason},
    {"GetBarNumber", &CAutoVQSignalAnalysisBar::get_BarNumber},
    {"GetStopLength", &CAutoVQSignalAnalysisBar::get_StopLength},
    {"GetTradeBar", &CAutoVQSignalAnalysisBar::get_TradeBar},
};
// Several names, such as GetProfit and GetStopLossPrice, also occur for bars; they are kept apart
// because the two tables are registered under different class ids. Where the analysis has a
// percent flag, a trade has separate methods, such as GetPriceChange and GetPriceChangePercent.
const std::pair<const char*, HRESULT (CAutoVQSignalAnalysisTrade::*)(double&) const> kTradeValues[] = {
    {"GetEndDrop", &CAutoVQSignalAnalysisTrade::get_EndDrop},
    {"GetEquityChange", &CAutoVQSignalAnalysisTrade::get_EquityChange},
    {"GetPriceChange", &CAutoVQSignalAnalysisTrade::get_PriceChange},
    {"GetValueChange", &CAutoVQSignalAnalysisTrade::get_ValueChange},
    {"GetEntryCommission", &CAutoVQSignalAnalysisTrade::get_EntryCommission},
    {"GetStartDate", &CAutoVQSignalAnalysisTrade::get_StartDate},
    {"GetInitialMarginLeft", &CAutoVQSignalAnalysisTrade::get_InitialMarginLeft},
    {"GetInitialMarginRequired", &CAutoVQSignalAnalysisTrade::get_InitialMarginRequired},
    {"GetEntryPrice", &CAutoVQSignalAnalysisTrade::get_EntryPrice},
    {"GetEntrySignal", &CAutoVQSignalAnalysisTrade::get_EntrySignal},
    {"GetEndEquity", &CAutoVQSignalAnalysisTrade::get_EndEquity},
    {"GetStartEquity", &CAutoVQSignalAnalysisTrade::get_StartEquity},
    {"GetExitCommission", &CAutoVQSignalAnalysisTrade::get_ExitCommission},
    {"GetEndDate", &CAutoVQSignalAnalysisTrade::get_EndDate},
    {"GetExitPrice", &CAutoVQSignalAnalysisTrade::get_ExitPrice},
    {"GetExitSignal", &CAutoVQSignalAnalysisTrade::get_ExitSignal},
    {"GetLimitMaxFraction", &CAutoVQSignalAnalysisTrade::get_LimitMaxFraction},
    {"GetLimitPrice", &CAutoVQSignalAnalysisTrade::get_LimitPrice},
    {"GetLimitMaxUnits", &CAutoVQSignalAnalysisTrade::get_LimitMaxUnits},
    {"GetMaxDrop", &CAutoVQSignalAnalysisTrade::get_MaxDrop},
    {"GetMaxGain", &CAutoVQSignalAnalysisTrade::get_MaxGain},
    {"GetMaxLoss", &CAutoVQSignalAnalysisTrade::get_MaxLoss},
    {"GetMaxDropPercent", &CAutoVQSignalAnalysisTrade::get_MaxDropPercent},
    {"GetMaxGainPercent", &CAutoVQSignalAnalysisTrade::get_MaxGainPercent},
    {"GetMaxLossPercent", &CAutoVQSignalAnalysisTrade::get_MaxLossPercent},
    {"GetMinMarginLeft", &CAutoVQSignalAnalysisTrade::get_MinMarginLeft},
    {"GetEndDropPercent", &CAutoVQSignalAnalysisTrade::get_EndDropPercent},
    {"GetEquityChangePercent", &CAutoVQSignalAnalysisTrade::get_EquityChangePercent},
    {"GetPriceChangePercent", &CAutoVQSignalAnalysisTrade::get_PriceChangePercent},
    {"GetValueChangePercent", &CAutoVQSignalAnalysisTrade::get_ValueChangePercent},
    {"GetPercentGain", &CAutoVQSignalAnalysisTrade::get_PercentGain},
    {"GetEndValue", &CAutoVQSignalAnalysisTrade::get_EndValue},
    {"GetStartValue", &CAutoVQSignalAnalysisTrade::get_StartValue},
    {"GetProfit", &CAutoVQSignalAnalysisTrade::get_Profit},
    {"GetStopLossHeadroom", &CAutoVQSignalAnalysisTrade::get_StopLossHeadroom},
    {"GetStopLossMinUnits", &CAutoVQSignalAnalysisTrade::get_StopLossMinUnits},
    {"GetStopLossMinFraction", &CAutoVQSignalAnalysisTrade::get_StopLossMinFraction},
    {"GetStopLossHeadroomFraction", &CAutoVQSignalAnalysisTrade::get_StopLossHeadroomFraction},
    {"GetStopLossPrice", &CAutoVQSignalAnalysisTrade::get_StopLossPrice},
    {"GetInitialStopLossPrice", &CAutoVQSignalAnalysisTrade::get_InitialStopLossPrice},
    {"GetTrailUnits", &CAutoVQSignalAnalysisTrade::get_TrailUnits},
    {"GetTrailFraction", &CAutoVQSignalAnalysisTrade::get_TrailFraction},
    {"GetStopProfitHeadroom", &CAutoVQSignalAnalysisTrade::get_StopProfitHeadroom},
    {"GetStopProfitMinUnits", &CAutoVQSignalAnalysisTrade::get_StopProfitMinUnits},
    {"GetStopProfitMinFraction", &CAutoVQSignalAnalysisTrade::get_StopProfitMinFraction},
    {"GetStopProfitHeadroomFraction", &CAutoVQSignalAnalysisTrade::get_StopProfitHeadroomFraction},
    {"GetStopProfitPrice", &CAutoVQSignalAnalysisTrade::get_StopProfitPrice},
    {"GetBestSignal", &CAutoVQSignalAnalysisTrade::get_BestSignal},
    {"GetTotalCommission", &CAutoVQSignalAnalysisTrade::get_TotalCommission},
    {"GetUnits", &CAutoVQSignalAnalysisTrade::get_Units},
    {"GetWorstSignal", &CAutoVQSignalAnalysisTrade::get_WorstSignal},
};
// GetExitReason, GetPosition and GetStopLength carry the same names and result type as for bars,
// so a rename here would make the two views differ for clients.
const std::pair<const char*, HRESULT (CAutoVQSignalAnalysisTrade::*)(long&) const> kTradeCounts[] = {
    {"GetExitReason", &CAutoVQSignalAnalysisTrade::get_ExitReason},
    {"GetBarCount", &CAutoVQSignalAnalysisTrade::get_BarCount},
    {"GetPosition", &CAutoVQSignalAnalysisTrade::get_Position},
    {"GetStopLength", &CAutoVQSignalAnalysisTrade::get_StopLength},
    {"GetLengthStopHeadroom", &CAutoVQSignalAnalysisTrade::get_LengthStopHeadroom},
    {"GetHighProfitBars", &CAutoVQSignalAnalysisTrade::get_HighProfitBars},
    {"GetMinTrailBars", &CAutoVQSignalAnalysisTrade::get_MinTrailBars},
};

} // namespace

// Registers handlers and runs none of them; a getter is called later, when a client's message
// arrives. The type strings are D-Bus signatures: "i" is a 32-bit integer, "b" a boolean, "d" a
// double and "ad" an array of doubles. The list of argument names that follows them gives the
// inputs first, then the outputs, and has to match both strings in number and order.
void DBusObjectTree::BuildAnalysisObjects()
{
    const Methods<Analysis> method(*this, {AutoClassId::kSignalAnalysis}, MethodKind::kEdits);
    // The member pointer is copied into the handler, since the loop variable is gone by the time a
    // client calls. The empty input signature means no arguments, so the Call stays unnamed.
    for (const auto& [name, getter] : kPlain)
        method(name, MethodKind::kReads, "", "d", {"value"}, [get = getter](const Call&, Analysis& object) {
            // Starts from 0.0, so a getter that fails without writing still leaves a defined
            // number in the Outcome. The HRESULT beside it tells whether the number counts.
            double value = 0.0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {value}};
        });
    // One input and one result: for GetSortinoRatio called with true, Arg(0) is true, the getter
    // receives it as its bool, and the ratio goes back as the double named "value".
    for (const auto& [name, getter] : kByPercent)
        method(name, MethodKind::kReads, "b", "d", {"percent", "value"},
               [get = getter](const Call& call, Analysis& object) {
                   double value = 0.0;
                   const HRESULT result = (object.*get)(call.Arg(0).toBool(), value);
                   return Outcome{result, {value}};
               });
    // The group is read with toInt because an "i" is 32 bits wide on the bus; it widens to the
    // getter's long without loss.
    for (const auto& [name, getter] : kByGroup)
        method(name, MethodKind::kReads, "i", "d", {"group", "value"},
               [get = getter](const Call& call, Analysis& object) {
                   double value = 0.0;
                   const HRESULT result = (object.*get)(call.Arg(0).toInt(), value);
                   return Outcome{result, {value}};
               });
    // The Arg indexes follow the letters of "ib": 0 is the group, 1 the flag. Change the
    // signature, the names and the indexes together, because the conversions are made at run time
    // and the compiler does not compare them with the string.
    for (const auto& [name, getter] : kByGroupPercent)
        method(name, MethodKind::kReads, "ib", "d", {"group", "flag", "value"},
               [get = getter](const Call& call, Analysis& object) {
                   double value = 0.0;
                   const HRESULT result = (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), value);
                   return Outcome{result, {value}};
               });
    for (const auto& [name, getter] : kByGroupTwoFlags)
        method(name, MethodKind::kReads, "ibb", "d", {"selector", "percent", "ratio", "value"},
               [get = getter](const Call& call, Analysis& object) {
                   double value = 0.0;
                   // GetExpectancy called with 2, true, false passes selector 2, percent true and
                   // ratio false. Exchanging Arg(1) and Arg(2) would compile and answer with a
                   // different figure.
                   const HRESULT result =
                       (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), call.Arg(2).toBool(), value);
                   return Outcome{result, {value}};
               });
    // Written out by hand because two flags without a group fit none of the five pointer types
    // above.
    method("GetSharpeRatio", MethodKind::kReads, "bb", "d", {"percent", "annualized", "value"},
           [](const Call& call, Analysis& object) {
               double value = 0.0;
               const HRESULT result = object.get_SharpeRatio(call.Arg(0).toBool(), call.Arg(1).toBool(), value);
               return Outcome{result, {value}};
           });
    method.Get("GetInsufficientFunds", "value", &Analysis::get_InsufficientFunds);
    // GetSet takes a bare property name with both accessors, while Get is given the full method
    // name; hence no "Get" in this string, in StartDate and EndDate or in the genetic settings
    // below.
    method.GetSet("UseFieldDataTradingSettings", "use", &Analysis::get_UseFieldDataTradingSettings,
                  &Analysis::put_UseFieldDataTradingSettings);
    method.Get("GetBarCount", "count", &Analysis::get_BarCount);
    method("GetTradeCount", MethodKind::kReads, "i", "i", {"group", "count"}, [](const Call& call, Analysis& object) {
        // The getter needs a long, which on 64-bit Linux is wider than the "i" promised to
        // clients, so the count goes through DBusValue before it enters the Outcome.
        long value = 0;
        const HRESULT result = object.get_TradeCount(call.Arg(0).toInt(), value);
        return Outcome{result, {DBusValue<long>::To(value)}};
    });
    method.GetSet("StartDate", "date", &Analysis::get_StartDate, &Analysis::put_StartDate);
    method.GetSet("EndDate", "date", &Analysis::get_EndDate, &Analysis::put_EndDate);
    method("SetRange", MethodKind::kEdits, "i", "", {"range"}, [](const Call& call, Analysis& object) {
        // The setter's HRESULT is the whole answer, so both the output signature and the value
        // list are empty.
        return Outcome{object.SetRange(call.Arg(0).toInt()), {}};
    });
    method.Action("UseCurrentStyleForSignal", MethodKind::kEdits, &Analysis::UseCurrentStyleForSignal);
    method.Action("UseDefaultStyleForSignal", MethodKind::kEdits, &Analysis::UseDefaultStyleForSignal);
    // A trading style is read as a row but set from an object, so it takes two different helpers
    // instead of one GetSet. Its class is also absent from the Release loop at the end.
    method.GetsRow("GetTradingStyle", "style", &Analysis::get_TradingStyle);
    method.SetsObject("SetTradingStyle", "style", &Analysis::put_TradingStyle);
    // A field id written by a client must name a stored field.
    method("SetFieldID", MethodKind::kEdits, "i", "", {"field"}, [this](const Call& call, Analysis& object) {
        const long id = call.Arg(0).toInt();
        // Id 0 skips the lookup because it stands for no field; 42, and also -1, must be found
        // first. The test comes before put_FieldID, so a refused id leaves the analysis with the
        // field it had.
        if (id != 0 && !StoredFieldExists(m_application.Host(), id))
            return Outcome{RefuseArgument("field", std::to_string(id) + " names no stored field (0 for none)"), {}};
        return Outcome{object.put_FieldID(id), {}};
    });
    method("GetEquityCurve", MethodKind::kReads, "", "adad", {"dates", "equities"}, [](const Call&, Analysis& object) {
        // Two outputs, hence "adad" and two names. The vectors start empty, so a call that fails
        // before writing answers with two empty arrays beside its error.
        std::vector<double> dates;
        std::vector<double> equities;
        const HRESULT result = object.GetEquityCurve(dates, equities);
        // Copied into QList<double>, which Qt D-Bus can send as "ad"; it has no built-in support
        // for a std::vector inside a QVariant.
        return Outcome{result,
                       {QVariant::fromValue(QList<double>(dates.begin(), dates.end())),
                        QVariant::fromValue(QList<double>(equities.begin(), equities.end()))}};
    });
    // What these two hand out is given back through the Release method registered at the end,
    // which is why the bar and trade classes are in that loop.
    method.HandsAll("GetBars", "bars", &Analysis::get_Bars);
    method.HandsAll("GetTrades", "trades", &Analysis::get_Trades);

    // Bars and trades: read-only views of one run.
    auto views = [](const auto& methods, const auto& values, const auto& counts) {
        // The lambda is generic, so the same two loops serve bars and trades. The binder and both
        // tables must belong to the same class, while getters that write a double or a long go
        // through the same Get.
        for (const auto& [name, getter] : values)
            methods.Get(name, "value", getter);
        for (const auto& [name, getter] : counts)
            methods.Get(name, "value", getter);
    };
    // The binder is a temporary that lives until the end of this statement, which spans the
    // registration of both tables.
    views(Methods<CAutoVQSignalAnalysisBar>(*this, {AutoClassId::kSignalAnalysisBar}, MethodKind::kEdits), kBarValues,
          kBarCounts);
    views(Methods<CAutoVQSignalAnalysisTrade>(*this, {AutoClassId::kSignalAnalysisTrade}, MethodKind::kEdits),
          kTradeValues, kTradeCounts);

    // Genetic settings of committee, entry/exit-system and prediction fields.
    Methods<CAutoVQOptimizableField>(*this,
                                     {AutoClassId::kOptimizableField, AutoClassId::kCommitteeField,
                                      AutoClassId::kEntryExitSystemField, AutoClassId::kPredictionField},
                                     MethodKind::kEdits)
        .Hands("GetGeneticSettings", "settings", &CAutoVQOptimizableField::get_GeneticSettings);
    using Settings = CAutoVQGeneticSettings;
    // Registered once, for the class of the settings themselves: the four field classes above
    // share these methods, whichever of them handed the object out.
    const Methods<Settings> settings(*this, {AutoClassId::kGeneticSettings}, MethodKind::kEdits);
    // The registrations carry names and accessors but no limits, so the permitted values have to
    // be looked up in the put_ methods of the settings class.
    settings.GetSet("AlgorithmType", "value", &Settings::get_AlgorithmType, &Settings::put_AlgorithmType);
    settings.GetSet("MaximumGenerations", "value", &Settings::get_MaximumGenerations,
                    &Settings::put_MaximumGenerations);
    settings.GetSet("ImprovementGenerations", "value", &Settings::get_ImprovementGenerations,
                    &Settings::put_ImprovementGenerations);
    settings.GetSet("Seed", "value", &Settings::get_Seed, &Settings::put_Seed);
    settings.GetSet("OptimizationSets", "value", &Settings::get_OptimizationSets, &Settings::put_OptimizationSets);
    settings.GetSet("Mutation", "value", &Settings::get_Mutation, &Settings::put_Mutation);
    settings.GetSet("Crossover", "value", &Settings::get_Crossover, &Settings::put_Crossover);
    settings.GetSet("MaximumTime", "value", &Settings::get_MaximumTime, &Settings::put_MaximumTime);
    settings.GetSet("PopulationSize", "value", &Settings::get_PopulationSize, &Settings::put_PopulationSize);

    // Covers the classes whose objects are handed out as handles. The field classes that offer
    // GetGeneticSettings are not among them, as they are registered above for that method alone. A
    // further class handed out this way must be added here, or this loop gives its clients no
    // Release.
    for (const AutoClassId handled : {AutoClassId::kSignalAnalysis, AutoClassId::kSignalAnalysisBar,
                                      AutoClassId::kSignalAnalysisTrade, AutoClassId::kGeneticSettings})
        Add(handled, MethodKind::kHands,
            {"Release", "", "", {}, [this](const Call& call) {
                 // For a received call, service() is the sender's bus name, so m_handles learns
                 // which client asks as well as which path is meant. The handler works from the
                 // message alone and is given no object, unlike those registered through Methods.
                 return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
             }});
}

} // namespace automation::dbus

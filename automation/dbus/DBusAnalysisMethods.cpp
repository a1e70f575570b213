// The signal analysis of a field on the bus: its statistics, equity curve, bars and trades, and
// the genetic settings of an optimisable field. The analysis, its bars and trades and a genetic
// settings object are handed out as handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/AutoVQFieldFactory.h"
#include "automation/objects/AutoVQFieldOptimizable.h"
#include "automation/objects/AutoVQGeneticSettings.h"
#include "automation/objects/AutoVQSignalAnalysis.h"
#include "automation/objects/AutoVQTradingStyle.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

QVariant Int(long value)
{
    return QVariant::fromValue(static_cast<qint32>(value));
}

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

const std::pair<const char*, Plain> kPlain[] = {
    {"GetAnnualizedReturn", &Analysis::get_AnnualizedReturn},
    {"GetCalmarRatio", &Analysis::get_CalmarRatio},
    {"GetFitness", &Analysis::get_Fitness},
    {"GetPercentBarsInMarket", &Analysis::get_PercentBarsInMarket},
    {"GetBuyHoldAnnualizedReturn", &Analysis::get_BuyHoldAnnualizedReturn},
};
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
const std::pair<const char*, ByGroupTwoFlags> kByGroupTwoFlags[] = {
    {"GetExpectancy", &Analysis::get_Expectancy},
    {"GetAnnualExpectancy", &Analysis::get_AnnualExpectancy},
};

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
const std::pair<const char*, HRESULT (CAutoVQSignalAnalysisBar::*)(long&) const> kBarCounts[] = {
    {"GetPosition", &CAutoVQSignalAnalysisBar::get_Position},
    {"GetExitReason", &CAutoVQSignalAnalysisBar::get_ExitReason},
    {"GetBarNumber", &CAutoVQSignalAnalysisBar::get_BarNumber},
    {"GetStopLength", &CAutoVQSignalAnalysisBar::get_StopLength},
    {"GetTradeBar", &CAutoVQSignalAnalysisBar::get_TradeBar},
};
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

void DBusObjectTree::BuildAnalysisObjects()
{
    const AutoClassId classId = AutoClassId::kSignalAnalysis;
    auto method = [this, classId](const char* name, const char* in, const char* out, QStringList args,
                                  std::function<Outcome(const Call&, Analysis&)> run) {
        Add(classId, {name, in, out, args, [run](const Call& call) {
                          auto object = As<Analysis>(call.object);
                          return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                      }});
    };
    for (const auto& [name, getter] : kPlain)
        method(name, "", "d", {"value"}, [get = getter](const Call&, Analysis& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {value}};
        });
    for (const auto& [name, getter] : kByPercent)
        method(name, "b", "d", {"percent", "value"}, [get = getter](const Call& call, Analysis& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(call.Arg(0).toBool(), value);
            return Outcome{result, {value}};
        });
    for (const auto& [name, getter] : kByGroup)
        method(name, "i", "d", {"group", "value"}, [get = getter](const Call& call, Analysis& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(call.Arg(0).toInt(), value);
            return Outcome{result, {value}};
        });
    for (const auto& [name, getter] : kByGroupPercent)
        method(name, "ib", "d", {"group", "flag", "value"}, [get = getter](const Call& call, Analysis& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), value);
            return Outcome{result, {value}};
        });
    for (const auto& [name, getter] : kByGroupTwoFlags)
        method(name, "ibb", "d", {"selector", "percent", "ratio", "value"},
               [get = getter](const Call& call, Analysis& object) {
                   double value = 0.0;
                   const HRESULT result =
                       (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), call.Arg(2).toBool(), value);
                   return Outcome{result, {value}};
               });
    method("GetSharpeRatio", "bb", "d", {"percent", "annualized", "value"}, [](const Call& call, Analysis& object) {
        double value = 0.0;
        const HRESULT result = object.get_SharpeRatio(call.Arg(0).toBool(), call.Arg(1).toBool(), value);
        return Outcome{result, {value}};
    });
    method("GetInsufficientFunds", "", "b", {"value"}, [](const Call&, Analysis& object) {
        bool value = false;
        const HRESULT result = object.get_InsufficientFunds(value);
        return Outcome{result, {value}};
    });
    method("GetUseFieldDataTradingSettings", "", "b", {"use"}, [](const Call&, Analysis& object) {
        bool value = false;
        const HRESULT result = object.get_UseFieldDataTradingSettings(value);
        return Outcome{result, {value}};
    });
    method("SetUseFieldDataTradingSettings", "b", "", {"use"}, [](const Call& call, Analysis& object) {
        return Outcome{object.put_UseFieldDataTradingSettings(call.Arg(0).toBool()), {}};
    });
    method("GetBarCount", "", "i", {"count"}, [](const Call&, Analysis& object) {
        long value = 0;
        const HRESULT result = object.get_BarCount(value);
        return Outcome{result, {Int(value)}};
    });
    method("GetTradeCount", "i", "i", {"group", "count"}, [](const Call& call, Analysis& object) {
        long value = 0;
        const HRESULT result = object.get_TradeCount(call.Arg(0).toInt(), value);
        return Outcome{result, {Int(value)}};
    });
    const std::pair<const char*, std::pair<HRESULT (Analysis::*)(double&), HRESULT (Analysis::*)(double)>> dates[] = {
        {"StartDate", {&Analysis::get_StartDate, &Analysis::put_StartDate}},
        {"EndDate", {&Analysis::get_EndDate, &Analysis::put_EndDate}}};
    for (const auto& [name, pair] : dates) {
        const auto [get, put] = pair;
        method(qPrintable(QStringLiteral("Get") + name), "", "d", {"date"}, [get](const Call&, Analysis& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {value}};
        });
        method(qPrintable(QStringLiteral("Set") + name), "d", "", {"date"}, [put](const Call& call, Analysis& object) {
            return Outcome{(object.*put)(call.Arg(0).toDouble()), {}};
        });
    }
    method("SetRange", "i", "", {"range"}, [](const Call& call, Analysis& object) {
        return Outcome{object.SetRange(call.Arg(0).toInt()), {}};
    });
    method("UseCurrentStyleForSignal", "", "", {}, [](const Call&, Analysis& object) {
        return Outcome{object.UseCurrentStyleForSignal(), {}};
    });
    method("UseDefaultStyleForSignal", "", "", {}, [](const Call&, Analysis& object) {
        return Outcome{object.UseDefaultStyleForSignal(), {}};
    });
    method("GetTradingStyle", "", "o", {"style"}, [](const Call&, Analysis& object) {
        std::shared_ptr<CAutoVQTradingStyle> style;
        const HRESULT result = object.get_TradingStyle(style);
        return Outcome{result, {QVariant::fromValue(QDBusObjectPath(ObjectPath(style.get())))}};
    });
    method("SetTradingStyle", "o", "", {"style"}, [this](const Call& call, Analysis& object) {
        AutoObjectPtr style;
        const HRESULT resolved = Resolve(call, 0, style);
        if (Failed(resolved))
            return Outcome{resolved, {}};
        return Outcome{object.put_TradingStyle(style.get()), {}};
    });
    // A field id written by a client must name a stored field.
    method("SetFieldID", "i", "", {"field"}, [this](const Call& call, Analysis& object) {
        const long id = call.Arg(0).toInt();
        if (id != 0 && !StoredFieldExists(m_application.Host(), id))
            return Outcome{E_INVALIDARG, {}};
        return Outcome{object.put_FieldID(id), {}};
    });
    method("GetEquityCurve", "", "adad", {"dates", "equities"}, [](const Call&, Analysis& object) {
        std::vector<double> dates;
        std::vector<double> equities;
        const HRESULT result = object.GetEquityCurve(dates, equities);
        return Outcome{result,
                       {QVariant::fromValue(QList<double>(dates.begin(), dates.end())),
                        QVariant::fromValue(QList<double>(equities.begin(), equities.end()))}};
    });
    auto handList = [this](const Call& call, const auto& collection) {
        QList<QDBusObjectPath> paths;
        if (collection)
            for (const auto& item : collection->Items())
                paths.append(QDBusObjectPath(Hand(call, item)));
        return QVariant::fromValue(paths);
    };
    method("GetBars", "", "ao", {"bars"}, [handList](const Call& call, Analysis& object) {
        std::shared_ptr<CAutoVQSignalAnalysisBarCollection> bars;
        const HRESULT result = object.get_Bars(bars);
        return Outcome{result, {handList(call, bars)}};
    });
    method("GetTrades", "", "ao", {"trades"}, [handList](const Call& call, Analysis& object) {
        std::shared_ptr<CAutoVQSignalAnalysisTradeCollection> trades;
        const HRESULT result = object.get_Trades(trades);
        return Outcome{result, {handList(call, trades)}};
    });

    // Bars and trades: read-only views of one run.
    auto views = [this](AutoClassId viewClass, const auto& values, const auto& counts, auto tag) {
        using View = typename decltype(tag)::type;
        for (const auto& [name, getter] : values)
            Add(viewClass, {name, "", "d", {"value"}, [get = getter](const Call& call) {
                                auto object = As<View>(call.object);
                                double value = 0.0;
                                const HRESULT result = object ? (object.get()->*get)(value) : E_OBJECT_REQUIRED;
                                return Outcome{result, {value}};
                            }});
        for (const auto& [name, getter] : counts)
            Add(viewClass, {name, "", "i", {"value"}, [get = getter](const Call& call) {
                                auto object = As<View>(call.object);
                                long value = 0;
                                const HRESULT result = object ? (object.get()->*get)(value) : E_OBJECT_REQUIRED;
                                return Outcome{result, {Int(value)}};
                            }});
    };
    views(AutoClassId::kSignalAnalysisBar, kBarValues, kBarCounts, std::type_identity<CAutoVQSignalAnalysisBar>{});
    views(AutoClassId::kSignalAnalysisTrade, kTradeValues, kTradeCounts,
          std::type_identity<CAutoVQSignalAnalysisTrade>{});

    // Genetic settings of committee, entry/exit-system and prediction fields.
    for (const AutoClassId field : {AutoClassId::kOptimizableField, AutoClassId::kCommitteeField,
                                    AutoClassId::kEntryExitSystemField, AutoClassId::kPredictionField})
        Add(field, {"GetGeneticSettings", "", "o", {"settings"}, [this](const Call& call) {
                        auto object = As<CAutoVQOptimizableField>(call.object);
                        std::shared_ptr<CAutoVQGeneticSettings> settings;
                        const HRESULT result = object ? object->get_GeneticSettings(settings) : E_OBJECT_REQUIRED;
                        return Outcome{result, {QVariant::fromValue(QDBusObjectPath(Hand(call, settings)))}};
                    }});
    using Settings = CAutoVQGeneticSettings;
    auto setting = [this](const char* name, const char* in, const char* out,
                          std::function<Outcome(const Call&, Settings&)> run) {
        Add(AutoClassId::kGeneticSettings, {name, in, out, {"value"}, [run](const Call& call) {
                                                auto object = As<Settings>(call.object);
                                                return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                                            }});
    };
    const std::pair<const char*, std::pair<HRESULT (Settings::*)(long&) const, HRESULT (Settings::*)(long)>> longs[] = {
        {"AlgorithmType", {&Settings::get_AlgorithmType, &Settings::put_AlgorithmType}},
        {"MaximumGenerations", {&Settings::get_MaximumGenerations, &Settings::put_MaximumGenerations}},
        {"ImprovementGenerations", {&Settings::get_ImprovementGenerations, &Settings::put_ImprovementGenerations}},
        {"Seed", {&Settings::get_Seed, &Settings::put_Seed}},
        {"OptimizationSets", {&Settings::get_OptimizationSets, &Settings::put_OptimizationSets}}};
    for (const auto& [name, pair] : longs) {
        const auto [get, put] = pair;
        setting(qPrintable(QStringLiteral("Get") + name), "", "i", [get](const Call&, Settings& object) {
            long value = 0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {Int(value)}};
        });
        setting(qPrintable(QStringLiteral("Set") + name), "i", "", [put](const Call& call, Settings& object) {
            return Outcome{(object.*put)(call.Arg(0).toInt()), {}};
        });
    }
    const std::pair<const char*, std::pair<HRESULT (Settings::*)(double&) const, HRESULT (Settings::*)(double)>>
        doubles[] = {{"Mutation", {&Settings::get_Mutation, &Settings::put_Mutation}},
                     {"Crossover", {&Settings::get_Crossover, &Settings::put_Crossover}}};
    for (const auto& [name, pair] : doubles) {
        const auto [get, put] = pair;
        setting(qPrintable(QStringLiteral("Get") + name), "", "d", [get](const Call&, Settings& object) {
            double value = 0.0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {value}};
        });
        setting(qPrintable(QStringLiteral("Set") + name), "d", "", [put](const Call& call, Settings& object) {
            return Outcome{(object.*put)(call.Arg(0).toDouble()), {}};
        });
    }
    const std::pair<const char*, std::pair<HRESULT (Settings::*)(short&) const, HRESULT (Settings::*)(short)>>
        shorts[] = {{"MaximumTime", {&Settings::get_MaximumTime, &Settings::put_MaximumTime}},
                    {"PopulationSize", {&Settings::get_PopulationSize, &Settings::put_PopulationSize}}};
    for (const auto& [name, pair] : shorts) {
        const auto [get, put] = pair;
        setting(qPrintable(QStringLiteral("Get") + name), "", "n", [get](const Call&, Settings& object) {
            short value = 0;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {QVariant::fromValue(static_cast<qint16>(value))}};
        });
        setting(qPrintable(QStringLiteral("Set") + name), "n", "", [put](const Call& call, Settings& object) {
            return Outcome{(object.*put)(static_cast<short>(call.Arg(0).toInt())), {}};
        });
    }

    for (const AutoClassId handled : {AutoClassId::kSignalAnalysis, AutoClassId::kSignalAnalysisBar,
                                      AutoClassId::kSignalAnalysisTrade, AutoClassId::kGeneticSettings})
        Add(handled, {"Release", "", "", {}, [this](const Call& call) {
                          return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
                      }});
}

} // namespace automation::dbus

#include "automation/dbus/DBusObjectTree.h"

#include "automation/AutomationHost.h"
#include "automation/ClientFiles.h"
#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusInterface.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/dbus/DBusServer.h"
#include "automation/objects/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/AutoVQConstants.h"
#include "automation/objects/AutoVQDataSeries.h"
#include "automation/objects/AutoVQExchange.h"
#include "automation/objects/AutoVQField.h"
#include "automation/objects/AutoVQFunction.h"
#include "automation/objects/AutoVQGroup.h"
#include "automation/objects/AutoVQTradingStyle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDebug>
#include <QSet>

#include <cmath>
#include <memory>

namespace automation::dbus {

namespace {

std::string Text(const QVariant& value)
{
    return value.toString().toStdString();
}

QVariant FromText(const std::string& text)
{
    return QString::fromStdString(text);
}

QVariant PathValue(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

template <typename Object> QVariant PathValue(const std::shared_ptr<Object>& object)
{
    return PathValue(ObjectPath(object.get()));
}

template <typename Collection> QVariant PathList(const std::shared_ptr<Collection>& collection)
{
    QList<QDBusObjectPath> paths;
    if (collection)
        for (const auto& item : collection->Items())
            paths.append(QDBusObjectPath(ObjectPath(item.get())));
    return QVariant::fromValue(paths);
}

QVariant Short(long value)
{
    return QVariant::fromValue(static_cast<qint16>(value));
}

QVariant Int(long value)
{
    return QVariant::fromValue(static_cast<qint32>(value));
}

// The index of the first double argument that is NaN or infinite; -1 when there is none.
int FirstNonFiniteArgument(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    for (int i = 0; i < arguments.size(); ++i)
        if (arguments[i].metaType().id() == QMetaType::Double && !std::isfinite(arguments[i].toDouble()))
            return i;
    return -1;
}

// The methods that change an object's unsaved state.
bool ChangesTheObject(const QString& method)
{
    return method.startsWith(QLatin1String("Set")) || method.startsWith(QLatin1String("Add")) ||
           method == QLatin1String("ResetName");
}

} // namespace

QVariant DBusObjectTree::Call::Arg(int index) const
{
    return message.arguments().value(index);
}

DBusObjectTree::DBusObjectTree(CAutoVQApplication& application, DBusServer& server)
    : m_application(application), m_server(server)
{
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    BuildApplication();
    BuildConstants();
    BuildRowObjects();
    BuildFieldObjects();
    BuildSeriesValues();
    BuildAnalysisObjects();
    BuildPredictionObjects();
    BuildSolutionObjects();
    m_interfaceFaults = CheckInterfaces();
    for (const QString& fault : std::as_const(m_interfaceFaults))
        qCritical("D-Bus interface: %s", qUtf8Printable(fault));
}

DBusObjectTree::~DBusObjectTree() = default;

void DBusObjectTree::Add(AutoClassId classId, Method method)
{
    m_methods[static_cast<int>(classId)].append(std::move(method));
}

void DBusObjectTree::BuildApplication()
{
    CAutoVQApplication& app = m_application;
    const auto A = AutoClassId::kApplication;
    auto flag = [&](const char* name, HRESULT (CAutoVQApplication::*getter)(bool&)) {
        Add(A, {name, "", "b", {"value"}, [&app, getter](const Call&) {
                    bool value = false;
                    const HRESULT result = (app.*getter)(value);
                    return Outcome{result, {value}};
                }});
    };
    auto count = [&](const char* name, HRESULT (CAutoVQApplication::*getter)(long&)) {
        Add(A, {name, "", "i", {"value"}, [&app, getter](const Call&) {
                    long value = 0;
                    const HRESULT result = (app.*getter)(value);
                    return Outcome{result, {Int(value)}};
                }});
    };
    auto action = [&](const char* name, HRESULT (CAutoVQApplication::*method)()) {
        Add(A, {name, "", "", {}, [&app, method](const Call&) { return Outcome{(app.*method)(), {}}; }});
    };

    Add(A, {"Connect", "", "", {}, [this](const Call& call) {
                m_server.Connect(call.message.service());
                return Outcome{};
            }});
    Add(A, {"Disconnect", "", "", {}, [this](const Call& call) {
                m_server.Disconnect(call.message.service());
                return Outcome{};
            }});
    flag("GetCompactRecommended", &CAutoVQApplication::get_CompactRecommended);
    Add(A, {"GetConstants", "", "o", {"constants"}, [&app](const Call&) {
                std::shared_ptr<CAutoVQConstants> constants;
                const HRESULT result = app.get_Constants(constants);
                return Outcome{result, {PathValue(constants)}};
            }});
    Add(A, {"GetDefaultExchange", "", "o", {"exchange"}, [&app](const Call&) {
                std::shared_ptr<CAutoVQExchange> exchange;
                const HRESULT result = app.get_DefaultExchange(exchange);
                return Outcome{result, {PathValue(exchange)}};
            }});
    Add(A, {"SetDefaultExchange", "o", "", {"exchange"}, [&app](const Call& call) {
                AutoClassId classId{};
                long id = 0;
                const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
                if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kExchange)
                    return Outcome{app.put_DefaultExchange(nullptr), {}};
                CAutoVQExchange exchange(app.Host());
                exchange.SetID(id);
                return Outcome{app.put_DefaultExchange(&exchange), {}};
            }});
    Add(A, {"GetRootGroup", "", "o", {"group"}, [&app](const Call&) {
                std::shared_ptr<CAutoVQGroup> group;
                const HRESULT result = app.get_RootGroup(group);
                return Outcome{result, {PathValue(group)}};
            }});
    flag("GetProcessingStopped", &CAutoVQApplication::get_ProcessingStopped);
    flag("GetCanClosePortfolio", &CAutoVQApplication::get_CanClosePortfolio);
    flag("GetStreaming", &CAutoVQApplication::get_Streaming);
    count("GetTaskTableCount", &CAutoVQApplication::get_TaskTableCount);
    Add(A, {"GetVersion", "", "d", {"version"}, [&app](const Call&) {
                float version = 0.0F;
                const HRESULT result = app.get_Version(version);
                return Outcome{result, {static_cast<double>(version)}};
            }});
    Add(A, {"GetWorkDirectory", "", "s", {"folder"}, [&app](const Call&) {
                std::string folder;
                const HRESULT result = app.get_WorkDirectory(folder);
                return Outcome{result, {FromText(folder)}};
            }});
    Add(A, {"GetClientFileDirectory", "", "s", {"folder"}, [&app](const Call&) {
                return Outcome{S_OK, {FromText(ClientFileDirectory(app.Host()))}};
            }});
    Add(A, {"GetBuildText", "", "s", {"text"}, [&app](const Call&) {
                std::string text;
                const HRESULT result = app.get_BuildText(text);
                return Outcome{result, {FromText(text)}};
            }});
    count("GetTaskCount", &CAutoVQApplication::get_TaskCount);
    flag("GetWorkDirectoryOpen", &CAutoVQApplication::get_WorkDirectoryOpen);

    // The collections: each getter answers the items' paths, each finder one item's path.

#define ORVANTA_COLLECTION(ListName, FindName, Getter, CollectionType)                                                 \
    Add(A, {ListName, "", "ao", {"objects"}, [&app](const Call&) {                                                     \
                std::shared_ptr<CollectionType> list;                                                                  \
                const HRESULT result = app.Getter(list);                                                               \
                return Outcome{result, {PathList(list)}};                                                              \
            }});                                                                                                       \
    Add(A, {FindName, "s", "o", {"name", "object"}, [&app](const Call& call) {                                         \
                std::shared_ptr<CollectionType> list;                                                                  \
                HRESULT result = app.Getter(list);                                                                     \
                if (Failed(result))                                                                                    \
                    return Outcome{result, {}};                                                                        \
                CollectionType::ItemPtr item;                                                                          \
                result = list->FindByName(Text(call.Arg(0)), item);                                                    \
                return Outcome{result, {PathValue(item)}};                                                             \
            }});
    ORVANTA_COLLECTION("GetAlerts", "FindAlert", get_Alerts, CAutoVQFunctionCollection)
    ORVANTA_COLLECTION("GetCommonSignalAnalyses", "FindCommonSignalAnalysis", get_CommonSignalAnalyses,
                       CAutoVQCommonSignalAnalysisCollection)
    ORVANTA_COLLECTION("GetDataSeries", "FindDataSeries", get_DataSeries, CAutoVQDataSeriesCollection)
    ORVANTA_COLLECTION("GetEntryExitSystems", "FindEntryExitSystem", get_EntryExitSystems, CAutoVQFunctionCollection)
    ORVANTA_COLLECTION("GetExchanges", "FindExchange", get_Exchanges, CAutoVQExchangeCollection)
    ORVANTA_COLLECTION("GetFunctions", "FindFunction", get_Functions, CAutoVQFunctionCollection)
    ORVANTA_COLLECTION("GetGroups", "FindGroup", get_Groups, CAutoVQGroupCollection)
    ORVANTA_COLLECTION("GetQuantisets", "FindQuantiset", get_Quantisets, CAutoVQFunctionCollection)
    ORVANTA_COLLECTION("GetTradingStyles", "FindTradingStyle", get_TradingStyles, CAutoVQTradingStyleCollection)
#undef ORVANTA_COLLECTION

    Add(A, {"OpenWorkDirectory", "si", "", {"folder", "mode"}, [&app](const Call& call) {
                return Outcome{app.OpenWorkDirectory(Text(call.Arg(0)), call.Arg(1).toInt()), {}};
            }});
    action("CompactPortfolio", &CAutoVQApplication::CompactPortfolio);
    Add(A, {"AddMessage", "si", "", {"text", "type"}, [&app](const Call& call) {
                return Outcome{app.AddMessage(Text(call.Arg(0)), call.Arg(1).toInt()), {}};
            }});
    action("RestartProcessing", &CAutoVQApplication::RestartProcessing);
    action("StartStreaming", &CAutoVQApplication::StartStreaming);
    action("StopProcessing", &CAutoVQApplication::StopProcessing);
    action("StopStreaming", &CAutoVQApplication::StopStreaming);
    action("UpdateSolutionService", &CAutoVQApplication::UpdateSolutionService);
    Add(A, {"ImportQuantisetFile", "sb", "o", {"fileName", "rename", "quantiset"}, [&app](const Call& call) {
                std::shared_ptr<CAutoVQFunction> quantiset;
                const HRESULT result = app.ImportQuantisetFile(Text(call.Arg(0)), call.Arg(1).toBool(), quantiset);
                return Outcome{result, {PathValue(quantiset)}};
            }});
    Add(A, {"ImportFunctionFile", "sb", "", {"fileName", "includeMarked"}, [&app](const Call& call) {
                return Outcome{app.ImportFunctionFile(Text(call.Arg(0)), call.Arg(1).toBool()), {}};
            }});
    Add(A, {"ReopenWorkDirectory", "i", "", {"mode"}, [&app](const Call& call) {
                return Outcome{app.ReopenWorkDirectory(call.Arg(0).toInt()), {}};
            }});
    Add(A, {"RaiseAlertEvent", "idsn", "", {"fieldId", "date", "text", "latest"}, [&app](const Call& call) {
                return Outcome{app.RaiseAlertEvent(call.Arg(0).toInt(), call.Arg(1).toDouble(), Text(call.Arg(2)),
                                                   static_cast<short>(call.Arg(3).toInt())),
                               {}};
            }});
    Add(A, {"RaiseDataChangedEvent",
            "iiidd",
            "",
            {"seriesId", "groupId", "flags", "first", "last"},
            [&app](const Call& call) {
                return Outcome{app.RaiseDataChangedEvent(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toInt(),
                                                         call.Arg(3).toDouble(), call.Arg(4).toDouble()),
                               {}};
            }});
    Add(A, {"RaiseFieldChangedEvent", "ii", "", {"fieldId", "flags"}, [&app](const Call& call) {
                return Outcome{app.RaiseFieldChangedEvent(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
            }});
    Add(A,
        {"RaiseImportEvent", "iid", "", {"code", "seriesId", "date"}, [&app](const Call& call) {
             return Outcome{app.RaiseImportEvent(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toDouble()), {}};
         }});
    Add(A, {"RaiseMessageEvent", "sdii", "", {"text", "date", "seriesId", "groupId"}, [&app](const Call& call) {
                return Outcome{app.RaiseMessageEvent(Text(call.Arg(0)), call.Arg(1).toDouble(), call.Arg(2).toInt(),
                                                     call.Arg(3).toInt()),
                               {}};
            }});
    Add(A, {"RaiseProcessingStateEvent", "i", "", {"state"}, [&app](const Call& call) {
                return Outcome{app.RaiseProcessingStateEvent(call.Arg(0).toInt()), {}};
            }});
    Add(A,
        {"RaiseMessageEvent2", "sndii", "", {"text", "type", "date", "seriesId", "groupId"}, [&app](const Call& call) {
             return Outcome{app.RaiseMessageEvent2(Text(call.Arg(0)), static_cast<short>(call.Arg(1).toInt()),
                                                   call.Arg(2).toDouble(), call.Arg(3).toInt(), call.Arg(4).toInt()),
                            {}};
         }});
    Add(A, {"GetDiagnosticBuild", "", "b", {"value"}, [&app](const Call&) {
                bool value = false;
                return Outcome{app.get_DiagnosticBuild(value), {value}};
            }});
    action("RepairPortfolio", &CAutoVQApplication::RepairPortfolio);
    Add(A, {"GetInterfaceRevision", "", "n", {"value"}, [&app](const Call&) {
                short value = 0;
                return Outcome{app.get_InterfaceRevision(value), {Short(value)}};
            }});
    Add(A, {"GetInterfaceVersion", "", "n", {"value"}, [&app](const Call&) {
                short value = 0;
                return Outcome{app.get_InterfaceVersion(value), {Short(value)}};
            }});
}

void DBusObjectTree::BuildConstants()
{
    const auto C = AutoClassId::kConstants;
    auto number = [&](const char* name, HRESULT (CAutoVQConstants::*getter)(double&) const) {
        Add(C, {name, "", "d", {"value"}, [getter](const Call&) {
                    double value = 0.0;
                    const HRESULT result = (CAutoVQConstants().*getter)(value);
                    return Outcome{result, {value}};
                }});
    };
    number("GetEmptyValue", &CAutoVQConstants::get_EmptyValue);
    Add(C, {"GetMaxLong", "", "i", {"value"}, [](const Call&) {
                long value = 0;
                const HRESULT result = CAutoVQConstants().get_MaxLong(value);
                return Outcome{result, {Int(value)}};
            }});
    number("GetSignalLong", &CAutoVQConstants::get_SignalLong);
    number("GetSignalExitShort", &CAutoVQConstants::get_SignalExitShort);
    number("GetSignalNone", &CAutoVQConstants::get_SignalNone);
    number("GetSignalExitLong", &CAutoVQConstants::get_SignalExitLong);
    number("GetSignalShort", &CAutoVQConstants::get_SignalShort);
    number("GetLongThreshold", &CAutoVQConstants::get_LongThreshold);
    number("GetExitShortThreshold", &CAutoVQConstants::get_ExitShortThreshold);
    number("GetExitLongThreshold", &CAutoVQConstants::get_ExitLongThreshold);
    number("GetShortThreshold", &CAutoVQConstants::get_ShortThreshold);
}

void DBusObjectTree::BuildRowObjects()
{
    AutomationHost& host = m_application.Host();
    // Each call makes the object from the path's id, as a parent binds a new child.
    auto style = [&host](long id) {
        CAutoVQTradingStyle object(host);
        object.put_ID(id);
        return object;
    };
    auto function = [&host](long id) {
        CAutoVQFunction object(host);
        object.put_ID(id);
        return object;
    };
    auto exchange = [&host](long id) {
        CAutoVQExchange object(host);
        object.SetID(id);
        return object;
    };
    auto series = [&host](long id) {
        CAutoVQDataSeries object(host);
        object.SetID(id);
        return object;
    };
    auto group = [&host](long id) {
        CAutoVQGroup object(host);
        object.SetID(id);
        return object;
    };
    auto textGetter = [&](AutoClassId classId, const char* name, auto make, auto getter) {
        Add(classId, {name, "", "s", {"value"}, [make, getter](const Call& call) {
                          const auto object = make(call.id);
                          std::string text;
                          const HRESULT result = (object.*getter)(text);
                          return Outcome{result, {FromText(text)}};
                      }});
    };
    auto idGetter = [&](AutoClassId classId, const char* name, auto make, auto getter) {
        Add(classId, {name, "", "i", {"value"}, [make, getter](const Call& call) {
                          const auto object = make(call.id);
                          long value = 0;
                          const HRESULT result = (object.*getter)(value);
                          return Outcome{result, {Int(value)}};
                      }});
    };
    auto flagGetter = [&](AutoClassId classId, const char* name, auto make, auto getter) {
        Add(classId, {name, "", "b", {"value"}, [make, getter](const Call& call) {
                          const auto object = make(call.id);
                          bool value = false;
                          const HRESULT result = (object.*getter)(value);
                          return Outcome{result, {value}};
                      }});
    };

    const auto TS = AutoClassId::kTradingStyle;
    flagGetter(TS, "GetIsForSignal", style, &CAutoVQTradingStyle::get_IsForSignal);
    flagGetter(TS, "GetIsCurrentForSignal", style, &CAutoVQTradingStyle::get_IsCurrentForSignal);
    flagGetter(TS, "GetIsDefaultForSignal", style, &CAutoVQTradingStyle::get_IsDefaultForSignal);
    textGetter(TS, "GetName", style, &CAutoVQTradingStyle::get_Name);
    idGetter(TS, "GetMarketType", style, &CAutoVQTradingStyle::get_MarketType);
    idGetter(TS, "GetID", style, &CAutoVQTradingStyle::get_ID);

    const auto F = AutoClassId::kFunction;
    textGetter(F, "GetName", function, &CAutoVQFunction::get_Name);
    textGetter(F, "GetNameInFormula", function, &CAutoVQFunction::get_NameInFormula);
    idGetter(F, "GetType", function, &CAutoVQFunction::get_Type);
    idGetter(F, "GetID", function, &CAutoVQFunction::get_ID);
    Add(F, {"Export", "s", "", {"fileName"}, [function](const Call& call) {
                return Outcome{function(call.id).Export(Text(call.Arg(0))), {}};
            }});

    const auto X = AutoClassId::kExchange;
    textGetter(X, "GetName", exchange, &CAutoVQExchange::get_Name);
    idGetter(X, "GetID", exchange, &CAutoVQExchange::GetID);

    const auto DS = AutoClassId::kDataSeries;
    using Series = CAutoVQDataSeries;
    textGetter(DS, "GetName", series, &Series::get_Name);
    textGetter(DS, "GetSymbol", series, &Series::get_Symbol);
    textGetter(DS, "GetLastImportFilePath", series, &Series::get_LastImportFilePath);
    idGetter(DS, "GetID", series, &Series::GetID);
    idGetter(DS, "GetDataSource", series, &Series::get_DataSource);
    idGetter(DS, "GetForexLocalization", series, &Series::get_ForexLocalization);
    idGetter(DS, "GetMarketType", series, &Series::get_MarketType);
    idGetter(DS, "GetPeriodType", series, &Series::get_PeriodType);
    idGetter(DS, "GetTotalSamples", series, &Series::get_TotalSamples);
    flagGetter(DS, "GetStreamIntradayData", series, &Series::get_StreamIntradayData);
    auto dateGetter = [&](const char* name, HRESULT (Series::*getter)(double&) const) {
        Add(DS, {name, "", "d", {"date"}, [series, getter](const Call& call) {
                     double value = 0.0;
                     const HRESULT result = (series(call.id).*getter)(value);
                     return Outcome{result, {value}};
                 }});
    };
    dateGetter("GetFirstDate", &Series::get_FirstDate);
    dateGetter("GetLastDate", &Series::get_LastDate);
    dateGetter("GetLastImportFileDate", &Series::get_LastImportFileDate);
    Add(DS, {"GetPeriodWidth", "", "n", {"minutes"}, [series](const Call& call) {
                 short minutes = 0;
                 const HRESULT result = series(call.id).get_PeriodWidth(minutes);
                 return Outcome{result, {Short(minutes)}};
             }});
    // The trading values, each under its own name; pip size and minimum price movement are one value.
    const std::pair<const char*, Series::TradingValueIndex> tradingValues[] = {
        {"ForexBidAskSpread", Series::kBidAskSpread},
        {"ForexPipSize", Series::kMinPriceMovement},
        {"FuturesInitialMargin", Series::kMarginInitial},
        {"FuturesMaintenanceMargin", Series::kMarginMaint},
        {"FuturesMinimumPriceEquivalent", Series::kMinPriceEquivalent},
        {"FuturesMinimumPriceMovement", Series::kMinPriceMovement},
    };
    for (const auto& [name, index] : tradingValues) {
        const Series::TradingValueIndex which = index;
        Add(DS, {QStringLiteral("Get") + name, "", "d", {"value"}, [series, which](const Call& call) {
                     double value = 0.0;
                     const HRESULT result = series(call.id).GetTradingValue(which, value);
                     return Outcome{result, {value}};
                 }});
        Add(DS, {QStringLiteral("Set") + name, "d", "", {"value"}, [series, which](const Call& call) {
                     auto object = series(call.id);
                     return Outcome{object.PutTradingValue(which, call.Arg(0).toDouble()), {}};
                 }});
    }
    auto intSetter = [&](const char* name, HRESULT (Series::*setter)(long)) {
        Add(DS, {name, "i", "", {"value"}, [series, setter](const Call& call) {
                     auto object = series(call.id);
                     return Outcome{(object.*setter)(call.Arg(0).toInt()), {}};
                 }});
    };
    intSetter("SetDataSource", &Series::put_DataSource);
    intSetter("SetForexLocalization", &Series::put_ForexLocalization);
    intSetter("SetMarketType", &Series::put_MarketType);
    auto textSetter = [&](const char* name, HRESULT (Series::*setter)(const std::string&)) {
        Add(DS, {name, "s", "", {"value"}, [series, setter](const Call& call) {
                     auto object = series(call.id);
                     return Outcome{(object.*setter)(Text(call.Arg(0))), {}};
                 }});
    };
    textSetter("SetName", &Series::put_Name);
    textSetter("SetSymbol", &Series::put_Symbol);
    textSetter("SetLastImportFilePath", &Series::put_LastImportFilePath);
    Add(DS, {"SetLastImportFileDate", "d", "", {"date"}, [series](const Call& call) {
                 auto object = series(call.id);
                 return Outcome{object.put_LastImportFileDate(call.Arg(0).toDouble()), {}};
             }});
    Add(DS, {"SetStreamIntradayData", "b", "", {"value"}, [series](const Call& call) {
                 auto object = series(call.id);
                 return Outcome{object.put_StreamIntradayData(call.Arg(0).toBool()), {}};
             }});
    Add(DS, {"Delete", "", "", {}, [series](const Call& call) {
                 auto object = series(call.id);
                 return Outcome{object.Delete(), {}};
             }});
    Add(DS, {"RemoveDateRange", "dd", "", {"start", "end"}, [series](const Call& call) {
                 auto object = series(call.id);
                 return Outcome{object.RemoveDateRange(call.Arg(0).toDouble(), call.Arg(1).toDouble()), {}};
             }});
    Add(DS, {"GetExchange", "", "o", {"exchange"}, [series](const Call& call) {
                 std::shared_ptr<CAutoVQExchange> exchange;
                 const HRESULT result = series(call.id).get_Exchange(exchange);
                 return Outcome{result, {PathValue(exchange)}};
             }});
    Add(DS, {"SetExchange", "o", "", {"exchange"}, [series, exchange](const Call& call) {
                 auto object = series(call.id);
                 AutoClassId classId{};
                 long id = 0;
                 if (!ParseObjectPath(qvariant_cast<QDBusObjectPath>(call.Arg(0)).path(), classId, id) ||
                     classId != AutoClassId::kExchange)
                     return Outcome{object.put_Exchange(nullptr), {}};
                 const CAutoVQExchange argument = exchange(id);
                 return Outcome{object.put_Exchange(&argument), {}};
             }});
    Add(DS, {"GetParentGroups", "", "ao", {"groups"}, [series](const Call& call) {
                 std::shared_ptr<CAutoVQGroupCollection> groups;
                 const HRESULT result = series(call.id).get_ParentGroups(groups);
                 return Outcome{result, {PathList(groups)}};
             }});
    Add(DS, {"GetBuyAndHoldAnalysis", "", "o", {"analysis"}, [this, series](const Call& call) {
                 auto object = series(call.id);
                 std::shared_ptr<CAutoVQFieldAnalysis> analysis;
                 const HRESULT result = object.get_BuyAndHoldAnalysis(analysis);
                 return Outcome{result, {PathValue(Hand(call, analysis))}};
             }});
    Add(DS, {"GetForexConversionDataSeries", "", "o", {"series"}, [series](const Call& call) {
                 std::shared_ptr<CAutoVQDataSeries> other;
                 const HRESULT result = series(call.id).get_ForexConversionDataSeries(other);
                 return Outcome{result, {PathValue(other)}};
             }});
    Add(DS, {"SetForexConversionDataSeries", "o", "", {"series"}, [series](const Call& call) {
                 auto object = series(call.id);
                 const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
                 if (path == QLatin1String("/"))
                     return Outcome{object.SetForexConversionDataSeries(nullptr), {}};
                 AutoClassId classId{};
                 long id = 0;
                 if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kDataSeries)
                     return Outcome{E_INVALIDARG, {}};
                 const CAutoVQDataSeries argument = series(id);
                 return Outcome{object.SetForexConversionDataSeries(&argument), {}};
             }});

    // A common signal analysis is found again by its code among the application's.
    CAutoVQApplication& app = m_application;
    const auto CSA = AutoClassId::kCommonSignalAnalysis;
    auto analysis = [&app](long code, CAutoVQCommonSignalAnalysisCollection::ItemPtr& item) {
        std::shared_ptr<CAutoVQCommonSignalAnalysisCollection> all;
        const HRESULT result = app.get_CommonSignalAnalyses(all);
        return Failed(result) ? result : all->FindByCode(code, item);
    };
    Add(CSA, {"GetName", "", "s", {"name"}, [analysis](const Call& call) {
                  CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
                  HRESULT result = analysis(call.id, item);
                  std::string name;
                  if (result == S_OK)
                      result = item->get_Name(name);
                  return Outcome{result, {FromText(name)}};
              }});
    Add(CSA, {"GetCode", "", "i", {"code"}, [analysis](const Call& call) {
                  CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
                  HRESULT result = analysis(call.id, item);
                  long code = 0;
                  if (result == S_OK)
                      result = item->get_Code(code);
                  return Outcome{result, {Int(code)}};
              }});

    const auto G = AutoClassId::kGroup;
    using Group = CAutoVQGroup;
    textGetter(G, "GetName", group, &Group::get_Name);
    idGetter(G, "GetID", group, &Group::GetID);
    idGetter(G, "GetPeriodType", group, &Group::get_PeriodType);
    Add(G, {"GetPeriodWidth", "", "n", {"minutes"}, [group](const Call& call) {
                short minutes = 0;
                const HRESULT result = group(call.id).get_PeriodWidth(minutes);
                return Outcome{result, {Short(minutes)}};
            }});
    Add(G, {"SetName", "s", "", {"name"}, [group](const Call& call) {
                auto object = group(call.id);
                return Outcome{object.put_Name(Text(call.Arg(0))), {}};
            }});
    const std::pair<const char*, HRESULT (Group::*)(double&) const> groupDates[] = {
        {"GetEarliestFirstDate", &Group::get_EarliestFirstDate},
        {"GetEarliestLastDate", &Group::get_EarliestLastDate},
        {"GetLatestFirstDate", &Group::get_LatestFirstDate},
        {"GetLatestLastDate", &Group::get_LatestLastDate},
    };
    for (const auto& [name, getter] : groupDates) {
        const auto read = getter;
        Add(G, {name, "", "d", {"date"}, [group, read](const Call& call) {
                    double date = 0.0;
                    const HRESULT result = (group(call.id).*read)(date);
                    return Outcome{result, {date}};
                }});
    }
    Add(G, {"GetParentGroup", "", "o", {"group"}, [group](const Call& call) {
                std::shared_ptr<CAutoVQGroup> parent;
                const HRESULT result = group(call.id).get_ParentGroup(parent);
                return Outcome{result, {PathValue(parent)}};
            }});
    Add(G, {"GetDataSeries", "", "ao", {"series"}, [group](const Call& call) {
                std::shared_ptr<CAutoVQDataSeriesCollection> list;
                const HRESULT result = group(call.id).get_DataSeries(list);
                return Outcome{result, {PathList(list)}};
            }});
    Add(G, {"GetGroups", "", "ao", {"groups"}, [group](const Call& call) {
                std::shared_ptr<CAutoVQGroupCollection> list;
                const HRESULT result = group(call.id).get_Groups(list);
                return Outcome{result, {PathList(list)}};
            }});
    Add(G, {"Delete", "", "", {}, [group](const Call& call) {
                auto object = group(call.id);
                return Outcome{object.Delete(), {}};
            }});
    Add(G, {"RemoveDateRange", "dd", "", {"start", "end"}, [group](const Call& call) {
                auto object = group(call.id);
                return Outcome{object.RemoveDateRange(call.Arg(0).toDouble(), call.Arg(1).toDouble()), {}};
            }});
    Add(G, {"CreateSubgroup", "s", "o", {"name", "group"}, [group](const Call& call) {
                auto object = group(call.id);
                std::shared_ptr<CAutoVQGroup> child;
                const HRESULT result = object.CreateSubgroup(Text(call.Arg(0)), child);
                return Outcome{result, {PathValue(child)}};
            }});
}

QString DBusObjectTree::introspect(const QString& path) const
{
    AutoClassId classId{};
    long id = 0;
    if (!DBusHandleTable::IsHandlePath(path, classId) && !ParseObjectPath(path, classId, id))
        return {};
    const DBusInterface* interface = DBusInterface::OfClass(classId);
    if (!interface || !m_methods.contains(static_cast<int>(classId)))
        return {};
    return interface->Introspection([&](const QString& method) { return Offered(classId, method); });
}

QStringList DBusObjectTree::CheckInterfaces() const
{
    QStringList faults;
    for (const AutoClassEntry& entry : ObjectMap()) {
        const QString fileName = QString::fromStdString(InterfaceName(entry.id)) + QStringLiteral(".xml");
        const QString text = DBusInterface::FileText(entry.id);
        const DBusInterface* interface = DBusInterface::OfClass(entry.id);
        const QVector<Method> methods = m_methods.value(static_cast<int>(entry.id));
        if (!text.isEmpty() && !interface) {
            DBusInterface unread;
            QString error;
            DBusInterface::Parse(text, unread, error);
            faults.append(QStringLiteral("%1 does not read: %2").arg(fileName, error));
            continue;
        }
        if (methods.isEmpty()) {
            if (interface)
                faults.append(QStringLiteral("%1 describes a class that serves nothing").arg(fileName));
            continue;
        }
        if (!interface) {
            faults.append(
                QStringLiteral("%1 serves methods but has no file %2").arg(QLatin1String(entry.className), fileName));
            continue;
        }
        if (interface->Name() != QString::fromStdString(InterfaceName(entry.id)))
            faults.append(QStringLiteral("%1 names the interface %2").arg(fileName, interface->Name()));
        QSet<QString> served;
        for (const Method& method : methods) {
            const QString member = interface->Name() + QLatin1Char('.') + method.name;
            if (served.contains(method.name))
                faults.append(QStringLiteral("%1 is served twice").arg(member));
            served.insert(method.name);
            const DBusMember* described = interface->Method(method.name);
            if (!described)
                faults.append(QStringLiteral("%1 is served but not in %2").arg(member, fileName));
            else if (described->Signature(false) != method.in || described->Signature(true) != method.out)
                faults.append(
                    QStringLiteral("%1 is served as (%2)->(%3), described as (%4)->(%5)")
                        .arg(member, method.in, method.out, described->Signature(false), described->Signature(true)));
            else if (described->ArgumentNames() != method.argNames)
                faults.append(QStringLiteral("%1 names its arguments %2, described as %3")
                                  .arg(member, method.argNames.join(','), described->ArgumentNames().join(',')));
        }
        for (const DBusMember& described : interface->Methods())
            if (!served.contains(described.name))
                faults.append(
                    QStringLiteral("%1.%2 is described but not served").arg(interface->Name(), described.name));
    }
    return faults;
}

DBusObjectTree::Outcome DBusObjectTree::LimitsExceeded()
{
    return Outcome{E_OUTOFMEMORY,
                   {},
                   QStringLiteral("the answer would exceed the bus's message limit; ask for fewer bars or fields"),
                   QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded")};
}

DBusObjectTree::Outcome DBusObjectTree::Serve(const Method& method, const Call& call)
{
    // Marks the object as served for the whole call, nested event loops included.
    class Serving {
    public:
        Serving(DBusObjectTree& tree, const Call& served) : m_tree(tree)
        {
            m_tree.m_servingPaths.append(served.message.path());
            m_tree.m_servingObjects.append(served.object.get());
        }
        ~Serving()
        {
            m_tree.m_servingPaths.removeLast();
            m_tree.m_servingObjects.removeLast();
        }
        Serving(const Serving&) = delete;
        Serving& operator=(const Serving&) = delete;

    private:
        DBusObjectTree& m_tree;
    } serving(*this, call);
    // A call served while this one waits has a mark of its own.
    const bool outer = m_handsRefused;
    m_handsRefused = false;
    Outcome outcome = method.run(call);
    if (m_handsRefused)
        outcome = Outcome{E_OUTOFMEMORY, {}};
    m_handsRefused = outer;
    return outcome;
}

bool DBusObjectTree::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    AutoClassId classId{};
    long id = 0;
    const bool handlePath = DBusHandleTable::IsHandlePath(message.path(), classId);
    if (!handlePath && !ParseObjectPath(message.path(), classId, id))
        return false;
    const auto methods = m_methods.value(static_cast<int>(classId));
    const QString interface = QString::fromStdString(InterfaceName(classId));
    if (!message.interface().isEmpty() && message.interface() != interface)
        return false;
    const Method* found = nullptr;
    for (const Method& method : methods)
        if (method.name == message.member())
            found = &method;
    if (!found)
        return false;
    QDBusMessage reply;
    if (!Offered(classId, found->name)) {
        reply = message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("%1 is not offered: the program's settings do not let clients raise events")
                .arg(found->name));
    } else if (message.signature() != found->in) {
        reply = message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("%1 takes (%2), not (%3)").arg(found->name, found->in, message.signature()));
    } else if (m_application.IsBusy() && classId != AutoClassId::kConstants) {
        reply = message.createErrorReply(ErrorName(RPC_E_CALL_REJECTED),
                                         QString::fromStdString(ResultCodeText(RPC_E_CALL_REJECTED)) + ": " +
                                             ResultDescription(RPC_E_CALL_REJECTED));
    } else {
        // A caller counts as a client while it stays on the bus, as a holder of an object would:
        // the program stays up for it and sends it the events.
        if (found->name != QLatin1String("Disconnect"))
            m_server.Connect(message.service());
        AutoObjectPtr object;
        const HRESULT bound = ObjectFor(message.path(), message.service(), object);
        Outcome outcome;
        if (Failed(bound))
            outcome = Outcome{bound, {}};
        else if (const int bad = FirstNonFiniteArgument(message); bad >= 0)
            // No number the program stores or computes with is NaN or infinite.
            outcome =
                Outcome{E_INVALIDARG, {}, QStringLiteral("%1 is not a finite number").arg(found->argNames.value(bad))};
        else if (!handlePath && object && ChangesTheObject(found->name))
            // The object of a stored field's path lives for one call: a change would be dropped.
            outcome = Outcome{E_NOTIMPL,
                              {},
                              QStringLiteral("a stored field's path only reads; change the field through a handle "
                                             "(FindField or GetFields of its series or group)")};
        else if (m_servingPaths.contains(message.path()) || (object && m_servingObjects.contains(object.get())))
            outcome = Outcome{RPC_E_CALL_REJECTED, {}, QStringLiteral("the object is still busy with an earlier call")};
        else
            outcome = Serve(*found, Call{message, id, object});
        if (Failed(outcome.result))
            reply = message.createErrorReply(
                outcome.errorName.isEmpty() ? ErrorName(outcome.result) : outcome.errorName,
                QString::fromStdString(ResultCodeText(outcome.result)) + ": " +
                    (outcome.detail.isEmpty() ? QString::fromLatin1(ResultDescription(outcome.result))
                                              : outcome.detail));
        else if (MarshalledSize(outcome.values) > m_replyLimit) {
            // The bus would drop the reply and leave the client waiting.
            const Outcome limits = LimitsExceeded();
            reply = message.createErrorReply(limits.errorName, QString::fromStdString(ResultCodeText(limits.result)) +
                                                                   ": " + limits.detail);
        } else
            reply = message.createReply(outcome.values);
    }
    connection.send(reply);
    return true;
}

} // namespace automation::dbus

/*
 * Serves the automation objects on D-Bus from a table of methods per class. The constructor fills
 * the table through the Build functions, then compares it with the interface descriptions and logs
 * what differs. A call enters at handleMessage, which reads the class and the id from the path,
 * finds the method, tests whether it may run now and binds the object; Serve then runs it and
 * gathers the reason for a refusal. Calls can nest when a method runs an event loop, so the paths
 * and objects being served are kept as stacks that the nested calls share.
 */
#include "automation/dbus/DBusObjectTree.h"

#include "automation/AutomationHost.h"
#include "automation/ClientFiles.h"
#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusInterface.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/dbus/DBusServer.h"
#include "automation/objects/AutoVQConstants.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "foundation/GlobalLockState.h"
#include "foundation/WriteRefusal.h"
#include "platform/WriteScopeMark.h"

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

// The qualified call reaches the namespace's own PathValue, which takes a path; an unqualified one
// would be looked up in this unnamed namespace first and stop at this template.
template <typename Object> QVariant PathValue(const std::shared_ptr<Object>& object)
{
    return dbus::PathValue(ObjectPath(object.get()));
}

// A null collection becomes an empty list of the same type, so the answer still matches an "ao"
// signature. The variant can travel in a message because the constructor registers
// QList<QDBusObjectPath> with the D-Bus type system.
template <typename Collection> QVariant PathList(const std::shared_ptr<Collection>& collection)
{
    QList<QDBusObjectPath> paths;
    if (collection)
        for (const auto& item : collection->Items())
            paths.append(QDBusObjectPath(ObjectPath(item.get())));
    return QVariant::fromValue(paths);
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

// Whether a method of the kind is told busy while the thread that serves the bus waits: a write
// would change what the user is being asked about, or wait for the lock this thread holds. With
// a write scope open on the thread (the build without the loop check) a control is refused too:
// a stop of the processing waits for workers that may wait for that scope's lock.
bool RefusedWhileTheThreadWaits(DBusObjectTree::MethodKind kind)
{
    switch (kind) {
    case DBusObjectTree::MethodKind::kWrites:
        return true;
    case DBusObjectTree::MethodKind::kControls:
        return !platform::OpenWriteScopes().empty();
    case DBusObjectTree::MethodKind::kReads:
    case DBusObjectTree::MethodKind::kHands:
    case DBusObjectTree::MethodKind::kEdits:
        return false;
    }
    // Reached by a number that is no enumerator; it is treated like a write and refused.
    return true;
}

// Tells an enumerator from a number merely cast into the type. The switch has no default, so a
// kind added to the enumeration has to be listed here, or Add refuses to register the methods of
// that kind.
bool Declared(DBusObjectTree::MethodKind kind)
{
    switch (kind) {
    case DBusObjectTree::MethodKind::kReads:
    case DBusObjectTree::MethodKind::kHands:
    case DBusObjectTree::MethodKind::kEdits:
    case DBusObjectTree::MethodKind::kControls:
    case DBusObjectTree::MethodKind::kWrites:
        return true;
    }
    return false;
}

} // namespace

// An index past the last argument gives an invalid QVariant, which converts to 0, false or an
// empty string. handleMessage has compared the signatures before a method runs, so an index that
// fits the method's own in signature finds an argument of the expected type.
QVariant DBusObjectTree::Call::Arg(int index) const
{
    return message.arguments().value(index);
}

// Order matters here: the list type is registered before a method can answer with it, and
// CheckInterfaces runs after the last Build function because it compares the finished table with
// the descriptions. Faults are logged and kept in m_interfaceFaults but do not stop the
// construction, so the registered methods are served all the same.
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
    m_interfaceFaults = m_registrationFaults + CheckInterfaces();
    for (const QString& fault : std::as_const(m_interfaceFaults))
        qCritical("D-Bus interface: %s", qUtf8Printable(fault));
}

DBusObjectTree::~DBusObjectTree() = default;

// Appends to the class's list. The kind given here overwrites the one the method brought along,
// and it later decides whether the call may run while the thread waits and whether a stored
// field's path accepts it. A method with an undeclared kind is left out of the table and noted as
// a fault, which the constructor logs.
void DBusObjectTree::Add(AutoClassId classId, MethodKind kind, Method method)
{
    if (!Declared(kind)) {
        m_registrationFaults.append(QStringLiteral("%1.%2 is registered without a declared kind")
                                        .arg(QString::fromStdString(InterfaceName(classId)), method.name));
        return;
    }
    method.kind = kind;
    m_methods[static_cast<int>(classId)].append(std::move(method));
}

// Flattens the table into one list; the integer key is turned back into the class id it was cast
// from in Add.
QVector<DBusObjectTree::RegisteredMethod> DBusObjectTree::Registered() const
{
    QVector<RegisteredMethod> registered;
    for (auto it = m_methods.cbegin(); it != m_methods.cend(); ++it)
        for (const Method& method : it.value())
            registered.append({static_cast<AutoClassId>(it.key()), method.name, method.in, method.kind});
    return registered;
}

// An entry passed to Add gives the method's name, its in and out signatures, the argument names
// (in before out) and the function that runs it. In a signature i is a 32-bit integer, n a 16-bit
// one, d a double, s a string, b a boolean, o an object path and ao an array of paths. AddMessage
// with "si" and "" thus takes a string and an integer and answers with no value.
void DBusObjectTree::BuildApplication()
{
    // The lambdas below capture app by reference, which binds to the application itself and not to
    // this local name. They stay valid after the function returns, for as long as the application
    // lives.
    CAutoVQApplication& app = m_application;
    const auto A = AutoClassId::kApplication;
    using App = CAutoVQApplication;
    // Methods registered through onApp run on the one application object, so the id of the call
    // plays no part.
    const Methods<App> onApp(*this, {A}, MethodKind::kWrites,
                             [&app](const Call& call, const ObjectRun<App>& run) { return run(call, app); });

    // The sender's name on the bus is the identity under which the server counts a client.
    Add(A, MethodKind::kHands, {"Connect", "", "", {}, [this](const Call& call) {
                                    m_server.Connect(call.message.service());
                                    return Outcome{};
                                }});
    // handleMessage leaves this one method out when it counts a caller as a client; otherwise the
    // call would first enrol the caller it is about to drop.
    Add(A, MethodKind::kHands, {"Disconnect", "", "", {}, [this](const Call& call) {
                                    m_server.Disconnect(call.message.service());
                                    return Outcome{};
                                }});
    onApp.Get("GetCompactRecommended", "value", &App::get_CompactRecommended);
    onApp.GetsRow("GetConstants", "constants", &App::get_Constants);
    onApp.GetsRow("GetDefaultExchange", "exchange", &App::get_DefaultExchange);
    // A path that does not parse and a path of another class both reach the setter as null, so "/"
    // and a group's path have the same effect. With an exchange path, the id goes into an object
    // on the stack whose address is good for the length of the setter's call only.
    Add(A, MethodKind::kWrites, {"SetDefaultExchange", "o", "", {"exchange"}, [&app](const Call& call) {
                                     AutoClassId classId{};
                                     long id = 0;
                                     const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
                                     if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kExchange)
                                         return Outcome{app.put_DefaultExchange(nullptr), {}};
                                     CAutoVQExchange exchange(app.Host());
                                     exchange.SetID(id);
                                     return Outcome{app.put_DefaultExchange(&exchange), {}};
                                 }});
    onApp.GetsRow("GetRootGroup", "group", &App::get_RootGroup);
    onApp.Get("GetProcessingStopped", "value", &App::get_ProcessingStopped);
    onApp.Get("GetCanClosePortfolio", "value", &App::get_CanClosePortfolio);
    onApp.Get("GetStreaming", "value", &App::get_Streaming);
    onApp.Get("GetTaskTableCount", "value", &App::get_TaskTableCount);
    // D-Bus has no single-precision type, so the float is widened to a double. The client sees the
    // float's exact value: 1.1F would arrive as about 1.10000002.
    Add(A, MethodKind::kReads, {"GetVersion", "", "d", {"version"}, [&app](const Call&) {
                                    float version = 0.0F;
                                    const HRESULT result = app.get_Version(version);
                                    return Outcome{result, {static_cast<double>(version)}};
                                }});
    onApp.Get("GetWorkDirectory", "folder", &App::get_WorkDirectory);
    Add(A, MethodKind::kReads, {"GetClientFileDirectory", "", "s", {"folder"}, [&app](const Call&) {
                                    return Outcome{S_OK, {DBusValue<std::string>::To(ClientFileDirectory(app.Host()))}};
                                }});
    onApp.Get("GetBuildText", "text", &App::get_BuildText);
    onApp.Get("GetTaskCount", "value", &App::get_TaskCount);
    onApp.Get("GetWorkDirectoryOpen", "value", &App::get_WorkDirectoryOpen);

    // The collections: each getter answers the items' paths, each finder one item's path.

    auto collection = [&onApp](const char* listName, const char* findName, auto getter) {
        using List = typename GetterValue<decltype(getter)>::Type;
        // The getter is copied into the stored lambda, which runs long after this helper has
        // returned. When the getter fails, handleMessage sends the error and the list built here
        // is dropped.
        onApp(listName, MethodKind::kReads, "", "ao", {"objects"}, [getter](const Call&, App& object) {
            List list;
            const HRESULT result = (object.*getter)(list);
            return Outcome{result, {PathList(list)}};
        });
        onApp(findName, MethodKind::kReads, "s", "o", {"name", "object"}, [getter](const Call& call, App& object) {
            // The length is tested before the collection is fetched, so a name that cannot match
            // costs no search, and the refusal can say which argument was wrong.
            const std::string name = DBusValue<std::string>::From(call.Arg(0));
            if (!FitsColumn(name, kMaxSoughtNameLength))
                return Outcome{RefuseArgument("name", "is longer than " + std::to_string(kMaxSoughtNameLength) +
                                                          " characters, which no item has"),
                               {}};
            List list;
            HRESULT result = (object.*getter)(list);
            // The search goes through list, which a failed getter need not have filled, so the
            // failure has to leave here.
            if (Failed(result))
                return Outcome{result, {}};
            typename List::element_type::ItemPtr item;
            result = list->FindByName(name, item);
            return Outcome{result, {PathValue(item)}};
        });
    };
    // Each of these nine lines registers two methods, a getter of all paths and a finder by name,
    // both built on the same collection getter.
    collection("GetAlerts", "FindAlert", &App::get_Alerts);
    collection("GetCommonSignalAnalyses", "FindCommonSignalAnalysis", &App::get_CommonSignalAnalyses);
    collection("GetDataSeries", "FindDataSeries", &App::get_DataSeries);
    collection("GetEntryExitSystems", "FindEntryExitSystem", &App::get_EntryExitSystems);
    collection("GetExchanges", "FindExchange", &App::get_Exchanges);
    collection("GetFunctions", "FindFunction", &App::get_Functions);
    collection("GetGroups", "FindGroup", &App::get_Groups);
    collection("GetQuantisets", "FindQuantiset", &App::get_Quantisets);
    collection("GetTradingStyles", "FindTradingStyle", &App::get_TradingStyles);

    Add(A, MethodKind::kWrites,
        {"OpenWorkDirectory", "si", "", {"folder", "mode"}, [&app](const Call& call) {
             return Outcome{app.OpenWorkDirectory(DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toInt()), {}};
         }});
    onApp.Action("CompactPortfolio", MethodKind::kWrites, &App::CompactPortfolio);
    Add(A, MethodKind::kWrites,
        {"AddMessage", "si", "", {"text", "type"}, [&app](const Call& call) {
             return Outcome{app.AddMessage(DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toInt()), {}};
         }});
    // As kControls, these calls pass the check for a waiting thread as long as no write scope is
    // open on it, so a client can still stop the processing while a question is on the screen. As
    // kWrites they would be rejected there.
    onApp.Action("RestartProcessing", MethodKind::kControls, &App::RestartProcessing);
    onApp.Action("StartStreaming", MethodKind::kControls, &App::StartStreaming);
    onApp.Action("StopProcessing", MethodKind::kControls, &App::StopProcessing);
    onApp.Action("StopStreaming", MethodKind::kControls, &App::StopStreaming);
    onApp.Action("UpdateSolutionService", MethodKind::kWrites, &App::UpdateSolutionService);
    Add(A, MethodKind::kWrites,
        {"ImportQuantisetFile", "sb", "o", {"fileName", "rename", "quantiset"}, [&app](const Call& call) {
             std::shared_ptr<CAutoVQFunction> quantiset;
             const HRESULT result =
                 app.ImportQuantisetFile(DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toBool(), quantiset);
             // The path is built even when the import failed; handleMessage then answers with the
             // error and does not send the values.
             return Outcome{result, {PathValue(quantiset)}};
         }});
    Add(A, MethodKind::kWrites,
        {"ImportFunctionFile", "sb", "", {"fileName", "includeMarked"}, [&app](const Call& call) {
             return Outcome{app.ImportFunctionFile(DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toBool()),
                            {}};
         }});
    Add(A, MethodKind::kWrites, {"ReopenWorkDirectory", "i", "", {"mode"}, [&app](const Call& call) {
                                     return Outcome{app.ReopenWorkDirectory(call.Arg(0).toInt()), {}};
                                 }});
    Add(A, MethodKind::kControls,
        {"RaiseAlertEvent", "idsn", "", {"fieldId", "date", "text", "latest"}, [&app](const Call& call) {
             // The last argument has type n, a 16-bit integer, and the signature check has already
             // held the client to it, so the cast to short loses nothing.
             return Outcome{app.RaiseAlertEvent(call.Arg(0).toInt(), call.Arg(1).toDouble(),
                                                DBusValue<std::string>::From(call.Arg(2)),
                                                static_cast<short>(call.Arg(3).toInt())),
                            {}};
         }});
    Add(A, MethodKind::kControls,
        {"RaiseDataChangedEvent",
         "iiidd",
         "",
         {"seriesId", "groupId", "flags", "first", "last"},
         [&app](const Call& call) {
             return Outcome{app.RaiseDataChangedEvent(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toInt(),
                                                      call.Arg(3).toDouble(), call.Arg(4).toDouble()),
                            {}};
         }});
    Add(A, MethodKind::kControls,
        {"RaiseFieldChangedEvent", "ii", "", {"fieldId", "flags"}, [&app](const Call& call) {
             return Outcome{app.RaiseFieldChangedEvent(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
         }});
    Add(A, MethodKind::kControls,
        {"RaiseImportEvent", "iid", "", {"code", "seriesId", "date"}, [&app](const Call& call) {
             return Outcome{app.RaiseImportEvent(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toDouble()), {}};
         }});
    Add(A, MethodKind::kControls,
        {"RaiseMessageEvent", "sdii", "", {"text", "date", "seriesId", "groupId"}, [&app](const Call& call) {
             return Outcome{app.RaiseMessageEvent(DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toDouble(),
                                                  call.Arg(2).toInt(), call.Arg(3).toInt()),
                            {}};
         }});
    Add(A, MethodKind::kControls, {"RaiseProcessingStateEvent", "i", "", {"state"}, [&app](const Call& call) {
                                       return Outcome{app.RaiseProcessingStateEvent(call.Arg(0).toInt()), {}};
                                   }});
    // The type stands second, so the later arguments move up by one compared with
    // RaiseMessageEvent: the date is Arg(2) here and Arg(1) there.
    Add(A, MethodKind::kControls,
        {"RaiseMessageEvent2", "sndii", "", {"text", "type", "date", "seriesId", "groupId"}, [&app](const Call& call) {
             return Outcome{app.RaiseMessageEvent2(DBusValue<std::string>::From(call.Arg(0)),
                                                   static_cast<short>(call.Arg(1).toInt()), call.Arg(2).toDouble(),
                                                   call.Arg(3).toInt(), call.Arg(4).toInt()),
                            {}};
         }});
    onApp.Get("GetDiagnosticBuild", "value", &App::get_DiagnosticBuild);
    onApp.Action("RepairPortfolio", MethodKind::kWrites, &App::RepairPortfolio);
    onApp.Get("GetInterfaceRevision", "value", &App::get_InterfaceRevision);
    onApp.Get("GetInterfaceVersion", "value", &App::get_InterfaceVersion);
}

void DBusObjectTree::BuildConstants()
{
    using Constants = CAutoVQConstants;
    // A new constants object is made for each call, so these methods share no state with the
    // application. handleMessage relies on that when it answers them even while the application is
    // busy.
    const Methods<Constants> constants(*this, {AutoClassId::kConstants}, MethodKind::kWrites,
                                       [](const Call& call, const ObjectRun<Constants>& run) {
                                           Constants values;
                                           return run(call, values);
                                       });
    constants.Get("GetEmptyValue", "value", &Constants::get_EmptyValue);
    constants.Get("GetMaxLong", "value", &Constants::get_MaxLong);
    constants.Get("GetSignalLong", "value", &Constants::get_SignalLong);
    constants.Get("GetSignalExitShort", "value", &Constants::get_SignalExitShort);
    constants.Get("GetSignalNone", "value", &Constants::get_SignalNone);
    constants.Get("GetSignalExitLong", "value", &Constants::get_SignalExitLong);
    constants.Get("GetSignalShort", "value", &Constants::get_SignalShort);
    constants.Get("GetLongThreshold", "value", &Constants::get_LongThreshold);
    constants.Get("GetExitShortThreshold", "value", &Constants::get_ExitShortThreshold);
    constants.Get("GetExitLongThreshold", "value", &Constants::get_ExitLongThreshold);
    constants.Get("GetShortThreshold", "value", &Constants::get_ShortThreshold);
}

// Row objects are not kept between calls. A maker builds one from the id in the path, the method
// runs on it, and it is gone when the call ends; nothing stored in its members lasts until the
// next call. Anything that has to last must therefore reach the underlying data within the same
// call.
void DBusObjectTree::BuildRowObjects()
{
    AutomationHost& host = m_application.Host();
    // The method that takes the id is a template argument because the classes do not share a name
    // for it: put_ID on two of them, SetID on the other three.
    const auto style = RowMaker<CAutoVQTradingStyle, &CAutoVQTradingStyle::put_ID>(host);
    const auto function = RowMaker<CAutoVQFunction, &CAutoVQFunction::put_ID>(host);
    const auto exchange = RowMaker<CAutoVQExchange, &CAutoVQExchange::SetID>(host);
    const auto series = RowMaker<CAutoVQDataSeries, &CAutoVQDataSeries::SetID>(host);
    const auto group = RowMaker<CAutoVQGroup, &CAutoVQGroup::SetID>(host);
    // The methods of one row class, run on the object made for the call.
    auto rows = [this](AutoClassId classId, auto make) {
        using Object = decltype(make(0L));
        // The call of make inside decltype above is never executed; it only yields the type, so
        // registering a class creates no row object.
        return Methods<Object>(*this, {classId}, MethodKind::kWrites,
                               [make](const Call& call, const ObjectRun<Object>& run) {
                                   Object object = make(call.id);
                                   return run(call, object);
                               });
    };

    const auto TS = AutoClassId::kTradingStyle;
    const auto onStyle = rows(TS, style);
    onStyle.Get("GetIsForSignal", "value", &CAutoVQTradingStyle::get_IsForSignal);
    onStyle.Get("GetIsCurrentForSignal", "value", &CAutoVQTradingStyle::get_IsCurrentForSignal);
    onStyle.Get("GetIsDefaultForSignal", "value", &CAutoVQTradingStyle::get_IsDefaultForSignal);
    onStyle.Get("GetName", "value", &CAutoVQTradingStyle::get_Name);
    onStyle.Get("GetMarketType", "value", &CAutoVQTradingStyle::get_MarketType);
    onStyle.Get("GetID", "value", &CAutoVQTradingStyle::get_ID);

    const auto F = AutoClassId::kFunction;
    const auto onFunction = rows(F, function);
    onFunction.Get("GetName", "value", &CAutoVQFunction::get_Name);
    onFunction.Get("GetNameInFormula", "value", &CAutoVQFunction::get_NameInFormula);
    onFunction.Get("GetType", "value", &CAutoVQFunction::get_Type);
    onFunction.Get("GetID", "value", &CAutoVQFunction::get_ID);
    // Registered as a read, so it is not turned away while a write would be. The object is a
    // temporary that lasts until Export has returned.
    Add(F, MethodKind::kReads,
        {"Export", "s", "", {"fileName"}, [function](const Call& call) {
             return Outcome{function(call.id).Export(DBusValue<std::string>::From(call.Arg(0))), {}};
         }});

    const auto X = AutoClassId::kExchange;
    const auto onExchange = rows(X, exchange);
    onExchange.Get("GetName", "value", &CAutoVQExchange::get_Name);
    onExchange.Get("GetID", "value", &CAutoVQExchange::GetID);

    const auto DS = AutoClassId::kDataSeries;
    const auto onSeries = rows(DS, series);
    using Series = CAutoVQDataSeries;
    onSeries.Get("GetName", "value", &Series::get_Name);
    onSeries.Get("GetSymbol", "value", &Series::get_Symbol);
    onSeries.Get("GetLastImportFilePath", "value", &Series::get_LastImportFilePath);
    onSeries.Get("GetID", "value", &Series::GetID);
    onSeries.Get("GetDataSource", "value", &Series::get_DataSource);
    onSeries.Get("GetForexLocalization", "value", &Series::get_ForexLocalization);
    onSeries.Get("GetMarketType", "value", &Series::get_MarketType);
    onSeries.Get("GetPeriodType", "value", &Series::get_PeriodType);
    onSeries.Get("GetTotalSamples", "value", &Series::get_TotalSamples);
    onSeries.Get("GetStreamIntradayData", "value", &Series::get_StreamIntradayData);
    onSeries.Get("GetFirstDate", "date", &Series::get_FirstDate);
    onSeries.Get("GetLastDate", "date", &Series::get_LastDate);
    onSeries.Get("GetLastImportFileDate", "date", &Series::get_LastImportFileDate);
    onSeries.Get("GetPeriodWidth", "minutes", &Series::get_PeriodWidth);
    // The trading values, each under its own name; pip size and minimum price movement are one value.
    const std::pair<const char*, Series::TradingValueIndex> tradingValues[] = {
        {"ForexBidAskSpread", Series::kBidAskSpread},
        {"ForexPipSize", Series::kMinPriceMovement},
        {"FuturesInitialMargin", Series::kMarginInitial},
        {"FuturesMaintenanceMargin", Series::kMarginMaint},
        {"FuturesMinimumPriceEquivalent", Series::kMinPriceEquivalent},
        {"FuturesMinimumPriceMovement", Series::kMinPriceMovement},
    };
    // Each name yields a getter and a setter. "ForexPipSize" becomes GetForexPipSize and
    // SetForexPipSize, both with kMinPriceMovement, so a value set there is also what
    // GetFuturesMinimumPriceMovement reads.
    for (const auto& [name, index] : tradingValues) {
        // A plain copy, because a C++17 lambda cannot capture a structured binding. The lambdas
        // then hold it by value, as they outlive both the loop variable and the array.
        const Series::TradingValueIndex which = index;
        onSeries(QStringLiteral("Get") + name, MethodKind::kReads, "", "d", {"value"},
                 [which](const Call&, Series& object) {
                     double value = 0.0;
                     const HRESULT result = object.GetTradingValue(which, value);
                     return Outcome{result, {value}};
                 });
        onSeries(QStringLiteral("Set") + name, MethodKind::kWrites, "d", "", {"value"},
                 [which](const Call& call, Series& object) {
                     return Outcome{object.PutTradingValue(which, call.Arg(0).toDouble()), {}};
                 });
    }
    onSeries.Set("SetDataSource", "value", &Series::put_DataSource);
    onSeries.Set("SetForexLocalization", "value", &Series::put_ForexLocalization);
    onSeries.Set("SetMarketType", "value", &Series::put_MarketType);
    onSeries.Set("SetName", "value", &Series::put_Name);
    onSeries.Set("SetSymbol", "value", &Series::put_Symbol);
    onSeries.Set("SetLastImportFilePath", "value", &Series::put_LastImportFilePath);
    onSeries.Set("SetLastImportFileDate", "date", &Series::put_LastImportFileDate);
    onSeries.Set("SetStreamIntradayData", "value", &Series::put_StreamIntradayData);
    onSeries.Action("Delete", MethodKind::kWrites, &Series::Delete);
    // Both dates arrive finite, since handleMessage turns away NaN and infinity before a method
    // runs. Their order is not tested here but left to the object's method.
    onSeries("RemoveDateRange", MethodKind::kWrites, "dd", "", {"start", "end"}, [](const Call& call, Series& object) {
        return Outcome{object.RemoveDateRange(call.Arg(0).toDouble(), call.Arg(1).toDouble()), {}};
    });
    onSeries.GetsRow("GetExchange", "exchange", &Series::get_Exchange);
    // Follows the rule of SetDefaultExchange: a path that is not an exchange's passes null to the
    // setter and is not refused here.
    Add(DS, MethodKind::kWrites,
        {"SetExchange", "o", "", {"exchange"}, [series, exchange](const Call& call) {
             auto object = series(call.id);
             AutoClassId classId{};
             long id = 0;
             if (!ParseObjectPath(qvariant_cast<QDBusObjectPath>(call.Arg(0)).path(), classId, id) ||
                 classId != AutoClassId::kExchange)
                 return Outcome{object.put_Exchange(nullptr), {}};
             const CAutoVQExchange argument = exchange(id);
             return Outcome{object.put_Exchange(&argument), {}};
         }});
    Add(DS, MethodKind::kReads, {"GetParentGroups", "", "ao", {"groups"}, [series](const Call& call) {
                                     std::shared_ptr<CAutoVQGroupCollection> groups;
                                     const HRESULT result = series(call.id).get_ParentGroups(groups);
                                     return Outcome{result, {PathList(groups)}};
                                 }});
    onSeries.Hands("GetBuyAndHoldAnalysis", "analysis", &Series::get_BuyAndHoldAnalysis);
    onSeries.GetsRow("GetForexConversionDataSeries", "series", &Series::get_ForexConversionDataSeries);
    // Stricter than SetExchange: only "/" stands for no series. Another path that is not a data
    // series, such as an exchange's, is refused with its text in the reason, so a mistaken path
    // cannot pass for a wish to clear the value.
    Add(DS, MethodKind::kWrites,
        {"SetForexConversionDataSeries", "o", "", {"series"}, [series](const Call& call) {
             auto object = series(call.id);
             const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
             if (path == QLatin1String("/"))
                 return Outcome{object.SetForexConversionDataSeries(nullptr), {}};
             AutoClassId classId{};
             long id = 0;
             if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kDataSeries)
                 return Outcome{RefuseArgument("series", path.toStdString() + " is no data series path"), {}};
             const CAutoVQDataSeries argument = series(id);
             return Outcome{object.SetForexConversionDataSeries(&argument), {}};
         }});

    // A common signal analysis is found again by its code among the application's.
    CAutoVQApplication& app = m_application;
    const auto CSA = AutoClassId::kCommonSignalAnalysis;
    // The id in the path is the analysis's code. Each call fetches the collection anew and
    // searches it, so no item is held from one call to the next. A failure to get the collection
    // is returned before the search, which needs the collection.
    auto analysis = [&app](long code, CAutoVQCommonSignalAnalysisCollection::ItemPtr& item) {
        std::shared_ptr<CAutoVQCommonSignalAnalysisCollection> all;
        const HRESULT result = app.get_CommonSignalAnalyses(all);
        return Failed(result) ? result : all->FindByCode(code, item);
    };
    Add(CSA, MethodKind::kReads, {"GetName", "", "s", {"name"}, [analysis](const Call& call) {
                                      CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
                                      HRESULT result = analysis(call.id, item);
                                      std::string name;
                                      // Only a plain S_OK lets the item be used. Another success
                                      // code, such as S_FALSE, is passed on without touching the
                                      // item, and the name then goes out empty.
                                      if (result == S_OK)
                                          result = item->get_Name(name);
                                      return Outcome{result, {DBusValue<std::string>::To(name)}};
                                  }});
    Add(CSA, MethodKind::kReads, {"GetCode", "", "i", {"code"}, [analysis](const Call& call) {
                                      CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
                                      HRESULT result = analysis(call.id, item);
                                      long code = 0;
                                      // The same rule as in GetName; without an S_OK the code
                                      // stays 0.
                                      if (result == S_OK)
                                          result = item->get_Code(code);
                                      return Outcome{result, {DBusValue<long>::To(code)}};
                                  }});

    const auto G = AutoClassId::kGroup;
    const auto onGroup = rows(G, group);
    using Group = CAutoVQGroup;
    onGroup.Get("GetName", "value", &Group::get_Name);
    onGroup.Get("GetID", "value", &Group::GetID);
    onGroup.Get("GetPeriodType", "value", &Group::get_PeriodType);
    onGroup.Get("GetPeriodWidth", "minutes", &Group::get_PeriodWidth);
    onGroup.Set("SetName", "name", &Group::put_Name);
    onGroup.Get("GetEarliestFirstDate", "date", &Group::get_EarliestFirstDate);
    onGroup.Get("GetEarliestLastDate", "date", &Group::get_EarliestLastDate);
    onGroup.Get("GetLatestFirstDate", "date", &Group::get_LatestFirstDate);
    onGroup.Get("GetLatestLastDate", "date", &Group::get_LatestLastDate);
    onGroup.GetsRow("GetParentGroup", "group", &Group::get_ParentGroup);
    Add(G, MethodKind::kReads, {"GetDataSeries", "", "ao", {"series"}, [group](const Call& call) {
                                    std::shared_ptr<CAutoVQDataSeriesCollection> list;
                                    // The group object is a temporary and gone after this
                                    // statement; the shared pointer keeps the collection alive
                                    // until its paths are listed.
                                    const HRESULT result = group(call.id).get_DataSeries(list);
                                    return Outcome{result, {PathList(list)}};
                                }});
    Add(G, MethodKind::kReads, {"GetGroups", "", "ao", {"groups"}, [group](const Call& call) {
                                    std::shared_ptr<CAutoVQGroupCollection> list;
                                    const HRESULT result = group(call.id).get_Groups(list);
                                    return Outcome{result, {PathList(list)}};
                                }});
    onGroup.Action("Delete", MethodKind::kWrites, &Group::Delete);
    onGroup("RemoveDateRange", MethodKind::kWrites, "dd", "", {"start", "end"}, [](const Call& call, Group& object) {
        return Outcome{object.RemoveDateRange(call.Arg(0).toDouble(), call.Arg(1).toDouble()), {}};
    });
    // The client receives the new group as a path, and later calls on that path build their own
    // object from its id, so the child object made here need not outlive the call.
    Add(G, MethodKind::kWrites, {"CreateSubgroup", "s", "o", {"name", "group"}, [group](const Call& call) {
                                     auto object = group(call.id);
                                     std::shared_ptr<CAutoVQGroup> child;
                                     const HRESULT result =
                                         object.CreateSubgroup(DBusValue<std::string>::From(call.Arg(0)), child);
                                     return Outcome{result, {PathValue(child)}};
                                 }});
}

// Judges the form of the path and looks up neither a handle nor a row, so a well-formed path is
// described even when nothing stands behind it. The text is empty for a path of neither form, for
// a class without a readable description and for one with no registered methods.
QString DBusObjectTree::introspect(const QString& path) const
{
    AutoClassId classId{};
    long id = 0;
    if (!DBusHandleTable::IsHandlePath(path, classId) && !ParseObjectPath(path, classId, id))
        return {};
    const DBusInterface* interface = DBusInterface::OfClass(classId);
    if (!interface || !m_methods.contains(static_cast<int>(classId)))
        return {};
    // The same test guards the calls in handleMessage, so a method that would be answered as
    // unknown is not shown either.
    return interface->Introspection([&](const QString& method) { return Offered(classId, method); });
}

// Compares both ways: what is served must be described with the same signatures and argument
// names, and what is described must be served. It collects the faults and goes on, so one run
// reports the faults of all classes. Signals are not compared.
QStringList DBusObjectTree::CheckInterfaces() const
{
    QStringList faults;
    for (const AutoClassEntry& entry : ObjectMap()) {
        const QString fileName = QString::fromStdString(InterfaceName(entry.id)) + QStringLiteral(".xml");
        const QString text = DBusInterface::FileText(entry.id);
        const DBusInterface* interface = DBusInterface::OfClass(entry.id);
        const QVector<Method> methods = m_methods.value(static_cast<int>(entry.id));
        // OfClass answers null both for a class without a file and for a file that does not parse;
        // a non-empty text tells the two apart. The second parse is made for its error message
        // alone, and its result is thrown away.
        if (!text.isEmpty() && !interface) {
            DBusInterface unread;
            QString error;
            DBusInterface::Parse(text, unread, error);
            faults.append(QStringLiteral("%1 does not read: %2").arg(fileName, error));
            continue;
        }
        // A class with neither methods nor a file is in order and passes silently.
        if (methods.isEmpty()) {
            if (interface)
                faults.append(QStringLiteral("%1 describes a class that serves nothing").arg(fileName));
            continue;
        }
        if (!interface) {
            faults.append(QStringLiteral("%1 serves methods but has no file %2")
                              .arg(QString::fromStdString(entry.className), fileName));
            continue;
        }
        if (interface->Name() != QString::fromStdString(InterfaceName(entry.id)))
            faults.append(QStringLiteral("%1 names the interface %2").arg(fileName, interface->Name()));
        // Names already seen, which serves two tests: a name met again is a duplicate, and the
        // loop at the end looks for described names that are missing here.
        QSet<QString> served;
        for (const Method& method : methods) {
            const QString member = interface->Name() + QLatin1Char('.') + method.name;
            if (served.contains(method.name))
                faults.append(QStringLiteral("%1 is served twice").arg(member));
            served.insert(method.name);
            // At most one of the three faults is reported per method, the coarsest first, because
            // names say little while the signatures differ. RemoveDateRange registered with "dd"
            // and described with "ii" would read "served as (dd)->(), described as (ii)->()".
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
        // The opposite direction: a client that read this method in the description would find
        // that calls to it fail.
        for (const DBusMember& described : interface->Methods())
            if (!served.contains(described.name))
                faults.append(
                    QStringLiteral("%1.%2 is described but not served").arg(interface->Name(), described.name));
    }
    return faults;
}

// Carries an error name of its own, so the client sees the bus's standard limit error and not the
// name derived from E_OUTOFMEMORY.
DBusObjectTree::Outcome DBusObjectTree::LimitsExceeded()
{
    return Outcome{E_OUTOFMEMORY,
                   {},
                   QStringLiteral("the answer would exceed the bus's message limit; ask for fewer bars or fields"),
                   QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded")};
}

// Runs a method and completes its outcome with a reason. The reasons are not part of the method's
// result but are noted elsewhere while it runs, so they are emptied before the run and taken after
// it; an old note would otherwise be given as the reason for this call's failure.
DBusObjectTree::Outcome DBusObjectTree::Serve(const Method& method, const Call& call)
{
    // Marks the object as served for the whole call, nested event loops included.
    class Serving {
    public:
        Serving(DBusObjectTree& tree, const Call& served) : m_tree(tree)
        {
            // The two lists grow together. The path catches a second call on the same path, the
            // pointer one that reaches the same object by another path. Without a bound object the
            // pointer stored is null, which handleMessage does not look for, because it tests the
            // object first.
            m_tree.m_servingPaths.append(served.message.path());
            m_tree.m_servingObjects.append(served.object.get());
        }
        ~Serving()
        {
            // A nested call ends before the one that waits for it, so the last entry of each list
            // is the one this mark added.
            m_tree.m_servingPaths.removeLast();
            m_tree.m_servingObjects.removeLast();
        }
        Serving(const Serving&) = delete;
        Serving& operator=(const Serving&) = delete;

    private:
        DBusObjectTree& m_tree;
    } serving(*this, call);
    // A call served while this one waits has a mark of its own; a refusal left by another is not this one's.
    const bool outer = m_handsRefused;
    m_handsRefused = false;
    (void)TakeArgumentRefusal();
    (void)TakeCallRefusal();
    (void)foundation::TakeNotedWriteRefusal();
    // The method may run an event loop in here, and handleMessage and Serve are then entered again
    // for other calls before this line is done.
    Outcome outcome = method.run(call);
    // Replaces the whole outcome, values included, so the client gets an error and not an answer
    // in which some objects are missing.
    if (m_handsRefused)
        outcome = Outcome{E_OUTOFMEMORY, {}};
    m_handsRefused = outer;
    // Which argument was refused, and why, where the method said so.
    const std::string refusal = TakeArgumentRefusal();
    // A detail the method wrote itself comes first, and the noted text is used for E_INVALIDARG
    // alone. A method that notes a refused argument but then succeeds or fails otherwise does not
    // pass that text on.
    if (outcome.result == E_INVALIDARG && outcome.detail.isEmpty() && !refusal.empty())
        outcome.detail = QString::fromStdString(refusal);
    // Why any other refused call was refused, where the method or the program said so.
    // A method that only answers "failed" for a write refused on the way (the portfolio held by
    // another program, the disk full) still tells why.
    std::string why = TakeCallRefusal();
    // The method's own reason goes before the program's. When the first is present the second is
    // not taken, and the next Serve empties it at its start.
    if (why.empty())
        why = foundation::TakeNotedWriteRefusal();
    if (Failed(outcome.result) && outcome.result != E_INVALIDARG && outcome.detail.isEmpty() && !why.empty())
        outcome.detail = QString::fromStdString(why);
    return outcome;
}

// Returns false for a message that names no method of this tree, which leaves it to Qt, and true
// once a reply has been sent. The checks run from the path through the interface and the member to
// the question whether the call may run now; the object is bound after all of them, so a call
// refused on the way costs no lookup of a handle or a row.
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
    // A D-Bus caller may leave the interface out; the class from the path and the member then
    // decide alone. A wrong interface is not corrected but makes the call unknown.
    if (!message.interface().isEmpty() && message.interface() != interface)
        return false;
    const Method* found = nullptr;
    // The loop does not stop at a match, so with two entries of one name the later registered
    // would answer; CheckInterfaces reports such a pair. The pointer goes into the local copy of
    // the list, which lives until the reply is sent.
    for (const Method& method : methods)
        if (method.name == message.member())
            found = &method;
    if (!found)
        return false;
    // One chain of refusals, of which the first that applies writes the reply. They come before
    // the caller is counted as a client, so a call refused here does not keep the program up.
    // Constants are left out of the busy test because their values do not depend on the
    // application's state.
    QDBusMessage reply;
    // The name exists but is withheld, so the client gets the bus's standard error for an unknown
    // method, with the reason in its text.
    if (!Offered(classId, found->name)) {
        reply = message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("%1 is not offered: the program's settings do not let clients raise events")
                .arg(found->name));
    } else if (message.signature() != found->in) {
        // Signatures have to be identical, as nothing is converted: RemoveDateRange called with
        // two integers is told that it "takes (dd), not (ii)". The methods rely on this when they
        // read their arguments by index without a test.
        reply = message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("%1 takes (%2), not (%3)").arg(found->name, found->in, message.signature()));
    } else if ((m_application.IsBusy() || foundation::ServesInputOnly()) && classId != AutoClassId::kConstants) {
        // Also while the program's own operation lets only the user's input through: the call
        // would run in the middle of it.
        reply = message.createErrorReply(ErrorName(RPC_E_CALL_REJECTED),
                                         QString::fromStdString(ResultCodeText(RPC_E_CALL_REJECTED)) + ": " +
                                             ResultDescription(RPC_E_CALL_REJECTED));
    } else if (const std::string refusal = platform::ClientWriteRefusal();
               !refusal.empty() && RefusedWhileTheThreadWaits(found->kind)) {
        // Served in the loop of a question, the write would wait for the lock this thread holds, or
        // change what the user is being asked about: told at once, to be made again.
        reply = message.createErrorReply(ErrorName(RPC_E_CALL_REJECTED),
                                         QString::fromStdString(ResultCodeText(RPC_E_CALL_REJECTED) + ": " + refusal));
    } else {
        // A caller counts as a client while it stays on the bus, as a holder of an object would:
        // the program stays up for it and sends it the events.
        if (found->name != QLatin1String("Disconnect"))
            m_server.Connect(message.service());
        AutoObjectPtr object;
        // The sender's name goes along because a handle answers only to the client it belongs to.
        // The object may stay empty although the binding succeeded, which is why the tests below
        // ask for it first; a row method builds its own object from the id.
        const HRESULT bound = ObjectFor(message.path(), message.service(), object);
        Outcome outcome;
        // The first test that applies decides. In arguments stand first in argNames, so the index
        // of a bad double in the message also finds its name: RemoveDateRange with 5.0 and NaN
        // gives index 1 and the answer "end: is not a finite number". The test for an object still
        // being served keeps a nested call from changing it under the outer one; a call to the
        // application from within the loop of another application call is rejected this way.
        if (Failed(bound))
            outcome = Outcome{bound, {}};
        else if (const int bad = FirstNonFiniteArgument(message); bad >= 0)
            // No number the program stores or computes with is NaN or infinite.
            outcome =
                Outcome{E_INVALIDARG, {}, QStringLiteral("%1: is not a finite number").arg(found->argNames.value(bad))};
        else if (!handlePath && object && found->kind == MethodKind::kEdits)
            // The object of a stored field's path lives for one call: a change would be dropped.
            outcome = Outcome{E_NOTIMPL,
                              {},
                              QStringLiteral("a stored field's path only reads; change the field through a handle "
                                             "(FindField or GetFields of its series or group)")};
        else if (m_servingPaths.contains(message.path()) || (object && m_servingObjects.contains(object.get())))
            outcome = Outcome{RPC_E_CALL_REJECTED, {}, QStringLiteral("the object is still busy with an earlier call")};
        else {
            // Lasts for this block, so it covers the run of the method and has ended when the
            // reply is built.
            const foundation::ClientCallScope answering;
            outcome = Serve(*found, Call{message, id, object});
        }
        // An outcome's own error name and detail win over the general ones for its result; without
        // them the text is the result code, a colon and the code's description. Size is tested for
        // successful answers alone, since an error carries no values, and an answer of exactly
        // m_replyLimit still goes out.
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
    // Each branch above has filled the reply, so a message that got past the lookup is answered
    // exactly once, whether it was refused, failed or succeeded.
    connection.send(reply);
    return true;
}

} // namespace automation::dbus

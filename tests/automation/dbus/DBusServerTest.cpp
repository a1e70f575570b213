/*
 * Runs a DBusServer on the session bus and talks to it as a client would, through a second bus
 * connection in the same process. A call goes out asynchronously, the test spins the event loop,
 * the server answers from that loop, and the reply comes back to the test as a message. Events
 * travel the other way: the application or the server raises them and a SignalRecorder collects
 * what arrives. The later tests compare introspection, served methods and signals with the
 * interface XML files in the test source folder. Server and client share one thread, so a blocking
 * call would wait for an answer that could not be given.
 */
#include "AutomationFixture.h"

#include "TestPaths.h"
#include "automation/app/AutoEventQueue.h"
#include "automation/dbus/DBusObjectTree.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/dbus/DBusServer.h"
#include "foundation/GlobalLockState.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteScopeMark.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSet>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace automationtest {
namespace {

using namespace automation;

const QString kApp = QStringLiteral("/com/brelwick/Orvanta/Application");
const QString kAppInterface = QStringLiteral("com.brelwick.Orvanta.Application");

// Collects the application's signals as the client receives them.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in the order of arrival, which the tests rely on when they compare by index or as a
    // whole list.
    QList<QDBusMessage> m_signals;
public slots:
    // Qt D-Bus hands a slot whose single parameter is a QDBusMessage the whole message, so this
    // one slot takes signals of every name and signature.
    void Record(const QDBusMessage& message) { m_signals.append(message); }
};

// The server on the session bus of dbus-run-session and a client on its own bus connection. The
// client calls asynchronously and the test spins the event loop, since the server answers on the
// same thread.
class DBusServerTest : public AutomationTest {
protected:
    // The base fixture is set up first because the server is built on its m_application. The
    // server has its bus name before the client connects, so a test can call at once.
    void SetUp() override
    {
        AutomationTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        m_server = std::make_unique<dbus::DBusServer>(m_application);
        ASSERT_TRUE(m_server->Start(QDBusConnection::sessionBus()));
        // sessionBus() is one shared connection, which the server uses. Connecting under a name of
        // its own gives the client a different bus address, so the server sees it as a separate
        // caller.
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")));
        ASSERT_TRUE(m_client->isConnected());
    }
    void TearDown() override
    {
        // The server refers to m_application and so has to go before the base fixture is torn
        // down.
        m_server.reset();
        // The handle is dropped before the disconnect, since Qt closes a named connection only
        // when its last reference is gone. Left open, the name would give the next SetUp the old
        // connection again.
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        AutomationTest::TearDown();
    }

    // Runs the event loop until the condition holds, or gives up after 5000 ms. It does not report
    // the timeout, so the caller has to check the outcome itself.
    static void SpinUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Sends one method call and returns its reply, or the error message that came instead. If the
    // wait runs out, the reply has the type InvalidMessage, which neither the checks for
    // ReplyMessage nor those for ErrorMessage accept.
    QDBusMessage CallOn(QDBusConnection& connection, const QString& path, const QString& interface,
                        const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, interface, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = connection.asyncCall(message);
        SpinUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    QDBusMessage Call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {})
    {
        return CallOn(*m_client, path, interface, member, arguments);
    }
    QDBusMessage App(const QString& member, const QVariantList& arguments = {})
    {
        return Call(kApp, kAppInterface, member, arguments);
    }
    // Turns a reply's first argument, an array of object paths, into plain strings. A reply
    // without arguments gives an empty list.
    static QStringList Paths(const QDBusMessage& reply)
    {
        QStringList paths;
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)))
            paths.append(path.path());
        return paths;
    }

    std::unique_ptr<dbus::DBusServer> m_server;
    std::unique_ptr<QDBusConnection> m_client;
};

TEST_F(DBusServerTest, ApplicationAnswersPlainValues)
{
    const QDBusMessage version = App("GetVersion");
    ASSERT_EQ(version.type(), QDBusMessage::ReplyMessage) << version.errorMessage().toStdString();
    EXPECT_EQ(version.arguments().value(0).toDouble(), 4.0);
    const QDBusMessage revision = App("GetInterfaceRevision");
    // The signature n is D-Bus's 16-bit integer. The check pins the type on the wire, which
    // toInt() alone would hide by converting.
    EXPECT_EQ(revision.signature(), "n");
    EXPECT_EQ(revision.arguments().value(0).toInt(), 14);
    // The directory is expected with a closing slash, which m_dir itself does not supply.
    EXPECT_EQ(App("GetWorkDirectory").arguments().value(0).toString().toStdString(), m_dir.string() + "/");
    const QDBusMessage constants = App("GetConstants");
    // An object comes back as a path, which the next call uses as its target.
    const QString constantsPath = qvariant_cast<QDBusObjectPath>(constants.arguments().value(0)).path();
    EXPECT_EQ(constantsPath, "/com/brelwick/Orvanta/Constants");
    EXPECT_EQ(
        Call(constantsPath, "com.brelwick.Orvanta.Constants", "GetSignalExitShort").arguments().value(0).toDouble(),
        0.3);
}

TEST_F(DBusServerTest, CollectionsAreObjectPathsThatAnswerForTheirRows)
{
    const long swing = AddTradingStyle("Swing", 4);
    const QDBusMessage styles = App("GetTradingStyles");
    // ao is an array of object paths: the collection is no object of its own but a list of its
    // rows' paths.
    ASSERT_EQ(styles.signature(), "ao");
    const QString path = QStringLiteral("/com/brelwick/Orvanta/TradingStyle/%1").arg(swing);
    EXPECT_TRUE(Paths(styles).contains(path));
    // The style was added as Swing, so finding it as SWING shows that the finder ignores case.
    const QDBusMessage found = App("FindTradingStyle", {QStringLiteral("SWING")});
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(found.arguments().value(0)).path(), path);
    const QString style = QStringLiteral("com.brelwick.Orvanta.TradingStyle");
    EXPECT_EQ(Call(path, style, "GetName").arguments().value(0).toString(), "Swing");
    EXPECT_EQ(Call(path, style, "GetMarketType").arguments().value(0).toInt(), 4);

    // The test adds no analyses itself; it takes the first one offered and looks it up again by
    // its own name in capitals, so it depends on no particular name.
    const QStringList analyses = Paths(App("GetCommonSignalAnalyses"));
    ASSERT_FALSE(analyses.isEmpty());
    const QString analysisInterface = QStringLiteral("com.brelwick.Orvanta.CommonSignalAnalysis");
    const QString name = Call(analyses.front(), analysisInterface, "GetName").arguments().value(0).toString();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(
        qvariant_cast<QDBusObjectPath>(App("FindCommonSignalAnalysis", {name.toUpper()}).arguments().value(0)).path(),
        analyses.front());
}

TEST_F(DBusServerTest, SeriesAndGroupsAreReadAndWrittenThroughTheirPaths)
{
    const long id = AddSeries("IBM");
    const long group = AddGroup("Tech");
    AddMember(id, group);
    const QString series = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(id);
    const QString seriesInterface = QStringLiteral("com.brelwick.Orvanta.DataSeries");
    ASSERT_EQ(Call(series, seriesInterface, "SetName", {QStringLiteral("Big Blue")}).type(),
              QDBusMessage::ReplyMessage);
    // After SetName the series answers with the new name, yet FindDataSeries below still finds it
    // under IBM, the text it was added with.
    EXPECT_EQ(Call(series, seriesInterface, "GetName").arguments().value(0).toString(), "Big Blue");
    EXPECT_EQ(
        qvariant_cast<QDBusObjectPath>(App("FindDataSeries", {QStringLiteral("IBM")}).arguments().value(0)).path(),
        series);
    Call(series, seriesInterface, "SetForexPipSize", {0.0001});
    // The value written as the forex pip size is read back through the futures getter: both
    // members work on the same stored number.
    EXPECT_EQ(Call(series, seriesInterface, "GetFuturesMinimumPriceMovement").arguments().value(0).toDouble(), 0.0001);
    const QString groupPath = QStringLiteral("/com/brelwick/Orvanta/Group/%1").arg(group);
    // The one membership row is read from both ends, the series naming its group and the group
    // naming its series.
    EXPECT_EQ(Paths(Call(series, seriesInterface, "GetParentGroups")), QStringList{groupPath});
    EXPECT_EQ(Paths(Call(groupPath, "com.brelwick.Orvanta.Group", "GetDataSeries")), QStringList{series});
    const QDBusMessage child =
        Call(groupPath, "com.brelwick.Orvanta.Group", "CreateSubgroup", {QStringLiteral("Chips")});
    // The path returned for the new subgroup can be called straight away, without listing the
    // groups again.
    const QString childPath = qvariant_cast<QDBusObjectPath>(child.arguments().value(0)).path();
    EXPECT_EQ(Call(childPath, "com.brelwick.Orvanta.Group", "GetName").arguments().value(0).toString(), "Chips");
}

TEST_F(DBusServerTest, FailuresAreNamedErrorsThatStartWithTheirCode)
{
    struct Case {
        QDBusMessage reply;
        const char* name;
        const char* code;
    };
    // The calls are made while the table is being built, and the loop at the end only inspects the
    // stored replies. The vector is not const because the finder rows are added below.
    std::vector<Case> cases = {
        {Call("/com/brelwick/Orvanta/TradingStyle/DefaultForSignal", "com.brelwick.Orvanta.TradingStyle", "GetName"),
         "com.brelwick.Orvanta.Error.Fail", "0x80004005"},
        {Call("/com/brelwick/Orvanta/Function/999999", "com.brelwick.Orvanta.Function", "GetType"),
         "com.brelwick.Orvanta.Error.ObjectRequired", "0x800A01A8"},
        {App("FindTradingStyle", {QStringLiteral("none")}), "com.brelwick.Orvanta.Error.SubscriptOutOfRange",
         "0x800A0009"},
        {App("AddMessage", {QString(), 1}), "com.brelwick.Orvanta.Error.InvalidArgument", "0x80070057"},
    };
    // A name longer than the columns the finders compare with is refused before any search; one
    // that fits is looked for and found missing.
    const QString series = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(AddSeries("IBM"));
    const QString seriesInterface = QStringLiteral("com.brelwick.Orvanta.DataSeries");
    // Both sides of the limit: 256 characters are refused as an invalid argument, 255 pass the
    // check and end as not found. Nine finders of the application and FindField of a series make
    // ten rows for each length, twenty in all.
    for (const int length : {256, 255}) {
        const QString name(length, QLatin1Char('n'));
        const char* error = length > 255 ? "com.brelwick.Orvanta.Error.InvalidArgument"
                                         : "com.brelwick.Orvanta.Error.SubscriptOutOfRange";
        const char* code = length > 255 ? "0x80070057" : "0x800A0009";
        for (const char* finder : {"FindAlert", "FindCommonSignalAnalysis", "FindDataSeries", "FindEntryExitSystem",
                                   "FindExchange", "FindFunction", "FindGroup", "FindQuantiset", "FindTradingStyle"})
            cases.push_back({App(QString::fromLatin1(finder), {name}), error, code});
        cases.push_back({Call(series, seriesInterface, "FindField", {name}), error, code});
    }
    for (const Case& c : cases) {
        // A reply that is no error ends the test here, since the name and code below would mean
        // nothing for it.
        ASSERT_EQ(c.reply.type(), QDBusMessage::ErrorMessage) << c.name;
        EXPECT_EQ(c.reply.errorName().toStdString(), c.name);
        // The code has to lead the text, so that a client can read it from the start of the
        // message.
        EXPECT_TRUE(c.reply.errorMessage().startsWith(QLatin1String(c.code))) << c.reply.errorMessage().toStdString();
    }
    // Arguments of the wrong types never reach the object model.
    const QDBusMessage wrong = App("AddMessage", {1, QStringLiteral("text")});
    // The two arguments are swapped, a number where the text belongs. The error carries the
    // standard D-Bus name and not one of the application's own, and no message was posted.
    EXPECT_EQ(wrong.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_TRUE(m_host.PostedMessages().empty());
    // Paths outside the object model are not answered by it.
    EXPECT_EQ(Call("/com/brelwick/Orvanta/TradingStyle/007", "com.brelwick.Orvanta.TradingStyle", "GetName").type(),
              QDBusMessage::ErrorMessage);
}

// A refused argument of the application, a finder and a group is named with why, after the code:
// the client learns which of its arguments to mend.
TEST_F(DBusServerTest, ARefusedArgumentIsNamedWithWhyItWasRefused)
{
    const QString group = QStringLiteral("/com/brelwick/Orvanta/Group/1");
    const QString groupInterface = QStringLiteral("com.brelwick.Orvanta.Group");
    const QString series = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(AddSeries("IBM"));
    const QString seriesInterface = QStringLiteral("com.brelwick.Orvanta.DataSeries");
    struct Case {
        QDBusMessage reply;
        const char* message;
    };
    // Each row expects the first argument that fails to be the one named. With sourceType 2 and
    // periodKind 7 the reply names periodKind although minutes is 0 too; only with periodKind 0
    // are the minutes named.
    const Case cases[] = {
        {App("AddMessage", {QString(), 1}), "text: is empty"},
        {App("OpenWorkDirectory", {QStringLiteral("/tmp/x"), 9}), "mode: 9 is no open mode (0 to 3)"},
        {App("OpenWorkDirectory", {QStringLiteral("relative/folder"), 0}),
         "folder: is no plain full path (from /, without . or .. or control characters)"},
        {App("ImportFunctionFile", {QString(), false}), "fileName: no file name is given"},
        {App("ImportFunctionFile", {QStringLiteral("../up.vqf"), false}),
         "fileName: is no bare file name (no folder, no . or .., no control characters): the file lies in the "
         "work directory's client folder"},
        {App("FindDataSeries", {QString(256, QLatin1Char('n'))}),
         "name: is longer than 255 characters, which no item has"},
        {Call(series, seriesInterface, "FindField", {QString(256, QLatin1Char('n'))}),
         "name: is longer than 255 characters, which no field has"},
        {Call(group, groupInterface, "ImportFromDataSource", {1, QStringList{"IBM"}, 1, 0, 0.0, 0.0}),
         "sourceType: 1 names no data source (2 or above)"},
        {Call(group, groupInterface, "ImportFromDataSource", {2, QStringList{"IBM"}, 7, 0, 0.0, 0.0}),
         "periodKind: 7 is no period (0 minutes, 1 daily, 2 weekly, 3 monthly)"},
        {Call(group, groupInterface, "ImportFromDataSource", {2, QStringList{"IBM"}, 0, 0, 0.0, 0.0}),
         "minutes: 0 is no bar length (1 to 32767)"},
        {Call(group, groupInterface, "ImportDataFromFiles", {QStringList{"bars.txt"}, false}),
         "files: bars.txt is no file: a file is named by its full path, and must exist"},
    };
    for (const Case& c : cases) {
        // The message is streamed along because the rows share one error name, which would not
        // tell which of them failed.
        ASSERT_EQ(c.reply.errorName().toStdString(), "com.brelwick.Orvanta.Error.InvalidArgument")
            << c.message << ": " << c.reply.errorMessage().toStdString();
        // Compared whole, not just by its start: the first row must read exactly "0x80070057:
        // text: is empty".
        EXPECT_EQ(c.reply.errorMessage().toStdString(), std::string("0x80070057: ") + c.message);
    }
}

TEST_F(DBusServerTest, CallersAreClientsThatReceiveTheEventsAsSignalsUntilTheyLeave)
{
    SignalRecorder recorder;
    // The empty member name subscribes to every signal of the interface.
    ASSERT_TRUE(m_client->connect(kBusName, kApp, kAppInterface, QString(), &recorder, SLOT(Record(QDBusMessage))));
    // Subscribing to signals does not make the connection a client; that takes a call to the
    // server.
    EXPECT_FALSE(m_application.HasClients());
    // Nothing is sent while no client is there.
    m_application.RaiseProcessingStateEvent(4);
    App("Connect");
    EXPECT_TRUE(m_application.HasClients());
    // A worker's change notice, as the program raises it: queued, then fired on this thread.
    int posts = 0;
    CAutoEventQueue queue(m_application, [&posts] { ++posts; });
    // The thread is joined at once, so the event is already queued when posts is read and no
    // second thread runs while the loop spins.
    std::thread([&queue] { queue.FireDataChanged(3, 0, 0x20000, 40000.0, 40010.0); }).join();
    EXPECT_EQ(posts, 1);
    queue.FireQueuedEvents();
    // One FireDataChanged with flag 0x20000 and a first date that is not 0 gives two signals,
    // SeriesChanged and then SeriesValuesChanged.
    SpinUntil([&] { return recorder.m_signals.size() >= 2; });
    ASSERT_EQ(recorder.m_signals.size(), 2);
    EXPECT_EQ(recorder.m_signals[0].member(), "SeriesChanged");
    EXPECT_EQ(recorder.m_signals[0].signature(), "oi");
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(recorder.m_signals[0].arguments().value(0)).path(),
              "/com/brelwick/Orvanta/DataSeries/3");
    EXPECT_EQ(recorder.m_signals[1].member(), "SeriesValuesChanged");
    // Argument 0 is the series path, so argument 2 is the last date of the range.
    EXPECT_EQ(recorder.m_signals[1].arguments().value(2).toDouble(), 40010.0);

    // A client that leaves the bus is no client any more.
    {
        // The inner block ends this handle before the disconnect that follows it; a handle still
        // alive would keep the connection open and the server would not see the client leave.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        CallOn(other, kApp, kAppInterface, "GetVersion");
        // GetVersion was enough to be counted: a caller becomes a client with its first call,
        // without calling Connect.
        EXPECT_EQ(m_server->ClientCount(), 2);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    // The news that a connection has left comes over the bus, so the event loop has to run before
    // the count can drop.
    SpinUntil([&] { return m_server->ClientCount() == 1; });
    EXPECT_EQ(m_server->ClientCount(), 1);
    // Disconnect is itself a call, but it must not enter its caller as a client again. Connect
    // afterwards does, and the count is back at 1.
    App("Disconnect");
    EXPECT_FALSE(m_application.HasClients());
    App("Connect");
    EXPECT_EQ(m_server->ClientCount(), 1);
}

TEST_F(DBusServerTest, ClientsRaiseEventsForOtherClientsOnlyWhereTheSettingAllowsIt)
{
    SignalRecorder recorder;
    // The listener is a third connection, apart from the server's and from that of the client that
    // tries to raise the events.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    ASSERT_TRUE(other.connect(kBusName, kApp, kAppInterface, QString(), &recorder, SLOT(Record(QDBusMessage))));
    // The listener becomes a client first, so the silence checked below comes from the refusal and
    // not from a lack of receivers.
    CallOn(other, kApp, kAppInterface, "Connect");
    // By default a forged alert or message is no method of the application.
    const QDBusMessage alert =
        App("RaiseAlertEvent", {0, 45000.0, QStringLiteral("Sell everything"), QVariant::fromValue(qint16(1))});
    // The answer is the one for a method that does not exist, so the caller cannot tell that a
    // setting withholds it.
    EXPECT_EQ(alert.errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_EQ(
        App("RaiseMessageEvent2", {QStringLiteral("Forged"), QVariant::fromValue(qint16(0)), 45000.0, 0, 0}).type(),
        QDBusMessage::ErrorMessage);
    const QString xml = Call(kApp, "org.freedesktop.DBus.Introspectable", "Introspect").arguments().value(0).toString();
    EXPECT_FALSE(xml.contains("Raise")) << "not described either";
    App("GetVersion");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The GetVersion round trip and the short run of the event loop before this give a signal sent
    // by mistake time to arrive; checked at once, the list would be empty in any case.
    EXPECT_TRUE(recorder.m_signals.isEmpty());

    // The user's setting puts them on the interface.
    m_server->SetClientEventsAllowed(true);
    // The last argument is wrapped as qint16 to go out as D-Bus type n; a bare 1 would go out as
    // i.
    const QDBusMessage allowed =
        App("RaiseAlertEvent", {0, 45000.0, QStringLiteral("Crossed"), QVariant::fromValue(qint16(1))});
    EXPECT_EQ(allowed.type(), QDBusMessage::ReplyMessage) << allowed.errorMessage().toStdString();
    SpinUntil([&] { return !recorder.m_signals.isEmpty(); });
    // Exactly one signal: the two calls refused earlier were not kept and sent later.
    ASSERT_EQ(recorder.m_signals.size(), 1);
    EXPECT_EQ(recorder.m_signals[0].member(), "Alert");
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

TEST_F(DBusServerTest, CallsDuringALongOperationAreRefusedAsBusy)
{
    QDBusMessage nested;
    // The callback runs while the server is still serving CompactPortfolio. App spins the event
    // loop inside it, so the second call is dispatched in the middle of the first, and its refusal
    // is received before the callback returns.
    m_host.m_compact = [&] {
        // The program dispatches further calls while it waits for its managers.
        nested = App("GetTradingStyles");
        return true;
    };
    const QDBusMessage compact = App("CompactPortfolio");
    EXPECT_EQ(compact.type(), QDBusMessage::ReplyMessage) << compact.errorMessage().toStdString();
    EXPECT_EQ(nested.errorName(), "com.brelwick.Orvanta.Error.Busy");
    // Busy lasts only as long as the outer call; the same request is served once that has
    // returned.
    EXPECT_EQ(App("GetTradingStyles").type(), QDBusMessage::ReplyMessage);
}

// A call that arrives while the program's own operation lets only the user's input through (its
// progress window is up) is refused as busy, and made again afterwards it is answered.
TEST_F(DBusServerTest, CallsWhileTheMainThreadServesOnlyInputAreRefusedAsBusy)
{
    foundation::SetServesInputOnly(true);
    const QDBusMessage during = App("GetTradingStyles");
    // The flag lies outside the fixture, so it is put back before anything is checked and cannot
    // carry over into the next call or test.
    foundation::SetServesInputOnly(false);
    EXPECT_EQ(during.errorName(), "com.brelwick.Orvanta.Error.Busy");
    EXPECT_EQ(App("GetTradingStyles").type(), QDBusMessage::ReplyMessage);
}

// A client's write that arrives while the user's own write waits on the user's answer, or while
// a write scope is open on the thread that serves the bus, is told busy at once with the reason
// and not made; its reads are answered. Served, the write would wait for a lock its own thread
// holds. Made again afterwards, it is served.
TEST_F(DBusServerTest, WritesWhileTheUsersWriteWaitsOrAScopeIsOpenAreRefusedAsBusy)
{
    // The process id in the name keeps test runs at the same time from sharing one database file.
    const std::string file =
        (QDir::tempPath() + "/loop-check-" + QString::number(QCoreApplication::applicationPid()) + ".db").toStdString();
    // around sets up a state, runs the calls it is given inside it and takes the state down again.
    // reason is the part of the error text that has to explain that state.
    struct Row {
        const char* during;
        std::function<void(const std::function<void()>&)> around;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {"the user's paste asks its question",
         [](const std::function<void()>& calls) {
             // The state lasts as long as this object, so it ends when the lambda returns. Its
             // text comes back in the reason: "the user's paste into the spreadsheet waits on the
             // user's answer".
             const platform::UserWriteWait asking("paste into the spreadsheet");
             calls();
         },
         "the user's paste into the spreadsheet waits on the user's answer"},
        {"a write scope is open (the build without the loop check)",
         [&](const std::function<void()>& calls) {
             platform::SqliteConnection connection(file, {.create = true});
             // The savepoint's name is what the refusal quotes in brackets, "a write of the
             // program (paste) is under way".
             connection.Savepoint("paste");
             // Switched off only around the calls, because they spin the event loop while the
             // savepoint is open; it is on again before the savepoint is released.
             platform::SetEventLoopCheck(false);
             calls();
             platform::SetEventLoopCheck(true);
             // Released before the lambda ends, since the same write is made again afterwards and
             // must then find no open scope.
             connection.ReleaseSavepoint("paste");
         },
         "a write of the program (paste) is under way"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.during);
        int compacted = 0;
        // Counts its runs and always returns true. It refers to this row's own counter, so it is
        // set anew for each row.
        m_host.m_compact = [&] { return ++compacted > 0; };
        QDBusMessage write;
        QDBusMessage read;
        // Write and read are sent in the same state, so the different answers can only come from
        // the kind of call.
        row.around([&] {
            write = App("CompactPortfolio");
            read = App("GetTradingStyles");
        });
        EXPECT_EQ(write.errorName(), "com.brelwick.Orvanta.Error.Busy");
        EXPECT_TRUE(write.errorMessage().contains(QString::fromUtf8(row.reason))) << write.errorMessage().toStdString();
        // The error reply alone would not prove that the work was left undone; the counter does.
        EXPECT_EQ(compacted, 0) << "nothing of the refused call was done";
        EXPECT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        // The state is over, so the same call now goes through and the counter reaches exactly 1.
        EXPECT_EQ(App("CompactPortfolio").type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(compacted, 1);
    }
    // Both rows are done and the connection was closed with its lambda, so nothing holds the file
    // any more.
    std::remove(file.c_str());
}

// The members of one interface of an introspection text, one line each ("method Name in s:name
// out o:object"), in their order; empty when the text has no interface of that name.
QStringList Members(const QString& xml, const QString& interface)
{
    // A method with one argument each way becomes "method CreateSubgroup in s:name out o:group".
    // An element that is not known here is added as "unexpected" with its name, so that it shows
    // up in a comparison instead of being passed over.
    QStringList members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString element = reader.name().toString();
        // An introspection text may describe several interfaces. The flag is set anew at each
        // opening tag, so the members of the others are left out.
        if (reader.isStartElement() && element == "interface")
            inside = reader.attributes().value("name") == interface;
        else if (reader.isEndElement() && element == "interface")
            inside = false;
        else if (inside && reader.isStartElement() && (element == "method" || element == "signal"))
            members.append(element + " " + reader.attributes().value("name").toString());
        else if (inside && reader.isStartElement() && element == "arg") {
            // A signal's argument may leave out its direction. It is then written as out, so that
            // a text that states it and one that does not compare equal.
            const auto direction = reader.attributes().value("direction");
            // Adds to the member opened last, which relies on an arg standing inside a method or
            // signal; before the first member there would be nothing to add to.
            members.last() +=
                QStringLiteral(" %1 %2:%3")
                    .arg(direction.isEmpty() ? QStringLiteral("out") : direction.toString(),
                         reader.attributes().value("type").toString(), reader.attributes().value("name").toString());
        } else if (inside && reader.isStartElement())
            members.append("unexpected " + element);
    }
    // An XML error also ends the loop above. The test then fails, but the members read so far are
    // still returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return members;
}

// Reads an interface's file from the test source folder. A file that cannot be opened gives an
// empty string, which the caller takes to mean that the class has no file.
QString InterfaceFile(const QString& interface)
{
    QFile file(QString::fromLatin1(testsupport::TestSourceDir()) + "/automation/dbus/interfaces/" + interface + ".xml");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The interface a client reads from the installed files is the one the server speaks: every class's
// introspection names the members, arguments and signals of its file, in its order, and no more.
TEST_F(DBusServerTest, IntrospectionOfEveryClassIsItsInterfaceFile)
{
    // The files describe the event raisers too, so they have to be offered for the comparison to
    // come out equal.
    m_server->SetClientEventsAllowed(true);
    QSet<QString> described;
    for (const AutoClassEntry& entry : ObjectMap()) {
        const QString interface = QString::fromStdString(InterfaceName(entry.id));
        // Every class is asked under the id 7, though no rows are added here: the description
        // belongs to the class and not to a particular object.
        const QString xml = Call(dbus::ObjectPath(entry.id, 7), "org.freedesktop.DBus.Introspectable", "Introspect")
                                .arguments()
                                .value(0)
                                .toString();
        const QString file = InterfaceFile(interface);
        if (file.isEmpty()) {
            // A class without a file may be served, but then it must not describe any members, or
            // clients would meet an interface that no file explains.
            EXPECT_TRUE(Members(xml, interface).isEmpty()) << interface.toStdString() << " has no file";
            continue;
        }
        // Gathers the file names met on the way from the classes, for the check in the other
        // direction below.
        described.insert(interface + ".xml");
        EXPECT_EQ(Members(xml, interface), Members(file, interface)) << interface.toStdString();
    }
    const QDir folder(QString::fromLatin1(testsupport::TestSourceDir()) + "/automation/dbus/interfaces");
    const QStringList files = folder.entryList({"*.xml"}, QDir::Files);
    // Catches a file that belongs to no class, which the loop over the classes cannot notice. Sets
    // are compared because the folder's order means nothing here.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), described) << "a file for no class";

    const QString application =
        Call(kApp, "org.freedesktop.DBus.Introspectable", "Introspect").arguments().value(0).toString();
    EXPECT_TRUE(application.contains("<interface name=\"com.brelwick.Orvanta.Application\">"));
    EXPECT_TRUE(application.contains("<method name=\"ImportFunctionFile\">"));
    EXPECT_TRUE(application.contains("<signal name=\"FieldChanged\">"));

    // Without the user's setting the event raisers are left out, and only they.
    m_server->SetClientEventsAllowed(false);
    const QStringList all = Members(InterfaceFile(kAppInterface), kAppInterface);
    // The expected list is worked out from the file itself: all its members, less the methods
    // whose names start with Raise.
    QStringList offered = all;
    offered.removeIf([](const QString& member) { return member.startsWith("method Raise"); });
    // Makes sure that the filter took something out; otherwise the comparison below would hold
    // even if the setting had no effect.
    EXPECT_LT(offered.size(), all.size());
    EXPECT_EQ(Members(Call(kApp, "org.freedesktop.DBus.Introspectable", "Introspect").arguments().value(0).toString(),
                      kAppInterface),
              offered);
}

// The served methods are those of the files, with the same signatures and argument names.
TEST_F(DBusServerTest, EveryServedMethodIsTheOneItsInterfaceFileDescribes)
{
    // A second tree is built on the same application and server just to be asked. It returns its
    // differences as a list, so an empty list means that there are none.
    const dbus::DBusObjectTree tree(m_application, *m_server);
    EXPECT_EQ(tree.InterfaceFaults(), QStringList());
}

// Every event reaches the clients as the signal of the application's file: its name, its argument
// types, in the file's order.
TEST_F(DBusServerTest, EventsAreSentAsTheSignalsOfTheInterfaceFile)
{
    SignalRecorder recorder;
    ASSERT_TRUE(m_client->connect(kBusName, kApp, kAppInterface, QString(), &recorder, SLOT(Record(QDBusMessage))));
    App("Connect");
    // The references are only a class and an id. No such rows are added, as the signals carry
    // paths made from the two.
    const AutoObjectRef field{AutoClassId::kField, 5};
    const AutoObjectRef series{AutoClassId::kDataSeries, 3};
    const AutoObjectRef group{AutoClassId::kGroup, 2};
    // The events are called on the server directly, past the application's Raise methods. Their
    // order has to follow the signals in the file, because the two lists are compared in order; a
    // signal added to the file needs its call here at the same place.
    m_server->Alert("Crossed", field, 45000.0, 1);
    m_server->ImportEvent(1, series, 45000.0);
    m_server->Message("Imported", 45000.0, series, group);
    m_server->SeriesValuesChanged(series, 45000.0, 45010.0);
    m_server->ProcessingStateChanged(2);
    m_server->SeriesChanged(series, 4);
    m_server->FieldChanged(field, 8);
    m_server->GroupChanged(group, 16);
    m_server->MessageEx("Stopped", 1, 45000.0, series, group);
    QStringList described;
    for (const QString& member : Members(InterfaceFile(kAppInterface), kAppInterface)) {
        if (!member.startsWith("signal "))
            continue;
        // Split at the blanks, "signal Changed out o:group out i:change" has its types in parts 3
        // and 5. The text before the colon gives o and i, so the entry becomes "Changed(oi)".
        const QStringList parts = member.split(' ');
        QString types;
        for (int i = 3; i < parts.size(); i += 2)
            types += parts[i].section(':', 0, 0);
        described.append(parts[1] + "(" + types + ")");
    }
    // If a signal is missing, the wait ends after its time limit and the comparison below shows
    // which one.
    SpinUntil([&] { return recorder.m_signals.size() >= described.size(); });
    QStringList sent;
    for (const QDBusMessage& signal : recorder.m_signals)
        sent.append(signal.member() + "(" + signal.signature() + ")");
    EXPECT_EQ(sent, described);
}

TEST_F(DBusServerTest, ASecondServerCannotTakeTheName)
{
    // A second application on the same host, so that the other server shares nothing with the
    // first but the host and the name it asks for.
    CAutoVQApplication second(m_host);
    dbus::DBusServer other(second);
    // The rival needs a connection of its own, because sessionBus() is the one on which the first
    // server already holds the name.
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
    EXPECT_FALSE(other.Start(connection));
    // The failed start must also leave the server marked as not started, not just return false.
    EXPECT_FALSE(other.IsStarted());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

} // namespace
} // namespace automationtest

#include "DBusServerTest.moc"

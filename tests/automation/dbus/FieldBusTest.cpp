// Field objects driven by D-Bus clients: a calculation field built, saved, computed and read, and
// the rules that keep one client's field handles away from another.
#include "FieldFixture.h"
#include "PortfolioSnapshot.h"

#include "BuildDir.h"
#include "automation/dbus/DBusHandleTable.h"
#include "automation/dbus/DBusObjectTree.h"
#include "automation/dbus/DBusServer.h"
#include "automation/objects/AutoVQConstants.h"
#include "automation/objects/analysis/AutoVQPredictionAnalysis.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "definitions/QuantisetEdit.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "engine/trading/TradeSimulator.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/numeric/MissingValue.h"
#include "prediction/PredictionServices.h"
#include "processing/data/DataUpdateEntry.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QObject>

#include "platform/WriteGate.h"
#include "platform/WriteScopeMark.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fstream>
#include <map>
#include <set>

namespace automationtest {
namespace {

using namespace automation;

// Object paths are this root, a class segment and, for most classes, a last segment that is either
// a row id or "h" with a handle number: root/CalculationField/12 names a stored field,
// root/CalculationField/h3 a handle. Interface() relies on the root having exactly three segments,
// so a longer or shorter root needs a different section index there.
const QString kRoot = QStringLiteral("/com/brelwick/Orvanta");

// The class lives in a .cpp file, so its meta-object code comes in through the .moc include at the
// file's end. Signals reach the slot only while this thread's event loop runs, that is, during
// SpinUntil or a call made through CallOn. The recorder must outlive the connection's interest in
// it; Qt drops the connection when the object is destroyed.
class FieldSignalRecorder : public QObject {
    Q_OBJECT
public:
    // Signals are kept in order of arrival and are not removed, so a test can scan them again
    // after each turn of the event loop.
    QList<QDBusMessage> m_signals;
public slots:
    // A slot that takes a QDBusMessage gets the whole message whatever the signal's argument types
    // are. The tests then pick the field's path from argument 0 and the kind of change from
    // argument 1.
    void Record(const QDBusMessage& message) { m_signals.append(message); }
};

// The program's part around the server: the field computation that the task manager runs after a
// save, and the change notice that reaches the clients as the field-changed event.
class ProgramServices : public ReadLockServices {
public:
    // The application is held by reference and belongs to the fixture, so TearDown destroys this
    // object before it calls FieldTest::TearDown.
    explicit ProgramServices(CAutoVQApplication& application) : m_application(application) {}
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override
    {
        // The notice's id and flags become the event's two values. The client sees them as an
        // object path and a number: a computed field 12 with flags 1 arrives as
        // root/CalculationField/12 and 1, which is what the first test waits for.
        m_application.RaiseFieldChangedEvent(static_cast<long>(notice.fieldId), static_cast<int>(notice.flags));
    }

    // The build's engine libraries.
    std::string GetTopologyDirectory() const override
    {
        // The path library returns the folder without a closing separator, so one is appended; the
        // work directory in SetUp is passed in the same form.
        return (testsupport::BuildDir() / "lib/orvanta/Topology").string() + "/";
    }

private:
    CAutoVQApplication& m_application;
};

// Server and clients run in one process and on one thread. The server listens on the shared
// session bus connection while each client has a private connection, so the bus gives them
// different names and the server counts them as separate clients. Nothing is answered unless the
// thread returns to the event loop, which is why the helpers below make asynchronous calls and
// spin.
class FieldBusTest : public FieldTest {
protected:
    // The order matters: the services and the function database must be in place before the server
    // can serve a call, and the clients connect once the server has started. A failed ASSERT here
    // skips the test body but TearDown still runs, so TearDown has to cope with pointers that were
    // never filled.
    void SetUp() override
    {
        FieldTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        // The services are created before the first engine call, since computing a field reports
        // its change through them.
        m_program = std::make_unique<ProgramServices>(m_application);
        // Network weights, state and quantiset files go into the test's folder, never the current one.
        m_program->SetWorkDirectory(m_dir.string() + "/");
        // Both callbacks work on the fixture's own function database: the first hands out its
        // address whatever name is asked for, the second does nothing on return because the
        // fixture keeps ownership. They capture this, so TearDown has to take them out again.
        engine::SetFunctionDatabaseAccess({[this](const std::string&) -> CKDBDatabase* { return &m_functions; },
                                           [](const std::string&, CKDBDatabase*) {}});
        // Calculation fields cannot be processed by ProcessField until their function is
        // registered, so this precedes any call of Compute.
        engine::RegisterCalculationFunction();
        m_server = std::make_unique<dbus::DBusServer>(m_application);
        // Start must succeed before the clients are of use, because their calls are addressed to
        // kBusName.
        ASSERT_TRUE(m_server->Start(QDBusConnection::sessionBus()));
        // The connection names are only Qt's local keys. They must differ, since connecting twice
        // under one name gives back the same connection and with it a single bus client.
        m_client = Connect("field-client");
        m_other = Connect("field-other");
    }
    // This undoes SetUp with the server first, so that no call or client departure is handled
    // while the clients and the services are taken apart.
    void TearDown() override
    {
        m_server.reset();
        // A QDBusConnection is a counted reference, and Qt keeps another under the connection's
        // name. The bus connection closes only when both are gone, hence the reset here and the
        // disconnectFromBus below.
        m_client.reset();
        m_other.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("field-client"));
        // A test may have dropped this connection already; asking for a name that Qt no longer
        // knows does nothing.
        QDBusConnection::disconnectFromBus(QStringLiteral("field-other"));
        // The callbacks hold a pointer to this fixture. Left installed, they would point at a
        // destroyed object when the next test runs the engine.
        engine::SetFunctionDatabaseAccess({});
        // The services refer to the application, so they go while the base fixture still has it.
        m_program.reset();
        FieldTest::TearDown();
    }

    // QDBusConnection has no default constructor, so a pointer lets the fixture declare the member
    // early, fill it in SetUp and drop the reference on its own with reset().
    static std::unique_ptr<QDBusConnection> Connect(const QString& name)
    {
        return std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
    }
    // The function returns after five seconds even if the condition does not hold, and it does not
    // report that. Callers have to test the condition or the reply afterwards, as the asserts
    // after each use do.
    static void SpinUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the first turn of the loop, so something already true
        // costs no event processing. The deadline is checked between turns of at most about 20 ms
        // each; a handler that runs longer delays the check.
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The interface name is derived from the class segment. Split at "/", root/DataSeries/5 gives
    // an empty part 0, the root's three segments as parts 1 to 3 and "DataSeries" as part 4. A
    // path without an id, such as root/Application, works the same way.
    static QString Interface(const QString& path)
    {
        return QStringLiteral("com.brelwick.Orvanta.") + path.section('/', 4, 4);
    }
    // A blocking call would stop the only thread that can run the server's side, and it would end
    // in a timeout. The call is therefore sent asynchronously and the event loop is turned until
    // the reply is in. It may be nested: a callback that runs while the server handles a call can
    // make another call through here.
    static QDBusMessage CallOn(QDBusConnection& connection, const QString& path, const QString& member,
                               const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, Interface(path), member);
        message.setArguments(arguments);
        QDBusPendingCall pending = connection.asyncCall(message);
        SpinUntil([&] { return pending.isFinished(); });
        // If the five seconds ran out, the pending call has no reply yet and this returns a
        // message of type InvalidMessage. It is neither a reply nor an error, so a check for
        // ReplyMessage fails and the error name is empty.
        return pending.reply();
    }
    QDBusMessage Call(const QString& path, const QString& member, const QVariantList& arguments = {})
    {
        return CallOn(*m_client, path, member, arguments);
    }
    // An error reply, a missing argument or one of another type gives an empty string here. Tests
    // rely on that: the check that the path starts with the expected class segment fails at the
    // point of the broken step. It serves signals as well as replies.
    static QString PathOf(const QDBusMessage& reply, int index = 0)
    {
        return qvariant_cast<QDBusObjectPath>(reply.arguments().value(index)).path();
    }
    static QStringList Paths(const QDBusMessage& reply)
    {
        // An array of object paths arrives as a QDBusArgument that still has to be unpacked, so a
        // plain variant conversion is not enough. An error reply yields an empty list, and so
        // callers assert the size before they index it.
        QStringList paths;
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)))
            paths.append(path.path());
        return paths;
    }
    // The wrapping gives the argument the D-Bus type of an object path ("o"). A bare QString would
    // be sent as a string ("s") and would not match a method that takes an object.
    static QVariant Object(const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); }
    // The name is empty for a reply that is no error, so comparing it with an expected error name
    // also fails when the call unexpectedly succeeds.
    static std::string Error(const QDBusMessage& reply) { return reply.errorName().toStdString(); }
    // A series is addressed by its stored id, so both clients can use this path without holding a
    // handle.
    QString SeriesPath() const { return kRoot + "/DataSeries/" + QString::number(m_series); }

    static constexpr long kSubtract = 61; // the seed's difference of two inputs
    static constexpr long kSign = 58;     // the seed's sign of one input
    static constexpr long kAverage = 200; // the seed's simple moving average of a series over a period

    // What the task manager does with a saved field: the column, then the values.
    static constexpr foundation::TaskHandle kTask = 7;
    // The first ProcessField may answer that the field's column has to be made in the series
    // table; the block below then does that, and the next call computes the values and has to end
    // in kProcessDone. The method returns void because ASSERT needs it. A failure inside is
    // recorded but does not stop the caller, which is why some tests check the pending state
    // afterwards.
    void Compute(long fieldId)
    {
        std::int32_t wait = 0;
        if (engine::ProcessField(m_db, static_cast<std::int32_t>(fieldId), kTask, wait) ==
            engine::kProcessColumnUpdate) {
            std::string name;
            std::string oldName;
            // The call fills in the column's new and old name and returns which update is pending.
            // All three are handed back unchanged to ClearPendingUpdate below.
            const short pending = CDataUpdateEntry::ReadPendingUpdate(&m_db, fieldId, name, oldName);
            CUDBSeriesTable table(&m_db, m_series, 0);
            ASSERT_TRUE(table.OpenOrCreate(true, 0));
            // The column is added and the table closed before the pending mark is cleared. In the
            // opposite order, a failure in between would leave a field that counts as updated but
            // has no column for its values.
            ASSERT_TRUE(CDataUpdateEntry::AddColumn(table, name));
            table.Close();
            ASSERT_TRUE(CDataUpdateEntry::ClearPendingUpdate(&m_db, fieldId, pending, name, oldName));
        }
        // This second call is made whether or not a column was needed. The application's messages
        // are printed on failure, because the return code alone does not say why a computation
        // stopped.
        ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(fieldId), kTask, wait), engine::kProcessDone)
            << ::testing::PrintToString(Messages());
    }

    // Only the texts are copied, which is the form PrintToString can show in a failed check.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& message : foundation::App().Messages())
            texts.push_back(message.text);
        return texts;
    }

    // A calculation field "Close + constant" built by the client through its handles.
    QString BuildSum(double constant, const QString& name)
    {
        // This helper returns a value, so it can use EXPECT but not ASSERT, and it goes on after a
        // failed step. The check for "/h" makes sure that the client got a handle for an unsaved
        // edit and not the path of a stored field.
        const QString field = PathOf(Call(SeriesPath(), "NewCalculationField"));
        EXPECT_TRUE(field.startsWith(kRoot + "/CalculationField/h")) << field.toStdString();
        const QDBusMessage set = Call(field, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kAdd))});
        EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << Error(set);
        // The inputs exist only once a function is set, as the function decides how many there
        // are. Adding takes two.
        const QStringList inputs = Paths(Call(field, "GetInputs"));
        EXPECT_EQ(inputs.size(), 2);
        // Without two inputs the indexing below would run past the list. The path is still
        // returned, so the caller fails on its own checks instead of crashing here.
        if (inputs.size() != 2)
            return field;
        // The name is written in lower case here and as "Close" elsewhere.
        // FieldIdsNamedByAClientAreChecked confirms that this spelling finds the fixture's close
        // field.
        const QString close = PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("close")}));
        const QDBusMessage source = Call(inputs[0], "SetField", {Object(close)});
        EXPECT_EQ(source.type(), QDBusMessage::ReplyMessage) << Error(source);
        // The first operand is a field and the second a constant, so BuildSum(7.5, name) on a
        // close of 100 would compute 107.5.
        EXPECT_EQ(Call(inputs[1], "SetValue", {constant}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(Call(field, "SetName", {name}).type(), QDBusMessage::ReplyMessage);
        return field;
    }

    // The difference of close and open, then a system that goes long on a rise and short on a fall,
    // built by the client, saved and computed; its id (0 after a failed step).
    long BuildDayDirection()
    {
        // The work is split over two methods because ASSERT can leave only a function that returns
        // void. The result starts at 0, so leaving early anywhere in the second method reaches the
        // caller as 0.
        long built = 0;
        BuildDayDirectionInto(built);
        return built;
    }
    void BuildDayDirectionInto(long& built)
    {
        const QString difference = PathOf(Call(SeriesPath(), "NewCalculationField"));
        ASSERT_EQ(Call(difference, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kSubtract))}).type(),
                  QDBusMessage::ReplyMessage);
        const QStringList operands = Paths(Call(difference, "GetInputs"));
        ASSERT_EQ(operands.size(), 2);
        // The order of the operands decides the sign: close first and open second gives a positive
        // difference for a bar that closes above its open, which the sign function then turns into
        // 1, a long position.
        ASSERT_EQ(
            Call(operands[0], "SetField", {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")})))})
                .type(),
            QDBusMessage::ReplyMessage);
        ASSERT_EQ(
            Call(operands[1], "SetField", {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Open")})))})
                .type(),
            QDBusMessage::ReplyMessage);
        Call(difference, "SetName", {QStringLiteral("Day Move")});
        ASSERT_EQ(Call(difference, "Save").type(), QDBusMessage::ReplyMessage);
        const long differenceId = Call(difference, "GetFieldID").arguments().value(0).toInt();
        // The difference gets its values before the system that takes it as input is computed; the
        // system's signal is derived from those values.
        Compute(differenceId);

        const QString system = PathOf(Call(SeriesPath(), "NewEntryExitSystemField"));
        ASSERT_TRUE(system.startsWith(kRoot + "/EntryExitSystemField/h")) << system.toStdString();
        ASSERT_EQ(Call(system, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kSign))}).type(),
                  QDBusMessage::ReplyMessage);
        const QStringList inputs = Paths(Call(system, "GetInputs"));
        ASSERT_EQ(inputs.size(), 1);
        // A handle is accepted as an argument when it belongs to the calling client. The field
        // behind it was saved above, so it has an id that the system can store as its source.
        ASSERT_EQ(Call(inputs[0], "SetField", {Object(difference)}).type(), QDBusMessage::ReplyMessage);
        // The setter takes a 16-bit integer (D-Bus type "n"). A plain int would be sent as "i" and
        // would not match the signature, so such arguments are wrapped explicitly throughout.
        ASSERT_EQ(Call(system, "SetTestingPercent", {QVariant::fromValue<qint16>(10)}).type(),
                  QDBusMessage::ReplyMessage);
        EXPECT_EQ(Call(system, "GetTestingPercent").arguments().value(0).toInt(), 10);
        Call(system, "SetName", {QStringLiteral("Day Direction")});
        const QDBusMessage saved = Call(system, "Save");
        ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved);
        const long id = Call(system, "GetFieldID").arguments().value(0).toInt();
        ASSERT_GT(id, 0);
        Compute(id);
        // The id is assigned last, so a fatal failure in the steps above leaves 0. A failure
        // inside Compute is recorded without ending this method, and the id is then still handed
        // out.
        built = id;
    }

    // The two methods below are defined beside the tests that use them.
    QString BuildPrediction();
    long StoreQuantiset(long fieldId, CDatabaseManager& pool);

    // The program's services come before the server and the server before the clients, as in
    // SetUp. TearDown releases them explicitly, in an order of its own, so the reverse order of
    // member destruction has nothing left to do.
    std::unique_ptr<ProgramServices> m_program;
    std::unique_ptr<dbus::DBusServer> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_other;
};

// One field is followed through its states: a new edit, saved but waiting for values, computed,
// and announced by an event. The values are then read both through the handle and through the
// stored path.
TEST_F(FieldBusTest, ClientBuildsSavesAndReadsACalculationField)
{
    FieldSignalRecorder recorder;
    // The recorder is connected before anything is saved or computed; a signal sent earlier would
    // be lost, as the bus does not repeat it.
    ASSERT_TRUE(m_client->connect(kBusName, kRoot + "/Application", "com.brelwick.Orvanta.Application", "FieldChanged",
                                  &recorder, SLOT(Record(QDBusMessage))));
    const QString field = BuildSum(7.5, "Close Plus Seven");
    EXPECT_EQ(Call(field, "GetStatus").arguments().value(0).toInt(), CAutoVQField::kStatusNew);
    const QDBusMessage saved = Call(field, "Save");
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved);
    const long id = Call(field, "GetFieldID").arguments().value(0).toInt();
    ASSERT_GT(id, 0);
    // Saving stores the definition only. Until Compute has run, asking for a value is answered
    // with an error of its own and not with an empty or old number.
    EXPECT_EQ(Error(Call(field, "GetMostRecentValue")), "com.brelwick.Orvanta.Error.Pending")
        << "the values wait for the computation";

    Compute(id);
    // The same field now has two names: the client's handle and this path built from its id. The
    // event uses this one, since a handle means nothing to other clients.
    const QString stored = kRoot + "/CalculationField/" + QString::number(id);
    // The computation announces new values (change 1) of the field, named by its stored path.
    auto valuesChanged = [&] {
        // Saving and computing can announce several changes, so the whole list is searched for the
        // one that carries both this path and the change number 1; its position is not assumed.
        for (const QDBusMessage& signal : recorder.m_signals)
            if (PathOf(signal) == stored && signal.arguments().value(1).toInt() == 1)
                return true;
        return false;
    };
    // The signal travels over the bus, so it may still be on its way when Compute returns. The
    // condition is asserted again below because SpinUntil ends silently when its time is up.
    SpinUntil(valuesChanged);
    ASSERT_TRUE(valuesChanged()) << "the field-changed event reaches the client";

    // The latest value is the test's own sum of the last close and the constant, read through the
    // client's handle and through the path the event named.
    const double expected = Close(kBars - 1) + 7.5;
    // Bars are numbered from 0, so the latest value belongs to bar kBars - 1. The expected sum is
    // worked out from the fixture's prices and not read from the engine, so both sides cannot
    // share one error.
    const QDBusMessage latest = Call(field, "GetMostRecentValue");
    ASSERT_EQ(latest.type(), QDBusMessage::ReplyMessage) << Error(latest);
    EXPECT_DOUBLE_EQ(latest.arguments().value(0).toDouble(), expected);
    EXPECT_DOUBLE_EQ(Call(stored, "GetMostRecentValue").arguments().value(0).toDouble(), expected);
    EXPECT_DOUBLE_EQ(Call(stored, "GetMostRecentValueDate").arguments().value(0).toDouble(), Day(kBars - 1).Value());
    EXPECT_EQ(Call(stored, "GetName").arguments().value(0).toString(), "Close Plus Seven");
    EXPECT_EQ(Call(stored, "GetKind").arguments().value(0).toInt(), CAutoVQField::kKindCalculation);
    EXPECT_EQ(PathOf(Call(stored, "GetFunction")), kRoot + "/Function/" + QString::number(kAdd));
    // GetFieldNames returns an array of strings, which Qt converts by itself; only arrays of other
    // types need qdbus_cast.
    EXPECT_TRUE(Call(SeriesPath(), "GetFieldNames").arguments().value(0).toStringList().contains("Close Plus Seven"));
}

// A handle is valid only together with the client it was given to. The test tries it as the object
// of a call and as an argument, then checks the three ways in which handles end: Release, the
// client leaving the bus, and Disconnect.
TEST_F(FieldBusTest, AClientCannotUseAnotherClientsHandles)
{
    const QString field = BuildSum(1.0, "Mine");
    const QStringList inputs = Paths(Call(field, "GetInputs"));
    ASSERT_EQ(inputs.size(), 2);
    const std::string refused = "com.brelwick.Orvanta.Error.Handle";
    // Another client gets the same answer as for a handle that never existed, for every method.
    for (const auto& [path, member] :
         {std::pair{field, "GetName"}, std::pair{field, "Save"}, std::pair{field, "SetName"},
          std::pair{inputs[1], "GetValue"}, std::pair{field, "Release"}}) {
        // SetName needs its string argument. Without it the call could be turned down for its
        // signature, and the check would no longer show that ownership is what refuses it.
        const QVariantList arguments =
            QString(member) == "SetName" ? QVariantList{QStringLiteral("Theirs")} : QVariantList{};
        EXPECT_EQ(Error(CallOn(*m_other, path, member, arguments)), refused) << member;
    }
    // This handle was not issued to anyone. The answer is the same as above, so a client cannot
    // tell a foreign handle from one that does not exist.
    EXPECT_EQ(Error(CallOn(*m_other, kRoot + "/CalculationField/h999999", "GetName")), refused);
    // Nor can it pass one as an argument to its own objects.
    const QString theirs = PathOf(CallOn(*m_other, SeriesPath(), "NewCalculationField"));
    // The second client builds an object of its own first, so the refusals below can come only
    // from the foreign handle passed as argument and not from the object called.
    CallOn(*m_other, theirs, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kAdd))});
    const QStringList theirInputs = Paths(CallOn(*m_other, theirs, "GetInputs"));
    ASSERT_EQ(theirInputs.size(), 2);
    EXPECT_EQ(Error(CallOn(*m_other, theirInputs[0], "SetField", {Object(field)})), refused);
    EXPECT_EQ(Error(CallOn(*m_other, theirs, "IsEqualTo", {Object(field)})), refused);
    // The owner still has it, unchanged.
    EXPECT_EQ(Call(field, "GetName").arguments().value(0).toString(), "Mine");
    // The rename tried by the other client used the name "Theirs". An id of 0 means that no such
    // field was stored, so neither its SetName nor its Save got through.
    EXPECT_EQ(m_db.FindFieldId("Theirs", m_series, 0), 0);

    // Released handles are gone; a client that leaves takes its handles with it.
    ASSERT_EQ(Call(inputs[0], "Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(inputs[0], "GetName")), refused);
    EXPECT_GT(m_server->ClientCount(), 1);
    // Both steps are needed to close the connection, as in TearDown: the fixture's reference and
    // the one Qt keeps under the name.
    m_other.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("field-other"));
    // The server learns of the departure from the bus, as an event on this thread, so its count
    // falls only while the loop turns.
    SpinUntil([&] { return m_server->ClientCount() == 1; });
    EXPECT_EQ(m_server->ClientCount(), 1);
    EXPECT_EQ(Call(field, "GetName").arguments().value(0).toString(), "Mine");
    // Disconnect ends the client's session with the server, not its bus connection. The next call
    // still gets an answer, but its handles are gone.
    ASSERT_EQ(CallOn(*m_client, kRoot + "/Application", "Disconnect").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(field, "GetName")), refused) << "disconnecting drops the client's handles";
}

// An input handle is a view into the field's loaded edit and does not hold values of its own. When
// the edit is unloaded, the view has to answer with an error, for reads and for writes alike.
TEST_F(FieldBusTest, InputViewsOfADroppedEditAnswerThatTheirObjectIsGone)
{
    const QString field = BuildSum(2.0, "Two More");
    ASSERT_EQ(Call(field, "Save").type(), QDBusMessage::ReplyMessage);
    const QStringList inputs = Paths(Call(field, "GetInputs"));
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_DOUBLE_EQ(Call(inputs[1], "GetValue").arguments().value(0).toDouble(), 2.0);
    // The field was saved first, so unloading drops only the copy in memory and the constant 2.0
    // can be loaded again from the portfolio.
    ASSERT_EQ(Call(field, "Unload").type(), QDBusMessage::ReplyMessage);
    // The error is ObjectRequired and not Handle: the handle itself is still registered for this
    // client, only the object it looks into is gone.
    EXPECT_EQ(Error(Call(inputs[1], "GetValue")), "com.brelwick.Orvanta.Error.ObjectRequired");
    EXPECT_EQ(Error(Call(inputs[1], "SetValue", {3.0})), "com.brelwick.Orvanta.Error.ObjectRequired");
    // The field loads its edit again; its new views work on it.
    const QStringList fresh = Paths(Call(field, "GetInputs"));
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_DOUBLE_EQ(Call(fresh[1], "GetValue").arguments().value(0).toDouble(), 2.0);
    // Bad values are refused and change nothing.
    EXPECT_EQ(Error(Call(fresh[1], "SetValue", {2.2250738585072014e-308})),
              "com.brelwick.Orvanta.Error.InvalidArgument");
    // The input reads 2.0 as before, so the value was checked before it was assigned.
    EXPECT_DOUBLE_EQ(Call(fresh[1], "GetValue").arguments().value(0).toDouble(), 2.0);
}

// A constant that suits one function may be impossible for another. The check therefore has to
// work at two points: when a value is set, and when a field is saved with a value it already had.
TEST_F(FieldBusTest, APeriodTheAverageCannotComputeWithIsRefusedByName)
{
    const std::string invalid = "com.brelwick.Orvanta.Error.InvalidArgument";
    // The constant 0 is harmless in a sum. It is chosen because it turns into a period of 0 when
    // the function is changed below.
    const QString field = BuildSum(0.0, "Plus Nothing");
    ASSERT_EQ(Call(field, "Save").type(), QDBusMessage::ReplyMessage);
    // The stored sum keeps its constant 0 as the period of the average it is given.
    const QDBusMessage set = Call(field, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kAverage))});
    ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << Error(set);
    const QStringList inputs = Paths(Call(field, "GetInputs"));
    ASSERT_EQ(inputs.size(), 2);
    const std::string before = PortfolioSnapshot(m_db);
    // No period was set by the client here; the 0 left over from the sum is what makes the save
    // fail. Were only SetValue checked, this path would store an average over no bars.
    EXPECT_EQ(Error(Call(field, "Save")), invalid);
    // Zero, a negative number and one far too large are each refused when they are set, before any
    // save.
    for (const double period : {0.0, -5.0, 100000.0})
        EXPECT_EQ(Error(Call(inputs[1], "SetValue", {period})), invalid) << period;
    EXPECT_EQ(PortfolioSnapshot(m_db), before);
    // The same edit takes a usable period after the refusals and can then be saved, so a refused
    // value does not spoil the edit or block the handle.
    ASSERT_EQ(Call(inputs[1], "SetValue", {5.0}).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage saved = Call(field, "Save");
    EXPECT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved);
}

// The system takes the sign of the day's move. Close above open gives a positive difference, then
// the sign 1, a long position, and the same 1.0 as the field's latest value.
TEST_F(FieldBusTest, ClientBuildsAnEntryExitSystemAndReadsItsSignal)
{
    const long id = BuildDayDirection();
    ASSERT_GT(id, 0);

    const QString stored = kRoot + "/EntryExitSystemField/" + QString::number(id);
    EXPECT_EQ(Call(stored, "GetKind").arguments().value(0).toInt(), CAutoVQField::kKindEntryExit);
    EXPECT_TRUE(Call(stored, "GetIsSignal").arguments().value(0).toBool());
    // The percentage is read through the stored path, so the answer comes from the saved row and
    // not from the edit in which it was set.
    EXPECT_EQ(Call(stored, "GetTestingPercent").arguments().value(0).toInt(), 10) << "the setting was stored";
    // The test's own reading of the last bars: every bar closes above its open.
    const QDBusMessage position = Call(stored, "GetSignalPosition");
    ASSERT_EQ(position.type(), QDBusMessage::ReplyMessage) << Error(position);
    EXPECT_EQ(position.arguments().value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(Call(stored, "GetMostRecentValue").arguments().value(0).toDouble(), 1.0);
}

// A path may be well formed and still name nothing usable. The table below holds three such cases
// and their errors; afterwards the input has to keep the source it had.
TEST_F(FieldBusTest, FieldIdsNamedByAClientAreChecked)
{
    const QString field = BuildSum(1.0, "Checked");
    const QStringList inputs = Paths(Call(field, "GetInputs"));
    ASSERT_EQ(inputs.size(), 2);
    const std::string invalid = "com.brelwick.Orvanta.Error.InvalidArgument";
    // The first two are answered as bad arguments: an id with no row, and a class that cannot
    // stand for a field. The third names a real kind of object that has no field id to give, and
    // that failure is passed on under another name.
    const std::pair<QString, std::string> refused[] = {
        {kRoot + "/RawDataField/987654", invalid},                  // no such field
        {kRoot + "/Group/1", invalid},                              // no object a field can take
        {kRoot + "/Function/2", "com.brelwick.Orvanta.Error.Fail"}, // an object that has no field id
    };
    for (const auto& [path, error] : refused)
        EXPECT_EQ(Error(Call(inputs[0], "SetField", {Object(path)})), error) << path.toStdString();
    EXPECT_EQ(Error(Call(SeriesPath(), "SetPrimarySignal", {Object(kRoot + "/EntryExitSystemField/987654")})),
              "com.brelwick.Orvanta.Error.Fail")
        << "no such field, so no signal";
    // Adding an input to a committee takes the same kind of argument by another route, so an
    // unknown id is tried there too.
    const QString committee = PathOf(Call(SeriesPath(), "NewCommitteeField"));
    EXPECT_EQ(Error(Call(committee, "AddInput", {Object(kRoot + "/CalculationField/987654")})), invalid);
    // The input kept its source: the series' close.
    const QDBusMessage source = Call(inputs[0], "GetField");
    ASSERT_EQ(source.type(), QDBusMessage::ReplyMessage) << Error(source);
    EXPECT_EQ(Call(PathOf(source), "GetFieldID").arguments().value(0).toInt(), m_close);
}

// A definition a client names must be one the function database holds, and a calculation is
// stored only with one: refused by name, before anything is written.
TEST_F(FieldBusTest, DefinitionsNamedByAClientAreCheckedBeforeAnythingIsWritten)
{
    const std::string invalid = "com.brelwick.Orvanta.Error.InvalidArgument";
    // The snapshot is taken before the field object is made, so the comparison below covers
    // NewCalculationField as well: creating an edit must not write to the portfolio.
    const std::string before = PortfolioSnapshot(m_db);
    const QString field = PathOf(Call(SeriesPath(), "NewCalculationField"));
    ASSERT_TRUE(field.startsWith(kRoot + "/CalculationField/h")) << field.toStdString();
    EXPECT_EQ(Error(Call(field, "SetFunction", {Object(kRoot + "/Function/999999")})), invalid);
    // A name is given so that the refusal of Save cannot be put down to a missing name; the
    // missing function is what remains.
    EXPECT_EQ(Call(field, "SetName", {QStringLiteral("No Function")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(field, "Save")), invalid) << "no definition to compute with";
    // SaveUnique is a second way to store a field and has to make the same check.
    EXPECT_EQ(Error(Call(field, "SaveUnique")), invalid);
    EXPECT_EQ(PortfolioSnapshot(m_db), before) << "nothing was written";

    // A definition that exists is taken, and then the field is stored with it and its inputs.
    ASSERT_EQ(Call(field, "SetFunction", {Object(kRoot + "/Function/" + QString::number(kSign))}).type(),
              QDBusMessage::ReplyMessage);
    const QStringList inputs = Paths(Call(field, "GetInputs"));
    // The sign function has one operand, while Add and Subtract have two, so the size of the list
    // also shows that the function was taken.
    ASSERT_EQ(inputs.size(), 1);
    ASSERT_EQ(Call(inputs[0], "SetField", {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")})))})
                  .type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage saved = Call(field, "Save");
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved);
    const long id = Call(field, "GetFieldID").arguments().value(0).toInt();
    ASSERT_GT(id, 0);
    // The stored field, read back through its own path.
    const QString stored = kRoot + "/CalculationField/" + QString::number(id);
    const QDBusMessage function = Call(stored, "GetFunction");
    ASSERT_EQ(function.type(), QDBusMessage::ReplyMessage) << Error(function);
    // The function is returned as an object path, so its id takes a second call on that path.
    EXPECT_EQ(Call(PathOf(function), "GetID").arguments().value(0).toInt(), kSign);
    EXPECT_EQ(Paths(Call(stored, "GetInputs")).size(), 1);
}

// A stored path has no edit behind it that lasts from one call to the next. A change made through
// it would be lost after the call, so it is refused, and the message points to a handle as the way
// to make one.
TEST_F(FieldBusTest, AStoredFieldsPathReadsButRefusesChangesItWouldDrop)
{
    const QString field = BuildSum(1.0, "Kept");
    ASSERT_EQ(Call(field, "Save").type(), QDBusMessage::ReplyMessage);
    const int id = Call(field, "GetFieldID").arguments().value(0).toInt();
    const QString stored = kRoot + "/CalculationField/" + QString::number(id);
    EXPECT_EQ(Call(stored, "GetName").arguments().value(0).toString(), "Kept");
    // The name alone would not prove much: the error has to be NotImplemented and its text has to
    // mention handles, so that a client can tell what to do instead.
    const QDBusMessage renamed = Call(stored, "SetName", {QStringLiteral("Dropped")});
    EXPECT_EQ(Error(renamed), "com.brelwick.Orvanta.Error.NotImplemented");
    EXPECT_TRUE(renamed.errorMessage().contains("handle")) << renamed.errorMessage().toStdString();
    EXPECT_EQ(Call(stored, "GetName").arguments().value(0).toString(), "Kept");
}

// The analysis comes back as a handle although nothing was created in the portfolio, so it belongs
// to the calling client like any other handle.
TEST_F(FieldBusTest, TheBuyAndHoldAnalysisOfASeriesIsOnTheBus)
{
    const QDBusMessage analysis = Call(SeriesPath(), "GetBuyAndHoldAnalysis");
    ASSERT_EQ(analysis.type(), QDBusMessage::ReplyMessage) << Error(analysis);
    EXPECT_TRUE(PathOf(analysis).startsWith(kRoot + "/SignalAnalysis/h")) << PathOf(analysis).toStdString();
    // The id belongs to no series. The path is still accepted as an address, and the method itself
    // fails when it looks for the series' data.
    const QDBusMessage missing = CallOn(*m_client, kRoot + "/DataSeries/999999", "GetBuyAndHoldAnalysis");
    EXPECT_EQ(Error(missing), "com.brelwick.Orvanta.Error.Fail") << "no series, no \"Date\" field";
}

TEST_F(FieldBusTest, HandlesDescribeTheirKindsMethods)
{
    const QString signal = PathOf(Call(SeriesPath(), "NewOptimalSignalField"));
    ASSERT_TRUE(signal.startsWith(kRoot + "/OptimalSignalField/h")) << signal.toStdString();
    // Introspect belongs to a standard interface and not to the class's own. CallOn derives the
    // interface from the path, so the message is built by hand here.
    QDBusMessage introspect =
        QDBusMessage::createMethodCall(kBusName, signal, "org.freedesktop.DBus.Introspectable", "Introspect");
    QDBusPendingCall pending = m_client->asyncCall(introspect);
    SpinUntil([&] { return pending.isFinished(); });
    const QString text = pending.reply().arguments().value(0).toString();
    EXPECT_TRUE(text.contains("<interface name=\"com.brelwick.Orvanta.OptimalSignalField\">"));
    // The names come from different levels: a setter of this kind of field, a reader and Save that
    // other field kinds offer too, and Release, which goes with the handle. Each has to be listed
    // under the one interface.
    for (const char* method : {"SetLookAheadBars", "GetMostRecentValue", "Save", "Release"})
        EXPECT_TRUE(text.contains(QStringLiteral("<method name=\"%1\">").arg(method))) << method;
    // The two setters differ in their number types: the signal type travels as a 32-bit integer,
    // the number of bars as a 16-bit one.
    ASSERT_EQ(Call(signal, "SetSignalType", {3}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(signal, "GetSignalType").arguments().value(0).toInt(), 3);
    ASSERT_EQ(Call(signal, "SetLookAheadBars", {QVariant::fromValue<qint16>(12)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(signal, "GetLookAheadBars").arguments().value(0).toInt(), 12);
}

TEST_F(FieldBusTest, SignalAnalysisFieldTakesStatisticsByTheirCommonAnalyses)
{
    const QString analysis = PathOf(Call(SeriesPath(), "NewSignalAnalysisField"));
    ASSERT_TRUE(analysis.startsWith(kRoot + "/SignalAnalysisField/h")) << analysis.toStdString();
    const QStringList statistics = Paths(Call(kRoot + "/Application", "GetCommonSignalAnalyses"));
    ASSERT_FALSE(statistics.isEmpty());
    // AddOutput takes the path of a common analysis as a template and answers with a handle for
    // the new output. The output is a part of the unsaved edit.
    const QDBusMessage added = Call(analysis, "AddOutput", {Object(statistics.front())});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << Error(added);
    const QString output = PathOf(added);
    ASSERT_TRUE(output.startsWith(kRoot + "/SignalAnalysisFieldOutput/h")) << output.toStdString();
    EXPECT_EQ(Call(output, "GetName").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Paths(Call(analysis, "GetOutputs")).size(), 1);
    // The close exists and is a field, yet it is refused, since a signal analysis needs a field
    // that gives signals. An existing id is thus not enough.
    EXPECT_EQ(Error(Call(analysis, "SetSignal",
                         {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")})))})),
              "com.brelwick.Orvanta.Error.InvalidArgument")
        << "the close is no signal";
    // Handles made indirectly, such as this output, are bound to the client in the same way as the
    // field they came from.
    EXPECT_EQ(Error(CallOn(*m_other, output, "GetName")), "com.brelwick.Orvanta.Error.Handle");
}

// The table is tested on its own, without a bus. With a limit of 2 the first client goes through
// these counts: two handles held, a third refused, one released, one added again, and none left
// after DropClient.
TEST(FieldHandleTableTest, EachClientHoldsABoundedNumberOfHandlesOfItsOwn)
{
    automation::dbus::DBusHandleTable table(2);
    // Each call makes a new object, so two handles cannot come out equal merely because they share
    // one.
    auto object = [] { return std::make_shared<CAutoVQConstants>(); };
    const QString first = table.Add(":1.5", object());
    const QString second = table.Add(":1.5", object());
    EXPECT_NE(first, second);
    // An empty string is the sign of a full table. The caller has to tell it apart from a path,
    // and so a missing object must not give an empty string too.
    EXPECT_TRUE(table.Add(":1.5", object()).isEmpty()) << "the third is refused";
    EXPECT_FALSE(table.Add(":1.6", object()).isEmpty()) << "another client has room of its own";
    AutoObjectPtr found;
    // The handle exists but belongs to the first client. The lookup fails and leaves the output
    // pointer empty, so a caller that overlooks the code still gets no object.
    EXPECT_EQ(table.Find(first, ":1.6", found), E_HANDLE);
    EXPECT_EQ(found, nullptr);
    // A refused release must not remove the entry. The next line shows that it did not, as the
    // owner's own release still succeeds.
    EXPECT_EQ(table.Release(first, ":1.6"), E_HANDLE);
    EXPECT_EQ(table.Release(first, ":1.5"), S_OK);
    EXPECT_EQ(table.Find(first, ":1.5", found), E_HANDLE) << "released";
    // A release gives back the place in the client's quota, not only the object.
    EXPECT_FALSE(table.Add(":1.5", object()).isEmpty()) << "room again";
    // A method that returns no object still needs a valid object path for its reply. A null object
    // therefore gives a path that is not empty, although this client holds a handle already.
    EXPECT_NE(table.Add(":1.6", nullptr), QString()) << "no object is the null path";
    // Dropping a client removes the handles it still holds. The count goes to 0 and the second
    // handle, which was not released, is no longer found.
    table.DropClient(":1.5");
    EXPECT_EQ(table.Count(":1.5"), 0);
    EXPECT_EQ(table.Find(second, ":1.5", found), E_HANDLE);
}

TEST_F(FieldBusTest, ClientReadsTheTradeStatisticsTradesAndEquityCurveOfASystem)
{
    const long id = BuildDayDirection();
    ASSERT_GT(id, 0);
    const QString stored = kRoot + "/EntryExitSystemField/" + QString::number(id);
    // The rest of the field's processing (its signal analysis row), as the task manager goes on.
    for (int pass = 0; pass < 5 && m_db.IsFieldPendingProcessing(id, true, false); ++pass)
        Compute(id);
    // This tells a loop that finished from one that used up its passes.
    ASSERT_FALSE(m_db.IsFieldPendingProcessing(id, true, false));
    const QString analysis = PathOf(Call(stored, "GetSignalAnalysis"));
    ASSERT_TRUE(analysis.startsWith(kRoot + "/SignalAnalysis/h")) << analysis.toStdString();

    // The engine's own run of the field under the style it analyses with.
    CUDBTradingStyleData style;
    // The simulator has to run under the same trading style as the server's analysis. With another
    // style the trades would differ and every comparison below would fail for that reason alone.
    m_db.GetFieldTradingStyle(id, CUDBTradingUsageSet::kUsageAnalysis, style, 0, true);
    CTradeSimulator simulator;
    simulator.SetStyle(style);
    // The statistics wanted and the reset come before the run, because the simulator gathers its
    // figures while it goes through the bars.
    simulator.SetRequiredStatistics(0xFFF);
    simulator.ResetStatistics();
    CEquityByBarDataPtrList bars;
    CEquityByTradeDataPtrList trades;
    // One run fills both lists and the simulator's totals. They are the reference for all that the
    // client reads below, and a return of 0 means success.
    ASSERT_EQ(engine::RunSignalAnalysis(m_db, id, simulator, &bars, &trades, 0, true), 0);
    // Both lists must hold something, or the loops below would compare nothing and pass.
    ASSERT_FALSE(bars.empty());
    ASSERT_FALSE(trades.empty());

    // Group 0 of the bus method is compared with kGroupAll of the simulator, the figures over all
    // trades.
    const QDBusMessage count = Call(analysis, "GetTradeCount", {0});
    ASSERT_EQ(count.type(), QDBusMessage::ReplyMessage) << Error(count) << " " << count.errorMessage().toStdString();
    EXPECT_EQ(count.arguments().value(0).toInt(), simulator.GetResults().groups[kGroupAll].m_tradeCount);
    EXPECT_DOUBLE_EQ(Call(analysis, "GetTotalGain", {0, false}).arguments().value(0).toDouble(),
                     simulator.GetTotalGain(kGroupAll, false));
    EXPECT_DOUBLE_EQ(Call(analysis, "GetPercentBarsInMarket").arguments().value(0).toDouble(),
                     simulator.GetPercentBarsInMarket());
    EXPECT_EQ(Call(analysis, "GetBarCount").arguments().value(0).toInt(), static_cast<int>(bars.size()));
    // A group outside the ten answers the empty value, not a read past the groups.
    EXPECT_DOUBLE_EQ(Call(analysis, "GetLongestTrade", {10}).arguments().value(0).toDouble(),
                     foundation::kMissingValue);

    // The equity curve: one point per bar of the series, in its dates, ending on the engine's equity.
    const QDBusMessage curve = Call(analysis, "GetEquityCurve");
    ASSERT_EQ(curve.type(), QDBusMessage::ReplyMessage) << Error(curve);
    const auto dates = qdbus_cast<QList<double>>(curve.arguments().value(0));
    const auto equities = qdbus_cast<QList<double>>(curve.arguments().value(1));
    // Both sizes are asserted, not only expected, because the loop below uses one index for the
    // dates, the equities and the engine's bars.
    ASSERT_EQ(dates.size(), static_cast<qsizetype>(bars.size()));
    ASSERT_EQ(equities.size(), dates.size());
    for (qsizetype i = 0; i < dates.size(); ++i) {
        EXPECT_DOUBLE_EQ(dates[i], bars[static_cast<std::size_t>(i)].m_values.m_date.Value());
        EXPECT_DOUBLE_EQ(equities[i], bars[static_cast<std::size_t>(i)].m_endEquity);
    }
    EXPECT_DOUBLE_EQ(dates.front(), Day(0).Value());

    // Trades and bars as handles of this client, reading the engine's records.
    const QStringList tradePaths = Paths(Call(analysis, "GetTrades"));
    // One handle is made for each trade, in the engine's order, so path i can be compared with
    // record i.
    ASSERT_EQ(tradePaths.size(), static_cast<qsizetype>(trades.size()));
    for (qsizetype i = 0; i < tradePaths.size(); ++i) {
        const CEquityByTradeData& trade = trades[static_cast<std::size_t>(i)];
        EXPECT_DOUBLE_EQ(Call(tradePaths[i], "GetStartDate").arguments().value(0).toDouble(),
                         trade.m_entryDate.Value());
        EXPECT_DOUBLE_EQ(Call(tradePaths[i], "GetEntryPrice").arguments().value(0).toDouble(), trade.m_entryPrice);
        EXPECT_DOUBLE_EQ(Call(tradePaths[i], "GetProfit").arguments().value(0).toDouble(), trade.m_profit);
    }
    const QStringList barPaths = Paths(Call(analysis, "GetBars"));
    ASSERT_EQ(barPaths.size(), static_cast<qsizetype>(bars.size()));
    EXPECT_DOUBLE_EQ(Call(barPaths.back(), "GetEndEquity").arguments().value(0).toDouble(), bars.back().m_endEquity);

    // A range after the field's last date: empty figures, and the bars handed out before still read.
    ASSERT_EQ(Call(analysis, "SetStartDate", {Day(kBars + 30).Value()}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(analysis, "GetTradeCount", {0}).arguments().value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(Call(analysis, "GetTotalGain", {0, false}).arguments().value(0).toDouble(),
                     foundation::kMissingValue);
    EXPECT_EQ(qdbus_cast<QList<double>>(Call(analysis, "GetEquityCurve").arguments().value(0)).size(), 0);
    EXPECT_TRUE(Paths(Call(analysis, "GetBars")).isEmpty());
    // The handle was given out before the range changed. It still reads its old figures, so a bar
    // object does not depend on the current result of the analysis.
    EXPECT_DOUBLE_EQ(Call(barPaths.back(), "GetEndEquity").arguments().value(0).toDouble(), bars.back().m_endEquity);

    // Hostile: another client cannot read this client's analysis or trades, nor point it at a field
    // that does not exist.
    EXPECT_EQ(Error(CallOn(*m_other, analysis, "GetTradeCount", {0})), "com.brelwick.Orvanta.Error.Handle");
    EXPECT_EQ(Error(CallOn(*m_other, tradePaths.front(), "GetProfit")), "com.brelwick.Orvanta.Error.Handle");
    // An unknown field id is refused when it is set and not at the first figure asked for
    // afterwards.
    EXPECT_EQ(Error(Call(analysis, "SetFieldID", {987654})), "com.brelwick.Orvanta.Error.InvalidArgument");
    EXPECT_EQ(Call(analysis, "Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(analysis, "GetTradeCount", {0})), "com.brelwick.Orvanta.Error.Handle");
}

// The settings object is a view into the system's unsaved edit, like the input views. A value set
// through it is read back from the same edit, and nothing is saved in this test.
TEST_F(FieldBusTest, ClientChangesTheGeneticSettingsOfASystemInItsEdit)
{
    const QString system = PathOf(Call(SeriesPath(), "NewEntryExitSystemField"));
    const QString settings = PathOf(Call(system, "GetGeneticSettings"));
    ASSERT_TRUE(settings.startsWith(kRoot + "/GeneticSettings/h")) << settings.toStdString();
    const QDBusMessage set = Call(settings, "SetMaximumGenerations", {77});
    ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << Error(set);
    EXPECT_EQ(Call(settings, "GetMaximumGenerations").arguments().value(0).toInt(), 77);
    EXPECT_EQ(Error(CallOn(*m_other, settings, "GetMaximumGenerations")), "com.brelwick.Orvanta.Error.Handle");
    // Once the field object lets go of its edit, the settings object answers instead of reading it.
    ASSERT_EQ(Call(system, "Unload").type(), QDBusMessage::ReplyMessage);
    // The handle is still known, so the answer is not the Handle error. Input views report the
    // same situation as ObjectRequired, while this object reports Fail.
    EXPECT_EQ(Error(Call(settings, "GetMaximumGenerations")), "com.brelwick.Orvanta.Error.Fail");
}

// A prediction of the next close from this close, built by the client over the bus: a small
// multilayer network, briefly trained. Its path (empty after a failed step).
QString FieldBusTest::BuildPrediction()
{
    // Failed steps are recorded with EXPECT and the building goes on, since the method returns a
    // value. Later steps then fail on the empty path as well, so the first reported failure is the
    // one to look at.
    const QString prediction = PathOf(Call(SeriesPath(), "NewPredictionField"));
    EXPECT_TRUE(prediction.startsWith(kRoot + "/PredictionField/h")) << prediction.toStdString();
    const QString close = PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")}));
    // Each row is one setter with its argument in the exact integer width the method takes. The
    // small sizes, one hidden layer, eight epochs and a single pass without genetic optimisation,
    // keep the training short enough for a test.
    for (const auto& [member, argument] :
         std::initializer_list<std::pair<const char*, QVariant>>{{"SetNetworkType", QVariant::fromValue<qint32>(1)},
                                                                 {"SetHiddenLayers", QVariant::fromValue<qint16>(1)},
                                                                 {"SetTrainingEpochs", QVariant::fromValue<qint16>(8)},
                                                                 {"SetTrainingPasses", QVariant::fromValue<qint16>(1)},
                                                                 {"SetGeneticOptimization", false},
                                                                 {"SetDesiredOutput", Object(close)},
                                                                 {"SetName", QStringLiteral("Next Close")}}) {
        const QDBusMessage reply = Call(prediction, member, {argument});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member << ": " << Error(reply);
    }
    // The close is both the input and the desired output. One series is therefore enough to train
    // on.
    const QString input = PathOf(Call(prediction, "AddInput", {Object(close)}));
    EXPECT_TRUE(input.startsWith(kRoot + "/PredictionFieldInput/h")) << input.toStdString();
    return prediction;
}

// The prediction layer's processing for the test's span.
struct PredictionProcessing {
    // Installing in the constructor and removing in the destructor ties the services to a scope,
    // so they are removed also when an ASSERT leaves the test early.
    PredictionProcessing() { prediction::InstallPredictionServices(); }
    ~PredictionProcessing() { prediction::RemovePredictionServices(); }
};

TEST_F(FieldBusTest, ClientTrainsAPredictionAndReadsItsAnalysis)
{
    constexpr int kAllSets = CAutoVQPredictionAnalysis::kAllSets;
    // Declared before the field is built, so the services are there for each Compute call and go
    // only at the end of the test.
    const PredictionProcessing processing;
    const QString prediction = BuildPrediction();
    EXPECT_EQ(Call(prediction, "GetNetworkType").arguments().value(0).toInt(), 1);
    EXPECT_EQ(Call(prediction, "GetHiddenLayers").arguments().value(0).toInt(), 1);
    EXPECT_EQ(Call(prediction, "GetTrainingEpochs").arguments().value(0).toInt(), 8);
    EXPECT_EQ(Paths(Call(prediction, "GetInputs")).size(), 1);
    // The analysis needs a stored field id. Without one the call is refused as lacking its object,
    // and the same call succeeds after Save.
    EXPECT_EQ(Error(Call(prediction, "GetPredictionAnalysis")), "com.brelwick.Orvanta.Error.ObjectRequired")
        << "a field not yet saved has no analysis";
    const QDBusMessage saved = Call(prediction, "Save");
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved) << ::testing::PrintToString(Messages());
    const long id = Call(prediction, "GetFieldID").arguments().value(0).toInt();
    ASSERT_GT(id, 0);
    const QString analysis = PathOf(Call(prediction, "GetPredictionAnalysis"));
    ASSERT_TRUE(analysis.startsWith(kRoot + "/PredictionAnalysis/h")) << analysis.toStdString();
    // Before the training the sets have no dates: the range reads as no figures, not as an error.
    ASSERT_EQ(Call(analysis, "SetAnalysisRange", {kAllSets}).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage untrained = Call(analysis, "GetSamples", {0});
    EXPECT_EQ(untrained.type(), QDBusMessage::ReplyMessage) << Error(untrained);
    EXPECT_EQ(untrained.arguments().value(0).toInt(), 0);
    // An open range asks for the figures, which describe nothing while the field waits for training.
    ASSERT_EQ(Call(analysis, "SetEndDate", {0.0}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(analysis, "GetSamples", {0})), "com.brelwick.Orvanta.Error.Pending");

    // Training and the steps after it may take several passes, bounded as for the trading system;
    // the assert after the loop shows that the processing really ended.
    for (int pass = 0; pass < 5 && m_db.IsFieldPendingProcessing(id, true, false); ++pass)
        Compute(id);
    ASSERT_FALSE(m_db.IsFieldPendingProcessing(id, true, false)) << ::testing::PrintToString(Messages());

    // The figures equal the portfolio's own analysis of the field over the same range.
    ASSERT_EQ(Call(analysis, "SetAnalysisRange", {kAllSets}).type(), QDBusMessage::ReplyMessage);
    CUDBFieldAnalysisData expected;
    std::string message;
    // The call fills in the start and end date that belong to the range. The expected figures are
    // then computed directly in the portfolio, without the bus.
    ASSERT_TRUE(m_db.CheckAnalysisRange(id, CAutoVQPredictionAnalysis::kAllSets, expected.m_startDate,
                                        expected.m_endDate, message));
    // The loop runs over pointers so that it changes the two dates in place. A date that is not
    // valid becomes 0.0, which stands for an open end as it does in SetEndDate above.
    for (foundation::DateTime* date : {&expected.m_startDate, &expected.m_endDate})
        if (!date->IsValid())
            *date = foundation::DateTime(0.0);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(id, expected, 0, true), 0);
    // At least one sample is required. Otherwise a client reading 0 would match an expected 0, and
    // the comparison would say nothing.
    ASSERT_GT(expected.m_samples[0], 0);
    const QDBusMessage samples = Call(analysis, "GetSamples", {0});
    ASSERT_EQ(samples.type(), QDBusMessage::ReplyMessage) << Error(samples);
    EXPECT_EQ(samples.arguments().value(0).toInt(), expected.m_samples[0]);
    EXPECT_DOUBLE_EQ(Call(analysis, "GetError", {0}).arguments().value(0).toDouble(), expected.m_error[0]);
    EXPECT_DOUBLE_EQ(Call(analysis, "GetCorrelation", {0}).arguments().value(0).toDouble(), expected.m_correlation[0]);
    EXPECT_DOUBLE_EQ(Call(analysis, "GetConfusionCount", {-1, -1, false}).arguments().value(0).toDouble(),
                     expected.GetConfusionCount(-1, -1, false));
    // The field's own figure over a range leaves the analysis on the range the client chose.
    EXPECT_DOUBLE_EQ(Call(prediction, "GetCorrelation", {kAllSets, false}).arguments().value(0).toDouble(),
                     expected.m_correlation[0]);
    // Index 3 is refused with an error here, unlike the trade groups above, where an index past
    // the end is answered with the missing value.
    EXPECT_EQ(Error(Call(analysis, "GetError", {3})), "com.brelwick.Orvanta.Error.InvalidArgument");

    // Hostile: another client cannot read the analysis; a released one answers no more.
    EXPECT_EQ(Error(CallOn(*m_other, analysis, "GetSamples", {0})), "com.brelwick.Orvanta.Error.Handle");
    EXPECT_EQ(Call(analysis, "Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(analysis, "GetSamples", {0})), "com.brelwick.Orvanta.Error.Handle");
}

// Counts the libraries the edit opens to learn what they offer (installed for its life).
class CountingProber : public fieldmodel::PredictionLibraryProber {
public:
    // Installing returns the prober that was active before, and the destructor puts it back. Such
    // objects must therefore end in the reverse order of their creation. The list of probed paths
    // is declared first and so exists before the prober is installed.
    CountingProber() : m_previous(fieldmodel::InstallLibraryProber(this)) {}
    ~CountingProber() override { fieldmodel::InstallLibraryProber(m_previous); }
    fieldmodel::LibraryProbe Probe(const std::string& path) override
    {
        // The path is noted and an empty result returned, and the file is not opened. That is why
        // a text file can play the library in the tests.
        m_probed.push_back(path);
        return {};
    }
    std::vector<std::string> m_probed;
    fieldmodel::PredictionLibraryProber* m_previous;
};

// The host's answer decides whether a library named over the bus is opened. The test counts two
// things separately: questions put to the user and paths handed to the prober.
TEST_F(FieldBusTest, AClientNamedLibraryIsLoadedOnlyWithTheUsersConsent)
{
    CountingProber prober;
    const QString prediction = PathOf(Call(SeriesPath(), "NewPredictionField"));
    const std::string library = (m_dir / "libnetwork.so").string();
    // The temporary stream writes and closes the file at the end of the statement. The file has to
    // exist as a regular file at a full path, as other names are turned down before the question.
    std::ofstream(library) << "not a library";

    // No user to ask (a copy a client started) or a user who says no: refused, nothing opened.
    EXPECT_EQ(Error(Call(prediction, "SetPredictionDLL", {QString::fromStdString(library)})),
              "com.brelwick.Orvanta.Error.AccessDenied");
    // Exactly one question, with the full path in it: the user sees what is to be opened. The
    // prober's list must still be empty at this point.
    EXPECT_EQ(m_host.m_libraryQuestions, std::vector<std::string>{library});
    EXPECT_TRUE(prober.m_probed.empty());
    EXPECT_EQ(Call(prediction, "GetPredictionDLL").arguments().value(0).toString(), QString());
    // Names the loader would look up in places of its own choosing, folders and missing files are
    // refused before anyone is asked.
    for (const std::string& name : {std::string("libnetwork.so"), std::string("../libnetwork.so"), m_dir.string(),
                                    (m_dir / "missing.so").string()})
        EXPECT_EQ(Error(Call(prediction, "SetPredictionDLL", {QString::fromStdString(name)})),
                  "com.brelwick.Orvanta.Error.InvalidArgument")
            << name;
    // Still the one question from the first attempt, so none of the four names reached the user.
    EXPECT_EQ(m_host.m_libraryQuestions.size(), 1U);

    // With the user's consent the library is taken and opened.
    m_host.m_libraryConsent = true;
    const QDBusMessage taken = Call(prediction, "SetPredictionDLL", {QString::fromStdString(library)});
    EXPECT_EQ(taken.type(), QDBusMessage::ReplyMessage) << Error(taken);
    EXPECT_EQ(Call(prediction, "GetPredictionDLL").arguments().value(0).toString().toStdString(), library);
    // One entry means that the library was probed once and only after the consent, not during the
    // refused attempt.
    EXPECT_EQ(prober.m_probed, std::vector<std::string>{library});
    EXPECT_EQ(Call(prediction, "GetNetworkType").arguments().value(0).toInt(), 0) << "a library of its own";
}

// Asking the user turns the event loop inside the running call, so other calls can arrive before
// it is finished. One on the same field could take away the edit that the waiting call will go on
// to use, so it is refused as busy; others are served.
TEST_F(FieldBusTest, CallsOnAFieldThatWaitsForTheUsersAnswerAreRefusedAsBusy)
{
    CountingProber prober;
    const QString prediction = PathOf(Call(SeriesPath(), "NewPredictionField"));
    const std::string library = (m_dir / "libnetwork.so").string();
    std::ofstream(library) << "not a library";
    // While the question is open the same client unloads the field and another reads the version.
    QDBusMessage unload;
    QDBusMessage version;
    // The host runs this function while the question is open. The calls in it spin the loop a
    // second time, nested in the outer call, and the server handles them before SetPredictionDLL
    // goes on.
    m_host.m_whileAsking = [&] {
        unload = Call(prediction, "Unload");
        version = CallOn(*m_other, kRoot + "/Application", "GetVersion");
    };
    m_host.m_libraryConsent = true;
    const QDBusMessage taken = Call(prediction, "SetPredictionDLL", {QString::fromStdString(library)});
    // The function captures local variables of this test by reference, so it is taken out before
    // they go.
    m_host.m_whileAsking = nullptr;
    EXPECT_EQ(Error(unload), "com.brelwick.Orvanta.Error.Busy");
    EXPECT_EQ(version.type(), QDBusMessage::ReplyMessage) << Error(version);
    EXPECT_EQ(taken.type(), QDBusMessage::ReplyMessage) << Error(taken);
    // The refused Unload left the edit in place: the setting that waited for the answer was
    // written to it and can be read back.
    EXPECT_EQ(Call(prediction, "GetPredictionDLL").arguments().value(0).toString().toStdString(), library);
}

// Every method the tree registers, on an object of its class, called while the user's paste asks
// its question: a portfolio write is told busy with the paste's reason, and every other kind
// (reads, exports, handles made or let go, unsaved edits, controls) is served. What is stored
// (the portfolio, the function database, and what the host is asked to store or start) does not
// change through a method that is not declared a write: a write declared otherwise shows here.
TEST_F(FieldBusTest, DuringTheUsersPasteQuestionOnlyPortfolioWritesAreToldBusy)
{
    using Kind = dbus::DBusObjectTree::MethodKind;
    m_server->SetClientEventsAllowed(true);
    int compacted = 0;
    // The counter takes part in the stored state below, so a compaction started by a method not
    // declared a write would show as a change.
    m_host.m_compact = [&] { return ++compacted > 0; };
    const QString close = PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")}));
    // These objects are stored once, before the loop, and shared by the calls. Their rows are thus
    // part of the state before each comparison and do not count as a change.
    const QString style = kRoot + "/TradingStyle/" + QString::number(AddTradingStyle("Swing", 4));
    const QString exchange = kRoot + "/Exchange/" + QString::number(AddExchange("Kinds Exchange"));
    const QString add = kRoot + "/Function/" + QString::number(kAdd);
    const QString group = kRoot + "/Group/" + QString::number(AddGroup("Kinds Group"));
    const QString common = Paths(Call(kRoot + "/Application", "GetCommonSignalAnalyses")).value(0);
    ASSERT_FALSE(common.isEmpty());

    // A fresh object of each class for each method (a Release or a Delete of one call leaves the
    // next nothing); a class whose objects take a computed field has a handle path of no object,
    // which still shows whether the call passes the question.
    auto made = [&](const QString& path, const char* method, const QVariantList& arguments = {}) {
        return PathOf(Call(path, QString::fromLatin1(method), arguments));
    };
    // The function is set at once because a calculation without one has no inputs, and the entry
    // for its inputs needs at least one to hand out.
    auto calculation = [&] {
        const QString field = made(SeriesPath(), "NewCalculationField");
        Call(field, "SetFunction", {Object(add)});
        return field;
    };
    auto analysis = [&] { return made(SeriesPath(), "GetBuyAndHoldAnalysis"); };
    // The entries are functions and not paths, so that each use makes a new object. The fixed
    // ones, such as the application or the exchange, just return their path again.
    const std::map<AutoClassId, std::function<QString()>> objects = {
        {AutoClassId::kApplication, [&] { return kRoot + "/Application"; }},
        {AutoClassId::kConstants, [&] { return kRoot + "/Constants"; }},
        {AutoClassId::kTradingStyle, [&] { return style; }},
        {AutoClassId::kFunction, [&] { return add; }},
        {AutoClassId::kExchange, [&] { return exchange; }},
        {AutoClassId::kDataSeries, [&] { return SeriesPath(); }},
        {AutoClassId::kGroup, [&] { return group; }},
        {AutoClassId::kCommonSignalAnalysis, [&] { return common; }},
        {AutoClassId::kField, [&] { return made(SeriesPath(), "NewFieldOfKind", {static_cast<int>(CAutoVQField::kKindCalculation)}); }},
        {AutoClassId::kAlertField, [&] { return made(SeriesPath(), "NewAlertField"); }},
        {AutoClassId::kCalculationField, calculation},
        {AutoClassId::kCommitteeField, [&] { return made(SeriesPath(), "NewCommitteeField"); }},
        {AutoClassId::kEntryExitSystemField, [&] { return made(SeriesPath(), "NewEntryExitSystemField"); }},
        {AutoClassId::kOptimalSignalField, [&] { return made(SeriesPath(), "NewOptimalSignalField"); }},
        {AutoClassId::kPredictionField, [&] { return made(SeriesPath(), "NewPredictionField"); }},
        {AutoClassId::kSignalAnalysisField, [&] { return made(SeriesPath(), "NewSignalAnalysisField"); }},
        {AutoClassId::kSolutionApplier, [&] { return made(SeriesPath(), "NewSolutionApplier"); }},
        {AutoClassId::kRawDataField, [&] { return made(SeriesPath(), "FindField", {QStringLiteral("Close")}); }},
        {AutoClassId::kCalculationFieldInput, [&] { return Paths(Call(calculation(), "GetInputs")).value(0); }},
        {AutoClassId::kCommitteeFieldInput,
         [&] { return made(made(SeriesPath(), "NewCommitteeField"), "AddInput", {Object(close)}); }},
        {AutoClassId::kGeneticSettings,
         [&] { return made(made(SeriesPath(), "NewEntryExitSystemField"), "GetGeneticSettings"); }},
        {AutoClassId::kPredictionFieldInput,
         [&] { return made(made(SeriesPath(), "NewPredictionField"), "AddInput", {Object(close)}); }},
        {AutoClassId::kPredictionFieldOutput,
         [&] { return made(made(SeriesPath(), "NewPredictionField"), "AddOutput", {Object(close)}); }},
        {AutoClassId::kOptimizableFunction,
         [&] {
             const QString input = made(made(SeriesPath(), "NewPredictionField"), "AddFunctionInput", {Object(add)});
             return made(input, "GetFunction");
         }},
        {AutoClassId::kSignalAnalysis, analysis},
        {AutoClassId::kSignalAnalysisBar, [&] { return Paths(Call(analysis(), "GetBars")).value(0); }},
        {AutoClassId::kSignalAnalysisTrade, [&] { return Paths(Call(analysis(), "GetTrades")).value(0); }},
        {AutoClassId::kSignalAnalysisFieldOutput,
         [&] {
             return made(made(SeriesPath(), "NewSignalAnalysisField"), "AddStatisticOutput", {1, 0, 0, false});
         }},
    };
    auto objectOf = [&](AutoClassId classId) {
        const auto found = objects.find(classId);
        QString path = found != objects.end() ? found->second() : QString();
        // An empty path or "/", the null path, means that no object could be made. A handle number
        // that was not issued takes its place: the call is then answered with a handle error, or
        // as busy, which is enough to see whether it was held back.
        if (path.isEmpty() || path == QLatin1String("/"))
            path = kRoot + "/" + QString::fromLatin1(ClassEntry(classId).pathSegment) + "/h999999";
        return path;
    };
    // Arguments a method could act on: a name, small numbers, a date of the series, and an object
    // of the kind the method takes.
    auto objectArgument = [&](AutoClassId classId, const QString& method) {
        // The tests run from top to bottom and the first match decides, so the order counts for a
        // name that contains several of these words. A method that matches none gets the close
        // field.
        if (method.contains("Exchange"))
            return exchange;
        if (method.contains("TradingStyle"))
            return style;
        if (method.contains("Function") || method.contains("Quantiset"))
            return add;
        if (method.contains("DataSeries") || method.contains("ForexConversion"))
            return SeriesPath();
        if (classId == AutoClassId::kSignalAnalysisField && method == "AddOutput")
            return common;
        return close;
    };
    auto argumentsFor = [&](AutoClassId classId, const QString& method, const QString& signature) {
        QVariantList arguments;
        // One argument is made for each type in the signature. For "sas" the first "s" gives
        // "Kinds 0", then "a" skips its element type and gives a list with "Close": two arguments
        // for three characters.
        for (int i = 0; i < signature.size(); ++i) {
            switch (signature[i].toLatin1()) {
            case 's':
                arguments.append(QStringLiteral("Kinds %1").arg(i));
                break;
            case 'i':
                arguments.append(1);
                break;
            case 'n':
                arguments.append(QVariant::fromValue<qint16>(1));
                break;
            case 'd':
                // The day grows with the position, so in a method that takes a start and an end,
                // say at positions 0 and 1, the dates are Day(5) and Day(6) and in order.
                arguments.append(Day(5 + i).Value());
                break;
            case 'b':
                arguments.append(true);
                break;
            case 'o':
                arguments.append(Object(objectArgument(classId, method)));
                break;
            case 'a':
                ++i; // an array of strings: the names of raw fields
                arguments.append(QStringList{QStringLiteral("Close")});
                break;
            default:
                // A type that is not covered fails the test instead of being left out. A new
                // method with another argument type thus has to be given an argument here.
                ADD_FAILURE() << method.toStdString() << ": no argument for " << signature.toStdString();
            }
        }
        return arguments;
    };
    // The rows a connection of the fixture changed (an update to the same value included), its
    // schema's version and the commits of any other connection to the file.
    auto changes = [](CDaoDatabase& database) {
        // Three numbers catch different writes: the count of rows changed by this connection, the
        // schema version, which moves when tables change, and the data version, which moves when
        // another connection commits to the file.
        sqlite3* db = database.Connection()->Handle();
        std::string text = std::to_string(sqlite3_total_changes64(db));
        for (const char* pragma : {"PRAGMA schema_version", "PRAGMA data_version"}) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr);
            // If the statement could not be prepared, the pointer stays null and the number is
            // left out; sqlite3_finalize accepts a null pointer.
            if (statement && sqlite3_step(statement) == SQLITE_ROW)
                text += std::string(" ") + std::to_string(sqlite3_column_int64(statement, 0));
            sqlite3_finalize(statement);
        }
        return text + "\n";
    };
    auto stored = [&] {
        // The text puts together both databases and what the host was asked to do, as some methods
        // act through the host and leave no row here. Two texts are equal only if none of these
        // has moved.
        std::string text = changes(m_db) + changes(m_functions);
        for (const std::string& change : m_host.m_changes)
            text += "change " + change + "\n";
        for (const std::string& import : m_host.m_imports)
            text += "import " + import + "\n";
        for (const auto& message : m_host.PostedMessages())
            text += "message " + message.text + "\n";
        return text + "exchange " + std::to_string(m_host.m_defaultExchange) + " compacted " +
               std::to_string(compacted) + "\n";
    };

    // This second tree serves only to list the registered methods; the calls themselves go over
    // the bus to the running server.
    const dbus::DBusObjectTree tree(m_application, *m_server);
    const QString reason = QStringLiteral("the user's paste into the spreadsheet waits on the user's answer");
    std::set<AutoClassId> classes;
    std::map<Kind, int> served;
    for (const auto& method : tree.Registered()) {
        const std::string row = std::string(ClassEntry(method.classId).pathSegment) + "." + method.name.toStdString();
        classes.insert(method.classId);
        // The object is made before the state is read and before the question opens. Making it may
        // itself need calls that would be held back, and its effects must not be charged to the
        // method under test.
        const QString path = objectOf(method.classId);
        const QVariantList arguments = argumentsFor(method.classId, method.name, method.in);
        const std::string before = stored();
        QDBusMessage reply;
        {
            // The mark lasts for this block only, so the question counts as open during the one
            // call and the next object can be made without it.
            const platform::UserWriteWait asking("paste into the spreadsheet");
            reply = Call(path, method.name, arguments);
        }
        if (method.kind == Kind::kWrites) {
            EXPECT_EQ(Error(reply), "com.brelwick.Orvanta.Error.Busy") << row;
            // The reason is compared too, so that a method that is busy for another cause does not
            // pass for one held back by the paste.
            EXPECT_TRUE(reply.errorMessage().contains(reason)) << row << ": " << reply.errorMessage().toStdString();
        } else {
            // Being served does not mean succeeding. The arguments are generic and some objects
            // are missing, so any other error is accepted; only the busy answer is wrong.
            EXPECT_NE(Error(reply), "com.brelwick.Orvanta.Error.Busy")
                << row << " is served: " << reply.errorMessage().toStdString();
            ++served[method.kind];
        }
        // This holds for both groups: a write told busy must not have started, and a method of
        // another kind must not write at all. The two texts are compared outside of EXPECT_EQ, so
        // a failure names the method and does not print both.
        EXPECT_TRUE(stored() == before) << row << " wrote while the user's paste asked";
    }
    // Every interface, and each kind that is served.
    EXPECT_EQ(classes.size(), 31U);
    // Each kind must have been served at least once, or the check for not being busy would say
    // nothing about it.
    for (const Kind kind : {Kind::kReads, Kind::kHands, Kind::kEdits, Kind::kControls})
        EXPECT_GT(served[kind], 0);
}

// A quantiset of the field, stored as the program's import would store it; its id.
long FieldBusTest::StoreQuantiset(long fieldId, CDatabaseManager& pool)
{
    // The quantiset needs a group to belong to, so a group row is stored first and its id read
    // back from the table for the edit.
    CMDBFunctionGroupsSet group(&m_functions);
    group.Open();
    group.AddNew();
    group.m_name = "Quantisets";
    group.m_type = 5;
    group.AssignNextOrder();
    group.Update();
    const auto groupId = static_cast<std::int32_t>(group.SelectMinMax("[Function Group ID]", true).AsInt());
    CQuantisetEdit quantiset(0, groupId, &m_functions, &pool);
    // The setter answers with a code and not a plain success flag, and the helper expects the one
    // that says the source field was taken.
    EXPECT_EQ(quantiset.SetSourceField(static_cast<std::int32_t>(fieldId), 1), CQuantisetEdit::kSourceFieldSet);
    quantiset.SetNameInSelection("Close Plus Two");
    quantiset.Save();
    // The id exists only after Save; a caller that gets 0 has nothing to apply, and the test
    // asserts that.
    return quantiset.GetID();
}

TEST_F(FieldBusTest, ClientAppliesAQuantisetAndExportsOne)
{
    // The quantiset's files and the pool's connections live in the work directory (the test's folder).
    CDatabaseManager pool;
    // The connection is held for the whole test and given back at the end. The pool is a local
    // object, so the host's pointer to it must be cleared before the test returns.
    CUDBDatabase* held = pool.AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCheckSchema);
    ASSERT_NE(held, nullptr);
    m_host.m_pool = &pool;
    const QString sum = BuildSum(2.0, QStringLiteral("Close Plus Two"));
    ASSERT_EQ(Call(sum, "Save").type(), QDBusMessage::ReplyMessage);
    const long sumId = Call(sum, "GetFieldID").arguments().value(0).toInt();
    // The quantiset is made from a saved and computed field, so Compute comes before
    // StoreQuantiset.
    Compute(sumId);
    const long quantisetId = StoreQuantiset(sumId, pool);
    ASSERT_GT(quantisetId, 0);

    const QString applier = PathOf(Call(SeriesPath(), "NewSolutionApplier"));
    ASSERT_TRUE(applier.startsWith(kRoot + "/SolutionApplier/h")) << applier.toStdString();
    const QDBusMessage chosen =
        Call(applier, "SetQuantiset", {Object(kRoot + "/Function/" + QString::number(quantisetId))});
    ASSERT_EQ(chosen.type(), QDBusMessage::ReplyMessage) << Error(chosen);
    // The choice is read back as a path under Function, since quantisets and functions share one
    // kind of object. For that reason a plain function can be named too, and the next call shows
    // that it is refused.
    EXPECT_EQ(PathOf(Call(applier, "GetQuantiset")), kRoot + "/Function/" + QString::number(quantisetId));
    EXPECT_EQ(Error(Call(applier, "SetQuantiset", {Object(kRoot + "/Function/" + QString::number(kAdd))})),
              "com.brelwick.Orvanta.Error.NotImplemented")
        << "a function is no quantiset";
    EXPECT_TRUE(Paths(Call(applier, "GetResultingFields")).isEmpty()) << "nothing made before the save";

    // A quantiset made on this series' own data needs no external data entries.
    const QDBusMessage entries = Call(applier, "GetSolutionData");
    ASSERT_EQ(entries.type(), QDBusMessage::ReplyMessage) << Error(entries);
    EXPECT_TRUE(Paths(entries).isEmpty());

    // Saved weights switch re-optimising off; a copy beside the stored field is asked for.
    ASSERT_EQ(Call(applier, "SetReoptimizeFields", {true}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(applier, "SetUseSavedWeights", {true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(Call(applier, "GetReoptimizeFields").arguments().value(0).toBool());
    // The series already has a field that computes this sum. The setting asks for another one all
    // the same, so the checks below can expect a new id.
    ASSERT_EQ(Call(applier, "SetCreateRedundantFields", {true}).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage applied = Call(applier, "Save");
    ASSERT_EQ(applied.type(), QDBusMessage::ReplyMessage) << Error(applied) << ::testing::PrintToString(Messages());

    // The application made a new field that computes the same sum on the series.
    const QStringList made = Paths(Call(applier, "GetResultingFields"));
    ASSERT_EQ(made.size(), 1);
    // The new field must have an id of its own, belong to this series and carry the Add function.
    // The last two are read from the Fields table directly and not through the bus.
    const long madeId = Call(made[0], "GetFieldID").arguments().value(0).toInt();
    EXPECT_GT(madeId, 0);
    EXPECT_NE(madeId, sumId);
    EXPECT_EQ(Value("SELECT [Data ID] FROM [Fields] WHERE [Field ID] = " + std::to_string(madeId)),
              std::to_string(m_series));
    EXPECT_EQ(Value("SELECT [Function Def ID] FROM [Fields] WHERE [Field ID] = " + std::to_string(madeId)),
              std::to_string(kAdd));
    EXPECT_EQ(Call(applier, "GetPrimaryField").type(), QDBusMessage::ReplyMessage);

    // Exporting a field as a quantiset writes the file and leaves no definition behind.
    auto definitionCount = [this] {
        // The definitions are counted in the table itself. The count is taken after the quantiset
        // was stored, so that one is included in both numbers and only something left by the
        // export would make them differ.
        CDaoRecordset set(&m_functions);
        set.Open(kDaoForwardOnly | kDaoReadOnly, "SELECT COUNT(*) FROM [Function Defs]");
        return set.GetFieldVariantByIndex(0).AsText();
    };
    const std::string definitions = definitionCount();
    // The client gives a bare file name, and the server places the file in the Automation folder
    // of the work directory, which the next check confirms.
    const QDBusMessage exported = Call(sum, "ExportQuantisetFile", {QStringLiteral("sum.vqs"), QString()});
    ASSERT_EQ(exported.type(), QDBusMessage::ReplyMessage) << Error(exported);
    EXPECT_TRUE(fs::is_regular_file(m_dir / "Automation" / "sum.vqs"));
    EXPECT_EQ(definitionCount(), definitions);
    // Hostile: a path out of the client-file folder, a file that exists.
    EXPECT_EQ(Error(Call(sum, "ExportQuantisetFile", {QStringLiteral("../sum.vqs"), QString()})),
              "com.brelwick.Orvanta.Error.InvalidArgument");
    EXPECT_EQ(Error(Call(sum, "ExportQuantisetFile", {QStringLiteral("sum.vqs"), QString()})),
              "com.brelwick.Orvanta.Error.FileExists");
    // The host lets go of the pool first, then the held connection is returned, and the pool
    // itself ends with the test.
    m_host.m_pool = nullptr;
    pool.ReleaseDatabase("T", held);
}

TEST_F(FieldBusTest, PredictionInputAndOutputViewsEditTheField)
{
    const QString prediction = BuildPrediction();
    const QString close = PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")}));
    const QStringList outputs = Paths(Call(prediction, "GetOutputs"));
    // One output exists already, because BuildPrediction set the desired output on the field
    // itself.
    ASSERT_EQ(outputs.size(), 1);
    ASSERT_TRUE(outputs[0].startsWith(kRoot + "/PredictionFieldOutput/h")) << outputs[0].toStdString();
    const QDBusMessage desired = Call(outputs[0], "GetDesiredOutput");
    ASSERT_EQ(desired.type(), QDBusMessage::ReplyMessage) << Error(desired);
    EXPECT_EQ(Call(PathOf(desired), "GetName").arguments().value(0).toString(), QStringLiteral("Close"));
    // The value set through the output's view is read from the view and from the field. Both have
    // to give 3, since the field's own setting and its first output are the same thing.
    ASSERT_EQ(Call(outputs[0], "SetSamplesInAdvance", {QVariant::fromValue<qint16>(3)}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(outputs[0], "GetSamplesInAdvance").arguments().value(0).toInt(), 3);
    EXPECT_EQ(Call(prediction, "GetSamplesInAdvance").arguments().value(0).toInt(), 3) << "the field's own output";
    // Hostile: a series is no field, and an unknown field id is refused.
    EXPECT_NE(Call(outputs[0], "SetDesiredOutput", {Object(SeriesPath())}).type(), QDBusMessage::ReplyMessage);
    // The unknown id is refused before an output is added, as the count of 2 further down includes
    // only the valid one.
    EXPECT_EQ(Error(Call(prediction, "AddOutput", {Object(kRoot + "/CalculationField/987654")})),
              "com.brelwick.Orvanta.Error.InvalidArgument");
    const QString added = PathOf(Call(prediction, "AddOutput", {Object(close)}));
    EXPECT_TRUE(added.startsWith(kRoot + "/PredictionFieldOutput/h")) << added.toStdString();
    EXPECT_EQ(Paths(Call(prediction, "GetOutputs")).size(), 2);

    const QStringList inputs = Paths(Call(prediction, "GetInputs"));
    ASSERT_EQ(inputs.size(), 1);
    // The exclusion is set before the preprocessing on purpose: the later read shows that writing
    // the one does not clear the other.
    ASSERT_EQ(Call(inputs[0], "SetExcludedFromTraining", {true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(Call(inputs[0], "GetExcludedFromTraining").arguments().value(0).toBool());
    ASSERT_EQ(Call(inputs[0], "SetPreprocessing", {QVariant::fromValue<qint32>(2)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(inputs[0], "GetPreprocessing").arguments().value(0).toInt(), 2);
    EXPECT_TRUE(Call(inputs[0], "GetExcludedFromTraining").arguments().value(0).toBool()) << "its own bit stays";
    EXPECT_EQ(Error(Call(inputs[0], "GetFunction")), "com.brelwick.Orvanta.Error.NotImplemented")
        << "a field input has no function of its own";
    // Deleting through the view removes the input from the field's edit. The handle remains known
    // but has no object, so the answer is ObjectRequired, and the field's list is empty.
    ASSERT_EQ(Call(inputs[0], "Delete").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Error(Call(inputs[0], "GetPreprocessing")), "com.brelwick.Orvanta.Error.ObjectRequired");
    EXPECT_TRUE(Paths(Call(prediction, "GetInputs")).isEmpty());

    // An input computed by a definition of its own: its function object edits the nested field.
    const QDBusMessage computed =
        Call(prediction, "AddFunctionInput", {Object(kRoot + "/Function/" + QString::number(kAdd))});
    ASSERT_EQ(computed.type(), QDBusMessage::ReplyMessage) << Error(computed);
    const QString function = PathOf(Call(PathOf(computed), "GetFunction"));
    ASSERT_TRUE(function.startsWith(kRoot + "/OptimizableFunction/h")) << function.toStdString();
    EXPECT_EQ(Paths(Call(function, "GetInputs")).size(), 2) << "the two operands of Add";
    EXPECT_EQ(Paths(Call(prediction, "GetInputs")).size(), 1);
}

// A field of a series the solution service holds, loaded from its row, is locked: every method
// that would change it answers E_HANDLE, for every kind a client can load from a row, and neither
// the field's edit nor the portfolio changes.
TEST_F(FieldBusTest, AFieldLoadedFromALockedRowRefusesEveryChange)
{
    using Arguments = QVariantList;
    // Many setters take a 16-bit integer, so this short helper keeps the tables below readable.
    const auto n = [](int value) { return QVariant::fromValue<qint16>(static_cast<qint16>(value)); };
    const QString close = PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Close")}));
    const QString style = kRoot + "/TradingStyle/" + QString::number(AddTradingStyle("Swing", 4));
    const QString add = kRoot + "/Function/" + QString::number(kAdd);
    // The name given here has to match the lists below, where fields are found by name. A save
    // that fails is reported with that name and the test goes on to the assert that looks for the
    // id.
    auto saved = [&](const QString& field, const QString& name) {
        Call(field, "SetName", {name});
        const QDBusMessage reply = Call(field, "Save");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << ": " << Error(reply);
        return name;
    };

    // One stored field of each kind, built and saved by the client.
    saved(BuildSum(1.0, "Sum"), "Sum");
    // The order matters: this stores "Day Direction", which the signal analysis field further down
    // takes as its signal.
    ASSERT_GT(BuildDayDirection(), 0);
    saved(BuildPrediction(), "Next Close");
    const QString committee = PathOf(Call(SeriesPath(), "NewCommitteeField"));
    for (const char* member : {"Close", "Open"})
        Call(committee, "AddInput", {Object(PathOf(Call(SeriesPath(), "FindField", {QString::fromLatin1(member)})))});
    saved(committee, "Vote");
    saved(PathOf(Call(SeriesPath(), "NewOptimalSignalField")), "Best Moves");
    const QString analysis = PathOf(Call(SeriesPath(), "NewSignalAnalysisField"));
    Call(analysis, "SetSignal", {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Day Direction")})))});
    Call(analysis, "AddStatisticOutput", {1, 0, 0, false});
    saved(analysis, "Direction Profit");
    const QString alert = PathOf(Call(SeriesPath(), "NewAlertField"));
    Call(alert, "SetFunction", {Object(add)});
    const QStringList alertInputs = Paths(Call(alert, "GetInputs"));
    for (const QString& input : alertInputs)
        Call(input, "SetField", {Object(close)});
    saved(alert, "Watch");

    // The solution service marks the series and the fields it holds.
    for (const char* name : {"Sum", "Day Direction", "Next Close", "Vote", "Best Moves", "Direction Profit", "Watch"}) {
        const long id = m_db.FindFieldId(name, m_series, 0);
        ASSERT_GT(id, 0) << name;
        // The mark is added to the flags already stored, so what else they say about the field's
        // origin stays as it was.
        const long origin =
            std::stol(Value("SELECT [Origin Flags] FROM [Fields] WHERE [Field ID] = " + std::to_string(id)));
        m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                     {static_cast<std::int32_t>(origin | kOriginBit1000000), static_cast<std::int32_t>(id)});
    }
    const long flags = std::stol(Value("SELECT [Flags] FROM [Data] WHERE [Data ID] = " + std::to_string(m_series)));
    // The rows are changed directly in the database, after all fields were saved through the bus.
    // Done earlier, the lock would have refused the saves. The fields are loaded again below, and
    // those objects see the marked rows.
    m_db.Execute("UPDATE [Data] SET [Flags] = ? WHERE [Data ID] = ?",
                 {static_cast<std::int32_t>(flags | 0x10000000), static_cast<std::int32_t>(m_series)});

    struct Method {
        const char* member;
        Arguments arguments;
    };
    // What every field can be asked to change, and what every optimised one can.
    const std::vector<Method> common = {
        {"SetName", {QStringLiteral("Renamed")}}, {"ResetName", {}}, {"Save", {}}, {"SaveUnique", {}}};
    // The arguments are meant to be acceptable in themselves for the most part, so that the lock
    // is what answers. "Optimize" and the date shortcuts take none.
    const std::vector<Method> optimised = {
        {"SetCrossValidationPercent", {n(10)}},
        {"SetTestingPercent", {n(10)}},
        {"SetOptimizationStartDate", {Day(3).Value()}},
        {"SetOptimizationEndDate", {Day(20).Value()}},
        {"SetTestSetOrder", {3}},
        {"SetOptimizationEndFromStart", {5, 3}},
        {"SetOptimizationStartFromEnd", {5, 3}},
        {"SetOptimizationEndToLastDate", {}},
        {"SetOptimizationStartToFirstDate", {}},
        {"SetGeneticOptimization", {true}},
        {"Optimize", {}},
        {"SetTradingStyle", {Object(style)}},
        {"SetUseOriginalDataTradingSettings", {true}},
    };
    struct Kind {
        const char* name;
        std::vector<std::vector<Method>> methods;
    };
    // Each kind lists its groups of methods. For "Next Close", the library name "own.so" is a bare
    // name, which an unlocked field would refuse as InvalidArgument; the expected Handle error
    // shows that the lock is looked at first.
    const std::vector<Kind> kinds = {
        {"Sum", {common, {{"SetFunction", {Object(add)}}}}},
        {"Watch", {common, {{"SetFunction", {Object(add)}}}}},
        {"Day Direction", {common, optimised, {{"SetFunction", {Object(add)}}}}},
        {"Vote", {common, optimised, {{"AddInput", {Object(close)}}}}},
        {"Next Close",
         {common,
          optimised,
          {{"SetPredictionDLL", {QStringLiteral("own.so")}},
           {"SetDesiredOutput", {Object(close)}},
           {"SetDesiredPreprocessing", {2}},
           {"SetSamplesInAdvance", {n(2)}},
           {"SetHiddenLayers", {n(2)}},
           {"SetTrainingEpochs", {n(20)}},
           {"SetImprovementEpochs", {n(20)}},
           {"SetMemoryDepth", {n(3)}},
           {"SetSamplesToWeightsRatio", {n(4)}},
           {"SetNetworkType", {2}},
           {"SetTrainingPasses", {n(3)}},
           {"SetNeedsTraining", {true}},
           {"SetPostprocessing", {0x100}},
           {"SetGeneticTrainingCriterion", {2}},
           {"SetAutoSizeHiddenLayers", {true}},
           {"SetOutputGeneticOption", {true}},
           {"AddInput", {Object(close)}},
           {"AddFunctionInput", {Object(add)}},
           {"AddOutput", {Object(close)}},
           {"Retrain", {}}}}},
        {"Best Moves",
         {common,
          {{"SetLookAheadBars", {n(20)}},
           {"SetMaximumDrawdown", {2.5}},
           {"SetMinimumProfit", {7.5}},
           {"SetSignalType", {2}},
           {"SetTradingStyle", {Object(style)}},
           {"SetUseOriginalDataTradingSettings", {true}}}}},
        {"Direction Profit",
         {common,
          {{"SetStartDate", {Day(2).Value()}},
           {"SetEndDate", {Day(25).Value()}},
           {"SetStartOffset", {n(2)}},
           {"SetStartUnits", {3}},
           {"SetSignal", {Object(PathOf(Call(SeriesPath(), "FindField", {QStringLiteral("Day Direction")})))}},
           {"SetTradingStyle", {Object(style)}},
           {"AddOutput", {Object(Paths(Call(kRoot + "/Application", "GetCommonSignalAnalyses")).value(0))}},
           {"AddStatisticOutput", {2, 1, 0, true}},
           {"SetUseOriginalDataTradingSettings", {true}}}}},
    };
    // The snapshot is taken after the marks were set, so they are not seen as a change.
    const std::string before = PortfolioSnapshot(m_db);
    for (const Kind& kind : kinds) {
        const QString field = PathOf(Call(SeriesPath(), "FindField", {QString::fromLatin1(kind.name)}));
        // FindField gives a handle here and not a stored path. That is essential: a stored path
        // refuses changes anyway, with another error, and the lock would not be tested.
        ASSERT_TRUE(field.contains("/h")) << kind.name << ": " << field.toStdString();
        // The edit must start out unchanged, or the same question after each method could not show
        // that the method left it alone.
        ASSERT_FALSE(Call(field, "GetHasChanged").arguments().value(0).toBool()) << kind.name;
        for (const std::vector<Method>& methods : kind.methods)
            for (const Method& method : methods) {
                const QDBusMessage reply = Call(field, QString::fromLatin1(method.member), method.arguments);
                EXPECT_EQ(Error(reply), "com.brelwick.Orvanta.Error.Handle") << kind.name << " " << method.member;
                // 0x80070006 is the hexadecimal form of E_HANDLE. The error name alone would also
                // fit a handle the server does not know; with the code at the start of the text,
                // the answer is seen to come from the method.
                EXPECT_TRUE(reply.errorMessage().startsWith("0x80070006"))
                    << kind.name << " " << method.member << ": " << reply.errorMessage().toStdString();
                // Asked after every single method, so a change that slips through is reported at
                // the method that made it and not at the end of the list.
                EXPECT_FALSE(Call(field, "GetHasChanged").arguments().value(0).toBool())
                    << kind.name << " " << method.member << " left the edit as it was loaded";
            }
    }
    EXPECT_EQ(PortfolioSnapshot(m_db), before);
}

// Another program holding the portfolio's write lock from a thread of its own, for a while.
class OutsideHold {
public:
    // The constructor returns only when the thread has tried to take the lock, so a call made
    // after it really meets the hold. The thread starts in the body, when the mutex, the condition
    // and the flags are already constructed.
    OutsideHold(const std::string& path, std::chrono::milliseconds hold)
    {
        m_thread = std::thread([this, path, hold] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // The thread waits up to 60 seconds if the file is busy, so a write of the program
            // that is just ending does not spoil the hold.
            sqlite3_busy_timeout(db, 60000);
            // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take it only with
            // the first write, and this transaction makes none.
            const bool holding = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            std::unique_lock lock(m_mutex);
            m_holding = holding;
            // This is set whether or not the lock was won; otherwise a failed BEGIN would leave
            // the constructor waiting for good. The test asks Holding() for the outcome.
            m_asked = true;
            m_changed.notify_all();
            // The wait ends when the hold has lasted its time or when the destructor asks for it,
            // whichever comes first. The predicate keeps a stray wake-up from ending the hold
            // early.
            m_changed.wait_for(lock, hold, [&] { return m_letGo; });
            lock.unlock();
            // The transaction changed nothing, so the commit only gives up the lock.
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_asked; });
    }
    ~OutsideHold()
    {
        {
            // The flag is set under the mutex, so the thread cannot miss it between testing the
            // predicate and going to sleep.
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        // After the join the lock is free and the connection closed. Code after the object's scope
        // can count on that, and a refused call does not have to wait out the rest of a long hold.
        m_thread.join();
    }
    // Read without the mutex: the value was written before the constructor returned, and the
    // thread does not change it afterwards.
    bool Holding() const { return m_holding; }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_holding = false;
    bool m_letGo = false;
};

// A client's Save and Delete while another program holds the portfolio (holds of 0.5, 3.5, 6 and
// 40 s against the patience of 10 s, shortened 25 times): within the patience each is answered
// once the hold ends and stores its change whole (the field, or the field gone with its dependency
// rows); past it each is refused at the patience, before the hold ends, with nothing stored or
// removed, and the same call goes through once the hold has ended.
TEST_F(FieldBusTest, AClientsSaveAndDeleteWaitOutAShortHoldAndAreRefusedWholeAtThePatience)
{
    using std::chrono::milliseconds;
    // 10 s divided by 25 gives 400 ms. The same scale turns the holds of 0.5, 3.5, 6 and 40 s into
    // the 20, 140, 240 and 1600 ms used below.
    const milliseconds patience(400);
    platform::SetWritePatience(patience);
    const std::string path = m_db.GetName();
    sqlite3* file = nullptr;
    // The test counts through a read-only connection of its own, which sees committed rows only. A
    // change still open in the program's connection would not be counted.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto count = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(file, sql.c_str(), -1, &statement, nullptr);
        // The value stays -1 when the query fails, so a broken query cannot pass for a count of 0.
        long long value = -1;
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    struct Hold {
        milliseconds length;
        bool waitedOut;
    };
    int round = 0;
    // The first three holds are shorter than the 400 ms of patience and have to be waited out. The
    // last is four times as long, so a refusal at the patience and the end of the hold are far
    // enough apart to be told from each other.
    for (const Hold& hold : {Hold{milliseconds(20), true}, Hold{milliseconds(140), true}, Hold{milliseconds(240), true},
                             Hold{milliseconds(1600), false}}) {
        SCOPED_TRACE(std::to_string(hold.length.count()) + " ms hold");
        // Each round uses a new name, so a count of 1 cannot come from the field of an earlier
        // round.
        const QString name = QStringLiteral("Held %1").arg(++round);
        const std::string named = "SELECT count(*) FROM [Fields] WHERE [Name] = '" + name.toStdString() + "'";
        const QString field = BuildSum(round, name);
        QDBusMessage saved;
        double seconds = 0;
        {
            // The hold lives in its own block. When the block ends the lock is released, and the
            // counts and repeated calls below run without it.
            OutsideHold other(path, hold.length);
            ASSERT_TRUE(other.Holding());
            const auto start = std::chrono::steady_clock::now();
            saved = Call(field, "Save");
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (hold.waitedOut) {
            ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << Error(saved);
        } else {
            EXPECT_EQ(saved.type(), QDBusMessage::ErrorMessage) << "a refused save is answered as one";
            // The time is compared with the full length of the hold, 1.6 s, and not with the
            // patience itself. A slow machine then does not fail the test, but a call that waited
            // for the end of the hold does.
            EXPECT_LT(seconds, std::chrono::duration<double>(hold.length).count()) << "answered at the patience";
            EXPECT_EQ(count(named), 0) << "nothing of a refused save is stored";
            // The same handle is used again without any repair. The refused save must have left
            // the edit complete and still unsaved.
            saved = Call(field, "Save");
            ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << "after the hold: " << Error(saved);
        }
        EXPECT_EQ(count(named), 1) << "stored once";
        const long id = Call(field, "GetFieldID").arguments().value(0).toInt();
        ASSERT_GT(id, 0);
        const std::string dependencies =
            "SELECT count(*) FROM [Field Dependency] WHERE [Field ID] = " + std::to_string(id);
        // There must be dependency rows now, or their absence after the delete would prove
        // nothing.
        ASSERT_GT(count(dependencies), 0) << "the saved field requires its input";

        QDBusMessage deleted;
        {
            OutsideHold other(path, hold.length);
            ASSERT_TRUE(other.Holding());
            const auto start = std::chrono::steady_clock::now();
            // The delete goes through the same handle, and against a new hold of the same length.
            deleted = Call(field, "Delete");
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (!hold.waitedOut) {
            EXPECT_EQ(deleted.type(), QDBusMessage::ErrorMessage);
            EXPECT_LT(seconds, std::chrono::duration<double>(hold.length).count());
            // The row has to be there and must not carry the pending type 3, so a delete that was
            // only half recorded would be noticed as well as one that removed the row.
            EXPECT_EQ(count("SELECT count(*) FROM [Fields] WHERE [Field ID] = " + std::to_string(id) +
                            " AND [Pending Update Type] <> 3"),
                      1)
                << "a refused delete leaves the field as it was";
            EXPECT_GT(count(dependencies), 0) << "and its dependency rows";
            // The repeated delete runs after the hold. Its reply replaces the refused one, so the
            // checks below apply to all four rounds alike.
            deleted = Call(field, "Delete");
        }
        ASSERT_EQ(deleted.type(), QDBusMessage::ReplyMessage) << Error(deleted);
        EXPECT_EQ(count(dependencies), 0) << "the field went with its dependency rows";
    }
    // The reading connection is closed and the default patience restored, so tests that follow in
    // this process do not run with 400 ms.
    sqlite3_close_v2(file);
    platform::SetWritePatience(platform::kDefaultWritePatience);
}

} // namespace
} // namespace automationtest

#include "FieldBusTest.moc"

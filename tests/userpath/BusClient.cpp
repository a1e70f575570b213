/*
 * Puts the program's automation server and a client connection on one D-Bus bus, both inside the
 * test process, and wraps the client's calls. The constructor finds or starts a bus, starts the
 * server, then connects the client; a failed step returns early and leaves m_ready false, so
 * Ready() has to be checked before other use. Most helpers go through Call, which waits without
 * stopping the program's loop, and PathOf turns its reply into the object path for the next call.
 */
#include "BusClient.h"

#include "UserPath.h"

#include "app/setup/AutomationSetup.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include <atomic>

namespace userpath {

namespace {

// Qt hands back the existing connection when a name is used again, so a growing number gives each
// BusClient a pair of its own.
std::atomic<int> g_connections{0};

} // namespace

BusClient::BusClient(app::COrvantaApp& program)
{
    const QString number = QString::number(++g_connections);
    m_serverName = "userpath-server-" + number;
    m_clientName = "userpath-client-" + number;
    // The session bus when the run has one: a process under the thread sanitizer cannot fork a
    // daemon of its own.
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // The daemon prints its address as one line on standard output; that line is both the sign
        // that it is up and the address to connect to.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted() || !WaitFor([&] { return m_daemon.canReadLine(); }))
            return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    m_automation = std::make_unique<app::AutomationSetup>(program);
    const QDBusConnection server = QDBusConnection::connectToBus(address, m_serverName);
    if (!m_automation->Start(server))
        return;
    m_ready = QDBusConnection::connectToBus(address, m_clientName).isConnected();
}

BusClient::~BusClient()
{
    // The server stops while its connection still exists; the daemon, if this object started one,
    // goes last.
    if (m_automation) {
        m_automation->Stop();
        m_automation.reset();
    }
    QDBusConnection::disconnectFromBus(m_clientName);
    QDBusConnection::disconnectFromBus(m_serverName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

QDBusMessage BusClient::Call(const QString& path, const QString& member, const QVariantList& arguments)
{
    // The leading slash makes section 0 empty, so in the path "/com/brelwick/Orvanta/Group/1"
    // section 4 is "Group", which completes the interface name.
    QDBusMessage message = QDBusMessage::createMethodCall("com.brelwick.Orvanta", path,
                                                          "com.brelwick.Orvanta." + path.section('/', 4, 4), member);
    message.setArguments(arguments);
    // The server answers from this same process, so a blocking call here would hold up the loop
    // that has to produce the reply.
    QDBusPendingCall pending = QDBusConnection(m_clientName).asyncCall(message);
    if (!WaitFor([&] { return pending.isFinished(); }))
        return QDBusMessage::createError("org.freedesktop.DBus.Error.NoReply", member + " had no answer");
    return pending.reply();
}

QDBusMessage BusClient::CallFromAnyThread(const QString& path, const QString& member, int timeoutMs,
                                          const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall("com.brelwick.Orvanta", path,
                                                          "com.brelwick.Orvanta." + path.section('/', 4, 4), member);
    message.setArguments(arguments);
    // QDBus::Block runs no event loop: on the thread that runs the program's loop, this would keep
    // the server from answering until the timeout.
    return QDBusConnection(m_clientName).call(message, QDBus::Block, timeoutMs);
}

long BusClient::ResultOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return 0;
    bool read = false;
    // "0x80070057: ..." is cut at the first colon and read as unsigned, since the value is beyond
    // a signed 32-bit int. Text that is no hex number, such as "FindField had no answer" from
    // Call, gives -1.
    const long code = static_cast<long>(reply.errorMessage().section(':', 0, 0).toUInt(&read, 16));
    return read ? code : -1;
}

automation::AutomationHost& BusClient::Host()
{
    // Needs a constructor that got as far as creating m_automation; Ready() being true ensures it.
    return m_automation->Host();
}

QString BusClient::PathOf(const QDBusMessage& reply)
{
    // A reply without arguments gives an invalid QVariant here, and so an empty path instead of a
    // failure.
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
}

QVariant BusClient::PathArgument(const QDBusMessage& reply)
{
    return QVariant::fromValue(QDBusObjectPath(PathOf(reply)));
}

QDBusMessage BusClient::Answered(const QString& path, const QString& member, const QVariantList& arguments)
{
    QDBusMessage reply = Call(path, member, arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << member.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

QString BusClient::SeriesPath(const QString& ticker)
{
    return PathOf(Call("/com/brelwick/Orvanta/Application", "FindDataSeries", {ticker}));
}

QString BusClient::FieldPath(const QString& seriesPath, const std::string& name)
{
    return PathOf(Call(seriesPath, "FindField", {QString::fromStdString(name)}));
}

BusClient::SeriesPaths BusClient::PathsOfSeries(long seriesId)
{
    SeriesPaths paths;
    // Built from the id without asking the server, so this path is filled in even for an unknown
    // series; only an empty close shows that the lookup failed.
    paths.series = "/com/brelwick/Orvanta/DataSeries/" + QString::number(seriesId);
    paths.close = PathOf(Call(paths.series, "FindField", {QStringLiteral("Close")}));
    return paths;
}

QString BusClient::BuildCalculationField(const QString& seriesPath, long function, const QString& input, double value,
                                         const QString& name)
{
    const auto object = [](const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); };
    const auto answered = [](const QDBusMessage& reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };
    const QString field = PathOf(Call(seriesPath, "NewCalculationField"));
    if (field.isEmpty()) {
        ADD_FAILURE() << "no new calculation field of " << seriesPath.toStdString();
        return {};
    }
    // The function has to be set before GetInputs, because the inputs belong to it.
    answered(Call(field, "SetFunction", {object("/com/brelwick/Orvanta/Function/" + QString::number(function))}));
    const QList<QDBusObjectPath> inputs =
        qdbus_cast<QList<QDBusObjectPath>>(Call(field, "GetInputs").arguments().value(0));
    EXPECT_EQ(inputs.size(), 2) << "inputs of the new field's function";
    // EXPECT_EQ does not end the function, so this return is what keeps the indexing below within
    // the list.
    if (inputs.size() != 2)
        return {};
    answered(Call(inputs[0].path(), "SetField", {object(input)}));
    answered(Call(inputs[1].path(), "SetValue", {value}));
    answered(Call(field, "SetName", {name}));
    return field;
}

} // namespace userpath

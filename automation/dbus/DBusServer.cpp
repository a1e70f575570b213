/*
 * Publishes the object tree on a bus connection, tracks the connected clients and sends the
 * application's events as bus signals. Start brings everything up and Stop takes it down; a timer
 * notices a dead bus and leads to OnBusLost. Clients enter through Connect and leave through
 * Disconnect, which the service watcher also calls when a client's name vanishes. The event
 * methods pack their arguments and share Emit, which checks them against the interface description
 * before sending.
 */
#include "automation/dbus/DBusServer.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusInterface.h"
#include "automation/dbus/DBusObjectTree.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/dbus/DBusValue.h"
#include "automation/server/AutomationObjectMap.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QTimer>

namespace automation::dbus {

namespace {

// How often the server looks whether its bus still stands: a copy left without its bus ends within
// a moment of it.
constexpr int kBusCheckMs = 500;

} // namespace

// QDBusConnection has no default constructor, so the member begins as an unconnected one under a
// private name until Start replaces it.
DBusServer::DBusServer(CAutoVQApplication& application, QObject* parent)
    : QObject(parent), m_application(application), m_tree(std::make_unique<DBusObjectTree>(application, *this)),
      m_connection(QStringLiteral("orvanta-automation-none"))
{
}

DBusServer::~DBusServer()
{
    // Also takes this object out of the application as event sink, so no event reaches a destroyed
    // server.
    Stop();
}

bool DBusServer::Start(QDBusConnection connection)
{
    if (m_started || !connection.isConnected())
        return false;
    const QString root = QString::fromLatin1(kObjectRoot);
    // The objects are registered before the name, so a client that sees the name appear finds them
    // in place. If the name is refused, the objects are withdrawn again and a later Start can
    // retry.
    if (!connection.registerVirtualObject(root, m_tree.get(), QDBusConnection::SubPath))
        return false;
    if (!connection.registerService(QString::fromLatin1(kBusName))) {
        connection.unregisterObject(root, QDBusConnection::UnregisterTree);
        return false;
    }
    m_connection = connection;
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_connection);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) { Disconnect(client); });
    m_busCheck = new QTimer(this);
    connect(m_busCheck, &QTimer::timeout, this, [this] {
        if (!m_connection.isConnected())
            OnBusLost();
    });
    m_busCheck->start(kBusCheckMs);
    m_application.SetEventSink(this);
    // Set last, because Emit, Stop and OnBusLost do nothing until it is true.
    m_started = true;
    return true;
}

void DBusServer::OnBusLost()
{
    if (!m_started)
        return;
    // Remembered now because Stop empties the set. The handles are dropped before Stop for the
    // same reason, and the signals come last, when listeners already see a stopped server.
    const bool hadClients = !m_clients.isEmpty();
    for (const QString& client : std::as_const(m_clients))
        m_tree->DropClient(client);
    Stop();
    if (hadClients)
        emit clientsChanged(0);
    emit busLost();
}

void DBusServer::SetReplyLimit(qint64 bytes)
{
    m_tree->SetReplyLimit(bytes);
}

void DBusServer::SetClientEventsAllowed(bool allowed)
{
    m_tree->SetClientEventsAllowed(allowed);
}

void DBusServer::Stop()
{
    // Makes a second call harmless, such as the destructor's after OnBusLost.
    if (!m_started)
        return;
    m_application.SetEventSink(nullptr);
    m_connection.unregisterService(QString::fromLatin1(kBusName));
    m_connection.unregisterObject(QString::fromLatin1(kObjectRoot), QDBusConnection::UnregisterTree);
    delete m_watcher;
    m_watcher = nullptr;
    // Stop may be reached from the check's own timeout.
    if (m_busCheck) {
        m_busCheck->stop();
        // Deleting the timer at once would destroy it while its own timeout signal is still being
        // delivered.
        m_busCheck->deleteLater();
        m_busCheck = nullptr;
    }
    m_clients.clear();
    m_clientCount.store(0, std::memory_order_release);
    m_started = false;
}

void DBusServer::Connect(const QString& client)
{
    // A repeated Connect changes nothing, so a client is counted and announced once.
    if (client.isEmpty() || m_clients.contains(client))
        return;
    m_clients.insert(client);
    // The atomic copy of the set's size must be updated with every change to the set, before
    // clientsChanged is emitted.
    m_clientCount.store(static_cast<int>(m_clients.size()), std::memory_order_release);
    if (m_watcher)
        m_watcher->addWatchedService(client);
    emit clientsChanged(ClientCount());
}

void DBusServer::Disconnect(const QString& client)
{
    // A client's handles go with it, whether it said goodbye or left the bus.
    m_tree->DropClient(client);
    // An unknown client ends here with no signal, though any handles it held were dropped above.
    if (!m_clients.remove(client))
        return;
    m_clientCount.store(static_cast<int>(m_clients.size()), std::memory_order_release);
    if (m_watcher)
        m_watcher->removeWatchedService(client);
    emit clientsChanged(ClientCount());
}

void DBusServer::Emit(const char* member, const QVariantList& arguments)
{
    if (!m_started)
        return;
    // The application's interface file defines the signals; what is sent must be what it says.
    const DBusInterface* interface = DBusInterface::OfClass(AutoClassId::kApplication);
    const DBusMember* described = interface ? interface->Signal(QString::fromLatin1(member)) : nullptr;
    QString signature;
    // Builds the signature from the actual arguments. FieldChanged gives "o" for the path and "i"
    // for the change, so "oi" must be what the interface describes; otherwise the signal is logged
    // and not sent.
    for (const QVariant& argument : arguments)
        signature += QLatin1String(QDBusMetaType::typeToSignature(argument.metaType()));
    if (!described || described->Signature(true) != signature) {
        qCritical("D-Bus signal %s (%s) is not as the interface file describes it", member, qUtf8Printable(signature));
        return;
    }
    // Signals leave from the application's path whichever object they concern; the object itself
    // travels as an argument.
    QDBusMessage signal =
        QDBusMessage::createSignal(ApplicationPath(), QString::fromStdString(InterfaceName(AutoClassId::kApplication)),
                                   QString::fromLatin1(member));
    signal.setArguments(arguments);
    m_connection.send(signal);
}

void DBusServer::Alert(const std::string& text, AutoObjectRef field, double date, short latest)
{
    // A null reference is sent as "/", so the signature is the same with or without a field.
    Emit("Alert", {DBusValue<std::string>::To(text), PathValue(field), date, DBusValue<short>::To(latest)});
}

void DBusServer::ImportEvent(long code, AutoObjectRef series, double date)
{
    Emit("ImportEvent", {DBusValue<long>::To(code), PathValue(series), date});
}

void DBusServer::Message(const std::string& text, double date, AutoObjectRef series, AutoObjectRef group)
{
    Emit("Message", {DBusValue<std::string>::To(text), date, PathValue(series), PathValue(group)});
}

void DBusServer::SeriesValuesChanged(AutoObjectRef series, double first, double last)
{
    Emit("SeriesValuesChanged", {PathValue(series), first, last});
}

void DBusServer::ProcessingStateChanged(long state)
{
    Emit("ProcessingStateChanged", {DBusValue<long>::To(state)});
}

void DBusServer::SeriesChanged(AutoObjectRef series, long change)
{
    Emit("SeriesChanged", {PathValue(series), DBusValue<long>::To(change)});
}

void DBusServer::FieldChanged(AutoObjectRef field, long change)
{
    Emit("FieldChanged", {PathValue(field), DBusValue<long>::To(change)});
}

void DBusServer::GroupChanged(AutoObjectRef group, long change)
{
    Emit("GroupChanged", {PathValue(group), DBusValue<long>::To(change)});
}

void DBusServer::MessageEx(const std::string& text, long type, double date, AutoObjectRef series, AutoObjectRef group)
{
    // The type sits between the text and the date, so these arguments are not simply those of
    // Message with one appended.
    Emit("MessageEx",
         {DBusValue<std::string>::To(text), DBusValue<long>::To(type), date, PathValue(series), PathValue(group)});
}

} // namespace automation::dbus

#pragma once

#include "automation/app/AutoEventSink.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class QDBusServiceWatcher;
class QTimer;

namespace automation {

class CAutoVQApplication;

namespace dbus {

class DBusObjectTree;

// Serves the automation object model on a bus: one well-known name, one object path per object
// (the application, the constants, and a path per row kind and id), named errors, and the
// application's events as signals. Every caller is a client from its first call (Application.Connect
// says so without doing anything else) until it calls Application.Disconnect or leaves the bus;
// while any client is there the program keeps running and sends the events.
class DBusServer : public QObject, public AutoEventSink {
    Q_OBJECT
public:
    explicit DBusServer(CAutoVQApplication& application, QObject* parent = nullptr);
    ~DBusServer() override;

    // Registers the objects and the bus name on the connection; false (and nothing registered)
    // when the bus is not there or another program holds the name.
    bool Start(QDBusConnection connection);
    void Stop();
    bool IsStarted() const { return m_started; }
    QDBusConnection Connection() const { return m_connection; }
    // The largest reply in bytes (tests lower it); see DBusObjectTree.
    void SetReplyLimit(qint64 bytes);
    // Whether clients may raise the application's events, which reach every other client (an alert
    // or a message of the client's own text): off unless the user's settings turn it on.
    void SetClientEventsAllowed(bool allowed);

    // ---- clients ----
    void Connect(const QString& client);
    void Disconnect(const QString& client);
    int ClientCount() const { return static_cast<int>(m_clients.size()); }

    // ---- AutoEventSink ----
    // Any thread: the event raisers of the workers ask it while clients come and go.
    bool HasClients() const override { return m_clientCount.load(std::memory_order_acquire) > 0; }
    void Alert(const std::string& text, AutoObjectRef field, double date, short latest) override;
    void ImportEvent(long code, AutoObjectRef series, double date) override;
    void Message(const std::string& text, double date, AutoObjectRef series, AutoObjectRef group) override;
    void SeriesValuesChanged(AutoObjectRef series, double first, double last) override;
    void ProcessingStateChanged(long state) override;
    void SeriesChanged(AutoObjectRef series, long change) override;
    void FieldChanged(AutoObjectRef field, long change) override;
    void GroupChanged(AutoObjectRef group, long change) override;
    void MessageEx(const std::string& text, long type, double date, AutoObjectRef series, AutoObjectRef group) override;

signals:
    // The number of connected clients changed.
    void clientsChanged(int count);
    // The bus went away (its daemon ended with the session): every client is gone with it and the
    // server has stopped; nobody can reach the program over that bus again.
    void busLost();

private:
    void Emit(const char* member, const QVariantList& arguments);
    // The connection's end, noticed by the bus check: the clients go as if each had left.
    void OnBusLost();

    CAutoVQApplication& m_application;
    std::unique_ptr<DBusObjectTree> m_tree;
    QDBusConnection m_connection;
    QDBusServiceWatcher* m_watcher = nullptr;
    // Looks whether the connection still stands: a bus that ends says nothing to its peers.
    QTimer* m_busCheck = nullptr;
    QSet<QString> m_clients;           // main thread only
    std::atomic<int> m_clientCount{0}; // the size of m_clients, for other threads
    bool m_started = false;
};

} // namespace dbus
} // namespace automation

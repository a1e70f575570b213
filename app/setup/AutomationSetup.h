#pragma once

#include <memory>
#include <string>

class QDBusConnection;

namespace automation {
class AutomationHost;
class CAutoEventQueue;
class CAutoVQApplication;
namespace dbus {
class DBusServer;
}
} // namespace automation

namespace app {

class COrvantaApp;

// The program's automation server: the application object of the automation model over the
// program, its D-Bus server on the session bus, and the event queue fed by the program's change
// notifications. Without a session bus (or with the name held by another copy) the program
// works on without automation.
class AutomationSetup {
public:
    explicit AutomationSetup(COrvantaApp& app);
    ~AutomationSetup();
    AutomationSetup(const AutomationSetup&) = delete;
    AutomationSetup& operator=(const AutomationSetup&) = delete;

    // Registers the name and objects on the session bus; false when the bus cannot be used.
    bool Start();
    // The same on the given bus (a private bus of its own, for a client in the same process).
    bool Start(const QDBusConnection& connection);
    // Leaves the bus: the first step of the exit (the events are dropped from then on).
    void Stop();
    bool IsServing() const;
    // Whether automation clients are connected.
    bool HasClients() const;
    // The program's side of the object model, as the clients' calls reach it.
    automation::AutomationHost& Host();
    // A message of the message manager, for the clients' message events (any thread).
    void OnMessage(const std::string& text, int type, long long dataId);

    // "/regserver" and every start not made by a client: the service file that lets a client
    // start the program; "/unregserver" removes it. Failures are not reported.
    static bool RegisterServer();
    static bool UnregisterServer();

private:
    class ProgramHost;
    class Listener;

    COrvantaApp& m_app;
    std::unique_ptr<ProgramHost> m_host;
    std::unique_ptr<automation::CAutoVQApplication> m_application;
    std::unique_ptr<automation::CAutoEventQueue> m_queue;
    std::unique_ptr<automation::dbus::DBusServer> m_server;
    std::unique_ptr<Listener> m_listener;
    // Held while the setup lives; posted calls hold it weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace app

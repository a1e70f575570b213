#include "app/setup/SessionServerClaim.h"

#include "automation/server/AutomationObjectMap.h"
#include "platform/FileLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>

#include <cctype>
#include <string>
#include <system_error>
#include <thread>

namespace app {

namespace {

// How often a client's copy looks whether the holder of the claim serves the name yet.
constexpr std::chrono::milliseconds kServingLook{50};

// The bus's own id ("org.freedesktop.DBus.GetId"): the same for every program on that bus,
// whatever address each was given. Only its hex digits go into a file name.
std::string BusId(const QDBusConnection& bus)
{
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    std::string id;
    for (const char c : reply.arguments().front().toString().toStdString())
        if (std::isxdigit(static_cast<unsigned char>(c)))
            id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

} // namespace

SessionServerClaim::~SessionServerClaim() = default;

std::unique_ptr<SessionServerClaim> SessionServerClaim::Take(bool clientStart, std::chrono::milliseconds patience)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    const std::string id = BusId(bus);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (id.empty() || folder.isEmpty())
        return nullptr;
    QDir().mkpath(folder);
    const std::string path =
        (folder + QStringLiteral("/orvanta-server-") + QString::fromStdString(id) + QStringLiteral(".lock"))
            .toStdString();
    std::unique_ptr<SessionServerClaim> claim(new SessionServerClaim());
    claim->m_clientStart = clientStart;
    const auto named = [&bus] {
        return bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(automation::kBusName));
    };
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const bool served = named();
        if (!served) {
            std::error_code error;
            claim->m_lock = platform::FileLock::Acquire(path, platform::FileLock::Mode::Exclusive, error);
            // A claim that could not be made at all (no such folder) keeps no copy from serving.
            if (claim->m_lock || error != std::errc::resource_unavailable_try_again) {
                claim->m_another = false;
                return claim;
            }
        }
        claim->m_another = true;
        // The holder is still starting: the client's copy stays until it serves the name, so that
        // the bus gives the client's call to it rather than failing it when this copy ends.
        if (!clientStart || served || std::chrono::steady_clock::now() >= end)
            return claim;
        std::this_thread::sleep_for(kServingLook);
    }
}

} // namespace app

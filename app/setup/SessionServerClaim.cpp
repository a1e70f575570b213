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

namespace app {

namespace {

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

std::unique_ptr<SessionServerClaim> SessionServerClaim::Take()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    const std::string id = BusId(bus);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (id.empty() || folder.isEmpty())
        return nullptr;
    QDir().mkpath(folder);
    std::unique_ptr<SessionServerClaim> claim(new SessionServerClaim());
    if (bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(automation::kBusName))) {
        claim->m_another = true;
        return claim;
    }
    std::error_code error;
    claim->m_lock = platform::FileLock::Acquire(
        (folder + QStringLiteral("/orvanta-server-") + QString::fromStdString(id) + QStringLiteral(".lock"))
            .toStdString(),
        platform::FileLock::Mode::Exclusive, error);
    // A claim that could not be made at all (no such folder) keeps no copy from serving.
    claim->m_another = !claim->m_lock && error == std::errc::resource_unavailable_try_again;
    return claim;
}

} // namespace app

/*
 * Keeps two hashes in step: entries by handle path, and a count per client that caps how many
 * handles it may hold. Add builds a path from a running number, Find and Release answer only to
 * the client stored in the entry, and DropClient sweeps out what one client still holds.
 * IsHandlePath judges the form of a path without looking at the table.
 */
#include "automation/dbus/DBusHandleTable.h"

#include "automation/server/AutomationObjectMap.h"

#include <QStringList>

namespace automation::dbus {

QString DBusHandleTable::Add(const QString& client, AutoObjectPtr object)
{
    if (!object)
        return QStringLiteral("/");
    if (m_perClient.value(client) >= m_maxPerClient)
        return {};
    const QString path = QString::fromLatin1(kObjectRoot) + "/" +
                         QString::fromLatin1(ClassEntry(object->ClassId()).pathSegment) + "/h" +
                         QString::number(m_next++);
    m_entries.insert(path, Entry{client, std::move(object)});
    ++m_perClient[client];
    return path;
}

HRESULT DBusHandleTable::Find(const QString& path, const QString& client, AutoObjectPtr& object) const
{
    object.reset();
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd() || found->client != client)
        return E_HANDLE;
    object = found->object;
    return S_OK;
}

HRESULT DBusHandleTable::Release(const QString& path, const QString& client)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end() || found->client != client)
        return E_HANDLE;
    m_entries.erase(found);
    // A client whose count falls to zero loses its entry, so the hash does not grow with clients
    // that hold nothing.
    if (--m_perClient[client] <= 0)
        m_perClient.remove(client);
    return S_OK;
}

void DBusHandleTable::DropClient(const QString& client)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->client == client ? m_entries.erase(it) : std::next(it);
    m_perClient.remove(client);
}

bool DBusHandleTable::IsHandlePath(const QString& path, AutoClassId& classId)
{
    const QString root = QString::fromLatin1(kObjectRoot) + "/";
    if (!path.startsWith(root))
        return false;
    // With "/r" as the root, "/r/series/h12" splits into "series" and "h12"; a bare "h" or a third
    // segment is turned down.
    const QStringList parts = path.mid(root.size()).split('/');
    if (parts.size() != 2 || parts[1].size() < 2 || parts[1][0] != 'h')
        return false;
    for (const QChar c : parts[1].mid(1))
        if (c < '0' || c > '9')
            return false;
    for (const AutoClassEntry& entry : ObjectMap())
        if (parts[0] == QLatin1String(entry.pathSegment)) {
            classId = entry.id;
            return true;
        }
    return false;
}

} // namespace automation::dbus

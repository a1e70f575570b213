#pragma once

#include "automation/AutoResult.h"
#include "automation/objects/AutoVQObject.h"

#include <QHash>
#include <QString>

#include <cstdint>

namespace automation::dbus {

// The objects that hold state of a client's own (field objects with an unsaved edit, the views of
// that edit): each is served on a path of its own, "<root>/<class>/h<n>", that only the client it
// was handed to may call. The handles go when the client releases them, disconnects or leaves the
// bus; numbers are never used twice.
class DBusHandleTable {
public:
    // The most handles one client may hold: a client that never releases cannot grow the program
    // without bound.
    static constexpr int kMaxHandlesPerClient = 20000;

    explicit DBusHandleTable(int maxPerClient = kMaxHandlesPerClient) : m_maxPerClient(maxPerClient) {}

    // The path of a new handle on the object for the client; "/" for a null object. When the client
    // holds the most handles already, the path is empty (the call then answers E_OUTOFMEMORY).
    QString Add(const QString& client, AutoObjectPtr object);
    // The object of a handle path: S_OK; E_HANDLE when the path names no handle of this client
    // (another client's handle answers exactly as one that does not exist).
    HRESULT Find(const QString& path, const QString& client, AutoObjectPtr& object) const;
    // Frees one handle of the client; E_HANDLE as Find.
    HRESULT Release(const QString& path, const QString& client);
    // Frees every handle of the client.
    void DropClient(const QString& client);
    int Count(const QString& client) const { return m_perClient.value(client); }

    // True when the path has the form of a handle path; classId is then its class.
    static bool IsHandlePath(const QString& path, AutoClassId& classId);

private:
    struct Entry {
        QString client;
        AutoObjectPtr object;
    };
    QHash<QString, Entry> m_entries; // by path
    QHash<QString, int> m_perClient;
    std::uint64_t m_next = 1;
    int m_maxPerClient;
};

} // namespace automation::dbus

#pragma once

#include "automation/AutoResult.h"
#include "automation/dbus/DBusHandleTable.h"
#include "automation/objects/AutoVQObject.h"
#include "automation/server/AutomationObjectMap.h"

#include <QDBusVirtualObject>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

namespace automation {

class CAutoVQApplication;

namespace dbus {

class DBusServer;

// Answers every call below the object root: finds the object a path stands for, checks the
// arguments against the method's signature, runs the method of the object model and replies
// with its values or with a named error. Row objects are made for the call from the path's id
// and hold nothing between calls.
class DBusObjectTree : public QDBusVirtualObject {
public:
    DBusObjectTree(CAutoVQApplication& application, DBusServer& server);
    ~DBusObjectTree() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The signals of the application's interface (introspection data).
    static QString ApplicationSignals();
    // Frees the handles of a client that disconnected or left the bus.
    void DropClient(const QString& client) { m_handles.DropClient(client); }
    const DBusHandleTable& Handles() const { return m_handles; }

    // The largest reply sent, in marshalled bytes; a larger one answers a limits error. Below
    // the protocol's own limits (an array of 64 MiB, a message of 128 MiB).
    static constexpr qint64 kDefaultReplyLimit = 64LL * 1024 * 1024;
    void SetReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
    // What the values take on the bus (close from above: alignment counted in full).
    static qint64 MarshalledSize(const QVariantList& values);

private:
    struct Call {
        const QDBusMessage& message;
        long id;
        QVariant Arg(int index) const;
        // The object a handle path, or the path of a stored field, stands for (null for the row
        // objects, which the methods make from id).
        AutoObjectPtr object;
    };
    struct Outcome {
        HRESULT result = S_OK;
        QVariantList values;
    };
    struct Method {
        QString name;
        QString in;  // D-Bus signature of the arguments
        QString out; // D-Bus signature of the results
        QStringList argNames;
        std::function<Outcome(const Call&)> run;
    };

    void Add(AutoClassId classId, Method method);
    void BuildApplication();
    void BuildConstants();
    void BuildRowObjects();
    // The field objects, their views and the methods of series and groups that hand them out.
    void BuildFieldObjects();
    // The path a returned object is handed out on: a new handle of the caller; "/" for none.
    QString Hand(const Call& call, AutoObjectPtr object);
    // The object an object-path argument names: a handle of the caller, a stored field or a row
    // object; E_HANDLE for a handle that is not the caller's, E_INVALIDARG for any other path.
    HRESULT Resolve(const Call& call, int index, AutoObjectPtr& object) const;
    // The object for a call on a handle path or on a stored field's path.
    HRESULT ObjectFor(const QString& path, const QString& client, AutoObjectPtr& object) const;
    // The bars and values of data series and groups (DBusSeriesValues.cpp).
    void BuildSeriesValues();
    // The signal analysis with its bars and trades, and genetic settings (DBusAnalysisMethods.cpp).
    void BuildAnalysisObjects();
    // The prediction field, its input and output views and its analysis (DBusPredictionMethods.cpp).
    void BuildPredictionObjects();
    // The quantiset application and its data entries (DBusSolutionMethods.cpp).
    void BuildSolutionObjects();

    CAutoVQApplication& m_application;
    DBusServer& m_server;
    QHash<int, QVector<Method>> m_methods; // by class id
    DBusHandleTable m_handles;
    qint64 m_replyLimit = kDefaultReplyLimit;
    // Set when a call could not hand out an object because its client holds too many handles.
    bool m_handsRefused = false;
};

} // namespace dbus
} // namespace automation

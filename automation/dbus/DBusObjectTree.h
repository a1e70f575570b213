#pragma once

#include "automation/AutoResult.h"
#include "automation/dbus/DBusHandleTable.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/dbus/DBusValue.h"
#include "automation/objects/AutoVQObject.h"
#include "automation/server/AutomationObjectMap.h"

#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace automation {

class AutomationHost;
class CAutoVQApplication;

namespace dbus {

class DBusServer;

// Answers every call below the object root: finds the object a path stands for, checks the
// arguments against the method's signature, runs the method of the object model and replies
// with its values or with a named error. Row objects are made for the call from the path's id
// and hold nothing between calls. An object describes itself by its class's interface file, and
// the methods registered here are checked against those files when the tree is made.
class DBusObjectTree : public QDBusVirtualObject {
public:
    DBusObjectTree(CAutoVQApplication& application, DBusServer& server);
    ~DBusObjectTree() override;

    // What a method does, declared where it is registered: whether a call is served while the
    // thread that serves the bus waits (the user's question before the user's own write) is
    // decided by it, never by the method's name.
    enum class MethodKind {
        kReads,    // reads the portfolio or the program (an export writes only the client's own file)
        kHands,    // makes or lets go of what the caller holds: its handles (objects held in memory for
                   // it) and its place among the clients
        kEdits,    // changes an object the caller holds in memory (an unsaved edit), not what is stored
        kControls, // steers the running program (processing, streaming, events) without writing what
                   // is stored
        kWrites,   // writes the portfolio or the function database, or makes the program do so
    };
    // One method of a class as it was registered.
    struct RegisteredMethod {
        AutoClassId classId;
        QString name;
        QString in; // D-Bus signature of the arguments
        MethodKind kind;
    };
    QVector<RegisteredMethod> Registered() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Where the served methods and the interface files disagree (a method missing on either side, a
    // signature or an argument name that differs), one line each; empty when they agree.
    const QStringList& InterfaceFaults() const { return m_interfaceFaults; }
    // Frees the handles of a client that disconnected or left the bus.
    void DropClient(const QString& client) { m_handles.DropClient(client); }
    const DBusHandleTable& Handles() const { return m_handles; }

    // The largest reply sent, in marshalled bytes; a larger one answers a limits error. Below
    // the protocol's own limits (an array of 64 MiB, a message of 128 MiB).
    static constexpr qint64 kDefaultReplyLimit = 64LL * 1024 * 1024;
    void SetReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
    // The event raisers of the application are served only when allowed (off at first).
    void SetClientEventsAllowed(bool allowed) { m_clientEventsAllowed = allowed; }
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
        Outcome() = default;
        Outcome(HRESULT code, QVariantList answer, QString text = {}, QString name = {})
            : result(code), values(std::move(answer)), detail(std::move(text)), errorName(std::move(name))
        {
        }
        HRESULT result = S_OK;
        QVariantList values;
        // What the error message says after the code; empty: the code's own description.
        QString detail;
        // The error's name; empty: the code's own.
        QString errorName;
    };
    // The error of an answer too large for the bus.
    static Outcome LimitsExceeded();
    struct Method {
        QString name;
        QString in;  // D-Bus signature of the arguments
        QString out; // D-Bus signature of the results
        QStringList argNames;
        std::function<Outcome(const Call&)> run;
        MethodKind kind = MethodKind::kWrites; // set by Add from its declaration
    };

    // Registers a method of the class with what it does; a kind that is none of the declared ones
    // is a fault of the tree (InterfaceFaults), and the method is not served.
    void Add(AutoClassId classId, MethodKind kind, Method method);
    // What makes a row object for a call from the path's id, as a parent binds a new child.
    template <typename Row, HRESULT (Row::*Bind)(long)> static auto RowMaker(AutomationHost& host)
    {
        return [&host](long id) {
            Row object(host);
            (object.*Bind)(id);
            return object;
        };
    }
    template <typename Object> using ObjectRun = std::function<Outcome(const Call&, Object&)>;
    // The methods of one object type on some classes: each run gets the call's object (a handle's
    // or a stored field's) as that type, and the call answers E_OBJECT_REQUIRED when it is none.
    // Getters read and hand out; what the setters do is the object type's (setters): a row object
    // writes its row at once, a handle changes the edit it holds until it is saved.
    template <typename Object> class Methods {
    public:
        // How a run gets its object when it is not the call's (a row object made from the path's id).
        using Source = std::function<Outcome(const Call&, const ObjectRun<Object>&)>;
        Methods(DBusObjectTree& tree, std::vector<AutoClassId> classes, MethodKind setters, Source source = {})
            : m_tree(tree), m_classes(std::move(classes)), m_setters(setters), m_source(std::move(source))
        {
        }
        void operator()(const QString& name, MethodKind kind, const QString& in, const QString& out,
                        const QStringList& args, const ObjectRun<Object>& run) const
        {
            for (const AutoClassId classId : m_classes)
                if (m_source)
                    m_tree.Add(classId, kind, {name, in, out, args, [source = m_source, run](const Call& call) {
                                                   return source(call, run);
                                               }});
                else
                    m_tree.Add(classId, kind, {name, in, out, args, [run](const Call& call) {
                                                   auto object = std::dynamic_pointer_cast<Object>(call.object);
                                                   return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                                               }});
        }
        // A getter that answers one value and a setter that takes one, `value` naming it on the bus;
        // its D-Bus type is the value's.
        template <typename Getter> void Get(const QString& name, const char* value, Getter getter) const
        {
            using Value = typename GetterValue<Getter>::Type;
            (*this)(name, MethodKind::kReads, "", DBusValue<Value>::kType, {value},
                    [getter](const Call&, Object& object) {
                        Value read{};
                        const HRESULT result = (object.*getter)(read);
                        return Outcome{result, {DBusValue<Value>::To(read)}};
                    });
        }
        template <typename Setter> void Set(const QString& name, const char* value, Setter setter) const
        {
            using Value = typename SetterValue<Setter>::Type;
            (*this)(name, m_setters, DBusValue<Value>::kType, "", {value}, [setter](const Call& call, Object& object) {
                return Outcome{(object.*setter)(DBusValue<Value>::From(call.Arg(0))), {}};
            });
        }
        // "Get<name>" and "Set<name>".
        template <typename Getter, typename Setter>
        void GetSet(const QString& name, const char* value, Getter getter, Setter setter) const
        {
            Get(QStringLiteral("Get") + name, value, getter);
            Set(QStringLiteral("Set") + name, value, setter);
        }
        // A getter of an object handed out as a handle of the caller.
        template <typename Getter> void Hands(const QString& name, const char* value, Getter getter) const
        {
            DBusObjectTree& tree = m_tree;
            (*this)(name, MethodKind::kHands, "", "o", {value}, [&tree, getter](const Call& call, Object& object) {
                typename GetterValue<Getter>::Type result;
                const HRESULT status = (object.*getter)(result);
                return Outcome{status, {QVariant::fromValue(QDBusObjectPath(tree.Hand(call, result)))}};
            });
        }
        // A getter of a row object (a series, a group, a trading style): its path, not a handle.
        template <typename Getter> void GetsRow(const QString& name, const char* value, Getter getter) const
        {
            (*this)(name, MethodKind::kReads, "", "o", {value}, [getter](const Call&, Object& object) {
                typename GetterValue<Getter>::Type row;
                const HRESULT result = (object.*getter)(row);
                return Outcome{result, {QVariant::fromValue(QDBusObjectPath(ObjectPath(row.get())))}};
            });
        }
        // A getter of a collection handed out as the caller's handles on its items.
        template <typename Getter> void HandsAll(const QString& name, const char* value, Getter getter) const
        {
            DBusObjectTree& tree = m_tree;
            (*this)(name, MethodKind::kHands, "", "ao", {value}, [&tree, getter](const Call& call, Object& object) {
                typename GetterValue<Getter>::Type collection;
                const HRESULT status = (object.*getter)(collection);
                return Outcome{status, {tree.HandAll(call, collection.get())}};
            });
        }
        // A method that takes an object the argument's path names and hands out another (args: the
        // argument's and the result's names).
        template <typename Result, typename Owner>
        void Takes(const QString& name, MethodKind kind, const QStringList& args,
                   HRESULT (Owner::*method)(const CAutoVQObject*, std::shared_ptr<Result>&)) const
        {
            DBusObjectTree& tree = m_tree;
            (*this)(name, kind, "o", "o", args, [&tree, method](const Call& call, Object& object) {
                AutoObjectPtr argument;
                const HRESULT resolved = tree.Resolve(call, 0, argument);
                if (Failed(resolved))
                    return Outcome{resolved, {}};
                std::shared_ptr<Result> result;
                const HRESULT status = (object.*method)(argument.get(), result);
                return Outcome{status, {QVariant::fromValue(QDBusObjectPath(tree.Hand(call, result)))}};
            });
        }
        // A setter of an object that the argument's path names (see Resolve).
        template <typename Owner>
        void SetsObject(const QString& name, const char* value, HRESULT (Owner::*setter)(const CAutoVQObject*)) const
        {
            const DBusObjectTree& tree = m_tree;
            (*this)(name, m_setters, "o", "", {value}, [&tree, setter](const Call& call, Object& object) {
                AutoObjectPtr argument;
                const HRESULT resolved = tree.Resolve(call, 0, argument);
                if (Failed(resolved))
                    return Outcome{resolved, {}};
                return Outcome{(object.*setter)(argument.get()), {}};
            });
        }
        // A method without arguments or results.
        template <typename Owner> void Action(const QString& name, MethodKind kind, HRESULT (Owner::*action)()) const
        {
            (*this)(name, kind, "", "", {}, [action](const Call&, Object& object) {
                return Outcome{(object.*action)(), {}};
            });
        }

    private:
        DBusObjectTree& m_tree;
        std::vector<AutoClassId> m_classes;
        MethodKind m_setters;
        Source m_source;
    };
    // Runs the method with its object marked as served.
    Outcome Serve(const Method& method, const Call& call);
    void BuildApplication();
    void BuildConstants();
    void BuildRowObjects();
    // The field objects, their views and the methods of series and groups that hand them out.
    void BuildFieldObjects();
    // The path a returned object is handed out on: a new handle of the caller; "/" for none.
    QString Hand(const Call& call, AutoObjectPtr object);
    // The paths of a collection's items as new handles of the caller (none for no collection).
    template <typename Collection> QVariant HandAll(const Call& call, const Collection* collection)
    {
        QList<QDBusObjectPath> paths;
        if (collection)
            for (const auto& item : collection->Items())
                paths.append(QDBusObjectPath(Hand(call, item)));
        return QVariant::fromValue(paths);
    }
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
    bool m_clientEventsAllowed = false;
    // Whether the method is on the bus now: the application's event raisers send their event to
    // every client, and only the user's settings let clients do that.
    bool Offered(AutoClassId classId, const QString& method) const
    {
        return m_clientEventsAllowed || classId != AutoClassId::kApplication ||
               !method.startsWith(QLatin1String("Raise"));
    }
    QStringList CheckInterfaces() const;
    QStringList m_interfaceFaults;
    // Methods refused at registration (a kind that is none of the declared ones).
    QStringList m_registrationFaults;
    // Set when a call could not hand out an object because its client holds too many handles.
    bool m_handsRefused = false;
    // The paths and objects of the calls in progress. A call that waits in a nested event loop (the
    // user's answer to a question) lets the bus deliver further calls; one on an object that is
    // still being served is refused as busy, so that no call changes an object under another.
    QVector<QString> m_servingPaths;
    QVector<const CAutoVQObject*> m_servingObjects;
};

} // namespace dbus
} // namespace automation

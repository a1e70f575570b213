#pragma once

#include "automation/server/AutomationObjectMap.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace automation::dbus {

// One argument of a method or a signal; a signal's arguments are all out.
struct DBusArgument {
    QString name;
    QString type;
    bool out = false;
};

// A method or a signal with its arguments in their order.
struct DBusMember {
    QString name;
    QVector<DBusArgument> arguments;

    // The D-Bus signature of the in (or out) arguments.
    QString Signature(bool out) const;
    // The names of the in arguments followed by those of the out arguments.
    QStringList ArgumentNames() const;
};

// One interface as its file in interfaces/ describes it (the introspection format, with methods,
// their arguments and signals): the server serves and describes what the files say, so that a
// client reads the interface from the installed file and a change of it is a visible diff.
class DBusInterface {
public:
    // The interface of the file's text; false with the reason for text that is not one
    // interface of methods and signals.
    static bool Parse(const QString& xml, DBusInterface& interface, QString& error);
    // The interface of a class from the files built into the program; null for a class with none.
    static const DBusInterface* OfClass(AutoClassId classId);
    // The built-in file's text of a class; empty for none.
    static QString FileText(AutoClassId classId);

    const QString& Name() const { return m_name; }
    const QVector<DBusMember>& Methods() const { return m_methods; }
    const QVector<DBusMember>& Signals() const { return m_signals; }
    const DBusMember* Method(const QString& name) const;
    const DBusMember* Signal(const QString& name) const;

    // The interface element as the introspection of an object answers it, with the methods that
    // offered(name) lets through.
    template <typename Offered> QString Introspection(Offered offered) const
    {
        QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(m_name);
        for (const DBusMember& method : m_methods)
            if (offered(method.name))
                xml += MethodXml(method);
        for (const DBusMember& signal : m_signals)
            xml += SignalXml(signal);
        return xml + QStringLiteral("  </interface>\n");
    }

private:
    static QString MethodXml(const DBusMember& method);
    static QString SignalXml(const DBusMember& signal);

    QString m_name;
    QVector<DBusMember> m_methods;
    QVector<DBusMember> m_signals;
};

} // namespace automation::dbus

/*
 * Turns the interface descriptions built into the program into tables of methods and signals, and
 * writes them back as introspection text. OfClass is the way in: on its first call it looks up the
 * text for the classes of the object map with FileText, runs Parse over what it finds and keeps
 * the results for the rest of the run. MethodXml and SignalXml go the other way, one member at a
 * time, for the Introspection template.
 */
#include "automation/dbus/DBusInterface.h"

#include "automation/dbus/DBusInterfaceFiles.h"

#include <QHash>
#include <QXmlStreamReader>

namespace automation::dbus {

QString DBusMember::Signature(bool out) const
{
    QString signature;
    // Types are joined in order with no separator, so in arguments of types s and i give "si", and
    // no arguments give an empty string.
    for (const DBusArgument& argument : arguments)
        if (argument.out == out)
            signature += argument.type;
    return signature;
}

QStringList DBusMember::ArgumentNames() const
{
    QStringList names;
    // The first pass takes the in arguments and the second the out ones: with a (in), b (out), c
    // (in) the names come as a, c, b.
    for (const bool out : {false, true})
        for (const DBusArgument& argument : arguments)
            if (argument.out == out)
                names.append(argument.name);
    return names;
}

bool DBusInterface::Parse(const QString& xml, DBusInterface& interface, QString& error)
{
    interface = DBusInterface();
    QXmlStreamReader reader(xml);
    // Points into the vector last appended to, so it holds only until the next append; the end of
    // the element resets it.
    DBusMember* member = nullptr;
    bool signal = false;
    int interfaces = 0;
    // A non-empty error ends the loop, so the caller has to pass error in empty or nothing is
    // read.
    while (!reader.atEnd() && error.isEmpty()) {
        reader.readNext();
        if (reader.isEndElement() &&
            (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("signal")))
            member = nullptr;
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name = attributes.value(QLatin1String("name")).toString();
        if (reader.name() == QLatin1String("node"))
            continue;
        if (reader.name() == QLatin1String("interface")) {
            interface.m_name = name;
            if (++interfaces > 1)
                error = QStringLiteral("more than one interface");
        } else if (interfaces == 1 &&
                   (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("signal"))) {
            signal = reader.name() == QLatin1String("signal");
            QVector<DBusMember>& members = signal ? interface.m_signals : interface.m_methods;
            members.append(DBusMember{name, {}});
            member = &members.last();
        } else if (member && reader.name() == QLatin1String("arg")) {
            const QString direction = attributes.value(QLatin1String("direction")).toString();
            if (!signal && direction != QLatin1String("in") && direction != QLatin1String("out"))
                error = QStringLiteral("%1 has an argument without its direction").arg(member->name);
            // Arguments of a signal count as out whatever direction they state, since a signal
            // carries values from the server to its clients.
            member->arguments.append(DBusArgument{name, attributes.value(QLatin1String("type")).toString(),
                                                  signal || direction == QLatin1String("out")});
        } else
            error = QStringLiteral("unexpected element %1").arg(reader.name().toString());
    }
    // Malformed or truncated text ends the loop through atEnd and shows up here; a reason found
    // earlier is kept.
    if (error.isEmpty() && reader.hasError())
        error = reader.errorString();
    if (error.isEmpty() && interface.m_name.isEmpty())
        error = QStringLiteral("no interface");
    return error.isEmpty();
}

QString DBusInterface::FileText(AutoClassId classId)
{
    const QString fileName = QString::fromStdString(InterfaceName(classId)) + QStringLiteral(".xml");
    for (std::size_t i = 0; i < kDBusInterfaceFileCount; ++i)
        if (fileName == QLatin1String(kDBusInterfaceFiles[i].fileName))
            return QString::fromUtf8(kDBusInterfaceFiles[i].text);
    return {};
}

const DBusInterface* DBusInterface::OfClass(AutoClassId classId)
{
    // Parsed once; a file that does not parse serves no interface (the tests hold every file).
    static const QHash<int, DBusInterface> interfaces = [] {
        QHash<int, DBusInterface> parsed;
        for (const AutoClassEntry& entry : ObjectMap()) {
            const QString text = FileText(entry.id);
            DBusInterface interface;
            QString error;
            if (!text.isEmpty() && Parse(text, interface, error))
                parsed.insert(static_cast<int>(entry.id), std::move(interface));
        }
        return parsed;
    }();
    // The static hash is constant once built, so a returned pointer stays valid for the rest of
    // the program's run.
    const auto found = interfaces.constFind(static_cast<int>(classId));
    return found == interfaces.constEnd() ? nullptr : &found.value();
}

const DBusMember* DBusInterface::Method(const QString& name) const
{
    // Names are compared case-sensitively and the first match is returned; the pointer lives no
    // longer than this interface.
    for (const DBusMember& method : m_methods)
        if (method.name == name)
            return &method;
    return nullptr;
}

const DBusMember* DBusInterface::Signal(const QString& name) const
{
    for (const DBusMember& signal : m_signals)
        if (signal.name == name)
            return &signal;
    return nullptr;
}

QString DBusInterface::MethodXml(const DBusMember& method)
{
    QString xml = QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
    for (const DBusArgument& argument : method.arguments)
        xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                   .arg(argument.name, argument.type, argument.out ? QStringLiteral("out") : QStringLiteral("in"));
    return xml + QStringLiteral("    </method>\n");
}

QString DBusInterface::SignalXml(const DBusMember& signal)
{
    QString xml = QStringLiteral("    <signal name=\"%1\">").arg(signal.name);
    for (const DBusArgument& argument : signal.arguments)
        xml += QStringLiteral("<arg name=\"%1\" type=\"%2\"/>").arg(argument.name, argument.type);
    return xml + QStringLiteral("</signal>\n");
}

} // namespace automation::dbus

/*
 * Converts between automation objects and their D-Bus paths, in both directions. Building and
 * parsing read each class's path segment from the same object map, so a renamed segment changes
 * both together. The overloads for an object pointer and a reference reduce to the class-and-id
 * form.
 */
#include "automation/dbus/DBusPaths.h"

#include "automation/AutoResult.h"
#include "automation/app/AutoEventSink.h"
#include "automation/objects/AutoVQObject.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include <QDBusObjectPath>
#include <QStringList>

namespace automation::dbus {

namespace {

constexpr const char* kDefaultForSignal = "DefaultForSignal";
constexpr const char* kCurrentForSignal = "CurrentForSignal";

QString Root()
{
    return QString::fromLatin1(kObjectRoot);
}

} // namespace

QString ApplicationPath()
{
    return Root() + "/Application";
}

// The order of the tests matters. The special trading style ids are matched before the id <= 0
// test, so they get their names even if their constants are not positive. For kApplication and
// kConstants the id is ignored.
QString ObjectPath(AutoClassId classId, long id)
{
    const QString segment = QString::fromLatin1(ClassEntry(classId).pathSegment);
    if (classId == AutoClassId::kApplication || classId == AutoClassId::kConstants)
        return Root() + "/" + segment;
    if (classId == AutoClassId::kTradingStyle && id == CAutoVQTradingStyle::kDefaultForSignal)
        return Root() + "/" + segment + "/" + kDefaultForSignal;
    if (classId == AutoClassId::kTradingStyle && id == CAutoVQTradingStyle::kCurrentForSignal)
        return Root() + "/" + segment + "/" + kCurrentForSignal;
    if (id <= 0)
        return QStringLiteral("/");
    return Root() + "/" + segment + "/" + QString::number(id);
}

QString ObjectPath(const CAutoVQObject* object)
{
    return object ? ObjectPath(object->ClassId(), object->BoundId()) : QStringLiteral("/");
}

QString ObjectPath(const AutoObjectRef& ref)
{
    return ref.IsNull() ? QStringLiteral("/") : ObjectPath(ref.classId, ref.id);
}

QVariant PathValue(const QString& path)
{
    // A bare QString would be sent as type "s", so the wrapper is what makes it an "o".
    return QVariant::fromValue(QDBusObjectPath(path));
}

QVariant PathValue(const AutoObjectRef& ref)
{
    return PathValue(ObjectPath(ref));
}

// classId and id may already be overwritten when this returns false, so use them only after true.
bool ParseObjectPath(const QString& path, AutoClassId& classId, long& id)
{
    if (!path.startsWith(Root() + "/"))
        return false;
    // The + 1 skips the slash after the root: "DataSeries/12" becomes the parts "DataSeries" and
    // "12".
    const QStringList parts = path.mid(Root().size() + 1).split('/');
    for (const AutoClassEntry& entry : ObjectMap()) {
        if (parts.front() != QLatin1String(entry.pathSegment))
            continue;
        classId = entry.id;
        id = 0;
        const bool single = entry.id == AutoClassId::kApplication || entry.id == AutoClassId::kConstants;
        if (single)
            return parts.size() == 1;
        if (parts.size() != 2)
            return false;
        if (entry.id == AutoClassId::kTradingStyle && parts[1] == QLatin1String(kDefaultForSignal)) {
            id = CAutoVQTradingStyle::kDefaultForSignal;
            return true;
        }
        if (entry.id == AutoClassId::kTradingStyle && parts[1] == QLatin1String(kCurrentForSignal)) {
            id = CAutoVQTradingStyle::kCurrentForSignal;
            return true;
        }
        bool number = false;
        const qlonglong value = parts[1].toLongLong(&number);
        // toLongLong also accepts "+12" and "012"; refusing them keeps one spelling per object.
        // The upper bound of 2147483647 lets the value fit a 32-bit long.
        if (!number || value <= 0 || value > 0x7FFFFFFF || parts[1].startsWith('+') || parts[1].startsWith('0'))
            return false;
        id = static_cast<long>(value);
        return true;
    }
    return false;
}

QString ErrorName(unsigned result)
{
    return QStringLiteral("com.brelwick.Orvanta.Error.") + QString::fromLatin1(ResultName(result));
}

} // namespace automation::dbus

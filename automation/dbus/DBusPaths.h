#pragma once

#include "automation/server/AutomationObjectMap.h"

#include <QString>
#include <QVariant>

namespace automation {

class CAutoVQObject;
struct AutoObjectRef;

namespace dbus {

// The object paths of the automation objects: "<root>/Application", "<root>/Constants", and
// "<root>/<class>/<id>" for the objects bound to a row ("/com/brelwick/Orvanta/DataSeries/12").
// The two trading styles that stand for no row are ".../TradingStyle/DefaultForSignal" and
// ".../TradingStyle/CurrentForSignal". "/" stands for no object.
QString ApplicationPath();
QString ObjectPath(AutoClassId classId, long id);
QString ObjectPath(const CAutoVQObject* object);
QString ObjectPath(const AutoObjectRef& ref);
// A path as the bus carries it (an "o" argument); the second is the path of the object or "/".
QVariant PathValue(const QString& path);
QVariant PathValue(const AutoObjectRef& ref);
// The class and id of a path below the root; false for any other path.
bool ParseObjectPath(const QString& path, AutoClassId& classId, long& id);
// "com.brelwick.Orvanta.Error.<Name>".
QString ErrorName(unsigned result);

} // namespace dbus
} // namespace automation

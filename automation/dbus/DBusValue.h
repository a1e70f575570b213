#pragma once

#include "automation/AutoResult.h"

#include <QString>
#include <QVariant>

#include <string>
#include <type_traits>

namespace automation::dbus {

// How a value of the object model goes on the bus and comes off it: its D-Bus type and the
// conversions. A long is a 32-bit "i" and a short an "n", as the object model's values are.
template <typename T> struct DBusValue;

template <> struct DBusValue<bool> {
    static constexpr const char* kType = "b";
    static QVariant To(bool value) { return value; }
    static bool From(const QVariant& value) { return value.toBool(); }
};
template <> struct DBusValue<short> {
    static constexpr const char* kType = "n";
    static QVariant To(short value) { return QVariant::fromValue(static_cast<qint16>(value)); }
    static short From(const QVariant& value) { return static_cast<short>(value.toInt()); }
};
template <> struct DBusValue<long> {
    static constexpr const char* kType = "i";
    static QVariant To(long value) { return QVariant::fromValue(static_cast<qint32>(value)); }
    static long From(const QVariant& value) { return value.toInt(); }
};
template <> struct DBusValue<double> {
    static constexpr const char* kType = "d";
    static QVariant To(double value) { return value; }
    static double From(const QVariant& value) { return value.toDouble(); }
};
template <> struct DBusValue<std::string> {
    static constexpr const char* kType = "s";
    static QVariant To(const std::string& value) { return QString::fromStdString(value); }
    static std::string From(const QVariant& value) { return value.toString().toStdString(); }
};

// The value a getter "HRESULT get_X(T&)" reads and a setter "HRESULT put_X(T)" (or const T&) writes.
template <typename Member> struct GetterValue;
template <typename Object, typename T> struct GetterValue<HRESULT (Object::*)(T&)> {
    using Type = T;
};
template <typename Object, typename T> struct GetterValue<HRESULT (Object::*)(T&) const> {
    using Type = T;
};
template <typename Member> struct SetterValue;
template <typename Object, typename T> struct SetterValue<HRESULT (Object::*)(T)> {
    using Type = std::decay_t<T>;
};

} // namespace automation::dbus

/*
 * Tests how DBusInterface::Parse turns D-Bus introspection XML into methods, signals and
 * arguments, and how Introspection writes them out again. Parse returns false and fills the error
 * text when it refuses a file. The first test follows one accepted file through lookup and output,
 * the second runs a table of refused ones.
 */
#include "automation/dbus/DBusInterface.h"

#include <gtest/gtest.h>

namespace automationtest {
namespace {

using automation::dbus::DBusInterface;

// A file is read member for member, with the in and out arguments in their order.
TEST(DBusInterfaceTest, AFileReadsAsItsMethodsArgumentsAndSignals)
{
    DBusInterface interface;
    QString error;
    // The text carries a DOCTYPE and an XML comment on purpose: neither may count as an unexpected
    // element.
    ASSERT_TRUE(DBusInterface::Parse(
        QStringLiteral(
            "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
            "<node><!-- a note for clients -->\n"
            "  <interface name=\"com.brelwick.Orvanta.Group\">\n"
            "    <method name=\"CreateSubgroup\">\n"
            "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
            "      <arg name=\"group\" type=\"o\" direction=\"out\"/>\n"
            "    </method>\n"
            "    <method name=\"Delete\"/>\n"
            "    <signal name=\"Changed\"><arg name=\"group\" type=\"o\"/><arg name=\"change\" type=\"i\"/></signal>\n"
            "  </interface>\n"
            "</node>\n"),
        interface, error))
        << error.toStdString();
    EXPECT_EQ(interface.Name(), "com.brelwick.Orvanta.Group");
    ASSERT_EQ(interface.Methods().size(), 2);
    const auto* create = interface.Method("CreateSubgroup");
    ASSERT_NE(create, nullptr);
    // Signature(false) joins the types of the in arguments and Signature(true) those of the out
    // arguments, so CreateSubgroup gives s and o.
    EXPECT_EQ(create->Signature(false), "s");
    EXPECT_EQ(create->Signature(true), "o");
    EXPECT_EQ(create->ArgumentNames(), QStringList({"name", "group"}));
    EXPECT_TRUE(interface.Method("Delete")->arguments.isEmpty());
    ASSERT_NE(interface.Signal("Changed"), nullptr);
    // Signal arguments have no direction here and count as out, so o and i join to oi.
    EXPECT_EQ(interface.Signal("Changed")->Signature(true), "oi");
    // Methods and signals are looked up apart: a signal's name finds no method.
    EXPECT_EQ(interface.Method("Changed"), nullptr);
    // The introspection leaves out what the server does not offer now.
    const QString xml = interface.Introspection([](const QString& method) { return method != "Delete"; });
    EXPECT_TRUE(xml.contains("<arg name=\"group\" type=\"o\" direction=\"out\"/>"));
    EXPECT_FALSE(xml.contains("Delete"));
    // The filter is asked about methods; the signal stays although the filter was not written with
    // it in mind.
    EXPECT_TRUE(xml.contains("<signal name=\"Changed\">"));
}

// A file the server could not serve as written is refused with the reason.
TEST(DBusInterfaceTest, AFileTheServerCannotServeAsWrittenIsRefused)
{
    const struct {
        const char* xml;
        const char* reason;
    } cases[] = {
        {"<node><interface name=\"a.B\"/><interface name=\"a.C\"/></node>", "more than one interface"},
        {"<node><interface name=\"a.B\"><property name=\"P\" type=\"s\" access=\"read\"/></interface></node>",
         "unexpected element property"},
        {"<node><interface name=\"a.B\"><method name=\"M\"><arg name=\"x\" type=\"s\"/></method></interface></node>",
         "M has an argument without its direction"},
        {"<node><interface name=\"a.B\"><method name=\"M\"></interface></node>", ""},
        {"<node/>", "no interface"},
    };
    for (const auto& refused : cases) {
        DBusInterface interface;
        QString error;
        EXPECT_FALSE(DBusInterface::Parse(QString::fromLatin1(refused.xml), interface, error)) << refused.xml;
        EXPECT_FALSE(error.isEmpty()) << refused.xml;
        // An empty reason marks the XML that is not well formed. Its message is only required to
        // be there, since the wording is not pinned by this table.
        if (*refused.reason) {
            EXPECT_EQ(error.toStdString(), refused.reason) << refused.xml;
        }
    }
}

} // namespace
} // namespace automationtest

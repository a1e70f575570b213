#include "PortfolioSnapshot.h"
#include "SeriesValuesFixture.h"

#include "automation/dbus/DBusServer.h"
#include "foundation/text/NumberText.h"
#include "import/ImportServices.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDeadlineTimer>

#include <cfloat>
#include <limits>

namespace automationtest {
namespace {

using namespace automation;

// The value operations of a data series as a client on its own bus connection meets them.
class SeriesValuesDBusTest : public SeriesValuesTest {
protected:
    void SetUp() override
    {
        SeriesValuesTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        m_server = std::make_unique<dbus::DBusServer>(m_application);
        ASSERT_TRUE(m_server->Start(QDBusConnection::sessionBus()));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("values-client")));
        ASSERT_TRUE(m_client->isConnected());
        m_path = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(m_id);
    }
    void TearDown() override
    {
        m_server.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("values-client"));
        SeriesValuesTest::TearDown();
    }
    // The server answers on this thread: the test spins the loop while the client waits.
    QDBusMessage Series(const QString& member, const QVariantList& arguments)
    {
        return CallOn(m_path, QStringLiteral("com.brelwick.Orvanta.DataSeries"), member, arguments);
    }
    QDBusMessage CallOn(const QString& path, const QString& interface, const QString& member,
                        const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), path, interface, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_client->asyncCall(message);
        QDeadlineTimer deadline(5000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    }

    std::unique_ptr<dbus::DBusServer> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    QString m_path;
};

TEST_F(SeriesValuesDBusTest, GetDataAnswersDatesAndRowsOfValues)
{
    const QDBusMessage reply = Series("GetData", {QStringList{"Close", "Volume"}, QVariant(0.0), QVariant(0.0)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), "adad");
    EXPECT_EQ(qdbus_cast<QList<double>>(reply.arguments().value(0)), (QList<double>{kDay1, kDay2, kDay3}));
    EXPECT_EQ(qdbus_cast<QList<double>>(reply.arguments().value(1)),
              (QList<double>{10.5, 1000, 11.5, DBL_MIN, 12.5, 3000}));
    // A name that is no field of the series is the client's mistake, answered as such.
    const QDBusMessage misspelt = Series("GetData", {QStringList{"Close", "Clsoe"}, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(misspelt.errorName(), "com.brelwick.Orvanta.Error.SubscriptOutOfRange");

    const QDBusMessage raw = Series("GetRawData", {QVariant(kDay1), QVariant(kDay1)});
    ASSERT_EQ(raw.type(), QDBusMessage::ReplyMessage) << raw.errorMessage().toStdString();
    EXPECT_EQ(raw.arguments().value(2).toStringList(), (QStringList{"Open", "High", "Low", "Close", "Volume"}));
}

TEST_F(SeriesValuesDBusTest, DatesThatAreNoDatesAndOversizedReadsAreRefusedBeforeAnyWork)
{
    const std::string before = PortfolioSnapshot(m_db);
    struct Case {
        double date;
        double close;
        std::string detail;
    };
    const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 1.0, "date: is not a finite number"},
                          {45003.0, std::numeric_limits<double>::infinity(), "close: is not a finite number"},
                          {3.0e6, 1.0, "date: " + foundation::FormatRoundTrip(3.0e6) + " is no valid date"},
                          {-7.0e5, 1.0, "date: " + foundation::FormatRoundTrip(-7.0e5) + " is no valid date"}};
    for (const Case& c : cases) {
        const QDBusMessage refused = Series("AddDateWithStockData", {c.date, 1.0, 2.0, 0.5, c.close, 10.0});
        EXPECT_EQ(refused.errorName(), "com.brelwick.Orvanta.Error.InvalidArgument") << c.date;
        EXPECT_EQ(refused.errorMessage().toStdString(), "0x80070057: " + c.detail);
    }
    EXPECT_EQ(PortfolioSnapshot(m_db), before) << "no bar, no stored range";

    // More names than a value table can have columns: refused before a single one is looked up.
    const QStringList many(200000, QStringLiteral("Close"));
    const QDBusMessage names = Series("GetData", {many, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(names.errorName(), "com.brelwick.Orvanta.Error.InvalidArgument");
    // An answer that could not cross the bus is refused before the values are read.
    m_server->SetReplyLimit(8 * 8);
    const QDBusMessage large = Series("GetData", {QStringList{"Close", "High"}, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(large.errorName(), "org.freedesktop.DBus.Error.LimitsExceeded");
    const QDBusMessage fits = Series("GetData", {QStringList{"Close"}, QVariant(kDay1), QVariant(kDay2)});
    EXPECT_EQ(fits.type(), QDBusMessage::ReplyMessage) << fits.errorMessage().toStdString();
}

// A refused argument is named with the reason, after the code the message starts with, on every
// kind of check: the date and value checks of the bar adders, the names and range of a read, a
// setter's range, the name rule, a series named as its own conversion and a file name.
TEST_F(SeriesValuesDBusTest, ARefusedArgumentIsNamedWithWhyItWasRefused)
{
    const std::string before = PortfolioSnapshot(m_db);
    const QVariant none(0.0);
    struct Case {
        const char* member;
        QVariantList arguments;
        std::string message;
    };
    const Case cases[] = {
        {"AddDateWithStockData", {0.0, 1.0, 2.0, 0.5, 1.5, 10.0}, "date: 0.0 names no date"},
        {"AddDateWithFuturesData", {0.0, 1.0, 2.0, 0.5, 1.5, 10.0, 3.0}, "date: 0.0 names no date"},
        {"AddDate", {0.0}, "date: 0.0 names no date"},
        {"SetRawFieldValue", {QString(), kDay1, 1.0}, "field: no field name is given"},
        {"SetRawFieldValue", {QStringLiteral("Close"), 0.0, 1.0}, "date: 0.0 names no date"},
        {"GetData",
         {QStringList{"Close"}, 3.0e6, none},
         "start: " + foundation::FormatRoundTrip(3.0e6) + " is no valid date (0.0 for the first bar)"},
        {"GetData",
         {QStringList{QString(300, 'x')}, none, none},
         "names: name 0 is longer than 255 characters, which no field has"},
        {"RemoveDateRange", {none, 3.0e6}, "end: is no valid date (0.0 for an open end)"},
        {"SetMarketType", {99}, "value: 99 is no market type (0 to 5)"},
        {"SetSymbol", {QString()}, "value: is empty"},
        {"SetName", {QStringLiteral("A|B")}, ""}, // the name rule's words, checked below
        {"SetForexConversionDataSeries",
         {QVariant::fromValue(QDBusObjectPath(m_path))},
         "series: a series cannot convert through itself"},
        {"ExportAllData", {QString(), none, none}, "file: no file name is given"},
        {"ExportAllData",
         {QStringLiteral("sub/values.txt"), none, none},
         "file: is a relative path; give a bare name (the work directory) or a full path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const QDBusMessage refused = Series(c.member, c.arguments);
        ASSERT_EQ(refused.errorName(), "com.brelwick.Orvanta.Error.InvalidArgument")
            << refused.errorMessage().toStdString();
        const std::string message = refused.errorMessage().toStdString();
        EXPECT_EQ(message.rfind("0x80070057: ", 0), 0u) << message;
        if (!c.message.empty()) {
            EXPECT_EQ(message, "0x80070057: " + c.message);
        } else { // the name rule's own words, without the advice the user's page adds
            EXPECT_EQ(message.rfind("0x80070057: value: ", 0), 0u) << message;
            EXPECT_NE(message.find("cannot contain"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        EXPECT_EQ(message.find("An argument was rejected."), std::string::npos) << message;
    }
    EXPECT_EQ(PortfolioSnapshot(m_db), before) << "a refused call writes nothing";
}

TEST_F(SeriesValuesDBusTest, AHostileClientGetsErrorsAndChangesNothing)
{
    // SQL in a name is a name: no field has it, so it is refused by name.
    const QDBusMessage injected =
        Series("GetData", {QStringList{"Close]; DROP TABLE [Fields]; --"}, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(injected.errorName(), "com.brelwick.Orvanta.Error.SubscriptOutOfRange");
    EXPECT_GT(Count("SELECT COUNT(*) FROM [Fields]"), 0);

    // The program's own files, also through a link, are refused; the database is unchanged.
    const std::string portfolio = (m_dir / "BWVQPort.mdb").string();
    const auto size = fs::file_size(portfolio);
    fs::create_symlink(portfolio, m_dir / "export.csv");
    for (const std::string& target : {portfolio, (m_dir / "export.csv").string(), std::string("BWVQPort.mdb-wal")}) {
        const QDBusMessage refused =
            Series("ExportAllData", {QString::fromStdString(target), QVariant(0.0), QVariant(0.0)});
        EXPECT_EQ(refused.errorName(), "com.brelwick.Orvanta.Error.InvalidArgument") << target;
    }
    EXPECT_EQ(fs::file_size(portfolio), size);

    // A reply larger than the bus carries is refused as such, not dropped.
    m_server->SetReplyLimit(64);
    const QDBusMessage large = Series("GetData", {QStringList{"Close", "High"}, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(large.errorName(), "org.freedesktop.DBus.Error.LimitsExceeded");
    EXPECT_TRUE(large.errorMessage().startsWith("0x8007000E")) << large.errorMessage().toStdString();

    const QDBusMessage wrongTypes = Series("GetData", {QStringLiteral("Close"), QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(wrongTypes.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
}

// Names a client reads by: an empty one is no field, one longer than any stored name is refused
// before the read, and one of the longest length is looked up as any other.
TEST_F(SeriesValuesDBusTest, EmptyAndOverlongNamesAreRefusedAsNoField)
{
    struct Case {
        QStringList names;
        const char* error;
    };
    const Case cases[] = {
        {{""}, "com.brelwick.Orvanta.Error.SubscriptOutOfRange"},
        {{"Close", ""}, "com.brelwick.Orvanta.Error.SubscriptOutOfRange"},
        {{QString(255, 'x')}, "com.brelwick.Orvanta.Error.SubscriptOutOfRange"},
        {{"Close", QString(256, 'x')}, "com.brelwick.Orvanta.Error.InvalidArgument"},
    };
    for (const Case& c : cases) {
        const QDBusMessage reply = Series("GetData", {c.names, QVariant(0.0), QVariant(0.0)});
        EXPECT_EQ(reply.errorName().toStdString(), c.error) << c.names.join(',').left(40).toStdString();
    }
    // Known names in any case, and unknown ones among many, are told apart.
    QStringList many;
    for (int i = 0; i < 1999; ++i)
        many << QStringLiteral("Unknown %1").arg(i);
    const QDBusMessage unknown = Series("GetData", {many, QVariant(0.0), QVariant(0.0)});
    EXPECT_EQ(unknown.errorName(), "com.brelwick.Orvanta.Error.SubscriptOutOfRange");
    const QDBusMessage known =
        Series("GetData", {QStringList{"close", "VOLUME", "Avg.5"}, QVariant(kDay1), QVariant(kDay1)});
    ASSERT_EQ(known.type(), QDBusMessage::ReplyMessage) << known.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<double>>(known.arguments().value(1)), (QList<double>{10.5, 1000, 1.5}));
}

// A series that an import is still writing is not found by name: the answer says that it waits,
// and once it is whole it is found.
TEST_F(SeriesValuesDBusTest, ASeriesBeingImportedIsFoundOnlyOnceWhole)
{
    const auto find = [&] {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBusName), QStringLiteral("/com/brelwick/Orvanta/Application"),
            QStringLiteral("com.brelwick.Orvanta.Application"), QStringLiteral("FindDataSeries"));
        message.setArguments({QStringLiteral("ACME")});
        QDBusPendingCall pending = m_client->asyncCall(message);
        QDeadlineTimer deadline(5000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    };
    import::BeginSeriesCreation(m_id);
    const QDBusMessage waiting = find();
    import::EndSeriesCreation(m_id);
    EXPECT_EQ(waiting.errorName(), "com.brelwick.Orvanta.Error.Pending");
    const QDBusMessage found = find();
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(found.arguments().value(0)).path(), m_path);
}

TEST_F(SeriesValuesDBusTest, BarsAddedOverTheBusReadBack)
{
    const QDBusMessage added = Series("AddDateWithStockData", {45010.0, 1.0, 2.0, 0.5, 1.5, 700.0});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QDBusMessage again = Series("AddDate", {45010.0});
    EXPECT_EQ(again.errorName(), "com.brelwick.Orvanta.Error.Fail");
    const QDBusMessage set = Series("SetRawFieldValue", {QStringLiteral("Close"), 45010.0, 1.25});
    ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    const QDBusMessage read = Series("GetData", {QStringList{"Close", "Volume"}, 45010.0, 45010.0});
    EXPECT_EQ(qdbus_cast<QList<double>>(read.arguments().value(1)), (QList<double>{1.25, 700.0}));
}

// The methods that pass the call's arguments straight to the object: each argument reaches it in
// its place, as the file, the names, the range or the settings it stands for.
TEST_F(SeriesValuesDBusTest, EachArgumentOfAPassedOnCallReachesTheObjectInItsPlace)
{
    // The series' stored span, which an export's range is cut to.
    m_db.UpdateSeriesDateRange(m_id, 0);
    const QDBusMessage named = Series("ExportData", {QString::fromStdString((m_dir / "named.csv").string()),
                                                     QStringList{"", "Close"}, QVariant(kDay2), QVariant(kDay2)});
    ASSERT_EQ(named.type(), QDBusMessage::ReplyMessage) << named.errorMessage().toStdString();
    const std::string text = ReadFile(m_dir / "named.csv");
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"Ticker\",\"Close\"\r") << text;
    EXPECT_NE(text.find("11.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("10.5"), std::string::npos) << "only the range: " << text;
    EXPECT_EQ(text.find("12.5"), std::string::npos) << "only the range: " << text;

    const QDBusMessage raw = Series("ExportRawData", {QStringLiteral("raw.csv"), QVariant(kDay3), QVariant(kDay3)});
    ASSERT_EQ(raw.type(), QDBusMessage::ReplyMessage) << raw.errorMessage().toStdString();
    EXPECT_NE(ReadFile(m_dir / "raw.csv").find("3000"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir / "raw.csv").find("1000"), std::string::npos) << "only the range";

    const long group = AddGroup("Stocks");
    AddMember(m_id, group);
    const QString groupPath = QStringLiteral("/com/brelwick/Orvanta/Group/%1").arg(group);
    const QString groupInterface = QStringLiteral("com.brelwick.Orvanta.Group");
    const QDBusMessage all =
        CallOn(groupPath, groupInterface, "ExportAllData", {QStringLiteral("group.csv"), QVariant(0.0), QVariant(0.0)});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    EXPECT_NE(ReadFile(m_dir / "group.csv").find("ACME"), std::string::npos);

    const QDBusMessage source = CallOn(groupPath, groupInterface, "ImportFromDataSource",
                                       {3, QStringList{"IBM"}, 0, 5, QVariant(0.0), QVariant(0.0)});
    ASSERT_EQ(source.type(), QDBusMessage::ReplyMessage) << source.errorMessage().toStdString();
    ASSERT_FALSE(m_host.m_imports.empty());
    EXPECT_EQ(m_host.m_imports.back(), "source " + std::to_string(group) + " 3 IBM 65541");
    const QDBusMessage update = CallOn(groupPath, groupInterface, "UpdateData", {true, 7});
    ASSERT_EQ(update.type(), QDBusMessage::ReplyMessage) << update.errorMessage().toStdString();
    EXPECT_EQ(m_host.m_imports.back(), "update " + std::to_string(group) + " 1 7");
}

} // namespace
} // namespace automationtest

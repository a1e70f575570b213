// The automation server on the session bus against its peers in the same run. The server lives
// on a thread of its own, as in the program it answers between the frame's events; the client
// calls from the benchmark's thread and waits for each reply.
//  - A version call (Application.GetVersion) against a bare QtDBus echo object served on the same
//    connection and thread: what the object tree adds to one round trip. Target: at most 1.3x.
//  - GetData of 5,550 bars (a daily series of 22 years) and of 100,000 bars x 5 fields over the bus
//    against the same GetData of the object model called in process on a connection of its own.
//    Target: at most 2x.
//  - A second client's version call while a first client reads 2,000 unknown names, against the
//    same call with the first client quiet. Target: at most 20x.
// The benchmark starts itself under dbus-run-session when no session bus is there.

#include "BenchPortfolio.h"
#include "automation/AutomationHost.h"
#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusServer.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/server/AutomationObjectMap.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "fieldmodel/FieldModelServices.h"
#include "platform/SqliteConnection.h"
#include "tests/support/RecordingProcessingSwitch.h"
#include "tests/support/RecordingWorkDirectoryFolder.h"
#include "tests/support/RecordingWorkDirectoryGate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bars of the two series: a long daily history, and a very long one.
constexpr int kShortRows = 5550;
constexpr int kRows = 100000;
constexpr double kFirstDay = 36526.0;
const char* const kColumns[] = {"Open", "High", "Low", "Close", "Volume"};
// Other series of the portfolio and the fields of each.
constexpr int kOtherSeries = 100;
constexpr int kOtherFields = 40;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One portfolio connection lent to every acquisition of its thread.
class OneDatabase : public fieldmodel::DatabaseAccess {
public:
    explicit OneDatabase(CUDBDatabase& db) : m_db(db) {}
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return &m_db; }
    CMDBDatabase* AcquireFunctions(const std::string&) override { return nullptr; }
    void Release(const std::string&, CKDBDatabase*) override {}

private:
    CUDBDatabase& m_db;
};

// A program without task manager: processing reads as stopped and cannot be switched.
class BenchHost : public automation::AutomationHost,
                  public testsupport::RecordingProcessingSwitch,
                  public testsupport::RecordingWorkDirectoryGate,
                  public testsupport::RecordingWorkDirectoryFolder {
public:
    BenchHost(CUDBDatabase& db, std::string folder) : m_access(db)
    {
        workDirectory = std::move(folder);
        stopped = true;
        canStop = false;
        canRestart = false;
    }
    fieldmodel::DatabaseAccess* Databases() override { return &m_access; }
    void AddMessage(int, const std::string&, int, int) override {}

private:
    OneDatabase m_access;
};

// The peer: answers every call with its own arguments, nothing else.
class Echo : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(message.createReply(message.arguments()));
        return true;
    }
};

// A portfolio of two daily series, of kShortRows and kRows bars, with five raw data fields each.
struct Portfolio {
    bench::TempDir dir{"orvanta-automation"};
    std::string path;
    bench::GrantingServices services;
    long id = 0;
    long shortId = 0;
    Portfolio()
    {
        foundation::InstallAppServices(&services);
        path = (dir.Path() / "BWVQPort.mdb").string();
        bench::PortfolioFile db;
        db.CreateFile(path);
        bench::CreateTables<CUDBDataTable, CUDBFieldsTable>(db);
        id = AddSeries(db, "ACME", kRows);
        shortId = AddSeries(db, "SHORT", kShortRows);
        // The rest of a working portfolio: other series with fields of their own, which every
        // look-up of a name in the fields table passes over.
        sqlite3_exec(db.Connection()->Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int s = 0; s < kOtherSeries; ++s) {
            const long other = bench::AddDailySeries(db, ("OTHER" + std::to_string(s)).c_str());
            for (int f = 0; f < kOtherFields; ++f)
                bench::AddField(db, {.series = other, .name = "Field " + std::to_string(f), .origin = kOriginFunction});
        }
        sqlite3_exec(db.Connection()->Handle(), "COMMIT", nullptr, nullptr, nullptr);
        db.Close();
    }
    static long AddSeries(bench::PortfolioFile& db, const char* ticker, int rows)
    {
        const long id = bench::AddDailySeries(db, ticker);
        CUDBSeriesTable table(&db, id, 0);
        table.OpenOrCreate(true, 0);
        for (const char* column : kColumns) {
            table.AddFieldColumn(column, kFieldTypeValue);
            bench::AddField(db, {.series = id, .name = column, .origin = kOriginRawData});
        }
        table.Close();
        bench::InsertBars(
            db.Connection()->Handle(), CUDBSeriesTable::TableNameFor(id, 0),
            std::vector<std::string>(std::begin(kColumns), std::end(kColumns)), rows,
            [](int row) { return kFirstDay + row; }, [](int row, int c) { return 100.0 + row * 0.01 + c; });
        return id;
    }
};

// The server side, made and used on its own thread.
struct Server {
    bench::PortfolioFile db;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<automation::CAutoVQApplication> application;
    std::unique_ptr<automation::dbus::DBusServer> server;
    std::unique_ptr<Echo> echo;
};

struct Fixture {
    Portfolio portfolio;
    QThread thread;
    std::unique_ptr<Server> server = std::make_unique<Server>();
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client");
    // The in-process side.
    bench::PortfolioFile db;
    std::unique_ptr<BenchHost> host;

    Fixture()
    {
        thread.start();
        QObject context;
        context.moveToThread(&thread);
        bool started = false;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                Server& s = *server;
                s.db.OpenFile(portfolio.path);
                s.host = std::make_unique<BenchHost>(s.db, portfolio.dir.Path().string() + "/");
                s.application = std::make_unique<automation::CAutoVQApplication>(*s.host);
                s.server = std::make_unique<automation::dbus::DBusServer>(*s.application);
                s.echo = std::make_unique<Echo>();
                started = s.server->Start(QDBusConnection::sessionBus()) &&
                          QDBusConnection::sessionBus().registerVirtualObject("/bench/echo", s.echo.get());
                context.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        if (!started || !client.isConnected())
            std::abort();
        db.OpenFile(portfolio.path);
        host = std::make_unique<BenchHost>(db, portfolio.dir.Path().string() + "/");
    }
    ~Fixture()
    {
        QObject context;
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &context,
            [&] {
                server.reset();
                context.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        db.Close();
    }
    QDBusMessage Call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(automation::kBusName, path, interface, member);
        message.setArguments(arguments);
        return client.call(message, QDBus::Block, 60000);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_VersionCallVsEcho(benchmark::State& state)
{
    Fixture& f = Shared();
    constexpr int kCalls = 2000;
    constexpr int kBlock = 100;
    const QString app = "/com/brelwick/Orvanta/Application";
    double version = 0.0;
    double echo = 0.0;
    int runs = 0;
    for (auto _ : state) {
        // Alternating blocks, so that neither side meets a quieter stretch of the shared machine.
        for (int block = 0; block < kCalls / kBlock; ++block) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBlock; ++i)
                if (f.Call("/bench/echo", "bench.Echo", "Echo", {4.0}).type() != QDBusMessage::ReplyMessage)
                    std::abort();
            echo += Seconds(start);
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBlock; ++i)
                if (f.Call(app, "com.brelwick.Orvanta.Application", "GetVersion").type() != QDBusMessage::ReplyMessage)
                    std::abort();
            version += Seconds(start);
        }
        ++runs;
    }
    state.counters["echo_us"] = benchmark::Counter(echo * 1e6 / (runs * kCalls));
    state.counters["version_us"] = benchmark::Counter(version * 1e6 / (runs * kCalls));
    state.counters["ratio"] = benchmark::Counter(version / echo);
}

void BM_GetDataVsInProcess(benchmark::State& state)
{
    Fixture& f = Shared();
    const int rows = static_cast<int>(state.range(0));
    const long id = rows == kRows ? f.portfolio.id : f.portfolio.shortId;
    const QString path = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(id);
    const QStringList names = {"Open", "High", "Low", "Close", "Volume"};
    const std::vector<std::string> plain = {"Open", "High", "Low", "Close", "Volume"};
    double bus = 0.0;
    double local = 0.0;
    double carried = 0.0;
    int runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        automation::CAutoVQDataSeries series(*f.host);
        series.SetID(id);
        automation::SeriesValues values;
        if (series.GetData(plain, 0.0, 0.0, values) != automation::S_OK ||
            values.dates.size() != static_cast<std::size_t>(rows) ||
            values.values[static_cast<std::size_t>(rows) * 5 - 1] != 100.0 + (rows - 1) * 0.01 + 4)
            std::abort();
        local += Seconds(start);
        start = std::chrono::steady_clock::now();
        const QDBusMessage reply =
            f.Call(path, "com.brelwick.Orvanta.DataSeries", "GetData", {names, QVariant(0.0), QVariant(0.0)});
        if (reply.type() != QDBusMessage::ReplyMessage)
            std::abort();
        const auto received = qdbus_cast<QList<double>>(reply.arguments().value(1));
        if (received.size() != rows * 5)
            std::abort();
        bus += Seconds(start);
        // What the bus itself costs: the same two arrays there and back through the echo, read
        // as the client reads them.
        start = std::chrono::steady_clock::now();
        const QDBusMessage echoed = f.Call("/bench/echo", "bench.Echo", "Echo", reply.arguments());
        if (qdbus_cast<QList<double>>(echoed.arguments().value(1)).size() != rows * 5)
            std::abort();
        carried += Seconds(start);
        ++runs;
    }
    state.counters["in_process_ms"] = benchmark::Counter(local * 1000 / runs);
    state.counters["bus_ms"] = benchmark::Counter(bus * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(bus / local);
    // The echo carries the answer both ways, the call only back: half of it is the least the
    // bus adds to the read.
    state.counters["echo_ms"] = benchmark::Counter(carried * 1000 / runs);
}

// A second client's version call while a first client reads 2,000 distinct names that are no
// field (the most one read takes), against the same call with the first client quiet: how long a
// read of many names holds the server's loop from the other clients. No call may hold it for more
// than 100 ms. Target: at most 20x (a few ms); looked up one name at a time, the read held the
// loop about 200 ms here, in a portfolio of 4,000 fields.
void BM_SecondClientDuringManyNames(benchmark::State& state)
{
    Fixture& f = Shared();
    static QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-other");
    const QString app = "/com/brelwick/Orvanta/Application";
    const QString path = QStringLiteral("/com/brelwick/Orvanta/DataSeries/%1").arg(f.portfolio.shortId);
    QStringList unknown;
    for (int i = 0; i < 2000; ++i)
        unknown << QStringLiteral("No Such Field %1").arg(i);
    const auto version = [&] {
        QDBusMessage message =
            QDBusMessage::createMethodCall(automation::kBusName, app, "com.brelwick.Orvanta.Application", "GetVersion");
        const auto start = std::chrono::steady_clock::now();
        if (other.call(message, QDBus::Block, 60000).type() != QDBusMessage::ReplyMessage)
            std::abort();
        return Seconds(start);
    };
    double quiet = 0.0;
    double held = 0.0;
    double read = 0.0;
    int runs = 0;
    for (auto _ : state) {
        quiet += version();
        QDBusMessage message =
            QDBusMessage::createMethodCall(automation::kBusName, path, "com.brelwick.Orvanta.DataSeries", "GetData");
        // One bar: the answer fits the bus whatever the number of names.
        message.setArguments({unknown, QVariant(kFirstDay), QVariant(kFirstDay)});
        const auto start = std::chrono::steady_clock::now();
        QDBusPendingCall pending = f.client.asyncCall(message, 60000);
        // The read reaches the server first, as a client's call made just before another's does.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held += version();
        pending.waitForFinished();
        read += Seconds(start);
        if (pending.reply().errorName() != "com.brelwick.Orvanta.Error.SubscriptOutOfRange") {
            std::fprintf(stderr, "%s\n",
                         qPrintable(pending.reply().errorName() + ": " + pending.reply().errorMessage()));
            std::abort();
        }
        ++runs;
    }
    state.counters["quiet_ms"] = benchmark::Counter(quiet * 1000 / runs);
    state.counters["during_names_ms"] = benchmark::Counter(held * 1000 / runs);
    state.counters["names_read_ms"] = benchmark::Counter(read * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(held / quiet);
}

BENCHMARK(BM_VersionCallVsEcho)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SecondClientDuringManyNames)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GetDataVsInProcess)->Arg(kShortRows)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_GetDataVsInProcess)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("ORVANTA_BENCH_ON_BUS")) {
        // A private bus of its own, ended with the benchmark.
        ::setenv("ORVANTA_BENCH_ON_BUS", "1", 1);
        std::vector<char*> command = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        ::execvp(command[0], command.data());
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

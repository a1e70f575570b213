// Downloads a history CSV of 100,000 daily bars from a local HTTP server through the history
// server's source (request, download, reading, split adjustment, bars of the request) and, in
// the same run, fetches the same body with the curl command-line tool into a file and imports
// that file into a new data series through the text import. Reports the ratio of the times.
// Target: the source at most twice the time of curl plus the file import (ratio <= 2).

#include "database/portfolio/UDBDatabase.h"
#include "feeds/yahoo/YahooSource.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "import/request/ImportRequest.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "tests/support/FakeServices.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long kBars = 100000;

double seconds(std::chrono::steady_clock::time_point start)
{
    // The steady clock cannot jump back when the system time is set, so a difference is never
    // negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Workspace {
    std::filesystem::path dir;
    Workspace()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, which
        // then holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-feed-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
};

// Weekdays from 1 January 1900 on, newest first as the history server sends them.
std::string historyCsv(foundation::DateTime& oldest, foundation::DateTime& newest)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(kBars));
    double day = foundation::DateTime(1900, 1, 1).Value();
    // 1 January 1900 is a Monday, so the starting day is also the date of the first bar.
    oldest = foundation::DateTime(day);
    char line[128];
    // The day advances on each pass but the bar index only for a day that is kept, so weekends use
    // up no bars. The 100,000 bars span 20,000 weeks and end in the year 2283, still four digits.
    for (long i = 0; i < kBars; ++day) {
        const foundation::DateTime date(day);
        const int weekday = date.GetDayOfWeek();
        if (weekday == 1 || weekday == 7)
            continue;
        // Closes cycle from 10.00 to 19.99: bar 1234 gets close 12.34, open 12.24, high 12.54, low
        // 12.04 and volume 2234. The adjusted close repeats the close.
        const double close = 10.0 + static_cast<double>(i % 1000) / 100.0;
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%.2f,%.2f,%.2f,%.2f,%ld,%.2f\n", date.GetMonth(),
                      date.GetDay(), date.GetYear(), close - 0.1, close + 0.2, close - 0.3, close, 1000 + i % 5000,
                      close);
        lines.emplace_back(line);
        newest = date;
        ++i;
    }
    std::string body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // A row takes at most 46 bytes, so 64 for each leaves room for the header and the string does
    // not grow while rows are appended.
    body.reserve(static_cast<size_t>(kBars) * 64);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        body += *it;
    return body;
}

// An HTTP server on 127.0.0.1 that answers every request with the body.
class BodyServer {
public:
    explicit BodyServer(std::string body)
        : m_body(std::move(body)), m_acceptor(m_io, {asio::ip::make_address_v4("127.0.0.1"), 0})
    {
        // Started in the constructor's body, when the members the thread reads, the stop flag
        // included, are already initialised. Connections are served one at a time.
        m_thread = std::thread([this] {
            while (!m_stop) {
                asio::error_code error;
                asio::ip::tcp::socket socket(m_io);
                m_acceptor.accept(socket, error);
                // The destructor's wake-up connection ends here: accept succeeds, but the flag is
                // already set.
                if (error || m_stop)
                    return;
                asio::streambuf head;
                // Reads up to the blank line that ends the request's headers. The path is not
                // looked at, so any URL on this server gets the same body.
                asio::read_until(socket, head, "\r\n\r\n", error);
                const std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " + std::to_string(m_body.size()) +
                    "\r\nConnection: close\r\n\r\n";
                // Sends header and body from two buffers without joining them into one large copy.
                // An error here is not acted on, so a client that hangs up does not end the
                // server.
                asio::write(socket, std::array<asio::const_buffer, 2>{asio::buffer(reply), asio::buffer(m_body)},
                            error);
                socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
            }
        });
    }
    ~BodyServer()
    {
        // Must be set before the connection below; otherwise the woken thread would treat it as a
        // request and wait for headers.
        m_stop = true;
        // A blocking accept does not end with the acceptor's close: one last connection wakes it.
        asio::error_code ignored;
        asio::ip::tcp::socket wake(m_io);
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
        m_acceptor.close(ignored);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/"; }

private:
    std::string m_body;
    // Declared before the acceptor, which is constructed on it and must be destroyed first.
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool curlFetch(const std::string& url, const std::string& file)
{
    // The child becomes curl directly, with no shell to quote the arguments for. If curl cannot be
    // started, the child leaves with code 127, which the parent sees as a failure.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("curl", "curl", "--silent", "--fail", "--output", file.c_str(), url.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A curl ended by a signal counts as failed too; --fail makes an HTTP error status a non-zero
    // exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HistoryDownloadAgainstCurlAndImport(benchmark::State& state)
{
    testsupport::FakeServices services; // series locks granted
    // The previous services are kept to be put back at the end, since the fake ones live on this
    // function's stack.
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    Workspace ws;
    foundation::DateTime oldest;
    foundation::DateTime newest;
    BodyServer server(historyCsv(oldest, newest));
    double ours = 0;
    double peer = 0;
    int run = 0;
    for (auto _ : state) {
        CDataSourceCallbacks callbacks;
        callbacks.streamUpdate = callbacks.streamingBarDataReady =
            callbacks.historicalBarDataReady = [](CDataSource*, long) {};
        callbacks.requestProgress = [](long, float) {};
        callbacks.message = [](short, long, const std::string&, const std::string&) {};
        // A new source for each run, so it holds no bars from the run before.
        CYahooSource source(server.Url());
        source.Initialise("", "", 1, 1, 1, 2026, callbacks);
        CHistoryRequestArgs request;
        request.ticker = "ACME";
        request.dataId = 1;
        // The range runs from the first to the last generated bar, so a complete answer has
        // exactly kBars bars.
        request.start = oldest;
        request.end = newest;
        // Bits 1 to 5 are set: five days, as many as the generated data has in each week.
        request.exchange.weekdayMask = 0x3E;
        request.exchange.zoneName = "Eastern Standard Time";
        // Starts once the source and the request are ready, so their preparation is not counted.
        auto start = std::chrono::steady_clock::now();
        const short code = source.RequestHistory(request);
        ours += seconds(start);
        const CHistoryRequest* bars = source.FindHistory(1);
        // Checked outside the measured time. SkipWithError marks the run as failed but does not
        // leave the function, so the rest of the body and the final clean-up still run.
        if (code != 0 || bars == nullptr || bars->received != kBars)
            state.SkipWithError("the source did not deliver every bar");

        // One directory per run (peer0, peer1, peer2), so each import starts with a new database.
        const auto dir = ws.dir / ("peer" + std::to_string(run));
        std::filesystem::create_directories(dir);
        // Has to come before Open, which is given no path.
        foundation::App().SetWorkDirectory(dir.string());
        CUDBDatabase db;
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        const auto file = dir / "ACME.csv";
        // The database is already open, so the peer's time covers the curl process and the import,
        // not the creation of the schema.
        start = std::chrono::steady_clock::now();
        if (!curlFetch(server.Url() + "ACME.csv", file.string()))
            state.SkipWithError("curl failed");
        {
            // The scope ends before the time is taken, so destroying the import request is counted
            // as well.
            CImportRequest import(1, &db);
            if (!import.CreateForFiles({file.string()}, false, 0))
                state.SkipWithError("the file was refused");
            import.SetState(kRequestReady);
            import.Run(0);
        }
        peer += seconds(start);
        {
            // The first series of a new database has number 1. The scope releases the statement
            // before the database is closed.
            auto count = db.Connection()->Prepare("SELECT count(*) FROM \"Data Series:1\"");
            if (!count->Step() || static_cast<long>(count->ColumnDouble(0)) != kBars)
                state.SkipWithError("the series does not hold every bar");
        }
        db.Close();
        ++run;
    }
    state.counters["ours_bars_per_s"] = benchmark::Counter(kBars * run / ours);
    state.counters["peer_bars_per_s"] = benchmark::Counter(kBars * run / peer);
    // Below 1 the source is faster than curl and the import together.
    state.counters["ratio"] = benchmark::Counter(ours / peer);
    foundation::InstallAppServices(previous);
}

// The time the library prints covers both sides and the untimed preparation, so the counters are
// the figures to compare.
BENCHMARK(BM_HistoryDownloadAgainstCurlAndImport)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The Prophet source against fake login, data and streaming servers: the account from a keyring,
// a zlib history download and a streaming POST, and a log that holds no secret.
#include "feeds/prophet/ProphetSource.h"
#include "FeedTestSource.h"
#include "ProphetPeers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using foundation::DateTime;
using namespace feeds;

namespace {

const char* const kPassword = "s3cret&pass";
const char* const kAuthKey = "SESSION-KEY-77";

// The zone of every exchange is UTC here.
class TestProphetSource : public CProphetSource {
public:
    using CProphetSource::CProphetSource;

protected:
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        zone = {};
        return !name.empty();
    }
};

// What the source reported, from any of its threads.
class Reports {
public:
    CDataSourceCallbacks Callbacks()
    {
        CDataSourceCallbacks c;
        c.streamUpdate = [this](CDataSource*, long id) { Add(updates, id); };
        c.streamingBarDataReady = [](CDataSource*, long) {};
        c.historicalBarDataReady = [this](CDataSource*, long id) { Add(ready, id); };
        c.requestProgress = [](long, float) {};
        c.message = [this](short code, long, const std::string&, const std::string& text) {
            std::lock_guard lock(m_lock);
            messages.emplace_back(code, text);
            m_changed.notify_all();
        };
        return c;
    }
    bool Wait(const std::function<bool()>& done)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), done);
    }
    std::mutex m_lock;
    std::vector<long> updates, ready;
    std::vector<std::pair<short, std::string>> messages;

private:
    void Add(std::vector<long>& list, long id)
    {
        std::lock_guard lock(m_lock);
        list.push_back(id);
        m_changed.notify_all();
    }
    std::condition_variable m_changed;
};

std::string LoginOk()
{
    return HttpOk(std::string("<status>0</status>\n<authkey>") + kAuthKey + "</authkey>\n");
}

CStreamRequestArgs Stream(long dataId, const std::string& symbol)
{
    CStreamRequestArgs s;
    s.symbol = symbol;
    s.dataId = dataId;
    s.barSeconds = 60;
    s.lastBar = DateTime(2026, 3, 3, 16, 0, 0);
    s.exchange = StockWeek();
    return s;
}

struct Servers {
    Servers(HttpPeer::Handler dataHandler, int dataConnections, FakePeer::Script stream)
        : login([](const SeenRequest&) { return LoginOk(); }, 2), data(std::move(dataHandler), dataConnections),
          streaming([this, stream](asio::ip::tcp::socket& s) {
              streamRequest = ReadHttpRequest(s);
              stream(s);
          })
    {
        // The keyring holds the access token; the program reads it when the source signs in.
        keyring["Prophet Access Token"] = kToken;
        settings.loginUrl = login.Url();
        settings.dataUrl = data.Url();
        settings.streamingUrl = "http://127.0.0.1:" + std::to_string(streaming.Port()) + "/";
        settings.accessToken = [this] { return keyring["Prophet Access Token"]; };
        settings.streaming.logPath =
            (std::filesystem::temp_directory_path() /
             ("prophet-source-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log"))
                .string();
    }
    ~Servers() { std::filesystem::remove(settings.streaming.logPath); }

    std::map<std::string, std::string> keyring;
    HttpPeer login;
    HttpPeer data;
    SeenRequest streamRequest;
    FakePeer streaming;
    ProphetSettings settings;
};

} // namespace

TEST(ProphetSource, SignsInDownloadsZlibBarsAndStreams)
{
    // Newest first on the wire: the source sorts them.
    const std::string bars = "@100|B80|sACME\n" + BarRecord(1770292800, 21, 22, 20, 21.5f, 900, 0) +
                             BarRecord(1770033600, 20, 21, 19, 20.5f, 800, 0);
    Servers servers(
        [&](const SeenRequest& r) {
            if (r.Line().find("/servlet/SPX") != std::string::npos)
                return ZlibBarReply(bars);
            return HttpOk("R|ACME|ACME.N|1|Acme|x|1770300000|10|12|9|11\n");
        },
        2,
        [](asio::ip::tcp::socket& s) {
            FakePeer::Write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nOK\nACME.N|b10.5|a10.75|B5|A6\n");
            DrainUntilClosed(s);
        });
    Reports reports;
    {
        TestProphetSource source(servers.settings);
        ASSERT_EQ(source.Initialise("trader", kPassword, 1, 1, 1, 2026, reports.Callbacks()), kOk);
        EXPECT_EQ(source.Initialise("trader", kPassword, 1, 1, 1, 2026, reports.Callbacks()), kOk)
            << "a second initialisation signs in no more";

        CHistoryRequestArgs daily = DailyRequest(11, DateTime(2026, 2, 2), DateTime(2026, 2, 6));
        ASSERT_EQ(source.RequestHistory(daily), kOk);
        ASSERT_TRUE(reports.Wait([&] { return !reports.ready.empty(); }));
        const CHistoryRequest* history = source.FindHistory(11);
        ASSERT_NE(history, nullptr);
        ASSERT_EQ(history->received, 2);
        EXPECT_DOUBLE_EQ(history->bars[0].close, 20.5);
        EXPECT_DOUBLE_EQ(history->bars[1].close, 21.5);
        EXPECT_LT(history->bars[0].date.Value(), history->bars[1].date.Value());

        ASSERT_EQ(source.AddStream(Stream(12, " acme ")), kOk);
        EXPECT_TRUE(source.IsStreamingWanted());
        EXPECT_EQ(source.StreamSymbols(), "ACME");
        ASSERT_TRUE(reports.Wait([&] { return !reports.updates.empty(); }));
        const CStreamRecord* stream = source.FindStream(12);
        ASSERT_NE(stream, nullptr);
        {
            std::lock_guard guard(stream->guard);
            EXPECT_DOUBLE_EQ(stream->bid, 10.5);
            EXPECT_DOUBLE_EQ(stream->ask, 10.75);
            EXPECT_EQ(stream->askSize, 6);
            EXPECT_TRUE(stream->quoteUpdated);
        }
        EXPECT_EQ(source.RemoveStream(12), kOk);
        EXPECT_FALSE(source.IsStreamingWanted()) << "no symbol left: the worker stays down";
        EXPECT_EQ(source.StreamingWorkerState(), kWorkerStopped);
        EXPECT_EQ(source.Disconnect(), kOk);
    }

    const std::vector<SeenRequest> logins = servers.login.Requests();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_NE(logins[0].Line().find("&username=trader&password=s3cret%26pass"), std::string::npos);
    EXPECT_NE(logins[1].Line().find(std::string("action=logout&appId=19&authkey=") + kAuthKey), std::string::npos);
    const std::vector<SeenRequest> data = servers.data.Requests();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data[0].Line().find("&interval=1440&authKey=SESSION-KEY-77&symbol=ACME&appID=19&noPadding&chronOrder"
                                  "&compress=zlib&noBarSoFar"),
              std::string::npos);
    EXPECT_NE(data[1].Line().find("/servlet/PC?translate&quote=ACME&"), std::string::npos);
    EXPECT_EQ(servers.streamRequest.body, std::string("authKey=") + kAuthKey + "&quote=ACME&ticks=0");

    // Nothing secret in the streaming log or in what the source said.
    std::ifstream in(servers.settings.streaming.logPath);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("New streaming connection started"), std::string::npos);
    for (const char* secret : {kPassword, "s3cret", kToken, kAuthKey}) {
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
        for (const auto& [code, text] : reports.messages)
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
}

TEST(ProphetSource, AFailedStreamStopsEveryStreamAndSaysSoOnce)
{
    Servers servers([](const SeenRequest&) { return HttpOk("R|ACME|ACME.N|1|Acme\nR|XYZ|XYZ.N|1|Xyz\n"); }, 1,
                    [](asio::ip::tcp::socket& s) {
                        FakePeer::Write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nERROR:ExpiredKey\n");
                        DrainUntilClosed(s);
                    });
    Reports reports;
    TestProphetSource source(servers.settings);
    ASSERT_EQ(source.Initialise("trader", kPassword, 1, 1, 1, 2026, reports.Callbacks()), kOk);
    ASSERT_EQ(source.AddStream(Stream(12, "ACME")), kOk);
    ASSERT_TRUE(reports.Wait([&] { return !reports.messages.empty(); }));
    EXPECT_TRUE(reports.Wait([&] { return source.FindStream(12) == nullptr; }));
    EXPECT_FALSE(source.IsStreamingWanted());
    std::lock_guard lock(reports.m_lock);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.messages[0].first, kProphetStreamingFailed);
    EXPECT_EQ(reports.messages[0].second, "An error occurred while streaming Prophet data.");
}

TEST(ProphetSource, NoTokenOrRefusedLoginLeavesItUninitialised)
{
    struct Case {
        std::string token;
        std::string loginReply;
        bool reported;
    };
    const Case cases[] = {
        {"", "", true}, // no built-in token: not initialised, and said so
        {kToken, HttpOk("<status>2</status>\n"), false},
        {kToken, HttpOk("<status>2</status>\n<message>Account locked</message>\n"), true},
    };
    for (const Case& c : cases) {
        HttpPeer login([&c](const SeenRequest&) { return c.loginReply; }, c.token.empty() ? 0 : 1);
        ProphetSettings settings;
        settings.loginUrl = settings.dataUrl = settings.streamingUrl = login.Url();
        settings.accessToken = [&c] { return c.token; };
        Reports reports;
        TestProphetSource source(settings);
        EXPECT_EQ(source.Initialise("trader", kPassword, 1, 1, 1, 2026, reports.Callbacks()), kErrNotInitialised);
        EXPECT_FALSE(source.IsInitialised());
        EXPECT_EQ(reports.messages.size(), c.reported ? 1u : 0u) << c.loginReply;
        EXPECT_EQ(source.AddStream(Stream(12, "ACME")), kErrNotInitialised);
        EXPECT_EQ(source.RequestHistory(DailyRequest(11, DateTime(2026, 2, 2), DateTime(2026, 2, 6))),
                  kErrNotInitialised);
    }
}

// A hostile streaming server: a tick stamped 1 January 1970 and volumes beyond any count. The
// mis-stamped tick is refused with one warning and moves neither the last trade nor the clock.
TEST(ProphetSource, StreamedTicksFarFromTheClockAndHugeVolumesAreRefused)
{
    const std::string now = std::to_string(std::time(nullptr));
    Servers servers([](const SeenRequest&) { return HttpOk("R|ACME|ACME.N|1|Acme|x|1770300000|10|12|9|11\n"); }, 1,
                    [&](asio::ip::tcp::socket& s) {
                        FakePeer::Write(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nOK\n"
                                           "ACME.N|s11.75:300:1:" +
                                               now +
                                               ":9\n"
                                               "ACME.N|s99.5:300:1:0:9\n"
                                               "ACME.N|v1e300\nACME.N|vnan\nACME.N|v99999999999999999999\n"
                                               "ACME.N|b10.5|a10.75|B5|A6\n");
                        DrainUntilClosed(s);
                    });
    Reports reports;
    TestProphetSource source(servers.settings);
    ASSERT_EQ(source.Initialise("trader", kPassword, 1, 1, 1, 2026, reports.Callbacks()), kOk);
    ASSERT_EQ(source.AddStream(Stream(12, "ACME")), kOk);
    const CStreamRecord* stream = source.FindStream(12);
    ASSERT_NE(stream, nullptr);
    // Polled, not waited for under the reports' lock: the worker reports while it holds its own.
    bool quoted = false;
    for (int i = 0; i < 1000 && !quoted; ++i) {
        {
            std::lock_guard guard(stream->guard);
            quoted = stream->bid == 10.5;
        }
        FakePeer::Pause(10);
    }
    ASSERT_TRUE(quoted);
    {
        std::lock_guard guard(stream->guard);
        EXPECT_DOUBLE_EQ(stream->tickPrice, 11.75);
    }
    const StreamRecord& record = *source.FindFeedStream(12);
    EXPECT_LE(std::abs(record.clockOffset), 5);
    source.Disconnect(); // the worker reports no more
    std::lock_guard lock(reports.m_lock);
    int refused = 0;
    for (const auto& [code, text] : reports.messages)
        if (code == kErrRefusedValue) {
            ++refused;
            EXPECT_EQ(text.rfind("Prophet sent a tick for ACME stamped 01/01/1970", 0), 0u) << text;
        }
    EXPECT_EQ(refused, 1);
}

// The Prophet streaming worker against a fake streaming server: the POST it sends, the events its
// lines raise, its failures and its stop.
#include "ProphetPeers.h"
#include "feeds/prophet/ProphetDataClient.h"
#include "feeds/prophet/StreamingThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace feeds;

namespace {

const char* const kStreamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

class RecordingSink : public CStreamingEventSink {
public:
    void OnStreamEvent(int code, int argument) override
    {
        std::lock_guard lock(m_lock);
        events.emplace_back(code, argument);
        m_changed.notify_all();
    }
    // Waits (at most ten seconds) for an event of that code.
    bool WaitFor(int code)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& e : events)
                if (e.first == code)
                    return true;
            return false;
        });
    }
    std::vector<std::pair<int, int>> Events()
    {
        std::lock_guard lock(m_lock);
        return events;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> events;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct StreamingFixture {
    explicit StreamingFixture(FakePeer::Script streamScript)
        : quotes([](const SeenRequest&) { return HttpOk("R|ACME|ACME.N|1|Acme|x|1700000000|10|12|9|11\n"); }, 1),
          stream([this, streamScript](asio::ip::tcp::socket& s) {
              request = ReadHttpRequest(s);
              streamScript(s);
          }),
          client(quotes.Url(), kToken, "http://127.0.0.1:" + std::to_string(stream.Port()) + "/")
    {
        client.SetAuthKey("KEY+1");
        options.logPath = (std::filesystem::temp_directory_path() /
                           ("prophet-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log"))
                              .string();
        options.idleSeconds = 1;
    }
    ~StreamingFixture() { std::filesystem::remove(options.logPath); }

    HttpPeer quotes;
    SeenRequest request;
    FakePeer stream;
    CProphetDataClient client;
    RecordingSink sink;
    StreamingOptions options;
};

} // namespace

TEST(ProphetStreaming, LinesBecomeEventsUntilTheServerFallsSilent)
{
    StreamingFixture f([](asio::ip::tcp::socket& s) {
        FakePeer::Write(s, std::string(kStreamHead) + "OK stream\n");
        FakePeer::Write(s, "XYZ.N|c5\nACME.N|c11\nACME.N|c11\n");
        FakePeer::Write(s, "ACME.N|s11.5:100:0:1700000005:0\nACME.N|c1");
        FakePeer::Pause(200);
        FakePeer::Write(s, "2\r\n");
        DrainUntilClosed(s); // then silence
    });
    {
        CStreamingThread thread(f.client, f.sink, "ACME", f.options);
        ASSERT_TRUE(thread.Start(true)) << f.client.ErrorText();
        ASSERT_TRUE(f.sink.WaitFor(kStreamStatus));
        // The owner's destruction joins the worker.
    }
    const auto events = f.sink.Events();
    const std::vector<std::pair<int, int>> expected = {{kStreamQuoteChanged, 0}, // first merge, unchanged
                                                       {kStreamTicks, 0},
                                                       {kStreamQuoteChanged, 0}, // the split line, whole
                                                       {kStreamStatus, kStreamServerFailure}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(f.client.ErrorText(), "Timeout reading from server. Closing connection.");
    CSecurity* acme = f.client.SecurityAt(0);
    ASSERT_NE(acme, nullptr);
    EXPECT_DOUBLE_EQ(acme->Quote()->Last(), 12);
    EXPECT_EQ(acme->TickCount(), 1u);

    EXPECT_EQ(f.request.Line(), "POST / HTTP/1.1");
    EXPECT_EQ(f.request.body, "authKey=KEY%2B1&quote=ACME&ticks=0");
    EXPECT_NE(f.request.head.find(std::string("\r\nProduct-License:") + kToken + "\r\n"), std::string::npos);
    const std::string log = ReadFile(f.options.logPath);
    EXPECT_NE(log.find("New streaming connection started"), std::string::npos);
    EXPECT_NE(log.find("findSecurity unable to locate symbol"), std::string::npos);
    for (const char* secret : {"KEY+1", "KEY%2B1", kToken})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(ProphetStreaming, RefusalsGiveTheirStatus)
{
    struct Case {
        const char* line;
        int status;
    };
    for (const Case& c : {Case{"ERROR:NotEntitled", kStreamNotEntitled}, Case{"ERROR:ExpiredKey", kStreamExpiredKey},
                          Case{"ERROR:BadKey", kStreamKeyProblem}, Case{"ERROR:Busy", kStreamServerFailure}}) {
        StreamingFixture f([&c](asio::ip::tcp::socket& s) {
            FakePeer::Write(s, std::string(kStreamHead) + c.line + "\n");
            DrainUntilClosed(s);
        });
        CStreamingThread thread(f.client, f.sink, "ACME", f.options);
        ASSERT_TRUE(thread.Start(false));
        ASSERT_TRUE(f.sink.WaitFor(kStreamStatus)) << c.line;
        thread.Stop(true);
        EXPECT_EQ(f.sink.Events(), (std::vector<std::pair<int, int>>{{kStreamStatus, c.status}})) << c.line;
        EXPECT_EQ(f.client.ErrorText(), std::string(c.line).substr(6));
    }
}

TEST(ProphetStreaming, AStatusOtherThanOkIsAFailure)
{
    StreamingFixture f([](asio::ip::tcp::socket& s) {
        FakePeer::Write(s, "HTTP/1.1 401 No\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
    });
    CStreamingThread thread(f.client, f.sink, "ACME", f.options);
    ASSERT_TRUE(thread.Start(false));
    ASSERT_TRUE(f.sink.WaitFor(kStreamStatus));
    thread.Stop(true);
    EXPECT_EQ(f.sink.Events(), (std::vector<std::pair<int, int>>{{kStreamStatus, kStreamServerFailure}}));
    EXPECT_EQ(f.client.ErrorText(), "HTTP status: 401");
}

TEST(ProphetStreaming, StopEndsAStreamThatStillRuns)
{
    StreamingFixture f([](asio::ip::tcp::socket& s) {
        FakePeer::Write(s, std::string(kStreamHead) + "OK\n");
        asio::error_code error;
        for (int i = 0; i < 200 && !error; ++i) {
            asio::write(s, asio::buffer(std::string("ACME.N|v") + std::to_string(1000 + i) + "\n"), error);
            FakePeer::Pause(20);
        }
    });
    f.options.idleSeconds = 35;
    CStreamingThread thread(f.client, f.sink, "ACME", f.options);
    ASSERT_TRUE(thread.Start(false));
    ASSERT_TRUE(f.sink.WaitFor(kStreamQuoteChanged));
    thread.Stop(true);
    EXPECT_EQ(thread.State(), kWorkerStopped);
    const auto events = f.sink.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(kStreamStatus, kStreamStopped));
}

TEST(ProphetStreaming, NoQuotesNoWorker)
{
    HttpPeer quotes([](const SeenRequest&) { return HttpOk(""); }, 1);
    CProphetDataClient client(quotes.Url(), kToken, "http://127.0.0.1:9/");
    RecordingSink sink;
    CStreamingThread thread(client, sink, "ACME");
    EXPECT_FALSE(thread.Start(false));
    EXPECT_FALSE(thread.Restart("", true, false)) << "an empty symbol list streams nothing";
    EXPECT_TRUE(sink.Events().empty());
}

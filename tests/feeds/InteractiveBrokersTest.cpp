/*
 * Exercises the Interactive Brokers source at three depths: its handler methods called directly,
 * the whole source over a local socket peer, and the socket client fed raw frames. The source runs
 * a worker that sends queued requests through a client object and reports back through callbacks,
 * which the test source records. Where no socket is wanted, a client factory is set before the
 * start, and the test plays the server by calling the tick and history handlers itself. Pacing
 * depends on a clock that moves only when a test adds seconds, so waits in real time show only
 * what the worker does by itself.
 */
#include "FakePeer.h"
#include "FeedTestSource.h"
#include "FixedClock.h"
#include "TwsPeer.h"
#include "feeds/ib/InteractiveBrokersSource.h"
#include "feeds/ib/TwsSocketClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using foundation::DateTime;
using namespace feeds;
using Fields = std::vector<std::string>;

namespace {

// Waits (bounded) until the condition holds; the worker pumps every 50 ms.
template <typename Condition> bool eventuallyWithin(Condition condition, int milliseconds = 5000)
{
    // The limit counts pauses, not measured time: 5000 allows 500 pauses of 10 ms, so a slow
    // machine waits longer rather than failing early.
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition())
            return true;
        FakePeer::Pause(10);
    }
    // One last look after the final pause, so a condition that came true during it still counts.
    return condition();
}

// The source with the test clock of FeedTestSource (the exchange's zone is the machine's), a
// settable pacing clock and recording callbacks.
class TestIbSource : public FixedClock<CInteractiveBrokersSource> {
public:
    // The clock function captures this, so the object must stay where it is and the function must
    // not be called after the clock member is gone.
    explicit TestIbSource(unsigned short port) : FixedClock(Settings(port))
    {
        SetClock([this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(clock.load())); });
    }
    // Disconnects while clock and recorder still exist. Both are members of this class and are
    // destroyed before the base class, whose worker reads the one and reports to the other.
    ~TestIbSource() override { Disconnect(); }
    static IbSettings Settings(unsigned short port)
    {
        IbSettings s;
        s.port = port;
        s.clientId = 7;
        return s;
    }
    short Start() { return Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()); }
    // In seconds, and atomic because the test thread advances it while the worker reads it. It
    // stands still otherwise, so a pacing gap of ten seconds passes only through an addition such
    // as clock += 10.
    std::atomic<long long> clock{1000};
    FeedTestSource recorder; // only its callbacks and records are used
};

// What the history requests of the worker asked for, without a socket.
class RecordingClient : public TwsApiCalls {
public:
    // Kept apart from the client because the source owns the client through a unique_ptr, while
    // the test must still read the records. The lock covers both lists, as the worker appends to
    // them while the test looks.
    struct Shared {
        std::mutex lock;
        std::vector<std::pair<long, std::string>> history; // id, duration
        std::vector<long> marketData;
    };
    explicit RecordingClient(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    bool Connect(const std::string&, unsigned short, int) override { return m_connected = true; }
    bool IsConnected() const override { return m_connected; }
    // Delivers nothing, so a test with this client has to call the source's On... methods itself
    // for a reply or a tick to happen.
    void ProcessMessages() override {}
    // Only the id and the duration are kept. They are enough to show which request a chunk belongs
    // to and how far back it reaches; end time, bar size and the rest are not checked through this
    // client.
    void RequestHistoricalData(long id, const TwsContract&, const std::string&, const std::string& duration, int,
                               const std::string&, int, int) override
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->history.emplace_back(id, duration);
    }
    void CancelHistoricalData(long) override {}
    void RequestMarketData(long id, const TwsContract&) override
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->marketData.push_back(id);
    }
    void CancelMarketData(long) override {}
    void Disconnect() override { m_connected = false; }

private:
    std::shared_ptr<Shared> m_shared;
    bool m_connected = false;
};

// Takes a daily request and turns it into an intraday one, so symbol and exchange stay those of
// DailyRequest. The bar length is narrowed to a short, which holds at most 32767 seconds.
CHistoryRequestArgs Intraday(long dataId, int seconds, const DateTime& start, const DateTime& end)
{
    CHistoryRequestArgs r = DailyRequest(dataId, start, end);
    r.periodicityKind = kIntraday;
    r.barSeconds = static_cast<short>(seconds);
    return r;
}

// Takes the lock for the count alone, so it can be polled while the worker appends.
std::size_t historyCount(RecordingClient::Shared& shared)
{
    std::lock_guard<std::mutex> lock(shared.lock);
    return shared.history.size();
}

} // namespace

// A text reads symbol-exchange-type, and the parts left out follow from the market type: a bare
// EUR with type 4 becomes CASH on IDEALPRO, while ACME-NYSE with type 1 keeps its exchange and
// gets STK. A market type without a default and a named type that is not accepted, such as BOND,
// both give kIbSecurityType.
TEST(InteractiveBrokersSource, SymbolTextsGiveTheContract)
{
    struct Case {
        const char* text;
        int marketType;
        short code;
        const char* type;
        const char* exchange;
    } const cases[] = {
        {"ES-GLOBEX-FUT", 1, kOk, "FUT", "GLOBEX"},
        {"EUR", 4, kOk, "CASH", "IDEALPRO"},
        {"SPX", 3, kOk, "IND", "AMEX"},
        {"ACME", 1, kOk, "STK", "SMART"},
        {"ES", 5, kOk, "FUT", "GLOBEX"},
        {"ACME-NYSE", 1, kOk, "STK", "NYSE"},
        {"ACME", 2, kIbSecurityType, "", ""},
        {"ACME-NYSE-BOND", 1, kIbSecurityType, "", ""},
    };
    for (const Case& c : cases) {
        TwsContract contract;
        ASSERT_EQ(CInteractiveBrokersSource::ParseIbSymbol(c.text, c.marketType, contract), c.code) << c.text;
        // The contract is looked at only after success, so the empty strings in the refused rows
        // are never compared.
        if (c.code == kOk) {
            EXPECT_EQ(contract.securityType, c.type) << c.text;
            EXPECT_EQ(contract.exchange, c.exchange) << c.text;
        }
    }
}

TEST(InteractiveBrokersSource, HistoryIsAskedBackwardsInPacedChunks)
{
    // The port given to the source below plays no part here, because the factory hands out a
    // client without a socket. The factory has to be in place before Start.
    auto shared = std::make_shared<RecordingClient::Shared>();
    TestIbSource source(1);
    source.SetClientFactory([shared](TwsHandler&) { return std::make_unique<RecordingClient>(shared); });
    ASSERT_EQ(source.Start(), kOk);

    // Five-minute bars over 12 days: 5 days, 5 days, then the 2 days left.
    ASSERT_EQ(source.RequestHistory(Intraday(1, 300, DateTime(2026, 2, 20, 12, 0, 0), DateTime(2026, 3, 4, 12, 0, 0))),
              kOk);
    // One-minute bars over 3 hours: the rest, in seconds.
    ASSERT_EQ(source.RequestHistory(Intraday(2, 60, DateTime(2026, 3, 3, 10, 0, 0), DateTime(2026, 3, 3, 13, 0, 0))),
              kOk);
    // Bars of 240 seconds are refused at the call itself, so this request never enters the queue
    // and id 3 is missing from the expected list at the end.
    EXPECT_EQ(source.RequestHistory(Intraday(3, 240, DateTime(2026, 3, 3, 10, 0, 0), DateTime(2026, 3, 3, 13, 0, 0))),
              kIbInterval);
    // The first chunk goes out at once, at clock 1000; the next history request may follow at
    // 1010.
    ASSERT_TRUE(eventuallyWithin([&] { return historyCount(*shared) == 1; }));
    // A stream's market data is not held back by the history pacing.
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 9;
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    ASSERT_TRUE(eventuallyWithin([&] {
        std::lock_guard<std::mutex> lock(shared->lock);
        return shared->marketData.size() == 1;
    }));
    // Market data ids are the stream's id plus a fixed offset, which keeps them apart from the
    // history ids that are sent unchanged.
    EXPECT_EQ(shared->marketData[0], 9 + CInteractiveBrokersSource::kMarketDataIdOffset);
    // Long enough for several rounds of the worker, so a request sent too early would show up in
    // the count.
    FakePeer::Pause(200);
    EXPECT_EQ(historyCount(*shared), 1u);

    // At 1009 only nine seconds have passed since the first request, so the second must still
    // wait. The one second added next reaches 1010 and releases it.
    source.clock += 9;
    FakePeer::Pause(200);
    EXPECT_EQ(historyCount(*shared), 1u);
    source.clock += 1;
    ASSERT_TRUE(eventuallyWithin([&] { return historyCount(*shared) == 2; }));

    // Each chunk without bars ends with its "finished" marker; the next chunk follows.
    for (int i = 0; i < 2; ++i) {
        // The marker travels as a bar whose date text starts with "finished" and whose prices are
        // -1. It ends one chunk, not the whole request: the first two markers lead to requests
        // three and four, each after another ten seconds.
        source.OnHistoricalData(1, "finished-x-y", -1, -1, -1, -1, -1);
        source.clock += 10;
        ASSERT_TRUE(eventuallyWithin([&] { return historyCount(*shared) == static_cast<size_t>(3 + i); }));
    }
    source.OnHistoricalData(1, "finished-x-y", -1, -1, -1, -1, -1);
    // Only now, with the third marker, is history 1 reported as ready, and once. Request 2 got no
    // marker and is therefore not in the list.
    EXPECT_EQ(source.recorder.Snapshot(source.recorder.historyReady), std::vector<long>{1});
    // Request 2 goes out between the chunks of request 1, since the second chunk of request 1 is
    // asked for only after the first has ended. The durations of request 1 add up to its 12 days:
    // 5 + 5 + 2.
    const std::vector<std::pair<long, std::string>> expected = {{1, "5 D"}, {2, "10800 S"}, {1, "5 D"}, {1, "2 D"}};
    EXPECT_EQ(shared->history, expected);
}

TEST(InteractiveBrokersSource, TicksBecomeQuotesAndTrades)
{
    auto shared = std::make_shared<RecordingClient::Shared>();
    TestIbSource source(1);
    source.SetClientFactory([shared](TwsHandler&) { return std::make_unique<RecordingClient>(shared); });
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 9;
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    const long id = 9 + CInteractiveBrokersSource::kMarketDataIdOffset;
    // Points into the source's own record, which lives until the stream is removed; the checks
    // below see each tick's effect through it.
    StreamRecord* record = source.FindFeedStream(9);
    ASSERT_NE(record, nullptr);

    // Fields select what a tick changes: price field 1 is the bid and 4 the last trade, size field
    // 3 is the ask size and 8 the day's volume. Prices and sizes come as separate calls, and each
    // of these two counts as a quote update.
    source.OnTickPrice(id, 1, 10.5);
    source.OnTickSize(id, 3, 7);
    EXPECT_EQ(record->bid, 10.5);
    EXPECT_EQ(record->askSize, 7);
    EXPECT_TRUE(record->quoteUpdated);
    source.OnTickPrice(id, 4, 10.75);
    EXPECT_EQ(record->tickPrice, 10.75);
    // A last price alone is passed on as a trade with volume 0; the volume comes later, from the
    // cumulative count.
    EXPECT_EQ(record->tickVolume, 0);
    // Cumulative volume in hundreds: the first value is only kept, a rise is one trade.
    source.OnTickSize(id, 8, 1500);
    // The rise from 1500 to 1520 is 20 hundreds, so the trade has volume 2000 at the last known
    // price. The same 1520 again is no rise and gives no trade.
    source.OnTickSize(id, 8, 1520);
    source.OnTickSize(id, 8, 1520);
    EXPECT_EQ(record->tickVolume, 2000);
    EXPECT_EQ(record->tickPrice, 10.75);
    source.OnTickPrice(123, 4, 99); // not a stream id
    EXPECT_EQ(record->tickPrice, 10.75);
    EXPECT_EQ(source.recorder.updates.size(), 4u); // two quotes, two trades
}

TEST(InteractiveBrokersSource, TheSocketClientSendsChunksTenSecondsApartAndReadsTheBars)
{
    // Answers only request 1, with three bars of eight fields each: date, open, high, low, close,
    // volume, average price and trade count. The numbers of the third bar can be read but its date
    // cannot, so the message is accepted and only that bar is left out.
    TwsPeer peer([](const Fields& f, asio::ip::tcp::socket& s) {
        if (f[0] == "20" && f[1] == "1")
            TwsPeer::Send(s, {"17",       "1",  "20260302", "20260304", "3",                       //
                              "20260304", "11", "12",       "10",       "11.5", "40", "11.2", "9", // out of order
                              "20260302", "10", "11",       "9",        "10.5", "30", "10.2", "9", //
                              "bad",      "1",  "1",        "1",        "1",    "1",  "1",    "1"});
    });
    TestIbSource source(peer.Port());
    ASSERT_EQ(source.Start(), kOk);
    ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kOk);
    ASSERT_EQ(source.RequestHistory(DailyRequest(2, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kOk);
    ASSERT_TRUE(eventuallyWithin([&] { return peer.Of(20).size() == 1; }));
    const Fields first = peer.Of(20)[0];
    // Ends the test on a short message before the fields up to index 19 are read.
    ASSERT_GE(first.size(), 21u);
    EXPECT_EQ(first[3], "ACME");
    EXPECT_EQ(first[4], "STK");
    EXPECT_EQ(first[9], "SMART");
    // The request names its end and a length back from it: 2 D before 4 March reaches the start on
    // 2 March.
    EXPECT_EQ(first[15], "20260304 00:00:00 UTC");
    EXPECT_EQ(first[16], "1 day");
    EXPECT_EQ(first[17], "2 D");
    EXPECT_EQ(first[19], "TRADES");
    EXPECT_EQ(peer.Message(0)[0], "71"); // the client id follows the handshake
    EXPECT_EQ(peer.Message(0)[2], "7");

    ASSERT_TRUE(eventuallyWithin([&] { return source.recorder.Snapshot(source.recorder.historyReady).size() == 1; }));
    const CHistoryRequest* bars = source.FindHistory(1);
    ASSERT_NE(bars, nullptr);
    // Two of the three bars remain, sorted by date although the later one was sent first. The sent
    // volume of 30 is in hundreds and is stored as 3000.
    ASSERT_EQ(bars->received, 2);
    EXPECT_EQ(bars->bars[0].date.Value(), DateTime(2026, 3, 2).Value());
    EXPECT_EQ(bars->bars[0].volume, 3000);
    EXPECT_EQ(bars->bars[1].close, 11.5);

    FakePeer::Pause(200);
    EXPECT_EQ(peer.Of(20).size(), 1u); // the second chunk waits for the pacing clock
    source.clock += 10;
    ASSERT_TRUE(eventuallyWithin([&] { return peer.Of(20).size() == 2; }));
    EXPECT_EQ(peer.Of(20)[1][1], "2");
}

// The server's error 162 for a request is treated as the end of its data: the history is reported
// as ready with no bars, and the user gets one note. Without that the caller would wait for bars
// that never come.
TEST(InteractiveBrokersSource, NoDataBeforeTheStartFinishesTheRequest)
{
    TwsPeer peer([](const Fields& f, asio::ip::tcp::socket& s) {
        if (f[0] == "20")
            TwsPeer::Send(s, {"4", "2", f[1], "162",
                              "Historical Market Data Service error message:HMDS query returned no data: ACME"});
    });
    TestIbSource source(peer.Port());
    ASSERT_EQ(source.Start(), kOk);
    ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kOk);
    ASSERT_TRUE(eventuallyWithin([&] { return source.recorder.Snapshot(source.recorder.historyReady).size() == 1; }));
    EXPECT_EQ(source.recorder.CountNotes(-10039), 1);
    const CHistoryRequest* bars = source.FindHistory(1);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->received, 0);
}

TEST(InteractiveBrokersSource, AClosedSocketIsReportedOnceAndEndsTheRequests)
{
    TwsPeer peer;
    TestIbSource source(peer.Port());
    ASSERT_EQ(source.Start(), kOk);
    ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kOk);
    // Waits until the request has reached the peer, so the socket closes on an open connection
    // with a history still pending.
    ASSERT_TRUE(eventuallyWithin([&] { return peer.Of(20).size() == 1; }));
    peer.Close();
    // The notes are counted only after the worker has ended, so a second report of the same closed
    // socket would be seen.
    ASSERT_TRUE(eventuallyWithin([&] { return !source.IsWorkerRunning(); }));
    ASSERT_EQ(source.recorder.Notes().size(), 1u);
    EXPECT_EQ(source.recorder.Notes()[0].code, kIbConnectionLost);
    EXPECT_EQ(source.recorder.Notes()[0].text, "Socket connection with Trader Workstation is closed.");
    EXPECT_FALSE(source.IsRequested(1));
}

TEST(InteractiveBrokersSource, FailuresToConnectAndOversizedFramesAreReported)
{
    unsigned short port = 0;
    {
        // Serves to obtain a port number. The peer is gone at the end of this block, so nothing
        // listens on that port when the source tries it.
        FakePeer gone([](asio::ip::tcp::socket&) {});
        port = gone.Port();
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    }
    TestIbSource refused(port);
    // Start succeeds although no server is there: the connection is made later, and its failure
    // arrives as a note.
    ASSERT_EQ(refused.Start(), kOk);
    ASSERT_TRUE(eventuallyWithin([&] { return !refused.recorder.Notes().empty(); }));
    EXPECT_EQ(refused.recorder.Notes()[0].code, kIbConnectFailed);
    EXPECT_EQ(refused.recorder.Notes()[0].text,
              "Connection failed.  Make sure Interactive Brokers Trader Workstation is open and enabled for API.");

    // A frame longer than allowed ends the connection with a message, also while nothing is open.
    for (const bool requesting : {true, false}) {
        TwsPeer peer([requesting](const Fields& f, asio::ip::tcp::socket& s) {
            // Frames begin with a four-byte length, highest byte first, so 01 00 00 00 announces
            // 16777216 bytes, the number in the expected message. The explicit length of 4 is
            // needed because the literal would otherwise end at its first zero byte. With
            // requesting false the frame answers the client id message instead, before any history
            // is open.
            if (f[0] == (requesting ? "20" : "71"))
                FakePeer::Write(s, std::string("\x01\x00\x00\x00", 4)); // 16 MiB announced
        });
        TestIbSource source(peer.Port());
        ASSERT_EQ(source.Start(), kOk);
        if (requesting)
            ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kOk);
        ASSERT_TRUE(eventuallyWithin([&] { return !source.recorder.Notes().empty(); })) << requesting;
        EXPECT_EQ(source.recorder.Notes()[0].code, kIbSystemError) << requesting;
        EXPECT_EQ(source.recorder.Notes()[0].text,
                  "Trader Workstation sent a message longer than allowed.(Error Code = 16777216)")
            << requesting;
        EXPECT_FALSE(source.IsRequested(1));
        EXPECT_FALSE(source.IsConnected()) << requesting;
    }
}

// The messages are laid out as servers of version 124 on read and write them: an older server is
// refused at the handshake, with a message that says why, and so is a version outside the range
// the client offered (also one that a narrower number would wrap into it).
TEST(InteractiveBrokersSource, AServerOlderThanTheMessageLayoutsIsRefusedWithItsReason)
{
    struct Case {
        const char* version;
        const char* message;
    };
    // 4294967420 is 2^32 + 124 and would look like the accepted 124 in 32 bits;
    // 9223372036854775808 is 2^63, one more than a signed 64-bit number holds. The message repeats
    // the text as received, so the user sees what the server really answered.
    for (const Case& c : {
             Case{"123", "Connection failed.  Trader Workstation speaks API version 123; version 124 or later is "
                         "needed. Please update Trader Workstation."},
             Case{"4294967420", "Connection failed.  Trader Workstation answered API version 4294967420, outside "
                                "the versions 124 to 176 offered."},
             Case{"177", "Connection failed.  Trader Workstation answered API version 177, outside the versions 124 "
                         "to 176 offered."},
             // Read whole: neither leading digits nor a number beyond every integer pass.
             Case{"176abc", "Connection failed.  Trader Workstation answered API version 176abc, outside the "
                            "versions 124 to 176 offered."},
             Case{"124.9", "Connection failed.  Trader Workstation answered API version 124.9, outside the "
                           "versions 124 to 176 offered."},
             Case{"9223372036854775808", "Connection failed.  Trader Workstation answered API version "
                                         "9223372036854775808, outside the versions 124 to 176 offered."},
         }) {
        // The peer gets no message handler, since the version in its handshake is all that these
        // cases need.
        TwsPeer peer({}, c.version);
        TestIbSource source(peer.Port());
        ASSERT_EQ(source.Start(), kOk);
        ASSERT_TRUE(eventuallyWithin([&] { return !source.recorder.Notes().empty(); })) << c.version;
        EXPECT_EQ(source.recorder.Notes()[0].code, kIbConnectFailed) << c.version;
        EXPECT_EQ(source.recorder.Notes()[0].text, c.message);
        EXPECT_FALSE(source.IsConnected()) << c.version;
        EXPECT_TRUE(peer.Of(71).empty()) << "nothing is sent to a server that would misread it: " << c.version;
    }
}

// Every number of a message is read whole and at the width it is handed on as: a message with one
// that is not (a field that an int would wrap, digits followed by more) ends the connection with
// the reason, and nothing of it reaches the handler; the same message with readable numbers does.
TEST(InteractiveBrokersSource, MessagesWithNumbersThatCannotBeReadWholeAreRefused)
{
    // Writes every call as one line of text in the order of arrival, so a row can compare the
    // calls and their order at once. Prices show six decimals because of std::to_string; open,
    // high and low are left out of the bar line.
    struct Recorder : TwsHandler {
        void OnTickPrice(long id, int field, double price) override
        {
            calls.push_back("price " + std::to_string(id) + " " + std::to_string(field) + " " + std::to_string(price));
        }
        void OnTickSize(long id, int field, long long size) override
        {
            calls.push_back("size " + std::to_string(id) + " " + std::to_string(field) + " " + std::to_string(size));
        }
        void OnHistoricalData(long id, const std::string& date, double, double, double, double close,
                              long long volume) override
        {
            calls.push_back("bar " + std::to_string(id) + " " + date + " " + std::to_string(close) + " " +
                            std::to_string(volume));
        }
        void OnError(long id, int code, const std::string& text) override
        {
            calls.push_back("error " + std::to_string(id) + " " + std::to_string(code) + " " + text);
        }
        void OnWinError(const std::string& text, int code) override
        {
            calls.push_back("refused " + text + " " + std::to_string(code));
        }
        void OnConnectionClosed() override { calls.push_back("closed"); }
        std::vector<std::string> calls;
    };
    // The number added after this text is the kind of the message, or 0 when the kind itself
    // cannot be read.
    const std::string refused = "refused Trader Workstation sent a message with a number that cannot be read. ";
    struct Case {
        Fields message;
        std::vector<std::string> calls;
    };
    // The large values are 2^32 plus a valid one: 4294967297 would wrap to field 1, 4294967304 to
    // 8 and 4294967800 to code 504. An empty price is refused too, not taken as 0. In the message
    // of two bars the fault is in the second, which shows that all numbers are read before the
    // first bar is handed on.
    for (const Case& c : std::vector<Case>{
             {{"1", "6", "5", "1", "10.25", "3", "0"}, {"price 5 1 10.250000"}},
             {{"1", "6", "5", "4294967297", "10.25", "3", "0"}, {refused + "1"}},
             {{"1", "6", "5", "1", "10.25abc", "3", "0"}, {refused + "1"}},
             {{"1", "6", "5x", "1", "10.25", "3", "0"}, {refused + "1"}},
             {{"1", "6", "5", "", "10.25", "3", "0"}, {refused + "1"}},
             {{"2", "6", "5", "8", "300"}, {"size 5 8 300"}},
             {{"2", "6", "5", "8", "2.5"}, {"size 5 8 2"}}, // the versions offered send sizes as decimals
             {{"2", "6", "5", "4294967304", "300"}, {refused + "2"}},
             {{"2", "6", "5", "8", "9223372036854775808"}, {refused + "2"}},
             {{"4", "2", "-1", "504", "Not connected"}, {"error -1 504 Not connected"}},
             {{"4", "2", "-1", "4294967800", "Not connected"}, {refused + "4"}},
             {{"1abc", "6", "5", "1", "10.25", "3", "0"}, {refused + "0"}},
             {{"4294967297", "6", "5", "1", "10.25", "3", "0"}, {refused + "0"}},
             {{"17", "9", "a", "b", "1", "20260302", "1", "2", "0.5", "1.5", "700", "1", "1"},
              {"bar 9 20260302 1.500000 700", "bar 9 finished-a-b -1.000000 -1"}},
             {{"17", "9", "a", "b", "1", "20260302", "1", "2", "0.5", "1.5x", "700", "1", "1"}, {refused + "17"}},
             {{"17", "9", "a", "b", "2", "20260302", "1", "2", "0.5", "1.5", "700", "1", "1", "20260303", "1", "2",
               "0.5", "1.5", "7OO", "1", "1"},
              {refused + "17"}}, // the first bar is not handed on either
             {{"17", "9223372036854775808", "a", "b", "0"}, {refused + "17"}},
         }) {
        // A new handler and client for each row, so no calls or leftover bytes carry over from the
        // row before.
        Recorder handler;
        TwsSocketClient client(handler);
        const bool kept = client.TakeBytes(TwsSocketClient::Frame(c.message));
        EXPECT_EQ(handler.calls, c.calls) << testing::PrintToString(c.message);
        // TakeBytes returns false exactly for the refused rows. Each row must expect at least one
        // call, because front() is used on the list.
        EXPECT_EQ(kept, c.calls.front().rfind("refused", 0) != 0) << testing::PrintToString(c.message);
    }
}

// Quotes and trades no market can have leave the stream's last quote and bars as they were.
TEST(InteractiveBrokersSource, QuotesAndTradesNoMarketCanHaveAreIgnored)
{
    auto shared = std::make_shared<RecordingClient::Shared>();
    TestIbSource source(1);
    source.SetClientFactory([shared](TwsHandler&) { return std::make_unique<RecordingClient>(shared); });
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 9;
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    const long id = 9 + CInteractiveBrokersSource::kMarketDataIdOffset;
    StreamRecord& record = *source.FindFeedStream(9);
    source.OnTickPrice(id, 1, 10.5);
    source.OnTickSize(id, 0, 300);
    source.OnTickPrice(id, 4, 10.75);
    // The count after three accepted ticks; the eight ignored ones below must leave it unchanged,
    // so charts are not told of them.
    const std::size_t updates = source.recorder.updates.size();

    // NaN compares false with everything, so a plain test for price <= 0 would let it through.
    source.OnTickPrice(id, 1, std::numeric_limits<double>::quiet_NaN());
    source.OnTickPrice(id, 1, -1); // "no quote"
    source.OnTickPrice(id, 1, 0);
    source.OnTickSize(id, 0, -5);
    // 2^40 does not fit 32 bits and would become 0 if it were cut to that width.
    source.OnTickSize(id, 0, 1LL << 40);
    EXPECT_EQ(record.bid, 10.5);
    EXPECT_EQ(record.bidSize, 300);
    source.OnTickPrice(id, 4, std::numeric_limits<double>::infinity());
    source.OnTickPrice(id, 4, -2);
    source.OnTickPrice(id, 4, 0); // no traded price: it must not become the bar's low
    EXPECT_EQ(record.tickPrice, 10.75);
    EXPECT_EQ(source.recorder.CountNotes(kErrRefusedValue), 1) << "one warning for the stream";
    // The bar being built when the trade at 10.75 came. High and low are both still 10.75, as that
    // is its only trade.
    const CStreamBar& bar = record.ring[static_cast<size_t>(record.writeIndex)];
    EXPECT_DOUBLE_EQ(bar.high, 10.75);
    EXPECT_DOUBLE_EQ(bar.low, 10.75);
    EXPECT_EQ(source.recorder.updates.size(), updates);
}

// Ticks arrive on the worker while the user stops and starts the symbol's stream on the main
// thread: a tick never works on a record that its removal frees.
TEST(InteractiveBrokersSource, TicksForAStreamBeingRemovedNeverTouchItsFreedRecord)
{
    auto shared = std::make_shared<RecordingClient::Shared>();
    TestIbSource source(1);
    source.SetClientFactory([shared](TwsHandler&) { return std::make_unique<RecordingClient>(shared); });
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 9;
    stream.exchange = StockWeek();
    const long id = 9 + CInteractiveBrokersSource::kMarketDataIdOffset;
    std::atomic<bool> done{false};
    // Plays the worker's part, since the recording client delivers no ticks of its own.
    std::thread ticks([&] {
        // Mostly sizes of a kind the source keeps no record of: the stream is held only briefly,
        // so that removals run often and meet a look-up in flight.
        for (int i = 0; !done; ++i) {
            source.OnTickSize(id, 5, 100);
            if (i % 64 == 0)
                source.OnTickPrice(id, 4, 10.0 + i % 7);
        }
    });
    // Ends after 20000 rounds or one second, whichever comes first, so a slow machine does not
    // stretch the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < until; ++round) {
        ASSERT_EQ(source.AddStream(stream), kOk);
        ASSERT_EQ(source.RemoveStream(9), kOk);
    }
    // The thread uses the source and the flag by reference, so it is stopped and joined before
    // either goes out of scope.
    done = true;
    ticks.join();
    EXPECT_FALSE(source.IsStreamed(9));
}

// The worker writes quotes and trades while an open chart reads them under the stream's guard.
TEST(InteractiveBrokersSource, QuotesAreWrittenUnderTheGuardAChartReadsThemUnder)
{
    auto shared = std::make_shared<RecordingClient::Shared>();
    TestIbSource source(1);
    source.SetClientFactory([shared](TwsHandler&) { return std::make_unique<RecordingClient>(shared); });
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 9;
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    const long id = 9 + CInteractiveBrokersSource::kMarketDataIdOffset;
    CStreamRecord& record = *source.FindStream(9);
    std::thread worker([&] {
        for (int i = 1; i <= 2000; ++i) {
            // Odd rounds write the ask and its size, even rounds the bid and its size, so the last
            // values are an ask size of 1999 and a bid size of 2000.
            source.OnTickPrice(id, 1 + i % 2, 10.0 + i % 7);
            source.OnTickSize(id, i % 2 == 0 ? 0 : 3, i);
            source.OnTickPrice(id, 4, 10.0 + i % 5);
        }
    });
    double seen = 0;
    for (int i = 0; i < 2000; ++i) {
        // Locked anew in each round, so the writing thread gets its turns between the reads. The
        // sum makes use of every field read.
        std::lock_guard<std::mutex> lock(record.guard);
        seen += record.bid + record.ask + static_cast<double>(record.bidSize + record.askSize) + record.tickPrice;
    }
    worker.join();
    std::lock_guard<std::mutex> lock(record.guard);
    EXPECT_EQ(record.askSize, 1999);
    EXPECT_EQ(record.bidSize, 2000);
    EXPECT_GE(seen, 0);
}

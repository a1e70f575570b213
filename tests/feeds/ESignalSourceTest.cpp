/*
 * Drives CESignalSource through initialisation, history requests and streaming against in-process
 * fakes of the vendor library and its manager program. Push puts a message in a per-handle queue
 * and sets that channel's event; the source then takes it out through FetchMessage on a worker
 * thread. The tests compare what the fakes recorded with what reached the recorder through the
 * source's callbacks. Since results arrive on another thread, a test waits with eventually before
 * it looks at anything a pushed message causes. Start has to succeed before any request, because
 * it also hands the recorder's callbacks to the source.
 */
#include "feeds/esignal/ESignalSource.h"
#include "FeedTestSource.h"
#include "FixedClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

using foundation::DateTime;
using namespace feeds;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Polls in steps of 10 ms for at most about 5 seconds, then evaluates the condition one last time,
// so a change during the final sleep still counts. The condition runs again after it has become
// true, so it must be repeatable.
template <typename Condition> bool eventually(Condition condition)
{
    for (int waited = 0; waited < 5000 && !condition(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// Writes the low byte first whatever the host's byte order: 2026 (0x07EA) becomes EA 07 00 00. The
// four bytes must already exist in the vector, as nothing here grows it.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Copies the host's own representation, so unlike put32 the byte order follows the machine.
void putDouble(Bytes& b, std::size_t at, double v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The vendor library in-process: channels answer their connection at once, messages are queued
// by the test and fetched by the channel workers.
class FakeESignalLibrary : public ESignalLibrary {
public:
    // The type decides how the data is laid out. The tests use 0 for a channel's connection
    // answer, 1 for a lost server, 6 for the tick server's day count, 23 for trades and quotes and
    // 38 for daily or weekly bars.
    struct Message {
        int type;
        int value;
        std::string symbol;
        Bytes data;
    };
    int level = kInterfaceLevel;
    int dayCount = 60;
    bool answerBeforeHandle = false;

    short Connect(int, const AppBlock& application, ReplyBlock& reply) override
    {
        app = application;
        // The level goes out as two bytes, low byte first: 76 gives 76 and 0.
        reply[128] = static_cast<std::uint8_t>(level & 0xFF);
        reply[129] = static_cast<std::uint8_t>(level >> 8);
        return 0;
    }
    void Disconnect() override { ++disconnects; }
    // The handle is the channel kind itself, which lets a test address a channel by a fixed
    // number: here 1 is streaming, 2 and 32 are tick servers and 4 is daily history.
    short OpenChannel(const std::string&, const std::string&, const std::string&, int kind, std::int32_t& handle,
                      ManualEvent& dataEvent) override
    {
        handle = kind;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The event is borrowed from the caller and has to be registered before the Push
            // below, which would otherwise find no event to set. The lock ends with this block
            // because Push takes the same non-recursive mutex.
            m_events[kind] = &dataEvent;
        }
        // Read before the Push: a fetch that the message triggers would otherwise already be in
        // the count, and the loop below would wait its full time.
        const int fetchesBefore = m_fetches;
        Push(kind, {0, 0, "", {}});
        // A library that signals its first message before it hands back the handle: the worker
        // has looked, with no handle, before the caller knows it.
        if (answerBeforeHandle)
            for (int waited = 0; waited < 5000 && m_fetches == fetchesBefore; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    void CloseChannel(std::int32_t handle) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        closed.push_back(handle);
    }
    // A message that does not fit stays at the front and only its size is reported, so the caller
    // can enlarge the buffer and ask again. With a 202-byte block and a 100-byte buffer, the first
    // call returns kBufferTooSmall with size 202 and the next one, given 202 bytes, delivers it.
    short FetchMessage(std::int32_t handle, int& type, int& value, std::string& symbol, Bytes& data,
                       std::size_t& size) override
    {
        // Counted before anything else, so that a fetch with a handle that has no queue also ends
        // the wait in OpenChannel. It is atomic because that wait reads it without the lock.
        ++m_fetches;
        std::lock_guard<std::mutex> lock(m_lock);
        // An unknown handle gets a new empty queue here and so ends in kNoMessage.
        auto& queue = m_queues[handle];
        if (queue.empty())
            return kNoMessage;
        const Message& m = queue.front();
        if (data.size() < m.data.size()) {
            size = m.data.size();
            return kBufferTooSmall;
        }
        type = m.type;
        value = m.value;
        symbol = m.symbol;
        std::copy(m.data.begin(), m.data.end(), data.begin());
        // The buffer keeps its length, so only the first size bytes belong to this message.
        size = m.data.size();
        // Popped last, because m refers to the element in the queue.
        queue.pop_front();
        return 0;
    }
    short AddSymbol(std::int32_t, const std::string& symbol) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        symbols.push_back(symbol);
        return 0;
    }
    short RemoveSymbol(std::int32_t, const std::string& symbol) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        removed.push_back(symbol);
        return 0;
    }
    // Two implied decimals whatever the second argument says: 1234 becomes 12.34.
    double PriceToDecimal(std::int32_t price, std::uint8_t) override { return price / 100.0; }
    // Only records the request. No bars come back until the test pushes a type-38 message itself.
    short RequestDailyBars(std::int32_t, const std::string& symbol, long start, long end, int period,
                           std::int32_t request) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        daily.push_back({symbol, start, end, period, request});
        return 0;
    }
    short RequestIntradayBars(std::int32_t handle, const std::string&, long long start, long long, int minutes,
                              const std::string&, std::int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        intraday.push_back({handle, start, minutes});
        return 0;
    }
    // Answers at once with the number of days kept, as text at offset 44, such as "TSDAYS=60". The
    // 64-byte block leaves 20 characters for it, enough for the 7 of the label and any int.
    short RequestTickData(std::int32_t handle, const std::string& symbol, long long, long long, const std::string&,
                          std::int32_t) override
    {
        Bytes data(64, 0);
        const std::string text = "TSDAYS=" + std::to_string(dayCount);
        std::memcpy(data.data() + 44, text.data(), text.size());
        Push(handle, {6, 0, symbol, data});
        return 0;
    }

    // Queues first and signals afterwards, outside the lock, so that a woken worker finds the
    // message and can enter FetchMessage without waiting for this thread.
    void Push(int handle, Message message)
    {
        ManualEvent* event = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queues[handle].push_back(std::move(message));
            // For a channel that was never opened this yields null: the message then waits in its
            // queue without a signal.
            event = m_events[handle];
        }
        if (event != nullptr)
            event->Set();
    }

    // Dates are kept as the source sends them, as yyyymmdd numbers such as 20260202.
    struct Daily {
        std::string symbol;
        long start, end;
        int period;
        std::int32_t request;
    };
    struct Intraday {
        int handle;
        // Unix seconds, compared below with the result of ExchangeTimeToUnixSeconds.
        long long start;
        int minutes;
    };
    AppBlock app{};
    int disconnects = 0;
    std::vector<std::int32_t> closed;
    std::vector<std::string> symbols, removed;
    std::vector<Daily> daily;
    std::vector<Intraday> intraday;

private:
    // Guards the queues, the events and the vectors of recorded calls, which the test's thread and
    // the channel workers may touch at the same time.
    std::mutex m_lock;
    std::atomic<int> m_fetches{0};
    std::map<int, std::deque<Message>> m_queues;
    std::map<int, ManualEvent*> m_events;
};

class FakeManager : public ESignalDataManager {
public:
    bool running = false;
    std::string path = "/opt/vendor";
    std::vector<std::string> started;
    bool IsRunning() override { return running; }
    std::string ReadStartPath() override { return path; }
    // Reports success but leaves running as it is, so a test that needs a running manager sets the
    // flag itself.
    bool Start(const std::string& program) override
    {
        started.push_back(program);
        return true;
    }
};

class TestESignalSource : public FixedClock<CESignalSource> {
public:
    TestESignalSource(std::shared_ptr<FakeESignalLibrary> library, std::shared_ptr<FakeManager> manager)
        : FixedClock(library, manager, Settings())
    {
    }
    // Disconnects here rather than leaving it to the base class: the recorder is destroyed before
    // the base destructor runs, and a late callback would then write into a dead object.
    ~TestESignalSource() override { Disconnect(); }
    // Static because the result is passed to the base constructor, before this object exists. The
    // two 2000 ms waits are upper limits for answers the fake gives at once.
    static ESignalSettings Settings()
    {
        ESignalSettings s;
        s.managerStartWait = std::chrono::milliseconds(1);
        s.connectWait = std::chrono::milliseconds(2000);
        s.dayCountWait = std::chrono::milliseconds(2000);
        return s;
    }
    // The numbers 3, 12 and 2026 are looked for again in the application block by the first test.
    short Start() { return Initialise("user", "secret", 3, 12, 18, 2026, recorder.Callbacks()); }
    FeedTestSource recorder;
};

// The source is declared last, so it is built from finished fakes and destroyed before the fixture
// lets go of them.
struct ESignalFixture {
    std::shared_ptr<FakeESignalLibrary> library = std::make_shared<FakeESignalLibrary>();
    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    TestESignalSource source{library, manager};
};

// A type-23 trade/quote block at 2026-03-04 11:45:00 UTC.
Bytes quoteBlock(std::uint32_t flags, int last, int bid, int ask, std::uint32_t size, bool quote)
{
    Bytes b(202, 0);
    // Prices are whole hundredths here, to suit the fake's PriceToDecimal; a price the message
    // does not carry is passed as 0.
    put32(b, 0, flags);
    put32(b, 8, static_cast<std::uint32_t>(last));
    put32(b, 12, static_cast<std::uint32_t>(bid));
    put32(b, 16, static_cast<std::uint32_t>(ask));
    put32(b, 48, size);
    // The time runs from the smallest unit up: second, minute, hour, day, month, then the year as
    // two bytes with the low one first.
    b[87] = 0;
    b[88] = 45;
    b[89] = 11;
    b[90] = 4;
    b[91] = 3;
    b[92] = 2026 & 0xFF;
    b[93] = 2026 >> 8;
    b[100] = quote ? 1 : 0;
    return b;
}

// The literals are unsigned because bit 31 does not fit a signed 32-bit int. The streaming test
// clears that bit to build a block that must not count as a trade.
constexpr std::uint32_t kTradeFlags =
    1u << 1 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 12 | 1u << 21 | 1u << 31;

} // namespace

// Covers three starts: with no library, with a library of too low a level, and a good one. The
// too-old library still counts as installed; it is Initialise that refuses it with -10007, after
// giving the connection back through one Disconnect.
TEST(ESignalSource, WithoutTheVendorLibraryItIsNotInstalled)
{
    CESignalSource none(nullptr, nullptr);
    EXPECT_FALSE(none.IsInstalled());
    FeedTestSource recorder;
    EXPECT_NE(none.Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()), kOk);
    EXPECT_EQ(none.RequestHistory(DailyRequest(1, DateTime(2026, 3, 2), DateTime(2026, 3, 4))), kErrNotInitialised);

    ESignalFixture old;
    old.library->level = 76;
    EXPECT_TRUE(old.source.IsInstalled());
    EXPECT_EQ(old.source.Start(), -10007);
    EXPECT_EQ(old.library->disconnects, 1);

    ESignalFixture f;
    ASSERT_EQ(f.source.Start(), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.library->app.data())), "Orvantique");
    EXPECT_EQ(f.library->app[14], 3);
    EXPECT_EQ(f.library->app[16], 12);
    // The shift binds tighter than the or: 0xEA | 0x07 << 8 is 0x07EA, or 2026.
    EXPECT_EQ(f.library->app[18] | f.library->app[19] << 8, 2026);
    EXPECT_EQ(f.source.GetSymbolClass("VOD-LSE"), 1);
    EXPECT_EQ(f.source.GetSymbolClass("ES-CM"), 0);
}

// Builds a type-38 reply by hand: a 172-byte head with the bar count at 4, the last-message mark
// at 164 and the request's id at 168, then 96 bytes for each bar. The 4 at offset 168 is the data
// id, while the 4 given to Push is the channel's handle.
TEST(ESignalSource, DailyHistoryArrivesInReplyMessages)
{
    ESignalFixture f;
    ASSERT_EQ(f.source.Start(), kOk);
    CHistoryRequestArgs weekly = DailyRequest(4, DateTime(2026, 2, 2), DateTime(2026, 2, 27));
    weekly.periodicityKind = kWeekly;
    ASSERT_EQ(f.source.RequestHistory(weekly), kOk);
    ASSERT_EQ(f.library->daily.size(), 1u);
    EXPECT_EQ(f.library->daily[0].start, 20260202);
    EXPECT_EQ(f.library->daily[0].period, 1);

    Bytes reply(172 + 2 * 96, 0);
    put32(reply, 4, 2);
    put32(reply, 164, 1); // last message
    put32(reply, 168, 4);
    for (int i = 0; i < 2; ++i) {
        // The bars start at 172 and 268.
        const std::size_t b = 172 + static_cast<size_t>(i) * 96;
        put32(reply, b, i == 0 ? 20260202 : 20260209);
        // Open, high, low, close and volume of a bar a market can have.
        const double values[] = {11, 14, 10, 13, 12};
        for (std::size_t k = 0; k < 5; ++k)
            putDouble(reply, b + 8 + k * 8, values[k]);
        putDouble(reply, b + 48, 5); // open interest, dropped for weekly bars
    }
    f.library->Push(4, {38, 0, "ACME", reply});
    Bytes stray = reply;
    // No request has id 99, so this copy must produce a note with -10025 and leave the bars of
    // request 4 alone.
    put32(stray, 168, 99);
    f.library->Push(4, {38, 0, "ACME", stray});
    // The stray message was queued second, so once its note is there the real reply has been
    // handled too and the checks below need no wait of their own.
    ASSERT_TRUE(eventually([&] { return f.source.recorder.CountNotes(-10025) == 1; }));
    ASSERT_EQ(f.source.recorder.Snapshot(f.source.recorder.historyReady), std::vector<long>{4});
    const CHistoryRequest* bars = f.source.FindHistory(4);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->received, 2);
    EXPECT_EQ(bars->bars[1].close, 13);
    EXPECT_EQ(bars->bars[1].openInterest, 0);

    // A lost history server clears its requests and says so.
    ASSERT_EQ(f.source.RequestHistory(DailyRequest(5, DateTime(2026, 2, 2), DateTime(2026, 2, 27))), kOk);
    // Request 5 has had no answer yet, so it is the one that the lost connection has to clear.
    f.library->Push(4, {1, 0, "", {}});
    ASSERT_TRUE(eventually([&] { return f.source.recorder.CountNotes(-11105) == 1; }));
    EXPECT_FALSE(f.source.IsRequested(5));
    EXPECT_FALSE(f.source.IsChannelOpen(ESignalChannelKind::Daily));
}

// Follows one stream from AddStream to StopStreaming. A 299-character start path is refused with
// -10031 before anything is started, which the later check for exactly one started program
// confirms. The symbol reaches the library in capitals, "acme" as "ACME".
TEST(ESignalSource, StreamingStartsTheDataManagerAndTurnsMessagesIntoTicks)
{
    ESignalFixture f;
    ASSERT_EQ(f.source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "acme";
    stream.dataId = 8;
    stream.exchange = StockWeek();
    f.manager->path = std::string(299, 'x');
    EXPECT_EQ(f.source.AddStream(stream), -10031);
    f.manager->path = "/opt/vendor";
    ASSERT_EQ(f.source.AddStream(stream), kOk);
    EXPECT_EQ(f.manager->started, std::vector<std::string>{"/opt/vendor/winros.exe"});
    EXPECT_EQ(f.library->symbols, std::vector<std::string>{"ACME"});
    StreamRecord* record = f.source.FindFeedStream(8);
    ASSERT_NE(record, nullptr);

    f.library->Push(1, {23, 0, "ACME", quoteBlock(kTradeFlags & ~(1u << 31), 1000, 0, 0, 5, false)}); // no bit 31
    f.library->Push(1, {23, 0, "ACME", quoteBlock(kTradeFlags, 1234, 0, 0, 300, false)});
    f.library->Push(
        1, {23, 0, "ACME", quoteBlock((kTradeFlags & ~(1u << 31)) | 1u << 30 | 1u << 18, 0, 1230, 0, 0, true)});
    // Three blocks go in but two updates are expected: the first block, without bit 31, must not
    // be reported.
    ASSERT_TRUE(eventually([&] { return f.source.recorder.Snapshot(f.source.recorder.updates).size() == 2; }));
    {
        // The channel's worker may write to the record, so its fields are read under the record's
        // own guard.
        std::lock_guard<std::mutex> lock(record->guard);
        // Exact comparison is sound: 1234 / 100.0 and the literal 12.34 both round to the same
        // nearest double. The later quote changes the bid but must leave this trade price alone,
        // although its own last price is 0.
        EXPECT_EQ(record->tickPrice, 12.34);
        EXPECT_EQ(record->tickVolume, 300);
        EXPECT_EQ(record->bid, 12.30);
        EXPECT_EQ(record->tickTime.Value(), DateTime(2026, 3, 4, 11, 45, 0).Value());
    }

    // The Data Manager already runs: nothing is started again; removing a stream drops its symbol.
    f.manager->running = true;
    stream.dataId = 9;
    ASSERT_EQ(f.source.AddStream(stream), kOk);
    EXPECT_EQ(f.manager->started.size(), 1u);
    EXPECT_EQ(f.source.RemoveStream(8), kOk);
    EXPECT_EQ(f.library->removed, std::vector<std::string>{"ACME"});
    EXPECT_EQ(f.source.RemoveStream(8), kErrUnknownDataId);
    // Stream 9 is still there, so removing stream 8 leaves the channel open.
    EXPECT_TRUE(f.source.IsChannelOpen(ESignalChannelKind::Streaming));
    EXPECT_EQ(f.source.StopStreaming(), kOk);
    EXPECT_FALSE(f.source.IsChannelOpen(ESignalChannelKind::Streaming));
}

// The worker's early fetch finds no message under the handle it has, so the connection answer
// stays queued while its signal is already used up. AddStream succeeds only if the source looks
// again once it has the handle.
TEST(ESignalSource, AChannelWhoseLibraryAnswersBeforeItGivesTheHandleStillOpens)
{
    ESignalFixture f;
    ASSERT_EQ(f.source.Start(), kOk);
    f.library->answerBeforeHandle = true;
    CStreamRequestArgs stream;
    stream.symbol = "acme";
    stream.dataId = 8;
    stream.exchange = StockWeek();
    EXPECT_EQ(f.source.AddStream(stream), kOk) << "the connection result is fetched once the handle is known";
    EXPECT_TRUE(f.source.IsChannelOpen(ESignalChannelKind::Streaming));
}

// The fake keeps 60 days, today included, so a request reaching back to 4 December has to be cut
// to the earliest day kept before it goes out.
TEST(ESignalSource, IntradayRangesStayWithinTheDaysTheTickServerKeeps)
{
    ESignalFixture f;
    ASSERT_EQ(f.source.Start(), kOk);
    CHistoryRequestArgs far = DailyRequest(6, DateTime(2025, 12, 4, 10, 0, 0), DateTime(2026, 3, 3, 12, 0, 0));
    far.periodicityKind = kIntraday;
    far.barSeconds = 300;
    ASSERT_EQ(f.source.RequestHistory(far), kOk);
    ASSERT_EQ(f.source.DayCount(ESignalChannelKind::DomesticTick), 60);
    ASSERT_EQ(f.library->intraday.size(), 1u);
    EXPECT_EQ(f.library->intraday[0].handle, 2);
    EXPECT_EQ(f.library->intraday[0].minutes, 5);
    // 59 weekdays before Wednesday 4 March 2026 is Thursday 11 December 2025, at the asked time of day.
    long long expected = 0;
    // Eleven whole weeks take off 55 weekdays and reach 17 December; the other four are the 16th,
    // 15th, 12th and 11th.
    ASSERT_TRUE(CDataSourceBase::ExchangeTimeToUnixSeconds(DateTime(2025, 12, 11, 10, 0, 0), {}, expected));
    EXPECT_EQ(f.library->intraday[0].start, expected);

    CHistoryRequestArgs old = far;
    old.dataId = 7;
    // This range ends before 11 December, so cutting it leaves nothing to ask for and the request
    // fails.
    old.end = DateTime(2025, 12, 1, 12, 0, 0);
    EXPECT_EQ(f.source.RequestHistory(old), -10039);
    CHistoryRequestArgs abroad = far;
    abroad.dataId = 8;
    abroad.ticker = "VOD-LSE";
    ASSERT_EQ(f.source.RequestHistory(abroad), kOk);
    // The suffix that gives VOD-LSE symbol class 1 in the first test sends it to the other tick
    // channel here.
    EXPECT_EQ(f.library->intraday.back().handle, 32);
}

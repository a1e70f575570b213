/*
 * Drives the IQFeed source over real loopback sockets against an in-process peer and checks the
 * commands it sends, the bars and ticks it takes and the errors it reports. The subclass
 * TestIQFeed replaces clock, zone lookup, timers and callbacks, so market time moves only when a
 * test sets it. The source works on threads of its own, so the callbacks record into vectors under
 * one mutex and the tests poll for results with Eventually. A peer is built before its source,
 * which needs the ports, and is therefore destroyed after it.
 */
#include "feeds/iqfeed/IQFeedSource.h"
#include "FeedTestSource.h"
#include "IQFeedPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using foundation::DateTime;
using namespace feeds;

namespace {

// The source on a clock the test sets (in the exchange's time, which is the feed's own zone),
// with timers that only record and callbacks that record and answer like the import manager.
class TestIQFeed : public CIQFeedSource {
public:
    // One call of the message callback; its third argument is dropped.
    struct Note {
        short code;
        long dataId;
        std::string text;
    };

    // Reads the ports from a peer that is already listening; the peer itself is not kept.
    explicit TestIQFeed(const IQFeedPeer& peer, std::unique_ptr<IQFeedClient> client = nullptr)
        : TestIQFeed(SettingsFor(peer.Level1Port(), peer.HistoryPort()), std::move(client))
    {
    }
    TestIQFeed(IQFeedSettings settings, std::unique_ptr<IQFeedClient> client)
        : CIQFeedSource(std::move(settings), std::move(client))
    {
        // The source asks for the time through this lambda, so a new m_utc counts from its next
        // call on, whichever thread makes it.
        SetClock([this] { return DateTime(m_utc.load()); });
        SetExchangeNow(DateTime(2026, 3, 4, 9, 30, 5)); // a Wednesday
    }
    // By the time the base destructor runs, the mutex and vectors below are gone and virtual calls
    // no longer reach the overrides here, so a thread still running then would touch a dead
    // object.
    ~TestIQFeed() override { Disconnect(); } // the threads stop before this object goes

    static IQFeedSettings SettingsFor(unsigned short level1, unsigned short history)
    {
        // Everything but the two ports keeps its default, the registration key included.
        IQFeedSettings s;
        s.level1Port = level1;
        s.historyPort = history;
        return s;
    }
    short Start() { return Initialise("user", "secret", 1, 1, 1, 2026, Callbacks()); }
    void SetExchangeNow(const DateTime& exchange)
    {
        // The source's clock runs in UTC while the tests think in exchange time, so the value is
        // converted with the feed's own zone rules before it is stored.
        DateTime utc;
        ZoneTimeToUtc(exchange, FeedZone(), utc);
        m_utc = utc.Value();
    }
    // Each callback captures this object and may run on one of the source's threads, which is why
    // each one takes m_lock, directly or through Record.
    CDataSourceCallbacks Callbacks()
    {
        CDataSourceCallbacks c;
        c.streamUpdate = [this](CDataSource*, long id) { Record(updates, id); };
        c.streamingBarDataReady = [this](CDataSource*, long id) { Record(barsReady, id); };
        c.historicalBarDataReady = [this](CDataSource*, long id) {
            Record(historyReady, id);
            // Tells a stream's gap fill from a plain history request. A plain request such as id 7
            // is only recorded, and the test looks at its bars later through FindHistory.
            if (IsStreamed(id)) {
                // What the import manager stores of a gap fill: the bars it received.
                if (const CHistoryRequest* bars = FindHistory(id)) {
                    // Record has released the mutex by now, so taking it again is fine; std::mutex
                    // is not recursive. The scope ends before ProcessGapFill for the same reason:
                    // a callback raised from there would lock it once more.
                    std::lock_guard lock(m_lock);
                    // Bounded by both the received count and the vector's length, so a count
                    // larger than the vector cannot index past its end.
                    for (long i = 0; i < bars->received && i < static_cast<long>(bars->bars.size()); ++i)
                        stored.push_back(bars->bars[static_cast<size_t>(i)].date);
                }
                ProcessGapFill(id); // as the import manager does once it stored the bars
            }
        };
        c.requestProgress = [this](long, float percent) {
            std::lock_guard lock(m_lock);
            progress.push_back(percent);
        };
        c.message = [this](short code, long id, const std::string&, const std::string& text) {
            std::lock_guard lock(m_lock);
            notes.push_back({code, id, text});
        };
        return c;
    }
    int CountNotes(short code)
    {
        std::lock_guard lock(m_lock);
        int n = 0;
        for (const Note& note : notes)
            n += note.code == code ? 1 : 0;
        return n;
    }
    // Takes m_lock itself, so a caller must not hold it. The tests call this and CountNotes first
    // and lock afterwards.
    std::size_t Count(const std::vector<long>& list)
    {
        std::lock_guard lock(m_lock);
        return list.size();
    }

    // Guards the vectors below. The timer flags and the clock are atomics and are used without it.
    std::mutex m_lock;
    std::vector<long> updates, barsReady, historyReady;
    std::vector<float> progress;
    std::vector<Note> notes;
    std::vector<DateTime> stored; // the bars of the streams' gap fills, as they arrived
    std::atomic<bool> barTimer{false}, gapFillTimer{false};

protected:
    // Any non-empty exchange zone name resolves to the feed's zone, so exchange time and feed time
    // are the same in these tests; an empty name fails.
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        zone = FeedZone();
        return !name.empty();
    }
    // Sets a flag and schedules nothing, so no timer fires during a test and the lines the peer
    // sends are what moves a stream on.
    bool StartTimer(Timer timer) override
    {
        (timer == Timer::Bar ? barTimer : gapFillTimer) = true;
        return true;
    }
    void StopTimer(Timer timer) override { (timer == Timer::Bar ? barTimer : gapFillTimer) = false; }
    bool IsTimerRunning(Timer timer) const override { return timer == Timer::Bar ? barTimer : gapFillTimer; }

private:
    void Record(std::vector<long>& list, long id)
    {
        std::lock_guard lock(m_lock);
        list.push_back(id);
    }
    // The clock as the number DateTime::Value gives. An atomic double lets the test move the time
    // while the source's threads read it.
    std::atomic<double> m_utc{0};
};

// Waits for a condition that another thread brings about.
bool Eventually(const std::function<bool()>& condition)
{
    // Up to 1000 tries 10 ms apart, so about ten seconds before giving up. The condition runs with
    // no lock held and has to take whatever guards the data it reads.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a change that came during the final sleep.
    return condition();
}

// A level-1 update line of 49 fields.
std::string QuoteLine(const std::string& symbol, const std::string& last, const std::string& size,
                      const std::string& time, const std::string& date = "03/04/2026", int fields = 49)
{
    // Fields not set below stay empty but keep their commas, so positions hold. The count must be
    // at least 31, because index 30 is written without a check.
    std::vector<std::string> f(static_cast<size_t>(fields));
    f[0] = "Q";
    f[1] = symbol;
    f[3] = last;
    f[7] = size;
    // Fields 10 to 13 are bid, ask, bid size and ask size. They are fixed, so tests can expect a
    // bid of 9.95 or an ask size of 400 from any line they have not altered.
    f[10] = "9.95";
    f[11] = "10.05";
    f[12] = "300";
    f[13] = "400";
    // The letter after the time tells the kinds apart: the tests send "t" or "T" for a trade and
    // "b" for a quote.
    f[17] = time;
    f[30] = date;
    std::string line;
    for (size_t i = 0; i < f.size(); ++i)
        line += (i ? "," : "") + f[i];
    return line + "\n";
}

// Cuts a text into pieces of odd sizes, so that lines and the end mark are split.
std::vector<std::string> OddPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    // The position moves on by the old size before the size grows, which gives pieces of 7, 13, 19
    // and so on; substr shortens the last one.
    for (std::size_t at = 0, size = 7; at < text.size(); at += size, size += 6)
        pieces.push_back(text.substr(at, size));
    return pieces;
}

} // namespace

TEST(IQFeedSource, HistoryBarsSplitAtOddByteOffsetsAreReadWholeAndInOrder)
{
    // Newest bar first, each row being stamp, high, low, open, close, volume and one more field.
    // The source must hand the bars over oldest first, so 2 March becomes bars[0]. The blank line
    // and the carriage returns must not count as bars or spoil the end mark.
    const std::string reply = "2026-03-03 00:00:00,11.5,10.25,10.5,11.25,12345,0\r\n"
                              "2026-03-02 00:00:00,10.75,9.5,10,10.5,9000,0\r\n"
                              "\n"
                              "!ENDMSG!\r\n";
    IQFeedPeer peer([&](const std::string&) { return OddPieces(reply); });
    TestIQFeed source(peer);
    ASSERT_EQ(source.Start(), kOk);
    EXPECT_EQ(peer.KeyEcho(), "S,KEY,1234\n");

    ASSERT_EQ(source.RequestHistory(DailyRequest(7, DateTime(2026, 3, 2), DateTime(2026, 3, 3))), kOk);
    ASSERT_TRUE(Eventually([&] { return source.FindHistory(7) != nullptr; }));
    // From 2 March to the clock's 4 March is two days, and the command asks for four daily bars.
    EXPECT_EQ(peer.Commands(), std::vector<std::string>{"HD,ACME,4;"});
    const CHistoryRequest& bars = *source.FindHistory(7);
    ASSERT_EQ(bars.received, 2);
    const CStreamBar& first = bars.bars[0];
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(first.date, DateTime(2026, 3, 2)));
    EXPECT_DOUBLE_EQ(first.open, 10);
    EXPECT_DOUBLE_EQ(first.high, 10.75);
    EXPECT_DOUBLE_EQ(first.low, 9.5);
    EXPECT_DOUBLE_EQ(first.close, 10.5);
    EXPECT_DOUBLE_EQ(first.volume, 9000);
    EXPECT_DOUBLE_EQ(bars.bars[1].close, 11.25);
    // Count locks m_lock itself, so it has to come before the guard on the next line.
    EXPECT_EQ(source.Count(source.historyReady), 1u);
    std::lock_guard lock(source.m_lock);
    ASSERT_FALSE(source.progress.empty());
    EXPECT_FLOAT_EQ(source.progress.back(), 100.0f);
}

// The command lines of the periodicities, with the source's own limits.
TEST(IQFeedSource, HistoryCommandsCarryTheBarCountOrTheDaysAndMinutes)
{
    IQFeedPeer peer([](const std::string&) { return std::vector<std::string>{"!ENDMSG!\n"}; });
    TestIQFeed source(peer);
    ASSERT_EQ(source.Start(), kOk);
    struct Case {
        short periodicity;
        short barSeconds;
        DateTime start;
        std::string command;
    };
    // A start in 2000 lies far more than 3650 days back, so the daily count stops at that limit.
    // The weekly case spans 365 days, 52 whole weeks and a day, and asks for 54. In the last case
    // 3600 seconds become 60 minutes, after a count of 4 days.
    const std::vector<Case> cases = {
        {0, 1, DateTime(2000, 1, 1), "HD,ACME,3650;"},
        {1, 1, DateTime(2025, 3, 4), "HW,ACME,54;"},
        {3, 3600, DateTime(2026, 3, 1, 9, 30, 0), "HM,ACME,4,60;"},
    };
    // Ids run 1, 2, 3 with the cases, so after each request the number of finished ones equals its
    // id, and id 3 is the hourly case looked up after the loop.
    long id = 1;
    for (const Case& c : cases) {
        CHistoryRequestArgs request;
        request.ticker = "ACME";
        request.dataId = id;
        request.periodicityKind = c.periodicity;
        request.barSeconds = c.barSeconds;
        request.start = c.start;
        request.end = DateTime(2026, 3, 4);
        request.exchange = StockWeek();
        ASSERT_EQ(source.RequestHistory(request), kOk) << c.command;
        // Each request is finished before the next goes out, so the last command the peer holds is
        // the one of this case.
        ASSERT_TRUE(Eventually([&] { return source.Count(source.historyReady) == static_cast<size_t>(id); }));
        EXPECT_EQ(peer.Commands().back(), c.command);
        ++id;
    }
    long expected = 0;
    source.MakeHistoryCommand(*source.FindRequest(3), expected);
    // 6.5 hours round up to 7 hourly bars, with 2 added, for each of the 4 days: 36.
    EXPECT_EQ(expected, 4 * (7 + 2)) << "a 6.5-hour session of hourly bars";

    // A symbol that would end the command and start another is refused.
    CHistoryRequestArgs injected = DailyRequest(9, DateTime(2026, 3, 2), DateTime(2026, 3, 3));
    // The refusal is the return value of the call itself, so there is nothing to wait for.
    injected.ticker = "ACME;HD,X,1";
    EXPECT_EQ(source.RequestHistory(injected), kErrEmptySymbol);
}

TEST(IQFeedSource, IntradayHistoryStampsAreBarEndsInTheFeedZone)
{
    const auto zone = CIQFeedSource::FeedZone();
    // The bar's length is taken off its end stamp: 10:00 less 300 seconds is 09:55. A length of 0
    // leaves the stamp as it is.
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(CIQFeedSource::ParseHistoryTimestamp("2008-03-05 10:00:00", 300, zone),
                                              DateTime(2008, 3, 5, 9, 55, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(CIQFeedSource::ParseHistoryTimestamp("2008-03-05 10:00:00", 0, zone),
                                              DateTime(2008, 3, 5, 10, 0, 0)));
    // A default-constructed zone stands for UTC here, so the expected value shows the feed's
    // offset: 09:30 on 1 July is 13:30, four hours on.
    foundation::TimeZoneInformation utc;
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(CIQFeedSource::ParseLevel1Timestamp("07/01/2026", "09:30T", utc),
                                              DateTime(2026, 7, 1, 13, 30, 0)))
        << "summer time in the feed's zone";
    // The formats are strict: a stamp without seconds, or a month and day without leading zeros,
    // gives an invalid date and not a guess.
    EXPECT_FALSE(CIQFeedSource::ParseHistoryTimestamp("2008-03-05 10:00", 300, zone).IsValid());
    EXPECT_FALSE(CIQFeedSource::ParseLevel1Timestamp("3/4/2026", "09:30T", zone).IsValid());
}

TEST(IQFeedSource, TradesAtFakeClockTimesBecomeOneMinuteBarsAfterTheGapFill)
{
    // The first command asks for two days and gets the end of the day before; any other gets the
    // one bar stamped 09:31, which is the minute that began at 09:30.
    IQFeedPeer peer([](const std::string& command) -> std::vector<std::string> {
        // The vendor stamps a bar with its end.
        if (command == "HM,ACME,2,1;")
            return {"2026-03-03 15:59:00,10.2,9.9,10,10.1,0,500\n2026-03-03 16:00:00,10.3,10,10.1,10.2,0,600\n",
                    "!ENDMSG!\n"};
        return {"2026-03-04 09:31:00,10.4,10.1,10.2,10.3,0,700\n!ENDMSG!\n"};
    });
    TestIQFeed source(peer);
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    // Blanks and lower case are there on purpose: the watch command and the record must both carry
    // "ACME".
    stream.symbol = "  acme ";
    stream.dataId = 4;
    stream.barSeconds = 60;
    // The peer's bars stamped 15:59 and 16:00 began at 15:58 and 15:59, so they follow this one
    // without a gap.
    stream.lastBar = DateTime(2026, 3, 3, 15, 57, 0);
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    EXPECT_TRUE(source.gapFillTimer);
    ASSERT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\n"; })) << peer.Level1Received();
    StreamRecord& record = *source.FindFeedStream(4);
    EXPECT_EQ(record.symbol, "ACME");

    // The first trade starts the gap fill from the stored bars to the bar in progress.
    peer.SendLevel1(QuoteLine("ACME", "10.0", "100", "09:30t"));
    ASSERT_TRUE(Eventually([&] { return record.state == kStreamSecondStage; }));
    ASSERT_EQ(source.Count(source.historyReady), 1u);

    // Once that bar is over, the bar in progress at the start is fetched; then the stream is live.
    source.SetExchangeNow(DateTime(2026, 3, 4, 9, 31, 5));
    peer.SendLevel1(QuoteLine("ACME", "10.0", "100", "09:31t"));
    peer.SendLevel1(QuoteLine("ACME", "10.5", "50", "09:31t") + QuoteLine("ACME", "9.8", "25", "09:31T"));
    ASSERT_TRUE(Eventually([&] { return record.state == kStreamLive; }));
    // The 09:31 bar is still open, so no finished bar may have been reported yet.
    EXPECT_EQ(source.Count(source.barsReady), 0u);

    source.SetExchangeNow(DateTime(2026, 3, 4, 9, 32, 5));
    // The first trade of 09:32 closes the 09:31 bar.
    peer.SendLevel1(QuoteLine("ACME", "10.1", "10", "09:32t"));
    ASSERT_TRUE(Eventually([&] { return source.Count(source.barsReady) == 1; }));
    {
        // The reader thread writes the ring and the last tick under this guard, so the test holds
        // it while it reads them.
        std::lock_guard lock(record.guard);
        ASSERT_EQ(record.count, 1);
        const CStreamBar& bar = record.ring[static_cast<size_t>(record.readIndex)];
        EXPECT_TRUE(CDataSourceBase::IsSameSecond(bar.date, DateTime(2026, 3, 4, 9, 31, 0)));
        EXPECT_DOUBLE_EQ(bar.open, 10.0);
        EXPECT_DOUBLE_EQ(bar.high, 10.5);
        EXPECT_DOUBLE_EQ(bar.low, 9.8);
        EXPECT_DOUBLE_EQ(bar.close, 9.8);
        // 100 + 50 + 25 from the three trades of 09:31; the 10 of 09:32 belong to the next bar.
        EXPECT_DOUBLE_EQ(bar.volume, 175);
    }
    const std::vector<std::string> commands = peer.Commands();
    // Two days back to the stored bar of 3 March, then one day for the bar that was in progress at
    // the start.
    EXPECT_EQ(commands, (std::vector<std::string>{"HM,ACME,2,1;", "HM,ACME,1,1;"}));
    EXPECT_TRUE(source.notes.empty());

    // Quotes update the bid and ask; short lines and other symbols change nothing.
    peer.SendLevel1(QuoteLine("ACME", "99", "10", "09:32t", "03/04/2026", 48));
    peer.SendLevel1(QuoteLine("OTHER", "99", "10", "09:32t"));
    // Lines are read in order, so once this quote's bid shows, the two lines before it have been
    // dealt with. Had either been taken as a trade, the tick price would be 99 and not 10.1.
    peer.SendLevel1(QuoteLine("ACME", "10.1", "10", "09:32b"));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(record.guard);
        return record.bid == 9.95;
    }));
    {
        std::lock_guard lock(record.guard);
        EXPECT_EQ(record.askSize, 400);
        EXPECT_TRUE(record.quoteUpdated);
        EXPECT_DOUBLE_EQ(record.tickPrice, 10.1);
    }

    EXPECT_EQ(source.RemoveStream(4), kOk);
    EXPECT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\nrACME\n"; })) << peer.Level1Received();
    EXPECT_EQ(source.RemoveStream(4), kErrUnknownDataId);
}

TEST(IQFeedSource, AClosedSocketGivesItsErrorOnce)
{
    // One bar and then a close without the end mark, so the source sees the connection end in the
    // middle of a reply.
    IQFeedPeer peer([](const std::string&) {
        return std::vector<std::string>{"2026-03-03 00:00:00,11.5,10.25,10.5,11.25,12345,0\n", "<close>"};
    });
    TestIQFeed source(peer);
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 4;
    stream.lastBar = DateTime(2026, 3, 4, 9, 27, 0);
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    peer.CloseLevel1();
    ASSERT_TRUE(Eventually([&] { return source.CountNotes(kErrEmptyRead) == 1; }));

    // A history reply cut short still finishes its request with the bars received.
    ASSERT_EQ(source.RequestHistory(DailyRequest(7, DateTime(2026, 3, 2), DateTime(2026, 3, 3))), kOk);
    ASSERT_TRUE(Eventually([&] { return source.FindHistory(7) != nullptr; }));
    EXPECT_EQ(source.FindHistory(7)->received, 1);
    // Eventually stops at the first match, so this pause gives a repeated error time to appear
    // before the exact count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(source.CountNotes(kErrEmptyRead), 2) << "one for each socket";
    std::lock_guard lock(source.m_lock);
    // The loss of the level-1 socket belongs to no single stream and carries -1; the loss of the
    // history socket carries the id of the request it cut short.
    EXPECT_EQ(source.notes.front().dataId, -1);
    EXPECT_EQ(source.notes.front().text, "Empty streaming buffer received. Probable connection timeout.");
    EXPECT_EQ(source.notes.back().dataId, 7);
}

// The client drops both of its connections while a stream runs; the user stops streaming and
// starts it again. The gap fill of the new start goes out on a new history connection, and every
// minute from the last stored bar to the bar in progress arrives.
TEST(IQFeedSource, AfterTheClientDroppedItsConnectionsARestartedStreamFillsTheWholeGap)
{
    // Every minute bar of the morning, stamped with its end as the vendor does; each request
    // keeps those of its own range.
    std::string minutes;
    // End stamps from 09:26 to 09:45, which are the minutes that began at 09:25 to 09:44. The peer
    // gives the whole list to every request.
    for (int m = 1; m <= 20; ++m)
        minutes +=
            "2026-03-04 09:" + std::to_string(25 + m) + ":00,10.5,9.5,10,10." + std::to_string(m % 5) + ",0,100\n";
    // Two connections of each kind, since both sockets are opened again after the drop.
    IQFeedPeer peer([&](const std::string&) { return std::vector<std::string>{minutes, "!ENDMSG!\n"}; }, 2, 2);
    TestIQFeed source(peer);
    ASSERT_EQ(source.Start(), kOk);
    CStreamRequestArgs stream;
    stream.symbol = "ACME";
    stream.dataId = 4;
    stream.barSeconds = 60;
    stream.lastBar = DateTime(2026, 3, 3, 15, 57, 0);
    stream.exchange = StockWeek();
    ASSERT_EQ(source.AddStream(stream), kOk);
    ASSERT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\n"; }));
    peer.SendLevel1(QuoteLine("ACME", "10.0", "100", "09:30t"));
    ASSERT_TRUE(Eventually([&] { return source.Count(source.historyReady) == 1; }));
    ASSERT_EQ(peer.Commands().size(), 1u) << "the first start's gap fill";

    peer.DropConnections();
    // The history connection is idle when it is dropped, so only the level-1 reader has a loss to
    // report.
    ASSERT_TRUE(Eventually([&] { return source.CountNotes(kErrEmptyRead) == 1; })) << "the reader saw it";
    ASSERT_EQ(source.StopStreaming(), kOk);
    {
        // Forgets the first gap fill, so that the comparison below sees the bars of the second
        // alone.
        std::lock_guard lock(source.m_lock);
        source.stored.clear();
    }

    // Ten minutes later the import manager has stored the bars up to 09:35.
    source.SetExchangeNow(DateTime(2026, 3, 4, 9, 45, 5));
    stream.lastBar = DateTime(2026, 3, 4, 9, 35, 0);
    ASSERT_EQ(source.AddStream(stream), kOk);
    // The peer counts a connection when it starts to use its socket. Without this wait the trade
    // could go to the old socket, which the peer keeps until its read there fails.
    ASSERT_TRUE(Eventually([&] { return peer.Level1Connections() == 2; }));
    peer.SendLevel1(QuoteLine("ACME", "10.0", "100", "09:45t"));
    ASSERT_TRUE(Eventually([&] { return source.Count(source.historyReady) == 2; }));
    std::vector<DateTime> expected;
    // Nine bars: the one after the stored 09:35 up to 09:44, as 09:45 is still in progress.
    for (int m = 36; m <= 44; ++m)
        expected.push_back(DateTime(2026, 3, 4, 9, m, 0));
    std::lock_guard lock(source.m_lock);
    ASSERT_EQ(source.stored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.stored[i], expected[i]))
            << i << ": " << source.stored[i].Format("%H:%M:%S");
    EXPECT_EQ(peer.HistoryConnections(), 2);
    // One command for each start, so the second gap fill was not sent twice.
    EXPECT_EQ(peer.Commands().size(), 2u);
    // Counted by hand because m_lock is held here and CountNotes would lock it again.
    int lost = 0;
    for (const auto& note : source.notes)
        lost += note.code == kErrEmptyRead ? 1 : 0;
    EXPECT_EQ(lost, 1) << "only the reader's: the gap fill lost nothing";
}

namespace {

// The vendor's library: it starts the client program (here: points at the peer) when asked.
class FakeClient : public IQFeedClient {
public:
    int RegisterClientApp(const std::string& product, const std::string& key, const std::string& version) override
    {
        registered = product + " " + key + " " + version;
        // Reports the client as up from inside the registration call, on the caller's thread,
        // provided a callback was set before.
        if (callback)
            callback(0, 0);
        return 0;
    }
    void RemoveClientApp() override { ++removed; }
    void SetAutoLogin(const std::string& user, const std::string&) override { login = user; }
    void ClearAutoLogin() override {}
    void SetCallbackFunction(StatusCallback c) override { callback = std::move(c); }

    std::string registered, login;
    int removed = 0;
    StatusCallback callback;
};

// Binding to port 0 lets the system pick a free port. The acceptor closes on return, so nothing
// listens there and a connection attempt is refused.
unsigned short ClosedPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

} // namespace

TEST(IQFeedSource, WithoutARunningClientTheSourceStaysUninitialised)
{
    const unsigned short closed = ClosedPort();
    {
        // With no client library at all, the source can only try the port and fail.
        TestIQFeed source(TestIQFeed::SettingsFor(closed, closed), nullptr);
        EXPECT_EQ(source.Start(), kErrConnect);
        EXPECT_FALSE(source.IsInitialised());
    }
    {
        auto client = std::make_unique<FakeClient>();
        // The reference is taken before the pointer moves into the source; it is valid as long as
        // the source owns the client, so every check on it stays inside the source's scope.
        FakeClient& fake = *client;
        TestIQFeed source(TestIQFeed::SettingsFor(closed, closed), std::move(client));
        EXPECT_EQ(source.Start(), kErrNotInitialised) << "no registration key";
        // The missing key is noticed before the client is asked to register.
        EXPECT_TRUE(fake.registered.empty());
    }
    auto client = std::make_unique<FakeClient>();
    FakeClient& fake = *client;
    IQFeedSettings settings = TestIQFeed::SettingsFor(closed, closed);
    settings.registrationKey = "0.12345678";
    {
        TestIQFeed source(settings, std::move(client));
        EXPECT_EQ(source.Start(), kErrConnect) << "the client reported in, but its socket stays closed";
        EXPECT_EQ(fake.registered, "ORVANTA 0.12345678 2.1");
        EXPECT_EQ(fake.login, "user");
        // Plays the client's later report that it has gone. The callback must still be set after
        // the failed start.
        fake.callback(1, 1);
        EXPECT_EQ(source.CountNotes(kErrIQFeedLost), 1);
        EXPECT_EQ(fake.removed, 1);
    }
}

namespace {

// The line with one field replaced.
std::string WithField(const std::string& line, std::size_t index, const std::string& value)
{
    std::vector<std::string> f;
    std::size_t start = 0;
    // The line must end in one newline, which is taken off here and put back at the end.
    const std::string body = line.substr(0, line.size() - 1); // without its "\n"
    for (std::size_t comma; (comma = body.find(',', start)) != std::string::npos; start = comma + 1)
        f.push_back(body.substr(start, comma - start));
    // What follows the last comma, possibly nothing. Empty fields are kept, so a line of 49 fields
    // still has 49; the index must be below that count.
    f.push_back(body.substr(start));
    f[index] = value;
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i)
        out += (i ? "," : "") + f[i];
    return out + "\n";
}

// A live stream of ACME on a peer whose gap fills find nothing, with one quote line taken, so
// that the test can tell by the next quote that the lines before it were read.
struct LiveIQFeedStream {
    explicit LiveIQFeedStream(IQFeedPeer::Reply reply = {})
        : peer(reply ? std::move(reply) : [](const std::string&) { return std::vector<std::string>{"!ENDMSG!\n"}; }),
          source(peer)
    {
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor cannot
        // do that.
        EXPECT_EQ(source.Start(), kOk);
        CStreamRequestArgs args;
        args.symbol = "ACME";
        args.dataId = 4;
        args.barSeconds = 60;
        args.lastBar = DateTime(0.0);
        args.exchange = StockWeek();
        EXPECT_EQ(source.AddStream(args), kOk);
        EXPECT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\n"; }));
        stream = source.FindFeedStream(4);
    }
    // Sends the lines and then a quote with the given bid, and waits until that quote is read.
    void SendThenQuote(const std::string& lines, const std::string& bid)
    {
        // The bid must differ from the one the stream already has, or the wait ends before the
        // lines are read. That is why the tests step through 9.91, 9.92 and so on.
        peer.SendLevel1(lines + WithField(QuoteLine("ACME", "0", "0", "09:30b"), 10, bid));
        EXPECT_TRUE(Eventually([&] {
            std::lock_guard lock(stream->guard);
            return stream->bid == std::stod(bid);
        }));
    }
    std::size_t Updates() { return source.Count(source.updates); }

    // The order matters: the source takes its ports from the peer, and on destruction it
    // disconnects while the peer still exists.
    IQFeedPeer peer;
    TestIQFeed source;
    StreamRecord* stream = nullptr;
};

} // namespace

// The tail of a line too long to keep is never read as a line of its own.
TEST(IQFeedSource, AnOverlongLineIsSkippedToItsEndOnBothSockets)
{
    // No newline separates the junk from the row after it, so the two are one line. Reading its
    // tail alone would yield a bar for 3 March with a close of 99.
    const std::string junk(8190, 'x');
    LiveIQFeedStream live([&](const std::string& command) -> std::vector<std::string> {
        if (command.rfind("HD,", 0) != 0)
            return {"!ENDMSG!\n"};
        return {junk + "2026-03-03 00:00:00,99,98,98.5,99,1,0\n", "2026-03-02 00:00:00,10.75,9.5,10,10.5,9000,0\n",
                "!ENDMSG!\n"};
    });
    live.SendThenQuote(std::string(5115, 'y') + QuoteLine("ACME", "10.0", "100", "09:30t"), "9.91");
    EXPECT_EQ(live.stream->tickPrice, 0) << "the trade at the end of the junk was not taken";
    // The one update is the closing quote.
    EXPECT_EQ(live.Updates(), 1u);
    EXPECT_EQ(live.source.SkippedLines(), 1);
    // The same trade again without the junk, which shows that reading resumes right after the
    // skipped line's newline.
    live.SendThenQuote(QuoteLine("ACME", "10.0", "100", "09:30t"), "9.92");
    EXPECT_DOUBLE_EQ(live.stream->tickPrice, 10.0) << "the next line is read";

    ASSERT_EQ(live.source.RequestHistory(DailyRequest(7, DateTime(2026, 3, 2), DateTime(2026, 3, 3))), kOk);
    ASSERT_TRUE(Eventually([&] { return live.source.FindHistory(7) != nullptr; }));
    const CHistoryRequest& bars = *live.source.FindHistory(7);
    ASSERT_EQ(bars.received, 1) << "only the real bar";
    EXPECT_DOUBLE_EQ(bars.bars[0].close, 10.5);
    // Both sockets add to one counter: one line on level 1 and one in the history reply.
    EXPECT_EQ(live.source.SkippedLines(), 2);
}

// Trades, quotes and bars that no market can send are refused (with one warning naming the source
// and the symbol); a trade whose price does not parse reports no update.
TEST(IQFeedSource, ValuesNoMarketCanHaveNeverReachTheStreamOrTheBars)
{
    LiveIQFeedStream live([](const std::string& command) -> std::vector<std::string> {
        if (command.rfind("HD,", 0) != 0)
            return {"!ENDMSG!\n"};
        return {"2026-03-03 00:00:00,9,10.25,10.5,11.25,12345,0\n"      // high below low
                "2026-03-02 00:00:00,10.75,9.5,10,10.5,-9000,0\n"       // volume below 0
                "2026-02-27 00:00:00,10.75,9.5,12,10.5,9000,0\n"        // open above the high
                "2026-02-26 00:00:00,10.75,9.5,10,10.5,9000,0\n",       // a bar
                "2026-02-25 00:00:00,1e308,1e308,1e308,1e308,1e308,0\n" // beyond any market
                "2026-02-24 00:00:00,10.75,9.5,10,10.5,2e15,0\n",
                "!ENDMSG!\n"};
    });
    live.SendThenQuote(QuoteLine("ACME", "10.0", "100", "09:30t"), "9.91");
    ASSERT_DOUBLE_EQ(live.stream->tickPrice, 10.0);
    // The baseline. Each SendThenQuote adds one update for its closing quote, and anything beyond
    // that would be a refused trade that got through.
    const std::size_t updates = live.Updates();

    live.SendThenQuote(QuoteLine("ACME", "x", "100", "09:30t"), "9.92");
    EXPECT_EQ(live.Updates(), updates + 1) << "only the quote";
    // A negative price, a negative size and two zero prices, one with a size and one without. None
    // may count as an update, so the total is two above the baseline, one for each closing quote
    // since then.
    live.SendThenQuote(QuoteLine("ACME", "-10.0", "100", "09:30t") + QuoteLine("ACME", "10.0", "-5", "09:30t") +
                           QuoteLine("ACME", "0", "50", "09:30t") + QuoteLine("ACME", "0.0", "0", "09:30t"),
                       "9.93");
    EXPECT_DOUBLE_EQ(live.stream->tickPrice, 10.0);
    EXPECT_EQ(live.Updates(), updates + 2);
    {
        // Zero is no traded price: the minute's bar keeps its low and its volume.
        std::lock_guard lock(live.stream->guard);
        // The write index points at the bar in progress, which holds just the first trade: 100 at
        // 10.0.
        const CStreamBar& bar = live.stream->ring[static_cast<size_t>(live.stream->writeIndex)];
        EXPECT_DOUBLE_EQ(bar.low, 10.0);
        EXPECT_DOUBLE_EQ(bar.volume, 100);
    }
    live.SendThenQuote(WithField(QuoteLine("ACME", "0", "0", "09:30b"), 12, "1e300") +
                           WithField(QuoteLine("ACME", "0", "0", "09:30b"), 11, "-1") +
                           WithField(QuoteLine("ACME", "0", "0", "09:30b"), 11, "0"),
                       "9.94");
    {
        std::lock_guard lock(live.stream->guard);
        EXPECT_EQ(live.stream->bidSize, 300);
        EXPECT_DOUBLE_EQ(live.stream->ask, 10.05);
    }
    // Finite, yet beyond what any market sends: the stream's last trade stands.
    live.SendThenQuote(QuoteLine("ACME", "1e308", "100", "09:30t") + QuoteLine("ACME", "10.0", "1e308", "09:30t"),
                       "9.95");
    EXPECT_DOUBLE_EQ(live.stream->tickPrice, 10.0);
    EXPECT_DOUBLE_EQ(live.stream->tickVolume, 100);
    // One warning for all the bad trades and quotes of this stream so far, not one for each.
    ASSERT_EQ(live.source.CountNotes(kErrRefusedValue), 1);
    const auto warning = [&] {
        std::lock_guard lock(live.source.m_lock);
        for (const auto& note : live.source.notes)
            if (note.code == kErrRefusedValue)
                return note.text;
        return std::string();
    };
    // rfind with position 0 looks at the start only, so this tests for a prefix.
    EXPECT_EQ(warning().rfind("IQFeed sent a tick for ACME with a price or size no market can have", 0), 0u)
        << warning();

    // The range covers all six rows of the reply, so a row that is missing was dropped for its
    // values and not for its date.
    ASSERT_EQ(live.source.RequestHistory(DailyRequest(7, DateTime(2026, 2, 24), DateTime(2026, 3, 3))), kOk);
    ASSERT_TRUE(Eventually([&] { return live.source.FindHistory(7) != nullptr; }));
    const CHistoryRequest& bars = *live.source.FindHistory(7);
    ASSERT_EQ(bars.received, 1);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(bars.bars[0].date, DateTime(2026, 2, 26)));
    // Five rows were refused, yet the request adds a single warning.
    EXPECT_EQ(live.source.CountNotes(kErrRefusedValue), 2) << "one more for the request";
}

// Streaming stops while ticks arrive and their gap fills are due: the reader, which starts the
// history worker, is stopped before the history worker, and no worker starts once the stop began.
TEST(IQFeedSource, DisconnectWhileTicksStartGapFillsLeavesNoWorkerBehind)
{
    // The pause before the stop grows from 0 to 4 ms, so the rounds catch the source at different
    // points of its work.
    for (int round = 0; round < 5; ++round) {
        IQFeedPeer peer([](const std::string&) { return std::vector<std::string>{"!ENDMSG!\n"}; });
        TestIQFeed source(peer);
        ASSERT_EQ(source.Start(), kOk);
        std::string trades;
        for (long id = 1; id <= 20; ++id) {
            CStreamRequestArgs args;
            args.symbol = "S" + std::to_string(id);
            args.dataId = id;
            // The last stored bar is from the day before, so each of the 20 streams has a gap to
            // fill when its first trade arrives.
            args.lastBar = DateTime(2026, 3, 3, 15, 0, 0);
            args.exchange = StockWeek();
            ASSERT_EQ(source.AddStream(args), kOk);
            for (int i = 0; i < 20; ++i)
                trades += QuoteLine(args.symbol, "10.0", "100", "09:30t");
        }
        ASSERT_TRUE(Eventually([&] { return peer.Level1Received().size() >= 20 * 4; }));
        // All 400 trades go out in one write, so the reader is likely still busy with them when
        // the stop comes.
        peer.SendLevel1(trades);
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        // The destructor disconnects once more at the end of the round, so a second call has to be
        // harmless.
        EXPECT_EQ(source.Disconnect(), kOk);
        EXPECT_FALSE(source.HasStreams());
        EXPECT_FALSE(source.HasRequests());
    }
}

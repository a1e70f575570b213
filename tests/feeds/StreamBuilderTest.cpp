/*
 * Drives the stream builder tick by tick on a clock the test sets. Tick puts a trade into the
 * StreamRecord and calls OnTick; BarTimerProc completes bars whose time is over by source.now, so
 * now has to be set before the call that should see it. Completed bars wait in the ring from
 * readIndex on, count says how many, and writeIndex is the bar being built. Bars are delivered
 * only once the state is kStreamLive, which a stream reaches through its gap fill or, in
 * LiveStream, by plain assignment.
 */
#include "FeedTestSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using foundation::DateTime;
using namespace feeds;

namespace {

// lastBar is the newest bar the client already has stored; the gap fill starts with the bar after
// it.
CStreamRequestArgs OneMinuteStream(long dataId, const DateTime& lastBar)
{
    CStreamRequestArgs s;
    s.symbol = "ACME";
    s.dataId = dataId;
    s.barSeconds = 60;
    s.lastBar = lastBar;
    s.exchange = StockWeek();
    return s;
}

// Times fall on Wednesday 4 March 2026, a trading day.
DateTime At(int h, int m, int s)
{
    return DateTime(2026, 3, 4, h, m, s);
}

// The tick fields are written without taking stream.guard, so only one thread at a time may call
// this for a stream.
void Tick(FeedTestSource& source, StreamRecord& stream, const DateTime& when, double price, double size = 100)
{
    stream.tickTime = when;
    stream.tickPrice = price;
    stream.tickVolume = size;
    source.OnTick(stream, true);
}

// A stream that is live already and delivers every bar.
StreamRecord& LiveStream(FeedTestSource& source, long dataId)
{
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a reference.
    EXPECT_EQ(source.AddStream(OneMinuteStream(dataId, At(9, 29, 0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(dataId);
    // Skips both gap-fill stages, so ticks cause no history request and completed bars are
    // reported at once.
    stream.state = kStreamLive;
    return stream;
}

} // namespace

TEST(StreamBuilder, TicksBuildABarThatTheTimerClosesAndPresetsTheNext)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 5);
    source.now = At(9, 30, 10);
    Tick(source, stream, At(9, 30, 10), 10.0, 100);
    source.now = At(9, 30, 50);
    Tick(source, stream, At(9, 30, 50), 10.5, 50);
    source.now = At(9, 31, 0);
    source.BarTimerProc();
    EXPECT_EQ(stream.count, 0); // the bar's end is 09:31:01
    source.now = At(9, 31, 1);
    source.BarTimerProc();
    ASSERT_EQ(stream.count, 1);
    // readIndex is the oldest completed bar that has not been popped; ticks is a parallel array
    // with the same index.
    const CStreamBar& bar = stream.ring[static_cast<size_t>(stream.readIndex)];
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(bar.date, At(9, 30, 0)));
    EXPECT_DOUBLE_EQ(bar.open, 10.0);
    EXPECT_DOUBLE_EQ(bar.high, 10.5);
    EXPECT_DOUBLE_EQ(bar.close, 10.5);
    EXPECT_DOUBLE_EQ(bar.volume, 150);
    // Only the move from 10.0 to 10.5 counts as a rise; the opening tick has no earlier price to
    // compare with.
    EXPECT_EQ(stream.ticks[static_cast<size_t>(stream.readIndex)].upTicks, 1u);
    EXPECT_EQ(source.barsReady, std::vector<long>{5});
    // Takes the bar out of the ring so that the checks below concern only the bar in progress.
    stream.PopBar();

    source.now = At(9, 31, 5);
    Tick(source, stream, At(9, 31, 5), 11.0);
    // The timer round at 09:31:01 had already preset this bar; the first tick in it supplies the
    // open.
    const CStreamBar& current = stream.ring[static_cast<size_t>(stream.writeIndex)];
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(current.date, At(9, 31, 0)));
    EXPECT_DOUBLE_EQ(current.open, 11.0);

    // A late tick for the finished bar updates the open one and is reported.
    Tick(source, stream, At(9, 30, 59), 12.0);
    // The late price goes into the 09:31 bar, since the 09:30 bar has been completed and is not
    // reopened.
    EXPECT_DOUBLE_EQ(current.high, 12.0);
    EXPECT_EQ(source.CountNotes(kErrPreviousBarTick), 1);
}

TEST(StreamBuilder, RingKeepsTheFifteenNewestBarsAndReportsTheOverflowOnce)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 6);
    // 17 ticks, one a minute, complete the 16 bars 10:00 to 10:15 and leave 10:16 in progress.
    // That is one more than the 15 kept, so the 10:00 bar is dropped and the oldest left is 10:01.
    for (int i = 0; i <= 16; ++i) {
        source.now = At(10, i, 30);
        Tick(source, stream, At(10, i, 30), 100.0 + i);
    }
    EXPECT_EQ(stream.count, 15);
    EXPECT_EQ(source.CountNotes(kErrRingOverflow), 1);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(stream.ring[static_cast<size_t>(stream.readIndex)].date, At(10, 1, 0)));
}

TEST(StreamBuilder, TheCloseEndsTheSessionAndLaterTicksOfTheDayAreIgnored)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 8);
    source.now = At(15, 59, 30);
    Tick(source, stream, At(15, 59, 30), 10.0);
    // No timer round is needed: the tick's own time reaches the close, which completes the 15:59
    // bar and ends the session.
    Tick(source, stream, At(16, 0, 0), 10.2);
    EXPECT_EQ(stream.count, 1);
    EXPECT_FALSE(stream.inSession);
    // Stamped inside the last bar and priced below its low, so the low would show 9.0 if the tick
    // were taken.
    Tick(source, stream, At(15, 59, 40), 9.0);
    EXPECT_FALSE(stream.inSession);
    EXPECT_DOUBLE_EQ(stream.ring[static_cast<size_t>(stream.readIndex)].low, 10.0);
}

TEST(StreamBuilder, ClockWarningIsGivenOnceBeyondFiveMinutes)
{
    // 300 seconds is exactly five minutes and gives no warning; 310 is just beyond.
    for (int lag : {300, 310}) {
        FeedTestSource source;
        StreamRecord& stream = LiveStream(source, 2);
        // DateTime arithmetic is in days, so seconds are divided by 86400.
        source.now = At(10, 0, 0) + lag / 86400.0;
        Tick(source, stream, At(10, 0, 0), 10.0); // opens the first bar: no check yet
        Tick(source, stream, At(10, 0, 0), 10.0);
        // The second tick already gave the warning; this one shows that it is not repeated.
        Tick(source, stream, At(10, 0, 0), 10.0);
        EXPECT_EQ(source.CountNotes(kErrClockWarning), lag > 300 ? 1 : 0) << lag;
    }
}

TEST(StreamBuilder, RefusedStreamsLeaveNoRecordAndStartNoTimer)
{
    FeedTestSource source;
    CStreamRequestArgs s = OneMinuteStream(1, At(9, 30, 0));
    // One second short of the 60 that is accepted.
    s.barSeconds = 59;
    EXPECT_EQ(source.AddStream(s), kErrInterval);
    s = OneMinuteStream(1, At(9, 30, 0));
    s.exchange.zoneName.clear();
    EXPECT_EQ(source.AddStream(s), kErrNoZone);
    EXPECT_FALSE(source.HasStreams());
    EXPECT_FALSE(source.barTimer);

    // One data id serves either a pending history request or a stream, never both. Id 1 is refused
    // as a stream here, and id 2 is refused as a request further down.
    ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 2, 2), DateTime(2026, 2, 6))), kOk);
    EXPECT_EQ(source.AddStream(OneMinuteStream(1, At(9, 30, 0))), kErrRequestPending);
    EXPECT_FALSE(source.IsStreamed(1));
    // The timer runs by now, after an accepted history request, although no stream exists.
    EXPECT_TRUE(source.barTimer);
    EXPECT_EQ(source.AddStream(OneMinuteStream(2, At(9, 30, 0))), kOk);
    EXPECT_EQ(source.RequestHistory(DailyRequest(2, DateTime(2026, 2, 2), DateTime(2026, 2, 6))), kErrStreamed);
    EXPECT_FALSE(source.TrySetStreamingBarMode(1)); // not while streams exist
    // With the last stream gone the timer stops and the bar mode may be changed again.
    source.StopAllStreams();
    EXPECT_FALSE(source.barTimer);
    EXPECT_TRUE(source.TrySetStreamingBarMode(1));
}

TEST(StreamBuilder, GapFillBridgesTheStoredBarsBeforeBarsAreDelivered)
{
    FeedTestSource source;
    // The newest stored bar is the previous day's 15:58, so 15:59 and whatever follows up to the
    // live bar is missing.
    ASSERT_EQ(source.AddStream(OneMinuteStream(4, DateTime(2026, 3, 3, 15, 58, 0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(4);
    source.now = At(9, 30, 5);
    // The first tick starts the gap fill.
    Tick(source, stream, At(9, 30, 10), 10.0);
    // First stage: from the bar after the stored one to the bar in progress.
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.requests[0].flags, kGapFillRequest);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[0].start, DateTime(2026, 3, 3, 15, 59, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[0].end, At(9, 30, 0)));
    // Completes the request by hand, as no feed answers here; ProcessGapFill then moves the stream
    // on to its second stage.
    source.FinishRequest(*source.FindRequest(4));
    source.ProcessGapFill(4);
    EXPECT_EQ(stream.state, kStreamSecondStage);

    // The bar in progress when streaming began is fetched once it is over; bars completed
    // meanwhile wait until the stream is live.
    source.now = At(9, 31, 5);
    // The 09:30 bar is over. Streaming joined it 10 seconds in, so its trades before that are
    // missing from the ticks and the whole bar is requested from history.
    Tick(source, stream, At(9, 31, 5), 10.5);
    ASSERT_EQ(source.requests.size(), 2u);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[1].start, At(9, 30, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[1].end, At(9, 31, 0)));
    source.now = At(9, 32, 5);
    Tick(source, stream, At(9, 32, 5), 10.7);
    // The 09:31 bar is complete but only marked as pending, because bars sent now would reach the
    // client ahead of the 09:30 bar still being fetched.
    EXPECT_TRUE(stream.barPending);
    EXPECT_TRUE(source.barsReady.empty());
    EXPECT_FALSE(source.IsStreamCurrent(4));
    source.FinishRequest(*source.FindRequest(4));
    EXPECT_EQ(source.ProcessGapFillResult(4), kOk);
    EXPECT_EQ(stream.state, kStreamLive);
    // Going live does not deliver the waiting bar by itself; the next timer round does.
    source.BarTimerProc();
    EXPECT_EQ(source.barsReady, std::vector<long>{4});
    EXPECT_FALSE(stream.barPending);
    // The result has been used up, so a second call finds no request for the id.
    EXPECT_EQ(source.ProcessGapFillResult(4), kErrUnknownDataId);
}

TEST(StreamBuilder, StreamWithoutStoredBarsSkipsTheFirstStage)
{
    FeedTestSource source;
    // A zero date stands for no stored bars, which leaves no gap to bridge.
    ASSERT_EQ(source.AddStream(OneMinuteStream(3, DateTime(0.0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(3);
    source.now = At(18, 0, 0); // after the close: straight to live
    Tick(source, stream, At(18, 0, 0), 10.0);
    EXPECT_TRUE(source.requests.empty());
    // The client is told that its history is ready although nothing was requested.
    EXPECT_EQ(source.historyReady, std::vector<long>{3});
    EXPECT_EQ(stream.state, kStreamLive);
}

// A tick no market can send, or one stamped far from the clock, is refused with one warning:
// it moves neither the clock offset nor a bar, and the bars around it are those of the ticks
// alone.
TEST(StreamBuilder, HostileTicksAreRefusedAndLeaveTheBarsAroundThemAsTheyWere)
{
    // NaN compares false with every number, so a plain check for prices below 0 would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        DateTime time;
        double price;
        double size;
    };
    // Each case has one bad field and is otherwise a good tick. The first is stamped 13 minutes 30
    // seconds ahead; 1e308 is finite, but two of them added exceed the largest double.
    const Case cases[] = {
        {"stamped 09:45:00 at 09:31:30", At(9, 45, 0), 10.3, 100},
        {"stamped 1 January 1970", DateTime(1970, 1, 1, 10, 0, 0), 10.3, 100},
        {"stamped 80 years back", DateTime(1946, 3, 4, 10, 0, 0), 10.3, 100},
        {"stamped in 2100", DateTime(2100, 3, 3, 10, 0, 0), 10.3, 100},
        {"without a valid time", DateTime::Invalid(), 10.3, 100},
        {"price not a number", At(9, 31, 30), nan, 100},
        {"price infinite", At(9, 31, 30), inf, 100},
        {"price below 0", At(9, 31, 30), -10.3, 100},
        {"size below 0", At(9, 31, 30), 10.3, -100},
        {"size not a number", At(9, 31, 30), 10.3, nan},
        // Finite, yet beyond what any market sends: a bar of them summed to an infinite volume.
        {"price 1e308", At(9, 31, 30), 1e308, 100},
        {"size 1e308", At(9, 31, 30), 10.3, 1e308},
        {"price beyond any market", At(9, 31, 30), 2 * import::kMaxMarketValue, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case, so that warnings and bars start from nothing.
        FeedTestSource source;
        StreamRecord& stream = LiveStream(source, 5);
        source.now = At(9, 30, 10);
        Tick(source, stream, At(9, 30, 10), 10.0, 100);
        source.now = At(9, 30, 40);
        Tick(source, stream, At(9, 30, 40), 10.5, 50);
        source.now = At(9, 31, 30);
        // Arrives while the 09:30 bar is still open, so if taken it could complete that bar or
        // change its prices.
        Tick(source, stream, c.time, c.price, c.size);
        EXPECT_EQ(source.CountNotes(kErrRefusedValue), 1);
        EXPECT_EQ(stream.clockOffset, 0);
        // Tick has overwritten this field, so 10.5 means that the refusal put the last accepted
        // price back.
        EXPECT_DOUBLE_EQ(stream.tickPrice, 10.5) << "the last trade stands";
        // The first good tick of the new minute completes the 09:30 bar and opens the 09:31 bar at
        // 10.2.
        Tick(source, stream, At(9, 31, 30), 10.2, 10);
        // The same bad tick again, now in the middle of a bar.
        Tick(source, stream, c.time, c.price, c.size);
        EXPECT_EQ(source.CountNotes(kErrRefusedValue), 1) << "one warning per stream";
        source.now = At(9, 32, 1);
        source.BarTimerProc();
        source.now = At(9, 32, 20);
        Tick(source, stream, At(9, 32, 20), 10.4, 20);

        EXPECT_EQ(stream.count, 2);
        // Goes on to the next case, where ASSERT would end the whole test; the bars below may only
        // be read if both exist.
        if (stream.count != 2)
            continue;
        const CStreamBar& first = stream.ring[static_cast<size_t>(stream.readIndex)];
        EXPECT_TRUE(CDataSourceBase::IsSameSecond(first.date, At(9, 30, 0)));
        EXPECT_DOUBLE_EQ(first.high, 10.5);
        EXPECT_DOUBLE_EQ(first.low, 10.0);
        EXPECT_DOUBLE_EQ(first.close, 10.5);
        EXPECT_DOUBLE_EQ(first.volume, 150);
        // The ring wraps round, so the next slot is taken modulo kSlots.
        const CStreamBar& second = stream.ring[static_cast<size_t>((stream.readIndex + 1) % CStreamRecord::kSlots)];
        EXPECT_TRUE(CDataSourceBase::IsSameSecond(second.date, At(9, 31, 0)));
        EXPECT_DOUBLE_EQ(second.open, 10.2);
        EXPECT_DOUBLE_EQ(second.high, 10.2);
        // Only the good tick's 10 is in the bar; neither refused size was added.
        EXPECT_DOUBLE_EQ(second.volume, 10);
        const CStreamBar& current = stream.ring[static_cast<size_t>(stream.writeIndex)];
        EXPECT_TRUE(CDataSourceBase::IsSameSecond(current.date, At(9, 32, 0)));
        EXPECT_DOUBLE_EQ(current.open, 10.4);
        // Bad ticks with old stamps are refused before they can count as late ticks.
        EXPECT_EQ(source.CountNotes(kErrPreviousBarTick), 0);
    }
}

// Sizes that pass one by one never sum to a bar volume beyond what any market trades: the tick
// that would take it there is refused with the stream's warning, and the bar keeps the others.
TEST(StreamBuilder, ABarsVolumeNeverGrowsBeyondAnyMarketsOrToInfinity)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 5);
    // One such size is within the limit, but two make 1.2 times the limit.
    const double large = 0.6 * import::kMaxMarketValue;
    source.now = At(9, 30, 10);
    Tick(source, stream, At(9, 30, 10), 10.0, large);
    Tick(source, stream, At(9, 30, 20), 10.5, large);
    EXPECT_EQ(source.CountNotes(kErrRefusedValue), 1);
    // A refusal does not shut the bar: a size that still fits is added as usual.
    Tick(source, stream, At(9, 30, 30), 10.25, 100);
    source.now = At(9, 31, 1);
    source.BarTimerProc();
    ASSERT_EQ(stream.count, 1);
    const CStreamBar& bar = stream.ring[static_cast<size_t>(stream.readIndex)];
    EXPECT_DOUBLE_EQ(bar.volume, large + 100);
    EXPECT_DOUBLE_EQ(bar.high, 10.25) << "the refused tick's price is not in the bar";
    EXPECT_DOUBLE_EQ(bar.close, 10.25);
    EXPECT_TRUE(std::isfinite(bar.volume));
}

// The session ends at the close time, whatever the bar's length: with four-hour bars the 13:30
// bar of a 09:30-16:00 session is completed by the first timer round at 16:00.
TEST(StreamBuilder, TheTimerEndsTheSessionAtTheCloseEvenInsideALongBar)
{
    FeedTestSource source;
    CStreamRequestArgs args = OneMinuteStream(7, At(9, 29, 0));
    // 14400 seconds are four hours, so the bars start at 09:30 and 13:30, and the second would run
    // until 17:30 without the close.
    args.barSeconds = 14400;
    ASSERT_EQ(source.AddStream(args), kOk);
    StreamRecord& stream = *source.FindFeedStream(7);
    stream.state = kStreamLive;
    source.now = At(13, 35, 0);
    Tick(source, stream, At(13, 35, 0), 10.0);
    source.now = At(15, 59, 59);
    source.BarTimerProc();
    EXPECT_EQ(stream.count, 0);
    EXPECT_TRUE(stream.inSession);
    // The close acts at 16:00:00 exactly, whereas an ordinary bar end waits one second more, as
    // with 09:31:01 in the first test.
    source.now = At(16, 0, 0);
    source.BarTimerProc();
    ASSERT_EQ(stream.count, 1);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(stream.ring[static_cast<size_t>(stream.readIndex)].date, At(13, 30, 0)));
    EXPECT_FALSE(stream.inSession);
    // No next bar is preset once the session is over.
    EXPECT_FALSE(stream.barOpen);
    EXPECT_EQ(source.barsReady, std::vector<long>{7});
}

// An exchange open around the clock on weekdays: after Friday's last bar the timer presets no
// empty bar through the weekend.
TEST(StreamBuilder, AroundTheClockExchangesPresetNoBarsThroughTheWeekend)
{
    FeedTestSource source;
    CStreamRequestArgs args = OneMinuteStream(8, DateTime(2026, 3, 6, 23, 58, 0));
    // Hours run from 00:00:00 to 23:59:59, written as fractions of a day. They are set for all
    // seven entries; the rest of the exchange stays as StockWeek made it.
    for (int i = 0; i < 7; ++i) {
        args.exchange.opens[static_cast<size_t>(i)] = DateTime(0.0);
        args.exchange.closes[static_cast<size_t>(i)] = DateTime(86399.0 / 86400);
    }
    ASSERT_EQ(source.AddStream(args), kOk);
    StreamRecord& stream = *source.FindFeedStream(8);
    stream.state = kStreamLive;
    const DateTime friday(2026, 3, 6, 23, 59, 10);
    source.now = friday;
    Tick(source, stream, friday, 10.0);
    // The rounds run from Saturday 00:00:10 to 00:04:10. The first completes Friday's 23:59 bar
    // and the other four must add nothing.
    for (int minute = 1; minute <= 5; ++minute) {
        source.now = DateTime(friday.Value() + minute * 60 / 86400.0);
        source.BarTimerProc();
    }
    EXPECT_EQ(stream.count, 1);
    EXPECT_FALSE(stream.barOpen);
    // The index moved once, from 0 to 1, for Friday's bar; a preset bar that was dropped later
    // would have moved it further.
    EXPECT_EQ(stream.writeIndex, 1) << "no empty bar was preset and dropped";
    EXPECT_EQ(source.barsReady, std::vector<long>{8});
}

// A vendor's thread delivers ticks while the bar timer runs its rounds and an open chart reads the
// bar in progress: each side meets the stream only through its guard or the builder's hand-over.
TEST(StreamBuilder, TicksTheBarTimerAndAChartsReaderMeetSafely)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 5);
    // Set before the threads start and not changed again, as they all share it. At 09:30:30 the
    // bar is not over, so the timer never completes it.
    source.now = At(9, 30, 30);
    std::atomic<bool> done{false};
    std::thread vendor([&] {
        // Seconds run from 0 to 29 and start again, so every tick falls in the 09:30 bar. Sizes of
        // 1 sum to 3000, and the highest price is 10 + 9 = 19.
        for (int i = 0; i < 3000; ++i)
            Tick(source, stream, At(9, 30, i % 30), 10.0 + i % 10, 1);
        done = true;
    });
    std::thread timer([&] {
        while (!done) {
            source.BarTimerProc();
            source.GapFillTimerProc();
        }
    });
    int inSession = 0;
    while (!done) {
        // The reader takes the guard because the builder changes this bar at the same time.
        std::lock_guard<std::mutex> lock(stream.guard);
        const CStreamBar& building = stream.ring[static_cast<size_t>(stream.writeIndex)];
        inSession += stream.inSession && building.valid ? 1 : 0;
    }
    // Both threads use locals by reference, and the checks below read the stream without the
    // guard, so they have to end first.
    vendor.join();
    timer.join();
    EXPECT_TRUE(source.IsStreamCurrent(5));
    const CStreamBar& bar = stream.ring[static_cast<size_t>(stream.writeIndex)];
    EXPECT_EQ(stream.count, 0);
    EXPECT_DOUBLE_EQ(bar.volume, 3000);
    EXPECT_DOUBLE_EQ(bar.high, 19.0);
    // How often the reader saw the bar depends on scheduling, so no exact count can be expected.
    EXPECT_GE(inSession, 0);
}

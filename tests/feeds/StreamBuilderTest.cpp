#include "FeedTestSource.h"

#include <gtest/gtest.h>

using foundation::DateTime;
using namespace feeds;

namespace {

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

DateTime At(int h, int m, int s)
{
    return DateTime(2026, 3, 4, h, m, s);
}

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
    EXPECT_EQ(source.AddStream(OneMinuteStream(dataId, At(9, 29, 0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(dataId);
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
    const CStreamBar& bar = stream.ring[static_cast<size_t>(stream.readIndex)];
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(bar.date, At(9, 30, 0)));
    EXPECT_DOUBLE_EQ(bar.open, 10.0);
    EXPECT_DOUBLE_EQ(bar.high, 10.5);
    EXPECT_DOUBLE_EQ(bar.close, 10.5);
    EXPECT_DOUBLE_EQ(bar.volume, 150);
    EXPECT_EQ(stream.ticks[static_cast<size_t>(stream.readIndex)].upTicks, 1u);
    EXPECT_EQ(source.barsReady, std::vector<long>{5});
    stream.PopBar();

    source.now = At(9, 31, 5);
    Tick(source, stream, At(9, 31, 5), 11.0);
    const CStreamBar& current = stream.ring[static_cast<size_t>(stream.writeIndex)];
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(current.date, At(9, 31, 0)));
    EXPECT_DOUBLE_EQ(current.open, 11.0);

    // A late tick for the finished bar updates the open one and is reported.
    Tick(source, stream, At(9, 30, 59), 12.0);
    EXPECT_DOUBLE_EQ(current.high, 12.0);
    EXPECT_EQ(source.CountNotes(kErrPreviousBarTick), 1);
}

TEST(StreamBuilder, RingKeepsTheFifteenNewestBarsAndReportsTheOverflowOnce)
{
    FeedTestSource source;
    StreamRecord& stream = LiveStream(source, 6);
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
    Tick(source, stream, At(16, 0, 0), 10.2);
    EXPECT_EQ(stream.count, 1);
    EXPECT_FALSE(stream.inSession);
    Tick(source, stream, At(15, 59, 40), 9.0);
    EXPECT_FALSE(stream.inSession);
    EXPECT_DOUBLE_EQ(stream.ring[static_cast<size_t>(stream.readIndex)].low, 10.0);
}

TEST(StreamBuilder, ClockWarningIsGivenOnceBeyondFiveMinutes)
{
    for (int lag : {300, 310}) {
        FeedTestSource source;
        StreamRecord& stream = LiveStream(source, 2);
        source.now = At(10, 0, 0) + lag / 86400.0;
        Tick(source, stream, At(10, 0, 0), 10.0); // opens the first bar: no check yet
        Tick(source, stream, At(10, 0, 0), 10.0);
        Tick(source, stream, At(10, 0, 0), 10.0);
        EXPECT_EQ(source.CountNotes(kErrClockWarning), lag > 300 ? 1 : 0) << lag;
    }
}

TEST(StreamBuilder, RefusedStreamsLeaveNoRecordAndStartNoTimer)
{
    FeedTestSource source;
    CStreamRequestArgs s = OneMinuteStream(1, At(9, 30, 0));
    s.barSeconds = 59;
    EXPECT_EQ(source.AddStream(s), kErrInterval);
    s = OneMinuteStream(1, At(9, 30, 0));
    s.exchange.zoneName.clear();
    EXPECT_EQ(source.AddStream(s), kErrNoZone);
    EXPECT_FALSE(source.HasStreams());
    EXPECT_FALSE(source.barTimer);

    ASSERT_EQ(source.RequestHistory(DailyRequest(1, DateTime(2026, 2, 2), DateTime(2026, 2, 6))), kOk);
    EXPECT_EQ(source.AddStream(OneMinuteStream(1, At(9, 30, 0))), kErrRequestPending);
    EXPECT_FALSE(source.IsStreamed(1));
    EXPECT_TRUE(source.barTimer);
    EXPECT_EQ(source.AddStream(OneMinuteStream(2, At(9, 30, 0))), kOk);
    EXPECT_EQ(source.RequestHistory(DailyRequest(2, DateTime(2026, 2, 2), DateTime(2026, 2, 6))), kErrStreamed);
    EXPECT_FALSE(source.TrySetStreamingBarMode(1)); // not while streams exist
    source.StopAllStreams();
    EXPECT_FALSE(source.barTimer);
    EXPECT_TRUE(source.TrySetStreamingBarMode(1));
}

TEST(StreamBuilder, GapFillBridgesTheStoredBarsBeforeBarsAreDelivered)
{
    FeedTestSource source;
    ASSERT_EQ(source.AddStream(OneMinuteStream(4, DateTime(2026, 3, 3, 15, 58, 0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(4);
    source.now = At(9, 30, 5);
    Tick(source, stream, At(9, 30, 10), 10.0);
    // First stage: from the bar after the stored one to the bar in progress.
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.requests[0].flags, kGapFillRequest);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[0].start, DateTime(2026, 3, 3, 15, 59, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[0].end, At(9, 30, 0)));
    source.FinishRequest(*source.FindRequest(4));
    source.ProcessGapFill(4);
    EXPECT_EQ(stream.state, kStreamSecondStage);

    // The bar in progress when streaming began is fetched once it is over; bars completed
    // meanwhile wait until the stream is live.
    source.now = At(9, 31, 5);
    Tick(source, stream, At(9, 31, 5), 10.5);
    ASSERT_EQ(source.requests.size(), 2u);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[1].start, At(9, 30, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(source.requests[1].end, At(9, 31, 0)));
    source.now = At(9, 32, 5);
    Tick(source, stream, At(9, 32, 5), 10.7);
    EXPECT_TRUE(stream.barPending);
    EXPECT_TRUE(source.barsReady.empty());
    EXPECT_FALSE(source.IsStreamCurrent(4));
    source.FinishRequest(*source.FindRequest(4));
    EXPECT_EQ(source.ProcessGapFillResult(4), kOk);
    EXPECT_EQ(stream.state, kStreamLive);
    source.BarTimerProc();
    EXPECT_EQ(source.barsReady, std::vector<long>{4});
    EXPECT_FALSE(stream.barPending);
    EXPECT_EQ(source.ProcessGapFillResult(4), kErrUnknownDataId);
}

TEST(StreamBuilder, StreamWithoutStoredBarsSkipsTheFirstStage)
{
    FeedTestSource source;
    ASSERT_EQ(source.AddStream(OneMinuteStream(3, DateTime(0.0))), kOk);
    StreamRecord& stream = *source.FindFeedStream(3);
    source.now = At(18, 0, 0); // after the close: straight to live
    Tick(source, stream, At(18, 0, 0), 10.0);
    EXPECT_TRUE(source.requests.empty());
    EXPECT_EQ(source.historyReady, std::vector<long>{3});
    EXPECT_EQ(stream.state, kStreamLive);
}

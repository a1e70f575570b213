/*
 * Runs the data source base through a test source, from initialisation and the checks on a history
 * request to bar storage, completion and split adjustment. A request creates a record under its
 * id; bars are added to that record, and FinishRequest makes them available as history. The
 * remaining tests cover the bar estimate, split detection and the date helpers. The test source
 * supplies the callbacks, a clock that can be set and lists of what was reported.
 */
#include "FeedTestSource.h"

#include <gtest/gtest.h>

using foundation::DateTime;
using namespace feeds;

TEST(DataSourceBase, InitialiseNeedsEveryCallbackAndOnlyOnce)
{
    FeedTestSource source;
    // The test source is initialised on construction, so a further Initialise is refused until
    // Disconnect.
    EXPECT_TRUE(source.IsInitialised());
    EXPECT_EQ(source.Initialise("u", "p", 1, 1, 1, 2026, source.Callbacks()), kErrAlreadyInitialised);
    source.Disconnect();
    EXPECT_FALSE(source.IsInitialised());
    CDataSourceCallbacks partial = source.Callbacks();
    // One absent callback refuses the whole call and leaves the source uninitialised, so a later
    // complete call can succeed.
    partial.requestProgress = nullptr;
    EXPECT_EQ(source.Initialise("u", "p", 1, 1, 1, 2026, partial), kErrMissingCallback);
    EXPECT_FALSE(source.IsInitialised());
    EXPECT_EQ(source.Initialise("u", "p", 1, 1, 1, 2026, source.Callbacks()), kOk);
}

TEST(DataSourceBase, RefusedRequestsAnswerTheirCodeAndLeaveNoRecord)
{
    struct Case {
        const char* name;
        void (*change)(CHistoryRequestArgs&);
        short code;
    };
    // Every case spoils one otherwise valid daily request, and the code returned must name that
    // fault. The intraday cases also set the kind and bar length, since their checks concern bars
    // within a day.
    const Case cases[] = {
        {"periodicity", [](CHistoryRequestArgs& r) { r.periodicityKind = 4; }, kErrPeriodicity},
        {"long symbol", [](CHistoryRequestArgs& r) { r.ticker = std::string(32, 'X'); }, kErrSymbolTooLong},
        {"empty symbol", [](CHistoryRequestArgs& r) { r.ticker.clear(); }, kErrEmptySymbol},
        {"invalid date", [](CHistoryRequestArgs& r) { r.start = DateTime::Invalid(); }, kErrInvalidDate},
        {"no zone", [](CHistoryRequestArgs& r) { r.exchange.zoneName.clear(); }, kErrNoZone},
        {"end before start", [](CHistoryRequestArgs& r) { r.end = r.start - 1.0; }, kErrEmptyRange},
        {"no trading day", [](CHistoryRequestArgs& r) { r.exchange.weekdayMask = 0; }, kErrNoBarsExpected},
        {"interval",
         [](CHistoryRequestArgs& r) {
             r.periodicityKind = 3;
             r.barSeconds = 30;
         },
         kErrInterval},
        {"close before open",
         [](CHistoryRequestArgs& r) {
             r.periodicityKind = 3;
             r.barSeconds = 60;
             r.exchange.closes[3] = DateTime(9.0 / 24);
         },
         kErrCloseBeforeOpen},
        {"future start",
         [](CHistoryRequestArgs& r) {
             r.periodicityKind = 3;
             r.barSeconds = 60;
             r.start = DateTime(2026, 3, 5, 10, 0, 0);
             r.end = DateTime(2026, 3, 6, 10, 0, 0);
         },
         kErrEmptyRange},
    };
    for (const Case& c : cases) {
        // A new source for each case keeps id 7 free, so an earlier record cannot cause the
        // answer.
        FeedTestSource source;
        CHistoryRequestArgs r = DailyRequest(7, DateTime(2026, 2, 2), DateTime(2026, 2, 27));
        c.change(r);
        EXPECT_EQ(source.RequestHistory(r), c.code) << c.name;
        EXPECT_FALSE(source.IsRequested(7)) << c.name;
    }
    FeedTestSource source;
    CHistoryRequestArgs r = DailyRequest(7, DateTime(2026, 2, 2), DateTime(2026, 2, 27));
    // 31 characters is the longest symbol accepted; the table shows 32 refused. Repeating the
    // request then fails because id 7 is in use.
    r.ticker = std::string(31, 'X');
    EXPECT_EQ(source.RequestHistory(r), kOk);
    EXPECT_EQ(source.RequestHistory(r), kErrAlreadyExists);
}

TEST(DataSourceBase, IntradayRequestInTodaysSessionIsCutAtTheBarInProgress)
{
    FeedTestSource source;
    // At 12:07:30 the five-minute bar that began at 12:05 is unfinished, so the requested end of
    // 18:00 is cut to 12:05. The start of 08:00 moves up to the session's opening at 09:30.
    source.now = DateTime(2026, 3, 4, 12, 7, 30);
    CHistoryRequestArgs r = DailyRequest(3, DateTime(2026, 3, 4, 8, 0, 0), DateTime(2026, 3, 4, 18, 0, 0));
    r.periodicityKind = 3;
    r.barSeconds = 300;
    ASSERT_EQ(source.RequestHistory(r), kOk);
    const HistoryRecord* record = source.FindRequest(3);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(record->start, DateTime(2026, 3, 4, 9, 30, 0)));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(record->end, DateTime(2026, 3, 4, 12, 5, 0)));
    EXPECT_EQ(source.FindHistory(3), nullptr); // not finished yet
}

TEST(DataSourceBase, ExpectedBarCountHonoursTheSourceLimits)
{
    FeedTestSource source;
    Seconds7 open{}, close{};
    // From 09:30 to 16:00 is 390 minutes, and one extra makes 391 bars a day.
    open.fill(9 * 3600 + 1800);
    close.fill(16 * 3600);
    const DateTime start(2025, 1, 1);
    // 450 days of one-minute bars are capped at 365 days of 391 bars.
    EXPECT_EQ(source.EstimateBarCount(kIntraday, 60, start, start + 449.0, open, close, 0x7F), 391L * 365);
    // The mask 0x3E leaves out the weekend. 450 days from a Wednesday are 64 weeks and 2 weekdays:
    // 64 * 5 + 2 is 322, under the limit of 365.
    EXPECT_EQ(source.EstimateBarCount(kIntraday, 60, start, start + 449.0, open, close, 0x3E), 391L * 322);
    // These seven days hold 5 weekdays, and the estimate adds one. With an empty mask it is plain
    // 0, without the extra bar.
    EXPECT_EQ(source.EstimateBarCount(kDaily, 0, start, start + 6.0, open, close, 0x3E), 6);
    EXPECT_EQ(source.EstimateBarCount(kWeekly, 0, start, start + 13.0, open, close, 0x3E), 4);
    EXPECT_EQ(source.EstimateBarCount(kDaily, 0, start, start + 6.0, open, close, 0), 0);
}

TEST(DataSourceBase, HistoricalBarsGrowTheArrayAndDropBarsOutsideTheRequest)
{
    FeedTestSource source;
    const DateTime start(2026, 2, 2); // a Monday
    ASSERT_EQ(source.RequestHistory(DailyRequest(9, start, start + 4.0)), kOk);
    HistoryRecord* record = source.FindRequest(9);
    ASSERT_NE(record, nullptr);
    // Read before any bar is added, because the capacity changes once the array grows.
    const long expected = record->capacity;
    EXPECT_FALSE(source.AddHistoricalBar(*record, start + 5.0, 1, 1, 1, 1, 1, 0)); // Saturday after the end
    EXPECT_FALSE(source.AddHistoricalBar(*record, start - 1.0, 1, 1, 1, 1, 1, 0)); // Sunday before the start
    // One bar more than the capacity forces a single growth of 50 and one note. All the bars share
    // a date, so repeated dates are stored too.
    for (long i = 0; i <= expected; ++i)
        EXPECT_TRUE(source.AddHistoricalBar(*record, start + 1.0 + 0.5, 10, 11, 9, 10, 100, 0));
    EXPECT_EQ(record->bars.received, expected + 1);
    EXPECT_EQ(record->capacity, expected + 50);
    EXPECT_EQ(source.CountNotes(kErrTooManyBars), 1);
    EXPECT_DOUBLE_EQ(record->bars.bars[0].date.Value(), (start + 1.0).Value()); // daily bars lose their time

    source.FinishRequest(*record);
    ASSERT_NE(source.FindHistory(9), nullptr);
    EXPECT_EQ(source.historyReady, std::vector<long>{9});
    EXPECT_EQ(source.progress, std::vector<float>{100.0f});
    source.ProcessGapFill(9); // an ordinary request is simply forgotten
    EXPECT_FALSE(source.IsRequested(9));
}

TEST(DataSourceBase, DetectSplitRecognisesCommonRatiosOnly)
{
    struct Case {
        double previousClose, nextOpen, factor;
    };
    // The ratio of close to next open is matched to a common split: 100 to 70 is about 1.43 and
    // gives 1.5, 100 to 85 is about 1.18 and gives 1.25. A doubled price gives 0.5, but smaller
    // rises give 1. 100 to 3 fits no common ratio and also gives 1.
    const Case cases[] = {
        {100, 50, 2},  {100, 70, 1.5}, {100, 80, 1.25}, {50, 100, 0.5},  {100, 125, 1},
        {100, 150, 1}, {100, 95, 1},   {100, 3, 1},     {100, 85, 1.25}, {100, 120, 1},
    };
    for (const Case& c : cases) {
        CStreamBar previous, next;
        previous.close = c.previousClose;
        next.open = c.nextOpen;
        EXPECT_DOUBLE_EQ(CDataSourceBase::DetectSplit(previous, next), c.factor)
            << c.previousClose << "->" << c.nextOpen;
    }
}

TEST(DataSourceBase, AdjustSplitsDividesTheBarsBeforeTheSplit)
{
    FeedTestSource source;
    const DateTime start(2026, 2, 2);
    ASSERT_EQ(source.RequestHistory(DailyRequest(4, start, start + 4.0)), kOk);
    HistoryRecord& record = *source.FindRequest(4);
    source.AddHistoricalBar(record, start, 100, 102, 98, 100, 1, 0);
    source.AddHistoricalBar(record, start + 1.0, 100, 101, 99, 100, 1, 0);
    source.AddHistoricalBar(record, start + 2.0, 50, 51, 49, 50, 1, 0);
    // The fall from a close of 100 to an open of 50 gives factor 2. Both earlier bars are halved,
    // so the high of 102 becomes 51, while the third bar stays as it is.
    EXPECT_EQ(source.AdjustSplits(record), 1);
    EXPECT_DOUBLE_EQ(record.bars.bars[0].high, 51);
    EXPECT_DOUBLE_EQ(record.bars.bars[1].close, 50);
    EXPECT_DOUBLE_EQ(record.bars.bars[2].open, 50);
    ASSERT_EQ(record.splitNotices.size(), 1u);
    // Searching from position 0 only makes this a test of how the notice begins; 20260203 is the
    // last bar before the split.
    EXPECT_EQ(record.splitNotices[0].rfind("A 2-for-1 stock split may have occurred between 20260203", 0), 0u);
}

TEST(DataSourceBase, TimeHelpers)
{
    Seconds7 open{}, close{};
    open.fill(9 * 3600 + 1800);
    close.fill(16 * 3600);
    // Starts move forward and ends move back: 17:00 is past the close and goes to the next day's
    // opening, while 08:00 as an end goes to the previous day's close.
    DateTime t(2026, 3, 4, 17, 0, 0);
    ASSERT_TRUE(CDataSourceBase::AlignToBarStart(t, open, close, 300));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(t, DateTime(2026, 3, 5, 9, 30, 0)));
    t = DateTime(2026, 3, 4, 8, 0, 0);
    ASSERT_TRUE(CDataSourceBase::AlignToBarEnd(t, open, close, 300));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(t, DateTime(2026, 3, 3, 16, 0, 0)));
    EXPECT_EQ(CDataSourceBase::DateToYyyymmdd(DateTime(2026, 3, 4)), 20260304);
    EXPECT_TRUE(CDataSourceBase::YyyymmddToDate(20260304) == DateTime(2026, 3, 4));
    EXPECT_TRUE(CDataSourceBase::IsSameSecond(CDataSourceBase::UnixSecondsToDate(86400), DateTime(1970, 1, 2)));
    // Halves round upward, not away from zero, so -0.5 becomes 0.
    EXPECT_DOUBLE_EQ(CDataSourceBase::RoundToDecimals(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(CDataSourceBase::RoundToDecimals(-0.5, 0), 0);
}

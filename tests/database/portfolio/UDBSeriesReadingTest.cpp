#include "UDBSeriesTestFixture.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"

#include <gtest/gtest.h>

namespace {

using namespace seriestest;
using foundation::kMissingValue;

using foundation::kPeriodDaily;
using foundation::kPeriodWeekly;
constexpr std::int32_t kHourly = foundation::Period::Minutes(60).Code();

std::string Value(double v)
{
    return foundation::IsMissing(v) ? "-" : std::to_string(static_cast<int>(v));
}

TEST_F(SeriesTest, OpeningARange)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, {DateTime(2004, 1, 5), DateTime(2004, 1, 6), DateTime(2004, 1, 9)});
    struct Case {
        const char* name;
        DateTime start;
        bool stepping;
        int refuse;
        int result;
        bool beforeStart, pastEnd;
        const char* row;   // date of the row loaded
        const char* value; // the value the readers see
    } cases[] = {
        {"zero start", DateTime(0.0), false, 0, 3, false, false, nullptr, nullptr},
        {"before every row", DateTime(2004, 1, 1), false, 0, 0, true, false, "2004-01-05 00:00", "-"},
        {"between rows: the row before", DateTime(2004, 1, 8), false, 0, 0, false, false, "2004-01-06 00:00", "2"},
        {"driving set: the row after", DateTime(2004, 1, 8), true, 0, 0, false, false, "2004-01-09 00:00", "3"},
        {"after the last row", DateTime(2004, 1, 12), false, 0, 0, false, false, "2004-01-09 00:00", "3"},
        {"driving set after the last row", DateTime(2004, 1, 12), true, 0, 0, false, true, "1899-12-30 00:00", "-"},
        {"series busy", DateTime(2004, 1, 6), false, 1, 1, true, true, nullptr, nullptr},
        {"series being deleted", DateTime(2004, 1, 6), false, 2, 2, true, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.refuseRead = c.refuse;
        CUDBSeriesSet set(&m_db, id, 0, 0);
        set.SelectColumn("Close");
        set.m_stepping = c.stepping;
        EXPECT_EQ(set.OpenRange(0, c.start, DateTime(), 0, 0), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(set.IsBeforeStart(), c.beforeStart);
        EXPECT_EQ(set.IsPastEnd(), c.pastEnd);
        EXPECT_EQ(Text(set.GetLoadedRowDate()), c.row);
        EXPECT_EQ(Value(set.GetValueAt(0)), c.value);
        set.Close();
    }
    m_services.refuseRead = 0;
    EXPECT_EQ(MessageTexts(), "");
}

// Largest lag 3: the driving set without lag waits 3 bars, the set with lag 1 waits 2, the set
// with lag 3 moves from the first bar; each reads missing values while it waits.
TEST_F(SeriesTest, LagCountdown)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 1), 10));
    CUDBSeriesSetPtrList list;
    CUDBSeriesSet* driving = list.FindOrAddSeries(&m_db, id, 0, 0);
    CUDBSeriesSet* lag1 = list.FindOrAddSeries(&m_db, id, 0, 1);
    CUDBSeriesSet* lag3 = list.FindOrAddSeries(&m_db, id, 0, 3);
    ASSERT_EQ(list.size(), 3u);
    driving->m_stepping = true;
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->SelectColumn("Close");
    EXPECT_EQ(list.GetMaxLag(), 3);
    ASSERT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 4), DateTime(2004, 1, 10), 0), 0);
    EXPECT_EQ(driving->GetLagCountdown(), 3);
    EXPECT_EQ(lag1->GetLagCountdown(), 2);
    EXPECT_EQ(lag3->GetLagCountdown(), 0);
    EXPECT_FALSE(driving->IsCached());
    EXPECT_TRUE(lag1->IsCached()) << "every set after the first is cached";

    const char* expected[] = {"- - 4", "- - 5", "- 4 6", "4 5 7", "5 6 8"};
    const bool pending[] = {true, true, true, false, false};
    for (int bar = 0; bar < 5; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(Value(driving->GetValueAt(0)) + " " + Value(lag1->GetValueAt(0)) + " " + Value(lag3->GetValueAt(0)),
                  expected[bar]);
        EXPECT_EQ(list.HasPendingLag(), pending[bar]);
        list.StepAll();
    }
    list.CloseAll();
    EXPECT_EQ(m_services.HeldReadLocks(), 0);
}

struct LockstepCase {
    const char* bar;
    const char* input; // the input row its value row holds
};

// Each weekly bar reads the input's last daily row of that week.
TEST_F(SeriesTest, WeeklyDrivingSeriesReadsTheLastDayOfItsWeek)
{
    const long weekly = AddSeries(kPeriodWeekly);
    AddRows(weekly, Days(DateTime(2004, 1, 5), 4, 7)); // Mondays 5 to 26 January
    const long daily = AddSeries(kPeriodDaily);
    AddRows(daily, Weekdays(DateTime(2004, 1, 5), 20)); // 5 to 30 January

    CUDBSeriesSetPtrList list;
    CUDBSeriesSet* driving = list.FindOrAddSeries(&m_db, weekly, 0, 0);
    CUDBSeriesSet* input = list.FindOrAddSeries(&m_db, daily, 0, 0);
    driving->m_stepping = true;
    driving->SelectColumn("Close");
    input->SelectColumn("Close");
    ASSERT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 5), DateTime(2004, 1, 26), 0), 0);
    const LockstepCase cases[] = {{"2004-01-05 00:00", "2004-01-09 00:00"},
                                  {"2004-01-12 00:00", "2004-01-16 00:00"},
                                  {"2004-01-19 00:00", "2004-01-23 00:00"},
                                  {"2004-01-26 00:00", "2004-01-30 00:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text(driving->GetValueRowDate()), c.bar);
        EXPECT_EQ(Text(input->GetValueRowDate()), c.input) << c.bar;
        // At the last week the input has run out: its nominal next bar (Saturday 31 January,
        // weekdays not considered) would have ended by the driving bar's end.
        EXPECT_EQ(list.IsAtEnd(), std::string(c.bar) == "2004-01-26 00:00") << c.bar;
        list.StepAll();
    }
    EXPECT_TRUE(driving->IsEOF());
    list.CloseAll();
}

// Each day reads the previous week's row until the current week's bar has ended.
TEST_F(SeriesTest, DailyDrivingSeriesReadsTheLastCompletedWeek)
{
    const long daily = AddSeries(kPeriodDaily);
    std::vector<DateTime> days = Weekdays(DateTime(2004, 1, 5), 10); // Tue 6 to Fri 16 January
    days.erase(days.begin());
    AddRows(daily, days);
    const long weekly = AddSeries(kPeriodWeekly);
    AddRows(weekly, Days(DateTime(2003, 12, 29), 3, 7)); // Mondays 29 December to 12 January

    CUDBSeriesSetPtrList list;
    CUDBSeriesSet* driving = list.FindOrAddSeries(&m_db, daily, 0, 0);
    CUDBSeriesSet* input = list.FindOrAddSeries(&m_db, weekly, 0, 0);
    driving->m_stepping = true;
    driving->SelectColumn("Close");
    input->SelectColumn("Close");
    ASSERT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 6), DateTime(), 0), 0);
    const LockstepCase cases[] = {
        {"2004-01-06 00:00", "2003-12-29 00:00"}, {"2004-01-07 00:00", "2003-12-29 00:00"},
        {"2004-01-08 00:00", "2003-12-29 00:00"}, {"2004-01-09 00:00", "2003-12-29 00:00"},
        {"2004-01-12 00:00", "2004-01-05 00:00"}, {"2004-01-13 00:00", "2004-01-05 00:00"},
        {"2004-01-16 00:00", "2004-01-05 00:00"},
    };
    for (const auto& c : cases) {
        while (Text(driving->GetValueRowDate()) < c.bar)
            list.StepAll();
        ASSERT_EQ(Text(driving->GetValueRowDate()), c.bar);
        EXPECT_EQ(Text(input->GetValueRowDate()), c.input) << c.bar;
    }
    list.CloseAll();

    // When the first week has not ended at the first driving bar, the input starts before it.
    CUDBSeriesSetPtrList late;
    CUDBSeriesSet* day = late.FindOrAddSeries(&m_db, daily, 0, 0);
    CUDBSeriesSet* week = late.FindOrAddSeries(&m_db, weekly, 0, 0);
    day->m_stepping = true;
    week->SelectColumn("Close");
    ASSERT_EQ(late.OpenAllRange(0, DateTime(2003, 12, 30), DateTime(), 0), 0);
    EXPECT_TRUE(week->IsBeforeStart());
    EXPECT_EQ(week->GetValueAt(0), kMissingValue);
    late.CloseAll();
}

// An intraday input on another exchange follows the driving bars in its own local time.
TEST_F(SeriesTest, LockstepAcrossExchangeTimeZones)
{
    Create<CUDBExchangesTable>();
    CUDBExchangesSet exchanges(&m_db);
    exchanges.Open();
    for (const auto& [name, bias] : {std::pair{"New York", 300}, std::pair{"London", 0}}) {
        exchanges.AddNew();
        exchanges.m_name = name;
        exchanges.m_flags = CExchangeInfo::kAllWeekdays;
        exchanges.m_bias = bias;
        exchanges.Update();
    }
    exchanges.Close();
    const long ny = AddSeries(kHourly, {"Close"}, 1);
    AddRows(ny, {DateTime(2004, 1, 5, 10, 0, 0), DateTime(2004, 1, 5, 11, 0, 0)});
    const long london = AddSeries(kHourly, {"Close"}, 2);
    AddRows(london, {DateTime(2004, 1, 5, 14, 0, 0), DateTime(2004, 1, 5, 15, 0, 0), DateTime(2004, 1, 5, 16, 0, 0)});

    CUDBSeriesSetPtrList list;
    CUDBSeriesSet* driving = list.FindOrAddSeries(&m_db, ny, 0, 0);
    CUDBSeriesSet* input = list.FindOrAddSeries(&m_db, london, 0, 0);
    EXPECT_EQ(input->GetExchange().m_zone.bias, 0);
    EXPECT_EQ(driving->GetExchange().m_zone.bias, 300);
    driving->m_stepping = true;
    driving->SelectColumn("Close");
    input->SelectColumn("Close");
    ASSERT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 5, 10, 0, 0), DateTime(), 0), 0);
    EXPECT_EQ(Text(input->GetValueRowDate()), "2004-01-05 15:00");
    list.StepAll();
    EXPECT_EQ(Text(driving->GetValueRowDate()), "2004-01-05 11:00");
    EXPECT_EQ(Text(input->GetValueRowDate()), "2004-01-05 16:00");
    list.CloseAll();
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesTest, SignalLookAhead)
{
    const long id = AddSeries(kPeriodDaily, {"Signal"});
    AddRows(id, Days(DateTime(2004, 1, 1), 6), {"Signal"}, {0.0, 0.3, kMissingValue, 0.0, -0.6, 0.7});
    CUDBSeriesSet set(&m_db, id, 0, 0);
    set.SelectColumn("Signal");
    set.m_stepping = true;
    ASSERT_EQ(set.OpenRange(0, DateTime(2004, 1, 1), DateTime(), 0, 0), 0);
    struct Case {
        double signal;
        bool reversed;
    } cases[] = {{0.6, true}, {0.3, false}, {-0.3, false}, {-0.6, true}, {0.1, false}, {kMissingValue, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(set.IsSignalReversedLater(0, c.signal), c.reversed) << c.signal;
        EXPECT_EQ(Text(set.GetValueRowDate()), "2004-01-01 00:00") << "the scan rewinds";
    }
    set.Close();

    CUDBSeriesSet plain(&m_db, id, 0, 0);
    plain.SelectColumn("Signal");
    ASSERT_EQ(plain.OpenRange(0, DateTime(2004, 1, 3), DateTime(), 0, 0), 0);
    EXPECT_FALSE(plain.IsSignalReversedLater(0, 0.6)) << "only a stepping set looks ahead";
    EXPECT_EQ(plain.PeekNextEntryDirection(0), 0.0);
    EXPECT_EQ(Text(plain.GetValueRowDate()), "2004-01-03 00:00");
    plain.Close();

    // The direction of the next strong entry, unless a weak one of its side came first.
    struct Peek {
        std::vector<double> later;
        double direction;
    } peeks[] = {{{0.3, kMissingValue, -0.6}, -1.0},
                 {{-0.3, -0.6}, 0.0},
                 {{0.3, 0.7}, 0.0},
                 {{0.1, 0.8}, 1.0},
                 {{0.0, 0.1}, 0.0}};
    for (const auto& p : peeks) {
        const long peekId = AddSeries(kPeriodDaily, {"Signal"});
        std::vector<double> values{0.0};
        values.insert(values.end(), p.later.begin(), p.later.end());
        AddRows(peekId, Days(DateTime(2004, 1, 1), static_cast<int>(values.size())), {"Signal"}, values);
        CUDBSeriesSet peek(&m_db, peekId, 0, 0);
        peek.SelectColumn("Signal");
        peek.m_stepping = true;
        ASSERT_EQ(peek.OpenRange(0, DateTime(2004, 1, 1), DateTime(), 0, 0), 0);
        EXPECT_EQ(peek.PeekNextEntryDirection(0), p.direction) << peekId;
        peek.Close();
    }
}

TEST_F(SeriesTest, DescendingWindowBoundedByPeriod)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2002, 1, 1), 800));
    CUDBSeriesSet set(&m_db, id, 0, 0);
    set.SelectColumn("Close");
    ASSERT_EQ(set.OpenDescendingWindow(DateTime(2003, 6, 30), DateTime(2003, 7, 10), kPeriodDaily), 0);
    EXPECT_TRUE(set.IsCached());
    EXPECT_FALSE(set.HoldsReadLock());
    EXPECT_EQ(Text(set.GetLoadedRowDate()), "2003-06-30 00:00");
    set.MoveNextRow();
    EXPECT_EQ(Text(set.GetLoadedRowDate()), "2003-06-29 00:00");
    EXPECT_EQ(set.GetRowCount(), 367) << "366 days back from the earlier date, both ends counted";
    EXPECT_EQ(set.CountRowsBefore(DateTime(2003, 6, 30)), 366);
    EXPECT_EQ(Text(set.GetDateBefore(DateTime(2003, 6, 30), 1)), "2003-06-29 00:00");
    set.Close();

    EXPECT_EQ(set.OpenDescendingWindow(DateTime(2001, 1, 1), DateTime(), kPeriodDaily), 0);
    EXPECT_TRUE(set.IsBeforeStart());
    EXPECT_EQ(set.GetValueAt(0), kMissingValue);
    set.Close();
    EXPECT_EQ(set.OpenDescendingWindow(DateTime::Invalid(), DateTime(), kPeriodDaily), 3);
}

TEST_F(SeriesTest, ListOperations)
{
    const long a = AddSeries(kPeriodDaily);
    const long b = AddSeries(kPeriodDaily);
    AddRows(a, Days(DateTime(2004, 1, 5), 3));
    CUDBSeriesSetPtrList list;
    CUDBSeriesSet* first = list.FindOrAddSeries(&m_db, a, 0, 0);
    EXPECT_EQ(list.FindOrAddSeries(&m_db, a, 0, static_cast<short>(0x8001)), first) << "a negative lag counts as 0";
    EXPECT_EQ(list.FindOrAddSeries(nullptr, b, 0, 0), nullptr);
    EXPECT_FALSE(list.HasDifferentSeries());
    CUDBSeriesSet* group = list.FindOrAddSeries(&m_db, 0, 4, 0);
    EXPECT_EQ(list.FindOrAddSeries(&m_db, 0, 4, 0), group);
    EXPECT_NE(list.FindOrAddSeries(&m_db, a, 0, 2), first);
    EXPECT_TRUE(list.HasDifferentSeries());
    EXPECT_EQ(list.GetMaxLag(), 2);

    first->SelectColumn("Close");
    list.SelectAllColumns();
    EXPECT_EQ(first->GetSelection(), "*");

    EXPECT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 6), DateTime(2004, 1, 5), 0), 3);
    EXPECT_EQ(list.OpenAllRange(0, DateTime(0.0), DateTime(), 0), 3);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(m_services.readLocksTaken, 0) << "nothing was opened";

    // The group's table refuses to open: the set opened before it is closed again.
    CUDBSeriesTable(&m_db, 0, 4).OpenOrCreate(true, 0);
    EXPECT_EQ(list.OpenAllRange(0, DateTime(2004, 1, 5), DateTime(), 0), 1);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_FALSE(first->HoldsReadLock());
}

} // namespace

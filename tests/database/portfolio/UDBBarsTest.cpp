// Bars of a data series: adding dates and bars, bars per year, removal of bars outside an
// exchange's hours and the price step.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "foundation/numeric/MissingValue.h"

#include <cmath>

namespace {

using groupstest::DateTime;
using groupstest::DbValue;

// The order matches the columns selected when a bar is read back, because the index of a value
// also picks its name for the failure text.
const std::vector<std::string> kBarColumns = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};

class Bars : public groupstest::PortfolioFixture {
protected:
    // A series with all six raw columns and their fields.
    long AddBarSeries(std::int32_t period = 0x20001, std::int32_t exchangeId = 0)
    {
        // The counter gives each series of a test its own name, S1, S2 and so on, so that one test
        // can make several.
        const long id = AddSeries("S" + std::to_string(++m_made), period, exchangeId);
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        // "Close" is left out because a new series already comes with it. Each other column needs
        // two steps, the column in the series' table and a field row that describes it.
        for (const auto& column : kBarColumns)
            if (column != "Close") {
                EXPECT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
                AddField(id, 0, column, kOriginRawData);
            }
        return id;
    }
    // closes must be empty or at least as long as dates, since it is read with the same index. A
    // missing close is stored as an empty column and not as the marker number.
    void AddDates(long id, const std::vector<DateTime>& dates, const std::vector<double>& closes = {})
    {
        for (std::size_t i = 0; i < dates.size(); ++i)
            m_db.Execute("INSERT INTO [Data Series:" + std::to_string(id) + "] ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(dates[i]),
                          closes.empty() || foundation::IsMissing(closes[i]) ? DbValue::Null() : DbValue(closes[i])});
    }
    std::vector<std::string> DatesOf(long id)
    {
        // The dates are given as weekday and time only, which keeps the expectations readable but
        // cannot tell the same weekday of two weeks apart; the tests that use it stay within a few
        // days.
        std::vector<std::string> dates;
        CDaoRecordset set(&m_db);
        set.Open(kDaoReadOnly | kDaoForwardOnly,
                 "SELECT [Date] FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date]");
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext())
            dates.push_back(set.GetFieldVariantByIndex(0).AsDate().Format("%a %H:%M"));
        return dates;
    }
    // An exchange trading Monday to Friday from 09:30 to 16:00.
    long AddExchange()
    {
        // The hours are put on 30 December 1899, day zero of the serial dates, so that only the
        // time of day remains: 09:30 is 9.5/24, about 0.396.
        foundation::TimeZoneInformation rule;
        return m_db.SaveWeekdayExchange("Test Exchange", 0, DateTime(1899, 12, 30, 9, 30, 0),
                                        DateTime(1899, 12, 30, 16, 0, 0), "UTC", rule);
    }
    int m_made = 0;
};

TEST_F(Bars, DatesAreAddedOnlyWhereThereIsNoRow)
{
    const long s = AddBarSeries();
    const DateTime day(2004, 1, 5);
    // Despite its name the call adds the date: true means that a row was inserted, false that one
    // was there already or that the series or date cannot be used. A second call with the same day
    // therefore turns from true to false.
    EXPECT_TRUE(m_db.SeriesHasBarAt(s, day));
    EXPECT_FALSE(m_db.SeriesHasBarAt(s, day));
    EXPECT_FALSE(m_db.SeriesHasBarAt(s, DateTime(0.0)));
    EXPECT_FALSE(m_db.SeriesHasBarAt(s, DateTime::Null()));
    EXPECT_FALSE(m_db.SeriesHasBarAt(0, day));
    EXPECT_EQ(Count("Data Series:" + std::to_string(s)), 1);
    // Count on a column skips empty values, so 0 beside a row count of 1 shows a row without a
    // close.
    EXPECT_EQ(ScalarLong("SELECT Count([Close]) FROM [Data Series:" + std::to_string(s) + "]"), 0)
        << "the new row holds only its date";
}

TEST_F(Bars, BarIsWrittenWithItsValuesOnceAndMissingValuesStayEmpty)
{
    const long s = AddBarSeries();
    const DateTime day(2004, 1, 6);
    // Open interest is passed as missing, which must leave its column empty; the marker number
    // would otherwise look like a real figure.
    EXPECT_TRUE(m_db.UpdateSeriesBar(s, day, 1.5, 2.5, 0.5, 2.0, 1000.0, foundation::kMissingValue));
    CDaoRecordset row(&m_db);
    row.Open(kDaoReadOnly, "SELECT [Open], [High], [Low], [Close], [Volume], [Open Interest] FROM [Data Series:" +
                               std::to_string(s) + "]");
    ASSERT_FALSE(row.IsEOF());
    const double expected[] = {1.5, 2.5, 0.5, 2.0, 1000.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(row.GetFieldVariantByIndex(i).AsDouble(), expected[i]) << kBarColumns[i];
    EXPECT_FALSE(row.GetFieldVariantByIndex(5).HasValue());
    row.Close();
    ASSERT_FALSE(m_services.seriesNotices.empty());
    EXPECT_EQ(m_services.seriesNotices.back().flags, 0x20000u);
    EXPECT_EQ(m_services.seriesNotices.back().first.Value(), day.Value());

    m_services.seriesNotices.clear();
    // The values differ from the stored ones, but an existing bar is left as it is: the call adds
    // bars and does not correct them, and so announces nothing.
    EXPECT_FALSE(m_db.UpdateSeriesBar(s, day, 9, 9, 9, 9, 9, 9)) << "a bar at that date exists";
    EXPECT_TRUE(m_services.seriesNotices.empty());

    const double m = foundation::kMissingValue;
    // A bar made up of missing values still counts as added, because its date gets a row.
    EXPECT_TRUE(m_db.UpdateSeriesBar(s, DateTime(2004, 1, 7), m, m, m, m, m, m));
    EXPECT_EQ(Count("Data Series:" + std::to_string(s)), 2);
}

TEST_F(Bars, BarWhoseValuesCannotBeWrittenIsNotReportedAsWritten)
{
    const long s = AddBarSeries();
    // As many read locks as adding a date alone takes: the values' open is then refused.
    const int before = m_services.readLocksTaken;
    // Measures how many read locks adding a date costs, so the test does not depend on a fixed
    // number. The date it uses up is the first of the three rows counted at the end.
    ASSERT_TRUE(m_db.SeriesHasBarAt(s, DateTime(2004, 1, 2)));
    const int forTheDate = m_services.readLocksTaken - before;
    const double m = foundation::kMissingValue;

    // The allowance is used up by each call and must be set again before the next one. It is put
    // back to -1 before the count, which has to read as well.
    m_services.m_grantReads = forTheDate;
    EXPECT_FALSE(m_db.UpdateSeriesBar(s, DateTime(2004, 1, 5), 1, 2, 0.5, 1.5, 100, m));
    m_services.m_grantReads = forTheDate;
    EXPECT_TRUE(m_db.UpdateSeriesBar(s, DateTime(2004, 1, 6), m, m, m, m, m, m)) << "nothing to write";
    m_services.m_grantReads = -1;

    // The rows are those of 2, 5 and 6 January: a bar whose values could not be written keeps its
    // date, so false does not mean that the table is unchanged.
    EXPECT_EQ(Count("Data Series:" + std::to_string(s)), 3) << "the dates stay";
    EXPECT_EQ(m_services.seriesNotices.size(), 2u) << "the change is still announced";
}

TEST_F(Bars, BarsPerYearFallsBackOnThePeriodAndTheExchange)
{
    const long exchange = AddExchange();
    ASSERT_GT(exchange, 0);
    const struct {
        std::int32_t period;
        long exchange;
        double expected;
    } cases[] = {
        {0x20007, 0, 52.15},
        {0x2001E, 0, 12.0},
        {0x20001, 0, 252.0},
        {0, 0, 252.0},
        {0x1001E, exchange, 390.0 * 252.0 / 30.0},
        {0x10000, exchange, 390.0 * 252.0},
        {0x10005, 0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(m_db.GetBarsPerYear(AddBarSeries(c.period, c.exchange)), c.expected) << std::hex << c.period;
    EXPECT_EQ(m_db.GetBarsPerYear(0), 0.0);

    // Rows give the measured value.
    const long daily = AddBarSeries();
    std::vector<DateTime> dates;
    // Rows a week apart in a series whose period alone would give 252. A result near 365 / 7,
    // about 52, shows that the rows outweigh the period; the limits are wide because ten rows give
    // only an estimate.
    for (int i = 0; i < 10; ++i)
        dates.push_back(DateTime(2004, 1, 5) + i * 7.0);
    AddDates(daily, dates);
    const double measured = m_db.GetBarsPerYear(daily);
    EXPECT_GT(measured, 40.0);
    EXPECT_LT(measured, 70.0);
}

TEST_F(Bars, EndOfDayBarsGoOnUntradedWeekdaysOnly)
{
    const long exchange = AddExchange();
    const long s = AddBarSeries(0x20001);
    // Friday 2004-01-09 to Monday 2004-01-12, the Monday late in the evening.
    AddDates(s, {DateTime(2004, 1, 9), DateTime(2004, 1, 10), DateTime(2004, 1, 11), DateTime(2004, 1, 12, 20, 0, 0)});

    m_db.RemoveBarsOutsideExchangeHours(s, exchange, 0);

    // Saturday and Sunday go, but Monday at 20:00 stays although the session ends at 16:00: for
    // end-of-day bars only the day counts, not the time.
    EXPECT_EQ(DatesOf(s), (std::vector<std::string>{"Fri 00:00", "Mon 20:00"}));
    const auto messages = m_services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "2 bars removed based on new exchange settings.");
    EXPECT_EQ(messages[0].dataId, s);
    EXPECT_EQ(messages[0].type, 2);
}

TEST_F(Bars, IntradayBarsAlsoGoOutsideTheSession)
{
    const long exchange = AddExchange();
    const long s = AddBarSeries(0x10005);
    // The times probe both ends of the session. 09:30 belongs to it and 16:00 no longer does, so
    // 15:55 is the last to stay. The Saturday bar lies within the hours and goes because of its
    // day.
    AddDates(s, {DateTime(2004, 1, 12, 9, 0, 0), DateTime(2004, 1, 12, 9, 30, 0), DateTime(2004, 1, 12, 15, 55, 0),
                 DateTime(2004, 1, 12, 16, 0, 0), DateTime(2004, 1, 10, 10, 0, 0)});

    m_db.RemoveBarsOutsideExchangeHours(s, exchange, 0);

    EXPECT_EQ(DatesOf(s), (std::vector<std::string>{"Mon 09:30", "Mon 15:55"}));
}

TEST_F(Bars, NothingToRemoveOrNoCalendarRemovesNothing)
{
    const long exchange = AddExchange();
    const long s = AddBarSeries(0x20001);
    // A Saturday bar, which a Monday-to-Friday calendar would remove; that it stays shows that an
    // unknown exchange removes nothing.
    AddDates(s, {DateTime(2004, 1, 10)});

    m_db.RemoveBarsOutsideExchangeHours(s, 999999, 42); // unknown exchange: no calendar to judge by
    EXPECT_EQ(Count("Data Series:" + std::to_string(s)), 1);
    // Progress moves on by one for each series handled, even when nothing could be judged or
    // removed; otherwise a task over several series would never reach its total.
    EXPECT_EQ(m_services.progress[42], 1);

    m_db.Execute("DELETE FROM [Data Series:" + std::to_string(s) + "]");
    // The row is now a Monday, so the known exchange has nothing to remove and no message with a
    // count of bars is expected.
    AddDates(s, {DateTime(2004, 1, 12)});
    m_db.RemoveBarsOutsideExchangeHours(s, exchange, 42);
    EXPECT_EQ(m_services.progress[42], 2);
    EXPECT_TRUE(m_services.Messages().empty());
}

TEST_F(Bars, GroupRemovalVisitsEverySeriesOfItsTree)
{
    const long exchange = AddExchange();
    const long top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    const long g = m_db.AddGroup("G", top);
    const long sub = m_db.AddGroup("Sub", g);
    const long s1 = AddBarSeries(), s2 = AddBarSeries();
    // One series sits in the group itself and one in its subgroup, so the removal must go down the
    // tree to reach both.
    ASSERT_TRUE(m_db.AddSeriesToGroup(s1, g));
    ASSERT_TRUE(m_db.AddSeriesToGroup(s2, sub));
    AddDates(s1, {DateTime(2004, 1, 10), DateTime(2004, 1, 12)});
    AddDates(s2, {DateTime(2004, 1, 11), DateTime(2004, 1, 12)});
    // Drops any tasks the preparation may have started, so that the checks below see only the
    // removal's own.
    m_services.m_tasks.clear();

    m_db.RemoveGroupBarsOutsideExchangeHours(g, exchange, 0);

    EXPECT_EQ(DatesOf(s1), (std::vector<std::string>{"Mon 00:00"}));
    EXPECT_EQ(DatesOf(s2), (std::vector<std::string>{"Mon 00:00"}));
    ASSERT_EQ(m_services.m_tasks.size(), 1u);
    EXPECT_EQ(m_services.m_tasks[0].kind, 22);
    EXPECT_EQ(m_services.m_tasks[0].steps, 2);
    // The count comes first because reading a map with [] inserts a missing entry as false, which
    // would let the next check pass for a task that was never completed.
    EXPECT_EQ(m_services.completed.count(1), 1u);
    EXPECT_FALSE(m_services.completed[1]);
}

TEST_F(Bars, PriceStepFromTheDecimalsOfTheCloses)
{
    const double m = foundation::kMissingValue;
    const struct {
        std::vector<double> closes;
        double step;
        // A last decimal of 5 counts as half a step: 1.23455 has five decimals, so the step is
        // that of four, 0.0001, and 12.125 gives 0.01 in the same way. In the second case 1.25
        // sets the flag and the later 1.2 does not clear it. 3.14 ends in 4 and keeps both
        // decimals; missing closes are skipped.
        bool halfPips;
    } cases[] = {
        {{1.2344, 1.23455}, 0.0001, true}, // five decimals ending in 5: half pips of four
        {{1.25, 1.2}, 0.1, true},          // half pips stay once seen
        {{12.5, 12.25, 12.125}, 0.01, true},
        {{101.0, 102.0}, 1.0, false},
        {{m, 3.14, m}, 0.01, false},
        {{}, 0.0, false},
    };
    for (const auto& c : cases) {
        const long s = AddBarSeries();
        std::vector<DateTime> dates;
        for (std::size_t i = 0; i < c.closes.size(); ++i)
            dates.push_back(DateTime(2004, 1, 5) + static_cast<double>(i));
        AddDates(s, dates, c.closes);
        // The step starts at -1 so that the series without rows proves that 0.0 is written and not
        // just left over.
        double step = -1;
        bool half = false;
        m_db.DetectPriceDecimals(s, step, half);
        EXPECT_NEAR(step, c.step, 1e-12) << c.closes.size();
        EXPECT_EQ(half, c.halfPips) << c.closes.size();
    }
}

} // namespace

/*
 * Checks ReadSeriesColumns, which reads chosen columns of a series between two dates into one
 * vector per column. Its results are compared with those of the series record set, brought into
 * the same row shape by two helpers, and with a few literal values. Further cases cover the read
 * lock, refusals, names that match no column, and an owner who asks for a stop. The owner's task
 * handle is passed to the read, and the installed services answer lock and stop requests for it.
 */
#include "UDBSeriesTestFixture.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/series/UDBSeriesColumns.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace seriestest;
using foundation::kMissingValue;
using foundation::kPeriodDaily;

using SeriesColumnsTest = SeriesTest;

// What the series record set reads for the same columns, row by row (the reader it replaces).
std::vector<std::vector<double>> readThroughRecordSet(CUDBDatabase& db, long id, const std::vector<std::string>& names,
                                                      const DateTime& start, const DateTime& end)
{
    CUDBSeriesSet set(&db, id, 0, 0);
    std::vector<short> positions;
    // The positions are kept in the order asked, since the columns of both readers are compared by
    // place. Columns and date filter are set before the set is opened.
    for (const auto& name : names)
        positions.push_back(set.SelectColumn(name));
    set.SetDateFilter(start, end);
    std::vector<std::vector<double>> rows;
    // A set that does not open gives no rows, just like a range that holds none.
    if (set.OpenLocked(0, 0) != CUDBSeriesSet::kOpened)
        return rows;
    for (; !set.IsEOF(); set.MoveNext()) {
        std::vector<double> row{set.GetValueAt(0, true)};
        // Position 0 is the date, as the line above reads it, so a selected column is found one
        // place further on.
        for (short p : positions)
            row.push_back(set.GetValueAt(p + 1, true));
        rows.push_back(row);
    }
    set.Close();
    return rows;
}

// Turns the columns into rows with the date first, the shape readThroughRecordSet returns, so that
// the two can be compared directly.
std::vector<std::vector<double>> rowsOf(const SeriesColumns& columns)
{
    std::vector<std::vector<double>> rows;
    for (std::size_t r = 0; r < columns.Rows(); ++r) {
        std::vector<double> row{columns.dates[r]};
        for (const auto& column : columns.values)
            row.push_back(column[r]);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(SeriesColumnsTest, ReadsWhatTheRecordSetReadsInDateOrder)
{
    const std::vector<std::string> stored{"Open", "Avg~Close", "Close"};
    const long id = AddSeries(kPeriodDaily, stored);
    // Rows arrive out of date order; one bar holds nulls, one a text no number can be read from.
    const DateTime monday(2004, 1, 5);
    // The number given for a row is what Open holds, and Close holds three times as much: 4.0
    // gives 4 and 12, as the literal checks at the end show.
    AddRows(id, {monday + 3.0, monday + 1.0}, stored, {4.0, 2.0});
    AddRows(id, {monday + 2.0}, stored, {kMissingValue});
    AddRows(id, {monday}, stored, {1.0});
    m_db.Execute("UPDATE " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(id, 0)) + " SET [Open] = ? WHERE [Date] = ?",
                 {DbValue(std::string("n/a")), DbValue(monday + 1.0)});

    // Asked in an order of their own, one name in its field spelling, one twice.
    const std::vector<std::string> names{"Close", "Avg.Close", "[Open]", "Close"};
    struct Case {
        DateTime start, end;
        // Days after Monday, so {1, 2} means Tuesday and Wednesday.
        std::vector<double> expectedDates;
    } const cases[] = {
        {DateTime(), DateTime(), {0, 1, 2, 3}},
        {monday + 1.0, monday + 2.0, {1, 2}},      // both ends inclusive
        {monday + 2.0, DateTime::Null(), {2, 3}},  // open end
        {DateTime(0.0), monday + 0.5, {0}},        // the zero date leaves the start open
        {monday + 10.0, DateTime(), {}},           // nothing in range
    };
    for (const Case& c : cases) {
        SeriesColumns columns;
        ASSERT_EQ(ReadSeriesColumns(m_db, id, names, c.start, c.end, 0, columns), SeriesReadResult::kRead);
        // A name asked for twice gets a column each time, so four names must give four columns.
        ASSERT_EQ(columns.values.size(), names.size());
        std::vector<double> days;
        for (double date : columns.dates)
            days.push_back(date - monday.Value());
        EXPECT_EQ(days, c.expectedDates);
        EXPECT_EQ(rowsOf(columns), readThroughRecordSet(m_db, id, names, c.start, c.end))
            << "values, nulls and texts read as the series record set reads them";
    }

    // The comparison above proves only that both readers agree. These literal values fix what they
    // must agree on: Open is missing on Tuesday because of the text and on Wednesday because of
    // the null, while Tuesday's Close is still 3 * 2.0 = 6.0.
    SeriesColumns columns;
    ASSERT_EQ(ReadSeriesColumns(m_db, id, {"Open", "Close"}, DateTime(), DateTime(), 0, columns),
              SeriesReadResult::kRead);
    EXPECT_EQ(columns.values[0], (std::vector<double>{1.0, kMissingValue, kMissingValue, 4.0}));
    EXPECT_EQ(columns.values[1], (std::vector<double>{3.0, 6.0, kMissingValue, 12.0}));
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesColumnsTest, TheReadLockIsHeldForTheReadAndAnswersRefusals)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 5), 3));
    SeriesColumns columns;
    ASSERT_EQ(ReadSeriesColumns(m_db, id, {"Close"}, DateTime(), DateTime(), 9, columns), SeriesReadResult::kRead);
    EXPECT_EQ(m_services.readLocksTaken, 1);
    EXPECT_EQ(m_services.readers[id], 0) << "given back";
    EXPECT_TRUE(m_services.openSeries.empty()) << "the owner no longer holds the series open";

    // What the lock service is told to answer, and the result it must lead to: 1 means busy, 2
    // means unavailable.
    struct Case {
        int refuse;
        SeriesReadResult expected;
    } const cases[] = {{1, SeriesReadResult::kBusy}, {2, SeriesReadResult::kUnavailable}};
    for (const Case& c : cases) {
        m_services.refuseRead = c.refuse;
        // The same columns object is used again on purpose. It still holds three rows from the
        // read above, and a refused read must clear them yet leave one empty column for the one
        // name asked.
        EXPECT_EQ(ReadSeriesColumns(m_db, id, {"Close"}, DateTime(), DateTime(), 9, columns), c.expected);
        EXPECT_EQ(columns.Rows(), 0u);
        EXPECT_EQ(columns.values, std::vector<std::vector<double>>(1)) << "no values of an earlier read are left";
    }
    m_services.refuseRead = 0;
    EXPECT_EQ(MessageTexts(), "");
}

// Names are names: a missing column, a name that tries to leave its brackets and an empty name
// answer "unavailable" without a report, and nothing else in the file is touched.
TEST_F(SeriesColumnsTest, NamesTheTableLacksOrThatCannotBeColumnsAreUnavailable)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 5), 3));
    // Several of the names below mention this table, so it has to exist for the TableExists check
    // after the loop to tell anything.
    Create<CUDBExchangesTable>();
    const char* const names[] = {
        "Missing", "Close] FROM [Exchanges]; --", "x'; DROP TABLE Exchanges; --", "(SELECT count(*) FROM Exchanges)", "",
    };
    for (const char* name : names) {
        SeriesColumns columns;
        // "Close" does exist, so one bad name is enough to refuse the whole read.
        EXPECT_EQ(ReadSeriesColumns(m_db, id, {"Close", name}, DateTime(), DateTime(), 0, columns),
                  SeriesReadResult::kUnavailable)
            << name;
        EXPECT_EQ(columns.Rows(), 0u);
    }
    EXPECT_TRUE(m_db.TableExists(tables::kExchanges));
    EXPECT_EQ(m_services.HeldReadLocks(), 0);
    EXPECT_EQ(MessageTexts(), "");

    SeriesColumns columns;
    // No series was added under this id, so the value table itself is absent. That is kFailed,
    // kept apart from kUnavailable for a missing column.
    EXPECT_EQ(ReadSeriesColumns(m_db, id + 1, {"Close"}, DateTime(), DateTime(), 0, columns), SeriesReadResult::kFailed)
        << "a series without a value table";
}

// The owner's stop request ends the read with nothing read.
class StoppingServices : public LockingServices {
public:
    // Notes each task it is asked about, which is why m_asked is mutable in this const method. A
    // stop is reported for one task alone.
    bool ShouldTaskStop(foundation::TaskHandle task, bool) const override
    {
        m_asked.insert(task);
        return task == m_stopping;
    }
    foundation::TaskHandle m_stopping = 0;
    mutable std::set<foundation::TaskHandle> m_asked;
};

TEST_F(SeriesColumnsTest, AStoppedOwnerEndsTheRead)
{
    StoppingServices services;
    // Replaces the fixture's services for this test. The object is local, so the last line
    // installs m_services again before it goes out of scope.
    foundation::InstallAppServices(&services);
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 5), 5));
    services.m_stopping = 4;
    SeriesColumns columns;
    EXPECT_EQ(ReadSeriesColumns(m_db, id, {"Close"}, DateTime(), DateTime(), 4, columns), SeriesReadResult::kStopped);
    EXPECT_EQ(columns.Rows(), 0u);
    EXPECT_EQ(services.HeldReadLocks(), 0);
    // Task 3 is not the one being stopped, so the same read now returns all five rows, into the
    // object the stopped read left empty.
    EXPECT_EQ(ReadSeriesColumns(m_db, id, {"Close"}, DateTime(), DateTime(), 3, columns), SeriesReadResult::kRead);
    EXPECT_EQ(columns.Rows(), 5u);
    // Both handles must appear, and no other: the read asks about the owner it was given.
    EXPECT_EQ(services.m_asked, (std::set<foundation::TaskHandle>{3, 4}));
    foundation::InstallAppServices(&m_services);
}

} // namespace

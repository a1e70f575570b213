#include "UDBSeriesTestFixture.h"

#include "database/portfolio/tables/UDBSeriesValueWriter.h"
#include "foundation/dao/DaoException.h"
#include "platform/SqliteConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace seriestest;
using foundation::kMissingValue;
using foundation::kPeriodDaily;

class SeriesValueWriterTest : public SeriesTest {
protected:
    void SetUp() override
    {
        SeriesTest::SetUp();
        m_id = AddSeries(kPeriodDaily, {"Close", "Avg~Close", "Other"});
        AddRows(m_id, Days(kMonday, 4), {"Close", "Avg~Close", "Other"});
    }

    // The column's value on every row in date order, kMissingValue for a null.
    std::vector<double> Column(const std::string& name)
    {
        CUDBSeriesSet set(&m_db, m_id, 0);
        const short index = set.SelectColumn(name);
        EXPECT_EQ(set.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
        std::vector<double> values;
        for (; !set.IsEOF(); set.MoveNext())
            values.push_back(set.GetValueAt(index + 1, true));
        set.Close();
        return values;
    }
    int RowCount()
    {
        return static_cast<int>(m_db.Connection()->QueryInt64("SELECT count(*) FROM " + std::string("\"") +
                                                              CUDBSeriesTable::TableNameFor(m_id, 0) + "\""));
    }
    double Day(int i) const { return (kMonday + static_cast<double>(i)).Value(); }

    const DateTime kMonday = DateTime(2004, 1, 5);
    long m_id = 0;
};

// Each queued value lands in its own column on the row of its date (a null for the missing value),
// the later of two values of one cell counts, a date without a row adds none, and nothing else of
// the rows changes.
TEST_F(SeriesValueWriterTest, WritesQueuedValuesByDateIntoTheirColumnsOnly)
{
    CUDBSeriesValueWriter writer(m_db, m_id, 0, {"[Avg.Close]", "Other"});
    writer.Queue(Day(2), 0, 20.5);
    writer.Queue(Day(0), 1, kMissingValue);
    writer.Queue(Day(3), 0, 7.0);
    writer.Queue(Day(3), 0, 8.0);
    writer.Queue(Day(9), 1, 99.0); // no such row
    EXPECT_EQ(writer.Queued(), 5u);

    EXPECT_EQ(writer.Flush("test"), 4);
    EXPECT_EQ(writer.Queued(), 0u);
    EXPECT_EQ(Column("Avg.Close"), (std::vector<double>{2, 4, 20.5, 8.0}));
    EXPECT_EQ(Column("Other"), (std::vector<double>{kMissingValue, 6, 9, 12}));
    EXPECT_EQ(Column("Close"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(RowCount(), 4);
    EXPECT_FALSE(m_db.Connection()->InTransaction()) << "the burst's transaction is closed";
    EXPECT_EQ(writer.Flush("test"), 0) << "an empty queue writes nothing";
}

// A burst inside a transaction already open on the connection joins it and leaves it open.
TEST_F(SeriesValueWriterTest, JoinsAnOpenTransaction)
{
    CUDBSeriesValueWriter writer(m_db, m_id, 0, {"Other"});
    m_db.BeginTrans("outer");
    writer.Queue(Day(1), 0, 1.5);
    EXPECT_EQ(writer.Flush("burst"), 1);
    EXPECT_TRUE(m_db.Connection()->InTransaction());
    m_db.CommitTrans("outer");
    EXPECT_FALSE(m_db.Connection()->InTransaction());
    EXPECT_EQ(Column("Other")[1], 1.5);
}

// A failing write throws; what was written before it stays, the rest of the queue is dropped and
// no transaction is left open. A name no column can bear is refused before anything is queued.
TEST_F(SeriesValueWriterTest, FailureKeepsTheEarlierValuesAndClosesTheTransaction)
{
    CUDBSeriesValueWriter writer(m_db, m_id, 0, {"Other", "Gone"});
    writer.Queue(Day(0), 0, 10.0);
    writer.Queue(Day(1), 1, 11.0);
    writer.Queue(Day(2), 0, 12.0);
    EXPECT_THROW(writer.Flush("test"), CDaoException);
    EXPECT_EQ(writer.Queued(), 0u);
    EXPECT_FALSE(m_db.Connection()->InTransaction());
    EXPECT_EQ(Column("Other"), (std::vector<double>{10, 6, 9, 12}));

    for (const char* name : {"a]b", "x\"; DROP TABLE \"Data\"; --", ""}) {
        SCOPED_TRACE(name);
        if (std::string(name).find('"') != std::string::npos) {
            // Quoted as one identifier: a column of that name simply does not exist.
            CUDBSeriesValueWriter hostile(m_db, m_id, 0, {name});
            hostile.Queue(Day(0), 0, 1.0);
            EXPECT_THROW(hostile.Flush("test"), CDaoException);
        } else {
            EXPECT_THROW(CUDBSeriesValueWriter(m_db, m_id, 0, {name}), CDaoException);
        }
    }
    EXPECT_TRUE(m_db.TableExists("Data"));
}

// Written by the row ids read before, the values land exactly where writing by date puts them: a
// row added again under a new id still gets its value, a deleted row stays deleted, and a new row
// that took over the id of a deleted one (another date) keeps its own values.
TEST_F(SeriesValueWriterTest, ValuesByRowIdLandWhereTheDateSays)
{
    const std::string table = "\"" + CUDBSeriesTable::TableNameFor(m_id, 0) + "\"";
    CUDBSeriesValueWriter writer(m_db, m_id, 0, {"Other"});
    EXPECT_TRUE(writer.ReadRowIds(Day(0), Day(3)));
    auto rowIdOf = [&](int day) {
        return m_db.Connection()->QueryInt64("SELECT _rowid_ FROM " + table +
                                             " WHERE \"Date\" = " + std::to_string(Day(day)));
    };
    const long long lastId = rowIdOf(3);
    // Day 3, the last row, deleted and a new date added, which takes over its id; day 1 deleted and
    // added again (a new id).
    const std::string bracketed = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_id, 0));
    m_db.Execute("DELETE FROM " + bracketed + " WHERE [Date] = ?", {DbValue(Day(3))});
    m_db.Execute("INSERT INTO " + bracketed + " ([Date], [Other]) VALUES (?, ?)", {DbValue(Day(7)), DbValue(70.0)});
    m_db.Execute("DELETE FROM " + bracketed + " WHERE [Date] = ?", {DbValue(Day(1))});
    m_db.Execute("INSERT INTO " + bracketed + " ([Date], [Other]) VALUES (?, ?)", {DbValue(Day(1)), DbValue(-1.0)});
    ASSERT_EQ(rowIdOf(7), lastId) << "the fixture needs the id taken over";

    for (int day : {0, 1, 2, 3})
        writer.Queue(Day(day), 0, 100.0 + day);
    EXPECT_EQ(writer.Flush("test"), 3);
    EXPECT_EQ(Column("Other"), (std::vector<double>{100, 101, 102, 70}));
    EXPECT_EQ(RowCount(), 4);
}

// What is flushed together with the values is written in their transaction (and runs when no value
// is queued): the state saved after the values is committed with them.
TEST_F(SeriesValueWriterTest, WhatIsFlushedWithTheValuesSharesTheirTransaction)
{
    CUDBSeriesValueWriter writer(m_db, m_id, 0, {"Other"});
    writer.Queue(Day(0), 0, 5.0);
    bool inside = false;
    EXPECT_EQ(writer.Flush("test",
                           [&] {
                               inside = m_db.Connection()->InTransaction();
                               CUDBSeriesValueWriter more(m_db, m_id, 0, {"Close"});
                               more.Queue(Day(0), 0, 50.0);
                               more.Flush("nested");
                           }),
              1);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(m_db.Connection()->InTransaction());
    EXPECT_EQ(Column("Other")[0], 5.0);
    EXPECT_EQ(Column("Close")[0], 50.0);
    int runs = 0;
    writer.Flush("test", [&] { runs += m_db.Connection()->InTransaction() ? 1 : 0; });
    EXPECT_EQ(runs, 1) << "also with nothing queued";
}

// The bursts of one process take turns, but a connection inside a transaction already holds the
// file's writer: its burst goes ahead of a burst that waits for that writer, rather than both
// waiting for each other until the engine gives up on the waiting one.
TEST_F(SeriesValueWriterTest, BurstInsideATransactionGoesAheadOfAWaitingBurst)
{
    udbtest::PortfolioFile other;
    other.OpenFile(m_db.GetName());
    other.BeginTrans("outer");
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::thread waiting([&] {
        CUDBSeriesValueWriter writer(m_db, m_id, 0, {"Other"});
        writer.Queue(Day(0), 0, 1.0);
        try {
            writer.Flush("waiting");
        } catch (const CDaoException&) {
            failed = true;
        }
        finished = true;
    });
    // Time for the thread to take its turn and wait for the writer that other holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CUDBSeriesValueWriter inside(other, m_id, 0, {"Other"});
    inside.Queue(Day(1), 0, 2.0);
    EXPECT_EQ(inside.Flush("inside"), 1);
    EXPECT_FALSE(finished) << "the waiting burst still waits for the writer";
    other.CommitTrans("outer");
    waiting.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(Column("Other"), (std::vector<double>{1, 2, 9, 12}));
    other.Close();
}

} // namespace

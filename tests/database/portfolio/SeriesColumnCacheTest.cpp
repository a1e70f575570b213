// The series cache behind the bulk column read: bars read again come from memory, and no change
// to the series, by any connection or path, ever leaves a reader with the bars of before.

#include "TestPaths.h"
#include "UDBSeriesTestFixture.h"

#include "database/portfolio/SeriesColumnCache.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "platform/SqliteConnection.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace seriestest;
using database::SeriesColumnCache;
using foundation::kPeriodDaily;

const std::vector<std::string> kColumns{"Open", "Close"};

class SeriesColumnCacheTest : public SeriesTest {
protected:
    void SetUp() override
    {
        SeriesTest::SetUp();
        SeriesColumnCache::Instance().Clear();
        m_id = AddSeries(kPeriodDaily, kColumns);
        AddRows(m_id, Days(kMonday, 5), kColumns);
        m_other.OpenFile((m_dir / "BWVQPort.mdb").string());
    }
    void TearDown() override
    {
        m_other.Close();
        SeriesColumnCache::Instance().SetCapacity(SeriesColumnCache::kDefaultCapacityBytes);
        SeriesColumnCache::Instance().Clear();
        SeriesTest::TearDown();
    }

    std::string Table() const { return kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_id, 0)); }

    SharedSeriesColumns Read(CUDBDatabase& db, const DateTime& start = DateTime(), const DateTime& end = DateTime())
    {
        SharedSeriesColumns columns;
        EXPECT_EQ(ReadSeriesColumns(db, m_id, kColumns, start, end, 0, columns), SeriesReadResult::kRead);
        return columns;
    }

    // The table's rows as the series record set reads them: [date, open, close] each.
    std::vector<std::vector<double>> Truth(CUDBDatabase& db)
    {
        CUDBSeriesSet set(&db, m_id, 0, 0);
        std::vector<short> positions;
        for (const auto& name : kColumns)
            positions.push_back(set.SelectColumn(name));
        std::vector<std::vector<double>> rows;
        if (set.OpenLocked(0, 0) != CUDBSeriesSet::kOpened)
            return rows;
        for (; !set.IsEOF(); set.MoveNext()) {
            std::vector<double> row{set.GetValueAt(0, true)};
            for (short p : positions)
                row.push_back(set.GetValueAt(p + 1, true));
            rows.push_back(row);
        }
        set.Close();
        return rows;
    }

    static std::vector<std::vector<double>> RowsOf(const SharedSeriesColumns& columns)
    {
        std::vector<std::vector<double>> rows;
        for (std::size_t r = 0; r < columns.Rows(); ++r) {
            std::vector<double> row{columns.Dates()[r]};
            for (std::size_t c = 0; c < columns.values.size(); ++c)
                row.push_back(columns.Values(c)[r]);
            rows.push_back(row);
        }
        return rows;
    }

    const DateTime kMonday{2004, 1, 5};
    long m_id = 0;
    udbtest::PortfolioFile m_other; // another thread's portfolio object on the same file
};

TEST_F(SeriesColumnCacheTest, ReadsAgainComeFromMemoryAndEqualTheTable)
{
    const SharedSeriesColumns first = Read(m_db);
    EXPECT_TRUE(first.cached);
    EXPECT_EQ(SeriesColumnCache::Instance().HeldSeries(), 1u);
    EXPECT_EQ(RowsOf(first), Truth(m_db));

    // A range of the same bars, by another portfolio object: the same columns, cut.
    const SharedSeriesColumns range = Read(m_other, kMonday + 1.0, kMonday + 3.0);
    EXPECT_TRUE(range.cached);
    EXPECT_EQ(range.dates, first.dates) << "shared, not read again";
    EXPECT_EQ(range.values, first.values);
    ASSERT_EQ(range.Rows(), 3u);
    EXPECT_EQ(range.Dates()[0], (kMonday + 1.0).Value());
    EXPECT_EQ(range.Values(1)[2], 8.0);

    // The copying read answers the same.
    SeriesColumns copied;
    ASSERT_EQ(ReadSeriesColumns(m_db, m_id, {"Close"}, kMonday + 4.0, DateTime(), 0, copied), SeriesReadResult::kRead);
    EXPECT_EQ(copied.dates, std::vector<double>{(kMonday + 4.0).Value()});
    EXPECT_EQ(copied.values, std::vector<std::vector<double>>{{10.0}});
}

// A read asking for a column more reads that column alone and shares the ones held.
TEST_F(SeriesColumnCacheTest, OnlyTheColumnsNotHeldAreRead)
{
    const std::vector<std::string> three{"Open", "Close", "Sig"};
    const long id = AddSeries(kPeriodDaily, three);
    AddRows(id, Days(kMonday, 4), three, {1, 2, 3, 4});
    SharedSeriesColumns prices, withSignal;
    ASSERT_EQ(ReadSeriesColumns(m_db, id, {"Open", "Close"}, DateTime(), DateTime(), 0, prices),
              SeriesReadResult::kRead);
    ASSERT_EQ(ReadSeriesColumns(m_db, id, {"Sig", "close"}, kMonday + 1.0, DateTime(), 0, withSignal),
              SeriesReadResult::kRead);
    EXPECT_TRUE(withSignal.cached);
    EXPECT_EQ(withSignal.values[1], prices.values[1]) << "the close held is shared";
    EXPECT_EQ(withSignal.dates, prices.dates);
    ASSERT_EQ(withSignal.Rows(), 3u);
    EXPECT_EQ(std::vector<double>(withSignal.Values(0), withSignal.Values(0) + 3), (std::vector<double>{6, 9, 12}));
    EXPECT_EQ(std::vector<double>(withSignal.Values(1), withSignal.Values(1) + 3), (std::vector<double>{4, 6, 8}));
}

// Each change is made after the bars are held in memory; the next read must equal the table.
TEST_F(SeriesColumnCacheTest, AChangeByAnyConnectionOrPathIsSeenByTheNextRead)
{
    using Change = std::function<void(CUDBDatabase & self, CUDBDatabase & other)>;
    const std::string table = Table();
    struct Case {
        const char* name;
        Change change;
    } const cases[] = {
        {"an update through the reader's own connection",
         [&](CUDBDatabase& self, CUDBDatabase&) {
             self.Execute("UPDATE " + table + " SET [Close] = 99 WHERE [Date] = ?", {DbValue(kMonday + 1.0)});
         }},
        {"an update through another connection",
         [&](CUDBDatabase&, CUDBDatabase& other) {
             other.Execute("UPDATE " + table + " SET [Open] = -5 WHERE [Date] = ?", {DbValue(kMonday + 2.0)});
         }},
        {"a row inserted in another connection's transaction",
         [&](CUDBDatabase&, CUDBDatabase& other) {
             other.BeginTrans("T");
             other.Execute("INSERT INTO " + table + " ([Date], [Open], [Close]) VALUES (?, 7, 8)",
                           {DbValue(kMonday + 10.0)});
             other.CommitTrans("T");
         }},
        {"a row deleted",
         [&](CUDBDatabase&, CUDBDatabase& other) { other.Execute("DELETE FROM " + table + " WHERE [Open] = 1"); }},
        {"two columns' names swapped",
         [&](CUDBDatabase&, CUDBDatabase& other) {
             other.Execute("ALTER TABLE " + table + " RENAME COLUMN [Close] TO [Was]");
             other.Execute("ALTER TABLE " + table + " RENAME COLUMN [Open] TO [Close]");
             other.Execute("ALTER TABLE " + table + " RENAME COLUMN [Was] TO [Open]");
         }},
        {"every row deleted at once",
         [&](CUDBDatabase&, CUDBDatabase& other) { other.Execute("DELETE FROM " + table); }},
    };
    for (const Case& c : cases) {
        // Fresh bars each time, read twice so that the second comes from memory.
        m_db.Execute("DELETE FROM " + table + " WHERE 1 = 1");
        AddRows(m_id, Days(kMonday, 5), kColumns);
        const auto before = RowsOf(Read(m_db));
        ASSERT_TRUE(Read(m_db).cached) << c.name;

        c.change(m_db, m_other);
        const auto truth = Truth(m_db);
        ASSERT_NE(truth, before) << c.name;
        EXPECT_EQ(RowsOf(Read(m_db)), truth) << c.name;
        EXPECT_EQ(RowsOf(Read(m_other)), truth) << c.name;
        EXPECT_EQ(RowsOf(Read(m_db)), truth) << c.name << ", read again";
    }
}

// Runs SQL on the portfolio file from another program; its exit status.
int WriteFromAnotherProgram(const std::filesystem::path& file, const std::string& sql)
{
    const std::string program = testsupport::TestSqliteWriter();
    const std::string path = file.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), const_cast<char*>(sql.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A tool writing the portfolio while the program runs: the next read has its bars, never the ones
// held from before, and they are held again afterwards.
TEST_F(SeriesColumnCacheTest, AChangeByAnotherProgramIsSeenByTheNextRead)
{
    const std::filesystem::path file = m_dir / "BWVQPort.mdb";
    const char* changes[] = {
        "UPDATE {t} SET [Close] = 77",
        "INSERT INTO {t} ([Date], [Open], [Close]) VALUES (40000, 3, 4)",
        "DELETE FROM {t} WHERE [Open] = 3",
    };
    for (const std::string change : changes) {
        const auto before = RowsOf(Read(m_db));
        ASSERT_TRUE(Read(m_db).cached) << change;
        const std::string sql = change.substr(0, change.find("{t}")) + Table() + change.substr(change.find("{t}") + 3);
        ASSERT_EQ(WriteFromAnotherProgram(file, sql), 0) << sql;

        const auto truth = Truth(m_db);
        ASSERT_NE(truth, before) << sql;
        EXPECT_EQ(RowsOf(Read(m_db)), truth) << sql;
        EXPECT_EQ(RowsOf(Read(m_other)), truth) << sql;
        EXPECT_TRUE(Read(m_db).cached) << sql << ": held again";
    }
}

// Uncommitted rows are the writer's alone: others keep reading the committed bars and nothing of
// the open transaction is kept; a rolled-back change leaves the bars as they were.
TEST_F(SeriesColumnCacheTest, AnOpenTransactionIsNeitherKeptNorServed)
{
    const auto committed = RowsOf(Read(m_db));
    ASSERT_TRUE(Read(m_db).cached);

    m_other.BeginTrans("T");
    m_other.Execute("UPDATE " + Table() + " SET [Close] = 50");
    const SharedSeriesColumns meanwhile = Read(m_db);
    EXPECT_EQ(RowsOf(meanwhile), committed);
    EXPECT_FALSE(meanwhile.cached) << "read from the file while a write is open";
    const SharedSeriesColumns own = Read(m_other);
    EXPECT_EQ(own.Values(1)[0], 50.0) << "the writer reads its own uncommitted rows";
    m_other.CommitTrans("T");
    EXPECT_EQ(Read(m_db).Values(1)[4], 50.0);

    const auto before = RowsOf(Read(m_db));
    m_other.Connection()->Exec("BEGIN");
    m_other.Execute("UPDATE " + Table() + " SET [Close] = 60");
    m_other.Connection()->Exec("ROLLBACK");
    EXPECT_EQ(RowsOf(Read(m_db)), before);
    EXPECT_EQ(RowsOf(Read(m_other)), before);
    EXPECT_TRUE(Read(m_db).cached) << "held again once nobody writes";
}

// A row rewritten with the bytes it had changes no page, so its commit reaches no WAL hook: the
// writer's next read settles it, and the bars are held (and fresh) again.
TEST_F(SeriesColumnCacheTest, ARowRewrittenWithItsOwnValueDoesNotStopTheCache)
{
    Read(m_db);
    m_db.Execute("UPDATE " + Table() + " SET [Close] = [Close]");
    EXPECT_EQ(RowsOf(Read(m_db)), Truth(m_db));
    EXPECT_TRUE(Read(m_db).cached);
    EXPECT_TRUE(Read(m_other).cached);
}

// Rows stored out of date order, and dates that are no numbers (nulls sort first, texts last),
// read as the date index orders them; a range is never cut from such dates in memory.
TEST_F(SeriesColumnCacheTest, RowsComeInDateOrderWhateverTheTableOrder)
{
    m_db.Execute("DELETE FROM " + Table() + " WHERE 1 = 1");
    AddRows(m_id, {kMonday + 3.0, kMonday, kMonday + 2.0, kMonday + 1.0}, kColumns);
    const auto ordered = Truth(m_db);
    EXPECT_EQ(RowsOf(Read(m_db)), ordered);
    EXPECT_EQ(RowsOf(Read(m_db)), ordered) << "from memory";

    m_db.Execute("INSERT INTO " + Table() + " ([Date], [Open], [Close]) VALUES (NULL, 7, 8)");
    m_db.Execute("INSERT INTO " + Table() + " ([Date], [Open], [Close]) VALUES ('soon', 9, 10)");
    const auto all = Truth(m_db);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(RowsOf(Read(m_db)), all);
    EXPECT_EQ(RowsOf(Read(m_db)), all) << "from memory";
    const auto range = RowsOf(Read(m_db, kMonday + 1.0, kMonday + 2.0));
    EXPECT_EQ(range, std::vector<std::vector<double>>(all.begin() + 2, all.begin() + 4));
}

TEST_F(SeriesColumnCacheTest, HeldBytesStayWithinTheCapacity)
{
    auto& cache = SeriesColumnCache::Instance();
    const long second = AddSeries(kPeriodDaily, kColumns);
    AddRows(second, Days(kMonday, 5), kColumns, {10, 20, 30, 40, 50});
    const std::size_t oneSeries = 4 * 5 * sizeof(double); // dates, rowids, open, close
    cache.SetCapacity(oneSeries);

    Read(m_db);
    EXPECT_EQ(cache.HeldBytes(), oneSeries);
    SharedSeriesColumns other;
    ASSERT_EQ(ReadSeriesColumns(m_db, second, kColumns, DateTime(), DateTime(), 0, other), SeriesReadResult::kRead);
    EXPECT_EQ(cache.HeldSeries(), 1u) << "the least recently used series made room";
    EXPECT_LE(cache.HeldBytes(), cache.Capacity());
    EXPECT_EQ(RowsOf(Read(m_db)), Truth(m_db));
    EXPECT_EQ(other.Values(1)[4], 100.0) << "a series dropped meanwhile keeps what its reader holds";

    cache.SetCapacity(oneSeries - 1);
    EXPECT_EQ(cache.HeldSeries(), 0u);
    const SharedSeriesColumns tooLarge = Read(m_db);
    EXPECT_EQ(RowsOf(tooLarge), Truth(m_db));
    EXPECT_EQ(cache.HeldBytes(), 0u) << "a series larger than the capacity is not kept";
}

// Two readers on their own connections while a writer sets every close (0 at first) to 1, 2, ...
// in one transaction each: every read is one committed state (all closes equal), never older than one
// read before, and once the writer is done every reader sees its last value, and again through the
// cache (so the cache is what is checked, not only the table). The closes start equal because the
// fixture's rows hold distinct closes, which a reader legitimately sees until the first commit.
TEST_F(SeriesColumnCacheTest, ConcurrentReadersNeverSeeStaleOrTornBars)
{
    // The fake's series locks, kept under its mutex, are granted to any thread (the fixture's
    // exclusive locks are for one thread and would keep the readers from the writer's series).
    testsupport::FakeServices locks;
    foundation::AppServices* fixture = foundation::InstallAppServices(&locks);
    constexpr int kWrites = 60;
    const std::string path = (m_dir / "BWVQPort.mdb").string();
    m_db.Execute("UPDATE " + Table() + " SET [Close] = 0");
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> finalFromMemory{0};
    auto reader = [&] {
        udbtest::PortfolioFile db;
        db.OpenFile(path);
        double seen = 0.0;
        auto check = [&] {
            SharedSeriesColumns columns;
            if (ReadSeriesColumns(db, m_id, kColumns, DateTime(), DateTime(), 0, columns) != SeriesReadResult::kRead)
                return ++failures, 0.0;
            if (columns.Rows() != 5)
                return ++failures, 0.0;
            const double first = columns.Values(1)[0];
            for (std::size_t r = 0; r < columns.Rows(); ++r)
                if (columns.Values(1)[r] != first)
                    ++failures;
            if (first < seen)
                ++failures;
            seen = first;
            return first;
        };
        while (!done)
            check();
        if (check() != kWrites)
            ++failures;
        SharedSeriesColumns again;
        if (ReadSeriesColumns(db, m_id, kColumns, DateTime(), DateTime(), 0, again) == SeriesReadResult::kRead &&
            again.cached && again.Rows() == 5 && again.Values(1)[4] == kWrites)
            ++finalFromMemory;
        db.Close();
    };
    std::thread a(reader), b(reader);
    {
        udbtest::PortfolioFile writer;
        writer.OpenFile(path);
        for (int k = 1; k <= kWrites; ++k) {
            writer.BeginTrans("W");
            for (int day = 0; day < 5; ++day)
                writer.Execute("UPDATE " + Table() + " SET [Close] = ? WHERE [Date] = ?",
                               {DbValue(static_cast<double>(k)), DbValue(kMonday + static_cast<double>(day))});
            writer.CommitTrans("W");
        }
        writer.Close();
    }
    done = true;
    a.join();
    b.join();
    foundation::InstallAppServices(fixture);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(finalFromMemory.load(), 2) << "the last bars are held once nobody writes";
}

} // namespace

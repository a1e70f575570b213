// The change journal of the program's SQLite connections: what caches of table rows rely on to
// tell rows still committed from rows of before.

#include "DaoTestSupport.h"

#include "platform/SqliteChangeJournal.h"
#include "platform/SqliteConnection.h"

#include "platform/SqliteError.h"

#include <atomic>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using daotest::TempDir;
using platform::SqliteChangeJournal;
using platform::SqliteConnection;
using platform::TableChanges;

namespace {

std::unique_ptr<SqliteConnection> openFile(const std::string& path)
{
    SqliteConnection::Options options;
    options.create = true;
    auto connection = std::make_unique<SqliteConnection>(path, options);
    connection->Configure(true);
    return connection;
}

struct SqliteChangeJournalTest : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("BWVQPort.mdb");
    std::unique_ptr<SqliteConnection> writer = openFile(path);
    std::unique_ptr<SqliteConnection> reader = openFile(path);

    void SetUp() override
    {
        writer->Exec("CREATE TABLE \"Prices 1\" (x REAL)");
        writer->Exec("CREATE TABLE other (x REAL)");
    }
    TableChanges Look(const std::string& table = "Prices 1")
    {
        return SqliteChangeJournal::Look(reader->Handle(), table);
    }
};

// A write moves the table's generation when it begins and again once visible; until then the
// writer is pending, for its own connection as for every other. Other tables do not move.
TEST_F(SqliteChangeJournalTest, AWriteIsPendingUntilCommittedOrRolledBack)
{
    const TableChanges start = Look();
    ASSERT_NE(start.epoch, 0u);
    EXPECT_EQ(start.pendingWriters, 0);

    writer->Exec("BEGIN IMMEDIATE");
    writer->Exec("INSERT INTO \"Prices 1\" VALUES (1)");
    writer->Exec("INSERT INTO \"PRICES 1\" VALUES (2)");
    const TableChanges open = Look("prices 1");
    EXPECT_EQ(open.pendingWriters, 1) << "one writer, however many rows and spellings";
    EXPECT_GT(open.generation, start.generation);
    EXPECT_EQ(SqliteChangeJournal::Look(writer->Handle(), "Prices 1").pendingWriters, 1);
    writer->Exec("COMMIT");
    const TableChanges committed = Look();
    EXPECT_EQ(committed.pendingWriters, 0);
    EXPECT_GT(committed.generation, open.generation);
    EXPECT_EQ(committed.epoch, start.epoch);

    struct Case {
        const char* name;
        std::string sql;
    } const cases[] = {
        {"an autocommitted update", "UPDATE \"Prices 1\" SET x = 5"},
        {"a rolled-back delete", "BEGIN; DELETE FROM \"Prices 1\" WHERE x = 5; ROLLBACK"},
        {"a released savepoint", "SAVEPOINT s; INSERT INTO \"Prices 1\" VALUES (3); RELEASE s"},
    };
    for (const Case& c : cases) {
        const TableChanges before = Look();
        writer->Exec(c.sql);
        const TableChanges after = Look();
        EXPECT_EQ(after.pendingWriters, 0) << c.name;
        EXPECT_GE(after.generation, before.generation + 2) << c.name;
    }
    EXPECT_EQ(Look("other").generation, 0u) << "untouched";

    // A connection closed in the middle of its transaction ends it.
    writer->Exec("BEGIN IMMEDIATE");
    writer->Exec("INSERT INTO other VALUES (1)");
    EXPECT_EQ(Look("other").pendingWriters, 1);
    writer.reset();
    EXPECT_EQ(Look("other").pendingWriters, 0);
}

// The rows each write touched are named to a cache that held the table before it, by whichever
// connection wrote them; a write of more rows than are noted, or one that ended before what the
// journal still keeps, leaves them unknown.
TEST_F(SqliteChangeJournalTest, TheRowsWrittenSinceAGenerationAreNamed)
{
    writer->Exec("INSERT INTO \"Prices 1\" (rowid, x) VALUES (1, 1), (2, 2), (3, 3), (4, 4)");
    const TableChanges start = Look();
    std::vector<std::int64_t> rows;
    ASSERT_TRUE(SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", start.generation, start, rows));
    EXPECT_TRUE(rows.empty()) << "nothing since";

    writer->Exec("UPDATE \"Prices 1\" SET x = 20 WHERE rowid = 2");
    writer->Exec("BEGIN; DELETE FROM \"Prices 1\" WHERE rowid = 4; INSERT INTO \"Prices 1\" (rowid, x) VALUES (9, 9); "
                 "INSERT INTO other VALUES (1); COMMIT");
    reader->Exec("UPDATE \"PRICES 1\" SET x = 21 WHERE rowid = 2");
    const TableChanges now = Look();
    ASSERT_TRUE(SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "prices 1", start.generation, now, rows));
    EXPECT_EQ(rows, (std::vector<std::int64_t>{2, 4, 9})) << "sorted, each once, this table's only";
    ASSERT_TRUE(SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", now.generation - 2, now, rows));
    EXPECT_EQ(rows, (std::vector<std::int64_t>{2})) << "only the writes after the generation";

    writer->Exec("BEGIN IMMEDIATE");
    writer->Exec("UPDATE \"Prices 1\" SET x = 5");
    TableChanges open = Look();
    EXPECT_FALSE(SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", now.generation, open, rows))
        << "a write still open";
    writer->Exec("COMMIT");

    const TableChanges beforeMany = Look();
    writer->Exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 5100) "
                 "INSERT INTO \"Prices 1\" (rowid, x) SELECT i, i FROM n");
    EXPECT_FALSE(
        SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", beforeMany.generation, Look(), rows))
        << "too many rows in one write to note";

    const TableChanges beforeMuch = Look();
    for (int i = 0; i < 300; ++i)
        writer->Exec("UPDATE \"Prices 1\" SET x = " + std::to_string(i) + " WHERE rowid = 1");
    const TableChanges later = Look();
    EXPECT_FALSE(
        SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", beforeMuch.generation, later, rows))
        << "the oldest of many writes forgotten";
    ASSERT_TRUE(
        SqliteChangeJournal::RowsWrittenSince(reader->Handle(), "Prices 1", later.generation - 20, later, rows));
    EXPECT_EQ(rows, (std::vector<std::int64_t>{1}));
}

TEST_F(SqliteChangeJournalTest, NothingIsKnownOnceTheFileHasNoConnectionLeft)
{
    const std::uint64_t epoch = Look().epoch;
    writer.reset();
    EXPECT_EQ(Look().epoch, epoch) << "one connection is left";
    reader.reset();
    auto again = openFile(path);
    EXPECT_EQ(SqliteChangeJournal::Look(again->Handle(), "Prices 1").generation, 0u);
    EXPECT_NE(SqliteChangeJournal::Look(again->Handle(), "Prices 1").epoch, epoch)
        << "another process may have changed the file in between";

    SqliteConnection memory(":memory:", {});
    EXPECT_EQ(SqliteChangeJournal::Look(memory.Handle(), "t").epoch, 0u) << "only files are watched";
}

// The journal's commit hook stands in for SQLite's automatic checkpoint: the WAL file stops
// growing at the threshold instead of holding every page ever written.
TEST_F(SqliteChangeJournalTest, TheAutomaticCheckpointStillHappens)
{
    reader.reset();
    const std::string blob(4000, 'x');
    writer->Exec("CREATE TABLE pages (b BLOB)");
    for (int i = 0; i < 3000; ++i)
        writer->Exec("INSERT INTO pages VALUES ('" + blob + "')");
    const auto walBytes = std::filesystem::file_size(path + "-wal");
    EXPECT_LT(walBytes, std::uintmax_t{1500} * 4096) << "about one threshold of pages, not 3000";
}

// A connection that finds the write lock taken gets it once the holder of this process commits,
// and still gives up busy after its timeout while the holder keeps it.
TEST_F(SqliteChangeJournalTest, AWriterWaitsForTheHolderOnlyAsLongAsItsTimeout)
{
    writer->Exec("BEGIN IMMEDIATE");
    writer->Exec("INSERT INTO \"Prices 1\" VALUES (1)");
    std::atomic<bool> refused{false};
    std::thread impatient([&] {
        auto other = openFile(path);
        other->SetBusyTimeout(30);
        try {
            other->Exec("BEGIN IMMEDIATE");
        } catch (const platform::SqliteError&) {
            refused = true;
        }
    });
    impatient.join();
    EXPECT_TRUE(refused) << "the lock stays taken past the timeout";

    std::atomic<bool> wrote{false};
    std::thread patient([&] {
        auto other = openFile(path);
        other->SetBusyTimeout(60000);
        other->Exec("BEGIN IMMEDIATE");
        other->Exec("INSERT INTO \"Prices 1\" VALUES (2)");
        other->Exec("COMMIT");
        wrote = true;
    });
    writer->Exec("COMMIT");
    patient.join();
    EXPECT_TRUE(wrote);
    EXPECT_EQ(reader->QueryInt64("SELECT count(*) FROM \"Prices 1\""), 2);
}

} // namespace

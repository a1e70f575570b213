// The program's writers take one fair turn at a file, and every kind of write waits one patience
// for it and for the lock of another program: a shorter hold is waited out, a longer one refuses
// the write at the patience with nothing written.

#include "DaoTestSupport.h"

#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"
#include "platform/WriteGate.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using daotest::RawConnection;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

struct WriteTurn : daotest::TableFileTest {
    void TearDown() override { platform::SetWritePatience(platform::kDefaultWritePatience); }

    std::unique_ptr<CDaoDatabase> OpenAnother()
    {
        auto other = std::make_unique<CDaoDatabase>();
        other->Open(path, false, false, "");
        return other;
    }
};

// Holds the file's write lock on a thread of its own for a while, or until told to let go.
class Holder {
public:
    // outside: a connection of another program (raw SQLite, no turn); otherwise one of the program's own.
    Holder(const std::string& path, bool outside, milliseconds hold)
    {
        m_thread = std::thread([this, path, outside, hold] {
            RawConnection raw(path);
            std::unique_ptr<CDaoDatabase> own;
            if (outside) {
                raw.Exec("BEGIN IMMEDIATE");
                raw.Exec("INSERT INTO T (Name) VALUES ('holder')");
            } else {
                own = std::make_unique<CDaoDatabase>();
                own->Open(path, false, false, "");
                own->BeginTrans("holder");
                own->Execute("INSERT INTO [T] ([Name]) VALUES (\"holder\")");
            }
            std::unique_lock lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, hold, [&] { return m_letGo; });
            lock.unlock();
            if (outside)
                raw.Exec("COMMIT");
            else
                own->CommitTrans("holder");
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_holding; });
    }
    ~Holder()
    {
        LetGo();
        m_thread.join();
    }
    void LetGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_letGo = false;
};

// A writer of each kind, each writing one row named after it.
struct Writer {
    const char* name;
    std::function<void(CDaoDatabase&)> write;
};

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> all = {
        {"savepoint",
         [](CDaoDatabase& d) {
             CDaoSavepoint scope(d, "field_edit_save");
             d.Execute("INSERT INTO [T] ([Name]) VALUES (\"savepoint\")");
             d.Execute("UPDATE [T] SET [Value] = 1 WHERE [Name] = \"savepoint\"");
             scope.Finish(true);
         }},
        {"transaction",
         [](CDaoDatabase& d) {
             d.BeginTrans("owner");
             try {
                 d.Execute("INSERT INTO [T] ([Name]) VALUES (\"transaction\")");
             } catch (...) {
                 d.EndTrans("owner");
                 throw;
             }
             d.CommitTrans("owner");
         }},
        {"autocommit", [](CDaoDatabase& d) { d.Execute("INSERT INTO [T] ([Name]) VALUES (\"autocommit\")"); }},
        {"connection savepoint", // table creation and rebuild, the imports
         [](CDaoDatabase& d) {
             platform::SqliteConnection& c = *d.Connection();
             c.Savepoint("import_merge");
             try {
                 c.Exec("INSERT INTO T (Name) VALUES ('connection savepoint')");
             } catch (...) {
                 c.RollbackSavepoint("import_merge");
                 throw;
             }
             c.ReleaseSavepoint("import_merge");
         }},
        {"connection begin", // the function database's own transaction
         [](CDaoDatabase& d) {
             platform::SqliteConnection& c = *d.Connection();
             c.Exec("BEGIN IMMEDIATE");
             c.Exec("INSERT INTO T (Name) VALUES ('connection begin')");
             c.Exec("COMMIT");
         }},
        {"connection exec", // a statement run in autocommit (table definitions)
         [](CDaoDatabase& d) { d.Connection()->Exec("INSERT INTO T (Name) VALUES ('connection exec')"); }},
        {"recordset",
         [](CDaoDatabase& d) {
             CDaoRecordset set(&d);
             set.Open(0, "SELECT [Name] FROM [T]");
             set.AddNew();
             set.SetFieldValueByIndex(0, foundation::DbValue(std::string("recordset")));
             set.Update();
             set.Close();
         }},
    };
    return all;
}

} // namespace

// The holds of 0.5, 3.5, 6 and 40 s against the real patience of 10 s, shortened 25 times: every
// kind of writer, all at once on threads of their own, against another program's hold and against
// one of the program's own writers. Within the patience each writer waits the hold out and stores
// its row; past it each is refused at the patience (before the hold ends: never a patience per
// retry) with nothing of it written, and writes once the hold has ended.
TEST_F(WriteTurn, EveryKindOfWriteWaitsOutAShortHoldAndIsRefusedWholeAtThePatience)
{
    const milliseconds patience(400);
    platform::SetWritePatience(patience);
    struct Hold {
        milliseconds length;
        bool waitedOut;
    };
    const Hold holds[] = {
        {milliseconds(20), true}, {milliseconds(140), true}, {milliseconds(240), true}, {milliseconds(1600), false}};
    for (const bool outside : {true, false}) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE(std::string(outside ? "another program" : "the program's own writer") + " holds " +
                         std::to_string(hold.length.count()) + " ms");
            db.Execute("DELETE FROM [T]");
            std::vector<std::unique_ptr<CDaoDatabase>> connections;
            for (std::size_t i = 0; i < writers().size(); ++i)
                connections.push_back(OpenAnother());
            std::vector<std::string> refusals(writers().size());
            std::vector<double> seconds(writers().size());
            {
                Holder holder(path, outside, hold.length);
                std::vector<std::thread> threads;
                for (std::size_t i = 0; i < writers().size(); ++i)
                    threads.emplace_back([&, i] {
                        const auto start = Clock::now();
                        try {
                            writers()[i].write(*connections[i]);
                        } catch (const CDaoException& e) {
                            refusals[i] = std::to_string(e.GetErrorCode()) + ": " + e.GetDescription();
                        } catch (const platform::SqliteError& e) {
                            refusals[i] = std::string(e.Code() == SQLITE_BUSY ? "busy" : "other") + ": " + e.what();
                        }
                        seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
                    });
                for (auto& thread : threads)
                    thread.join();
                holder.LetGo();
            }
            RawConnection file(path);
            for (std::size_t i = 0; i < writers().size(); ++i) {
                SCOPED_TRACE(writers()[i].name);
                const std::string named =
                    std::string("SELECT count(*) FROM T WHERE Name = '") + writers()[i].name + "'";
                if (hold.waitedOut) {
                    EXPECT_EQ(refusals[i], "");
                    EXPECT_EQ(file.Int(named), 1);
                    continue;
                }
                EXPECT_TRUE(refusals[i].substr(0, 6) == "3218: " || refusals[i].substr(0, 6) == "busy: ")
                    << refusals[i];
                EXPECT_EQ(file.Int(named), 0) << "nothing of a refused write is stored";
                EXPECT_GE(seconds[i], 0.9 * std::chrono::duration<double>(patience).count());
                EXPECT_LT(seconds[i], std::chrono::duration<double>(hold.length).count())
                    << "refused at the patience, not after the hold";
                EXPECT_FALSE(connections[i]->Connection()->InTransaction());
                EXPECT_FALSE(connections[i]->Connection()->HoldsWriteTurn());
                // The hold has ended: the same writer goes through at once, and only once.
                writers()[i].write(*connections[i]);
                EXPECT_EQ(file.Int(named), 1);
            }
            EXPECT_EQ(file.Int("SELECT count(*) FROM T WHERE Name = 'holder'"), 1);
        }
    }
}

// First come, first served: while three workers write bursts one after another as fast as they
// can, a writer that asks for its turn gets it before any worker has had more than about one turn
// (SQLite's busy wait let the workers take the lock again and again meanwhile).
TEST_F(WriteTurn, AWriterThatArrivesWhileWorkersHammerGetsItsTurnWithinOneRoundOfThem)
{
    constexpr int kWorkers = 3;
    std::atomic<bool> stop{false};
    std::atomic<long long> turns{0};
    std::vector<std::unique_ptr<CDaoDatabase>> connections;
    for (int i = 0; i < kWorkers; ++i)
        connections.push_back(OpenAnother());
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            CDaoDatabase& d = *connections[static_cast<std::size_t>(i)];
            while (!stop) {
                try {
                    d.BeginTrans("burst");
                    ++turns; // counted while the turn is held: the turns come one after another
                    d.Execute("INSERT INTO [T] ([Name]) VALUES (\"worker\")");
                    d.CommitTrans("burst");
                } catch (const CDaoException&) {
                    ++failures;
                }
            }
        });
    while (turns < 50)
        std::this_thread::yield();
    long long longest = 0;
    std::string refused;
    for (int round = 0; round < 30 && refused.empty(); ++round) {
        const long long before = turns;
        try {
            db.BeginTrans("newcomer");
            longest = std::max(longest, turns - before);
            db.Execute("INSERT INTO [T] ([Name]) VALUES (\"newcomer\")");
            db.CommitTrans("newcomer");
        } catch (const CDaoException& e) {
            refused = e.GetDescription();
        }
    }
    stop = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(refused, "") << "the newcomer never had the lock";
    EXPECT_LE(longest, 2 * kWorkers) << "worker turns taken while the newcomer waited in line";
    EXPECT_EQ(failures, 0);
    RawConnection file(path);
    EXPECT_EQ(file.Int("SELECT count(*) FROM T WHERE Name = 'newcomer'"), 30);
}

// A connection that took the turn on one thread and is closed on another (a worker's connection
// closed at shut-down in the middle of its transaction) gives the turn back: left behind, it would
// refuse every later writer.
TEST_F(WriteTurn, AConnectionClosedOnAnotherThreadGivesItsTurnBack)
{
    platform::SetWritePatience(milliseconds(300));
    std::unique_ptr<CDaoDatabase> worker = OpenAnother();
    std::thread([&] {
        worker->BeginTrans("burst");
        worker->Execute("INSERT INTO [T] ([Name]) VALUES (\"uncommitted\")");
    }).join();
    EXPECT_TRUE(worker->Connection()->HoldsWriteTurn());
    worker.reset(); // closed here, its transaction rolled back

    db.Execute("INSERT INTO [T] ([Name]) VALUES (\"next\")");
    RawConnection file(path);
    EXPECT_EQ(file.Int("SELECT count(*) FROM T WHERE Name = 'next'"), 1);
    EXPECT_EQ(file.Int("SELECT count(*) FROM T WHERE Name = 'uncommitted'"), 0);
}

// Work on temporary tables alone (the import's working tables) goes on while another program or
// one of the program's own writers holds the file: it takes neither the turn nor the file's lock,
// where a scope of the file is refused at the patience. Such a scope never writes the file: a write
// of the file inside it is given back whole with an error, and a writing scope cannot open in it.
TEST_F(WriteTurn, AScopeOfTemporaryTablesWritesUnderAnyHoldAndNeverWritesTheFile)
{
    platform::SetWritePatience(milliseconds(300));
    platform::SqliteConnection& c = *db.Connection();
    using Writes = platform::SqliteConnection::ScopeWrites;
    struct Work {
        const char* what;
        std::function<void()> run;
        bool file; // writes the file: refused under the hold
    };
    const Work works[] = {
        {"a scope of the temporary schema",
         [&] {
             c.Savepoint("text_table_load", Writes::TemporarySchema);
             EXPECT_FALSE(c.HoldsWriteTurn());
             c.Exec("CREATE TEMP TABLE W (A)");
             c.Exec("INSERT INTO W VALUES (1), (2)");
             c.ReleaseSavepoint("text_table_load");
         },
         false},
        {"one statement of the temporary schema", [&] { c.ExecInTemporarySchema("CREATE TEMP TABLE W (A)"); }, false},
        {"a scope of the file, beside them",
         [&] {
             c.Savepoint("text_table_load");
             c.Exec("CREATE TEMP TABLE W (A)");
             c.ReleaseSavepoint("text_table_load");
         },
         true},
    };
    for (const bool outside : {true, false})
        for (const Work& work : works) {
            SCOPED_TRACE(std::string(work.what) + ", " + (outside ? "another program" : "the program's own writer") +
                         " holding");
            Holder holder(path, outside, std::chrono::minutes(1));
            std::string refused;
            try {
                work.run();
            } catch (const platform::SqliteError& e) {
                refused = e.what();
            }
            EXPECT_FALSE(c.InTransaction());
            const long long table = c.QueryInt64("SELECT count(*) FROM temp.sqlite_master WHERE name = 'W'");
            c.ExecInTemporarySchema("DROP TABLE IF EXISTS temp.W");
            if (work.file) {
                EXPECT_NE(refused.find("locked"), std::string::npos) << refused;
                EXPECT_EQ(table, 0);
                continue;
            }
            EXPECT_EQ(refused, "");
            EXPECT_EQ(table, 1);
        }

    // The file written from inside a scope of the temporary schema: nothing of it is kept.
    c.Savepoint("text_table_fill", Writes::TemporarySchema);
    c.Exec("CREATE TEMP TABLE W (A)");
    c.Exec("INSERT INTO T (Name) VALUES ('inside')");
    EXPECT_THROW(c.ReleaseSavepoint("text_table_fill"), platform::SqliteError);
    EXPECT_FALSE(c.InTransaction());
    RawConnection file(path);
    EXPECT_EQ(file.Int("SELECT count(*) FROM T WHERE Name = 'inside'"), 0);
    EXPECT_EQ(c.QueryInt64("SELECT count(*) FROM temp.sqlite_master WHERE name = 'W'"), 0);
    // A writing scope inside one: refused at its opening, the outer scope still whole.
    c.Savepoint("text_table_fill", Writes::TemporarySchema);
    EXPECT_THROW(c.Savepoint("field_edit_save"), platform::SqliteError);
    c.Exec("CREATE TEMP TABLE W (A)");
    c.ReleaseSavepoint("text_table_fill");
    EXPECT_EQ(c.QueryInt64("SELECT count(*) FROM temp.sqlite_master WHERE name = 'W'"), 1);
    EXPECT_FALSE(c.InTransaction());
}

// A statement takes the program's write turn when SQLite says it writes, whatever its first word;
// one that only reads goes without it. With the turn held by another thread and a short patience,
// a statement that takes it is refused at the patience with nothing written, and one that does
// not runs at once. A transaction opened without a write (BEGIN, a first SAVEPOINT) waits for the
// turn as its first write would, and is given back whole when refused.
TEST_F(WriteTurn, AStatementTakesTheTurnWhenSQLiteSaysItWritesWhateverItsFirstWord)
{
    platform::SetWritePatience(milliseconds(150));
    platform::SqliteConnection& connection = *db.Connection();
    platform::WriteGate& gate = platform::WriteGate::ForFile(sqlite3_db_filename(connection.Handle(), "main"));
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool letGo = false;
    std::thread holder([&] {
        ASSERT_TRUE(gate.Take(Clock::now() + std::chrono::seconds(5)));
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
        gate.Give();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    const struct {
        const char* sql;
        bool takesTurn;
    } statements[] = {
        {"WITH x(n) AS (SELECT 'with') INSERT INTO T (Name) SELECT n FROM x", true},
        {"-- a note first\nINSERT INTO T (Name) VALUES ('line comment')", true},
        {"/* a note */ UPDATE T SET Value = 2", true},
        {" \n\t DELETE FROM T", true},
        {"REPLACE INTO T (Name) VALUES ('replace')", true},
        {"PRAGMA user_version = 7", true},
        {"BEGIN", true},
        {"SAVEPOINT first", true},
        {"SELECT count(*) FROM T", false},
        {"WITH x(n) AS (SELECT 1) SELECT n FROM x", false},
        {"-- only a note", false},
        {"  /* a note */ SELECT Name FROM T", false},
        {"PRAGMA user_version", false},
    };
    RawConnection file(path);
    file.Exec("INSERT INTO T (Name, Value) VALUES ('kept', 1)");
    for (const auto& statement : statements) {
        SCOPED_TRACE(statement.sql);
        bool refused = false;
        try {
            connection.Exec(statement.sql);
        } catch (const platform::SqliteError& error) {
            refused = true;
            EXPECT_NE(std::string(error.what()).find("the program's other writers"), std::string::npos) << error.what();
        }
        EXPECT_EQ(refused, statement.takesTurn);
        EXPECT_FALSE(connection.InTransaction()) << "a refused transaction is given back";
        EXPECT_FALSE(connection.HoldsWriteTurn());
        EXPECT_EQ(file.Int("SELECT count(*) FROM T"), 1) << "nothing written";
        EXPECT_EQ(file.Int("SELECT Value FROM T"), 1);
        EXPECT_EQ(file.Int("PRAGMA user_version"), 0);
    }
    {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    holder.join();
    // With the turn free the same statements are made.
    connection.Exec("WITH x(n) AS (SELECT 'with') INSERT INTO T (Name) SELECT n FROM x");
    connection.Exec("-- a note first\nPRAGMA user_version = 7");
    EXPECT_EQ(file.Int("SELECT count(*) FROM T"), 2);
    EXPECT_EQ(file.Int("PRAGMA user_version"), 7);
}

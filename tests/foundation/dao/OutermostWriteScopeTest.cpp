// A writing scope that is the outermost one takes the write lock before its first read: another
// connection's commit between the scope's read and its write waits for the scope instead of
// leaving it a stale snapshot on which the write fails at once, whatever the busy timeout.

#include "DaoTestSupport.h"

#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "platform/SqliteConnection.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using daotest::CatchDao;
using daotest::RawConnection;
using daotest::RetrySleepRecorder;

namespace {

// Another connection on a thread of its own that, once told, commits one row of its own: a
// worker's burst. It tells whether it has committed or is waiting for the write lock (its busy
// handler was called), so that the test goes on once either happened, never after a fixed time.
class Committer {
public:
    explicit Committer(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_handler(m_db, &Committer::OnBusy, this);
        m_thread = std::thread([this] {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_go; });
            }
            const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE; INSERT INTO T (Name) VALUES ('worker'); COMMIT",
                                        nullptr, nullptr, nullptr);
            std::lock_guard lock(m_mutex);
            m_result = rc;
            m_committed = true;
            m_changed.notify_all();
        });
    }
    ~Committer()
    {
        Go();
        m_thread.join();
        sqlite3_close_v2(m_db);
    }
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    void Go()
    {
        std::lock_guard lock(m_mutex);
        m_go = true;
        m_changed.notify_all();
    }
    // Until the row is committed or the commit waits for the lock; false when neither came.
    bool CommittedOrWaiting()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_committed || m_waiting; });
    }
    // The commit's result code once it ended.
    int Result()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_committed; });
        return m_committed ? m_result : -1;
    }
    bool Waited()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    static int OnBusy(void* self, int attempts)
    {
        auto& committer = *static_cast<Committer*>(self);
        {
            std::lock_guard lock(committer.m_mutex);
            committer.m_waiting = true;
            committer.m_changed.notify_all();
        }
        sqlite3_sleep(1); // the busy wait itself, as SQLite's own handler sleeps
        return attempts < 60000 ? 1 : 0;
    }

    sqlite3* m_db = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_go = false;
    bool m_waiting = false;
    bool m_committed = false;
    int m_result = SQLITE_OK;
};

struct OutermostScope : daotest::TableFileTest {
    void SetUp() override
    {
        TableFileTest::SetUp();
        db.Execute("INSERT INTO [T] ([Name], [Value]) VALUES (\"kept\", 1)");
    }
};

// A writing scope of the program: how it opens and how it ends keeping its writes.
struct Scope {
    const char* what;
    std::function<void(CDaoDatabase&)> open;
    std::function<void(CDaoDatabase&)> close;
};

} // namespace

// Each kind of scope reads, another connection commits (or waits to), the scope writes what it
// read and ends: the write is never refused and both rows are stored.
TEST_F(OutermostScope, AWriteAfterARead_WaitsForAnotherConnectionsCommitInsteadOfFailing)
{
    std::optional<CDaoSavepoint> savepoint;
    std::optional<CDaoSavepoint> inner;
    const Scope scopes[] = {
        {"a savepoint opened outside a transaction (a field's save, the facade's operations)",
         [&](CDaoDatabase& d) { savepoint.emplace(d, "field_edit_save"); },
         [&](CDaoDatabase&) {
             savepoint->Finish(true);
             savepoint.reset();
         }},
        {"an owner transaction", [](CDaoDatabase& d) { d.BeginTrans("owner"); },
         [](CDaoDatabase& d) { d.CommitTrans("owner"); }},
        {"a savepoint inside an owner transaction",
         [&](CDaoDatabase& d) {
             d.BeginTrans("owner");
             inner.emplace(d, "inside");
         },
         [&](CDaoDatabase& d) {
             inner->Finish(true);
             inner.reset();
             d.CommitTrans("owner");
         }},
        {"the connection's own savepoint (table creation and rebuild, the imports)",
         [](CDaoDatabase& d) { d.Connection()->Savepoint("import_merge"); },
         [](CDaoDatabase& d) { d.Connection()->ReleaseSavepoint("import_merge"); }},
        {"no scope: a record set's update in its own statement", [](CDaoDatabase&) {}, [](CDaoDatabase&) {}},
    };
    for (const Scope& scope : scopes) {
        SCOPED_TRACE(scope.what);
        db.Execute("DELETE FROM [T] WHERE [Name] = \"worker\"");
        db.Execute("UPDATE [T] SET [Value] = 1");
        {
            Committer worker(path);
            scope.open(db);
            CDaoRecordset set(&db);
            set.Open(0, "SELECT [Value] FROM [T] WHERE [Name] = \"kept\"");
            ASSERT_FALSE(set.IsEOF());
            const double read = set.GetFieldVariantByIndex(0).AsDouble();
            worker.Go();
            ASSERT_TRUE(worker.CommittedOrWaiting());
            try {
                set.Edit();
                set.SetFieldValueByIndex(0, foundation::DbValue(read + 1));
                set.Update();
            } catch (const CDaoException& e) {
                ADD_FAILURE() << "the write was refused: " << e.GetDescription();
            }
            set.Close();
            scope.close(db);
            EXPECT_EQ(worker.Result(), SQLITE_OK);
        }
        RawConnection other(path);
        EXPECT_EQ(other.Double("SELECT Value FROM T WHERE Name = 'kept'"), 2.0);
        EXPECT_EQ(other.Int("SELECT count(*) FROM T WHERE Name = 'worker'"), 1);
        EXPECT_FALSE(db.Connection()->InTransaction()) << "the scope ended its transaction";
    }
}

// The outermost savepoint holds the lock from its opening to its end, and gives everything back
// when it is not kept: the other connection's commit comes after it, on the file as it was.
TEST_F(OutermostScope, TheOutermostSavepointHoldsTheLockUntilItEndsAndItsRollbackEndsIt)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "given back");
        db.Execute("DELETE FROM [T] WHERE [Name] <> \"kept\"");
        Committer worker(path);
        {
            CDaoSavepoint scope(db, "outermost");
            worker.Go();
            ASSERT_TRUE(worker.CommittedOrWaiting());
            EXPECT_TRUE(worker.Waited()) << "the lock was the scope's from its opening";
            db.Execute("INSERT INTO [T] ([Name]) VALUES (\"scope\")");
            scope.Finish(keep);
        }
        EXPECT_EQ(worker.Result(), SQLITE_OK);
        EXPECT_FALSE(db.Connection()->InTransaction());
        RawConnection other(path);
        EXPECT_EQ(other.Int("SELECT count(*) FROM T WHERE Name = 'scope'"), keep ? 1 : 0);
        EXPECT_EQ(other.Int("SELECT count(*) FROM T WHERE Name = 'worker'"), 1);
    }
}

// A scope that did not take the lock (a deferred transaction begun by hand) and meets a stale
// snapshot: no attempt inside it can succeed, so the conflict is raised at once, not retried.
TEST_F(OutermostScope, AConflictOnAStaleSnapshotIsRaisedAtOnceNotRetried)
{
    RetrySleepRecorder sleeps;
    db.Connection()->Exec("BEGIN");
    EXPECT_EQ(db.Connection()->QueryInt64("SELECT count(*) FROM T"), 1);
    RawConnection other(path);
    ASSERT_EQ(other.Exec("INSERT INTO T (Name) VALUES ('worker')"), SQLITE_OK);
    const CDaoException e = CatchDao([&] { db.Execute("UPDATE [T] SET [Value] = 3"); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kLocked);
    EXPECT_TRUE(RetrySleepRecorder::Sleeps().empty()) << RetrySleepRecorder::Sleeps().size() << " retries";
    db.Connection()->Exec("ROLLBACK");
    db.Execute("UPDATE [T] SET [Value] = 3");
    EXPECT_EQ(other.Int("SELECT count(*) FROM T WHERE Value = 3"), 2);
}

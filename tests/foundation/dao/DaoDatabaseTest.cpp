/*
 * Runs the database object against real files in temporary directories: connection strings, owner
 * transactions, savepoints, retries on a busy file, error numbers, lock files, threads and refused
 * writes. Many tests start from a fixture that creates table T, write through its database object
 * and check the outcome on a second raw connection, which sees nothing that is still uncommitted.
 * Contention is staged by a raw BEGIN IMMEDIATE, a forked child or a second thread that holds the
 * file until it is signalled. Diagnostic mode and write patience outlive a single call, so the
 * test that changes them puts them back.
 */
#include "DaoTestSupport.h"

#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoTableDef.h"
#include "platform/FileLock.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteGate.h"
#include "platform/WriteScopeMark.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

using daotest::CatchDao;
using daotest::EndsWith;
using daotest::RawConnection;
using daotest::RetrySleepRecorder;
using daotest::TempDir;
using foundation::DbValue;

namespace {

// A database with one table "T" ([ID] counter, [Name] text, [Value] double) and a unique index.
struct DatabaseFixture : ::testing::Test {
    // Declaration order matters: the path is built from the directory, and members are destroyed
    // in reverse, so the database closes before the directory object goes.
    TempDir dir;
    std::string path = dir.File("BWVQPort.mdb");
    CDaoDatabase db;

    void SetUp() override
    {
        // Create leaves the database open, so tests on this fixture use it without an Open of
        // their own.
        db.Create(path, ";PWD=secret");
        CDaoTableDef table(&db);
        daotest::CreateTableT(table);
        CDaoIndexInfo index;
        index.name = "Name";
        index.fields = {{"Name", false}};
        // Names must differ by more than letter case: after "x", an insert of "X" is a duplicate.
        // Tests that add several rows have to vary the name.
        index.unique = true;
        table.CreateIndex(index);
    }
};

} // namespace

TEST(DaoConnectString, PasswordAndLockingMode)
{
    // The data source ends with a semicolon, the password part brings its own, and the locking
    // mode part starts with one. That is why two stand before the locking mode, with a password
    // ("pw;;") and without one ("a.mdb;;").
    EXPECT_EQ(BuildJetConnectionString("/w/BWVQPort.mdb", ";PWD=pw"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/w/BWVQPort.mdb;Jet OLEDB:Database Password=pw;"
              ";Jet OLEDB:Database Locking Mode=0");
    EXPECT_EQ(BuildJetConnectionString("/w/a.mdb", ""),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/w/a.mdb;;Jet OLEDB:Database Locking Mode=0");
    EXPECT_EQ(StripBrackets("[Field ID]"), "Field ID");
    EXPECT_EQ(StripBrackets("Field ID"), "Field ID");
}

TEST_F(DatabaseFixture, OnlyTheOutermostOwnerCommits)
{
    // This connection sees committed rows only, so its count tells whether the real transaction
    // has ended, whatever the owner stack says.
    RawConnection other(path);
    // Owners form a stack over one engine transaction. B's commit merely pops B, and the row
    // becomes visible to others when A, the bottom owner, commits.
    db.BeginTrans("A");
    db.BeginTrans("B");
    db.Execute("INSERT INTO [T] ([Name]) VALUES (\"x\")");
    db.CommitTrans("A"); // not the top: nothing happens
    EXPECT_EQ(db.GetTransactionOwners(), (std::vector<std::string>{"A", "B"}));
    db.CommitTrans("B");
    EXPECT_EQ(db.GetTransactionOwners(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(other.Int("SELECT count(*) FROM T"), 0) << "still inside the one real transaction";
    db.CommitTrans("A");
    EXPECT_TRUE(db.GetTransactionOwners().empty());
    EXPECT_EQ(other.Int("SELECT count(*) FROM T"), 1);
    db.CommitTrans("A"); // empty stack: nothing
    // Ending an owner that is not on the stack must not raise either.
    db.EndTrans("Z");
}

TEST_F(DatabaseFixture, BeginTransWithoutConnectionStillRecordsTheOwner)
{
    CDaoDatabase closed;
    // The owner stack is kept even without a connection, so a caller's begin and commit stay
    // paired: one entry after the begin, none after the commit.
    closed.BeginTrans("X");
    EXPECT_EQ(closed.GetTransactionOwners().size(), 1u);
    closed.CommitTrans("X");
    EXPECT_TRUE(closed.GetTransactionOwners().empty());
}

TEST_F(DatabaseFixture, OpenOnAnOpenDatabaseChangesNothing)
{
    // The named file does not exist, so a real attempt to open it would raise. The call returns
    // quietly and the old path stays, because an open database ignores Open; it has to be closed
    // first.
    db.Open(dir.File("other.mdb"), true, true, "");
    EXPECT_EQ(db.GetName(), path);
    EXPECT_TRUE(db.IsOpen());
}

TEST_F(DatabaseFixture, ExecuteRetriesABusyDatabaseFifteenTimes)
{
    // With no busy timeout SQLite reports the lock at once, so the waiting seen here comes from
    // the retry loop alone.
    db.SetBusyTimeout(0);
    RawConnection other(path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK); // holds the write lock
    RetrySleepRecorder sleeps;
    const std::string sql = "INSERT INTO [T] ([Name]) VALUES (\"x\")";
    CDaoException e = CatchDao([&] { db.Execute(sql); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kLocked);
    EXPECT_TRUE(EndsWith(e.GetDescription(), " (Operation = DBExec: " + sql + ") (Retries Failed.)"))
        << e.GetDescription();
    std::vector<int> expected;
    // Pauses fall between attempts: fifteen attempts leave fourteen entries, 1, 2 and so on to 14,
    // and none follows the last failure.
    for (int i = 1; i <= 14; ++i)
        expected.push_back(i);
    EXPECT_EQ(RetrySleepRecorder::Sleeps(), expected);

    other.Exec("COMMIT");
    // The same statement on the same connection goes through once the lock is gone. A count of 1
    // also shows that none of the failed attempts stored a row.
    db.Execute(sql);
    EXPECT_EQ(other.Int("SELECT count(*) FROM T"), 1);
}

TEST_F(DatabaseFixture, NonRetryableErrorsAreRaisedAtOnce)
{
    RetrySleepRecorder sleeps;
    db.Execute("INSERT INTO [T] ([Name]) VALUES (\"x\")");
    // Repeating the statement could not change this outcome, so the error must leave on the first
    // attempt, with no pause recorded.
    CDaoException e = CatchDao([&] { db.Execute("INSERT INTO [T] ([Name]) VALUES (\"X\")"); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kDuplicateValue) << "unique index compares without letter case";
    EXPECT_TRUE(RetrySleepRecorder::Sleeps().empty());
}

TEST_F(DatabaseFixture, EngineErrorsCarryJetNumbersAndTheOperation)
{
    struct Case {
        std::string sql;
        long number;
    };
    // An unknown column counts as a parameter without a value, as in Jet, so it gives "too few
    // parameters" and not "item not found". A second statement or a comment after the first is a
    // syntax error. The DROP TABLE must not run, since the duplicate field check after the loop
    // still needs T.
    const Case cases[] = {
        {"DELETE FROM [Missing]", foundation::jet::kItemNotFound},
        {"UPDATE [T] SET [Nope] = 1", foundation::jet::kTooFewParameters},
        {"SELECT FROM WHERE", foundation::jet::kSyntaxError},
        {"DELETE FROM [T]; DROP TABLE [T]", foundation::jet::kSyntaxError},
        {"DELETE FROM [T] -- comment", foundation::jet::kSyntaxError},
        {"DELETE FROM [Bad.Name]", foundation::jet::kInvalidName},
        {"UPDATE [T] SET [Value] = Frobnicate(1)", foundation::jet::kUndefinedFunction},
    };
    for (const Case& c : cases) {
        CDaoException e = CatchDao([&] { db.Execute(c.sql); });
        EXPECT_EQ(e.GetErrorCode(), c.number) << c.sql << ": " << e.GetDescription();
        // The text ends with the operation; the suffix about failed retries belongs to errors that
        // were retried.
        EXPECT_TRUE(EndsWith(e.GetDescription(), " (Operation = DBExec: " + c.sql + ")")) << e.GetDescription();
    }
    CDaoTableDef table(&db);
    table.Open("T");
    // Field names compare without letter case, so "name" collides with the existing "Name".
    CDaoException dup = CatchDao([&] { table.CreateField("name", 5, 0); });
    EXPECT_EQ(dup.GetErrorCode(), foundation::jet::kDuplicateField);
    EXPECT_TRUE(EndsWith(dup.GetDescription(), " (Operation = DTCreateF)"));
}

TEST(DaoDatabaseOpen, FilesThatCannotBeUsed)
{
    TempDir dir;
    CDaoDatabase db;
    // Open does not create a missing file, and the operation text names the step that failed.
    CDaoException missing = CatchDao([&] { db.Open(dir.File("none.mdb")); });
    EXPECT_EQ(missing.GetErrorCode(), foundation::jet::kFileNotFound);
    EXPECT_TRUE(EndsWith(missing.GetDescription(), " (Operation = DBOpen: open)"));

    const std::string junk = dir.File("junk.mdb");
    // SQLite reads a file's header when it first needs it, not when it opens the file. Junk
    // therefore passes the open step and fails at the next one, the properties.
    std::ofstream(junk) << std::string(4096, 'x');
    CDaoException notDb = CatchDao([&] { db.Open(junk); });
    EXPECT_EQ(notDb.GetErrorCode(), foundation::jet::kNotADatabase);
    EXPECT_TRUE(EndsWith(notDb.GetDescription(), " (Operation = DBOpen: properties)")) << notDb.GetDescription();
    // A failure after the open step must still leave the object closed. The Create below relies on
    // that, as it reuses the same object.
    EXPECT_FALSE(db.IsOpen());

    const std::string existing = dir.File("made.mdb");
    db.Create(existing);
    db.Close();
    CDaoDatabase again;
    // Create refuses a file that already exists, so it cannot replace a database by accident.
    EXPECT_EQ(CatchDao([&] { again.Create(existing); }).GetErrorCode(), foundation::jet::kDatabaseExists);
}

TEST(DaoDatabaseOpen, ReadOnlyFileOpenedForWritingIsOpenButRaises3051)
{
    TempDir dir;
    const std::string path = dir.File("ro.mdb");
    {
        // The inner scope closes the creating connection before the file mode changes, so the Open
        // below starts afresh from a file it may not write.
        CDaoDatabase db;
        db.Create(path);
        db.Execute("CREATE TABLE x (a)");
    }
    ::chmod(path.c_str(), 0400);
    CDaoDatabase db;
    // Here an exception does not mean a closed database: the error is raised after the connection
    // is up. A caller that catches it holds an open database.
    CDaoException e = CatchDao([&] { db.Open(path); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kFileReadOnly);
    EXPECT_EQ(e.GetDescription(), "File is read-only.");
    EXPECT_TRUE(db.IsOpen());
    // Needed before the next Open, which would do nothing on a database that is still open.
    db.Close();
    db.Open(path, false, true); // read-only is fine
    EXPECT_TRUE(db.IsOpen());
}

TEST(DaoDatabaseOpen, NewFilesAreReadableByTheirOwnerOnly)
{
    TempDir dir;
    const std::string path = dir.File("new.mdb");
    CDaoDatabase db;
    db.Create(path);
    // The write makes SQLite create the -wal file. The database has to stay open during the
    // checks, because SQLite normally removes that file when the last connection closes.
    db.Execute("CREATE TABLE x (a)");
    for (const std::string& file : {path, path + ".lock", path + "-wal"}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        // The mask drops the file type bits and keeps the permissions: 0600 is read and write for
        // the owner, nothing for group and others. The side files matter as much as the database,
        // since the -wal file holds its data.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
}

TEST(DaoDatabaseOpen, ExclusiveOpenKeepsOtherProcessesOut)
{
    TempDir dir;
    const std::string path = dir.File("x.mdb");
    {
        // The creating connection is gone before the fork, so this process has no claim left that
        // could keep the child from locking exclusively.
        CDaoDatabase db;
        db.Create(path);
    }
    // One pipe carries the child's report, the other the order to stop. Both sides block on a
    // read, so the test depends on no sleep or timing.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave by _exit: a normal return would run the rest of the test in both
    // processes and destroy the child's copy of the temporary directory object.
    if (child == 0) {
        // Another process holds the database open exclusively until told to stop.
        std::error_code error;
        // The child opens no database. Holding the lock file beside it is enough, since that file
        // is what Open consults.
        auto lock = platform::FileLock::Acquire(path + ".lock", platform::FileLock::Mode::Exclusive, error);
        char c = lock ? 'y' : 'n';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    CDaoDatabase db;
    // Even a shared open, the default, is refused while another process holds the lock
    // exclusively.
    CDaoException e = CatchDao([&] { db.Open(path); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kFileInUse) << e.GetDescription();
    char done = 'x';
    (void)!::write(toChild[1], &done, 1);
    // The child's lock goes when it exits, so waiting for its end keeps it from disturbing the
    // opens below.
    int status = 0;
    ::waitpid(child, &status, 0);

    // Within one process, connections never exclude each other.
    CDaoDatabase first, second;
    first.Open(path, true);
    second.Open(path);
    EXPECT_TRUE(first.IsOpen() && second.IsOpen());
}

// A database's lock file goes once nobody claims it, not while this process or another one holds
// it; a claim taken afterwards makes it anew.
TEST(DaoDatabaseOpen, AnUnclaimedLockFileIsRemovedAndAClaimedOneStays)
{
    TempDir dir;
    const std::string path = dir.File("x.mdb");
    const std::string lockPath = path + ".lock";
    {
        // The database object closes with this block, so after it the child's shared claim alone
        // decides whether the lock file stays.
        CDaoDatabase db;
        db.Create(path);
        EXPECT_FALSE(platform::FileLock::RemoveIfUnclaimed(lockPath)) << "this process holds it";
        EXPECT_TRUE(std::filesystem::exists(lockPath));
    }
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another process reads the database until told to stop.
        std::error_code error;
        // A shared claim is enough to keep the file: removal needs it to have no holder of either
        // mode.
        auto lock = platform::FileLock::Acquire(lockPath, platform::FileLock::Mode::Shared, error);
        char c = lock ? 'y' : 'n';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    EXPECT_FALSE(platform::FileLock::RemoveIfUnclaimed(lockPath)) << "another process holds it";
    EXPECT_TRUE(std::filesystem::exists(lockPath));
    char done = 'x';
    (void)!::write(toChild[1], &done, 1);
    // Removal can succeed only after the child has ended and its claim with it, hence the wait
    // before the next check.
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_TRUE(platform::FileLock::RemoveIfUnclaimed(lockPath));
    EXPECT_FALSE(std::filesystem::exists(lockPath));
    CDaoDatabase db;
    db.Open(path, true);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(lockPath)) << "the claim made it anew";
}

TEST_F(DatabaseFixture, ASavepointKeepsOnlyWhatItIsToldToKeep)
{
    RawConnection other(path);
    const auto count = [&] { return other.Int("SELECT count(*) FROM T"); };
    {
        // With no transaction around it, a kept savepoint ends in a commit, so the other
        // connection sees the row at once.
        CDaoSavepoint kept(db, "kept");
        db.Execute("INSERT INTO [T] ([Name]) VALUES (\"a\")");
        kept.Finish(true);
        kept.Finish(false); // already ended: nothing is given back
    }
    EXPECT_EQ(count(), 1);
    {
        CDaoSavepoint undone(db, "undone");
        db.Execute("INSERT INTO [T] ([Name]) VALUES (\"b\")");
        undone.Finish(false);
    }
    EXPECT_EQ(count(), 1);
    {
        CDaoSavepoint outer(db, "outer");
        db.Execute("INSERT INTO [T] ([Name]) VALUES (\"c\")");
        {
            CDaoSavepoint inner(db, "inner"); // left unfinished: its write goes, the outer one stays
            db.Execute("INSERT INTO [T] ([Name]) VALUES (\"d\")");
        }
        outer.Finish(true);
    }
    // Of the four names written, "a" and "c" were kept, while "b" was rolled back and "d" went
    // with its unfinished savepoint. The inner query sorts first, so the joined text is "ac".
    EXPECT_EQ(other.Text("SELECT group_concat(Name, '') FROM (SELECT Name FROM T ORDER BY Name)"), "ac");
}

TEST_F(DatabaseFixture, ValuesAreBoundNeverPartOfTheStatement)
{
    // In Jet's SQL a doubled quote inside a text literal stands for one quote. The two quotes
    // after x are therefore data and the rest belongs to the name: one quote is stored and the
    // table survives.
    const std::string hostile = "x\"\"); DROP TABLE [T]; --";
    db.Execute("INSERT INTO [T] ([Name], [Value]) VALUES (\"" + hostile + "\", 1.5)");
    RawConnection other(path);
    EXPECT_EQ(other.Text("SELECT Name FROM T"), "x\"); DROP TABLE [T]; --");
    EXPECT_EQ(other.Text("SELECT Value FROM T"), "1.5");

    // Three Jet forms have to be translated: a date literal with the month first (5 January, not 1
    // May), the * wildcard, and LIKE without letter case, so "X*" finds the name that starts with
    // x. The date is stored as its number.
    db.Execute("UPDATE [T] SET [Value] = #01/05/2004 9:30:00# WHERE [Name] LIKE \"X*\"");
    EXPECT_EQ(other.Double("SELECT Value FROM T"), foundation::DateTime(2004, 1, 5, 9, 30, 0).Value());

    // Values fill the question marks in order. No row is called "nobody", so the row stays; what
    // counts is that Jet's "DELETE *" form is accepted.
    db.Execute("DELETE * FROM [T] WHERE [Name] = ? AND [Value] > ?", {DbValue("nobody"), DbValue(0)});
    EXPECT_EQ(other.Int("SELECT count(*) FROM T"), 1);
    // Covers an empty text literal and the word True. The row passes all three conditions and
    // goes.
    db.Execute("DELETE FROM [T] WHERE [Value] > 0 AND [Name] <> \"\" AND True");
    EXPECT_EQ(other.Int("SELECT count(*) FROM T"), 0);
}

TEST_F(DatabaseFixture, TablesAndSpace)
{
    EXPECT_TRUE(db.TableExists("T"));
    // Table names are found without regard to letter case.
    EXPECT_TRUE(db.TableExists("t"));
    EXPECT_FALSE(db.TableExists("Missing"));
    db.DeleteTableDef("Missing"); // quietly
    // The names need the counter to satisfy the unique index. At 205 to 208 characters each, 2000
    // rows fill enough pages for the DELETE to leave free space worth measuring.
    for (int i = 0; i < 2000; ++i)
        db.Execute("INSERT INTO [T] ([Name], [Value]) VALUES (?, ?)",
                   {DbValue("row " + std::to_string(i) + std::string(200, '.')), DbValue(i)});
    db.Execute("DELETE FROM [T]");
    std::uint64_t reclaimable = 0, size = 0;
    double ratio = 0;
    db.GetSpaceUsage(reclaimable, size, ratio);
    // Neither closing nor opening compacts the file: the space of the deleted rows must still
    // count as reclaimable on a fresh connection.
    db.Close();
    db.Open(path);
    EXPECT_EQ(db.GetSpaceUsage(reclaimable, size, ratio), reclaimable);
    // An ASSERT, because the size is the divisor in the ratio below.
    ASSERT_GT(size, 0u);
    EXPECT_GT(reclaimable, 0u);
    EXPECT_DOUBLE_EQ(ratio, static_cast<double>(reclaimable) / static_cast<double>(size));
    EXPECT_GT(ratio, 0.0);
    EXPECT_LT(ratio, 1.0);
    db.DeleteTableDef("T");
    EXPECT_FALSE(db.TableExists("T"));
    db.Close();
    // A closed database answers no instead of raising.
    EXPECT_FALSE(db.TableExists("Anything"));
}

TEST(DaoException, CopiesKeepTheirErrorInformationAndReportsHaveTheirText)
{
    CDaoException original(foundation::jet::kDuplicateValue, "Duplicate.");
    CDaoException copy = original;
    // The copy has its own information object, equal in content but at another address, so it
    // stays valid whatever becomes of the original.
    ASSERT_NE(copy.m_errorInfo, nullptr);
    EXPECT_NE(copy.m_errorInfo, original.m_errorInfo);
    EXPECT_EQ(copy.m_errorInfo->errorCode, foundation::jet::kDuplicateValue);
    EXPECT_EQ(CDaoException().m_errorInfo, nullptr);

    auto& app = foundation::App();
    // The list is shared with other code that reports, so old messages would upset the count.
    app.ClearMessages();
    app.ReportDaoException(&copy);
    app.ReportDaoException(nullptr);
    // Three reports leave two messages: passing false keeps this one off the list. The second
    // entry comes from the null exception, which gets a fixed text in place of number and
    // description.
    app.ReportDaoException(&copy, false);
    const auto messages = app.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Database Exception 3022: Duplicate.");
    EXPECT_EQ(messages[0].source, -1);
    EXPECT_EQ(messages[0].type, 0);
    EXPECT_EQ(messages[1].text, "Database Exception No information available.");
}

TEST(DaoDatabaseThreads, ConnectionsOnTwoThreadsWriteTheSameFile)
{
    TempDir dir;
    const std::string path = dir.File("BWVQPort.mdb");
    {
        CDaoDatabase db;
        db.Create(path);
        db.Execute("CREATE TABLE x (thread INTEGER, n INTEGER)");
    }
    auto worker = [&](int thread) {
        // Each thread opens its own connection; the two workers share nothing but the file and its
        // path.
        CDaoDatabase db;
        db.Open(path);
        for (int batch = 0; batch < 20; ++batch) {
            // A reader left open across writes, as the table classes do.
            CDaoRecordset reading(&db);
            reading.Open(kDaoReadOnly, "SELECT * FROM [x]");
            db.BeginTrans("W");
            for (int i = 0; i < 10; ++i)
                db.Execute("INSERT INTO [x] ([thread], [n]) VALUES (?, ?)", {DbValue(thread), DbValue(batch * 10 + i)});
            db.CommitTrans("W");
            // The reader is drained after its own connection has committed, so it must survive
            // that write. The UPDATE that follows runs outside an owner transaction and leaves the
            // values as they are.
            while (reading.IsEOF() == 0)
                reading.MoveNext();
            db.Execute("UPDATE [x] SET [n] = [n] + 0 WHERE [thread] = ?", {DbValue(thread)});
        }
    };
    // An exception that escaped a worker would end the process, so a lock error that outlasts the
    // retries cannot pass unnoticed.
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    RawConnection raw(path);
    // 20 batches of 10 rows make 200 for each thread; fewer would mean that a write was lost.
    EXPECT_EQ(raw.Int("SELECT count(*) FROM x WHERE thread = 1"), 200);
    EXPECT_EQ(raw.Int("SELECT count(*) FROM x WHERE thread = 2"), 200);
}

// Every kind of write scope marks its thread from its open to its end, nested ones too, and a scope
// that could not open leaves no mark: the check of event loops reads these marks.
TEST_F(DatabaseFixture, EveryWriteScopeMarksItsThreadWhileOpen)
{
    using Scopes = std::vector<std::string>;
    const auto marks = [] { return platform::OpenWriteScopes(); };
    // A row runs its scopes and collects snapshots of the marks, which are compared in one go.
    // Owner transactions appear as "BeginTrans:" and the owner, savepoints under their bare name,
    // outermost first.
    struct Row {
        const char* kind;
        std::function<std::vector<Scopes>()> run; // the marks at each step, the last after the end
        std::vector<Scopes> expected;
    };
    const std::vector<Row> rows = {
        {"owner transactions, nested",
         [&] {
             std::vector<Scopes> seen;
             db.BeginTrans("A");
             db.BeginTrans("B");
             seen.push_back(marks());
             db.CommitTrans("B");
             seen.push_back(marks());
             db.EndTrans("A");
             seen.push_back(marks());
             return seen;
         },
         {{"BeginTrans:A", "BeginTrans:B"}, {"BeginTrans:A"}, {}}},
        {"savepoints, the inner one left unfinished",
         [&] {
             std::vector<Scopes> seen;
             {
                 CDaoSavepoint outer(db, "outer");
                 {
                     // Ends through its destructor, without Finish. Its mark must go while that of
                     // the outer savepoint stays.
                     CDaoSavepoint inner(db, "inner");
                     seen.push_back(marks());
                 }
                 seen.push_back(marks());
                 outer.Finish(true);
             }
             seen.push_back(marks());
             return seen;
         },
         {{"outer", "inner"}, {"outer"}, {}}},
        {"a savepoint rolled back inside an owner transaction",
         [&] {
             std::vector<Scopes> seen;
             db.BeginTrans("A");
             {
                 CDaoSavepoint undone(db, "undone");
                 seen.push_back(marks());
                 undone.Finish(false);
             }
             seen.push_back(marks());
             db.CommitTrans("A");
             seen.push_back(marks());
             return seen;
         },
         {{"BeginTrans:A", "undone"}, {"BeginTrans:A"}, {}}},
        {"a connection closed with its savepoints open",
         [&] {
             std::vector<Scopes> seen;
             {
                 // Neither savepoint is released, so closing the connection has to take both marks
                 // away.
                 platform::SqliteConnection connection(path, {});
                 connection.Savepoint("first");
                 connection.Savepoint("second");
                 seen.push_back(marks());
             }
             seen.push_back(marks());
             return seen;
         },
         {{"first", "second"}, {}}},
        {"a database destroyed with its owner open",
         [&] {
             std::vector<Scopes> seen;
             {
                 CDaoDatabase other;
                 other.Create(dir.File("other.mdb"));
                 // No commit follows: destroying the database must end the transaction and its
                 // mark.
                 other.BeginTrans("left");
                 seen.push_back(marks());
             }
             seen.push_back(marks());
             return seen;
         },
         {{"BeginTrans:left"}, {}}},
        {"scopes that cannot have the lock",
         [&] {
             std::vector<Scopes> seen;
             RawConnection other(path);
             other.Exec("BEGIN IMMEDIATE");
             db.SetBusyTimeout(0);
             // A scope asks for the write lock when it opens, not at its first write, so the
             // savepoint and the transaction both fail here. The mark must not be left behind by
             // the failure.
             EXPECT_THROW(CDaoSavepoint(db, "refused"), CDaoException);
             seen.push_back(marks());
             EXPECT_THROW(db.BeginTrans("refused"), CDaoException);
             seen.push_back(marks());
             other.Exec("ROLLBACK");
             db.SetBusyTimeout(2000);
             return seen;
         },
         {{}, {}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.run(), row.expected) << row.kind;
        // A leftover mark would distort the snapshots of the following rows, so the test stops
        // here.
        ASSERT_TRUE(marks().empty()) << row.kind;
    }
    // The marks are the thread's own: another thread's scope leaves this one free to run a loop.
    std::promise<void> opened;
    std::promise<void> checked;
    // The promises fix the order: the savepoint is open before this thread looks, and stays open
    // until it has looked. Otherwise an empty list would prove nothing.
    std::thread worker([&] {
        platform::SqliteConnection connection(path, {});
        connection.Savepoint("worker");
        opened.set_value();
        checked.get_future().wait();
        connection.ReleaseSavepoint("worker");
    });
    opened.get_future().wait();
    EXPECT_TRUE(marks().empty());
    checked.set_value();
    worker.join();
}

// A write that cannot have the file is refused with who kept it: another program's write lock, or
// the turn of the program's own writers (another thread's transaction). The reason reaches the
// caller from the exception and from the note; the guard of a write puts one message in the user's
// words in the list (the operation's text is only for the diagnostic log), while a fault without a
// reason is still reported as before.
TEST_F(DatabaseFixture, ARefusedWriteSaysWhoKeptTheFileAndLeavesTheOperationToTheDiagnosticLog)
{
    const auto patience = platform::WritePatience();
    // Keeps the wait for a writer on another thread short, so that the refusal comes quickly.
    platform::SetWritePatience(std::chrono::milliseconds(50));
    RetrySleepRecorder sleeps;
    struct Case {
        const char* name;
        // Must return only once the file is really held. The returned function keeps the holder
        // alive through its captures; they are shared pointers because std::function copies its
        // target and a promise or thread cannot be copied.
        std::function<std::function<void()>()> hold; // holds the file; the answer lets go
        const char* reason;
    };
    const Case cases[] = {
        {"another program's write lock",
         [&] {
             auto other = std::make_shared<RawConnection>(path);
             EXPECT_EQ(other->Exec("BEGIN IMMEDIATE"), SQLITE_OK);
             return std::function<void()>([other] { other->Exec("ROLLBACK"); });
         },
         "the portfolio is in use by another program"},
        {"the program's own writer on another thread",
         [&] {
             auto held = std::make_shared<std::promise<void>>();
             auto release = std::make_shared<std::promise<void>>();
             auto writer = std::make_shared<std::thread>([this, held, release] {
                 CDaoDatabase own;
                 own.Open(path);
                 own.BeginTrans("Other");
                 own.Execute("INSERT INTO [T] ([Name]) VALUES ('own')");
                 // Signalled after the transaction has begun and written, so the main thread
                 // cannot get in first.
                 held->set_value();
                 release->get_future().wait();
                 own.EndTrans("Other");
             });
             held->get_future().wait();
             return std::function<void()>([writer, release] {
                 // Release comes before the join, or the join would wait for ever. The join itself
                 // is required, since destroying a running std::thread ends the process.
                 release->set_value();
                 writer->join();
             });
         },
         "the portfolio is busy with other work of this program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> letGo = c.hold();
        foundation::App().ClearMessages();
        const CDaoException e = CatchDao([&] { db.BeginTrans("Mine"); });
        EXPECT_EQ(foundation::WriteRefusalReason(e), c.reason);
        EXPECT_EQ(foundation::TakeNotedWriteRefusal(), c.reason);
        std::string refusal;
        // The guard turns the exception into a false result and hands the reason back through its
        // first argument.
        EXPECT_FALSE(foundation::GuardedWrite(refusal, [&] { db.BeginTrans("Mine"); }));
        EXPECT_EQ(refusal, c.reason);
        const std::string words = "The change was not stored because " + std::string(c.reason) + ".";
        ASSERT_EQ(foundation::App().Messages().size(), 1u);
        EXPECT_EQ(foundation::App().Messages().front().text, words);
        foundation::App().ClearMessages();
        // In diagnostic mode the same refusal gives two messages: the user's sentence first, then
        // the one that names the operation.
        foundation::App().SetDiagnosticMode(true);
        EXPECT_FALSE(foundation::GuardedWrite(refusal, [&] { db.BeginTrans("Mine"); }));
        // Switched off before the ASSERT below, which would leave the test at once on failure.
        foundation::App().SetDiagnosticMode(false);
        ASSERT_EQ(foundation::App().Messages().size(), 2u);
        EXPECT_EQ(foundation::App().Messages().front().text, words);
        EXPECT_EQ(foundation::App().Messages().back().type, foundation::kMessageDiagnostic);
        EXPECT_NE(foundation::App().Messages().back().text.find("(Operation = BeginTrans:Mine)"), std::string::npos)
            << foundation::App().Messages().back().text;
        foundation::App().ClearMessages();
        letGo();
    }
    // A fault of the program has no reason a user could act on: it is reported as before.
    std::string refusal = "kept";
    // The text starts as "kept", so the empty string expected below shows that the guard clears it
    // when there is no reason to give.
    EXPECT_FALSE(
        foundation::GuardedWrite(refusal, [] { throw CDaoException(foundation::jet::kDuplicateValue, "Dup."); }));
    EXPECT_EQ(refusal, "");
    ASSERT_EQ(foundation::App().Messages().size(), 1u);
    EXPECT_EQ(foundation::App().Messages().front().text, "Database Exception 3022: Dup.");
    foundation::App().ClearMessages();
    platform::SetWritePatience(patience);
}

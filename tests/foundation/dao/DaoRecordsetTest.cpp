/*
 * Runs the record set class against a table of three people: how the statement is built from
 * table, filter and sort, how the cursor moves, and how edits, additions and deletions reach the
 * file. PeopleSet binds its members to columns by field exchange, so tests read a row from the
 * members after an Open or a move, and set them before an Update. A raw connection checks what was
 * stored and plays the other user who changes rows in between. The rows go in as carol, Alice and
 * bob, so table order and name order differ and a wrong order shows.
 */
#include "DaoTestSupport.h"

#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoTableDef.h"

using daotest::CatchDao;
using daotest::EndsWith;
using daotest::RawConnection;
using daotest::RetrySleepRecorder;
using daotest::TempDir;
using foundation::DateTime;
using foundation::DbValue;

namespace {

// A record set of the kind every table class has: members bound by field exchange.
class PeopleSet : public CDaoRecordset {
public:
    // Must match the number of exchange calls below, five here.
    explicit PeopleSet(CDaoDatabase* db) : CDaoRecordset(db) { m_fields = 5; }
    std::string GetDefaultSQL() override { return "[People]"; }
    // One list serves both directions: it fills the members when a row is loaded and supplies them
    // to Update.
    void DoFieldExchange(CDaoFieldExchange& fx) override
    {
        fx.SetSpare(0);
        // The key is read but not written back, because the engine numbers the rows.
        ExchangeLongNoStore(fx, "[Person ID]", m_id);
        ExchangeText(fx, "[Name]", m_name);
        ExchangeDouble(fx, "[Score]", m_score);
        ExchangeDateTime(fx, "[Born]", m_born);
        ExchangeBool(fx, "[Active]", m_active);
    }

    std::int32_t m_id = 0;
    std::string m_name;
    double m_score = 0;
    DateTime m_born;
    int m_active = 0;
};

struct RecordsetFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("BWVQMain.mdb");
    CDaoDatabase db;

    void SetUp() override
    {
        db.Create(path);
        CDaoTableDef table(&db);
        table.Create("People");
        table.CreateField("[Person ID]", 3, 0, 0x1);
        // The table is created with its key here; the fields that follow are added to a table that
        // already exists.
        table.Append();
        table.CreateField("[Name]", 130, 255, 0x6);
        table.CreateField("[Score]", 5, 0, 0x2);
        table.CreateField("[Born]", 7, 0, 0x2);
        table.CreateField("[Active]", 11, 0, 0x2);
        CDaoIndexInfo index;
        index.name = "Name";
        index.fields = {{"Name", false}};
        table.CreateIndex(index);
        // The insert order gives carol key 1, Alice 2 and bob 3. Born and Active are left out, so
        // those columns start with what the table gives them.
        for (const char* n : {"carol", "Alice", "bob"})
            db.Execute(std::string("INSERT INTO [People] ([Name], [Score]) VALUES (\"") + n + "\", 1)");
    }

    // Reads from the current row, not the first, and leaves the set at its end. A caller that
    // wants the rows again has to move back or reopen.
    std::vector<std::string> Names(PeopleSet& set)
    {
        std::vector<std::string> names;
        for (; !set.IsEOF(); set.MoveNext())
            names.push_back(set.m_name);
        return names;
    }
};

} // namespace

TEST_F(RecordsetFixture, OpenBuildsTheStatementFromTableFilterAndSort)
{
    PeopleSet set(&db);
    set.m_filter = "[Score] = 1";
    set.m_sort = "[Name]";
    set.Open(0);
    EXPECT_EQ(set.GetSQL(), "[People] WHERE [Score] = 1 ORDER BY [Name]");
    EXPECT_EQ(Names(set), (std::vector<std::string>{"Alice", "bob", "carol"})) << "text sorts without case";

    // Opening an open set again is allowed and rebuilds the statement. The option for one row adds
    // TOP 1 when the text starts from the bare table name; a full SELECT, as in the next case, is
    // left without it.
    set.Open(kDaoFirstRowOnly | kDaoReadOnly);
    EXPECT_EQ(set.GetSQL(), "SELECT TOP 1 * FROM [People] WHERE [Score] = 1 ORDER BY [Name]");
    EXPECT_EQ(Names(set), (std::vector<std::string>{"Alice"}));

    set.Open(kDaoFirstRowOnly, "SELECT * FROM [People]");
    EXPECT_EQ(set.GetSQL(), "SELECT * FROM [People] WHERE [Score] = 1 ORDER BY [Name]");

    set.m_sort.clear();
    // Counting outweighs the one-row option: with TOP 1 the count would be 1, not 3. The first row
    // is still current after the count.
    set.Open(kDaoCountRecords | kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    EXPECT_EQ(set.GetSQL(), "[People] WHERE [Score] = 1");
    EXPECT_EQ(set.GetRecordCount(), 3);
    EXPECT_EQ(set.m_name, "carol") << "table order without a sort";

    set.m_filter = "[Name] = ?";
    // The value is bound to the question mark, and "BOB" finds bob because text compares without
    // letter case.
    set.m_filterParams = {DbValue("BOB")};
    set.Open(kDaoCountRecords);
    EXPECT_EQ(set.GetRecordCount(), 1);
    EXPECT_EQ(set.m_name, "bob");
}

// The numbers of a row as the series row buffers take them, read straight from the statement while
// it stands on the row and from the loaded row otherwise: both give the same.
TEST_F(RecordsetFixture, FieldNumbersOfTheCurrentRow)
{
    db.Execute("UPDATE [People] SET [Score] = NULL, [Active] = 1, [Born] = 36526.5 WHERE [Name] = \"bob\"");
    db.Execute("UPDATE [People] SET [Score] = 'high', [Active] = 0 WHERE [Name] = \"carol\"");
    // A marker far from the stored values, so that "no number here" cannot be taken for a real 0.
    constexpr double kMissing = -1e300;
    const std::vector<std::vector<double>> expected = {
        {kMissing, kMissing, 0.0},  // carol: text score
        {1.0, kMissing, 0.0},       // Alice: nothing born, the flag false by default
        {kMissing, 36526.5, -1.0}}; // bob: null score, true as -1
    // The three kinds of cursor may fetch rows in different ways but have to deliver the same
    // numbers.
    for (const unsigned options : {unsigned(kDaoReadOnly), unsigned(kScan), 0u}) {
        CDaoRecordset set(&db);
        set.Open(options, "SELECT [Score], [Born], [Active] FROM [People]");
        std::vector<std::vector<double>> rows;
        for (; !set.IsEOF(); set.MoveNext()) {
            std::vector<double> row(3);
            set.GetFieldNumbers(0, 3, row.data(), kMissing);
            // Checked on the second row, Alice, whose score is the number 1.
            if (rows.size() == 1) {
                // Once a value object has loaded the row, the numbers come from it.
                EXPECT_EQ(set.GetFieldValueRef(0), DbValue(1.0));
                std::vector<double> again(3);
                set.GetFieldNumbers(0, 3, again.data(), kMissing);
                EXPECT_EQ(again, row);
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, expected) << "options " << options;
        set.MoveFirst();
        double outside = 0;
        // Fields run from 0 to 2, so two of them from index 2 reach for field 3, which raises.
        EXPECT_EQ(CatchDao([&] { set.GetFieldNumbers(2, 2, &outside, kMissing); }).GetErrorCode(), 3265)
            << "no such field";
    }
    CDaoRecordset closed(&db);
    double none[2] = {0, 0};
    // Without a cursor nothing is raised; the whole range is filled with the marker.
    closed.GetFieldNumbers(0, 2, none, kMissing);
    EXPECT_EQ(none[0], kMissing);
    EXPECT_EQ(none[1], kMissing);
}

// A field exchange that names another column at the same place on a later pass reads that column.
TEST_F(RecordsetFixture, ExchangeFollowsANameThatChanges)
{
    class OneColumnSet : public CDaoRecordset {
    public:
        explicit OneColumnSet(CDaoDatabase* db) : CDaoRecordset(db) { m_fields = 1; }
        std::string GetDefaultSQL() override { return "[People]"; }
        void DoFieldExchange(CDaoFieldExchange& fx) override { ExchangeText(fx, m_column, m_text); }
        std::string m_column = "[Name]";
        std::string m_text;
    };
    db.Execute("UPDATE [People] SET [Born] = 36526.5");
    OneColumnSet set(&db);
    set.m_sort = "[Name]";
    set.Open(kDaoReadOnly);
    EXPECT_EQ(set.m_text, "Alice");
    set.m_column = "[Born]"; // as long as the name before, in the same buffer
    // The rows come sorted as Alice, bob, carol. A column remembered by position, or by the
    // address of its name, would still deliver "bob" here instead of the date's number as text.
    set.MoveNext();
    EXPECT_EQ(set.m_text, "36526.5");
    set.m_column = "[Name]";
    set.MoveNext();
    EXPECT_EQ(set.m_text, "carol");
}

TEST_F(RecordsetFixture, TableOrderHoldsWhenAnIndexServesTheFilter)
{
    PeopleSet set(&db);
    // All three names pass, as "Alice" sorts after "a" without letter case. Rows taken straight
    // from the Name index would come as Alice, bob, carol, so the expected order shows that table
    // order wins.
    set.m_filter = "[Name] > \"a\"";
    set.Open(kDaoReadOnly);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"carol", "Alice", "bob"}));
}

TEST_F(RecordsetFixture, MovesAndEnds)
{
    for (unsigned options : {0u, unsigned(kDaoReadOnly)}) {
        PeopleSet set(&db);
        set.Open(options);
        EXPECT_EQ(set.IsBOF(), 0);
        EXPECT_EQ(set.m_name, "carol");
        set.MoveLast();
        EXPECT_EQ(set.m_name, "bob");
        set.MovePrev();
        EXPECT_EQ(set.m_name, "Alice");
        set.Move(-1);
        EXPECT_EQ(set.m_name, "carol");
        // Stepping back from the first row is allowed once and lands before it; a further step
        // raises.
        set.MovePrev();
        EXPECT_EQ(set.IsBOF(), 1);
        EXPECT_EQ(CatchDao([&] { set.MovePrev(); }).GetErrorCode(), foundation::jet::kNoCurrentRecord);
        // The place before the first row counts as 0, so a move by 2 reaches the second row.
        set.Move(2);
        EXPECT_EQ(set.m_name, "Alice");
        // Overshooting stops at the end without an error. Only a move that starts from the end
        // raises.
        set.Move(5);
        EXPECT_EQ(set.IsEOF(), 1);
        CDaoException e = CatchDao([&] { set.MoveNext(); });
        EXPECT_EQ(e.GetErrorCode(), foundation::jet::kNoCurrentRecord);
        EXPECT_TRUE(EndsWith(e.GetDescription(), "(Operation = DRMoveN)"));
        set.MoveFirst();
        EXPECT_EQ(set.m_name, "carol");
        std::vector<std::string> names;
        set.GetFieldNames(names);
        EXPECT_EQ(names, (std::vector<std::string>{"Person ID", "Name", "Score", "Born", "Active"}));
    }
    PeopleSet forward(&db);
    forward.Open(kDaoForwardOnly | kDaoReadOnly);
    forward.MoveNext();
    // Forward-only refuses a step back, yet MoveFirst below still works.
    EXPECT_EQ(CatchDao([&] { forward.MovePrev(); }).GetErrorCode(), foundation::jet::kNotCapable);
    forward.MoveFirst();
    EXPECT_EQ(forward.m_name, "carol");
}

TEST_F(RecordsetFixture, WithoutCursorOrOpenDatabase)
{
    PeopleSet set(&db);
    // -1 means there is no cursor, as against 0 for no and 1 for yes. It is not zero, so a loop on
    // !IsEOF() ends at once on a set that was not opened.
    EXPECT_EQ(set.IsEOF(), -1);
    EXPECT_EQ(set.IsBOF(), -1);
    // Moving and storing without a cursor do nothing and raise nothing.
    set.MoveNext();
    set.Update();
    CDaoDatabase closed;
    PeopleSet other(&closed);
    other.m_filter = "[Name] = \"x\"";
    // On a closed database Open still builds the statement text but leaves the set closed, without
    // an error.
    other.Open(0);
    EXPECT_EQ(other.GetSQL(), "[People] WHERE [Name] = \"x\"");
    EXPECT_FALSE(other.IsOpen());

    set.Open(kDaoReadOnly);
    DbValue value;
    set.GetFieldValueByName("[Name]", value);
    EXPECT_EQ(value.AsText(), "carol");
    // Columns are found with or without brackets and in any letter case.
    EXPECT_EQ(set.GetFieldVariantByName("name").AsText(), "carol");
    EXPECT_EQ(CatchDao([&] { set.GetFieldValueByName("[Nope]", value); }).GetErrorCode(),
              foundation::jet::kItemNotFound);
    CDaoFieldInfo info;
    set.GetFieldInfoByName("[Name]", info);
    EXPECT_EQ(info.name, "Name");
    EXPECT_EQ(info.type, 130);
    EXPECT_EQ(info.size, 255);
    EXPECT_EQ(info.ordinalPosition, -1);
    set.GetFieldInfoByIndex(3, info);
    EXPECT_EQ(info.type, 7);
    EXPECT_EQ(CatchDao([&] { set.SetFieldValueByName("[Name]", DbValue("z")); }).GetErrorCode(),
              foundation::jet::kNotCapable)
        << "a read-only set refuses writes";
}

TEST_F(RecordsetFixture, AddNewWritesEveryMemberExceptTheKey)
{
    PeopleSet set(&db);
    // Keys start at 1, so this matches no row: the set is opened merely to have somewhere to add
    // one.
    set.m_filter = "[Person ID] = 0";
    set.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    ASSERT_EQ(set.IsEOF(), 1);
    set.AddNew();
    set.m_id = 999; // never written: the engine numbers the row
    // Empty text and zero are values, not gaps. The quote() calls below would show NULL if either
    // had been skipped.
    set.m_name = "";
    set.m_score = 0.0;
    set.m_born = DateTime(2001, 2, 3, 4, 5, 6);
    set.m_active = 1;
    set.Update();
    EXPECT_FALSE(set.m_retried);
    EXPECT_EQ(set.GetFieldVariantByName("[Person ID]").AsInt(), 4) << "the new row is current";

    RawConnection other(path);
    EXPECT_EQ(other.Text("SELECT quote(Name) || '|' || quote(Score) || '|' || Active FROM People WHERE "
                         "\"Person ID\" = 4"),
              "''|0.0|1");
    PeopleSet check(&db);
    check.m_filter = "[Person ID] = 4";
    check.Open(kDaoReadOnly);
    EXPECT_EQ(check.m_born, DateTime(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(check.m_name, "");
    EXPECT_EQ(check.m_active, 1);
}

TEST_F(RecordsetFixture, UpdateWritesOnlyTheChangedColumns)
{
    PeopleSet set(&db);
    set.m_filter = "[Name] = \"bob\"";
    set.Open(0);
    set.Edit();
    RawConnection other(path);
    // Another user changes the score after this set has loaded it. If Update wrote all members,
    // the stale 1 would replace the 42.
    ASSERT_EQ(other.Exec("UPDATE People SET Score = 42 WHERE Name = 'bob'"), SQLITE_OK);
    set.m_name = "Bobby"; // score still holds the 1 it loaded
    set.Update();
    EXPECT_EQ(other.Text("SELECT Name || '|' || Score FROM People WHERE \"Person ID\" = 3"), "Bobby|42.0");

    // A member set back to the loaded value is not written either.
    set.Requery();
    ASSERT_EQ(set.IsEOF(), 1) << "the filter no longer matches";
    set.m_filter = "[Name] = \"Bobby\"";
    set.Open(0);
    set.Edit();
    // After this the member still holds "Bobby" and the file "Robert". The member equals what was
    // loaded, so Update sees no change and leaves the file alone.
    ASSERT_EQ(other.Exec("UPDATE People SET Name = 'Robert'"), SQLITE_OK);
    set.Update();
    EXPECT_EQ(other.Text("SELECT Name FROM People WHERE \"Person ID\" = 3"), "Robert");
}

TEST_F(RecordsetFixture, EditAtEndLoadsNothingAndUpdateStoresNothing)
{
    PeopleSet set(&db);
    set.Open(0);
    set.MoveLast();
    set.MoveNext();
    set.m_name = "changed";
    // At the end there is no row to load, so Edit keeps the member as it was set, and the Update
    // below returns without storing or raising.
    set.Edit();
    EXPECT_EQ(set.m_name, "changed");
    set.Update();
    RawConnection other(path);
    EXPECT_EQ(other.Int("SELECT count(*) FROM People WHERE Name = 'changed'"), 0);
}

TEST_F(RecordsetFixture, RowsDeletedByOthers)
{
    PeopleSet set(&db);
    set.Open(0);
    RawConnection other(path);
    ASSERT_EQ(other.Exec("DELETE FROM People WHERE Name IN ('carol', 'Alice')"), SQLITE_OK);

    set.Delete(); // carol is gone already: quietly
    EXPECT_EQ(CatchDao([&] { set.MoveNext(); }).GetErrorCode(), foundation::jet::kRecordDeleted)
        << "Alice went while the set was open";
    // The failed move has still stepped onto Alice's place, so one more step reaches bob. A loop
    // can catch the error and go on.
    set.MoveNext();
    EXPECT_EQ(set.m_name, "bob");
    set.Edit();
    ASSERT_EQ(other.Exec("DELETE FROM People"), SQLITE_OK);
    set.m_score = 5;
    // Unlike Delete, an Update whose row has gone must raise, or the user's change would vanish
    // unnoticed.
    CDaoException e = CatchDao([&] { set.Update(); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kRecordDeleted);
    EXPECT_TRUE(EndsWith(e.GetDescription(), "(Operation = DRUpdate)"));

    // Opening skips rows that vanish between the key read and the row read.
    db.Execute("INSERT INTO [People] ([Name]) VALUES (\"dan\")");
    PeopleSet fresh(&db);
    fresh.Open(0);
    EXPECT_EQ(fresh.m_name, "dan");
}

TEST_F(RecordsetFixture, DeleteRemovesTheCurrentRow)
{
    PeopleSet set(&db);
    set.Open(0);
    set.MoveNext();
    set.Delete();
    // The set stays on the deleted row, where reads raise until it is moved.
    EXPECT_EQ(CatchDao([&] { set.GetFieldVariantByName("[Name]"); }).GetErrorCode(), foundation::jet::kRecordDeleted);
    set.MoveFirst();
    EXPECT_EQ(Names(set), (std::vector<std::string>{"carol", "bob"}));
}

TEST_F(RecordsetFixture, UpdateRetriesWhileAnotherConnectionWrites)
{
    db.SetBusyTimeout(0);
    PeopleSet set(&db);
    set.Open(0);
    set.Edit();
    set.m_score = 7;
    RawConnection other(path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    RetrySleepRecorder sleeps;
    CDaoException e = CatchDao([&] { set.Update(); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kLocked);
    EXPECT_TRUE(EndsWith(e.GetDescription(), "(Operation = DRUpdate) (Retries Failed.)")) << e.GetDescription();
    // The same pattern as for Execute: fifteen attempts, fourteen pauses, and the flag on the set
    // tells that it had to retry.
    EXPECT_EQ(RetrySleepRecorder::Sleeps().size(), 14u);
    EXPECT_TRUE(set.m_retried);
    other.Exec("COMMIT");
    // A failed Update keeps the edit, so the caller can repeat it without a new Edit.
    set.Update();
    EXPECT_EQ(other.Int("SELECT Score FROM People WHERE Name = 'carol'"), 7);
}

TEST_F(RecordsetFixture, ReadingSetSurvivesWritesOfItsOwnConnection)
{
    PeopleSet reader(&db);
    reader.Open(kDaoReadOnly);
    EXPECT_EQ(reader.m_name, "carol");
    RawConnection other(path);
    // Puts the file ahead of what the open reader has seen, which is the state the next write has
    // to cope with.
    ASSERT_EQ(other.Exec("INSERT INTO People (Name) VALUES ('erin')"), SQLITE_OK);
    // Writing while a statement still reads an older snapshot would be refused by the engine.
    db.Execute("UPDATE [People] SET [Score] = 2 WHERE [Name] = \"bob\"");
    reader.MoveNext();
    EXPECT_EQ(reader.m_name, "Alice");
    reader.MoveNext();
    EXPECT_EQ(reader.m_name, "bob");
    // The reader shows its own connection's new score for bob, while erin, added after the open,
    // does not turn up.
    EXPECT_EQ(reader.m_score, 2.0);
    reader.MoveNext();
    EXPECT_EQ(reader.IsEOF(), 1) << "rows come from the statement as it was opened";
    reader.MovePrev();
    EXPECT_EQ(reader.m_name, "bob");
}

TEST_F(RecordsetFixture, GetRowsAndQueries)
{
    PeopleSet set(&db);
    set.Open(kDaoReadOnly);
    set.MoveNext();
    // Takes the rows from the current one on: after one move Alice and bob are left, so two rows
    // of five columns. At() takes the column first, then the row.
    const auto rows = set.GetRows();
    ASSERT_EQ(rows.Rows(), 2u);
    ASSERT_EQ(rows.Columns(), 5u);
    EXPECT_EQ(rows.At(1, 0).AsText(), "Alice");
    EXPECT_EQ(rows.At(1, 1).AsText(), "bob");
    EXPECT_EQ(set.IsEOF(), 1);

    CDaoRecordset query(&db);
    query.Open(kDaoReadOnly, "SELECT Max([Score]) AS Result FROM [People]");
    EXPECT_EQ(query.GetFieldVariantByName("Result").AsDouble(), 1.0);
    // The filter is joined to an explicit statement as well, so its unknown name raises although
    // the statement itself is sound.
    query.m_filter = "[Nope] > 0";
    EXPECT_EQ(CatchDao([&] { query.Open(kDaoReadOnly, "SELECT Max([Score]) AS Result FROM [People]"); }).GetErrorCode(),
              foundation::jet::kTooFewParameters);
    // The bad filter is still set, yet the missing table is what gets reported.
    EXPECT_EQ(CatchDao([&] { query.Open(0, "SELECT * FROM [Nowhere]"); }).GetErrorCode(),
              foundation::jet::kItemNotFound);
}

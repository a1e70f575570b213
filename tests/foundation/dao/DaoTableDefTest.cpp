/*
 * Runs CDaoTableDef, CDaoDatabase and CDaoWorkspace against a database file made anew for each
 * test. Changes go in through the DAO classes, while a raw connection to the same file reads back
 * what SQLite really stored. Refused operations are caught with CatchDao and told apart by their
 * Jet error numbers. A table definition collects its fields after Create and takes effect with
 * Append; fields and indexes can still be added after that.
 */
#include "DaoTestSupport.h"

#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/dao/DaoWorkspace.h"

#include <sys/stat.h>

#include <filesystem>

using daotest::CatchDao;
using daotest::EndsWith;
using daotest::RawConnection;
using daotest::TempDir;
using foundation::DbValue;

namespace {

// Members are built in this order and destroyed in reverse: path needs dir, and db goes away
// before dir does.
struct TableDefFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("BWVQPort.mdb");
    CDaoDatabase db;

    void SetUp() override { db.Create(path); }

    // A table like the program's: a counter key before Append, the other columns after it.
    void MakeKeyedTable(const std::string& name)
    {
        CDaoTableDef table(&db);
        table.Create(name);
        // The counter has to be there before Append, so that the table is created with its key.
        table.CreateField("[Field ID]", 3, 0, 0x1);
        table.Append();
        table.CreateField("[Name]", 130, 255, 0x6);
        CDaoIndexInfo primary;
        primary.name = "Field ID";
        // Each entry is a column name without brackets and a flag that is true for descending
        // order.
        primary.fields = {{"Field ID", false}};
        primary.primary = primary.unique = primary.required = true;
        table.CreateIndex(primary);
    }

    // Returns the integer the query yields, not necessarily a count. The SQL is SQLite's own, with
    // no Jet translation, and the separate connection sees only what has been committed.
    long long Count(const std::string& sql)
    {
        RawConnection raw(path);
        return raw.Int(sql);
    }
};

} // namespace

TEST_F(TableDefFixture, KeyedTablesNumberTheirRowsFromTheSeed)
{
    MakeKeyedTable("Fields");
    db.Execute("INSERT INTO [Fields] ([Name]) VALUES (\"a\")");
    db.Execute("INSERT INTO [Fields] ([Name]) VALUES (\"b\")");
    CDaoTableDef table(&db);
    table.Open("Fields");
    // The seed is the number the next row will get: after rows 1 and 2 it is 3. The name is
    // accepted with or without brackets.
    EXPECT_EQ(table.GetFieldAutoIncrementSeed("[Field ID]"), 3);
    table.SetFieldAutoIncrementSeed("[Field ID]", 10000);
    EXPECT_EQ(table.GetFieldAutoIncrementSeed("Field ID"), 10000);
    db.Execute("INSERT INTO [Fields] ([Name]) VALUES (\"c\")");
    EXPECT_EQ(Count("SELECT \"Field ID\" FROM Fields WHERE Name = 'c'"), 10000);
    // Row 10000 is deleted before the next insert, which must still move on to 10001 instead of
    // taking the freed number.
    db.Execute("DELETE FROM [Fields] WHERE [Name] = \"c\"");
    db.Execute("INSERT INTO [Fields] ([Name]) VALUES (\"d\")");
    EXPECT_EQ(Count("SELECT \"Field ID\" FROM Fields WHERE Name = 'd'"), 10001) << "numbers are never reused";
    // Name exists but is no counter, so it is reported as not found.
    EXPECT_EQ(CatchDao([&] { table.SetFieldAutoIncrementSeed("Name", 5); }).GetErrorCode(),
              foundation::jet::kItemNotFound);

    // A seed given before the table exists applies when it is made.
    CDaoTableDef fresh(&db);
    fresh.Create("Defs");
    fresh.CreateField("[Function Def ID]", 3, 0, 0x1);
    fresh.SetFieldAutoIncrementSeed("[Function Def ID]", 10000);
    fresh.Append();
    // Every column takes its default here, so the number can only come from the seed.
    db.Execute("INSERT INTO [Defs] DEFAULT VALUES");
    EXPECT_EQ(Count("SELECT \"Function Def ID\" FROM Defs"), 10000);
}

TEST_F(TableDefFixture, TableWithoutKeyIsCreatedWithItsFirstColumn)
{
    CDaoTableDef table(&db);
    table.Create("Data Series:17");
    table.Append();
    EXPECT_TRUE(table.IsOpen());
    EXPECT_TRUE(db.TableExists("Data Series:17"));
    // SQLite cannot hold a table without columns, so the appended table is known to the database
    // object alone until its first field arrives.
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name = 'Data Series:17'"), 0);
    EXPECT_EQ(table.GetFieldCount(), 0);
    table.CreateField("[Date]", 7, 0, 0x2);
    table.CreateField("[Close]", 5, 0, 0x2);
    EXPECT_EQ(Count("SELECT count(*) FROM pragma_table_info('Data Series:17')"), 2);
    EXPECT_EQ(table.GetFieldCount(), 2);

    // A half-made table can still be dropped.
    CDaoTableDef other(&db);
    other.Create("Empty");
    // No field is ever added, so the table to be dropped has nothing behind it in the file.
    other.Append();
    db.DeleteTableDef("Empty");
    EXPECT_FALSE(db.TableExists("Empty"));
}

// In SQLite an index name is unique across the whole database, while callers here use the same
// name on several tables.
TEST_F(TableDefFixture, IndexNamesArePerTable)
{
    MakeKeyedTable("Fields");
    MakeKeyedTable("Field Inputs"); // another index named "Field ID"
    CDaoTableDef inputs(&db);
    inputs.Open("Field Inputs");
    inputs.DeleteIndex("Field ID");
    // The second deletion finds nothing, which shows that the first one removed the index of this
    // table and did not fall through to the one of the same name on Fields.
    EXPECT_EQ(CatchDao([&] { inputs.DeleteIndex("Field ID"); }).GetErrorCode(), foundation::jet::kItemNotFound);
    db.Execute("INSERT INTO [Fields] ([Field ID], [Name]) VALUES (1, \"a\")");
    // Fields still refuses a second row numbered 1 after the index of the other table is gone.
    EXPECT_EQ(CatchDao([&] { db.Execute("INSERT INTO [Fields] ([Field ID]) VALUES (1)"); }).GetErrorCode(),
              foundation::jet::kDuplicateValue);

    CDaoIndexInfo twoColumns;
    twoColumns.name = "Field ID_Name";
    twoColumns.fields = {{"Field ID", false}, {"Name", true}};
    inputs.CreateIndex(twoColumns);
    EXPECT_EQ(CatchDao([&] { inputs.CreateIndex(twoColumns); }).GetErrorCode(), foundation::jet::kIndexExists);
    // Copied and renamed, so that the unknown column is the only thing left to object to.
    CDaoIndexInfo missing = twoColumns;
    missing.name = "Other";
    missing.fields = {{"Nope", false}};
    EXPECT_EQ(CatchDao([&] { inputs.CreateIndex(missing); }).GetErrorCode(), foundation::jet::kItemNotFound);
}

TEST_F(TableDefFixture, ColumnsAreAddedRenamedAndDropped)
{
    MakeKeyedTable("Data");
    db.Execute("INSERT INTO [Data] ([Name]) VALUES (\"x\")");
    CDaoTableDef table(&db);
    table.Open("Data");
    table.CreateField("[Value]", 5, 0, 0x2);
    table.CreateField("[Flag]", 11, 0, 0x2);
    table.CreateField("[Count]", 2, 0, 0x2);
    db.Execute("UPDATE [Data] SET [Value] = 2.5, [Count] = 7");

    // HasField ignores case but takes the bare name only; brackets, which CreateField strips,
    // count as part of the name here.
    EXPECT_TRUE(table.HasField("value"));
    EXPECT_TRUE(table.HasField("VALUE"));
    EXPECT_FALSE(table.HasField("[Value]"));
    EXPECT_FALSE(table.HasField(""));

    CDaoFieldInfo info;
    table.GetFieldInfo(0, info);
    EXPECT_EQ(info.name, "Field ID");
    EXPECT_EQ(info.type, 3);
    // Positions start at 0: Field ID, Name, Value, Flag, Count, so 3 is Flag.
    table.GetFieldInfo(3, info);
    EXPECT_EQ(info.name, "Flag");
    EXPECT_EQ(info.type, 11);
    EXPECT_EQ(info.ordinalPosition, 3);
    // A position past the end does not throw. It clears the info, which still held Flag from the
    // call before.
    table.GetFieldInfo(9, info);
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.type, 0);

    // Yes/No columns never hold a null.
    db.Execute("INSERT INTO [Data] ([Name]) VALUES (\"y\")");
    // Both rows count: x was there before the column was added, and y was inserted without naming
    // it.
    EXPECT_EQ(Count("SELECT count(*) FROM Data WHERE Flag = 0"), 2);

    // Widening a small integer the way the table classes do: rename, add, copy, drop.
    table.RenameField("[Count]", "Count OLD");
    table.CreateField("Count", 3, 0, 0);
    // The copy has to come before the old column is dropped, or its values are lost.
    db.Execute("UPDATE [Data] SET [Count] = [Count OLD]");
    table.DeleteField("Count OLD");
    EXPECT_FALSE(table.HasField("Count OLD"));
    // The 7 stored in the narrower column has arrived in the new one.
    EXPECT_EQ(Count("SELECT Count FROM Data WHERE Name = 'x'"), 7);
    EXPECT_EQ(CatchDao([&] { table.DeleteField("Nope"); }).GetErrorCode(), foundation::jet::kItemNotFound);
    // An indexed column is refused with an error of its own, apart from the one for an unknown
    // name.
    EXPECT_EQ(CatchDao([&] { table.DeleteField("Field ID"); }).GetErrorCode(), foundation::jet::kFieldInIndex)
        << "indexed column";
    EXPECT_EQ(CatchDao([&] { table.CreateField("Bad.Name", 5, 0); }).GetErrorCode(), foundation::jet::kInvalidName);
}

// The counter comes last here, when rows and an index already exist. The rows have to be numbered,
// and the index has to survive the change.
TEST_F(TableDefFixture, CounterAddedToATableWithRowsNumbersThem)
{
    CDaoTableDef table(&db);
    table.Create("Notes");
    table.Append();
    table.CreateField("[Text]", 203, 0, 0x6);
    CDaoIndexInfo index;
    index.name = "Text";
    index.fields = {{"Text", false}};
    table.CreateIndex(index);
    for (const char* t : {"one", "two", "three"})
        db.Execute(std::string("INSERT INTO [Notes] ([Text]) VALUES (\"") + t + "\")");
    table.CreateField("[Note ID]", 3, 0, 0x1);
    // The three rows get 1 to 3 in the order they were inserted, and the next insert carries on
    // with 4.
    EXPECT_EQ(Count("SELECT \"Note ID\" FROM Notes WHERE Text = 'three'"), 3);
    // The index on Text is still there, and exactly once.
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Notes'"), 1);
    db.Execute("INSERT INTO [Notes] ([Text]) VALUES (\"four\")");
    // FOUR finds the row stored as four: comparing this column ignores case on the raw connection
    // too.
    EXPECT_EQ(Count("SELECT \"Note ID\" FROM Notes WHERE Text = 'FOUR'"), 4);
}

TEST_F(TableDefFixture, SelectIntoCopiesRowsAndColumnTypes)
{
    MakeKeyedTable("Fields");
    CDaoTableDef table(&db);
    table.Open("Fields");
    table.CreateField("[Started]", 7, 0, 0x2);
    // Row b is inserted first and so has number 1, which the copy must keep.
    db.Execute("INSERT INTO [Fields] ([Name], [Started]) VALUES (\"b\", #1/2/2003#)");
    db.Execute("INSERT INTO [Fields] ([Name]) VALUES (\"a\")");
    db.Execute("SELECT * INTO [Fields COPY] FROM [Fields]");
    CDaoRecordset set(&db);
    set.Open(kDaoReadOnly, "SELECT * FROM [Fields COPY] WHERE [Name] = \"B\"");
    // SQLite has no date type of its own, so getting a date back shows that the declared column
    // type was copied along with the value.
    EXPECT_EQ(set.GetFieldVariantByName("Started").GetKind(), DbValue::Kind::Date);
    EXPECT_EQ(set.GetFieldVariantByName("Field ID").AsInt(), 1);
    // The copy never overwrites or appends to a table that already exists.
    EXPECT_EQ(CatchDao([&] { db.Execute("SELECT * INTO [Fields COPY] FROM [Fields]"); }).GetErrorCode(),
              foundation::jet::kTableExists);
}

TEST_F(TableDefFixture, TablesMadeWithoutLinks)
{
    CDaoTableDef plain(&db);
    // A source name with an empty connect string still makes an ordinary table.
    plain.Create("Plain", 0, "source.txt", "");
    plain.CreateField("A", 3, 0);
    plain.Append();
    EXPECT_TRUE(db.TableExists("Plain"));

    CDaoTableDef linked(&db);
    linked.Create("Linked", 0, "source.txt", "Text;DATABASE=/tmp");
    linked.CreateField("A", 3, 0);
    // Create takes the connect string without complaint; the refusal comes from Append.
    EXPECT_EQ(CatchDao([&] { linked.Append(); }).GetErrorCode(), foundation::jet::kNotCapable);

    CDaoTableDef again(&db);
    again.Create("Plain");
    again.CreateField("A", 3, 0);
    // The clash with the existing table also surfaces at Append, not at Create.
    EXPECT_EQ(CatchDao([&] { again.Append(); }).GetErrorCode(), foundation::jet::kTableExists);
    CDaoTableDef missing(&db);
    CDaoException e = CatchDao([&] { missing.Open("Nowhere"); });
    EXPECT_EQ(e.GetErrorCode(), foundation::jet::kItemNotFound);
    // The description is the engine's text followed by the name of the operation that failed.
    EXPECT_EQ(e.GetDescription(), std::string(foundation::jettext::kItemNotFound) + " (Operation = DTOpen)");
}

TEST_F(TableDefFixture, CompactedFileIsSmallerAndOpens)
{
    MakeKeyedTable("Messages");
    // One transaction around the 3000 inserts saves a commit for each row.
    db.BeginTrans("fill");
    for (int i = 0; i < 3000; ++i)
        db.Execute("INSERT INTO [Messages] ([Name]) VALUES (?)", {DbValue(std::string(300, 'm') + std::to_string(i))});
    db.CommitTrans("fill");
    // Ten rows of about 300 bytes remain of 3000. SQLite keeps the freed pages in the file, so the
    // source stays large until it is compacted.
    db.Execute("DELETE FROM [Messages] WHERE [Field ID] > 10");
    db.Close();

    const std::string compacted = path + "_compacted";
    CDaoWorkspace workspace;
    // With an empty target name the call returns without an error and leaves no file at the name
    // used below.
    workspace.CompactDatabase(path, "", ";PWD=x", 0, ";PWD=x");
    EXPECT_FALSE(std::filesystem::exists(compacted));
    workspace.CompactDatabase(path, compacted, ";PWD=x", 0, ";PWD=x");
    // A checkpoint moves what the journal still holds into the file before sizes are compared.
    {
        RawConnection raw(path);
        raw.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    EXPECT_LT(std::filesystem::file_size(compacted), std::filesystem::file_size(path) / 4);
    CDaoDatabase reopened;
    reopened.Open(compacted);
    CDaoRecordset set(&reopened);
    set.Open(kDaoCountRecords | kDaoReadOnly, "SELECT * FROM [Messages]");
    EXPECT_EQ(set.GetRecordCount(), 10);
    // The copy must accept writes as well as reads.
    reopened.Execute("INSERT INTO [Messages] ([Name]) VALUES (\"new\")");
    EXPECT_EQ(CatchDao([&] { workspace.CompactDatabase(dir.File("none.mdb"), dir.File("out.mdb")); }).GetErrorCode(),
              foundation::jet::kFileNotFound);
}

// The compacted copy replaces its source, so it carries the source's permissions whatever the
// umask: a private file stays private, a shared one stays readable by its group.
TEST_F(TableDefFixture, CompactedFileKeepsTheSourcesPermissions)
{
    MakeKeyedTable("Messages");
    db.Close();
    // With the mask cleared, no permission bit is removed behind the test's back, so a copy made
    // with wider permissions than its source shows.
    const mode_t previousMask = ::umask(0);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // The mode is printed in decimal, so 0600 gives compacted-384.mdb. Each mode gets a target
        // of its own.
        const std::string compacted = dir.File("compacted-" + std::to_string(mode) + ".mdb");
        CDaoWorkspace().CompactDatabase(path, compacted);
        struct stat info {};
        ASSERT_EQ(::stat(compacted.c_str(), &info), 0);
        // The mask drops the file type bits that stat puts in the same field.
        EXPECT_EQ(info.st_mode & 0777, mode);
    }
    ::umask(previousMask);
}

// A column that ALTER TABLE cannot add rebuilds the table. Its indexes are made again from their
// names and columns as the catalogue lists them, never by running SQL text kept in the file, and
// names with quotes stay names throughout.
TEST_F(TableDefFixture, RebuildMakesIndexesFromTheirNames)
{
    // Holds both kinds of quote: the single one would end an SQL string and the double one a
    // quoted identifier, wherever escaping is forgotten.
    const std::string name = "it's \"x\"";
    CDaoTableDef table(&db);
    table.Create(name);
    table.CreateField("[Field ID]", 3, 0, 0x1);
    table.Append();
    table.CreateField("[Na\"me]", 130, 255, 0x2);
    CDaoIndexInfo byName;
    byName.name = "By \"Name\"";
    byName.fields = {{"Na\"me", true}};
    byName.unique = true;
    table.CreateIndex(byName);

    // Yields index name, unique flag, column and descending flag for each indexed column. The
    // filter on key leaves out the row id that SQLite lists as an extra column of the index.
    const std::string indexes =
        "SELECT group_concat(l.name || ' ' || l.\"unique\" || ' ' || x.name || ' ' || x.\"desc\", "
        "'|') FROM pragma_index_list('it''s \"x\"') AS l, pragma_index_xinfo(l.name) AS x "
        "WHERE x.key";
    const std::string before = RawConnection(path).Text(indexes);
    // The stored name is the table name, a dot and the index name. Both flags are 1, for unique
    // and descending.
    EXPECT_EQ(before, "it's \"x\".By \"Name\" 1 Na\"me 1");

    // SQLite's ADD COLUMN refuses NOT NULL without a default other than null.
    table.CreateField("[Flag]", 3, 0, 0, true); // required: only a rebuild can add it
    EXPECT_EQ(RawConnection(path).Text(indexes), before);
    db.Execute("INSERT INTO [it's \"x\"] ([Na\"me], [Flag]) VALUES (?, 0)", {DbValue("a")});
    EXPECT_EQ(Count("SELECT count(*) FROM \"it's \"\"x\"\"\" WHERE \"Na\"\"me\" = 'a' AND \"Field ID\" = 1"), 1);
    EXPECT_EQ(CatchDao([&] {
                  // The capital A collides with the stored a, so the rebuilt index still ignores
                  // case as well.
                  db.Execute("INSERT INTO [it's \"x\"] ([Na\"me], [Flag]) VALUES (?, 0)", {DbValue("A")});
              }).GetErrorCode(),
              foundation::jet::kDuplicateValue)
        << "the rebuilt index is unique still";

    // What the layer never makes is refused, and the table stays as it was.
    struct Case {
        const char* sql;
        // Null where nothing takes the change back. Such a case must stay last, or the cases after
        // it would be refused on its account.
        const char* undo;
    } const cases[] = {
        {"CREATE INDEX \"it's \"\"x\"\".Some\" ON \"it's \"\"x\"\"\" (Flag) WHERE Flag > 0",
         "DROP INDEX \"it's \"\"x\"\".Some\""},
        {"CREATE INDEX \"Elsewhere\" ON \"it's \"\"x\"\"\" (Flag)", "DROP INDEX \"Elsewhere\""},
        {"CREATE INDEX \"it's \"\"x\"\".Expr\" ON \"it's \"\"x\"\"\" (Flag + 1)", "DROP INDEX \"it's \"\"x\"\".Expr\""},
        {"ALTER TABLE \"it's \"\"x\"\"\" ADD COLUMN Odd TEXT DEFAULT 'x'", nullptr},
    };
    for (const Case& c : cases) {
        // The raw connection puts in what the layer itself does not make: a partial index, an
        // index named without its table, one on an expression, and a column with a text default.
        ASSERT_EQ(RawConnection(path).Exec(c.sql), 0) << c.sql;
        // The required column forces a rebuild, which has to refuse the table as it now stands.
        EXPECT_EQ(CatchDao([&] { table.CreateField("[More]", 3, 0, 0, true); }).GetErrorCode(),
                  foundation::jet::kSyntaxError)
            << c.sql;
        EXPECT_EQ(Count("SELECT count(*) FROM pragma_table_info('it''s \"x\"') WHERE name = 'More'"), 0) << c.sql;
        // No half-built table may stay behind under a temporary name.
        EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name LIKE '%rebuild%'"), 0) << c.sql;
        // The one row is a, as the insert of A was refused above.
        EXPECT_EQ(Count("SELECT count(*) FROM \"it's \"\"x\"\"\""), 1) << c.sql;
        if (c.undo) {
            // Undone so that the next case meets only its own oddity.
            ASSERT_EQ(RawConnection(path).Exec(c.undo), 0) << c.undo;
        }
    }
}

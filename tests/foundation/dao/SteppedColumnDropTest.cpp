// A column of a long table is dropped in short writes: between them other writers get the file at
// once, what they write reaches the table that remains, a unique index holds throughout, and the
// end is the table one drop in one statement leaves. A drop cut short at any step is set right.

#include "DaoTestSupport.h"

#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoSchema.h"
#include "platform/SqliteConnection.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using daotest::RawConnection;
using daotest::TempDir;
using foundation::daoschema::ColumnDropStage;

namespace {

// The copy has to be long enough for the writes below to land on both sides of it: 30000 rows in
// steps of 1000 make thirty steps, so at the fifth one rowid 400 is copied and rowid 29500 is not.
// With fewer rows an update of rowid 29500 would match nothing and still answer SQLITE_OK.
constexpr int kRows = 30000;
constexpr int kStepRows = 1000;
const std::string kStepped = "Data Series:1";
const std::string kReference = "Data Series:2";

// The space and the colon in the table names make the quotes necessary. A quote inside a name is
// not doubled, so this serves only names without one.
std::string Quoted(const std::string& table)
{
    return "\"" + table + "\"";
}

// Members are destroyed in reverse order, so db goes before the directory that holds its file.
struct SteppedColumnDrop : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("BWVQPort.mdb");
    CDaoDatabase db;

    void SetUp() override
    {
        db.Create(path);
        SetUpTables();
        foundation::daoschema::SetColumnDropStepRows(kStepRows);
    }
    // The two tables as a series table of the program is, with the same rows.
    void SetUpTables()
    {
        // Runs again for each cut of the second test, when both tables have lost a column, so it
        // starts from a drop; SQLite drops a table's indexes with it, which frees the index name
        // too.
        for (const std::string& table : {kStepped, kReference}) {
            db.Connection()->Exec("DROP TABLE IF EXISTS " + Quoted(table));
            db.Connection()->Exec("CREATE TABLE " + Quoted(table) +
                                  " (\"Date\" DATETIME REAL, \"Close\" DOUBLE, \"SMA 20\" DOUBLE, \"Note\" VARCHAR(255) "
                                  "COLLATE NOCASE)");
            db.Connection()->Exec("CREATE UNIQUE INDEX " + Quoted(table + ".Date") + " ON " + Quoted(table) +
                                  " (\"Date\")");
            // Filled in order into an empty table, so rowid equals i, which the writes by rowid
            // rely on. Row 10 gets Date 45010, Close 110, SMA 20 100 and Note 'n10'; row 7 gets a
            // NULL Note.
            db.Connection()->Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(kRows) + ") INSERT INTO " + Quoted(table) +
                                  " SELECT 45000 + i, 100 + i % 17, 90 + i % 13, CASE WHEN i % 5 = 0 THEN 'n' || i END "
                                  "FROM n");
        }
    }
    void TearDown() override
    {
        // Both settings are made without naming a database and so outlive the fixture. The hooks
        // capture locals of a test body by reference and must not stay set after it, also when the
        // test ended early.
        foundation::daoschema::SetColumnDropStepHook(nullptr);
        foundation::daoschema::SetColumnDropStepRows(0);
    }

    // Every row with its rowid, as text.
    std::string Rows(const std::string& table)
    {
        std::string rows;
        auto statement = db.Connection()->Prepare("SELECT rowid, * FROM " + Quoted(table) + " ORDER BY rowid");
        while (statement->Step()) {
            // NULL is spelled out so that a Note lost in the copy differs from an empty one.
            for (int c = 0; c < statement->ColumnCount(); ++c)
                rows += std::string(statement->ColumnType(c) == SQLITE_NULL ? "null" : statement->ColumnText(c)) + "|";
            rows += "\n";
        }
        return rows;
    }
    // The columns with their types, and the indexes (named without their table) with their columns.
    std::string Shape(const std::string& table)
    {
        std::string shape;
        auto columns = db.Connection()->Prepare("SELECT name, type FROM pragma_table_info('" + table + "')");
        while (columns->Step())
            shape += std::string(columns->ColumnText(0)) + " " + std::string(columns->ColumnText(1)) + ", ";
        // Cutting the table's name and the dot off lets the two tables compare equal: "Data
        // Series:1" has 13 characters, so "Data Series:1.Date" is read from character 15 and
        // leaves "Date".
        auto indexes = db.Connection()->Prepare(
            "SELECT substr(l.name, length(?) + 2), l.\"unique\", i.name FROM pragma_index_list(?) AS l, "
            "pragma_index_info(l.name) AS i");
        indexes->BindText(1, table);
        indexes->BindText(2, table);
        while (indexes->Step())
            shape += "index " + std::string(indexes->ColumnText(0)) + (indexes->ColumnInt64(1) ? " unique " : " ") +
                     std::string(indexes->ColumnText(2)) + "; ";
        auto collations = db.Connection()->Prepare("SELECT sql FROM sqlite_master WHERE name = ?");
        collations->BindText(1, table);
        if (collations->Step())
            shape += std::string(collations->ColumnText(0)).find("\"Note\" VARCHAR(255) COLLATE NOCASE") !=
                             std::string::npos
                         ? "note nocase"
                         : "note without nocase";
        return shape;
    }
    // Counts the schema entries the stepped drop keeps in the file while it is under way: above
    // zero after a cut, zero once the drop is finished or undone.
    long long Parts()
    {
        return db.Connection()->QueryInt64("SELECT count(*) FROM sqlite_master WHERE name LIKE '%column drop%'");
    }
    // The transaction around the drop is what makes it a single statement, although the step size
    // set in SetUp still applies.
    void DropInOneStatement(const std::string& table, const std::string& column)
    {
        db.BeginTrans("reference");
        CDaoTableDef reference(&db);
        reference.Open(table);
        reference.DeleteField(column);
        db.CommitTrans("reference");
    }
};

// Another program's writes, each made at the n-th time the drop reaches a stage; rowids below
// kStepRows * n are copied by then, those far above are not.
struct Write {
    ColumnDropStage stage;
    // Counted from 1 and for each stage apart: Copied with 3 is the third time that stage is
    // reached, whatever other stages came before.
    int time;
    std::string sql; // "%T" stands for the table
    int result;      // what SQLite answers
};

// Searches from the start after each replacement, so it ends only because a quoted table name
// never contains "%T" itself.
std::string ForTable(std::string sql, const std::string& table)
{
    for (auto at = sql.find("%T"); at != std::string::npos; at = sql.find("%T"))
        sql.replace(at, 2, Quoted(table));
    return sql;
}

} // namespace

TEST_F(SteppedColumnDrop, EndsAsOneDropWouldWithEveryWriteMadeBetweenItsStepsAndTheFileFreeBetweenThem)
{
    // The refused writes clash across the border of the copy. At the fifth step rowid 400 is
    // copied and asks for the date of row 28000, which is not; rowid 29000 asks for 45500, held by
    // the copied row 500. The range 6990 to 7010 straddles the border at 7000. After the swap the
    // insert names its column, since the stepped table has three columns by then and the reference
    // still four.
    const std::vector<Write> writes = {
        {ColumnDropStage::Prepared, 1, "UPDATE %T SET \"Close\" = -1 WHERE rowid = 25000", SQLITE_OK},
        {ColumnDropStage::Copied, 2, "UPDATE %T SET \"Close\" = -2 WHERE rowid = 100", SQLITE_OK},
        {ColumnDropStage::Copied, 2, "UPDATE %T SET \"Close\" = -3, \"SMA 20\" = 9 WHERE rowid = 26000", SQLITE_OK},
        {ColumnDropStage::Copied, 3, "DELETE FROM %T WHERE rowid = 200", SQLITE_OK},
        {ColumnDropStage::Copied, 3, "DELETE FROM %T WHERE rowid = 27000", SQLITE_OK},
        {ColumnDropStage::Copied, 4, "INSERT INTO %T VALUES (99999, 5, 6, 'late')", SQLITE_OK},
        {ColumnDropStage::Copied, 4, "INSERT INTO %T (\"Date\", \"Close\") VALUES (45300, 1)", SQLITE_CONSTRAINT},
        {ColumnDropStage::Copied, 5, "UPDATE %T SET \"Date\" = 45000 + 28000 WHERE rowid = 400", SQLITE_CONSTRAINT},
        {ColumnDropStage::Copied, 5, "UPDATE %T SET \"Date\" = 45000 + 500 WHERE rowid = 29000", SQLITE_CONSTRAINT},
        {ColumnDropStage::Copied, 5, "UPDATE %T SET \"Date\" = 0.5 WHERE rowid = 29500", SQLITE_OK},
        {ColumnDropStage::Copied, 6, "UPDATE %T SET \"SMA 20\" = 1 WHERE rowid = 600", SQLITE_OK},
        {ColumnDropStage::Copied, 7, "UPDATE %T SET \"Note\" = 'N' WHERE rowid BETWEEN 6990 AND 7010", SQLITE_OK},
        {ColumnDropStage::Swapped, 1, "UPDATE %T SET \"Close\" = -4 WHERE rowid = 700", SQLITE_OK},
        {ColumnDropStage::Cleared, 2, "INSERT INTO %T (\"Date\") VALUES (45700)", SQLITE_CONSTRAINT},
    };
    RawConnection other(path); // waits for no lock: a write the drop kept out fails at once
    std::map<ColumnDropStage, int> reached;
    std::vector<std::string> answered;
    foundation::daoschema::SetColumnDropStepHook([&](ColumnDropStage stage) {
        ++reached[stage];
        for (const Write& write : writes)
            if (write.stage == stage && write.time == reached[stage]) {
                // Extended result codes carry the primary one in the low byte:
                // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. A
                // lock still held by the drop would show here as SQLITE_BUSY.
                const int stepped = other.Exec(ForTable(write.sql, kStepped)) & 0xff;
                const int reference = other.Exec(ForTable(write.sql, kReference)) & 0xff;
                EXPECT_EQ(stepped, write.result) << write.sql;
                EXPECT_EQ(reference, write.result) << write.sql << " (the table that keeps its index)";
                answered.push_back(write.sql);
            }
    });
    CDaoTableDef table(&db);
    table.Open(kStepped);
    table.DeleteField("SMA 20");
    foundation::daoschema::SetColumnDropStepHook(nullptr);

    // A write whose stage or time never came would check nothing in the hook, so the count is what
    // notices it.
    EXPECT_EQ(answered.size(), writes.size()) << "every write was made between two steps of the drop";
    EXPECT_GE(reached[ColumnDropStage::Copied], kRows / kStepRows);
    EXPECT_GE(reached[ColumnDropStage::Cleared], kRows / kStepRows);
    // Dropped only now, so the reference took every write with its index and all four columns in
    // place.
    DropInOneStatement(kReference, "SMA 20");
    EXPECT_EQ(Shape(kStepped), Shape(kReference));
    EXPECT_EQ(Shape(kStepped).find("SMA"), std::string::npos);
    // Equal shapes alone would also pass if both tables had lost the index.
    EXPECT_NE(Shape(kStepped).find("index Date unique Date"), std::string::npos);
    EXPECT_EQ(Rows(kStepped), Rows(kReference));
    EXPECT_EQ(Parts(), 0) << "nothing of the steps is left in the file";
}

TEST_F(SteppedColumnDrop, ADropCutShortAtAnyStepIsSetRightAndTheColumnGoes)
{
    struct Cut {
        ColumnDropStage stage;
        int time;
        bool columnGone; // the names had changed when it was cut
    };
    // The third cut is at 30000 / 1000 + 1 = 31, past the thirty steps the rows fill but before
    // the names change.
    for (const Cut cut : {Cut{ColumnDropStage::Prepared, 1, false}, Cut{ColumnDropStage::Copied, 3, false},
                          Cut{ColumnDropStage::Copied, kRows / kStepRows + 1, false},
                          Cut{ColumnDropStage::Swapped, 1, true}, Cut{ColumnDropStage::Cleared, 4, true}}) {
        SCOPED_TRACE(static_cast<int>(cut.stage) * 1000 + cut.time);
        SetUpTables();
        const std::string before = Rows(kStepped);
        int reached = 0;
        foundation::daoschema::SetColumnDropStepHook([&](ColumnDropStage stage) {
            // The stage is compared first, so only arrivals at the stage of the cut are counted.
            if (stage == cut.stage && ++reached == cut.time)
                throw std::runtime_error("the program ended here");
        });
        CDaoTableDef table(&db);
        table.Open(kStepped);
        EXPECT_ANY_THROW(table.DeleteField("SMA 20"));
        foundation::daoschema::SetColumnDropStepHook(nullptr);
        // Shows that the cut really left something half done for the repair to work on.
        EXPECT_GT(Parts(), 0);
        if (!cut.columnGone)
            EXPECT_EQ(Rows(kStepped), before) << "the table is whole until the names change";

        // The next open of the file sets it right; the column goes at the next drop if it is left.
        foundation::daoschema::FinishInterruptedColumnDrops(*db.Connection());
        EXPECT_EQ(Parts(), 0);
        // Before the names change the repair gives the whole table back with its column; after
        // that it completes the drop, and no second DeleteField is needed.
        if (!cut.columnGone) {
            EXPECT_NE(Shape(kStepped).find("index Date unique Date"), std::string::npos) << "the index is back";
            EXPECT_EQ(Rows(kStepped), before);
            // Uses the same table object whose first drop threw; with the hook gone this one runs
            // to its end.
            table.DeleteField("SMA 20");
        }
        DropInOneStatement(kReference, "SMA 20");
        EXPECT_EQ(Shape(kStepped), Shape(kReference));
        EXPECT_EQ(Rows(kStepped), Rows(kReference));
        EXPECT_EQ(Parts(), 0);
    }
}

TEST_F(SteppedColumnDrop, WhatTheStepsCannotRebuildIsDroppedInOneStatementWithItsErrors)
{
    // Inside a write scope the drop is one statement of it (given back with it).
    CDaoTableDef table(&db);
    table.Open(kStepped);
    int steps = 0;
    foundation::daoschema::SetColumnDropStepHook([&](ColumnDropStage) { ++steps; });
    {
        // Finish(true) is never called, so leaving the block rolls the drop back and Note is there
        // again below.
        CDaoSavepoint outer(db, "outer");
        table.DeleteField("Note");
    }
    EXPECT_EQ(steps, 0);
    EXPECT_NE(Shape(kStepped).find("Note"), std::string::npos);

    // An indexed column and a missing one keep the errors one statement gives.
    CDaoTableDef reference(&db);
    reference.Open(kReference);
    for (const std::string column : {"Date", "Nope"}) {
        long inOne = 0;
        {
            CDaoSavepoint outer(db, "outer");
            // The scope forces the one-statement way on the reference table; its error code is the
            // measure for the drop of the other table outside any scope.
            inOne = daotest::CatchDao([&] { reference.DeleteField(column); }).GetErrorCode();
        }
        // Without this, two drops that both reported 0 would count as agreeing.
        EXPECT_NE(inOne, 0);
        EXPECT_EQ(daotest::CatchDao([&] { table.DeleteField(column); }).GetErrorCode(), inOne) << column;
    }
    // The hook was never called, so both columns were refused before the first step.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Parts(), 0);
}

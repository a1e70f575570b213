// The writes of the information pane's notes, of saved chart and spreadsheet views and of the
// portfolio's top group: what each stores, what it refuses, and that none raises a change notice.

#include "UDBGroupsTestFixture.h"

#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "support/PortfolioBuilder.h"

#include <string>
#include <vector>

namespace {

using groupstest::DateTime;
using groupstest::DbValue;

// One second in the unit of DateTime values, which count days. A day has 86400 seconds.
constexpr double kSecond = 1.0 / 86400.0;

// Shared base of the tests below. It reads stored rows back as text, makes a table refuse inserts
// on demand and checks after each test that no notice was raised.
class NotesViewsWrites : public groupstest::PortfolioFixture {
protected:
    // The checks run after every test, so a test whose preparation raises notices has to clear
    // them itself. EXPECT does not leave the function, so the base class is torn down even when a
    // check fails.
    void TearDown() override
    {
        EXPECT_TRUE(m_services.seriesNotices.empty()) << "these writes announce nothing themselves";
        EXPECT_TRUE(m_services.fieldNotices.empty());
        PortfolioFixture::TearDown();
    }
    std::string Text(const std::string& sql, const std::vector<DbValue>& params)
    {
        CDaoRecordset set(&m_db);
        const auto where = sql.find(" WHERE ");
        set.m_filter = sql.substr(where + 7);
        set.m_filterParams = params;
        set.Open(kDaoReadOnly | kDaoForwardOnly, sql.substr(0, where));
        return set.IsEOF() ? std::string("<none>") : set.GetFieldVariantByIndex(0).AsText();
    }
    // Every column of the rows, in the order asked for, as text joined by '|', one entry a row.
    std::vector<std::string> Rows(const std::string& select, const std::string& where,
                                  const std::vector<DbValue>& params, int columns)
    {
        CDaoRecordset set(&m_db);
        set.m_filter = where;
        set.m_filterParams = params;
        // Rows come back by their [Order] column, so the results can be compared as whole lists. A
        // table without that column cannot be read with this helper.
        set.m_sort = "[Order]";
        set.Open(kDaoReadOnly | kDaoForwardOnly, select);
        std::vector<std::string> rows;
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
            std::string row;
            // The count of columns must match the select list, since the fields are fetched by
            // position. The bar is put before every value but the first, as in "0|65536|700".
            for (int i = 0; i < columns; ++i)
                row += (i ? "|" : "") + set.GetFieldVariantByIndex(i).AsText();
            rows.push_back(row);
        }
        return rows;
    }
    // A subgroup of the top group, without the notice of its adding.
    long AddGroup(const std::string& name)
    {
        // The smallest group id is taken as the top group, which holds as long as no test has
        // replaced that group before calling this.
        const long id = testsupport::PortfolioBuilder(m_db).AddGroup(
            name, ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]"));
        // This empties the whole list, not just the entry for the new group, so anything recorded
        // earlier in the test is gone as well.
        m_services.seriesNotices.clear();
        return id;
    }
    // Reading also clears, so each call covers the time since the one before. Asking twice in a
    // row gives false the second time.
    bool Reported()
    {
        const bool any = !m_services.Messages().empty();
        m_services.ClearMessages();
        return any;
    }
    // The trigger makes SQLite abort each insert into the table, while updates and deletes still
    // work. Its name is fixed, so StopRefusing has to be called before a second table can refuse.
    void Refuse(const std::string& table)
    {
        m_db.Connection()->Exec("CREATE TRIGGER refuse BEFORE INSERT ON [" + table +
                                "] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // Dropping a trigger that does not exist is an error in SQLite, so this goes with an earlier
    // Refuse.
    void StopRefusing() { m_db.Connection()->Exec("DROP TRIGGER refuse"); }
};

// ---- notes ----

TEST_F(NotesViewsWrites, ANewNoteMovesOnPastTakenSecondsOfItsOwnerOnly)
{
    const long s = AddSeries("NTA");
    const long other = AddSeries("NTB");
    const long group = AddGroup("Tech");
    const DateTime at(2008, 3, 1, 10, 0, 0);

    // AddNote gives back the stored note, or nothing if none was added. With the second still
    // free, the time asked for is kept.
    const auto first = m_db.AddNote(s, 0, at);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->created.Value(), at.Value());
    EXPECT_EQ(first->flags, 0);
    EXPECT_TRUE(first->text.empty());
    // The same series and second again: 10:00:00 is taken, so this note is expected at 10:00:01 in
    // a row of its own.
    const auto second = m_db.AddNote(s, 0, at);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->created.Value(), at.Value() + kSecond, 1e-9) << "the taken second moves the note on";
    EXPECT_NE(second->rowId, first->rowId);
    // Both a series and a group are passed here. The series wins and the stored group id is 0,
    // which the loop further down checks.
    const auto ofOther = m_db.AddNote(other, group, at);
    ASSERT_TRUE(ofOther);
    EXPECT_EQ(ofOther->created.Value(), at.Value()) << "another series' note of that second does not clash";
    // Series id 0 makes it a note of the group. It keeps 10:00:00 although two series have notes
    // of that second, as owners are looked at separately.
    const auto ofGroup = m_db.AddNote(0, group, at);
    ASSERT_TRUE(ofGroup);
    EXPECT_EQ(ofGroup->created.Value(), at.Value());

    // Each answer names its own row; a series' note carries no group.
    struct Stored {
        std::int64_t rowId;
        long dataId;
        long groupId;
    };
    // Looking rows up by the returned row id proves that each answer points to its own note.
    // _rowid_ is the key SQLite gives to ordinary tables.
    for (const Stored& n : {Stored{first->rowId, s, 0}, Stored{second->rowId, s, 0}, Stored{ofOther->rowId, other, 0},
                            Stored{ofGroup->rowId, 0, group}}) {
        EXPECT_EQ(ScalarLong("SELECT [Data ID] FROM [Notes] WHERE _rowid_ = ?", {DbValue(n.rowId)}), n.dataId);
        EXPECT_EQ(ScalarLong("SELECT [Group ID] FROM [Notes] WHERE _rowid_ = ?", {DbValue(n.rowId)}), n.groupId);
    }
    EXPECT_FALSE(Reported()) << "a clash is no failure";
}

TEST_F(NotesViewsWrites, ANoteGivesUpAfterAMinuteOfTakenSecondsAndAFailureIsReported)
{
    const long s = AddSeries("NTC");
    const DateTime at(2008, 3, 1, 10, 0, 0);
    // The loop fills the 60 seconds from 10:00:00 to 10:00:59, one note each, so a note asked for
    // at 10:00:00 finds every second of that minute taken.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(m_db.AddNote(s, 0, DateTime(at.Value() + i * kSecond)));
    EXPECT_FALSE(m_db.AddNote(s, 0, at));
    EXPECT_EQ(CountById("Notes", "Data ID", s), 60);
    // Running out of seconds gives an empty answer but no message. Only the failing insert further
    // down is reported.
    EXPECT_FALSE(Reported());
    EXPECT_TRUE(m_db.AddNote(s, 0, DateTime(at.Value() + 61 * kSecond))) << "a free second still takes a note";

    Refuse("Notes");
    // No note exists in 2009, so a taken second cannot be the cause here. The empty answer comes
    // from the refused insert.
    EXPECT_FALSE(m_db.AddNote(s, 0, DateTime(2009, 1, 1)));
    EXPECT_TRUE(Reported());
    StopRefusing();
    EXPECT_EQ(CountById("Notes", "Data ID", s), 61);
}

TEST_F(NotesViewsWrites, ANoteIsWrittenAndDeletedOnlyWhileItIsTheNoteThatWasShown)
{
    const long s = AddSeries("NTD");
    const long other = AddSeries("NTE");
    const long group = AddGroup("Tech");
    const DateTime at(2008, 3, 1, 10, 0, 0);
    const auto note = m_db.AddNote(s, 0, at);
    const auto groupNote = m_db.AddNote(0, group, at);
    ASSERT_TRUE(note && groupNote);
    // A key holds the owner, the row and the time of creation. All of them have to fit the stored
    // row before the note is written or deleted.
    const database::NoteKey key{.dataId = s, .groupId = 0, .rowId = note->rowId, .created = at};

    struct Case {
        const char* what;
        database::NoteKey key;
    };
    // Each entry spoils the key in one respect. The third has a row that exists and the right
    // second, but the row belongs to the group, so the row id alone must not be enough.
    const std::vector<Case> gone = {
        {"another row", {s, 0, note->rowId + 100, at}},
        {"another series", {other, 0, note->rowId, at}},
        {"the group's row asked as the series'", {s, 0, groupNote->rowId, at}},
        {"another second", {s, 0, note->rowId, DateTime(at.Value() + kSecond)}},
        {"a group's note under another group", {0, group + 1, groupNote->rowId, at}},
    };
    // Both calls run for every bad key. A delete that went through would show in the count after
    // the loop, a write in the text that must still be empty.
    for (const Case& c : gone) {
        EXPECT_FALSE(m_db.StoreNoteText(c.key, "x")) << c.what;
        EXPECT_FALSE(m_db.DeleteNote(c.key)) << c.what;
    }
    EXPECT_EQ(CountById("Notes", "Data ID", s), 1);
    EXPECT_EQ(Text("SELECT [Text] FROM [Notes] WHERE _rowid_ = ?", {DbValue(note->rowId)}), "");

    // The quotes, the semicolon and the line break must come back unchanged, which shows that the
    // text is stored as a value and not read as part of the statement.
    const std::string text = "quote \" and '; DROP TABLE [Notes]\nsecond line";
    EXPECT_TRUE(m_db.StoreNoteText(key, text));
    EXPECT_EQ(Text("SELECT [Text] FROM [Notes] WHERE _rowid_ = ?", {DbValue(note->rowId)}), text);
    // Within half a second is the same second.
    EXPECT_TRUE(m_db.StoreNoteText({0, group, groupNote->rowId, DateTime(at.Value() + 0.4 * kSecond)}, "group"));
    // The key was 0.4 seconds off and still matched, whereas the key one full second off in the
    // list above did not.
    EXPECT_EQ(Text("SELECT [Text] FROM [Notes] WHERE _rowid_ = ?", {DbValue(groupNote->rowId)}), "group");

    EXPECT_TRUE(m_db.DeleteNote(key));
    EXPECT_EQ(CountById("Notes", "Data ID", s), 0);
    // The second delete finds no row and answers false, and writing to the deleted note does the
    // same. Neither counts as a failure worth a message.
    EXPECT_FALSE(m_db.DeleteNote(key)) << "a deleted note is gone";
    EXPECT_FALSE(m_db.StoreNoteText(key, "again"));
    EXPECT_FALSE(Reported());
}

TEST_F(NotesViewsWrites, DeletingAKeptNoteEmptiesItAndMarksItDeleted)
{
    const long s = AddSeries("NTF");
    const DateTime at(2008, 3, 1, 10, 0, 0);
    const auto note = m_db.AddNote(s, 0, at);
    ASSERT_TRUE(note);
    const database::NoteKey key{s, 0, note->rowId, at};
    ASSERT_TRUE(m_db.StoreNoteText(key, "kept"));
    // The flag is set directly in the table, as AddNote creates notes with flags 0.
    m_db.Execute("UPDATE [Notes] SET [Flags] = ? WHERE _rowid_ = ?",
                 {DbValue(static_cast<long>(CUDBNotesSet::kFlagKeepOnDelete)), DbValue(note->rowId)});

    // The answer is true although the row stays: for the caller the note is deleted. The keep flag
    // remains and the deleted flag is added to it, so both bits are expected.
    EXPECT_TRUE(m_db.DeleteNote(key));
    EXPECT_EQ(CountById("Notes", "Data ID", s), 1);
    EXPECT_EQ(ScalarLong("SELECT [Flags] FROM [Notes] WHERE _rowid_ = ?", {DbValue(note->rowId)}),
              CUDBNotesSet::kFlagKeepOnDelete | CUDBNotesSet::kFlagDeleted);
    EXPECT_EQ(Text("SELECT [Text] FROM [Notes] WHERE _rowid_ = ?", {DbValue(note->rowId)}), "");
}

// ---- the top group ----

TEST_F(NotesViewsWrites, TheTopGroupIsReadAndAddedOnlyWhenThePortfolioHasNone)
{
    // A top group is a row whose parent id is 0. The portfolio made by the fixture must start with
    // exactly one, or the counts below would mean nothing.
    const long tops = Count("Groups & Portfolios", "[Parent ID] = 0");
    ASSERT_EQ(tops, 1);
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Name] = 'Holdings' WHERE [Parent ID] = 0");
    // The name passed in is used just when a group has to be added. Here one exists, so its stored
    // name comes back and the argument is ignored.
    EXPECT_EQ(m_db.TopGroupNameAddingMissing("My Portfolio"), std::optional<std::string>("Holdings"));
    EXPECT_EQ(Count("Groups & Portfolios", "[Parent ID] = 0"), 1) << "an existing top group is only read";

    m_db.Execute("DELETE FROM [Groups & Portfolios] WHERE [Parent ID] = 0");
    EXPECT_EQ(m_db.TopGroupNameAddingMissing("My Portfolio"), std::optional<std::string>("My Portfolio"));
    EXPECT_EQ(Count("Groups & Portfolios", "[Parent ID] = 0 AND [Name] = 'My Portfolio'"), 1);
    // The group added a moment ago is now found, so "Other" is ignored in turn and no second top
    // group appears.
    EXPECT_EQ(m_db.TopGroupNameAddingMissing("Other"), std::optional<std::string>("My Portfolio"));
    EXPECT_EQ(Count("Groups & Portfolios", "[Parent ID] = 0"), 1) << "added once";
    EXPECT_FALSE(Reported());

    // The group has to be removed again, because with one present nothing would be inserted and
    // the refusing trigger would have no effect.
    m_db.Execute("DELETE FROM [Groups & Portfolios] WHERE [Parent ID] = 0");
    Refuse("Groups & Portfolios");
    // A failed insert gives no name at all rather than the name asked for, so a caller can tell
    // that no top group exists.
    EXPECT_EQ(m_db.TopGroupNameAddingMissing("My Portfolio"), std::nullopt);
    EXPECT_TRUE(Reported());
    StopRefusing();
    EXPECT_EQ(Count("Groups & Portfolios", "[Parent ID] = 0"), 0);
}

// ---- saved views ----

class SavedViews : public NotesViewsWrites {
protected:
    // The base class must be set up first, since adding the series and fields needs the open
    // database. Fields 11 and 12 are used by the standard view, 13 by the changed one.
    void SetUp() override
    {
        NotesViewsWrites::SetUp();
        m_series = AddSeries("VWA");
        portfoliorows::AddFieldsWithIds(m_db, {11, 12, 13});
    }
    // Nearly every setting has a value of its own, so two columns swapped while saving would show
    // up. The second field names just its id, which lets the tests see the defaults.
    database::DataViewSave View(const std::string& name, short source, short restoreOrder) const
    {
        return {.dataId = m_series,
                .name = name,
                .source = source,
                .loadSize = 500,
                .loadUnits = 2,
                .displaySize = 120,
                .displayUnits = 3,
                .sheetLeftColumn = 4,
                .sheetSortInfo = 5,
                .restoreOrder = restoreOrder,
                .placement = {.showCommand = 1,
                              .minimizedX = 7,
                              .minimizedY = 8,
                              .left = 10,
                              .top = 20,
                              .right = 300,
                              .bottom = 400},
                .fields = {{.fieldId = 11,
                            .flags = 0x21,
                            .indexOffset = 1,
                            .changeOffset = 2,
                            .smoothingSize = 3,
                            .chartColor = 0xFF,
                            .chartColor2 = 0xFF00,
                            .sheetColumnWidth = 80},
                           {.fieldId = 12}},
                .subcharts = {{.flags = 0x10000, .height = 700}, {.flags = 1, .height = 300}}};
    }
    // A column name cannot be bound as a parameter, so it is put into the statement as text. The
    // id is bound.
    long ViewLong(const std::string& column, long id)
    {
        return ScalarLong("SELECT [" + column + "] FROM [Data Views] WHERE [Data View ID] = ?", {DbValue(id)});
    }
    // The 9 at the end has to match the number of columns selected. A column added to the list
    // needs the count raised with it.
    std::vector<std::string> FieldRows(long id)
    {
        return Rows("SELECT [Order], [Field ID], [Flags], [Index Offset], [Change Offset], [Smoothing Size], "
                    "[Chart Color], [Chart Color 2], [Sheet Column Width] FROM [Data View Fields]",
                    "[Data View ID] = ?", {DbValue(id)}, 9);
    }
    std::vector<std::string> SubchartRows(long id)
    {
        return Rows("SELECT [Order], [Flags], [Height] FROM [Data View Subcharts]", "[Data View ID] = ?",
                    {DbValue(id)}, 3);
    }
    long m_series = 0;
};

TEST_F(SavedViews, ANewChartViewStoresItsSettingsFieldsAndSubcharts)
{
    const long id = m_db.SaveDataView(View("Daily", CUDBDataViewsSet::kSourceChart, 2));
    // Ids of stored views are above 0. A save that fails answers 0, so this check has to pass
    // before the id is used.
    ASSERT_GT(id, 0);
    EXPECT_EQ(Text("SELECT [Name] FROM [Data Views] WHERE [Data View ID] = ?", {DbValue(id)}), "Daily");
    struct Column {
        const char* name;
        long value;
    };
    for (const Column& c : {Column{"Data ID", m_series}, Column{"Source", 1}, Column{"Data Load Size", 500},
                            Column{"Data Load Units", 2}, Column{"Chart Display Size", 120},
                            Column{"Chart Display Units", 3}, Column{"Sheet Left Column", 4},
                            Column{"Sheet Sort Info", 5}, Column{"Restore Order", 2}, Column{"Restore State", 1},
                            Column{"Restore Minimized X", 7}, Column{"Restore Minimized Y", 8},
                            Column{"Restore Position Left", 10}, Column{"Restore Position Top", 20},
                            Column{"Restore Position Right", 300}, Column{"Restore Position Bottom", 400}})
        EXPECT_EQ(ViewLong(c.name, id), c.value) << c.name;
    // The values are the decimal forms of those in View: 0x21 is 33, 0xFF is 255 and 0xFF00 is
    // 65280. The first number is the position in the list, and the -1 is the default column width
    // of a field that sets none.
    EXPECT_EQ(FieldRows(id), (std::vector<std::string>{"0|11|33|1|2|3|255|65280|80", "1|12|0|0|0|0|0|0|-1"}));
    EXPECT_EQ(SubchartRows(id), (std::vector<std::string>{"0|65536|700", "1|1|300"}));
    EXPECT_FALSE(Reported());
}

TEST_F(SavedViews, ARowOfTheNameIsWrittenOverUnlessBothAreReopenedAtStart)
{
    struct Case {
        const char* what;
        short storedOrder;
        short savedOrder;
        bool added;
    };
    // A restore order other than 0 means the view is reopened at start. With 2 stored and 3 saved,
    // both windows must survive, so a second row is added. In the other three cases the stored row
    // is reused.
    const std::vector<Case> cases = {
        {"neither reopened", 0, 0, false},
        {"the view reopened, the row not", 0, 3, false},
        {"the row reopened, the view not", 2, 0, false},
        {"both reopened", 2, 3, true},
    };
    for (const Case& c : cases) {
        // Each case must begin without views, otherwise a row left by the case before could be the
        // one written over.
        m_db.Execute("DELETE FROM [Data Views]");
        const long stored = m_db.SaveDataView(View("Weekly", CUDBDataViewsSet::kSourceChart, c.storedOrder));
        ASSERT_GT(stored, 0) << c.what;
        database::DataViewSave again = View("Weekly", CUDBDataViewsSet::kSourceChart, c.savedOrder);
        // All parts differ from the first save: settings, placement, fields and subcharts. Two
        // fields shrink to one, so an old row left behind would show as an extra entry.
        again.loadSize = 900;
        again.placement.left = 55;
        again.fields = {{.fieldId = 13}};
        again.subcharts = {{.flags = 0, .height = 1000}};
        const long saved = m_db.SaveDataView(again);
        ASSERT_GT(saved, 0) << c.what;
        // The id tells the two outcomes apart: the same id means the row was written over, a new
        // one means a row was added.
        EXPECT_EQ(saved != stored, c.added) << c.what;
        EXPECT_EQ(Count("Data Views"), c.added ? 2 : 1) << c.what;
        EXPECT_EQ(ViewLong("Data Load Size", saved), 900) << c.what;
        EXPECT_EQ(ViewLong("Restore Order", saved), c.savedOrder) << c.what;
        // Without a restore order no placement is kept.
        EXPECT_EQ(ViewLong("Restore Position Left", saved), c.savedOrder ? 55 : 0) << c.what;
        EXPECT_EQ(ViewLong("Restore Minimized X", saved), c.savedOrder ? 7 : 0) << c.what;
        EXPECT_EQ(FieldRows(saved), (std::vector<std::string>{"0|13|0|0|0|0|0|0|-1"})) << c.what;
        EXPECT_EQ(SubchartRows(saved), (std::vector<std::string>{"0|0|1000"})) << c.what;
        // When a row was added, the earlier view must be untouched, with its load size of 500 and
        // its two fields.
        if (c.added) {
            EXPECT_EQ(ViewLong("Data Load Size", stored), 500) << "the other row stays as it was";
            EXPECT_EQ(FieldRows(stored).size(), 2u);
        }
    }
    EXPECT_FALSE(Reported());
}

TEST_F(SavedViews, ASpreadsheetKeepsItsSubchartRowsAndOtherSourcesOrSeriesAreOtherViews)
{
    const long sheet = m_db.SaveDataView(View("Mine", CUDBDataViewsSet::kSourceSpreadsheet, 0));
    ASSERT_GT(sheet, 0);
    EXPECT_TRUE(SubchartRows(sheet).empty()) << "a spreadsheet stores no subcharts";
    // The row is inserted by hand because saving a spreadsheet stores none. It stands for subchart
    // rows that already exist under the view's id.
    Insert("Data View Subcharts", {{"Data View ID", DbValue(sheet)}, {"Order", DbValue(0L)}, {"Flags", DbValue(0L)},
                                   {"Height", DbValue(5L)}});
    database::DataViewSave again = View("Mine", CUDBDataViewsSet::kSourceSpreadsheet, 0);
    // One of the two fields is dropped, so the second save shows that field rows are replaced
    // while subchart rows are left alone.
    again.fields.pop_back();
    // The view passed in still lists two subcharts. They are ignored for a spreadsheet, and the
    // row with height 5 stays as it was.
    EXPECT_EQ(m_db.SaveDataView(again), sheet);
    EXPECT_EQ(SubchartRows(sheet), (std::vector<std::string>{"0|0|5"}));
    EXPECT_EQ(FieldRows(sheet).size(), 1u);

    // Same series and name, but another source, so this is a new view. The next one has the same
    // name and source but another series and is new as well.
    const long chart = m_db.SaveDataView(View("Mine", CUDBDataViewsSet::kSourceChart, 0));
    database::DataViewSave ofOther = View("Mine", CUDBDataViewsSet::kSourceSpreadsheet, 0);
    ofOther.dataId = AddSeries("VWB");
    const long other = m_db.SaveDataView(ofOther);
    // Ids are expected to grow with each view added, which also proves that neither save reused an
    // earlier row.
    EXPECT_GT(chart, sheet);
    EXPECT_GT(other, chart);
    EXPECT_EQ(Count("Data Views"), 3);
    EXPECT_EQ(FieldRows(sheet).size(), 1u) << "the other views leave the spreadsheet's rows alone";
}

TEST_F(SavedViews, AFailingRowGivesTheWholeSaveBack)
{
    const long id = m_db.SaveDataView(View("Daily", CUDBDataViewsSet::kSourceChart, 0));
    ASSERT_GT(id, 0);
    // The two tables are refused in turn, so the save breaks off at different points. The result
    // must be the same each time: the old view complete.
    for (const char* table : {"Data View Fields", "Data View Subcharts"}) {
        database::DataViewSave again = View("Daily", CUDBDataViewsSet::kSourceChart, 0);
        again.loadSize = 900;
        again.fields = {{.fieldId = 13}};
        Refuse(table);
        EXPECT_EQ(m_db.SaveDataView(again), 0) << table;
        EXPECT_TRUE(Reported()) << table;
        StopRefusing();
        // The load size would be 900 if the view's own row had been kept after the failure. Seeing
        // 500 together with two fields and two subcharts shows that all of it was undone as one.
        EXPECT_EQ(ViewLong("Data Load Size", id), 500) << table;
        EXPECT_EQ(FieldRows(id).size(), 2u) << table;
        EXPECT_EQ(SubchartRows(id).size(), 2u) << table;
    }
    // A new view whose subcharts fail leaves no row behind.
    Refuse("Data View Subcharts");
    // No view named Weekly exists yet, so this takes the path that adds a row. The counts below
    // are those of Daily alone, one view with two fields.
    EXPECT_EQ(m_db.SaveDataView(View("Weekly", CUDBDataViewsSet::kSourceChart, 0)), 0);
    EXPECT_TRUE(Reported());
    StopRefusing();
    EXPECT_EQ(Count("Data Views"), 1);
    EXPECT_EQ(Count("Data View Fields"), 2);
}

TEST_F(SavedViews, NoViewIsWrittenForASeriesThatIsGone)
{
    // A view is saved first, so the count of 0 after the deletion shows that the series took its
    // views with it.
    ASSERT_GT(m_db.SaveDataView(View("Daily", CUDBDataViewsSet::kSourceChart, 0)), 0);
    ASSERT_TRUE(m_db.DeleteSeries(m_series, 0, false));
    ASSERT_EQ(Count("Data Views"), 0);
    // Without clearing these, the check in TearDown would take the notices of the deletion for
    // notices raised by the saves.
    m_services.seriesNotices.clear(); // the deletion's own, not the saves'
    m_services.fieldNotices.clear();
    // A window of the series left open saves its last view, a named one or the one recorded at exit.
    for (const short restoreOrder : {short(0), short(1)})
        for (const char* name : {"' LAST '", "Daily"}) {
            // View still carries the id of the deleted series. The save must notice this and
            // answer 0, with no rows left in any of the three tables, whether or not the view is
            // to be reopened.
            EXPECT_EQ(m_db.SaveDataView(View(name, CUDBDataViewsSet::kSourceChart, restoreOrder)), 0) << name;
            EXPECT_EQ(Count("Data Views"), 0) << name;
            EXPECT_EQ(Count("Data View Fields"), 0) << name;
            EXPECT_EQ(Count("Data View Subcharts"), 0) << name;
        }
}

} // namespace

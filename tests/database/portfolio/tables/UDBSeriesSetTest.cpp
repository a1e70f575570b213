/*
 * Checks the tables that hold a series' values by date, using CUDBSeriesTable to change their
 * columns and CUDBSeriesSet to read, write and delete their rows. A typical test builds a series
 * with AddSeries and AddRows, acts on it, and then compares the table layout, the rows read back,
 * or what m_services noted about locks, tasks and notices. Steps within a test depend on one
 * another, since later expectations count on the rows, locks and open sets left by earlier ones.
 * Several tests end by expecting MessageTexts() to be empty, so a call that gives the right answer
 * but reports an error still fails. The date tests put the same questions to sets that read the
 * table and to sets that hold cached rows.
 */
#include "UDBSeriesTestFixture.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBExchangesTable.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/Period.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace seriestest;
using foundation::kMissingValue;

using foundation::kPeriodDaily;

// ---- the table class ----

TEST_F(SeriesTest, ValueTableNamesLayoutAndColumnsByFieldName)
{
    // A non-zero second argument decides the name, so the 9 plays no part here. With 0 in that
    // place the third argument names a group table instead.
    EXPECT_EQ(CUDBSeriesTable(&m_db, 3, 9).GetTableName(), "Data Series:3");
    EXPECT_EQ(CUDBSeriesTable(&m_db, 0, 5).GetTableName(), "Group Series:5");

    CUDBSeriesTable table(&m_db, 0, 5);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close(); // the column operations open a closed table themselves
    // A field name may contain a dot, but the column is stored with a tilde: Avg.Close becomes
    // Avg~Close in the dump below. Brackets around a name are dropped, and an existing column is
    // recognised whatever the case of the name.
    EXPECT_TRUE(table.AddFieldColumn("Avg.Close", kFieldTypeValue));
    EXPECT_TRUE(table.AddFieldColumn("Note", kFieldTypeText));
    EXPECT_TRUE(table.AddFieldColumn("[Signal]", kFieldTypeSignal));
    // True here does not mean that a column was made, so HasField is asked separately below.
    EXPECT_TRUE(table.AddFieldColumn("Odd", 10)) << "a type without a column adds nothing";
    EXPECT_FALSE(table.AddFieldColumn("AVG.CLOSE", kFieldTypeValue)) << "the column exists";
    EXPECT_TRUE(table.HasField("avg.close"));
    EXPECT_FALSE(table.HasField("Odd"));
    EXPECT_EQ(schemadump::DumpTable(m_db, "Group Series:5"), R"(Date DATETIME REAL
Avg~Close DOUBLE
Note VARCHAR(255)
Signal DOUBLE
index Date unique (Date)
)");

    // The row gives Note an empty text and leaves Avg~Close out, which puts an empty value and an
    // absent one side by side for the two reads that follow.
    m_db.Execute("INSERT INTO [Group Series:5] ([Date], [Note]) VALUES (?, ?)",
                 {DbValue(DateTime(2004, 1, 5)), DbValue("")});
    CDaoRecordset raw(&m_db);
    raw.Open(kDaoReadOnly, "SELECT [Note], [Avg~Close] FROM [Group Series:5]");
    EXPECT_EQ(raw.GetFieldVariantByIndex(0).GetKind(), DbValue::Kind::Text) << "empty text is kept";
    EXPECT_TRUE(raw.GetFieldVariantByIndex(1).IsNull()) << "a missing value is a null";
    raw.Close();

    // The new name goes through the same dot-to-tilde change, so the dump shows Mean~Close in the
    // old column's place.
    table.RenameColumn("Avg.Close", "Mean.Close");
    table.DeleteColumn("Note");
    EXPECT_EQ(schemadump::DumpTable(m_db, "Group Series:5"), R"(Date DATETIME REAL
Mean~Close DOUBLE
Signal DOUBLE
index Date unique (Date)
)");
    // Note went away just above, so deleting it again throws. Unlike AddFieldColumn, which answers
    // false for a column it cannot add, these two operations signal failure by exception, and they
    // leave no message behind.
    EXPECT_THROW(table.DeleteColumn("Note"), CDaoException);
    EXPECT_THROW(CUDBSeriesTable(&m_db, 44, 0).RenameColumn("A", "B"), CDaoException) << "no such table";
    EXPECT_EQ(MessageTexts(), "");
}

// ---- selection ----

TEST_F(SeriesTest, SelectionByFieldName)
{
    // AddSeries gets the column name as stored, with the tilde, while the set below is asked for
    // the field name with the dot.
    const long id = AddSeries(kPeriodDaily, {"High", "Low", "Avg~Close"});
    CUDBSeriesSet set(&m_db, id, 0, 0);
    EXPECT_EQ(set.GetSelection(), "*");
    // The result is the zero-based position among the selected value columns, not counting the
    // date. Selecting a name again returns its old position and does not lengthen the list.
    EXPECT_EQ(set.SelectColumn("[High]"), 0);
    EXPECT_EQ(set.SelectColumn("High"), 0) << "the same column, with or without brackets";
    EXPECT_EQ(set.SelectColumn("Low"), 1);
    EXPECT_EQ(set.SelectColumn("Avg.Close"), 2);
    EXPECT_EQ(set.GetSelection(), "[Date],[High],[Low],[Avg~Close]");
    EXPECT_TRUE(set.m_explicitSelection);
    // This changes the set's own selection and not the table, which still has Avg~Close. A name
    // that was never selected, such as Volume, gives false and leaves the list as it was.
    EXPECT_TRUE(set.RenameSelectedColumn("[Avg.Close]", "Mean"));
    EXPECT_FALSE(set.RenameSelectedColumn("Volume", "V"));
    EXPECT_EQ(set.GetSelection(), "[Date],[High],[Low],[Mean]");
    // The star stands for no single column, hence -1. It also empties the list and clears
    // m_explicitSelection, as the next three lines confirm.
    EXPECT_EQ(set.SelectColumn("*"), -1);
    EXPECT_EQ(set.GetSelection(), "*");
    EXPECT_EQ(set.GetSelectedCount(), 0);
    EXPECT_FALSE(set.m_explicitSelection);

    CUDBSeriesSet fresh(&m_db, id, 0, 0);
    EXPECT_EQ(fresh.GetRowCount(), 0);
    EXPECT_EQ(fresh.GetSelection(), "[Date]") << "counting narrows a fresh set's selection for good";
}

// ---- hostile field names ----

// Field names written to change the statements they appear in. The names the program takes as
// field names round-trip as columns holding values; the others are refused before they reach a
// table or a statement. Neither kind touches another table.
TEST_F(SeriesTest, HostileFieldNamesStayNames)
{
    // A second table with one known row acts as the witness: if part of a field name ran as a
    // statement of its own, the row or the table would no longer match.
    Create<CUDBExchangesTable>();
    {
        CUDBExchangesSet exchange(&m_db);
        exchange.Open();
        exchange.AddNew();
        exchange.m_name = "Exchange";
        exchange.Update();
    }
    // Queries the table anew on each call, so a change made by the step just before is seen.
    const auto exchangeNames = [&] {
        std::vector<std::string> names;
        CDaoRecordset rows(&m_db);
        rows.Open(kDaoReadOnly, "SELECT [Name] FROM " + kdb::Bracketed(tables::kExchanges));
        for (; !rows.IsEOF(); rows.MoveNext())
            names.push_back(rows.GetFieldVariantByIndex(0).AsText());
        return names;
    };
    const std::vector<std::string> exchanges{"Exchange"};
    // The missing value sits between two ordinary ones, so a null that was skipped or shifted to
    // another row would upset the comparison.
    const std::vector<double> values{1.25, kMissingValue, -3.5};
    const std::vector<DateTime> days = Days(DateTime(2004, 1, 5), 3);

    // Reads one column from the first day on, with the end left open. If the set does not open,
    // the vector comes back empty and the caller's comparison with three values fails.
    const auto readBack = [&](long id, const std::string& name) {
        CUDBSeriesSet set(&m_db, id, 0, 0);
        EXPECT_EQ(set.SelectColumn(name), 0) << name;
        std::vector<double> read;
        if (set.OpenRange(0x1, days.front(), DateTime(), 0, 0) != CUDBSeriesSet::kOpened)
            return read;
        for (; !set.IsEOF(); set.MoveNext())
            read.push_back(set.GetValueByName(name));
        set.Close();
        return read;
    };

    const char* const accepted[] = {
        "x'; DROP TABLE Exchanges; --",
        "Close, (SELECT count(*) FROM Exchanges) AS n",
        "it's",
        "Kurs\u20ac\u00c4\u00d6",
        "a /* b */ c",
    };
    // Copying into a std::string lets the name be joined to other text below. Every name gets a
    // series of its own, so columns added for one cannot affect the next.
    for (const std::string name : accepted) {
        const long id = AddSeries(kPeriodDaily, {"Close"});
        AddRows(id, days, {"Close"});
        CUDBSeriesTable table(&m_db, id, 0);
        ASSERT_TRUE(table.AddFieldColumn(name, kFieldTypeValue)) << name;

        CUDBSeriesSet out(&m_db, id, 0, 0);
        EXPECT_EQ(out.SelectColumn(name), 0);
        // Writing is requested before the set is opened, here and in the other tests that write
        // through a set.
        out.m_writable = true;
        ASSERT_EQ(out.OpenLocked(0, 0), CUDBSeriesSet::kOpened) << name;
        for (double v : values) {
            out.Edit();
            // Position 0 is the date, so the column that SelectColumn placed at 0 is written at
            // position 1.
            out.SetValueAt(1, v);
            out.Update();
            out.MoveNext();
        }
        out.Close();
        EXPECT_EQ(readBack(id, name), values) << name;

        // The renamed column keeps its values; a selection follows the rename name by name.
        const std::string renamed = name + " ]";
        // The closing bracket makes the new name unacceptable. The column must keep its old name
        // after this, because the next rename starts from it.
        EXPECT_THROW(table.RenameColumn(name, renamed), CDaoException) << "not a field name";
        const std::string renamedOk = "Neu " + name;
        table.RenameColumn(name, renamedOk);
        // The table already has the new column name, yet the old one can still be selected, since
        // selecting does not look at the table. The open succeeds because RenameSelectedColumn
        // swaps the name first.
        CUDBSeriesSet selected(&m_db, id, 0, 0);
        selected.SelectColumn("Close");
        selected.SelectColumn(name);
        EXPECT_TRUE(selected.RenameSelectedColumn(name, renamedOk));
        EXPECT_EQ(selected.GetSelection(), "[Date],[Close]," + kdb::Bracketed(renamedOk));
        ASSERT_EQ(selected.OpenLocked(0, 0), CUDBSeriesSet::kOpened) << renamedOk;
        // Close is at position 1 and the renamed column at 2. The set stands on the first row
        // after opening, so the value is 1.25.
        EXPECT_EQ(selected.GetValueAt(2), values[0]);
        selected.Close();
        EXPECT_EQ(readBack(id, renamedOk), values) << renamedOk;
        EXPECT_EQ(readBack(id, "Close"), (std::vector<double>{1, 2, 3})) << "the other column is untouched";
        EXPECT_EQ(exchangeNames(), exchanges) << name;
    }
    EXPECT_EQ(MessageTexts(), "");

    const char* const refused[] = {
        "a]b",
        "x]; DROP TABLE Exchanges; --",
        "Close],(SELECT count(*) FROM [Exchanges]) AS [n",
        "[",
        "]",
        "[]",
        "say \"hi\"",
        "\"",
        "a`b",
        "",
    };
    // One series serves all the refused names, because none of them may change it. The layout
    // taken here is compared again after each attempt.
    const long id = AddSeries(kPeriodDaily, {"Close"});
    AddRows(id, days, {"Close"});
    CUDBSeriesTable table(&m_db, id, 0);
    const std::string layout = schemadump::DumpTable(m_db, table.GetTableName());
    for (const std::string name : refused) {
        EXPECT_FALSE(table.AddFieldColumn(name, kFieldTypeValue)) << name;
        // EXPECT_THROW would check the exception's type alone; the catch block is needed to check
        // the error code as well.
        try {
            table.RenameColumn("Close", name);
            ADD_FAILURE() << "renamed to " << name;
        } catch (const CDaoException& e) {
            EXPECT_EQ(e.GetErrorCode(), foundation::jet::kInvalidName) << name;
        }
        EXPECT_EQ(schemadump::DumpTable(m_db, table.GetTableName()), layout) << name;

        // A name that reaches a selection all the same stays inside its brackets and is refused.
        CUDBSeriesSet set(&m_db, id, 0, 0);
        set.SelectColumn(name);
        EXPECT_NE(set.OpenLocked(0, 0), CUDBSeriesSet::kOpened) << name;
        EXPECT_EQ(exchangeNames(), exchanges) << name;
        foundation::App().ClearMessages();
    }
    // After the whole list of refused renames the column still answers to Close and holds the 1,
    // 2, 3 that AddRows gave it.
    EXPECT_EQ(readBack(id, "Close"), (std::vector<double>{1, 2, 3}));
}

// ---- opening and the read lock ----

TEST_F(SeriesTest, OpensTakeTheReadLockAndGiveItBack)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 5), 3));
    CUDBSeriesSet set(&m_db, id, 0, 0);
    EXPECT_EQ(set.GetPeriodFlags(), kPeriodDaily);
    // The second argument is the owner task: the series is entered under 5 in openSeries and taken
    // out again by Close.
    EXPECT_EQ(set.OpenLocked(0, 5), CUDBSeriesSet::kOpened);
    EXPECT_TRUE(set.HoldsReadLock());
    EXPECT_EQ(m_services.readers[id], 1);
    EXPECT_EQ(m_services.openSeries[5], id) << "the owner task knows the series is open";
    // Opening a set that is already open succeeds without adding to the reader count, so a single
    // Close brings the count back to 0.
    EXPECT_EQ(set.OpenLocked(0, 5), CUDBSeriesSet::kOpened);
    EXPECT_EQ(m_services.readers[id], 1) << "one lock per set";
    set.Close();
    EXPECT_EQ(m_services.readers[id], 0);
    EXPECT_TRUE(m_services.openSeries.empty());

    // Pairs the kind of refusal set in the services with the answer expected from OpenLocked: 1
    // must come out as kBusy and 2 as kUnavailable.
    struct Case {
        int refuse;
        int expected;
    } cases[] = {{1, CUDBSeriesSet::kBusy}, {2, CUDBSeriesSet::kUnavailable}};
    for (const auto& c : cases) {
        m_services.refuseRead = c.refuse;
        EXPECT_EQ(set.OpenLocked(0, 0), c.expected);
        EXPECT_FALSE(set.IsOpen());
    }
    // Refusals are switched off again so that the next failed open is due to the missing column
    // and not to the lock.
    m_services.refuseRead = 0;

    set.SelectColumn("Missing");
    EXPECT_EQ(set.OpenLocked(0, 0), CUDBSeriesSet::kUnavailable) << "a column the table lacks";
    EXPECT_FALSE(set.HoldsReadLock());
    EXPECT_EQ(MessageTexts(), "") << "answered without a report";

    // A group's table is never opened for reading: its lock is refused.
    CUDBSeriesTable group(&m_db, 0, 5);
    // The group's table really exists, so the kBusy answers below cannot come from a missing
    // table.
    ASSERT_TRUE(group.OpenOrCreate(true, 0));
    CUDBSeriesSet groupSet(&m_db, 0, 5, 0);
    EXPECT_EQ(groupSet.OpenLocked(0, 0), CUDBSeriesSet::kBusy);
    EXPECT_EQ(groupSet.OpenRange(0, DateTime(2004, 1, 5), DateTime(), 0, 0), CUDBSeriesSet::kBusy);
}

// ---- values ----

TEST_F(SeriesTest, ValuesFromTheRecordAndFromTheCache)
{
    const long id = AddSeries(kPeriodDaily, {"Open", "Avg~Close"});
    AddRows(id, Days(DateTime(2004, 1, 5), 2), {"Open", "Avg~Close"}, {1.5, kMissingValue});
    CUDBSeriesSet set(&m_db, id, 0, 0);
    ASSERT_EQ(set.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
    // AddRows fills the second column with twice the row's value: 1.5 in Open goes with 3.0 in
    // Avg~Close.
    EXPECT_EQ(set.GetValueAt(1), 1.5);
    EXPECT_EQ(set.GetValueAt(2), 3.0);
    EXPECT_EQ(set.GetValueByName("Avg.Close"), 3.0);
    EXPECT_EQ(set.GetValueAt(0), DateTime(2004, 1, 5).Value()) << "position 0 is the date";
    EXPECT_EQ(Text(set.GetCurrentDate()), "2004-01-05 00:00");
    ASSERT_TRUE(set.CacheRows());
    EXPECT_FALSE(set.HoldsReadLock()) << "cached rows are read without the lock";
    EXPECT_TRUE(set.IsCached());
    // Cached names are kept in lower case with the tilde, and their index leaves out the date. The
    // column read as GetValueAt(2) above is therefore number 1 here.
    EXPECT_EQ(set.GetCachedColumnName(1), "avg~close");
    EXPECT_EQ(set.GetValueByName("AVG.CLOSE"), 3.0);
    set.MoveNext();
    EXPECT_EQ(set.GetValueByName("Open"), kMissingValue) << "a null reads as the missing value";
    // An unknown column gives the same answer as a null, so a caller cannot tell the two apart
    // from the value alone.
    EXPECT_EQ(set.GetValueByName("Nope"), kMissingValue);
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
    // Past the last row the current date is a null date; asking for it there is allowed and does
    // not throw.
    EXPECT_EQ(set.GetCurrentDate().GetStatus(), DateTime::Status::Null);
    set.Close();
    EXPECT_FALSE(set.IsCached());
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesTest, WritingValuesAndAddingDates)
{
    const long id = AddSeries(kPeriodDaily, {"Close", "Out"});
    // Values go into Close alone, so whatever is later read from Out was written by this test.
    AddRows(id, Days(DateTime(2004, 1, 5), 3), {"Close"});
    CUDBSeriesSet out(&m_db, id, 0, 0);
    out.SelectColumn("Out");
    out.m_writable = true;
    ASSERT_EQ(out.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
    for (double v : {10.0, kMissingValue, 30.0}) {
        out.Edit();
        out.SetValueAt(1, v);
        out.Update();
        out.MoveNext();
    }
    out.Close();

    CUDBSeriesSet check(&m_db, id, 0, 0);
    check.SelectColumn("Out");
    ASSERT_EQ(check.OpenRange(CUDBSeriesSet::kCacheOption, DateTime(2004, 1, 5), DateTime(), 0, 0),
              CUDBSeriesSet::kOpened);
    std::vector<double> read;
    for (; !check.IsEOF(); check.MoveNext())
        read.push_back(check.GetValueByName("Out"));
    EXPECT_EQ(read, (std::vector<double>{10.0, kMissingValue, 30.0}));

    // Values by field name go only to raw-data fields of the series.
    AddField(id, "Close", 0x1);
    // The columns exist already, but WriteValueToField goes by the field entries: Close, entered
    // as raw data, takes the value, while Out, entered as computed, refuses it.
    AddField(id, "Out", 0x22);
    CUDBSeriesSet byName(&m_db, id, 0, 0);
    byName.m_writable = true;
    ASSERT_EQ(byName.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
    byName.Edit();
    EXPECT_TRUE(byName.WriteValueToField("Close", 5.5));
    EXPECT_FALSE(byName.WriteValueToField("Out", 6.0)) << "a computed field";
    EXPECT_FALSE(byName.WriteValueToField("Nope", 6.0));
    EXPECT_FALSE(byName.WriteValueToField("", 6.0));
    byName.Update();
    EXPECT_EQ(byName.GetValueByName("Close"), 5.5);
    byName.Close();
    EXPECT_FALSE(CUDBSeriesSet(&m_db, 0, 4, 0).WriteValueToField("Close", 1.0)) << "a group's table";

    // The set is still open on its cached rows here and was never made writable. AddDate handles
    // that itself and, as checked below, leaves the set closed and not writable.
    EXPECT_FALSE(check.AddDate(DateTime(2004, 1, 6))) << "the date is there already";
    EXPECT_TRUE(check.AddDate(DateTime(2004, 1, 9, 16, 0, 0)));
    EXPECT_FALSE(check.IsCached()) << "a write drops the cache";
    EXPECT_TRUE(check.HasDate(DateTime(2004, 1, 9, 16, 0, 0)));
    // Dates are compared with their time of day: the row is at 16:00, so midnight of the same day
    // is not found.
    EXPECT_FALSE(check.HasDate(DateTime(2004, 1, 9)));
    EXPECT_FALSE(check.IsOpen());
    EXPECT_FALSE(check.m_writable);

    // The range is read from the series' own record. Its end has moved to the added row at 16:00,
    // while the start stays at 5 January.
    CUDBDataSet data(&m_db);
    data.SetFilterId(CUDBDataSet::kDataId, id);
    data.Open();
    EXPECT_EQ(Text(data.m_startDate), "2004-01-05 00:00");
    EXPECT_EQ(Text(data.m_endDate), "2004-01-09 16:00") << "the series' date range follows";
    EXPECT_EQ(MessageTexts(), "");
}

// ---- dates and counts: the cached and the uncached reads give the same answers ----

struct DateCase {
    const char* name;
    DateTime date;
    int before;        // CountRowsBefore
    // A nullptr here or in ahead skips the check. Those cases run past an end of the series, where
    // the two paths answer differently; that is tested after the loop.
    const char* back;  // GetDateBefore(date, 1), both paths
    const char* ahead; // GetDateAfter(date, 1), both paths
    bool on;           // HasDate
};

TEST_F(SeriesTest, DateQueriesAgreeCachedAndUncached)
{
    const long id = AddSeries(kPeriodDaily);
    // Mon 5, Tue 6, Wed 7, Mon 12, Tue 13 January 2004.
    AddRows(id, {DateTime(2004, 1, 5), DateTime(2004, 1, 6), DateTime(2004, 1, 7), DateTime(2004, 1, 12),
                 DateTime(2004, 1, 13)});
    // The step is counted from the nearest row, not from the date itself. For 9 January three rows
    // lie before; the nearest earlier one is the 7th, so one step back gives the 6th, and the
    // nearest later one is the 12th, so one step ahead gives the 13th.
    const DateCase cases[] = {
        {"on the first row", DateTime(2004, 1, 5), 0, nullptr, "2004-01-06 00:00", true},
        {"between rows", DateTime(2004, 1, 9), 3, "2004-01-06 00:00", "2004-01-13 00:00", false},
        {"between rows, late", DateTime(2004, 1, 11, 23, 0, 0), 3, "2004-01-06 00:00", "2004-01-13 00:00", false},
        {"on a row", DateTime(2004, 1, 12), 3, "2004-01-07 00:00", "2004-01-13 00:00", true},
        {"after the last row", DateTime(2004, 1, 20), 5, "2004-01-12 00:00", nullptr, false},
        {"before the first row", DateTime(2004, 1, 1), 0, nullptr, "2004-01-06 00:00", false},
    };
    CUDBSeriesSet plain(&m_db, id, 0, 0);
    CUDBSeriesSet cached(&m_db, id, 0, 0);
    // The range starts before the first row and has no end, so the cache holds the whole series. A
    // narrower cache could not give the same counts as the table.
    ASSERT_EQ(cached.OpenRange(CUDBSeriesSet::kCacheOption, DateTime(2004, 1, 1), DateTime(), 0, 0),
              CUDBSeriesSet::kOpened);
    ASSERT_TRUE(cached.IsCached());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (CUDBSeriesSet* set : {&plain, &cached}) {
            SCOPED_TRACE(set == &plain ? "uncached" : "cached");
            EXPECT_EQ(set->CountRowsBefore(c.date), c.before);
            if (c.back) {
                EXPECT_EQ(Text(set->GetDateBefore(c.date, 1)), c.back);
            }
            if (c.ahead) {
                EXPECT_EQ(Text(set->GetDateAfter(c.date, 1)), c.ahead);
            }
            EXPECT_EQ(set->HasDate(c.date), c.on);
        }
    }
    // Past either end: the uncached reads fall back to the series' first or last date, the
    // cached ones answer an invalid date.
    EXPECT_EQ(Text(plain.GetDateBefore(DateTime(2004, 1, 6), 3)), "2004-01-05 00:00");
    // Only one row precedes 6 January, so three steps back run off the start.
    EXPECT_EQ(Text(cached.GetDateBefore(DateTime(2004, 1, 6), 3)), "invalid");
    EXPECT_EQ(Text(plain.GetDateAfter(DateTime(2004, 1, 20), 1)), "2004-01-13 00:00");
    EXPECT_EQ(Text(cached.GetDateAfter(DateTime(2004, 1, 20), 1)), "invalid");
    // The second date is a lower bound that is itself counted, while the first is not: the 6th,
    // 7th and 12th make 3. CountRowsInRange below includes both its ends and finds the same three
    // rows.
    EXPECT_EQ(plain.CountRowsBefore(DateTime(2004, 1, 13), DateTime(2004, 1, 6)), 3);
    EXPECT_EQ(cached.CountRowsBefore(DateTime(2004, 1, 13), DateTime(2004, 1, 6)), 3);
    EXPECT_EQ(plain.CountRowsInRange(DateTime(2004, 1, 6), DateTime(2004, 1, 12)), 3);
    EXPECT_EQ(cached.CountRowsInRange(DateTime(2004, 1, 6), DateTime(2004, 1, 12)), 3);
    // A range without a valid start gives -1, which keeps it distinct from a valid range that
    // holds no rows.
    EXPECT_EQ(plain.CountRowsInRange(DateTime(), DateTime(2004, 1, 12)), -1);
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesTest, DateAtIndexAndOffset)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, {DateTime(2004, 1, 5), DateTime(2004, 1, 6), DateTime(2004, 1, 7), DateTime(2004, 1, 12),
                 DateTime(2004, 1, 13)});
    CUDBSeriesSet set(&m_db, id, 0, 0);
    // Without an anchor the index counts from the first row. With one it counts from the nearest
    // row in the direction of reading: descending from the 9th, index 0 is the 7th and 1 is the
    // 6th. An index of -1 means the last row in that direction, so descending it gives the 5th;
    // other values outside the rows give none.
    struct Case {
        int index;
        DateTime anchor;
        bool descending;
        const char* expected;
    } cases[] = {
        {0, DateTime(), false, "2004-01-05 00:00"},
        {3, DateTime(), false, "2004-01-12 00:00"},
        {-1, DateTime(), false, "2004-01-13 00:00"},
        {5, DateTime(), false, "none"},
        {-2, DateTime(), false, "none"},
        {0, DateTime(2004, 1, 9), false, "2004-01-12 00:00"},
        {0, DateTime(2004, 1, 9), true, "2004-01-07 00:00"},
        {1, DateTime(2004, 1, 9), true, "2004-01-06 00:00"},
        {-1, DateTime(2004, 1, 9), true, "2004-01-05 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(set.GetDateAtIndex(c.index, c.anchor, c.descending)), c.expected)
            << c.index << " " << Text(c.anchor) << " " << c.descending;
    EXPECT_FALSE(set.IsOpen());

    // From the 7th, two rows on is the 13th. The ends differ: one step too far forward still gives
    // the last row, while one step too far back gives none, as does an offset of 0.
    EXPECT_EQ(Text(set.GetDateAtOffset(DateTime(2004, 1, 7), 2)), "2004-01-13 00:00");
    EXPECT_EQ(Text(set.GetDateAtOffset(DateTime(2004, 1, 7), 3)), "2004-01-13 00:00") << "one past the last row";
    EXPECT_EQ(Text(set.GetDateAtOffset(DateTime(2004, 1, 9), -1)), "2004-01-07 00:00");
    EXPECT_EQ(Text(set.GetDateAtOffset(DateTime(2004, 1, 7), -3)), "none");
    EXPECT_EQ(Text(set.GetDateAtOffset(DateTime(2004, 1, 7), 0)), "none");

    // An open set answers from its own rows and is left where the index took it.
    ASSERT_EQ(set.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
    EXPECT_EQ(Text(set.GetDateAtIndex(2)), "2004-01-07 00:00");
    EXPECT_EQ(Text(set.GetCurrentDate()), "2004-01-07 00:00");
    EXPECT_EQ(Text(set.GetDateAtIndex(-1)), "2004-01-13 00:00");
    EXPECT_EQ(set.GetRowCount(), 5);
    set.Close();

    ASSERT_TRUE(set.OpenLocked(0, 0) == CUDBSeriesSet::kOpened && set.CacheRows());
    EXPECT_EQ(Text(set.GetDateAtIndex(-1)), "2004-01-13 00:00");
    // The five rows have indexes 0 to 4. For an index past them the cached set answers an invalid
    // date, where the uncached call above gave none.
    EXPECT_EQ(Text(set.GetDateAtIndex(5)), "invalid");
    EXPECT_EQ(Text(set.GetFirstDate()), "2004-01-05 00:00");
    EXPECT_EQ(Text(set.GetLastDate()), "2004-01-13 00:00");
    set.Close();

    // Eight whole days from the first bar to the end of the last one hold five bars.
    EXPECT_DOUBLE_EQ(set.GetBarsPerYear(), 365.25 / 8 * 5);
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesTest, DateRangeNarrowing)
{
    const long id = AddSeries(kPeriodDaily);
    AddRows(id, Days(DateTime(2004, 1, 5), 10));
    CUDBSeriesSet set(&m_db, id, 0, 0);
    // Without narrowing the series' full range is returned. With it, dates outside the series are
    // pulled in to the 5th and the 14th, and the 7th to the 9th stays as asked. A null date is
    // replaced by the series' end, but the zero date is a real date, 1899-12-30, and passes
    // through unchanged.
    struct Case {
        DateTime first, last;
        bool narrow;
        const char* expectedFirst;
        const char* expectedLast;
    } cases[] = {
        {DateTime(2004, 1, 1), DateTime(2004, 2, 1), false, "2004-01-05 00:00", "2004-01-14 00:00"},
        {DateTime(2004, 1, 1), DateTime(2004, 2, 1), true, "2004-01-05 00:00", "2004-01-14 00:00"},
        {DateTime(2004, 1, 7), DateTime(2004, 1, 9), true, "2004-01-07 00:00", "2004-01-09 00:00"},
        {DateTime(0.0), DateTime(0.0), true, "1899-12-30 00:00", "1899-12-30 00:00"},
        {DateTime::Null(), DateTime::Null(), true, "2004-01-05 00:00", "2004-01-14 00:00"},
    };
    for (const auto& c : cases) {
        // GetDateRange overwrites its arguments, so it works on copies and the table of cases
        // stays constant.
        DateTime first = c.first, last = c.last;
        set.GetDateRange(first, last, c.narrow, c.narrow);
        EXPECT_EQ(Text(first), c.expectedFirst);
        EXPECT_EQ(Text(last), c.expectedLast);
    }
}

// ---- deleting rows ----

class SeriesDeletion : public SeriesTest {
protected:
    void SetUp() override
    {
        SeriesTest::SetUp();
        m_id = AddSeries(kPeriodDaily);
        AddRows(m_id, Days(DateTime(2004, 1, 5), 6));
        // Range() reads the dates stored with the series, so they are first brought into line with
        // the six rows, 5 to 10 January.
        m_db.UpdateSeriesDateRange(m_id, 0);
        // Two fields computed on the series and one of raw data: the deletions mark the first
        // (the third has larger work pending).
        AddField(m_id, "Avg", 0x22);
        AddField(m_id, "Close", 0x1);
        // The last argument is the processing type the field starts with; the other two fields
        // start at 0.
        AddField(m_id, "Net", 0x26, 2688);
    }
    // Counts through a new set each time, so no cache or selection from the set under test can
    // influence the result.
    int Rows()
    {
        CUDBSeriesSet set(&m_db, m_id, 0, 0);
        return set.GetRowCount();
    }
    std::string Range()
    {
        CUDBDataSet data(&m_db);
        data.SetFilterId(CUDBDataSet::kDataId, m_id);
        data.Open();
        return Text(data.m_startDate) + " - " + Text(data.m_endDate);
    }
    // Ordering by field ID keeps the results in the order in which SetUp added the fields: Avg,
    // Close, Net.
    std::vector<int> ProcessingTypes()
    {
        std::vector<int> types;
        CDaoRecordset fields(&m_db);
        fields.Open(kDaoReadOnly, "SELECT [Processing Type] FROM [Fields] ORDER BY [Field ID]");
        for (; !fields.IsEOF(); fields.MoveNext())
            types.push_back(static_cast<int>(fields.GetFieldVariantByIndex(0).AsInt()));
        return types;
    }
    long m_id = 0;
};

TEST_F(SeriesDeletion, DeletingDatesUpdatesRangeMarksAndNotifies)
{
    CUDBSeriesSet set(&m_db, m_id, 0, 0);
    EXPECT_TRUE(set.DeleteDates({}, 9));
    EXPECT_EQ(m_services.progress[9], 1) << "an empty list only advances the owner";
    EXPECT_TRUE(m_services.seriesNotices.empty());

    // The dates are given out of order on purpose; the notice must still carry the earlier one as
    // first and the later one as last. Both ends of the series go, so its stored range shrinks to
    // the 6th to the 9th.
    EXPECT_TRUE(set.DeleteDates({DateTime(2004, 1, 10), DateTime(2004, 1, 5)}, 9));
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Range(), "2004-01-06 00:00 - 2004-01-09 00:00");
    ASSERT_EQ(m_services.seriesNotices.size(), 1u);
    EXPECT_EQ(m_services.seriesNotices[0].flags, 0x40000u);
    EXPECT_EQ(Text(m_services.seriesNotices[0].first), "2004-01-05 00:00");
    EXPECT_EQ(Text(m_services.seriesNotices[0].last), "2004-01-10 00:00");
    EXPECT_EQ(ProcessingTypes(), (std::vector<int>{1152, 0, 2688})) << "the computed field is recalculated";
    // Besides advancing the owner task 9, the deletion runs a task of its own, which the services
    // list under handle 77.
    const auto deletion = std::find_if(m_services.tasks.begin(), m_services.tasks.end(),
                                       [](const auto& task) { return task.handle == 77; });
    ASSERT_NE(deletion, m_services.tasks.end());
    EXPECT_EQ(deletion->kind, 22);
    EXPECT_EQ(deletion->steps, 7);
    EXPECT_EQ(m_services.progress[77], 7);
    // The entry's presence is checked before its value, because looking up a missing key with []
    // would create it as false and pass for success.
    EXPECT_EQ(m_services.completed.count(77), 1u);
    EXPECT_FALSE(m_services.completed[77]) << "the task ends as successful";

    // Both ends are deleted: of the 6th to the 9th, the 6th and the 9th remain.
    EXPECT_TRUE(set.DeleteDateRange(DateTime(2004, 1, 7), DateTime(2004, 1, 8), 0));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(m_services.seriesNotices.size(), 2u);
    EXPECT_FALSE(set.DeleteDateRange(DateTime(), DateTime(2004, 1, 8), 0));
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(SeriesDeletion, AFailedDeletionDeletesNothing)
{
    // The third date's statement fails: the two before it must come back.
    schemadump::Exec(m_db, "CREATE TRIGGER refuse BEFORE DELETE ON \"Data Series:" + std::to_string(m_id) +
                               "\" WHEN old.\"Date\" = " + std::to_string(DateTime(2004, 1, 9).Value()) +
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CUDBSeriesSet set(&m_db, m_id, 0, 0);
    // The trigger lets the 5th and 6th go and aborts on the 9th, so the six rows counted next show
    // that the first two deletions were undone.
    EXPECT_FALSE(set.DeleteDates({DateTime(2004, 1, 5), DateTime(2004, 1, 6), DateTime(2004, 1, 9)}, 9));
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Range(), "2004-01-05 00:00 - 2004-01-10 00:00");
    // Notices and recalculation marks must not outlive a failed deletion, or others would act on a
    // change that did not happen.
    EXPECT_TRUE(m_services.seriesNotices.empty());
    EXPECT_EQ(ProcessingTypes(), (std::vector<int>{0, 0, 2688}));
    EXPECT_TRUE(m_services.completed[77]) << "the task ends as failed";
    EXPECT_NE(MessageTexts(), "") << "the failure is reported";
    // The write lock and the transaction have to be given up on the failure path too; otherwise
    // later work on the series would be blocked.
    EXPECT_EQ(m_services.writers[m_id], 0);
    EXPECT_TRUE(m_db.GetTransactionOwners().empty());

    // Inside a caller's transaction only this deletion's part goes back.
    foundation::App().ClearMessages();
    // The caller deletes the 10th in its own transaction, then DeleteDates fails on the 9th, which
    // the trigger still refuses. Undoing everything would leave 6 rows; undoing the inner part
    // alone leaves 5 after the commit.
    m_db.BeginTrans("outer");
    m_db.Execute("DELETE FROM [Data Series:" + std::to_string(m_id) + "] WHERE [Date] = ?",
                 {DbValue(DateTime(2004, 1, 10))});
    EXPECT_FALSE(set.DeleteDates({DateTime(2004, 1, 5), DateTime(2004, 1, 9)}, 0));
    m_db.CommitTrans("outer");
    EXPECT_EQ(Rows(), 5);
}

TEST_F(SeriesDeletion, ARefusedWriteLockDeletesNothing)
{
    CUDBSeriesSet reader(&m_db, m_id, 0, 0);
    // The open reader holds the read lock, and that alone keeps another set on the same series
    // from deleting.
    ASSERT_EQ(reader.OpenLocked(0, 0), CUDBSeriesSet::kOpened);
    CUDBSeriesSet set(&m_db, m_id, 0, 0);
    EXPECT_FALSE(set.DeleteDates({DateTime(2004, 1, 5)}, 9)) << "a reader holds the series";
    EXPECT_TRUE(m_services.completed[77]) << "the task ends as failed";
    // The reader is closed first so that the second refusal comes from refuseWrite and not from
    // the lock it held.
    reader.Close();
    m_services.refuseWrite = true;
    EXPECT_FALSE(set.DeleteDateRange(DateTime(2004, 1, 5), DateTime(2004, 1, 8), 9));
    EXPECT_EQ(Rows(), 6);
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

} // namespace

/*
 * Checks the trading fields, fitness and usage tables from their stored layout up to the value
 * objects that fill their rows. A TableHistory pairs the dump of a table with the versions of its
 * later columns and indexes, and both the layout cases and the upgrade test work from it. The
 * record set test writes rows through one group of sets and reads them back through fresh ones, so
 * a value has to pass through the database to compare equal. The text and date tests use the value
 * objects alone and need no database.
 */
#include "PortfolioRows.h"
#include "UDBDataTestFixture.h"
#include "database/portfolio/values/UDBTradingFieldData.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/values/UDBTradingFitnessData.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace udbtest;
using foundation::DateTime;
using foundation::DbValue;

// ---- layouts and upgrades ----

const TableHistory kTradingFields{R"(Trading Style ID INTEGER
Type SMALLINT
Order SMALLINT
Field ID INTEGER
Field Name VARCHAR(255)
Offset SMALLINT
index Trading Style ID_3 unique (Trading Style ID, Type, Order)
)",
                                  {},
                                  {{"Trading Style ID_3", 35}},
                                  {}};
UDB_LAYOUT_CASES(TradingFields, CUDBTradingFieldsTable, kTradingFields);

const TableHistory kTradingFitness{R"(Trading Style ID INTEGER
Type SMALLINT
Threshold DOUBLE
Weight SMALLINT
index Trading Style ID_Type unique (Trading Style ID, Type)
)",
                                   {},
                                   {{"Trading Style ID_Type", 35}},
                                   {}};
UDB_LAYOUT_CASES(TradingFitness, CUDBTradingFitnessTable, kTradingFitness);

// The dump shows the table with everything in place, and the numbers tell which version brings a
// part. At version 34 the unique index (35), both offset columns (36) and Flags (77) are still
// absent, so an upgrade from 34 has to take every one of these steps.
const TableHistory kTradingUsage{R"(Data ID INTEGER
Group ID INTEGER
Field ID INTEGER
Trading Style ID INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
Type SMALLINT
Start Offset SMALLINT
Start Offset Units SMALLINT
Flags INTEGER
index Data ID_4 unique (Data ID, Group ID, Field ID, Type)
)",
                                 {{"Start Offset", 36}, {"Start Offset Units", 36}, {"Flags", 77}},
                                 {{"Data ID_4", 35}},
                                 {}};
UDB_LAYOUT_CASES(TradingUsage, CUDBTradingUsageTable, kTradingUsage);

// Adds nothing to PortfolioTest; it gives these cases a test name of their own and the fixture's
// database m_db.
class TradingTables : public PortfolioTest {};

TEST_F(TradingTables, AFailedUsageStepDoesNotStopTheLaterOnes)
{
    // Two rows that the unique index cannot hold: its step fails, the columns still arrive.
    schemadump::CreateFromDump(m_db, "Trading Usage", LayoutAt(kTradingUsage, 34));
    // Both rows carry 1, 0, 0, 2 in Data ID, Group ID, Field ID and Type, exactly the columns of
    // the unique index. Changing any of these values in one row would let the index be built and
    // leave nothing to test.
    for (int i = 0; i < 2; ++i)
        m_db.Execute("INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Type]) VALUES (1, 0, 0, 2)");
    CUDBTradingUsageTable table(&m_db);
    // The 34 must match the version the layout was built for, since it decides which upgrade steps
    // run. One failed step makes the whole call return false, even though later steps succeed.
    EXPECT_FALSE(table.OpenOrCreate(true, 34));
    EXPECT_EQ(table.GetState(), CKDBTable::kFailed);
    table.Close();
    EXPECT_NE(MessageTexts(), "");
    const std::string dump = schemadump::DumpTable(m_db, "Trading Usage");
    // These columns belong to versions 36 and 77, after the failed index step of 35. Finding them
    // in the dump proves that the upgrade went on instead of stopping at the first error.
    EXPECT_NE(dump.find("Start Offset Units SMALLINT"), std::string::npos);
    EXPECT_NE(dump.find("Flags INTEGER"), std::string::npos);
    EXPECT_EQ(dump.find("index Data ID_4"), std::string::npos);
}

// ---- record sets ----

TEST_F(TradingTables, RowsStoreTheirEntries)
{
    Create<CUDBTradingFieldsTable>();
    Create<CUDBTradingFitnessTable>();
    Create<CUDBTradingUsageTable>();
    // The trading field row stored below refers to field ID 12, so that field is put in first.
    portfoliorows::AddFieldsWithIds(m_db, {12});

    CUDBTradingFieldData price{12, "IBM:Open", -1};
    CUDBTradingFieldsSet fields(&m_db);
    fields.Open();
    fields.AddNew();
    fields.m_tradingStyleId = 4;
    fields.m_type = 6;
    fields.m_order = 1;
    // StoreData fills the field ID, name and offset from the value object. Style, type and order
    // are not part of that object and have to be set by hand between AddNew and Update.
    fields.StoreData(price);
    fields.Update();
    fields.Close();

    CUDBTradingFitnessSet fitness(&m_db);
    fitness.Open();
    fitness.AddNew();
    fitness.m_tradingStyleId = 4;
    // Here the value object brings the type along with threshold and weight, so the style ID is
    // the one member set by hand.
    fitness.StoreData({3, 0.25, 2});
    fitness.Update();
    fitness.Close();

    CUDBTradingUsageDateInfo dates;
    // The start has a time of day and the end has none, so the comparison after reading covers
    // both forms as well as the offset of 3 months.
    dates.Set(DateTime(2004, 3, 1, 10, 30, 0), DateTime(2005, 5, 31), 3, CUDBTradingUsageDateInfo::kMonths);
    CUDBTradingUsageSet usage(&m_db);
    usage.Open();
    usage.AddNew();
    usage.m_dataId = 7;
    usage.StoreFromTradingStyle(4, 0x30, &dates);
    usage.Update();
    usage.AddNew(); // the defaults: zero dates
    usage.m_dataId = 8;
    // Without a date object the row must still hold readable dates; the second row read below is
    // compared with a cleared object to prove it.
    usage.StoreFromTradingStyle(5, 0x1, nullptr);
    usage.Update();
    usage.Close();

    CUDBTradingFieldsSet readFields(&m_db);
    readFields.SetFilterId(CUDBTradingFieldsSet::kTradingStyleId, 4);
    readFields.Open();
    ASSERT_FALSE(readFields.IsEOF());
    EXPECT_EQ(readFields.m_type, 6);
    EXPECT_EQ((CUDBTradingFieldData{readFields.m_fieldId, readFields.m_fieldName, readFields.m_offset}), price);

    CUDBTradingFitnessSet readFitness(&m_db);
    readFitness.Open();
    ASSERT_FALSE(readFitness.IsEOF());
    EXPECT_EQ((CUDBTradingFitnessData{readFitness.m_type, readFitness.m_threshold, readFitness.m_weight}),
              (CUDBTradingFitnessData{3, 0.25, 2}));

    CUDBTradingUsageSet readUsage(&m_db);
    // The checks expect Data ID 7 first and 8 second. Without a sort order the database may return
    // the rows in another sequence.
    readUsage.SetSortOrder(CUDBTradingUsageSet::kDataId);
    readUsage.Open();
    ASSERT_FALSE(readUsage.IsEOF());
    EXPECT_TRUE(readUsage.GetDateInfo().IsEqual(dates));
    EXPECT_EQ(readUsage.m_tradingStyleId, 4);
    EXPECT_EQ(readUsage.m_flags, 0x30);
    // This set is never opened: CopyValues moves the members in memory, so the copy keeps its
    // values when readUsage goes on to the next row.
    CUDBTradingUsageSet copy(&m_db);
    copy.CopyValues(readUsage);
    EXPECT_EQ(copy.m_dataId, 7);
    EXPECT_TRUE(copy.GetDateInfo().IsEqual(dates));
    readUsage.MoveNext();
    ASSERT_FALSE(readUsage.IsEOF());
    CUDBTradingUsageDateInfo cleared;
    cleared.Clear();
    EXPECT_TRUE(readUsage.GetDateInfo().IsEqual(cleared));
    EXPECT_EQ(readUsage.m_flags, 0x1);
    EXPECT_EQ(MessageTexts(), "");
}

// ---- text lines ----

struct TextCase {
    const char* name;
    // The expected lines are in text, while written receives what the writer really produced.
    std::string text;
    std::string written;
};

TEST(TradingText, WritersAndReaders)
{
    // An offset of 0 is left out of the text, so this entry shrinks to its name line and the
    // closing empty line; the next one has offset 1 and keeps its offset line.
    CUDBTradingFieldData close{0, "Close", 0};
    CUDBTradingFieldData open{5, "IBM:Open", 1};
    CUDBTradingFitnessData quarter{3, 0.25, 2};
    CUDBTradingFitnessData whole{1, 3.0, -1};
    // Each lambda is called on the spot, so the writers have already run when the loop below
    // compares the strings.
    const TextCase cases[] = {
        {"field without offset", " VQF_NAME: Close\n\n", [&] {
             std::ostringstream out;
             close.WriteText(out);
             return out.str();
         }()},
        {"field with offset", " VQF_NAME: IBM:Open\n VQF_OFFSET: 1\n\n", [&] {
             std::ostringstream out;
             open.WriteText(out);
             return out.str();
         }()},
        {"fitness 0.25", " FIT_TYPE: 3\n FIT_THRESHOLD: 0.25\n FIT_WEIGHT: 2\n\n", [&] {
             std::ostringstream out;
             quarter.WriteText(out);
             return out.str();
         }()},
        {"fitness 3.0", " FIT_TYPE: 1\n FIT_THRESHOLD: 3\n FIT_WEIGHT: -1\n\n", [&] {
             std::ostringstream out;
             whole.WriteText(out);
             return out.str();
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.text) << c.name;

    // Each reader reads its entry back and stops at the empty line that ends it.
    std::istringstream fieldLines(" VQF_NAME: IBM:Open\r\n VQF_OFFSET: 1\r\n\r\n VQF_NAME: Next\n");
    // The lines end in carriage return and line feed. The name must come back without the carriage
    // return, and a line that holds nothing else must still count as the empty line.
    CUDBTradingFieldData field;
    EXPECT_TRUE(field.ReadText(fieldLines));
    EXPECT_EQ(field.m_fieldName, "IBM:Open");
    EXPECT_EQ(field.m_offset, 1);
    std::string rest;
    // The reader has to consume the empty line and nothing beyond it, otherwise the next entry in
    // the same stream would lose its first line.
    std::getline(fieldLines, rest);
    EXPECT_EQ(rest, " VQF_NAME: Next");

    std::istringstream fitnessLines(" FIT_THRESHOLD: 0.25\n FIT_WEIGHT: 2\n\n");
    // The text has no FIT_TYPE line, so the type is set to 3 beforehand. The reader leaves it
    // alone, which is why the result equals quarter.
    CUDBTradingFitnessData fitness{3, 0, 0};
    EXPECT_TRUE(fitness.ReadText(fitnessLines));
    EXPECT_EQ(fitness, quarter);

    // A keyword that is not the entry's own: the others are read, the result is false.
    std::istringstream odd(" FIT_THRESHOLD: 1.5\n VQF_NAME: Close\nFIT_WEIGHT\n FIT_WEIGHT: 4\n");
    // The text also holds a FIT_WEIGHT without a value, and it ends without an empty line. Neither
    // keeps the later weight of 4 from being read.
    CUDBTradingFitnessData read;
    EXPECT_FALSE(read.ReadText(odd));
    EXPECT_EQ(read.m_threshold, 1.5);
    EXPECT_EQ(read.m_weight, 4);
    std::istringstream oddField(" VQF_NAME: Low\n FIT_TYPE: 2\n");
    CUDBTradingFieldData low;
    EXPECT_FALSE(low.ReadText(oddField));
    EXPECT_EQ(low.m_fieldName, "Low");
}

TEST(TradingText, UsageDateLines)
{
    // A zero date writes no line, and midnight writes the date without a time. Offset 4 with units
    // 0 writes nothing either, so the units decide whether the offset appears.
    struct Case {
        const char* name;
        DateTime start, end;
        short offset, units;
        const char* text;
    } cases[] = {
        {"start with a time", DateTime(2004, 3, 1, 10, 30, 0), DateTime(2005, 5, 31), 0, 0,
         " TU_STARTDATE: 03/01/2004 10:30:00\n TU_ENDDATE: 05/31/2005\n"},
        {"start at midnight", DateTime(2004, 3, 1), DateTime(0.0), 0, 0, " TU_STARTDATE: 03/01/2004\n"},
        {"zero start, relative", DateTime(0.0), DateTime(2005, 5, 31, 16, 0, 0), -1, 6,
         " TU_ENDDATE: 05/31/2005 16:0:00\n TU_STARTOFFSET: -1\n TU_STARTUNITS: 6\n"},
        {"nothing", DateTime(0.0), DateTime(0.0), 4, 0, ""},
    };
    for (const auto& c : cases) {
        CUDBTradingUsageDateInfo dates;
        dates.Set(c.start, c.end, c.offset, c.units);
        std::ostringstream out;
        dates.WriteText(out);
        EXPECT_EQ(out.str(), c.text) << c.name;
    }
}

// ---- relative start dates ----

TEST(TradingUsageDates, ResolveStartDate)
{
    // Units run from minutes (1), hours, days, weeks, months and quarters to years (7). A positive
    // offset counts back from the end date, while -1 goes to the start of the current period:
    // Sunday 2005-06-12 with weeks gives Monday 2005-06-06. Months, quarters and years drop the
    // time of day and shorten the day to fit: 2005-05-31 less 3 months would be 31 February and
    // becomes 2005-02-28.
    struct Case {
        const char* name;
        DateTime end;
        short offset, units;
        const char* start;
    } cases[] = {
        {"a month back to a shorter month", DateTime(2005, 5, 31), 1, 5, "2005-04-30 00:00"},
        {"three months back to February", DateTime(2005, 5, 31), 3, 5, "2005-02-28 00:00"},
        {"February of a leap year", DateTime(2004, 5, 31), 3, 5, "2004-02-29 00:00"},
        {"February of a century year", DateTime(2100, 5, 31), 3, 5, "2100-02-28 00:00"},
        {"February of a 400th year", DateTime(2000, 5, 31), 3, 5, "2000-02-29 00:00"},
        {"months across years", DateTime(2005, 3, 15, 9, 0, 0), 5, 5, "2004-10-15 00:00"},
        {"quarters back", DateTime(2005, 1, 15), 4, 6, "2004-01-15 00:00"},
        {"a year back from 29 February", DateTime(2004, 2, 29), 1, 7, "2003-02-28 00:00"},
        {"four years back from 29 February", DateTime(2004, 2, 29), 4, 7, "2000-02-29 00:00"},
        {"a century back from 29 February", DateTime(2000, 2, 29), 100, 7, "1900-02-28 00:00"},
        {"minutes", DateTime(2005, 6, 1, 10, 30, 0), 2, 1, "2005-06-01 10:28"},
        {"hours", DateTime(2005, 6, 1, 10, 30, 0), 2, 2, "2005-06-01 08:30"},
        {"days", DateTime(2005, 6, 1, 10, 30, 0), 2, 3, "2005-05-30 10:30"},
        {"weeks keep the time", DateTime(2005, 6, 1, 10, 30, 0), 2, 4, "2005-05-18 10:30"},
        {"this hour", DateTime(2005, 6, 1, 10, 45, 30), -1, 1, "2005-06-01 10:00"},
        {"today", DateTime(2005, 6, 1, 10, 45, 30), -1, 3, "2005-06-01 00:00"},
        {"this week from a Sunday", DateTime(2005, 6, 12), -1, 4, "2005-06-06 00:00"},
        {"this week from a Wednesday", DateTime(2005, 6, 15, 12, 0, 0), -1, 4, "2005-06-13 00:00"},
        {"this month", DateTime(2005, 8, 15), -1, 5, "2005-08-01 00:00"},
        {"this quarter", DateTime(2005, 8, 15), -1, 6, "2005-07-01 00:00"},
        {"this year", DateTime(2005, 8, 15), -1, 7, "2005-01-01 00:00"},
        {"zero start units", DateTime(2005, 8, 15), 3, 8, "1899-12-30 00:00"},
        {"no offset", DateTime(2005, 8, 15), 0, 3, "1899-12-30 00:00"},
        {"no end", DateTime(0.0), 3, 3, "1899-12-30 00:00"},
        {"no units: stored start stays", DateTime(2005, 8, 15), 3, 0, "2001-01-01 00:00"},
    };
    for (const auto& c : cases) {
        CUDBTradingUsageDateInfo dates;
        // The stored start of 2001-01-01 is a marker. It survives with units 0 alone; the other
        // cases replace it, if need be with the zero date, which formats as 1899-12-30.
        dates.Set(DateTime(2001, 1, 1), c.end, c.offset, c.units);
        dates.ResolveStartDate();
        // The zero date has to be a valid one too, so validity is checked apart from the formatted
        // text.
        EXPECT_TRUE(dates.m_startDate.IsValid()) << c.name;
        EXPECT_EQ(dates.m_startDate.Format("%Y-%m-%d %H:%M"), c.start) << c.name;
    }
}

TEST(TradingUsageDates, CopyCompareClear)
{
    CUDBTradingUsageDateInfo a, b;
    a.Set(DateTime(2004, 1, 1), DateTime(2004, 6, 1), 2, 5);
    b.CopyFrom(a);
    EXPECT_TRUE(b.IsEqual(a));
    // Only the end date changes, from a valid to an invalid one, and Clear below must bring back
    // valid zero dates from that state.
    b.m_endDate = DateTime::Invalid();
    EXPECT_FALSE(b.IsEqual(a)) << "the status counts";
    b.Clear();
    EXPECT_EQ(b.m_startDate.Value(), 0.0);
    EXPECT_TRUE(b.m_startDate.IsValid());
    EXPECT_EQ(b.m_startOffsetUnits, 0);

    // The target starts with one entry and the source has two, so an append would give three and
    // fail the comparison.
    CUDBTradingFieldsList list{{1, "Open", 0}};
    CUDBTradingFieldsList other{{2, "High", 1}, {3, "Low", -1}};
    list.CopyFrom(other);
    EXPECT_EQ(list, other);
}

} // namespace

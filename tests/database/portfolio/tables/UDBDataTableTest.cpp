/*
 * Holds the layout test that the UDB_LAYOUT_CASES tables run through, and tests the Data table
 * itself. The layout test builds a table, either new or from an older layout, lets OpenOrCreate do
 * its work and compares a text dump with the expected one. The other tests follow rows through
 * creation and upgrade: stored defaults, old rows with added columns, and an upgrade in which one
 * step fails. MessageTexts collects what was reported, so an empty text means a run without
 * complaints.
 */
#include "database/portfolio/tables/UDBDataTable.h"
#include "UDBDataTestFixture.h"
#include "foundation/dao/DaoRecordset.h"

namespace {

using namespace udbtest;

// The layout test of every portfolio table: a new table has exactly the golden layout, and a
// table made as an older version left it is upgraded to the same columns and indexes.
TEST_P(UDBLayout, MatchesTheGoldenLayout)
{
    const LayoutCase& c = GetParam();
    auto table = c.make(&m_db);
    // Version 0 stands for a table that does not exist yet, so OpenOrCreate has to create it.
    // Another version first gets the layout of that age, which OpenOrCreate must then upgrade.
    if (c.version == 0) {
        ASSERT_TRUE(table->OpenOrCreate(true, 0)) << MessageTexts();
        EXPECT_EQ(schemadump::DumpTable(m_db, table->GetTableName()), c.history.golden);
    } else {
        schemadump::CreateFromDump(m_db, table->GetTableName(), LayoutAt(c.history, c.version));
        ASSERT_TRUE(table->OpenOrCreate(true, c.version)) << MessageTexts();
        table->Close();
        EXPECT_EQ(schemadump::DumpTable(m_db, table->GetTableName()), ExpectedAfterUpgrade(c.history, c.version));
    }
    EXPECT_EQ(MessageTexts(), "");
}

// Each pair after the golden text names a column and the version that introduced it.
// LayoutAt(kData, 41) therefore has Signal Primary (33) but not Data Source ID (42). A new column
// needs both a line in the text and a pair here, or the older layouts would already contain it.
const TableHistory kData{R"(Data ID INTEGER key
Name VARCHAR(255)
Ticker VARCHAR(255)
Period Flags INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
Type SMALLINT
Flags INTEGER
Last File Path VARCHAR(255)
Last File Time DATETIME REAL
Last File Type SMALLINT
Signal Primary INTEGER
Signal Secondary INTEGER
Signal Service INTEGER
Data Source ID INTEGER
Exchange ID INTEGER
Base Conversion Data ID INTEGER
index Data ID unique (Data ID)
)",
                         {{"Type", 14},
                          {"Last File Path", 18},
                          {"Last File Time", 18},
                          {"Last File Type", 18},
                          {"Period Flags", 26},
                          {"Start Date", 26},
                          {"End Date", 26},
                          {"Flags", 32},
                          {"Signal Primary", 33},
                          {"Signal Secondary", 33},
                          {"Signal Service", 33},
                          {"Data Source ID", 42},
                          {"Exchange ID", 42},
                          {"Base Conversion Data ID", 69}},
                         {{"Data ID", 35, true}},
                         {38}};
UDB_LAYOUT_CASES(Data, CUDBDataTable, kData);

class UDBData : public PortfolioTest {};

TEST_F(UDBData, ANewRowStoresTheDefaults)
{
    Create<CUDBDataTable>();
    CUDBDataSet set(&m_db);
    // The defaults are in the members as soon as the set is constructed, before Open or AddNew.
    EXPECT_EQ(set.m_periodFlags, 0x20001);
    EXPECT_EQ(set.m_type, 4);
    set.Open();
    set.AddNew();
    // Nothing is assigned between AddNew and Update, so this row consists of defaults alone.
    set.Update();
    set.AddNew();
    set.m_name = "Second";
    set.m_lastFilePath = "";
    set.m_exchangeId = 3;
    set.Update();
    set.Close();

    // A plain recordset shows what the columns really hold. A CUDBDataSet brings its own member
    // defaults, which could hide a value that was not written.
    CDaoRecordset raw(&m_db);
    raw.Open(kDaoReadOnly, "SELECT * FROM [Data] ORDER BY [Data ID]");
    ASSERT_FALSE(raw.IsEOF());
    EXPECT_EQ(raw.GetFieldVariantByName("Data ID").AsInt(), 1);
    EXPECT_EQ(raw.GetFieldVariantByName("Period Flags").AsInt(), 0x20001);
    EXPECT_EQ(raw.GetFieldVariantByName("Type").AsInt(), 4);
    EXPECT_EQ(raw.GetFieldVariantByName("Start Date").AsDouble(), 0.0);
    EXPECT_EQ(raw.GetFieldVariantByName("Last File Time").AsDouble(), 0.0);
    EXPECT_EQ(raw.GetFieldVariantByName("Name").AsText(), "");
    EXPECT_EQ(raw.GetFieldVariantByName("Base Conversion Data ID").AsInt(), 0);

    CUDBDataSet read(&m_db);
    // The test assigns no ids. The key column numbers the rows in the order they were added, so
    // "Second" is 2.
    read.SetFilterId(CUDBDataSet::kDataId, 2);
    read.Open();
    ASSERT_FALSE(read.IsEOF());
    EXPECT_EQ(read.m_name, "Second");
    EXPECT_EQ(read.m_lastFilePath, "");
    EXPECT_EQ(read.m_exchangeId, 3);
    EXPECT_EQ(read.m_dataId, 2);
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBData, ColumnsAddedByAnUpgradeReadAsEmptyOnOldRows)
{
    schemadump::CreateFromDump(m_db, "Data", LayoutAt(kData, 41));
    // The row goes in before the upgrade, at version 41, so it has no value of its own for the
    // columns that come with 42 and 69. Both must read as 0 below.
    m_db.Execute("INSERT INTO [Data] ([Name], [Ticker]) VALUES (?, ?)", {foundation::DbValue("Old"), "OLD"});
    CUDBDataTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 41));
    table.Close();
    CUDBDataSet set(&m_db);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_ticker, "OLD");
    EXPECT_EQ(set.m_dataSourceId, 0);
    EXPECT_EQ(set.m_baseConversionDataId, 0);
    set.Edit();
    // After the upgrade an old row must still be editable and must accept an empty path.
    set.m_lastFilePath = "";
    set.m_baseConversionDataId = 7;
    set.Update();
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBData, AFailingUpgradeStepIsReportedAndTheLaterOnesStillRun)
{
    // A damaged version-37 table without "[Last File Path]": the step that allows empty paths fails.
    schemadump::CreateFromDump(m_db, "Data", schemadump::Edit(LayoutAt(kData, 37), {"Last File Path "}));
    CUDBDataTable table(&m_db);
    EXPECT_FALSE(table.OpenOrCreate(true, 37));
    EXPECT_EQ(table.GetState(), CKDBTable::kFailed);
    EXPECT_NE(MessageTexts(), "");
    table.Close();
    // The dump shows that the upgrade went on after the failed step: Exchange ID comes with
    // version 42 and Base Conversion Data ID with 69, both later than the damaged version 37.
    const std::string dump = schemadump::DumpTable(m_db, "Data");
    EXPECT_NE(dump.find("Exchange ID INTEGER"), std::string::npos);
    EXPECT_NE(dump.find("Base Conversion Data ID INTEGER"), std::string::npos);
}

} // namespace

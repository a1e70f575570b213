/*
 * Checks the stored layout of the groups table, the way older layouts are brought up to date and
 * the values a new row gets. One layout text and one list of steps drive the first two tests, and
 * earlier forms of the table are derived from them. A change to the columns has to be made in both
 * and also in the column order written out in the upgrade test.
 */
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "UDBFieldTestFixture.h"

namespace {

class GroupsTable : public fieldtest::PortfolioTest {};

const char* const kGroupsLayout = R"(Group ID INTEGER key
Parent ID INTEGER
Name VARCHAR(255)
Order SMALLINT
Flags SMALLINT
Sort Field ID INTEGER
Parent Display Order SMALLINT
Period Flags INTEGER
Earliest First Date DATETIME REAL
Earliest Last Date DATETIME REAL
Latest First Date DATETIME REAL
Latest Last Date DATETIME REAL
Latest Last Date EOD DATETIME REAL
index Group ID unique (Group ID)
)";

// Each step pairs a version with the columns that arrived in it. Step 35 brings no column but
// changes the index: the first text is the line in the current layout, the second the form without
// uniqueness that stood there before.
const std::vector<schemadump::UpgradeStep> kGroupsSteps = {
    {2, {"Flags ", "Sort Field ID "}},
    {26, {"Period Flags ", "Latest First Date ", "Earliest Last Date "}},
    {31, {"Earliest First Date ", "Latest Last Date "}},
    {35, {}, {{"index Group ID unique (Group ID)", "index Group ID (Group ID)"}}},
    {43, {"Latest Last Date EOD "}},
};

TEST_F(GroupsTable, GroupsLayoutAndUpgrades)
{
    ExpectNewLayout<CUDBGroupsTable>("Groups & Portfolios", kGroupsLayout);
    ExpectUpgrades<CUDBGroupsTable>("Groups & Portfolios", kGroupsLayout, kGroupsSteps);
}

TEST_F(GroupsTable, GroupsUpgradeAddsColumnsInStepOrder)
{
    // Version 1 lies before the first step, so the table starts with just the group id, parent,
    // name, order and parent display order, and must pass through each step.
    schemadump::CreateFromDump(m_db, "Groups & Portfolios", schemadump::LayoutAt(kGroupsLayout, kGroupsSteps, 1));
    CUDBGroupsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 1));
    table.Close();
    // Upgrading appends columns, so Parent Display Order stays ahead of Flags and Sort Field ID,
    // unlike in a newly created table. Code that goes by column position would treat the two
    // differently.
    EXPECT_EQ(schemadump::DumpTable(m_db, "Groups & Portfolios"), R"(Group ID INTEGER key
Parent ID INTEGER
Name VARCHAR(255)
Order SMALLINT
Parent Display Order SMALLINT
Flags SMALLINT
Sort Field ID INTEGER
Period Flags INTEGER
Latest First Date DATETIME REAL
Earliest Last Date DATETIME REAL
Earliest First Date DATETIME REAL
Latest Last Date DATETIME REAL
Latest Last Date EOD DATETIME REAL
index Group ID unique (Group ID)
)");
}

TEST_F(GroupsTable, NewGroupRowHoldsTheDefaults)
{
    CUDBGroupsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    {
        // This set goes out of scope before the row is checked, so the values below are read from
        // the table and not left over from writing.
        CUDBGroupsSet set(&m_db);
        set.Open();
        // Only the name is assigned after this call. The other values checked below, such as flags
        // of 1 and a parent of 0, are therefore defaults.
        set.AddNew();
        set.m_name = "My Portfolio";
        set.Update();
    }
    CUDBGroupsSet set(&m_db);
    set.Open(kDaoReadOnly);
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_groupID, 1);
    EXPECT_EQ(set.m_name, "My Portfolio");
    EXPECT_EQ(set.m_flags, 1);
    EXPECT_EQ(set.m_parentID, 0);
    EXPECT_EQ(set.m_order, 0);
    for (const auto* d :
         {&set.m_earliestFirst, &set.m_earliestLast, &set.m_latestFirst, &set.m_latestLast, &set.m_latestLastEOD})
        EXPECT_EQ(*d, foundation::DateTime(0.0));
}

} // namespace

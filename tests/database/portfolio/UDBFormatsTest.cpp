/*
 * Checks the formats table from creation through use: the layout of a new table, the defaults of a
 * row saved untouched, lookups in both directions between id and name, and the upgrade of an older
 * layout. The rows are written through one recordset and read back through a second, sorted by id.
 */
#include "database/portfolio/tables/UDBFormatsTable.h"

#include "UDBFieldTestFixture.h"

namespace {

class FormatsTable : public fieldtest::PortfolioTest {};

const char* const kFormatsLayout = R"(Format ID INTEGER key
Name VARCHAR(255)
Flags INTEGER
index Format ID unique (Format ID)
)";

TEST_F(FormatsTable, FormatsLayoutUpgradeAndDefaults)
{
    ExpectNewLayout<CUDBFormatsTable>("Formats", kFormatsLayout);
    {
        CUDBFormatsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.Update();
        set.AddNew();
        set.m_name = "Signal";
        set.m_flags = 0x200000B1;
        set.Update();
    }
    CUDBFormatsSet set(&m_db);
    set.m_sort = "[Format ID]";
    set.Open(kDaoReadOnly);
    EXPECT_EQ(set.m_formatID, 1) << "numbered by the database";
    EXPECT_EQ(set.m_name, "");
    EXPECT_EQ(set.m_flags, 3380);
    set.MoveNext();
    EXPECT_EQ(set.m_formatID, 2);
    EXPECT_EQ(set.m_flags, 0x200000B1);
    set.Close();
    EXPECT_EQ(m_db.GetFormatName(2), "Signal");
    // The name was stored as "Signal", so the lookup ignores case; an unknown name gives 0.
    EXPECT_EQ(m_db.FindFormatId("signal"), 2);
    EXPECT_EQ(m_db.GetFormatName(0), "");
    EXPECT_EQ(m_db.FindFormatId("Currency"), 0);
    EXPECT_EQ(m_db.FindFormatId(""), 0) << "an empty name finds no format, not the unnamed row";

    ExpectUpgrades<CUDBFormatsTable>(
        "Formats", kFormatsLayout, {{35, {}, {{"index Format ID unique (Format ID)", "index Format ID (Format ID)"}}}});
}

} // namespace

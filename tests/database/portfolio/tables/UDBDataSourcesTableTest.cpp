/*
 * Tests the data source table on three levels: its layout, the decisions a set takes from its
 * current field values, and a stored row read back by id. The decision tests never open their set:
 * they write its fields directly and call the method. Just the row test needs a database.
 */
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "UDBDataTestFixture.h"
#include "database/common/MarketType.h"
#include "support/FakeServices.h"

namespace {

using namespace udbtest;

const TableHistory kDataSources{R"(Data Source ID INTEGER
Name VARCHAR(255)
Notes LONGTEXT
Flags INTEGER
Server VARCHAR(255)
Link For Info VARCHAR(255)
Link For Signup VARCHAR(255)
Delay For EOD SMALLINT
index Data Source ID unique (Data Source ID)
)"};
UDB_LAYOUT_CASES(DataSources, CUDBDataSourcesTable, kDataSources);

struct UsableCase {
    std::int32_t id;
    std::int32_t flags;
    std::int32_t kinds;
    bool allowService;
    bool usable;
};

TEST(UDBDataSourcesSet, IsUsableFor)
{
    // With kinds 0 no flag is asked for, yet id 1 is still refused unless allowService is true.
    // Otherwise the flags must suit the requested kinds: 0x100 satisfies 0x30000 but not 0x10000
    // alone, 0x800 satisfies 0x30000 but not 0x20000 alone, and flags 0 satisfy neither bit.
    const UsableCase cases[] = {
        {1, 0x100, 0, false, false},       {1, 0x100, 0, true, true},         {3, 0, 0, false, true},
        {3, 0x100, 0x30000, false, true},  {3, 0x800, 0x30000, false, true},  {3, 0x200, 0x10000, false, true},
        {3, 0x100, 0x10000, false, false}, {3, 0x800, 0x20000, false, false}, {3, 0, 0x30000, false, false},
    };
    CUDBDataSourcesSet set(nullptr);
    for (const auto& c : cases) {
        set.m_dataSourceId = c.id;
        set.m_flags = c.flags;
        EXPECT_EQ(set.IsUsableFor(c.kinds, c.allowService), c.usable)
            << "id " << c.id << " flags " << c.flags << " kinds " << c.kinds;
    }
}

TEST(UDBDataSourcesSet, IsConfigured)
{
    // One stored account: data source 7 with both user name and password.
    testsupport::FakeServices services;
    services.accounts[7] = {"u", "p"};
    auto* previous = foundation::InstallAppServices(&services);
    CUDBDataSourcesSet set(nullptr);
    // Flag 0x1 asks for a stored account, which id 7 has and id 3 lacks. Flag 0x10 asks for a
    // server name, so 0x11 with an empty server fails even for id 7.
    struct {
        std::int32_t id, flags;
        const char* server;
        bool configured;
    } cases[] = {
        {3, 0, "", true}, {3, 0x1, "", false}, {7, 0x1, "", true}, {7, 0x11, "", false}, {3, 0x10, "host", true},
    };
    for (const auto& c : cases) {
        set.m_dataSourceId = c.id;
        set.m_flags = c.flags;
        set.m_server = c.server;
        EXPECT_EQ(set.IsConfigured(), c.configured) << "id " << c.id << " flags " << c.flags;
    }
    // The fake is a local object, so the earlier services must be back before it is destroyed. The
    // EXPECT checks above do not leave the function, so a failed case still gets here.
    foundation::InstallAppServices(previous);
}

TEST(UDBDataSourcesSet, FuturesMonthCodes)
{
    std::string codes;
    for (const char* code : kFuturesMonthCodes)
        codes += code;
    // The leading "?" fills index 0, so month numbers 1 to 12 index their code directly: 3 gives
    // H, 12 gives Z.
    EXPECT_EQ(codes, "?FGHJKMNQUVXZA");
}

class UDBDataSources : public PortfolioTest {};

TEST_F(UDBDataSources, RowsAreWrittenAndReadById)
{
    Create<CUDBDataSourcesTable>();
    {
        CUDBDataSourcesSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataSourceId = 12;
        set.m_name = "Vendor";
        set.m_notes = "First paragraph.\n\nSecond paragraph.";
        set.m_flags = 0x10000111;
        set.Update();
    }
    CUDBDataSourcesSet set(&m_db);
    set.SetFilterId(CUDBDataSourcesSet::kDataSourceId, 12);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_name, "Vendor");
    EXPECT_EQ(set.m_notes, "First paragraph.\n\nSecond paragraph.");
    EXPECT_EQ(set.m_flags, 0x10000111);
    // Server and delay were never assigned, so the stored row must hold their empty defaults.
    EXPECT_EQ(set.m_server, "");
    EXPECT_EQ(set.m_delayForEod, 0);
}

} // namespace

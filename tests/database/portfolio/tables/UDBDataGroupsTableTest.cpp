/*
 * Checks the table's layout and that its unique index on the pair of ids rejects a repeated pair.
 * One set writes the rows and is closed before a second, filtered set reads one of them back.
 */
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "UDBDataTestFixture.h"
#include "foundation/dao/DaoException.h"

namespace {

using namespace udbtest;

const TableHistory kDataGroups{R"(Data ID INTEGER
Group ID INTEGER
Last Sort Order SMALLINT
index Data ID_Group ID unique (Data ID, Group ID)
)",
                               {{"Last Sort Order", 30}},
                               {{"Data ID_Group ID", 35}}};
UDB_LAYOUT_CASES(DataGroups, CUDBDataGroupsTable, kDataGroups);

class UDBDataGroups : public PortfolioTest {};

TEST_F(UDBDataGroups, ASeriesJoinsAGroupOnlyOnce)
{
    Create<CUDBDataGroupsTable>();
    CUDBDataGroupsSet set(&m_db);
    set.Open();
    auto add = [&](int dataId, int groupId) {
        set.AddNew();
        set.m_dataId = dataId;
        set.m_groupId = groupId;
        set.m_lastSortOrder = 5;
        set.Update();
    };
    add(1, 2);
    add(1, 3);
    // The pair (1, 2) is already stored, so this Update throws. (1, 3) was accepted because
    // uniqueness covers the pair, not the Data ID alone.
    EXPECT_THROW(add(1, 2), CDaoException);
    set.Close();

    CUDBDataGroupsSet read(&m_db);
    read.SetFilterTwoIds(CUDBDataGroupsSet::kDataId, 1, CUDBDataGroupsSet::kGroupId, 3);
    read.Open();
    ASSERT_FALSE(read.IsEOF());
    EXPECT_EQ(read.m_dataId, 1);
    EXPECT_EQ(read.m_lastSortOrder, 5);
}

} // namespace

// The groups of the solution service: found by their flags, made below the top group when asked.

#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "UDBFieldTestFixture.h"
#include "support/FakeServices.h"

#include <utility>

namespace {

// The group and flags of each series notice.
std::vector<std::pair<long long, unsigned>> GroupNotices(const testsupport::FakeServices& app)
{
    // One pair for each notice in arrival order, so a test can compare the whole sequence, repeats
    // and extra notices included, with a single expectation.
    std::vector<std::pair<long long, unsigned>> calls;
    for (const foundation::SeriesNotice& notice : app.seriesNotices)
        calls.emplace_back(notice.groupId, notice.flags);
    return calls;
}

// Each test starts from a known tree, top group 1 with the one child 2, and from an empty display
// table. The ids and orders the tests expect are counted on from there.
class ServiceGroups : public fieldtest::PortfolioTest {
protected:
    void SetUp() override
    {
        fieldtest::PortfolioTest::SetUp();
        CUDBGroupsTable groups(&m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
        groups.Close();
        CUDBFieldDisplayTable display(&m_db);
        ASSERT_TRUE(display.OpenOrCreate(true, 0));
        display.Close();
        // The child sits at order 3 although it is alone: a new child of the top group must come
        // out at 3 + 1 = 4, which a count of the children would not give.
        schemadump::Exec(m_db, "INSERT INTO [Groups & Portfolios] ([Group ID], [Parent ID], [Name], [Order], [Flags]) "
                               "VALUES (1, 0, 'My Portfolio', 1, 0), (2, 1, 'Tech', 3, 0)");
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return schemadump::detail::Query(m_db, sql); }
    std::string Groups()
    {
        std::string text;
        // Ids above 2 leave out the two groups inserted by SetUp, so an empty text means that
        // nothing was created.
        for (const auto& row : Rows("SELECT [Group ID], [Parent ID], [Name], [Order], [Flags], [Parent Display Order] "
                                    "FROM [Groups & Portfolios] WHERE [Group ID] > 2 ORDER BY 1"))
            text += row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4] + " " + row[5] + "\n";
        return text;
    }
};

TEST_F(ServiceGroups, ActiveSolutionsAreMadeBelowTheServiceGroupOnlyWhenAsked)
{
    testsupport::InstalledFakeServices app;
    // Without permission to create, a missing group is answered with 0 and no row is written.
    EXPECT_EQ(m_db.GetServiceGroupId(1, false), 0);
    EXPECT_EQ(Groups(), "");

    const long active = m_db.GetServiceGroupId(1, true);
    ASSERT_GT(active, 0);
    // Solution Service follows the top group's last child; Active Solutions is its first. The set's
    // default flag 1 stays.
    EXPECT_EQ(Groups(), "3 1 Solution Service 4 4097 0\n"
                        "4 3 Active Solutions 1 12289 1\n");
    EXPECT_EQ(active, 4);
    // Only the new group 4 gets a display row; its parent, group 3, gets none.
    EXPECT_EQ(Rows("SELECT [Group ID], [Order], [Field ID], [Width] FROM [Field Display]"),
              (std::vector<std::vector<std::string>>{{"4", "1", "-12", "35"}}));
    // Each creation is announced with the id of the parent: 1 for the new group 3, then 3 for the
    // new group 4.
    EXPECT_EQ(GroupNotices(app), (std::vector<std::pair<long long, unsigned>>{{1, 0x4000000}, {3, 0x4000000}}));

    // The second request must find the group instead of making it: still 2 inserted and 2 created
    // groups, one display row and no further notice.
    app.seriesNotices.clear();
    EXPECT_EQ(m_db.GetServiceGroupId(1, true), active);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Groups & Portfolios]")[0][0], "4");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Field Display]")[0][0], "1");
    EXPECT_TRUE(app.seriesNotices.empty());
    ExpectNoMessages();
}

TEST_F(ServiceGroups, GroupsAreFoundByTheirFlagsAndGetTheirNamesBack)
{
    const long active = m_db.GetServiceGroupId(1, true);
    const long service = m_db.GetServiceGroupId(0, false);
    ASSERT_GT(service, 0);
    // Only the name changes here. The flags stay, and they are what the next lookup goes by.
    schemadump::Exec(m_db, "UPDATE [Groups & Portfolios] SET [Name] = 'solutions' WHERE [Group ID] = " +
                               std::to_string(service));
    // A user group that happens to carry the fixed name is no service group.
    schemadump::Exec(m_db, "INSERT INTO [Groups & Portfolios] ([Group ID], [Parent ID], [Name], [Order], [Flags]) "
                           "VALUES (9, " +
                               std::to_string(service) + ", 'Previous Solutions', 7, 0)");

    testsupport::InstalledFakeServices app;
    EXPECT_EQ(m_db.GetServiceGroupId(0, true), service);
    EXPECT_EQ(Rows("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = " + std::to_string(service))[0][0],
              "Solution Service");
    // Restoring the name sends one notice that carries the group's own id, unlike a creation,
    // which carries the parent's.
    EXPECT_EQ(GroupNotices(app), (std::vector<std::pair<long long, unsigned>>{{service, 4}}));

    // Every selector other than 0 and 1 means the previous solutions.
    const long previous = m_db.GetServiceGroupId(2, true);
    EXPECT_NE(previous, 9);
    EXPECT_NE(previous, active);
    EXPECT_EQ(m_db.GetServiceGroupId(-1, true), previous);
    // The order is one past the highest sibling: the user's group 9 holds 7, so this one gets 8.
    // Its flags equal those of Solution Service itself, 4097, while Active Solutions has 12289.
    EXPECT_EQ(Rows("SELECT [Order], [Flags] FROM [Groups & Portfolios] WHERE [Group ID] = " + std::to_string(previous)),
              (std::vector<std::vector<std::string>>{{"8", "4097"}}));
    EXPECT_EQ(m_db.GetServiceGroupId(1, false), active);
    ExpectNoMessages();
}

} // namespace

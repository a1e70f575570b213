/*
 * Exercises the group object against a real test database: rows are added through the fixture, a
 * CAutoVQGroup is bound to one by SetID, and each call's result code and output are compared.
 * Objects carry little but the id, so rows changed or deleted behind them with SQL show up at the
 * next call. Outputs are often prefilled with another value to prove that a call overwrites them
 * even when it fails or has nothing to report.
 */
#include "AutomationFixture.h"

#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQGroup.h"

namespace automationtest {
namespace {

using namespace automation;

using GroupTest = AutomationTest;

// Reduces a collection to its ids in item order, so one comparison checks both membership and
// order.
std::vector<long> Ids(const std::vector<std::shared_ptr<CAutoVQGroup>>& items)
{
    std::vector<long> ids;
    for (const auto& item : items)
        ids.push_back(item->BoundId());
    return ids;
}

TEST_F(GroupTest, AnUnboundGroupAnswersOnlyItsNameAndId)
{
    CAutoVQGroup group(m_host);
    // The stale text proves that reading an unbound group clears the output while still answering
    // S_OK.
    std::string name = "stale";
    EXPECT_EQ(group.get_Name(name), S_OK);
    EXPECT_EQ(name, "");
    EXPECT_EQ(group.put_Name("x"), E_NOTIMPL);
    std::shared_ptr<CAutoVQGroup> child;
    EXPECT_EQ(group.CreateSubgroup("x", child), E_NOTIMPL);
    EXPECT_EQ(group.SetID(-2), E_FAIL);
    EXPECT_EQ(group.Delete(), E_NOTIMPL);
}

TEST_F(GroupTest, SubgroupsKeepTheirOrderAndMayShareAName)
{
    CAutoVQGroup root(m_host);
    root.SetID(CUDBGroupsSet::kTopGroupId);
    const long tech = AddGroup("Tech");
    CAutoVQGroup parent(m_host);
    parent.SetID(tech);
    std::shared_ptr<CAutoVQGroup> first, second;
    EXPECT_EQ(parent.CreateSubgroup("", first), E_INVALIDARG);
    ASSERT_EQ(parent.CreateSubgroup("Chips", first), S_OK);
    ASSERT_EQ(parent.CreateSubgroup("Chips", second), S_OK);
    EXPECT_NE(first->BoundId(), second->BoundId());
    std::shared_ptr<CAutoVQGroupCollection> children;
    ASSERT_EQ(parent.get_Groups(children), S_OK);
    EXPECT_EQ(Ids(children->Items()), (std::vector<long>{first->BoundId(), second->BoundId()}));
    // The search ignores case, and of two children with the same name it returns the one created
    // first.
    CAutoVQGroupCollection::ItemPtr found;
    EXPECT_EQ(children->FindByName("chips", found), S_OK);
    EXPECT_EQ(found->BoundId(), first->BoundId());

    std::shared_ptr<CAutoVQGroup> up;
    ASSERT_EQ(first->get_ParentGroup(up), S_OK);
    EXPECT_EQ(up->BoundId(), tech);
    // With parent id 0 the call still succeeds but must reset the pointer, which holds the Tech
    // group from the call above.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Parent ID] = 0 WHERE [Group ID] = ?",
                 std::vector<foundation::DbValue>{tech});
    EXPECT_EQ(parent.get_ParentGroup(up), S_OK);
    EXPECT_EQ(up, nullptr);
}

TEST_F(GroupTest, RenameMembersPeriodAndDeletion)
{
    const long id = AddGroup("Energy");
    const long oil = AddSeries("XOM");
    const long gas = AddSeries("CVX");
    AddMember(oil, id);
    AddMember(gas, id);
    CAutoVQGroup group(m_host);
    group.SetID(id);
    EXPECT_EQ(group.put_Name(""), E_INVALIDARG);
    EXPECT_EQ(group.put_Name("Oil & Gas"), S_OK);
    std::string name;
    group.get_Name(name);
    EXPECT_EQ(name, "Oil & Gas");

    std::shared_ptr<CAutoVQDataSeriesCollection> series;
    ASSERT_EQ(group.get_DataSeries(series), S_OK);
    ASSERT_EQ(series->Items().size(), 2u);
    EXPECT_EQ(series->Items()[0]->BoundId(), oil);

    // The flags split into a high word for the type and a low word for the width: 0x20007 gives
    // type 2 and width 7, read as 7 days of 1440 minutes, so 10080.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Period Flags] = ? WHERE [Group ID] = ?",
                 std::vector<foundation::DbValue>{0x20007, id});
    long type = 0;
    short minutes = 0;
    EXPECT_EQ(group.get_PeriodType(type), S_OK);
    EXPECT_EQ(group.get_PeriodWidth(minutes), S_OK);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(minutes, 10080);

    EXPECT_EQ(group.Delete(), S_OK);
    EXPECT_EQ(group.get_Name(name), E_OBJECT_REQUIRED);
    EXPECT_EQ(group.put_Name("again"), E_OBJECT_REQUIRED);
    EXPECT_EQ(group.get_PeriodType(type), E_OBJECT_REQUIRED);
    // The type held 2 from the earlier read, so 1 shows that the failing call writes its own
    // default.
    EXPECT_EQ(type, 1);
}

} // namespace
} // namespace automationtest

// Groups and memberships: adding groups, series joining and moving, placeholders and display
// columns.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

namespace {

using groupstest::DateTime;
using groupstest::DbValue;

class GroupOps : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        // The base fixture opens the way to the database that the next query reads, so the order
        // of these two lines matters.
        PortfolioFixture::SetUp();
        // The group with the lowest id serves as the parent for the groups the tests add. Taking
        // it from the table avoids relying on a fixed id.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }
    long OrderOf(long group)
    {
        return ScalarLong("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)});
    }
    long GroupField(long group, const std::string& name)
    {
        // The condition on the data id keeps the look-up to fields the group owns itself; a series
        // field that names the same group would match otherwise. The tests read -1 as the sign
        // that there is no such field.
        return ScalarLong("SELECT [Field ID] FROM [Fields] WHERE [Group ID] = ? AND [Data ID] = 0 AND [Name] = ?",
                          {DbValue(group), DbValue(name)});
    }
    long m_top = 0;
};

TEST_F(GroupOps, NewGroupIsTheLastChildOfItsParent)
{
    const long first = m_db.AddGroup("One", m_top);
    const long second = m_db.AddGroup("Two", m_top);
    EXPECT_GT(first, m_top);
    EXPECT_EQ(OrderOf(first), 1);
    EXPECT_EQ(OrderOf(second), 2);
    // With the second child gone, One is left at order 1 and the next child gets 2 again. The new
    // order thus follows from the siblings still stored, not from a counter that only grows.
    m_db.DeleteRowsById("Groups & Portfolios", "[Group ID]", second);
    EXPECT_EQ(OrderOf(m_db.AddGroup("Three", m_top)), 2);
    const long child = m_db.AddGroup("Child", first);
    EXPECT_EQ(OrderOf(child), 1) << "orders count among siblings only";
    EXPECT_EQ(ScalarLong("SELECT [Parent ID] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(child)}),
              first);
    ASSERT_FALSE(m_services.seriesNotices.empty());
    // The last notice belongs to the adding of Child, and it carries the id of the parent, not
    // that of the new group.
    EXPECT_EQ(m_services.seriesNotices.back().groupId, first);
    EXPECT_EQ(m_services.seriesNotices.back().flags, 0x2000000u);
}

TEST_F(GroupOps, JoiningTwiceKeepsOneMembershipAndChangesNothing)
{
    const long g = m_db.AddGroup("G", m_top);
    const long s = AddSeries("S");
    // The third argument is the group to leave, and 0 means that the series only joins. The moving
    // test below passes a real group there.
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, g, 0, 50));
    EXPECT_EQ(m_services.m_tasks.back().kind, 1);
    EXPECT_EQ(m_services.m_tasks.back().steps, 4);
    // The progress has to reach the 4 steps announced above; a lower number would mean that the
    // task ended with steps still open.
    EXPECT_EQ(m_services.progress[1], 4) << "every step of the adding task is taken";
    EXPECT_GT(GroupField(g, "Close"), 0);
    EXPECT_TRUE(ScalarLong("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}) & 0x1000);
    // The field count is taken and the notices are cleared after the first join, so what is
    // checked below can only stem from the second one.
    const auto fields = Count("Fields");
    m_services.seriesNotices.clear();

    // Joining again counts as success, because the wanted state exists already. The caller can
    // therefore not tell from the result whether a row was added.
    EXPECT_TRUE(m_db.AddSeriesToGroup(s, g));

    EXPECT_EQ(Count("Data Groups", "[Data ID] = ?", {DbValue(s)}), 1);
    EXPECT_EQ(Count("Fields"), fields);
    EXPECT_TRUE(m_services.seriesNotices.empty());
    // A negative id on either side and a pair of zeros are refused, in contrast to the repeated
    // join, which returns true.
    for (auto [data, group] : {std::pair{-1L, g}, {s, -1L}, {0L, 0L}})
        EXPECT_FALSE(m_db.AddSeriesToGroup(data, group));
}

TEST_F(GroupOps, LaterMembershipsSortAfterEarlierOnes)
{
    const long g = m_db.AddGroup("G", m_top);
    const long s1 = AddSeries("S1"), s2 = AddSeries("S2");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s1, g));
    ASSERT_TRUE(m_db.AddSeriesToGroup(s2, g));
    EXPECT_LT(ScalarLong("SELECT [Last Sort Order] FROM [Data Groups] WHERE [Data ID] = ?", {DbValue(s1)}),
              ScalarLong("SELECT [Last Sort Order] FROM [Data Groups] WHERE [Data ID] = ?", {DbValue(s2)}));
}

TEST_F(GroupOps, MovingLeavesOneMembershipAndReflectsTheFieldsInTheNewGroup)
{
    const long from = m_db.AddGroup("From", m_top);
    const long to = m_db.AddGroup("To", m_top);
    const long s = AddSeries("S");
    // The field must exist before the series joins, since joining is what reflects the fields of
    // the series in the group.
    AddField(s, 0, "Mine", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, from));
    ASSERT_GT(GroupField(from, "Mine"), 0);
    // The first join has already set bit 0x1000 in the flags. Resetting them to 0 makes the check
    // after the move prove that the move sets the bit itself.
    m_db.Execute("UPDATE [Data] SET [Flags] = 0 WHERE [Data ID] = ?", {DbValue(s)});
    // Without this the tasks of the first join would show up in the list of kinds compared below.
    m_services.m_tasks.clear();

    ASSERT_TRUE(m_db.AddSeriesToGroup(s, to, from, 60));

    EXPECT_EQ(Count("Data Groups", "[Data ID] = ?", {DbValue(s)}), 1);
    EXPECT_EQ(Count("Data Groups", "[Data ID] = ? AND [Group ID] = ?", {DbValue(s), DbValue(to)}), 1);
    EXPECT_GT(GroupField(to, "Mine"), 0);
    EXPECT_EQ(GroupField(from, "Mine"), -1) << "the group left no longer reflects the series' field";
    EXPECT_TRUE(ScalarLong("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}) & 0x1000);
    std::vector<int> kinds;
    for (const auto& t : m_services.m_tasks)
        if (t.name == "series")
            kinds.push_back(t.kind);
    EXPECT_EQ(kinds, (std::vector<int>{15, 1, 23, 8, 33})) << "move, add, removal, withdrawal, closing step";
    // The presence of the entry is checked first because the index operator on the next line would
    // create a missing one with the value false, and a task that never completed would then look
    // successful.
    EXPECT_EQ(m_services.completed.count(1), 1u);
    EXPECT_FALSE(m_services.completed[1]) << "the move task completes as successful";
}

TEST_F(GroupOps, PlaceholdersReflectFieldsNotPendingDeletionWithTheirKind)
{
    const long g = m_db.AddGroup("G", m_top);
    const long source = m_db.AddGroup("Source", m_top);
    const long s = AddSeries("S");
    const long calc = AddField(s, 0, "Calc", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 40);
    const long gone = AddField(s, 0, "Gone", kOriginFunction);
    // The value 3 marks the field as waiting for its deletion. It is set before the fields are
    // reflected, so the group must never get a placeholder for it.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(gone)});
    AddField(0, source, "G1", kOriginFunction);
    AddField(0, source, "G2", kOriginFunction);

    // The first two arguments name the source, either a series or a group, with 0 for the one not
    // used. Both kinds of source end up in the same group here.
    m_db.CreateGroupFieldsFrom(s, 0, g);
    m_db.CreateGroupFieldsFrom(0, source, g);
    m_db.CreateGroupFieldsFrom(s, 0, g); // again: found, not duplicated

    EXPECT_EQ(GroupField(g, "Gone"), -1);
    const long placeholder = GroupField(g, "Calc");
    ASSERT_GT(placeholder, 0);
    // The placeholder keeps the function and primary output bits of its source and gains the
    // placeholder bit. The bit for having inputs is dropped, so the flags are not a plain copy.
    EXPECT_EQ(ScalarLong("SELECT [Origin Flags] FROM [Fields] WHERE [Field ID] = ?", {DbValue(placeholder)}),
              kOriginFunction | kOriginPrimaryOutput | kOriginPlaceholder);
    EXPECT_EQ(ScalarLong("SELECT [Type] FROM [Fields] WHERE [Field ID] = ?", {DbValue(placeholder)}), 40);
    // The placeholder refers back to the series field it was made from, which is how its
    // definition can be found.
    EXPECT_EQ(ScalarLong("SELECT [Definition Field ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(placeholder)}),
              calc);
    EXPECT_GT(GroupField(g, "G1"), 0);
    EXPECT_GT(GroupField(g, "G2"), 0);
    // Close comes with the series that AddSeries makes. Had the repeated call not found the
    // existing fields, Close and Calc would be there twice and the count would be 6.
    EXPECT_EQ(Count("Fields", "[Group ID] = ?", {DbValue(g)}), 4) << "Close, Calc, G1, G2";
}

TEST_F(GroupOps, DisplayColumnsAppendOnceAcrossTheAncestors)
{
    const long parent = m_db.AddGroup("P", m_top);
    const long g = m_db.AddGroup("G", parent);
    const long inParent = AddField(0, parent, "X", kOriginFunction);
    const long f1 = AddField(0, g, "A", kOriginFunction), f2 = AddField(0, g, "B", kOriginFunction),
               f3 = AddField(0, g, "C", kOriginFunction);
    ASSERT_TRUE(m_db.AddFieldToGroupDisplay(parent, inParent, false));
    ASSERT_TRUE(m_db.AddFieldToGroupDisplay(g, f1, false));
    ASSERT_TRUE(m_db.AddFieldToGroupDisplay(g, f2, false));
    // The columns added so far are set-up; clearing here lets the check for exactly one notice
    // cover the next call alone.
    m_services.seriesNotices.clear();
    ASSERT_TRUE(m_db.AddFieldToGroupDisplay(g, f3, true));

    // The new column comes after the two the group has already, hence 3. The column of the parent
    // blocks duplicates but takes no place in this numbering, or the order would be 4.
    EXPECT_EQ(ScalarLong("SELECT [Order] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(f3)}), 3);
    // The fields A and C are made alike except for their names. C, added with true as the last
    // argument, gets the width 35, while A, added with false, gets -1.
    EXPECT_EQ(ScalarLong("SELECT [Width] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(f3)}), 35);
    EXPECT_EQ(ScalarLong("SELECT [Width] FROM [Field Display] WHERE [Field ID] = ?", {DbValue(f1)}), -1) << "fitted to its values";
    ASSERT_EQ(m_services.seriesNotices.size(), 1u);
    EXPECT_EQ(m_services.seriesNotices[0].flags, 0x4000000u);

    EXPECT_FALSE(m_db.AddFieldToGroupDisplay(g, f2, false)) << "a column of the group already";
    EXPECT_FALSE(m_db.AddFieldToGroupDisplay(g, inParent, false)) << "a column of its parent";
    EXPECT_FALSE(m_db.AddFieldToGroupDisplay(g, 0, false));
    EXPECT_FALSE(m_db.AddFieldToGroupDisplay(-1, f1, false));
    // The refused calls above must leave no row behind, so the group still has its three columns.
    EXPECT_EQ(Count("Field Display", "[Group ID] = ?", {DbValue(g)}), 3);
}

TEST_F(GroupOps, MembershipChangesRecomputeTheGroupsDatesAndPeriod)
{
    const long g = m_db.AddGroup("G", m_top);
    // The dates are written before the series joins, because joining is what makes the group take
    // over the dates of its members. EXPECT is used as the fatal ASSERT forms cannot stand in a
    // function that returns a value.
    auto addWithDates = [&](const std::string& ticker, std::int32_t period, DateTime first, DateTime last) {
        const long s = AddSeries(ticker, period);
        m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                     {DbValue(first), DbValue(last), DbValue(s)});
        EXPECT_TRUE(m_db.AddSeriesToGroup(s, g));
        return s;
    };
    // Each call opens a fresh set and so reads the row as it is stored at that moment. The period
    // is cast to double because the return statements of a lambda must agree on one type.
    auto groupValue = [&](const std::string& column) {
        CUDBGroupsSet set(&m_db);
        set.SetFilterId(CUDBGroupsTable::kGroupID, g);
        set.Open(kDaoReadOnly);
        if (column == "period")
            return static_cast<double>(set.m_periodFlags);
        return column == "first" ? set.m_earliestFirst.Value() : set.m_latestLast.Value();
    };
    const long s1 = addWithDates("S1", 0x20001, DateTime(2001, 1, 2), DateTime(2004, 6, 30));
    addWithDates("S2", 0x20001, DateTime(1999, 5, 3), DateTime(2003, 12, 31));
    // The two ends come from different members: S2 starts earlier, in 1999, and S1 ends later, in
    // 2004.
    EXPECT_EQ(groupValue("first"), DateTime(1999, 5, 3).Value());
    EXPECT_EQ(groupValue("last"), DateTime(2004, 6, 30).Value());
    EXPECT_EQ(groupValue("period"), 0x20001);

    EXPECT_TRUE(m_db.DeleteSeries(s1));
    // With S1 gone the end moves back to that of S2. The range is therefore worked out from the
    // remaining members and not merely widened as series join.
    EXPECT_EQ(groupValue("last"), DateTime(2003, 12, 31).Value());

    // S3 has the same dates as S2 and differs in its period alone. The result 0x28000 is neither
    // of the two values nor their union, 0x20007, so mixed periods get a value of their own.
    addWithDates("S3", 0x20007, DateTime(1999, 5, 3), DateTime(2003, 12, 31));
    EXPECT_EQ(groupValue("period"), 0x28000) << "end-of-day bars of two lengths";
}

} // namespace

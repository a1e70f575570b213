// Stored date ranges: a series' first and last bar, and a group's five dates and merged period
// flags, kept up to date after bars come and go, widened by one member or recomputed, up the tree.

#include "UDBUpdateQueueTestFixture.h"

#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/time/Period.h"

namespace queuetest {
namespace {

using foundation::kPeriodDaily;
// An intraday period, to be mixed with daily series in one group.
constexpr std::int32_t kFiveMinutes = foundation::Period::Minutes(5).Code();

// Bars are written straight into a series' value table, and a call to UpdateSeriesDateRange or one
// of the group updates then has to bring the stored dates into line. Days are plain numbers such
// as 100, so expected ranges can be worked out by hand. Each test checks the stored values and,
// where it matters, which groups were announced; the recorded notices pile up until Forget is
// called.
class DateRanges : public QueueFixture {
protected:
    // A series of that period with a value table holding bars on the given days.
    long AddSeriesWithBars(const std::string& ticker, std::int32_t period, const std::vector<double>& days)
    {
        const long id = AddSeries(ticker);
        Exec("UPDATE [Data] SET [Period Flags] = ? WHERE [Data ID] = ?",
             {DbValue(static_cast<long>(period)), DbValue(id)});
        // The value table has to exist before bars can be inserted by SQL.
        CUDBSeriesTable table(&m_db, id, 0);
        EXPECT_TRUE(table.OpenOrCreate(true, 0));
        AddBars(id, days);
        // Stores the first and last date while the series belongs to no group yet; the tests add
        // memberships afterwards and bring the groups up to date themselves.
        m_db.UpdateSeriesDateRange(id, 0);
        return id;
    }
    // Writes bars without updating any range, so that a test chooses when and how the update runs.
    // A fraction is the time of day: 135.5 is noon of day 135.
    void AddBars(long id, const std::vector<double>& days)
    {
        for (double d : days)
            Exec("INSERT INTO [" + CUDBSeriesTable::TableNameFor(id, 0) + "] ([Date]) VALUES (?)", {DbValue(d)});
    }
    void DeleteBarsFrom(long id, double day)
    {
        Exec("DELETE FROM [" + CUDBSeriesTable::TableNameFor(id, 0) + "] WHERE [Date] >= ?", {DbValue(day)});
    }

    struct Range {
        double earliestFirst, latestFirst, earliestLast, latestLast, latestLastEod;
        long period;
        bool operator==(const Range&) const = default;
    };
    // Dates that are not valid read as 0, so a group without bars compares as plain zeros.
    Range GroupRange(long groupId)
    {
        CUDBGroupsSet set(&m_db);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kDaoReadOnly);
        auto v = [](const DateTime& d) { return d.IsValid() ? d.Value() : 0.0; };
        return {v(set.m_earliestFirst), v(set.m_latestFirst),   v(set.m_earliestLast),
                v(set.m_latestLast),    v(set.m_latestLastEOD), set.m_periodFlags};
    }
    // Takes both dates as they are, without the check for valid ones; the tests use it only on
    // series that have bars.
    std::pair<double, double> SeriesRange(long dataId)
    {
        CUDBDataSet set(&m_db);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kDaoReadOnly);
        return {set.m_startDate.Value(), set.m_endDate.Value()};
    }
    // Keeps only notices whose flags are exactly 0x20000, in the order raised, so the order of the
    // groups can be checked too. The list is not cleared.
    std::vector<long long> NotifiedGroups()
    {
        std::vector<long long> groups;
        for (const auto& n : m_services.seriesNotices)
            if (n.flags == 0x20000)
                groups.push_back(n.groupId);
        return groups;
    }
};

TEST_F(DateRanges, GroupsMergeTheirSeriesAndSubgroups)
{
    const long parent = AddGroup("Parent", 0);
    const long group = AddGroup("Group", parent);
    const long child = AddGroup("Child", group);
    const long empty = AddGroup("Empty", 0, 0, 2);
    const long daily = AddSeriesWithBars("D", kPeriodDaily, {100, 110, 120});
    const long intraday = AddSeriesWithBars("M", kFiveMinutes, {95, 135.5});
    const long deep = AddSeriesWithBars("Deep", kPeriodDaily, {105, 130});
    AddMember(daily, group);
    AddMember(intraday, group);
    AddMember(deep, child);
    m_services.Forget();

    // For "Group" the first dates are 100, 95 and, through its child, 105, so they span 95 to 105.
    // The last dates 120, 135.5 and 130 span 120 to 135.5. Without the intraday series the latest
    // end is 130.
    m_db.UpdateAllGroupDateRanges(false);
    // With a single series the earliest and latest of each pair are the same.
    EXPECT_EQ(GroupRange(child), (Range{105, 105, 130, 130, 130, kPeriodDaily}));
    // Mixed bar lengths give 0x8000 with the union of the kinds; the EOD date ignores intraday bars.
    EXPECT_EQ(GroupRange(group), (Range{95, 105, 120, 135.5, 130, 0x38000}));
    // The parent has no series of its own, so its only subgroup decides every value.
    EXPECT_EQ(GroupRange(parent), GroupRange(group));
    EXPECT_EQ(GroupRange(empty), (Range{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(NotifiedGroups(), (std::vector<long long>{child, group, parent}))
        << "highest id first; the parent follows its changed child and is then unchanged";
}

TEST_F(DateRanges, AppendedBarsRaiseOnlyTheLatestLastDateUpTheTree)
{
    const long parent = AddGroup("Parent", 0);
    const long group = AddGroup("Group", parent);
    const long s = AddSeriesWithBars("S", kPeriodDaily, {100, 110});
    AddMember(s, group);
    m_db.UpdateAllGroupDateRanges(true);
    m_services.Forget();

    AddBars(s, {115});
    // The 1 stands for appended bars: only the latest last date is raised, from 110 to 115. The
    // earliest last date and the end-of-day date stay at 110, although the group's only series now
    // ends at 115; a recomputation is what would move them.
    m_db.UpdateSeriesDateRange(s, 1);
    EXPECT_EQ(SeriesRange(s), std::make_pair(100.0, 115.0));
    EXPECT_EQ(GroupRange(group), (Range{100, 100, 110, 115, 110, kPeriodDaily}));
    EXPECT_EQ(GroupRange(parent), (Range{100, 100, 110, 115, 110, kPeriodDaily}));
    EXPECT_EQ(NotifiedGroups(), (std::vector<long long>{group, parent}));

    // A group already reaching further is not written.
    Exec("UPDATE [Groups & Portfolios] SET [Latest Last Date] = 200 WHERE [Group ID] = ?", {DbValue(group)});
    m_services.Forget();
    AddBars(s, {116});
    // The series now ends at 116, below the 200 stored, so the group is neither written nor
    // announced and its parent is not visited.
    m_db.UpdateSeriesDateRange(s, 1);
    EXPECT_EQ(GroupRange(group).latestLast, 200);
    EXPECT_TRUE(NotifiedGroups().empty());
}

TEST_F(DateRanges, AFirstAppendStoresTheSeriesDatesAndLeavesTheGroupsAlone)
{
    const long group = AddGroup("Group", 0);
    const long s = AddSeriesWithBars("S", kPeriodDaily, {});
    AddMember(s, group);
    // Recomputes the group while its series is still without bars: it gets no dates but does take
    // the period flags, which is why these appear in the final comparison.
    m_db.UpdateGroupDateRange(group, 0, 0, true, DateTime(0.0));
    AddBars(s, {100, 101});
    m_db.UpdateSeriesDateRange(s, 1);
    EXPECT_EQ(SeriesRange(s), std::make_pair(100.0, 101.0));
    EXPECT_EQ(GroupRange(group), (Range{0, 0, 0, 0, 0, kPeriodDaily}));
}

TEST_F(DateRanges, DeletedBarsRecomputeTheGroupsAndTheirAncestors)
{
    const long parent = AddGroup("Parent", 0);
    const long group = AddGroup("Group", parent);
    const long s = AddSeriesWithBars("S", kPeriodDaily, {100, 110, 120});
    AddMember(s, group);
    m_db.UpdateAllGroupDateRanges(true);

    // Removes the bars at 110 and 120. The update with 0 recomputes, so the latest dates can fall
    // from 120 to 100, which raising alone could not do.
    DeleteBarsFrom(s, 110);
    m_db.UpdateSeriesDateRange(s, 0);
    EXPECT_EQ(GroupRange(group), (Range{100, 100, 100, 100, 100, kPeriodDaily}));
    EXPECT_EQ(GroupRange(parent), GroupRange(group));

    // Without bars the group keeps no dates of them.
    DeleteBarsFrom(s, 0);
    m_db.UpdateSeriesDateRange(s, 0);
    // The period flags stay, as they come from the series that are still members and not from
    // their bars.
    EXPECT_EQ(GroupRange(group), (Range{0, 0, 0, 0, 0, kPeriodDaily}));
    EXPECT_EQ(GroupRange(parent), GroupRange(group));
}

TEST_F(DateRanges, AncestorsFollowOnlyWhileTheirValuesChange)
{
    const long top = AddGroup("Top", 0);
    const long middle = AddGroup("Middle", top);
    const long low = AddGroup("Low", middle);
    const long wide = AddSeriesWithBars("Wide", kPeriodDaily, {50, 300});
    const long inner = AddSeriesWithBars("Inner", kPeriodDaily, {150, 160});
    const long narrow = AddSeriesWithBars("Narrow", kPeriodDaily, {100, 200});
    AddMember(wide, middle);
    AddMember(inner, middle);
    AddMember(narrow, low);
    m_db.UpdateAllGroupDateRanges(true);
    // The first dates of the two direct series are 50 and 150, their last dates 300 and 160. The
    // narrow series in the subgroup, 100 to 200, lies within both pairs and sets none of the
    // values.
    const Range before{50, 150, 160, 300, 300, kPeriodDaily};
    ASSERT_EQ(GroupRange(middle), before);
    m_services.Forget();

    // The new first date of 90 changes "Low", but for "Middle" it still falls between 50 and 150.
    // Nothing changes there, so the climb ends and "Top" is not reached.
    AddBars(narrow, {90});
    m_db.UpdateSeriesDateRange(narrow, 0);
    EXPECT_EQ(GroupRange(low), (Range{90, 90, 200, 200, 200, kPeriodDaily}));
    EXPECT_EQ(GroupRange(middle), before) << "the middle group's own series still decide";
    EXPECT_EQ(NotifiedGroups(), (std::vector<long long>{low}));

    // One series or one subgroup only widens the stored values.
    Exec("UPDATE [Groups & Portfolios] SET [Earliest First Date] = 10 WHERE [Group ID] = ?", {DbValue(low)});
    m_services.Forget();
    // Widens from the one subgroup named. Its 10 is below the stored 50, so the middle group
    // changes, and because it did, the top group follows.
    m_db.UpdateGroupDateRange(middle, 0, low, false, DateTime(0.0));
    EXPECT_EQ(GroupRange(middle).earliestFirst, 10);
    EXPECT_EQ(GroupRange(top).earliestFirst, 10);
    // The series starts at 50, which a recomputation might bring back; widening keeps the smaller
    // 10.
    m_db.UpdateGroupDateRange(middle, wide, 0, false, DateTime(0.0));
    EXPECT_EQ(GroupRange(middle).earliestFirst, 10) << "widening never narrows";
}

TEST_F(DateRanges, FlaggingASeriesQueuesItForTheDataManager)
{
    const long s = AddSeries("S", 0x4);
    m_db.FlagSeriesForGroupUpdate(s);
    // Flagging twice leaves the same stored value, 0x4 with 0x1000 added, but queues the series
    // each time.
    m_db.FlagSeriesForGroupUpdate(s);
    EXPECT_EQ(ScalarFlags(s), 0x1004);
    EXPECT_EQ(m_services.queuedSeries, (std::vector<long long>{s, s}));
    // Zero is no series and is ignored, so the queue stays at two entries.
    m_db.FlagSeriesForGroupUpdate(0);
    EXPECT_EQ(m_services.queuedSeries.size(), 2u);
}

} // namespace
} // namespace queuetest

// Look-ups of series and groups on the portfolio object: names and periodicities, market types,
// counts, the group tree, date ranges, one bar's value, views, and the trading-field check.

#include "UDBLookupsFixture.h"

#include "database/common/DetectPeriodFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/numeric/MissingValue.h"

#include "SchemaDump.h"
#include "support/FakeServices.h"

#include <array>
#include <string>
#include <vector>

namespace {

using foundation::DateTime;
using foundation::DbValue;
using lookuptest::LookupsTest;

// Test fixture on top of LookupsTest, whose m_db both the helpers and the tests use. The helpers
// write and count rows directly, through record sets and SQL, so the rows a test starts from and
// the rows it counts do not pass through the look-up being tested.
class SeriesLookups : public LookupsTest {
protected:
    // Each call appends a trading row instead of editing an existing one, so the tests call it at
    // most once per series. A series that is skipped has no row at all, which is the "without
    // settings" case of the market type test.
    void SetMarketType(long dataId, short type)
    {
        CUDBDataTradingSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = dataId;
        set.m_marketType = type;
        set.Update();
    }

    // Adds a view plus exactly one row in its field table and one in its subchart table, then
    // returns the new id. Because of that one-to-one ratio, the child row counts must equal the
    // view count after pruning.
    long AddView(long dataId, const std::string& name, short source, short restoreOrder)
    {
        CUDBDataViewsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = dataId;
        set.m_name = name;
        set.m_source = source;
        set.m_restoreOrder = restoreOrder;
        set.Update();
        set.Close();
        // The new id is read back through a second set, sorted on the view id, by taking its first
        // record. This relies on the row just added sorting first, so no other view may be
        // inserted in between.
        CUDBDataViewsSet last(&m_db);
        last.SetSortOrder(CUDBDataViewsSet::kDataViewId, true);
        last.Open(kDaoReadOnly);
        const long id = last.m_dataViewId;
        m_db.Execute("INSERT INTO [Data View Fields] ([Data View ID], [Field ID]) VALUES (?, 1)", {DbValue(id)});
        m_db.Execute("INSERT INTO [Data View Subcharts] ([Data View ID]) VALUES (?)", {DbValue(id)});
        return id;
    }

    // Reads the first column of the first row as a whole number. A query without rows gives -1,
    // which keeps "no such row" apart from a stored 0; text that does not start with a number
    // makes std::stol throw.
    long Count(const std::string& sql)
    {
        const auto rows = schemadump::detail::Query(m_db, sql);
        return rows.empty() ? -1 : std::stol(rows[0][0]);
    }
};

TEST_F(SeriesLookups, NamesKeysAndPeriods)
{
    // The period flags combine a kind with a length in the low bits: 0x20000 marks end-of-day data
    // counted in days, 0x10000 marks intraday data counted in minutes. So 0x20007 is weekly and
    // 0x1000F is 15 minutes.
    const long daily = AddSeries("MSFT", 0x20001, "Microsoft");
    const long weekly = AddSeries("WKL", 0x20007, "Weekly Corp");
    const long quarter = AddSeries("ES", 0x1000F, "E-mini");
    const long group = AddGroup("Tech");

    // One call of GetSeriesOrGroupName with its expected text. A series id takes precedence when a
    // group id is given too, and a daily series gets no period suffix even when one is requested.
    struct NameCase {
        long dataId, groupId;
        bool withPeriod, useTicker;
        std::string text;
    };
    // With useTicker the period appears in its short form, "(15min)" instead of "(15-Minute
    // Bars)". A negative id in either position gives an empty name even if the other id is valid,
    // and so does an id that matches no series.
    for (const auto& c : std::vector<NameCase>{{daily, 0, true, false, "Microsoft"},
                                               {weekly, 0, true, false, "Weekly Corp (Weekly Bars)"},
                                               {weekly, 0, true, true, "WKL (Weekly)"},
                                               {quarter, 0, true, false, "E-mini (15-Minute Bars)"},
                                               {quarter, 0, true, true, "ES (15min)"},
                                               {quarter, 0, false, true, "ES"},
                                               {0, group, true, false, "Tech"},
                                               {daily, group, false, false, "Microsoft"},
                                               {0, 0, true, false, ""},
                                               {-1, group, true, false, ""},
                                               {daily, -1, true, false, ""},
                                               {9999, 0, false, false, ""}})
        EXPECT_EQ(m_db.GetSeriesOrGroupName(c.dataId, c.groupId, c.withPeriod, c.useTicker), c.text)
            << c.dataId << "/" << c.groupId;

    // One call of DescribePeriodFlags with its expected text. The method takes just the flags and
    // switches, so no series is needed here.
    struct PeriodText {
        std::int32_t flags;
        bool shortForm, omitDaily;
        std::string text;
    };
    // The 0x8000 bit stands for several lengths at once. An end-of-day length without a name of
    // its own, such as 5 in 0x20005, becomes plain "End-of-Day", and two kinds together hide the
    // length. Zero reads "Unset" even when the daily text is to be omitted.
    for (const auto& p : std::vector<PeriodText>{{0x1003C, false, false, "60-Minute Bars"},
                                                 {0x20001, true, false, "EOD"},
                                                 {0x20001, false, true, ""},
                                                 {0x20005, false, false, "End-of-Day"},
                                                 {0x38001, false, false, "Intraday and End-of-Day"},
                                                 {0x28000, false, false, "End-of-Day (Multiple Lengths)"},
                                                 {0x18000, true, false, "Intraday (Multiple Lengths)"},
                                                 {0x2001E, true, false, "Monthly"},
                                                 {0, true, true, "Unset"}})
        EXPECT_EQ(CUDBDatabase::DescribePeriodFlags(p.flags, p.shortForm, false, p.omitDaily), p.text) << p.flags;
    EXPECT_EQ(CUDBDatabase::DescribePeriodFlags(0x20001, false, true, true), "");

    // A daily series has its bare ticker as key. Others append a tab and the flags in decimal:
    // 0x1000F is 65536 + 15 = 65551. This keeps two series with the same ticker but different
    // periods apart.
    EXPECT_EQ(m_db.GetSeriesKey(daily), "MSFT");
    EXPECT_EQ(m_db.GetSeriesKey(quarter), "ES\t65551");
    EXPECT_EQ(m_db.GetSeriesKey(0), "");
    EXPECT_EQ(m_db.GetSeriesKey(9999), "");
    EXPECT_EQ(m_db.GetSeriesTicker(weekly), "WKL");
    EXPECT_EQ(m_db.GetSeriesTicker(-2), "");
    // The series decides here although a valid group id is passed as well. With both ids zero, or
    // an unknown series, the result is 0.
    EXPECT_EQ(m_db.GetPeriodFlags(weekly, group), 0x20007);
    EXPECT_EQ(m_db.GetPeriodFlags(0, 0), 0);
    EXPECT_EQ(m_db.GetPeriodFlags(9999, 0), 0);

    EXPECT_TRUE(m_db.SeriesExists(daily));
    EXPECT_FALSE(m_db.SeriesExists(0));
    // A negated id must not match the series whose id has the same magnitude.
    EXPECT_FALSE(m_db.SeriesExists(-daily));
    // GetSeriesFlags reads m_flags, a field separate from the period flags that GetPeriodFlags
    // returns.
    EditSeries(daily, [](CUDBDataSet& s) { s.m_flags = 0x10001000; });
    EXPECT_EQ(m_db.GetSeriesFlags(daily), 0x10001000);
    EXPECT_EQ(m_db.GetSeriesFlags(0), 0);
}

TEST_F(SeriesLookups, FindOrAddSeriesAddsEachTickerAndPeriodOnce)
{
    // The third argument decides whether a missing series is created. Ticker and period together
    // identify a series; the name is used only when a new one is added, which is why "Other" below
    // still returns the first id.
    const long first = m_db.FindOrAddSeries("MSFT", 0x20001, true, "");
    EXPECT_EQ(m_db.GetSeriesOrGroupName(first, 0, false, false), "MSFT") << "an empty name is the ticker";
    EXPECT_EQ(m_db.FindOrAddSeries("MSFT", 0x20001, true, "Other"), first);
    EXPECT_EQ(m_db.FindOrAddSeries("msft", 0x20001, false), first) << "tickers compare without case";
    const long intraday = m_db.FindOrAddSeries("MSFT", 0x10005, true, "Microsoft");
    EXPECT_NE(intraday, first);
    const long quoted = m_db.FindOrAddSeries("A\"B", 0x20001, true, "");
    EXPECT_EQ(m_db.FindOrAddSeries("A\"B", 0x20001, false), quoted) << "a quote stays part of the ticker";
    EXPECT_EQ(m_db.GetSeriesTicker(quoted), "A\"B");
    // An empty ticker is refused even when adding is allowed, and a failed look-up without adding
    // returns 0. Neither may leave a row behind.
    EXPECT_EQ(m_db.FindOrAddSeries("", 0x20001, true), 0);
    EXPECT_EQ(m_db.FindOrAddSeries("NONE", 0x20001, false), 0);
    // Three rows remain from all the calls: MSFT daily, MSFT with 5 minutes, and the quoted
    // ticker. A repeated call that inserted again would raise this count.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Data]"), 3);
}

TEST_F(SeriesLookups, DetectPeriodFlags)
{
    // January 5, 2004 is a Monday, so offsets 3 and 4 are Thursday and Friday, and 7 to 9 are the
    // next Monday to Wednesday.
    const DateTime monday(2004, 1, 5);
    // Turns day offsets from the Monday into dates. A negative offset gives DateTime(0.0), the
    // empty slot for cases with fewer than five dates.
    auto days = [&](std::array<double, 5> offsets) {
        std::array<DateTime, 5> dates;
        for (size_t i = 0; i < 5; ++i)
            dates[i] = offsets[i] < 0 ? DateTime(0.0) : DateTime(monday.Value() + offsets[i]);
        return dates;
    };
    // One minute as a fraction of a day, the unit of DateTime values. Sums such as 0.4 + 5 *
    // minute are inexact doubles, so a gap can come out slightly off five minutes and must still
    // give length 5.
    const double minute = 1.0 / 1440.0;
    struct Case {
        const char* what;
        std::array<DateTime, 5> dates;
        std::int32_t flags;
    };
    // The smallest rising gap sets the length. Offsets 3, 4, 7 have gaps 1 and 3, hence daily; the
    // month ends are 28, 33, 30 and 31 days apart, hence 0x2001E, length 30. A gap of two days
    // still counts as daily, and five seconds give an intraday kind with length 0. A single date
    // is judged by whether it has a time of day.
    const std::vector<Case> cases{
        {"daily across a weekend", days({0, 1, 2, 3, 4}), 0x20001},
        {"daily with the weekend gap", days({3, 4, 7, 8, 9}), 0x20001},
        {"weekly", days({0, 7, 14, 21, 28}), 0x20007},
        {"monthly",
         {DateTime(2004, 1, 30), DateTime(2004, 2, 27), DateTime(2004, 3, 31), DateTime(2004, 4, 30),
          DateTime(2004, 5, 31)},
         0x2001E},
        {"every other day", days({0, 2, 4, 6, 8}), 0x20001},
        {"five minutes", days({0.4, 0.4 + 5 * minute, 0.4 + 10 * minute, 0.4 + 15 * minute, 0.4 + 20 * minute}),
         0x10005},
        {"intraday beats end-of-day", days({0, 1, 1 + 30 * minute, 2, 3}), 0x1001E},
        {"one date with a time", days({0.5, -1, -1, -1, -1}), 0x10001},
        {"one date at midnight", days({0, -1, -1, -1, -1}), 0x20001},
        {"no dates", days({-1, -1, -1, -1, -1}), 0},
        {"two dates only", days({0, 7, -1, -1, -1}), 0x20007},
        {"falling dates give no gap", days({7, 0, -1, -1, -1}), 0},
        {"seconds",
         {DateTime(2004, 1, 5, 9, 30, 0), DateTime(2004, 1, 5, 9, 30, 5), DateTime(0.0), DateTime(0.0), DateTime(0.0)},
         0x10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectPeriodFlags(c.dates), c.flags) << c.what;
}

TEST_F(SeriesLookups, MarketTypeOfSeriesAndGroups)
{
    // The tree holds types 5 and 1 once in the group and once more in its subgroup. The bare
    // series sits in two groups but has no type, so it adds no vote.
    const long group = AddGroup("Mixed");
    const long sub = AddGroup("Sub", group);
    const long empty = AddGroup("Empty");
    const long f1 = AddSeries("F1"), f2 = AddSeries("F2"), s1 = AddSeries("S1"), s2 = AddSeries("S2");
    const long bare = AddSeries("BARE");
    AddMember(f1, group);
    AddMember(s1, group);
    AddMember(f2, sub);
    AddMember(s2, sub);
    AddMember(bare, group);
    AddMember(bare, empty);
    SetMarketType(f1, 5);
    SetMarketType(f2, 5);
    SetMarketType(s1, 1);
    SetMarketType(s2, 1);

    EXPECT_EQ(m_db.GetMarketType(f1, 0), 5);
    EXPECT_EQ(m_db.GetMarketType(bare, group), 0) << "a series without settings";
    // The count includes the subgroup: two series of type 5 against two of type 1, and the tie
    // gives 1. The subgroup alone is also tied, one against one.
    EXPECT_EQ(m_db.GetMarketType(0, group), 1) << "a tie goes to the lower type";
    EXPECT_EQ(m_db.GetMarketType(0, sub), 1);
    // A third series of type 5 in the subgroup breaks the tie, three against two, for the parent
    // group as well.
    SetMarketType(AddSeries("F3"), 5);
    // The look-up does not add anything, so it returns the id of F3 only because AddSeries gives
    // it the period 0x20001 by default. With another default it would return 0.
    AddMember(m_db.FindOrAddSeries("F3", 0x20001, false), sub);
    EXPECT_EQ(m_db.GetMarketType(0, group), 5);
    EXPECT_EQ(m_db.GetMarketType(0, empty), 0) << "no series with a type";
    EXPECT_EQ(m_db.GetMarketType(0, 0), 0);
}

TEST_F(SeriesLookups, GroupTreeQueries)
{
    // g: children a (order 2) and b (order 1); b has child c; series x in g and c, y in a.
    const long g = AddGroup("G");
    // A is created before B but has the higher display order, so a result in order of creation
    // differs from one in display order.
    const long a = AddGroup("A", g, 2);
    const long b = AddGroup("B", g, 1);
    const long c = AddGroup("C", b, 1);
    const long x = AddSeries("X"), y = AddSeries("Y"), z = AddSeries("Z");
    AddMember(x, g);
    AddMember(y, a);
    AddMember(x, c);
    AddMember(z, c);
    AddField({"Close", kOriginRawData, x});
    AddField({"Open", kOriginRawData, x});
    AddField({"Fixed", kOriginFunction | kOriginFixed, x});
    AddField({"Gone", kOriginFunction, x, 0, kPendingDelete});
    AddField({"Close", kOriginRawData, z});

    // These methods append to the list instead of replacing it, and ids already in it count as
    // visited. That is why the list is cleared, or seeded on purpose, before each call.
    CIDList ids;
    m_db.GetChildGroupIds(g, ids, false);
    EXPECT_EQ(ids, (CIDList{b, a})) << "in display order";
    ids.clear();
    m_db.GetChildGroupIds(g, ids, true);
    EXPECT_EQ(ids, (CIDList{b, c, a})) << "each child followed by its subtree";
    // With B already listed, its child C is not reached either; only A is appended.
    ids = {b};
    m_db.GetChildGroupIds(g, ids, true);
    EXPECT_EQ(ids, (CIDList{b, a})) << "a listed group is neither added again nor descended into";
    ids.clear();
    m_db.GetChildGroupIds(0, ids, true);
    EXPECT_TRUE(ids.empty());

    ids.clear();
    m_db.GetGroupSeriesIds(g, ids, true);
    // The walk visits G, B, C, A. G gives X, C gives X again and then Z, and A gives Y, so the
    // repeated X is dropped and Y comes last.
    EXPECT_EQ(ids, (CIDList{x, z, y})) << "each series once, first seen first";
    ids.clear();
    m_db.GetGroupSeriesIds(g, ids, false);
    EXPECT_EQ(ids, (CIDList{x}));

    ids.clear();
    m_db.GetSeriesGroupIds(x, ids, true);
    // X belongs to G and C. C brings in its ancestor B, while G is listed already and is not
    // repeated.
    EXPECT_EQ(ids, (CIDList{g, b, c})) << "ancestors before the group, root first";
    ids.clear();
    m_db.GetSeriesGroupIds(z, ids, false);
    EXPECT_EQ(ids, (CIDList{c}));

    EXPECT_EQ(m_db.GetParentGroupId(c), b);
    EXPECT_EQ(m_db.GetParentGroupId(g), 0);
    EXPECT_EQ(m_db.GetParentGroupId(0), 0);
    ids.clear();
    m_db.AddAncestorGroupIds(c, ids);
    EXPECT_EQ(ids, (CIDList{g, b}));
    // C's parent B is already in the list, so the walk stops there and does not go on to G.
    ids = {b};
    m_db.AddAncestorGroupIds(c, ids);
    EXPECT_EQ(ids, (CIDList{b})) << "a listed parent ends the walk";
    ids.clear();
    m_db.AddAncestorGroupIds(g, ids);
    EXPECT_TRUE(ids.empty()) << "a top-level group has none";

    // Without descending, G has two child groups and one series, making 3.
    EXPECT_EQ(m_db.CountSubgroupsAndSeries(g, false), 3);
    // Three groups plus four memberships: X in G, X and Z in C, Y in A. X counts twice here,
    // unlike in GetGroupSeriesIds, which returns it once.
    EXPECT_EQ(m_db.CountSubgroupsAndSeries(g, true), 3 + 4);
    EXPECT_EQ(m_db.CountSubgroupsAndSeries(c, true), 2);
    EXPECT_EQ(m_db.CountSubgroupsAndSeries(0, true), 0);

    // X has four field rows, but the fixed one and the one pending deletion are left out.
    EXPECT_EQ(m_db.CountSeriesFields(x, 0), 2) << "neither fixed nor pending deletion";
    // Within the tree X has 2 countable fields, Z has 1 and Y none. The result is the maximum, 2,
    // not the sum.
    EXPECT_EQ(m_db.CountSeriesFields(0, g), 2) << "the largest among the tree's series";
    EXPECT_EQ(m_db.CountSeriesFields(0, 0), 0);
    // A negative series id gives 0 and does not fall back to the group.
    EXPECT_EQ(m_db.CountSeriesFields(-1, g), 0);
}

TEST_F(SeriesLookups, LoopInGroupTreeEnds)
{
    const long a = AddGroup("A");
    const long b = AddGroup("B", a);
    const long x = AddSeries("X");
    AddMember(x, b);
    // A damaged file: a's parent is b.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Parent ID] = ? WHERE [Group ID] = ?", {DbValue(b), DbValue(a)});

    // A and B are now each other's parent. The walk up from A adds B and ends on coming back to A,
    // which is not listed as its own ancestor.
    CIDList ids;
    m_db.AddAncestorGroupIds(a, ids);
    EXPECT_EQ(ids, (CIDList{b}));
    ids.clear();
    m_db.GetGroupSeriesIds(a, ids, true);
    EXPECT_EQ(ids, (CIDList{x}));
    // One subgroup and one series: the starting group must not be counted again when the loop
    // leads back to it.
    EXPECT_EQ(m_db.CountSubgroupsAndSeries(a, true), 2);
    ids.clear();
    // There is no "Avg" field in this tree, so the point is that the recursive search returns at
    // all.
    m_db.CollectGroupFieldInstances(a, "Avg", ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(SeriesLookups, DateRangesOfSeriesGroupsAndFields)
{
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    EditSeries(a, [](CUDBDataSet& s) {
        s.m_startDate = DateTime(2001, 1, 2);
        s.m_endDate = DateTime(2004, 6, 30);
    });
    EditSeries(b, [](CUDBDataSet& s) {
        s.m_startDate = DateTime(1999, 5, 3);
        s.m_endDate = DateTime(2003, 12, 31);
    });
    DateTime first, last;
    std::int32_t period = 0;
    // 0x1 asks for the earliest first date and 0x20 for the latest last date. Without 0x1000 the
    // outputs are reset before merging; with it, as in the second call, they accumulate. The
    // result takes its first date from B and its last from A.
    m_db.MergeSeriesDateRange(a, first, last, period, 0x1 | 0x20);
    m_db.MergeSeriesDateRange(b, first, last, period, 0x1 | 0x20 | 0x1000);
    EXPECT_EQ(first, DateTime(1999, 5, 3));
    EXPECT_EQ(last, DateTime(2004, 6, 30));
    EXPECT_EQ(period, 0x20001);

    struct PeriodMerge {
        std::int32_t incoming, series, merged;
    };
    // Equal periods stay as they are and 0 takes over the other value. Otherwise the kinds are
    // combined and the length gives way to 0x8000: 0x20001 with 0x10005 becomes 0x38000.
    for (const auto& m : std::vector<PeriodMerge>{{0x20007, 0x20001, 0x28000},
                                                  {0x20001, 0x10005, 0x38000},
                                                  {0x20001, 0x20001, 0x20001},
                                                  {0, 0x10005, 0x10005}}) {
        EditSeries(a, [&](CUDBDataSet& s) { s.m_periodFlags = m.series; });
        std::int32_t merged = m.incoming;
        // 0x1000 is required here, as a reset would discard the incoming period before it could be
        // merged.
        m_db.MergeSeriesDateRange(a, first, last, merged, 0x1000);
        EXPECT_EQ(merged, m.merged) << m.incoming << " with " << m.series;
    }
    EditSeries(a, [](CUDBDataSet& s) { s.m_periodFlags = 0x10005; });
    first = DateTime(1990, 1, 1);
    last = DateTime(1990, 1, 1);
    // 0x40 restricts the last date to end-of-day data. The series ends in 2004 but is now
    // intraday, so the 1990 value stays.
    m_db.MergeSeriesDateRange(a, first, last, period, 0x1000 | 0x20 | 0x40);
    EXPECT_EQ(last, DateTime(1990, 1, 1)) << "intraday data never sets the end-of-day last date";
    m_db.MergeSeriesDateRange(0, first, last, period, 0);
    EXPECT_EQ(first, DateTime(1990, 1, 1)) << "no series: not even the reset";

    const long group = AddGroup("G");
    {
        // Writes five different dates into the group row, so each result below shows which stored
        // column the flags selected. The inner scope ends the set before the merges read the row.
        CUDBGroupsSet set(&m_db);
        set.SetFilterId(CUDBGroupsTable::kGroupID, group);
        set.Open();
        set.Edit();
        set.m_earliestFirst = DateTime(1998, 1, 1);
        set.m_latestFirst = DateTime(2000, 1, 1);
        set.m_earliestLast = DateTime(2002, 1, 1);
        set.m_latestLast = DateTime(2005, 1, 1);
        set.m_latestLastEOD = DateTime(2004, 1, 1);
        set.m_periodFlags = 0x20001;
        set.Update();
    }
    // 0x1 picks the earliest first date and 0x10 the earliest last date. As 0x1000 is absent, the
    // 1990 start left from before is discarded; otherwise it would win as the earliest.
    m_db.MergeGroupDateRange(group, first, last, period, 0x1 | 0x10);
    EXPECT_EQ(first, DateTime(1998, 1, 1));
    EXPECT_EQ(last, DateTime(2002, 1, 1));
    // Leaving out 0x1 selects the latest first date, and 0x40 selects the group's separate
    // end-of-day last date, 2004, instead of the general latest one, 2005.
    m_db.MergeGroupDateRange(group, first, last, period, 0x40);
    EXPECT_EQ(first, DateTime(2000, 1, 1));
    EXPECT_EQ(last, DateTime(2004, 1, 1));
    EXPECT_EQ(period, 0x20001);

    // Fields of a series and of a group merge both; a series field's group is not merged.
    EditSeries(a, [](CUDBDataSet& s) { s.m_periodFlags = 0x20001; });
    const long fieldA = AddField({"Close", kOriginRawData, a});
    const long groupField = AddField({"Avg", kOriginFunction, 0, group});
    // The series spans 2001 to 2004 and the group 1998 to 2005, so both ends come from the group.
    // The series was set back to daily first, since its intraday period would have merged to
    // 0x38000. Listing fieldA twice must not change the result.
    m_db.MergeFieldDateRange({fieldA, groupField, fieldA}, first, last, period, 0x1 | 0x20);
    EXPECT_EQ(first, DateTime(1998, 1, 1));
    EXPECT_EQ(last, DateTime(2005, 1, 1));
    EXPECT_EQ(period, 0x20001);
}

TEST_F(SeriesLookups, SeriesListOfMessages)
{
    CIDList ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(AddSeries("T" + std::to_string(i), 0x20001, "S" + std::to_string(i)));
    EXPECT_EQ(m_db.DescribeSeriesList({ids[0]}, false), "\n\tS0");
    EXPECT_EQ(m_db.DescribeSeriesList({ids[0], ids[1]}, true), "\n\tS0 (T0),\n\tS1 (T1)");
    // Expected text for exactly ten series: a comma goes before each entry but the first, and each
    // entry starts on a new, indented line.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += std::string(i ? "," : "") + "\n\tS" + std::to_string(i);
    EXPECT_EQ(m_db.DescribeSeriesList(CIDList(ids.begin(), ids.begin() + 10), false), ten);
    // With eleven series, S9 is cut from the expected text and the closing phrase takes its place.
    // The message thus stays at ten lines, nine names and "and others...", rather than ten names
    // and an extra line.
    EXPECT_EQ(m_db.DescribeSeriesList(ids, false), ten.substr(0, ten.rfind(",\n\tS9")) + ",\n\tand others...");
}

TEST_F(SeriesLookups, ViewsExchangesAndSignalColumns)
{
    const long x = AddSeries("X");
    const long y = AddSeries("Y");
    // The first three views share a series, name and source and differ in restore order: 3, 5 and
    // 4. The lowest is expected to survive, here also the first one added.
    const long keepChart = AddView(x, "' LAST '", 1, 3);
    AddView(x, "' LAST '", 1, 5);
    AddView(x, "' LAST '", 1, 4);
    const long keepSheet = AddView(x, "' LAST '", 0, 2);
    const long keepY = AddView(y, "' LAST '", 1, 0);
    const long named = AddView(x, "Mine", 1, 9);

    EXPECT_TRUE(m_db.DataViewExists(x, "Mine", 1));
    EXPECT_FALSE(m_db.DataViewExists(x, "Mine", 0));
    EXPECT_FALSE(m_db.DataViewExists(y, "Mine", 1));

    // Of the views named ' LAST ', one is kept per series and source, the one with the lowest
    // restore order, and its order is set to 0. Six views become four: X keeps one for each
    // source, Y keeps its one, and "Mine" is left alone with order 9.
    m_db.PruneLastViews();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Data Views]"), 4);
    for (long kept : {keepChart, keepSheet, keepY})
        EXPECT_EQ(Count("SELECT [Restore Order] FROM [Data Views] WHERE [Data View ID] = " + std::to_string(kept)), 0);
    EXPECT_EQ(Count("SELECT [Restore Order] FROM [Data Views] WHERE [Data View ID] = " + std::to_string(named)), 9);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Data View Fields]"), 4) << "the deleted views' rows go with them";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Data View Subcharts]"), 4);

    const long exchange = m_db.GetDefaultExchangeId();
    EXPECT_GT(exchange, 0);
    // The default is the lowest exchange id within symbol source group 52, so the seeded database
    // must hold at least one such row.
    EXPECT_EQ(Count("SELECT MIN([Exchange ID]) FROM [Exchanges] WHERE [Symbol Source Group ID] = 52"), exchange);

    EditSeries(x, [](CUDBDataSet& s) {
        s.m_signalPrimary = 7;
        s.m_signalSecondary = 8;
        s.m_signalService = 7;
    });
    // Clears each of the three signal columns that refers to field 7, and leaves the 8 in place.
    // The call with field 0 must change nothing.
    m_db.ClearSeriesSignalField(x, 7);
    m_db.ClearSeriesSignalField(x, 0);
    // Packs the three columns into one number: 0 + 10 * 8 + 100 * 0 = 80. Cleared columns must
    // hold 0 rather than Null, because a Null would make the whole sum Null.
    EXPECT_EQ(Count("SELECT [Signal Primary] + 10 * [Signal Secondary] + 100 * [Signal Service] FROM [Data] "
                    "WHERE [Data ID] = " +
                    std::to_string(x)),
              80);
}

TEST_F(SeriesLookups, TradingFieldsResolveInSeriesOrGroup)
{
    const long closeOnly = AddSeries("C");
    const long withHigh = AddSeries("H");
    const long group = AddGroup("G");
    AddField({"Close", kOriginRawData, closeOnly});
    AddField({"Close", kOriginRawData, withHigh});
    AddField({"High", kOriginRawData, withHigh});
    const long signal = AddField({"Cross", kOriginFunction, withHigh, 0, 0, kFieldTypeSignal});
    AddField({"Close", kOriginFunction, 0, group});

    // Builds a style by dealing the entries out over the elements of m_tradingFields in turn,
    // wrapping around when there are more entries than elements.
    auto style = [](std::vector<std::pair<long, std::string>> entries) {
        CUDBTradingStyleData data;
        for (size_t i = 0; i < entries.size(); ++i) {
            CUDBTradingFieldData entry;
            entry.m_fieldId = static_cast<std::int32_t>(entries[i].first);
            entry.m_fieldName = entries[i].second;
            data.m_tradingFields[i % data.m_tradingFields.size()].push_back(entry);
        }
        return data;
    };
    // An id of 0 means the entry is looked up by name instead of by field id.
    const auto ohlc = style({{0, "Open"}, {0, "Close"}, {0, "High"}, {0, "Low"}});
    struct Case {
        const char* what;
        CUDBTradingStyleData style;
        long dataId, groupId;
        bool resolves;
    };
    // Open, high and low may use the close only while the series has none of the three; the High
    // of the second series therefore makes its missing Open fail. Volume has no such fallback. For
    // an entry with an id, that field's own name, "Cross", is looked up in the target and "Other"
    // is ignored. An empty style resolves because no entry can fail.
    const std::vector<Case> cases{
        {"open, high and low fall back to the close", ohlc, closeOnly, 0, true},
        {"no open while there is a high", ohlc, withHigh, 0, false},
        {"in a group", style({{0, "Close"}, {0, "Low"}}), 0, group, true},
        {"an unresolved entry fails", style({{0, "Close"}, {0, "Volume"}}), closeOnly, 0, false},
        {"an empty name fails", style({{0, ""}}), closeOnly, 0, false},
        {"an entry by id goes by that field's name", style({{signal, "Other"}}), withHigh, 0, true},
        {"the same id elsewhere", style({{signal, "Other"}}), closeOnly, 0, false},
        {"names are exact", style({{0, "high"}}), closeOnly, 0, false},
        {"no series and no group", style({{0, "Close"}}), 0, 0, false},
        {"an empty style", CUDBTradingStyleData(), closeOnly, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_db.TradingFieldsResolve(c.style, c.dataId, c.groupId), c.resolves) << c.what;
}

// A data manager that grants every series lock but the one of data id 0.
class GrantingServices : public testsupport::InstalledFakeServices {
public:
    // Positive ids go on to the base fake. Zero and negative ids get a fixed 1 without reaching
    // it, and the write lock follows the same rule.
    int LockSeriesForRead(long long dataId) override
    {
        return dataId > 0 ? InstalledFakeServices::LockSeriesForRead(dataId) : 1;
    }
    int LockSeriesForWrite(long long dataId) override
    {
        return dataId > 0 ? InstalledFakeServices::LockSeriesForWrite(dataId) : 1;
    }
};

TEST_F(SeriesLookups, OneBarValue)
{
    // As the first local it is destroyed last, so it outlives the table object used below.
    GrantingServices services;
    const long x = AddSeries("X");
    AddField({"Close", kOriginRawData, x});
    AddField({"Avg", kOriginFunction, x});
    {
        // AddField above records the fields, while the columns of the series table are created
        // here. The scope ends the table object before the rows are inserted with plain SQL.
        CUDBSeriesTable table(&m_db, x, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        ASSERT_TRUE(table.AddFieldColumn("Close", kFieldTypeValue));
        ASSERT_TRUE(table.AddFieldColumn("Avg", kFieldTypeValue));
    }
    const std::string table = kdb::Bracketed(CUDBSeriesTable::TableNameFor(x, 0));
    // Three bars on consecutive days, each with a close of 1, so that a changed value stands out
    // from its neighbours.
    for (int day : {5, 6, 7})
        m_db.Execute("INSERT INTO " + table + " ([Date], [Close]) VALUES (?, 1)", {DbValue(DateTime(2004, 1, day))});

    // Changes the close of an existing bar. The refusals that follow each break one condition: the
    // bar must exist, the field must be raw data, and name, date and series must be given.
    EXPECT_TRUE(m_db.StoreSeriesValue(x, "Close", DateTime(2004, 1, 6), 42.5));
    EXPECT_FALSE(m_db.StoreSeriesValue(x, "Close", DateTime(2004, 1, 8), 1.0)) << "no bar on that date";
    EXPECT_FALSE(m_db.StoreSeriesValue(x, "Avg", DateTime(2004, 1, 5), 1.0)) << "only raw data is written";
    EXPECT_FALSE(m_db.StoreSeriesValue(x, "", DateTime(2004, 1, 5), 1.0));
    EXPECT_FALSE(m_db.StoreSeriesValue(x, "Close", DateTime(0.0), 1.0));
    EXPECT_FALSE(m_db.StoreSeriesValue(0, "Close", DateTime(2004, 1, 5), 1.0));
    // The missing value is accepted as a valid store and is written as Null, not as a number.
    EXPECT_TRUE(m_db.StoreSeriesValue(x, "Close", DateTime(2004, 1, 7), foundation::kMissingValue));

    const auto rows = schemadump::detail::Query(m_db, "SELECT [Close] FROM " + table + " ORDER BY [Date]");
    // Still three rows, so the store for January 8 has not added a bar. The third close is checked
    // by the IS NULL count instead of std::stod, which needs numeric text.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::stod(rows[0][0]), 1.0);
    EXPECT_EQ(std::stod(rows[1][0]), 42.5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table + " WHERE [Close] IS NULL"), 1) << "the missing value is Null";
}

} // namespace

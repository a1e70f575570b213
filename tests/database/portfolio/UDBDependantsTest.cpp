// Collections of dependent fields and the usage queries built on them.

#include "UDBMarkingTestFixture.h"

#include "database/common/FieldTypes.h"

using namespace markingtest;

namespace {

class DependantsTest : public MarkingFixture {
protected:
    long AddGroup(const std::string& name, long parent)
    {
        Insert("Groups & Portfolios", {{"Name", DbValue(name)}, {"Parent ID", DbValue(parent)}});
        return ScalarLong("SELECT MAX([Group ID]) FROM [Groups & Portfolios]", "", {});
    }
    void AddMember(long dataId, long groupId)
    {
        Insert("Data Groups", {{"Data ID", DbValue(dataId)}, {"Group ID", DbValue(groupId)}});
    }
};

// A -> B -> C on one series: the series' data reaches B and C; one field's dependants stop at the
// first step.
TEST_F(DependantsTest, ChainOfASeriesCollectsEveryStepOnce)
{
    const long data = AddSeries("AAA");
    const long a = AddCalculation(data, 0, "A", {});
    const long b = AddCalculation(data, 0, "B", {a});
    const long c = AddCalculation(data, 0, "C", {b});
    AddDependency(b, a);
    AddDependency(c, b);

    CIDList ids;
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{b, c}));
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{b, c})) << "collecting again adds nothing";

    CIDList direct;
    m_db.CollectDependentFields(a, direct, 0x7FFF, 0xF);
    EXPECT_EQ(direct, (CIDList{b}));
    CIDList excluded{b};
    CIDList none;
    m_db.CollectDependentFields(a, none, 0x7FFF, 0xF, &excluded);
    EXPECT_TRUE(none.empty());
}

// A cycle in the stored rows ends; pending deletion and masks keep rows out.
TEST_F(DependantsTest, CyclesEndAndMasksFilter)
{
    const long data = AddSeries("AAA");
    const long b = AddCalculation(data, 0, "B", {});
    const long c = AddCalculation(data, 0, "C", {b});
    const long gone = AddCalculation(data, 0, "Gone", {b});
    const long trader = AddCalculation(data, 0, "Trader", {});
    AddDependency(c, b);
    AddDependency(b, c);
    AddDependency(gone, b);
    AddDependency(trader, b, 16, 16);
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(gone)});

    CIDList ids;
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{c, b})) << "a trading-style price row is not a dependency of kinds 0xF";

    CIDList withTrading;
    m_db.CollectDependentFields(b, withTrading, 0x7FFF, 0xFF);
    EXPECT_EQ(withTrading, (CIDList{c, trader}));
    CIDList throughGroups;
    m_db.CollectDependentFields(b, throughGroups, 0x100, 0xFF);
    EXPECT_TRUE(throughGroups.empty()) << "no row refers through a group definition";
}

// A placeholder group field collects the dependants of its members' same-named fields (not the
// members), and with input references the fields that take it as an input.
TEST_F(DependantsTest, PlaceholderReachesItsMembers)
{
    const long group = AddGroup("G", 1);
    const long s1 = AddSeries("S1");
    const long s2 = AddSeries("S2");
    AddMember(s1, group);
    AddMember(s2, group);
    const long placeholder = AddField(0, group, "X", kOriginPlaceholder);
    const long x1 = AddCalculation(s1, 0, "X", {});
    const long x2 = AddCalculation(s2, 0, "X", {});
    const long d1 = AddCalculation(s1, 0, "D1", {x1});
    const long d2 = AddCalculation(s2, 0, "D2", {x2});
    const long reader = AddCalculation(0, group, "R", {placeholder});
    AddDependency(d1, x1);
    AddDependency(d2, x2);

    CIDList ids;
    m_db.CollectDependentFields(placeholder, ids, 0x7FFF, 0xF);
    EXPECT_EQ(ids, (CIDList{d1, d2, reader}));
    CIDList groupOnly;
    m_db.CollectDependentFields(placeholder, groupOnly, 0x100, 0xF);
    EXPECT_TRUE(groupOnly.empty()) << "without input references the inputs rows are not read";
}

TEST_F(DependantsTest, RemovalNeedsNoUserAndNoReference)
{
    const long data = AddSeries("AAA");
    const long free = AddCalculation(data, 0, "Free", {});
    const long used = AddCalculation(data, 0, "Used", {});
    const long user = AddCalculation(data, 0, "User", {used});
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long optimal = AddField(data, 0, "Optimal", kOriginOptimalSignal | kOriginPrimaryOutput, 40);
    AddDependency(user, used);

    EXPECT_TRUE(m_db.CanRemoveField(free));
    EXPECT_FALSE(m_db.CanRemoveField(used));
    CIDList ignore{user};
    EXPECT_TRUE(m_db.CanRemoveField(used, &ignore)) << "its only user goes too";
    EXPECT_FALSE(m_db.CanRemoveField(signal));
    EXPECT_TRUE(m_db.CanRemoveField(optimal));
    EXPECT_FALSE(m_db.CanRemoveField(m_db.FindSeriesFieldId(data, "Close", true))) << "a raw column";
    EXPECT_FALSE(m_db.CanRemoveField(9999)) << "a missing field";
}

TEST_F(DependantsTest, TrainedFieldsWhoseRangeMeetsTheChangedDates)
{
    const long data = AddSeries("AAA");
    const long trained = AddCalculation(data, 0, "T", {}, 0, 40);
    const long plain = AddCalculation(data, 0, "P", {});
    const long user = AddCalculation(data, 0, "U", {plain});
    AddDependency(user, plain);
    Insert("Field Optimization", {{"Field ID", DbValue(trained)},
                                  {"Start Date", DbValue(DateTime(100.0))},
                                  {"End Date", DbValue(DateTime(200.0))}});
    Insert("Field Optimization", {{"Field ID", DbValue(user)},
                                  {"Start Date", DbValue(DateTime(150.0))},
                                  {"End Date", DbValue(DateTime(160.0))}});

    CIDList ids;
    m_db.FindFieldsUsingDateRange(data, DateTime(200.0), DateTime(300.0), ids);
    EXPECT_EQ(ids, (CIDList{trained})) << "a span ending on the first changed date overlaps";
    ids.clear();
    m_db.FindFieldsUsingDateRange(data, DateTime(155.0), DateTime(156.0), ids);
    EXPECT_EQ(ids, (CIDList{trained, user}));
    EXPECT_FALSE(m_db.OptimizationRangeOverlaps(plain, DateTime(155.0), DateTime(156.0)));
}

} // namespace

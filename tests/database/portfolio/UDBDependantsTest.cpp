// Collections of dependent fields and the usage queries built on them.

#include "UDBMarkingTestFixture.h"

#include "database/common/FieldTypes.h"
#include "support/PortfolioBuilder.h"

using namespace markingtest;

namespace {

// Builds small sets of series, groups and fields in m_db, links them with dependency, input and
// membership rows, and checks which field ids the usage queries return. Rows are linked after
// their fields exist, because the links need the ids the Add helpers return. AddDependency takes
// the dependent field first and the field it reads second. Id lists are compared whole, so order
// matters as well as content, except in the group data test, which sorts both sides.
class DependantsTest : public MarkingFixture {
protected:
    long AddGroup(const std::string& name, long parent)
    {
        return testsupport::PortfolioBuilder(m_db).AddGroup(name, parent);
    }
    // Membership is a row of its own, so calling this twice with different groups puts one series
    // in both, as the group deletion test does with SHARED.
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
    // A has no inputs and no dependency row, so it is the start of the chain and is missing from
    // the expected lists.
    const long a = AddCalculation(data, 0, "A", {});
    const long b = AddCalculation(data, 0, "B", {a});
    const long c = AddCalculation(data, 0, "C", {b});
    AddDependency(b, a);
    AddDependency(c, b);

    CIDList ids;
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{b, c}));
    // ids is deliberately not cleared: the query gets a list that already holds b and c and must
    // not append them a second time.
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{b, c})) << "collecting again adds nothing";

    // Unlike the query by series, this one takes a single step: from A it gives B, and C, which
    // reads only B, stays out.
    CIDList direct;
    m_db.CollectDependentFields(a, direct, 0x7FFF, 0xF);
    EXPECT_EQ(direct, (CIDList{b}));
    CIDList excluded{b};
    CIDList none;
    // With B excluded the result is empty. C does not take its place, since the exclusion list
    // only filters the direct dependants.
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
    // Closes the loop b -> c -> b. It also explains the expected order {c, b}: c is found from b,
    // and b is then found as a dependant of c.
    AddDependency(b, c);
    AddDependency(gone, b);
    // The value 16 lies inside 0x7FFF but outside 0xF (16 & 0xF = 0), so this row is skipped under
    // the narrow kind mask and found under 0xFF.
    AddDependency(trader, b, 16, 16);
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(gone)});

    CIDList ids;
    m_db.CollectFieldsDependingOnData(data, ids, false, false);
    EXPECT_EQ(ids, (CIDList{c, b})) << "a trading-style price row is not a dependency of kinds 0xF";

    CIDList withTrading;
    // Widening the kind mask brings in trader but not gone, whose pending update type of 3 keeps
    // it out under either mask.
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
    // The reader names the placeholder as an input and gets no dependency row, so it can be found
    // only through its inputs.
    const long reader = AddCalculation(0, group, "R", {placeholder});
    AddDependency(d1, x1);
    AddDependency(d2, x2);

    CIDList ids;
    m_db.CollectDependentFields(placeholder, ids, 0x7FFF, 0xF);
    // d1 and d2 come through x1 and x2, which share the name X with the placeholder and belong to
    // member series. x1 and x2 themselves are not in the list.
    EXPECT_EQ(ids, (CIDList{d1, d2, reader}));
    CIDList groupOnly;
    m_db.CollectDependentFields(placeholder, groupOnly, 0x100, 0xF);
    EXPECT_TRUE(groupOnly.empty()) << "without input references the inputs rows are not read";
}

// Checks when a field may be removed: nothing outside the ignore list may depend on it, and the
// field's own row can also rule it out.
TEST_F(DependantsTest, RemovalNeedsNoUserAndNoReference)
{
    const long data = AddSeries("AAA");
    const long free = AddCalculation(data, 0, "Free", {});
    const long used = AddCalculation(data, 0, "Used", {});
    const long user = AddCalculation(data, 0, "User", {used});
    // Neither Signal nor Optimal gets a dependency row, so their different answers below come from
    // the fields' own rows and not from a user.
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long optimal = AddField(data, 0, "Optimal", kOriginOptimalSignal | kOriginPrimaryOutput, 40);
    AddDependency(user, used);

    EXPECT_TRUE(m_db.CanRemoveField(free));
    EXPECT_FALSE(m_db.CanRemoveField(used));
    // The ignore list stands for fields removed in the same step. User is the only dependant of
    // Used, so ignoring it frees Used.
    CIDList ignore{user};
    EXPECT_TRUE(m_db.CanRemoveField(used, &ignore)) << "its only user goes too";
    EXPECT_FALSE(m_db.CanRemoveField(signal));
    EXPECT_TRUE(m_db.CanRemoveField(optimal));
    EXPECT_FALSE(m_db.CanRemoveField(m_db.FindSeriesFieldId(data, "Close", true))) << "a raw column";
    EXPECT_FALSE(m_db.CanRemoveField(9999)) << "a missing field";
}

// Checks that changed dates of a series select the fields whose stored optimization span overlaps
// them, with both ends of the span inclusive.
TEST_F(DependantsTest, TrainedFieldsWhoseRangeMeetsTheChangedDates)
{
    const long data = AddSeries("AAA");
    // This field has no inputs and no dependency row, yet the date query returns it: belonging to
    // the series and having an overlapping span is enough.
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
    // The span 100 to 200 touches the change 200 to 300 at 200 and counts; the span 150 to 160
    // ends before it and does not.
    m_db.FindFieldsUsingDateRange(data, DateTime(200.0), DateTime(300.0), ids);
    EXPECT_EQ(ids, (CIDList{trained})) << "a span ending on the first changed date overlaps";
    // Emptied so that the next expectation rests on the second query alone, where 155 to 156 lies
    // inside both spans.
    ids.clear();
    m_db.FindFieldsUsingDateRange(data, DateTime(155.0), DateTime(156.0), ids);
    EXPECT_EQ(ids, (CIDList{trained, user}));
    // Plain has no Field Optimization row, so there is no span to overlap, although a field that
    // reads it has one.
    EXPECT_FALSE(m_db.OptimizationRangeOverlaps(plain, DateTime(155.0), DateTime(156.0)));
}

// A group's data reaches the dependants of its member series and of its sub-groups' members. With
// survivingOnly it gives what outlives the group's deletion and loses data: fields outside the
// group reading a series that goes with it (a member also held by another group stays, and fields
// of the group, its series and sub-groups go too).
TEST_F(DependantsTest, FieldsOfGroupDataAndThoseThatSurviveItsDeletion)
{
    const long group = AddGroup("G", 1);
    const long child = AddGroup("Child", group);
    const long elsewhere = AddGroup("Elsewhere", 1);
    const long only = AddSeries("ONLY");
    const long nested = AddSeries("NESTED");
    const long shared = AddSeries("SHARED");
    const long outside = AddSeries("OUTSIDE");
    AddMember(only, group);
    AddMember(nested, child);
    // SHARED belongs to G and to Elsewhere, which is not below G, so it keeps a group when G is
    // deleted.
    AddMember(shared, group);
    AddMember(shared, elsewhere);
    AddMember(outside, elsewhere);
    auto closeOf = [&](long data) { return m_db.FindSeriesFieldId(data, "Close", true); };
    // Writes both the input and the dependency row, so the new field is linked to what it reads in
    // both places.
    auto dependantOf = [&](long data, long groupId, const std::string& name, long input) {
        const long id = AddCalculation(data, groupId, name, {input});
        AddDependency(id, input);
        return id;
    };
    const long onOnly = dependantOf(only, 0, "D1", closeOf(only));
    const long onNested = dependantOf(nested, 0, "D2", closeOf(nested));
    const long onShared = dependantOf(shared, 0, "D3", closeOf(shared));
    // Data id 0 with a group id makes this a field of the group itself, so it goes with the group
    // although it reads ONLY.
    const long inGroup = dependantOf(0, group, "G1", closeOf(only));
    const long readsOnly = dependantOf(outside, 0, "X1", closeOf(only));
    const long readsNested = dependantOf(outside, 0, "X2", closeOf(nested));
    const long readsShared = dependantOf(outside, 0, "X3", closeOf(shared));
    // A control that reads only OUTSIDE, which is not in G or its sub-group, so it must appear in
    // neither list. Its id is not needed.
    dependantOf(outside, 0, "X4", closeOf(outside));

    // Takes the list by value, so sorting leaves the collected list untouched and the comparison
    // ignores the order of collection.
    auto sorted = [](CIDList ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    CIDList all;
    m_db.CollectFieldsOfGroupData(group, all, false);
    EXPECT_EQ(sorted(all), sorted({onOnly, onNested, onShared, inGroup, readsOnly, readsNested, readsShared}));

    CIDList surviving;
    m_db.CollectFieldsOfGroupData(group, surviving, true);
    // X1 and X2 lose ONLY and NESTED while their own series stays. X3 is left out because SHARED
    // still exists, and D1, D2 and G1 because they are deleted too.
    EXPECT_EQ(sorted(surviving), sorted({readsOnly, readsNested}))
        << "SHARED stays with Elsewhere; the fields inside the group go with it";

    CIDList none;
    m_db.CollectFieldsOfGroupData(0, none, false);
    EXPECT_TRUE(none.empty());
}

// The desired field of a prediction output: the primary output's input row of order -n for output
// n, with its preprocessing, mapped by name into another series.
TEST_F(DependantsTest, DesiredFieldOfEachOutputAndInAnotherSeries)
{
    const long data = AddSeries("AAA");
    const long other = AddSeries("BBB");
    const long volume = AddField(data, 0, "Volume", kOriginRawData);
    const long close = m_db.FindSeriesFieldId(data, "Close", true);
    const long primary = AddField(data, 0, "P", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 0, 0, 1);
    // The second output holds the primary's id and order 2, and gets no input rows of its own; its
    // desired field is looked up in the primary's rows.
    const long second = AddField(data, 0, "P2", kOriginFunction | kOriginHasInputs, 30, 0, primary, 2);
    const long plain = AddCalculation(data, 0, "Plain", {close});
    AddInput(primary, close, 0, 1);
    // Close is both the ordinary input of order 1 and the desired field of order -1. The differing
    // preprocessing, 0 against 7, shows which row was read.
    AddInput(primary, close, 7, -1);
    AddInput(primary, volume, 2, -2);
    Exec("UPDATE [Field Inputs] SET [Processing Size] = 5 WHERE [Primary Output Field ID] = ? AND [Order] = -1",
         {DbValue(primary)});

    // Starting at -1, a value no row here stores as preprocessing or size, makes an output that
    // was never written fail the checks.
    long processing = -1;
    short size = -1;
    EXPECT_EQ(m_db.GetDesiredFieldId(primary, 0, 0, &processing, &size), close);
    EXPECT_EQ(processing, 7);
    EXPECT_EQ(size, 5);
    // Order 2 leads to the row of order -2, hence Volume with preprocessing 2.
    EXPECT_EQ(m_db.GetDesiredFieldId(second, 0, 0, &processing), volume) << "the second output's desired field";
    EXPECT_EQ(processing, 2);
    EXPECT_EQ(m_db.GetDesiredFieldId(primary, other, 0), m_db.FindSeriesFieldId(other, "Close", true))
        << "the same-named field of the target series";
    // Volume was added to AAA only, so the lookup by name in BBB finds nothing and gives 0 instead
    // of falling back to the field in AAA.
    EXPECT_EQ(m_db.GetDesiredFieldId(second, other, 0), 0) << "the target series has no Volume";
    EXPECT_EQ(m_db.GetDesiredFieldId(plain, 0, 0), 0) << "an output without an order has no desired field";
    EXPECT_EQ(m_db.GetDesiredFieldId(0, 0, 0), 0);
}

} // namespace

// Dependency rows rebuilt from a field's inputs and trading style, and the queries over them.

#include "UDBMarkingTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/text/KStringPtrList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace markingtest {
namespace {

// (required id, type, reference, required data id)
using Row = std::tuple<long, short, short, long>;

// Builds series, groups and styles and reads the dependency table back. A test stores fields and
// inputs first and calls RebuildFieldDependencies afterwards, since the rows follow from what is
// stored then; rows without inputs are written with AddDependency.
class DependenciesTest : public MarkingFixture {
protected:
    std::vector<Row> Rows(long fieldId)
    {
        std::vector<Row> rows;
        CUDBFieldDependencySet set(&m_db);
        set.SetFilterId(CUDBFieldDependencyTable::kFieldID, fieldId);
        set.Open(kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            rows.emplace_back(set.m_requiredID, set.m_type, set.m_reference, set.m_requiredDataID);
        // The set is opened without a sort, so the order is made here: by required id, then type,
        // reference and data id. An expected list of more than one row has to be in that same
        // order to compare equal.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    long Field(long dataId, const std::string& name) { return m_db.FindSeriesFieldId(dataId, name, true); }
    long AddRaw(long dataId, const std::string& name) { return AddField(dataId, 0, name, kOriginRawData); }
    void SetDefinitionField(long fieldId, long definitionId)
    {
        Exec("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?",
             {DbValue(definitionId), DbValue(fieldId)});
    }
    // A group with the series as its member and a group-level "Close" standing for theirs.
    long AddGroupOf(const std::vector<long>& series)
    {
        const long group = m_db.AddGroup("G", 0);
        for (long s : series)
            EXPECT_TRUE(m_db.AddSeriesToGroup(s, group));
        if (m_db.FindGroupFieldId(group, "Close") == 0)
            AddField(0, group, "Close", kOriginPlaceholder | kOriginRawData);
        return group;
    }
    // A style trading on the given price fields, used by the field for trading.
    long AddStyleFor(long fieldId, const std::vector<std::pair<short, std::string>>& prices)
    {
        CUDBTradingStyleData style;
        style.SetDefaults();
        // Whatever SetDefaults put into the lists is dropped, leaving the given prices as the
        // style's whole set of trading fields. Otherwise a default price could resolve as well and
        // add ids or rows the tests do not expect.
        for (auto& list : style.m_tradingFields)
            list.clear();
        for (const auto& [kind, name] : prices)
            style.AddTradingField(kind, 0, name, 0);
        style.m_name = "Style " + std::to_string(fieldId);
        EXPECT_TRUE(m_db.SaveTradingStyle(style, false));
        Insert("Trading Usage", {{"Field ID", DbValue(fieldId)},
                                 {"Type", DbValue(0L)},
                                 {"Trading Style ID", DbValue(static_cast<long>(style.m_tradingStyleId))}});
        return style.m_tradingStyleId;
    }
};

TEST_F(DependenciesTest, InputsOfOwnSeriesAnotherSeriesAndFixedOrDisabledOnes)
{
    const long data = AddSeries("AAA");
    const long other = AddSeries("BBB");
    const long close = Field(data, "Close");
    const long high = AddRaw(data, "High");
    const long otherClose = Field(other, "Close");
    const long fixedInput = AddField(data, 0, "Const", kOriginFixed);
    const long disabled = AddRaw(data, "Volume");
    const long f = AddCalculation(data, 0, "F", {close, high, otherClose, fixedInput}, kOriginNoDisabledInputs);
    // The input added with the 0x1000000 flag still gets a row, but of type 32 like the fixed
    // input, where a plain input gets type 1.
    AddInput(f, disabled, 0x1000000, 5);
    // Field id 0 requires no field, so this sixth input leaves no row among the five expected.
    AddInput(f, 0, 0, 6); // a constant

    EXPECT_TRUE(m_db.RebuildFieldDependencies(f, true));
    // The last column is 0 for a field of F's own series and the series id for a field of another,
    // which is why otherClose alone carries one.
    const std::vector<Row> expected{
        {close, 1, 1, 0}, {high, 1, 1, 0}, {otherClose, 1, 1, other}, {fixedInput, 32, 1, 0}, {disabled, 32, 1, 0}};
    std::vector<Row> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Rows(f), sorted);

    // The same inputs again: nothing differs.
    EXPECT_FALSE(m_db.RebuildFieldDependencies(f, true));
    EXPECT_EQ(Rows(f), sorted);
    // A field of no series keeps nothing and answers false.
    EXPECT_FALSE(m_db.RebuildFieldDependencies(0, true));
}

TEST_F(DependenciesTest, GroupDefinitionResolvesToTheInstancesSeries)
{
    const long data = AddSeries("AAA");
    const long group = AddGroupOf({data});
    const long groupClose = m_db.FindGroupFieldId(group, "Close");
    const long definition = AddCalculation(0, group, "Avg", {groupClose});
    const long instance = AddField(data, 0, "Avg", kOriginFunction | kOriginPrimaryOutput);
    SetDefinitionField(instance, definition);

    (void)m_db.RebuildFieldDependencies(instance, false);
    // No input was added to the instance, so the row comes through its definition. It names the
    // series' field and not groupClose, and its reference is 256 where an input of the field's own
    // gives 1.
    EXPECT_EQ(Rows(instance), (std::vector<Row>{{Field(data, "Close"), 1, 256, 0}}));
}

TEST_F(DependenciesTest, PredictionKeepingItsOwnInputs)
{
    const long data = AddSeries("AAA");
    const long group = AddGroupOf({data});
    const long groupClose = m_db.FindGroupFieldId(group, "Close");
    const long volume = AddRaw(data, "Volume");
    const long definition = AddField(0, group, "Pred", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    AddInput(definition, groupClose);
    // kOriginOwnInputs is set here and not on the instance in the test above: this field has an
    // input of its own besides that of its definition, and both have to show in its rows.
    const long prediction = AddField(data, 0, "Pred", kOriginPrediction | kOriginPrimaryOutput | kOriginOwnInputs);
    SetDefinitionField(prediction, definition);
    AddInput(prediction, volume);

    (void)m_db.RebuildFieldDependencies(prediction, false);
    // The definition's input gives the first row, with type 2 and reference 256; the field's own
    // input gives the second, with type 1 and reference 1.
    std::vector<Row> expected{{Field(data, "Close"), 2, 256, 0}, {volume, 1, 1, 0}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows(prediction), expected);
}

TEST_F(DependenciesTest, SecondaryOutputsGetTheSameRowsAndSignalsTheirTradingPrices)
{
    const long data = AddSeries("AAA");
    const long close = Field(data, "Close");
    const long f = AddCalculation(data, 0, "F", {close}, 0, kFieldTypeSignal);
    const long second = AddField(data, 0, "F.2", kOriginFunction | kOriginHasInputs, kFieldTypeSignal, 0, f, 1);
    // The series has no "High", so the high price comes down to the close as well. That is why all
    // three rows expected of F require the close.
    AddStyleFor(f, {{kTradingValue, "Close"}, {kTradingHigh, "High"}});
    // The secondary output trades with the series' default; the portfolio's default styles read
    // the close.

    (void)m_db.RebuildFieldDependencies(second, false);
    // The secondary output was the one rebuilt, yet the primary's rows are there: rebuilding one
    // output covers the other. The row with reference 1 is the input, the two with reference 16
    // belong to the trading prices.
    EXPECT_EQ(Rows(f), (std::vector<Row>{{close, 1, 1, 0}, {close, 1, 16, 0}, {close, 16, 16, 0}}));
    std::vector<Row> secondRows = Rows(second);
    EXPECT_NE(std::find(secondRows.begin(), secondRows.end(), Row{close, 1, 1, 0}), secondRows.end());
    EXPECT_NE(std::find(secondRows.begin(), secondRows.end(), Row{close, 1, 16, 0}), secondRows.end());
}

TEST_F(DependenciesTest, RequiredFieldsComeInDependencyOrder)
{
    const long data = AddSeries("AAA");
    const long c = AddCalculation(data, 0, "C", {});
    const long b = AddCalculation(data, 0, "B", {c});
    const long bSecond = AddField(data, 0, "B.2", kOriginFunction | kOriginHasInputs, 30, 0, b, 1);
    const long a = AddCalculation(data, 0, "A", {b, bSecond});
    // The walks below read the stored rows, so these must exist first.
    for (long id : {a, b, c})
        (void)m_db.RebuildFieldDependencies(id, false);

    CIDList required;
    // With the last argument true the walk goes on from B to C, and C comes first because B needs
    // it. Fields computed in list order thus find their inputs ready.
    m_db.GetRequiredFieldIds(a, required, 255, true);
    EXPECT_EQ(required, (CIDList{c, b})); // two outputs of B count once, as B; A is not listed

    CIDList direct;
    m_db.GetRequiredFieldIds(a, direct, 1, false);
    EXPECT_EQ(direct, (CIDList{b}));

    CIDList none;
    m_db.GetRequiredFieldIds(c, none, 255, true);
    EXPECT_TRUE(none.empty());
}

TEST_F(DependenciesTest, RequiredWalkEndsOnALoopAndIsEmptiedWhenStopped)
{
    const long data = AddSeries("AAA");
    const long a = AddCalculation(data, 0, "A", {});
    const long b = AddCalculation(data, 0, "B", {});
    AddDependency(a, b);
    AddDependency(b, a);
    CIDList loop;
    // The walk from A reaches B and then A again. It has to stop there, and the starting field
    // stays out of its own list, which leaves B.
    m_db.GetRequiredFieldIds(a, loop, 1, true);
    EXPECT_EQ(loop, (CIDList{b}));

    // Progress: a field without rows advances its task by one step.
    m_services.m_stopAfterChecks = -1;
    CIDList none;
    m_db.GetRequiredFieldIds(AddCalculation(data, 0, "Lone", {}), none, 1, true, 5);
    EXPECT_EQ(m_services.progress[5], 1);

    // A stop asked for during the walk leaves the list empty.
    m_services.m_stopAfterChecks = 0;
    CIDList stopped;
    // The same walk gave {b} above, so an empty list here is the stop's doing; a caller gets no
    // half-finished list.
    m_db.GetRequiredFieldIds(a, stopped, 1, true, 5);
    EXPECT_TRUE(stopped.empty());
}

TEST_F(DependenciesTest, DependantsWalkFromLinkedFields)
{
    const long data = AddSeries("AAA");
    const long close = Field(data, "Close");
    const long a = AddCalculation(data, 0, "A", {close});
    const long b = AddCalculation(data, 0, "B", {a});
    const long c = AddCalculation(data, 0, "C", {b});
    const long d = AddCalculation(data, 0, "D", {a});
    for (long id : {a, b, c, d})
        (void)m_db.RebuildFieldDependencies(id, false);

    CIDList all;
    m_db.GetDependentFieldIds(a, all, 1, true);
    EXPECT_EQ(all, (CIDList{b, c, d}));
    CIDList direct;
    m_db.GetDependentFieldIds(a, direct, 1, false);
    EXPECT_EQ(direct, (CIDList{b, d}));
    CIDList missing;
    m_db.GetDependentFieldIds(a + 1000, missing, 255, true);
    EXPECT_TRUE(missing.empty());

    // Rebuilding the dependants of A after A's rows changed keeps them right.
    m_db.RebuildDependentFieldDependencies(a);
    // B's stored row names A alone, although A in turn reads the close: rows hold the direct step,
    // and going further is left to the walks.
    EXPECT_EQ(Rows(b), (std::vector<Row>{{a, 1, 1, 0}}));
}

TEST_F(DependenciesTest, LinkedFieldsOfADefinition)
{
    const long data = AddSeries("AAA");
    const long single = AddCalculation(data, 0, "Single", {});
    const long prediction = AddField(data, 0, "P", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);
    // The output numbered 2 is added before the one numbered 1, so the order expected below,
    // primary then 1 then 2, cannot come from the order of adding.
    const long second = AddField(data, 0, "P.2", kOriginPrediction | kOriginHasInputs, 30, 0, prediction, 2);
    const long first = AddField(data, 0, "P.1", kOriginPrediction | kOriginHasInputs, 30, 0, prediction, 1);

    // The leftover 99 shows that the call replaces the list's content instead of adding to it.
    CIDList ids{99};
    EXPECT_TRUE(m_db.GetLinkedFieldIds(single, ids));
    EXPECT_EQ(ids, (CIDList{single}));
    EXPECT_TRUE(m_db.GetLinkedFieldIds(second, ids));
    EXPECT_EQ(ids, (CIDList{prediction, first, second}));
    EXPECT_FALSE(m_db.GetLinkedFieldIds(single + 1000, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(m_services.Messages().empty()) << "an incomplete set is told by false alone";
}

TEST_F(DependenciesTest, GroupPlaceholderMapsBothOutputsOrFails)
{
    constexpr std::uint32_t kOwnPrediction = kOriginPrediction | kOriginHasInputs;
    const long s1 = AddSeries("S1");
    const long s2 = AddSeries("S2");
    const long group = AddGroupOf({s1, s2});
    std::vector<long> seconds;
    for (long s : {s1, s2}) {
        const long out = AddField(s, 0, "Band", kOwnPrediction | kOriginPrimaryOutput);
        seconds.push_back(AddField(s, 0, "Band.Low", kOwnPrediction, 30, 0, out, 1));
    }
    const long placeholder = AddField(0, group, "Band", kOriginPlaceholder | kOriginPrediction | kOriginPrimaryOutput);
    // Neither placeholder is added with a link to the other, so the lookup has to learn from the
    // member series that the two names are outputs of one definition.
    const long placeholderLow = AddField(0, group, "Band.Low", kOriginPlaceholder | kOriginPrediction);

    CIDList ids;
    EXPECT_TRUE(m_db.GetLinkedFieldIds(placeholder, ids));
    EXPECT_EQ(ids, (CIDList{placeholder, placeholderLow}));

    // In one series the second output gave way to a field of its own of that name: the outputs
    // are no longer one definition there.
    Exec("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(seconds[1])});
    // S2 now has a "Band.Low" that is no output of its "Band", while S1 still pairs the two. One
    // disagreeing member is enough to fail the lookup for the whole group.
    AddCalculation(s2, 0, "Band.Low", {});
    EXPECT_FALSE(m_db.GetLinkedFieldIds(placeholder, ids));
    EXPECT_TRUE(ids.empty());
}

struct PriceCase {
    const char* name;
    std::vector<std::string> seriesFields; // besides "Close"
    std::vector<std::pair<short, std::string>> prices;
    bool resolves;
    std::vector<std::string> found;
};

class TradingInputsTest : public DependenciesTest, public ::testing::WithParamInterface<PriceCase> {};

// A missing high, low or open can be served by the close, and three prices that end at the close
// give its id once. The open is stricter: in a series that has a "High" but no "Open" the lookup
// fails. A value price gets no fallback, as the one on "Mid" shows.
TEST_P(TradingInputsTest, PriceFieldsWithTheCloseAsFallback)
{
    const PriceCase& c = GetParam();
    const long data = AddSeries("AAA");
    for (const auto& name : c.seriesFields)
        AddRaw(data, name);
    const long f = AddCalculation(data, 0, "Sig", {}, 0, kFieldTypeSignal);
    AddStyleFor(f, c.prices);

    CIDList ids;
    EXPECT_EQ(m_db.GetTradingInputFieldIds(f, &ids, 0), c.resolves);
    if (c.resolves) {
        CIDList expected;
        for (const auto& name : c.found)
            expected.push_back(Field(data, name));
        EXPECT_EQ(ids, expected);
    }
}

// clang-format off
const PriceCase kPriceCases[] = {
    {"HighFallsBackToClose", {}, {{kTradingValue, "Close"}, {kTradingHigh, "High"}, {kTradingLow, "Low"}}, true, {"Close"}},
    {"OpenFallsBackWithoutHigh", {}, {{kTradingOpen, "Open"}}, true, {"Close"}},
    {"OpenMissingBesideHigh", {"High"}, {{kTradingOpen, "Open"}}, false, {}},
    {"OwnFieldsFound", {"High", "Open"}, {{kTradingHigh, "High"}, {kTradingOpen, "Open"}}, true, {"High", "Open"}},
    {"NoFallbackForOthers", {}, {{kTradingValue, "Mid"}}, false, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, TradingInputsTest, ::testing::ValuesIn(kPriceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DependenciesTest, InputsOfADefinitionInAnotherPlace)
{
    // A series with a "Volume" field and a primary signal field; returns the signal field.
    auto withSignal = [&](long dataId) {
        const long signal = AddCalculation(dataId, 0, "Sig", {}, 0, kFieldTypeSignal);
        // The series' row names its primary signal, and that is where the input -10 used below
        // finds its field.
        Exec("UPDATE [Data] SET [Signal Primary] = ? WHERE [Data ID] = ?", {DbValue(signal), DbValue(dataId)});
        return signal;
    };
    const long s1 = AddSeries("S1");
    const long s2 = AddSeries("S2");
    const long group = AddGroupOf({s1});
    const long sig1 = withSignal(s1);
    const long ownInput = AddRaw(s1, "Volume");
    const long outside = Field(s2, "Close");
    const long fixedInput = AddField(s1, 0, "Const", kOriginFixed);
    const long f = AddCalculation(s1, 0, "F", {ownInput, outside, fixedInput});
    // The negative id stands for a role and not for a field, so the input can resolve to a
    // different field from one series to the next.
    AddInput(f, -10, 0, 4); // the series' primary signal

    CIDList ids;
    EXPECT_TRUE(m_db.GetFieldInputIds(f, &ids, 1 | 2 | 4));
    EXPECT_EQ(ids, (CIDList{ownInput, outside, fixedInput, sig1}));

    // In another series the inputs are found by name; without flag 2 the outside input is passed
    // over, without flag 4 the fixed one.
    const long s3 = AddSeries("S3");
    const long volume3 = AddRaw(s3, "Volume");
    const long sig3 = withSignal(s3);
    ids.clear();
    // F belongs to S1 but is asked about S3: "Volume" becomes volume3 and -10 becomes sig3. The
    // two inputs passed over leave the answer true.
    EXPECT_TRUE(m_db.GetFieldInputIds(f, &ids, 1, s3, 0));
    EXPECT_EQ(ids, (CIDList{volume3, sig3}));
    EXPECT_TRUE(m_db.CanApplyFieldTo(f, s3, 0));
    // A series without "Volume": the input does not resolve.
    const long s4 = AddSeries("S4");
    // S4 gets its signal, so the missing "Volume" is the one thing that can fail.
    withSignal(s4);
    EXPECT_FALSE(m_db.GetFieldInputIds(f, nullptr, 1, s4, 0));
    EXPECT_FALSE(m_db.CanApplyFieldTo(f, s4, 0));
    EXPECT_FALSE(m_db.CanApplyFieldTo(f, 0, 0));
    // In a group the pseudo-field stays its negative id.
    const long groupVolume = AddField(0, group, "Volume", kOriginPlaceholder | kOriginRawData);
    ids.clear();
    EXPECT_TRUE(m_db.GetFieldInputIds(f, &ids, 1, 0, group));
    EXPECT_EQ(ids, (CIDList{groupVolume, -10}));

    CKStringPtrList names;
    m_db.GetFieldInputNames(f, names);
    // The names cover the inputs another series would have to supply: the outside "Close" and the
    // fixed "Const" are left out, and the pseudo-field shows under its signal's name in S1.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"Volume", "Sig"}));
}

TEST_F(DependenciesTest, FieldsOfASeriesOrGroupTreeAreRemoved)
{
    const long top = m_db.AddGroup("Top", 0);
    const long sub = m_db.AddGroup("Sub", top);
    const long inside = AddSeries("IN");
    const long outside = AddSeries("OUT");
    ASSERT_TRUE(m_db.AddSeriesToGroup(inside, sub));
    const long a = AddRaw(inside, "A");
    const long b = AddField(0, sub, "B", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long c = AddRaw(outside, "C");
    const long d = AddField(0, top, "D", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);

    CIDList ids{a, b, c, d};
    m_db.RemoveFieldsOfSeriesOrGroup(0, sub, ids);
    // Both kinds of field go: A belongs to a series of Sub and B to Sub itself. D belongs to the
    // parent group and stays.
    EXPECT_EQ(ids, (CIDList{c, d}));
    m_db.RemoveFieldsOfSeriesOrGroup(0, top, ids);
    EXPECT_EQ(ids, (CIDList{c}));
    CKStringPtrList names{"Close", "C"};
    // The names are looked up in OUT: "Close" came with the series and "C" was added. "A" belongs
    // to IN, so adding that one name is enough to turn the answer to false.
    EXPECT_TRUE(m_db.AllFieldNamesExist(names, outside, 0));
    names.push_back("A");
    EXPECT_FALSE(m_db.AllFieldNamesExist(names, outside, 0));
}

TEST_F(DependenciesTest, FixedInputKeptWhileADependencyRowRequiresIt)
{
    const long data = AddSeries("AAA");
    const long kept = AddField(data, 0, "K1", kOriginFixed);
    const long orphan = AddField(data, 0, "K2", kOriginFixed);
    const long f = AddCalculation(data, 0, "F", {kept, orphan});
    const long g = AddCalculation(data, 0, "G", {});
    // G does not have K1 as an input, just a dependency row on it. F reads K1 too, so once F is
    // deleted this row is what still requires K1 and has to keep it.
    AddDependency(g, kept, 32);

    m_db.DeleteField(f, true);

    EXPECT_FALSE(m_db.FieldExists(f, true));
    EXPECT_FALSE(m_db.FieldExists(orphan, true)) << "a fixed input nobody else needs goes with its user";
    EXPECT_TRUE(m_db.FieldExists(kept, true));
}

} // namespace
} // namespace markingtest

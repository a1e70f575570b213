// Field look-ups of the portfolio object: names by id (built-in pseudo-fields included), ids by
// name in a series or group, references, group-field instances and the field lists of warnings.

#include "UDBLookupsFixture.h"

#include "database/common/FieldTypes.h"

#include <string>
#include <vector>

namespace {

using lookuptest::LookupsTest;

// The tests fill a portfolio through the fixture's helpers, keep the ids they return and check
// that look-ups by name, id or reference lead back to them. Two rules run through the cases: 0
// stands for "not found", and a field pending deletion is passed over unless the call lets it
// count. Built-in pseudo-fields have negative ids and no row of their own, so they are checked
// apart from stored fields, and a signal pseudo-field is followed to the signal that its series
// names. The order in which rows are added matters where names repeat or a list is compared.
class FieldLookups : public LookupsTest {};

TEST_F(FieldLookups, BuiltInPseudoFieldNamesAndIds)
{
    struct NameCase {
        long id;
        std::string shown, plain;
    };
    // The shown form puts the name in angle brackets, the plain form leaves them off. Id -5 has an
    // empty name and still shows "<>", whereas -23 lies below the list and gives nothing at all.
    for (const auto& c : std::vector<NameCase>{{0, "<Error>", "Error"},
                                               {-1, "<Display Date>", "Display Date"},
                                               {-5, "<>", ""},
                                               {-10, "<Primary Signal>", "Primary Signal"},
                                               {-22, "<Bid/Ask Time>", "Bid/Ask Time"},
                                               {-23, "", ""},
                                               {-1000, "", ""}}) {
        // Starting at -1 proves that the call writes 0 to both owners, since a pseudo-field
        // belongs to no series or group.
        long dataId = -1, groupId = -1;
        EXPECT_EQ(m_db.GetFieldName(c.id, &dataId, &groupId), c.shown) << c.id;
        EXPECT_EQ(m_db.GetFieldName(c.id, nullptr, nullptr, true), c.plain) << c.id;
        EXPECT_EQ(dataId, 0);
        EXPECT_EQ(groupId, 0);
    }
    EXPECT_EQ(m_db.GetQualifiedFieldName(0, false, true), "") << "id 0 names no field here";

    struct IdCase {
        std::string name;
        long id;
    };
    // Brackets are optional, but the case must match. "Error" gives 0, which is also the answer
    // for an unknown name, so a caller cannot tell the two apart by the id. The empty name is
    // unknown too, although "<>" is -5.
    for (const auto& c : std::vector<IdCase>{{"Display Date", -1},
                                             {"<Display Date>", -1},
                                             {"display date", 0},
                                             {"<>", -5},
                                             {"", 0},
                                             {"Error", 0},
                                             {"<Error>", 0},
                                             {"<Service Signal>", -12},
                                             {"<Bid/Ask Time>", -22},
                                             {"Close", 0}})
        EXPECT_EQ(CUDBDatabase::GetBuiltInFieldId(c.name), c.id) << c.name;

    CUDBFieldTypeInfo info;
    // Both values differ from the defaults beforehand, so the checks fail if the call leaves the
    // structure untouched. Even the primary signal reports the plain value type here.
    info.originFlags = 0x4;
    info.type = kFieldTypeSignal;
    m_db.GetFieldNameAndTypeInfo(-10, info);
    EXPECT_EQ(info.originFlags, kOriginRawData) << "a built-in keeps the defaults";
    EXPECT_EQ(info.type, kFieldTypeValue);
}

// The named pseudo-field ids that the selection tree, the displays and imports use must be the
// ids whose built-in names the portfolio gives.
TEST(BuiltInFields, NamedIdsGiveTheirBuiltInNames)
{
    struct Case {
        long id;
        const char* name;
    };
    // Each pair is checked in both directions. The list has no entry for -5, which could not make
    // the round trip: its name is empty, and the empty name gives 0.
    for (const auto& c : std::vector<Case>{{kBuiltInFieldError, "Error"},
                                           {kBuiltInFieldDisplayDate, "Display Date"},
                                           {kBuiltInFieldStartDate, "Start Date"},
                                           {kBuiltInFieldEndDate, "End Date"},
                                           {kBuiltInFieldTotalSamples, "Total Samples"},
                                           {kBuiltInFieldPrimarySignal, "Primary Signal"},
                                           {kBuiltInFieldSecondarySignal, "Secondary Signal"},
                                           {kBuiltInFieldServiceSignal, "Service Signal"},
                                           {kBuiltInFieldTickPrice, "Tick Price"},
                                           {kBuiltInFieldTickVolume, "Tick Volume"},
                                           {kBuiltInFieldTickTime, "Tick Time"},
                                           {kBuiltInFieldBidPrice, "Bid Price"},
                                           {kBuiltInFieldBidSize, "Bid Size"},
                                           {kBuiltInFieldAskPrice, "Ask Price"},
                                           {kBuiltInFieldAskSize, "Ask Size"},
                                           {kBuiltInFieldBidAskTime, "Bid/Ask Time"}}) {
        EXPECT_EQ(CUDBDatabase::GetBuiltInFieldName(c.id), c.name) << c.id;
        EXPECT_EQ(CUDBDatabase::GetBuiltInFieldId(c.name), c.id) << c.name;
    }
    EXPECT_EQ(CUDBDatabase::GetBuiltInFieldName(kLowestBuiltInField - 1), "") << "below the list";
}

// A field pending deletion keeps its row until the deletion is carried out, so these calls must
// say whether such a row counts.
TEST_F(FieldLookups, NamesAndKindsByIdCountPendingDeletionOnlyWhenAsked)
{
    const long series = AddSeries("MSFT");
    const long group = AddGroup("Tech");
    // The values in braces are the name, the origin flags, the series, the group, the pending
    // update and the type; those left out keep their defaults.
    const long close = AddField({"Close", kOriginRawData | kOriginPrimaryOutput, series});
    const long groupAvg = AddField({"Avg", kOriginFunction | kOriginHasInputs, 0, group});
    const long gone = AddField({"Gone", kOriginFunction, series, 0, kPendingDelete, kFieldTypeSignal});

    long dataId = -1, groupId = -1;
    EXPECT_EQ(m_db.GetFieldName(groupAvg, &dataId, &groupId), "Avg");
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(groupId, group);

    CUDBFieldTypeInfo info;
    // A type of 99 stands in the structure beforehand, so a call that returns early without
    // resetting it would be noticed.
    info.type = 99;
    EXPECT_EQ(m_db.GetFieldNameAndTypeInfo(gone, info, &dataId, &groupId), "");
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(info.type, kFieldTypeValue) << "reset to the defaults, not taken from an uncounted row";
    // The last argument lets a row pending deletion count, and the same id now gives its name,
    // series and type.
    EXPECT_EQ(m_db.GetFieldNameAndTypeInfo(gone, info, &dataId, &groupId, false, true), "Gone");
    EXPECT_EQ(dataId, series);
    EXPECT_EQ(info.type, kFieldTypeSignal);
    EXPECT_EQ(info.definitionFieldID, gone) << "a row without a definition field reports itself";

    // With true as second argument a field pending deletion counts as missing, with false its row
    // is enough. Id 0 and an id without a row do not exist either way.
    EXPECT_TRUE(m_db.FieldExists(close, true));
    EXPECT_TRUE(m_db.FieldExists(gone, false));
    EXPECT_FALSE(m_db.FieldExists(gone, true));
    EXPECT_FALSE(m_db.FieldExists(0, false));
    EXPECT_FALSE(m_db.FieldExists(9999, false));
    // The pending update is read from the row whether or not the field still counts. A built-in id
    // has no row and gives 0.
    EXPECT_EQ(m_db.GetFieldPendingUpdateType(gone), kPendingDelete);
    EXPECT_EQ(m_db.GetFieldPendingUpdateType(close), 0);
    EXPECT_EQ(m_db.GetFieldPendingUpdateType(-3), 0);

    // The third argument puts the owner's name and a colon in front, the second takes the brackets
    // off a built-in name. A built-in has no owner and so gets no prefix.
    EXPECT_EQ(m_db.GetQualifiedFieldName(close, false, true), "MSFT:Close");
    EXPECT_EQ(m_db.GetQualifiedFieldName(groupAvg, false, true), "Tech:Avg");
    EXPECT_EQ(m_db.GetQualifiedFieldName(close, false, false), "Close");
    EXPECT_EQ(m_db.GetQualifiedFieldName(-10, false, true), "<Primary Signal>");
    EXPECT_EQ(m_db.GetQualifiedFieldName(-10, true, true), "Primary Signal");
}

// The third argument of FindSeriesFieldId, when true, leaves out fields pending deletion.
// FindGroupFieldId has no such choice and leaves them out in any case.
TEST_F(FieldLookups, FindInSeriesAndGroup)
{
    const long series = AddSeries("MSFT");
    const long other = AddSeries("IBM");
    const long group = AddGroup("Tech");
    const long close = AddField({"Close", kOriginRawData, series});
    const long signal = AddField({"Cross", kOriginFunction, series, 0, 0, kFieldTypeSignal});
    // The row pending deletion is added before its live namesake, so a search that took the first
    // match and then tested it would find nothing.
    const long oldAvg = AddField({"Avg", kOriginFunction, series, 0, kPendingDelete});
    const long newAvg = AddField({"Avg", kOriginFunction, series});
    const long goneOnly = AddField({"Old", kOriginFunction, series, 0, kPendingDelete});
    const long quoted = AddField({"A\"B", kOriginFunction, series});
    const long groupAvg = AddField({"Avg", kOriginFunction | kOriginHasInputs, 0, group});
    AddField({"Gone", kOriginFunction, 0, group, kPendingDelete});
    // This name has the form of a built-in but is none, which makes it an ordinary name.
    AddField({"<Odd>", kOriginFunction, series});

    EXPECT_EQ(m_db.FindSeriesFieldId(series, "close", true), close) << "names compare without case";
    EXPECT_EQ(m_db.FindSeriesFieldId(other, "Close", true), 0);
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "Avg", true), newAvg) << "the live field behind a pending deletion";
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "Old", true), 0);
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "Old", false), goneOnly);
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "A\"B", true), quoted) << "a quote stays part of the name";
    // The text is compared as a name, quotes included. If it became part of the condition, it
    // would match every row instead of none.
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "\" OR 1=1 OR \"", true), 0);
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "", true), 0);
    EXPECT_EQ(m_db.FindSeriesFieldId(0, "Close", true), 0);
    EXPECT_NE(m_db.FindSeriesFieldId(series, "<Odd>", true), 0) << "an unknown bracketed name is a plain name";
    EXPECT_EQ(oldAvg, newAvg - 1);

    // The signal pseudo-fields stand for the series' signal fields.
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "<Primary Signal>", true), 0) << "no primary signal yet";
    // The series record holds the ids of its signal fields. The primary one is live, while the
    // secondary one points to a field pending deletion.
    EditSeries(series, [&](CUDBDataSet& s) {
        s.m_signalPrimary = signal;
        s.m_signalSecondary = goneOnly;
    });
    // The pseudo-field is replaced by the field id stored in the series. A signal pending deletion
    // gives 0 even when the last argument would let such fields count.
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "<Primary Signal>", true), signal);
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "<Secondary Signal>", false), 0) << "its signal is pending deletion";
    // Unlike the two signals set above, a display date has no stored field to stand for it, so a
    // series gives 0.
    EXPECT_EQ(m_db.FindSeriesFieldId(series, "<Display Date>", true), 0);
    EXPECT_EQ(m_db.ResolveBuiltInFieldId(series, 10), signal) << "either sign";
    EXPECT_EQ(m_db.ResolveBuiltInFieldId(series, -10), signal);
    // -12 is the service signal, for which this series has no field. -1 is no signal, and series
    // 9999 does not exist.
    EXPECT_EQ(m_db.ResolveBuiltInFieldId(series, -12), 0);
    EXPECT_EQ(m_db.ResolveBuiltInFieldId(series, -1), 0);
    EXPECT_EQ(m_db.ResolveBuiltInFieldId(9999, -10), 0);

    EXPECT_EQ(m_db.FindGroupFieldId(group, "avg"), groupAvg);
    EXPECT_EQ(m_db.FindGroupFieldId(group, "Gone"), 0) << "never a field pending deletion";
    // A group returns the pseudo-field's own id, -10, whereas a series turns the same name into
    // the id of a stored field.
    EXPECT_EQ(m_db.FindGroupFieldId(group, "<Primary Signal>"), -10);
    EXPECT_EQ(m_db.FindGroupFieldId(group, "Close"), 0);

    // Both owners have an "Avg", and the series wins. The group is asked when the series id is 0,
    // but a series id of -1 gives 0 without falling back to the group.
    EXPECT_EQ(m_db.FindFieldId("Avg", series, group), newAvg) << "the series comes first";
    EXPECT_EQ(m_db.FindFieldId("Avg", 0, group), groupAvg);
    EXPECT_EQ(m_db.FindFieldId("Old", series, 0), 0);
    EXPECT_EQ(m_db.FindFieldId("Avg", -1, group), 0);
    EXPECT_EQ(m_db.FindFieldId("", series, 0), 0);

    // The name is taken from the first field and then looked up in the given series or group,
    // which carries a field from one owner to its namesake in another.
    EXPECT_EQ(m_db.FindSameNamedField(groupAvg, series, 0), newAvg);
    EXPECT_EQ(m_db.FindSameNamedField(newAvg, 0, group), groupAvg);
    EXPECT_EQ(m_db.FindSameNamedField(-10, 0, group), -10) << "built-ins go by their bracketed name";
    // With neither a series nor a group there is nowhere to look, so even a live field finds
    // nothing.
    EXPECT_EQ(m_db.FindSameNamedField(close, 0, 0), 0);
    EXPECT_EQ(m_db.FindSameNamedField(goneOnly, series, 0), 0);
}

TEST_F(FieldLookups, FieldByReference)
{
    // Two series share the ticker and differ in the number given with it, so a reference may need
    // that number to be exact.
    const long daily = AddSeries("MSFT", 0x20001, "Microsoft");
    const long intraday = AddSeries("MSFT", 0x10005, "Microsoft");
    const long dailyClose = AddField({"Close", kOriginRawData, daily});
    const long intradayClose = AddField({"Close", kOriginRawData, intraday});
    const long named = AddSeries("XYZ", 0x20001, "Legacy");
    const long legacyClose = AddField({"Close", kOriginRawData, named});

    // A reference is the series key and the field name with a tab between them, or with the
    // series' number in the middle: 65541 is 0x10005 in decimal, which picks the second series.
    // Without the number, "MSFT" leads to the daily series here.
    EXPECT_EQ(m_db.FindFieldByReference("MSFT\tClose"), dailyClose);
    EXPECT_EQ(m_db.FindFieldByReference("MSFT\t65541\tClose"), intradayClose);
    EXPECT_EQ(m_db.FindFieldByReference("Legacy\tClose"), legacyClose) << "by the series' name when no ticker fits";
    EXPECT_EQ(m_db.FindFieldByReference("Close"), 0) << "no tab";
    EXPECT_EQ(m_db.FindFieldByReference("\tClose"), 0) << "no series key";
    EXPECT_EQ(m_db.FindFieldByReference("MSFT\tOpen"), 0);
    EXPECT_EQ(m_db.FindFieldByReference("NONE\tClose"), 0);
    // With false as last argument this call only searches, so 0 shows that the failed reference
    // above left no new series behind.
    EXPECT_EQ(m_db.FindOrAddSeries("NONE", 0x20001, false), 0) << "a reference never adds a series";
}

TEST_F(FieldLookups, GroupFieldInstancesFollowPlaceholdersOnly)
{
    // Root holds series a; child Placeholder holds series b and a grandchild with series c;
    // child Own defines the field itself (its series d is not an instance of the root's field).
    const long root = AddGroup("Root");
    const long placeholder = AddGroup("Placeholder", root, 1);
    const long own = AddGroup("Own", root, 2);
    const long grandchild = AddGroup("Grandchild", placeholder, 1);
    const long a = AddSeries("A"), b = AddSeries("B"), c = AddSeries("C"), d = AddSeries("D");
    AddMember(a, root);
    AddMember(b, placeholder);
    AddMember(c, grandchild);
    AddMember(d, own);
    const long rootField = AddField({"Avg", kOriginFunction | kOriginHasInputs, 0, root});
    const long placeholderField = AddField({"Avg", kOriginFunction | kOriginPlaceholder, 0, placeholder});
    const long ownField = AddField({"Avg", kOriginFunction | kOriginHasInputs, 0, own});
    const long grandchildField = AddField({"Avg", kOriginFunction | kOriginPlaceholder, 0, grandchild});
    const long inA = AddField({"Avg", kOriginFunction, a});
    const long inB = AddField({"Avg", kOriginFunction, b});
    const long inC = AddField({"Avg", kOriginFunction, c});
    // Series d sits below a group that defines the field itself, and the second "Avg" of series a
    // is pending deletion, so neither may turn up in the lists.
    AddField({"Avg", kOriginFunction, d});
    AddField({"Avg", kOriginFunction, a, 0, kPendingDelete});

    CIDList ids;
    // With false, the placeholder directly below the root is followed but not listed. The walk
    // gives inA from the root, inB from the placeholder, then the grandchild's field and inC, and
    // ends with ownField, below which it does not go.
    m_db.CollectGroupFieldInstances(root, "Avg", ids, false);
    EXPECT_EQ(ids, (CIDList{inA, inB, grandchildField, inC, ownField}))
        << "below a placeholder, placeholders are listed too";
    // The list starts with inA, which the walk then finds again, so the result holds it twice. A
    // caller that needs unique ids or a fresh list has to see to it. With true, placeholderField
    // is listed as well.
    ids = {inA};
    m_db.GetGroupFieldInstances(rootField, ids, true);
    EXPECT_EQ(ids, (CIDList{inA, inA, placeholderField, inB, grandchildField, inC, ownField}))
        << "appended without checking the list";
    ids.clear();
    m_db.GetGroupFieldInstances(inA, ids, true);
    EXPECT_TRUE(ids.empty()) << "a series field has no instances";
    // An empty name or group 0 adds nothing to the list, and neither counts as an error.
    m_db.CollectGroupFieldInstances(root, "", ids, true);
    m_db.CollectGroupFieldInstances(0, "Avg", ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(FieldLookups, FieldListOfWarnings)
{
    const long series = AddSeries("MSFT", 0x20007, "Microsoft");
    const long group = AddGroup("Tech");
    CIDList ids;
    // Twelve fields are enough to go past the limit of ten lines that the last cases test.
    for (int i = 1; i <= 12; ++i)
        ids.push_back(AddField({"F" + std::to_string(i), kOriginFunction, series}));
    const long fixed = AddField({"Fixed", kOriginFunction | kOriginFixed, series});
    const long groupField = AddField({"G", kOriginFunction, 0, group});

    // The second argument puts the owner before each name, the third adds the introduction. A
    // series appears with its name and bar period, a group with its name alone.
    EXPECT_EQ(m_db.DescribeFieldList({ids[0], fixed, groupField, ids[1]}, true, true),
              " the following fields:\n\tMicrosoft (Weekly Bars):F1,\n\tTech:G,\n\tMicrosoft (Weekly Bars):F2")
        << "a fixed field is left out";
    // The introduction changes to the singular for one field, and an empty list gives an empty
    // text.
    EXPECT_EQ(m_db.DescribeFieldList({ids[0]}, false, true), " the following field:\n\tF1");
    EXPECT_EQ(m_db.DescribeFieldList({}, false, false), "");

    // Takes the first count ids as a list of their own. The cast is there because iterator offsets
    // are signed.
    auto described = [&](size_t count) {
        return m_db.DescribeFieldList(CIDList(ids.begin(), ids.begin() + static_cast<long>(count)), false, false);
    };
    // Up to ten fields are all named. Beyond that nine are named and the tenth line counts the
    // rest, 11 - 9 = 2 and 12 - 9 = 3, so the text never has to say "1 others".
    EXPECT_EQ(described(10), "\n\tF1,\n\tF2,\n\tF3,\n\tF4,\n\tF5,\n\tF6,\n\tF7,\n\tF8,\n\tF9,\n\tF10");
    EXPECT_EQ(described(11), "\n\tF1,\n\tF2,\n\tF3,\n\tF4,\n\tF5,\n\tF6,\n\tF7,\n\tF8,\n\tF9,\n\tand 2 others...");
    EXPECT_EQ(described(12), "\n\tF1,\n\tF2,\n\tF3,\n\tF4,\n\tF5,\n\tF6,\n\tF7,\n\tF8,\n\tF9,\n\tand 3 others...");
}

} // namespace

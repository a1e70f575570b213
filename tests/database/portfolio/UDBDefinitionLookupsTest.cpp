// Look-ups that follow a field to the fields holding its definition, its column in a series, its
// default preprocessing and automation class, and the trading settings of series and fields.

#include "UDBLookupsFixture.h"

#include "database/common/FieldAutomationClass.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include <string>
#include <vector>

namespace {

using foundation::DbValue;
using lookuptest::LookupsTest;

// Lays out the groups, series and fields that the definition tests walk through. A test that needs
// them calls MakeGroupDefinition first, because until then the ids below are 0, which the look-ups
// take as no field. A look-up starts at a field of the series, climbs through the child group to
// the root and may end at the primary output there. The preprocessing test works on a portfolio of
// its own, and the automation class test needs just one series.
class DefinitionLookups : public LookupsTest {
protected:
    // Two groups (root and its child) holding series s; the root defines "Bands" with a secondary
    // output "Upper" (outputs of a group-defined definition hold it, only the first is primary);
    // the child only reflects it.
    void MakeGroupDefinition()
    {
        // The order matters: groups, then the series, then the fields, because later rows name the
        // ids of earlier ones.
        m_root = AddGroup("Root");
        m_child = AddGroup("Child", m_root);
        m_series = AddSeries("S");
        AddMember(m_series, m_child);
        m_rootBands = AddField({"Bands", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 0, m_root});
        // Upper carries no primary output flag and names Bands in its last argument; that link is
        // what leads from the secondary output to the primary one.
        m_rootUpper =
            AddField({"Upper", kOriginFunction | kOriginHasInputs, 0, m_root, 0, kFieldTypeValue, m_rootBands});
        // The child's field has the placeholder flag and no inputs flag, so a search from the
        // series cannot end here and has to go on to the root.
        m_childBands = AddField({"Bands", kOriginFunction | kOriginPlaceholder | kOriginPrimaryOutput, 0, m_child});
        // The two series fields hold no id of a group field; what they share with the root's
        // fields is the name and the series' membership in the child group.
        m_bandsInSeries = AddField({"Bands", kOriginFunction | kOriginPrimaryOutput, m_series});
        m_upperInSeries = AddField({"Upper", kOriginFunction, m_series});
        m_close = AddField({"Close", kOriginRawData, m_series});
    }

    long m_root = 0, m_child = 0, m_series = 0;
    long m_rootBands = 0, m_rootUpper = 0, m_childBands = 0, m_bandsInSeries = 0, m_upperInSeries = 0, m_close = 0;
};

TEST_F(DefinitionLookups, DefinitionFieldsOfInstancesAndPlaceholders)
{
    // In the calls below the second argument asks for the primary output and the third lets the
    // search leave the field's own level for the groups.
    MakeGroupDefinition();
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_close, true, true), m_close) << "raw data holds its own";
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_bandsInSeries, false, true), m_rootBands);
    // The child group has no Upper at all, so the search must pass over a level without the name
    // as well as over a placeholder.
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_upperInSeries, false, true), m_rootUpper);
    // Both steps are combined here: Upper of the series leads to Upper of the root, and that one
    // to Bands of the root.
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_upperInSeries, true, true), m_rootBands)
        << "the group field's primary output";
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_childBands, false, true), m_rootBands) << "a placeholder looks upwards";
    // With both switches off the field stands for itself, although a group definition exists.
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_upperInSeries, false, false), m_upperInSeries);
    // The step to the primary output works without the climb, because both fields sit in the root.
    EXPECT_EQ(m_db.GetDefinitionFieldId(m_rootUpper, true, false), m_rootBands);
    EXPECT_EQ(m_db.GetDefinitionFieldId(0, true, true), 0);

    CIDList ids;
    m_db.CollectDefinitionFieldIds(m_bandsInSeries, ids, true);
    EXPECT_EQ(ids, (CIDList{m_rootBands}));
    // The list is deliberately not cleared between the two calls: the second one finds the same id
    // already there and must not append it again.
    m_db.CollectDefinitionFieldIds(m_rootBands, ids, true);
    EXPECT_EQ(ids, (CIDList{m_rootBands})) << "listed once";

    // A placeholder with nothing above it stands for the definitions of its instances.
    const long lone = AddGroup("Lone");
    // Series A and B are members of the lone group itself, while the subgroup supplies a
    // definition one level further down.
    const long a = AddSeries("A"), b = AddSeries("B");
    AddMember(a, lone);
    AddMember(b, lone);
    const long sub = AddGroup("Sub", lone);
    AddField({"Mix", kOriginFunction | kOriginPlaceholder, 0, lone});
    const long ownInA = AddField({"Mix", kOriginFunction | kOriginHasInputs, a});
    // This field lacks the inputs flag, so it counts as a mere instance and is missing from the
    // list expected below.
    AddField({"Mix", kOriginFunction, b});
    const long ownInSub = AddField({"Mix", kOriginFunction | kOriginHasInputs, 0, sub});
    ids.clear();
    m_db.CollectDefinitionFieldIds(m_db.FindGroupFieldId(lone, "Mix"), ids, true);
    EXPECT_EQ(ids, (CIDList{ownInA, ownInSub}));
    ids.clear();
    // Id 0 adds nothing and is no error; the list was emptied before so that leftovers cannot hide
    // an addition.
    m_db.CollectDefinitionFieldIds(0, ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(DefinitionLookups, ColumnNameInSeries)
{
    MakeGroupDefinition();
    // This series is given neither of the two names, which makes it the case where a column cannot
    // be found.
    const long other = AddSeries("O");
    const long dotted = AddField({"Avg.5", kOriginFunction, m_series});
    // The rename is written only to the row of the series field. Its name column still says Upper,
    // and the root's field has no pending name, so the cases can tell which row an answer came
    // from.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 2, [Pending Update Name] = ? WHERE [Field ID] = ?",
                 {DbValue(std::string("Old.Name")), DbValue(m_upperInSeries)});

    struct Case {
        const char* what;
        long fieldId, dataId;
        // Asks for the pending name where there is one; without it the present name is returned
        // even if a rename is waiting.
        bool wantPending;
        std::string name;
        bool pendingUsed;
    };
    for (const auto& c : std::vector<Case>{
             {"dots become tildes", dotted, 0, false, "Avg~5", false},
             {"its own series", dotted, m_series, true, "Avg~5", false},
             {"a series field asked for another series", dotted, other, false, "", false},
             {"the pending name", m_upperInSeries, 0, true, "Old~Name", true},
             {"the present name unless asked", m_upperInSeries, 0, false, "Upper", false},
             {"a group field in a series takes the instance's rename", m_rootUpper, m_series, true, "Old~Name", true},
             {"a group field in a series without the field", m_rootUpper, other, true, "", false},
             {"a group field itself", m_rootUpper, 0, true, "Upper", false},
             {"no such field", 9999, 0, true, "", false},
         }) {
        // The flag starts as the opposite of the expected value, so a call that leaves it
        // unwritten fails the check.
        bool used = !c.pendingUsed;
        EXPECT_EQ(m_db.GetFieldNameInSeries(c.fieldId, c.dataId, c.wantPending, used), c.name) << c.what;
        EXPECT_EQ(used, c.pendingUsed) << c.what;
    }
}

// A portfolio whose function database knows the default preprocessing of two definitions.
class PreprocessingPortfolio : public CUDBDatabase {
public:
    // Answers 0 for definition 500, 1 for 501 and 2 for 502. For any other id it returns false and
    // leaves value untouched, which the caller has to treat as no known default.
    bool LookupFunctionDefPreprocessing(long functionDefId, short& value) override
    {
        ++m_lookups;
        if (functionDefId == 500 || functionDefId == 501 || functionDefId == 502) {
            value = static_cast<short>(functionDefId - 500);
            return true;
        }
        return false;
    }
    int m_lookups = 0;
};

TEST_F(DefinitionLookups, DefaultPreprocessing)
{
    // The overridden look-up exists only in PreprocessingPortfolio, so the fixture's portfolio is
    // closed and the test goes on with this one.
    m_db.Close();
    PreprocessingPortfolio portfolio;
    portfolio.Open(CUDBDatabase::kOpenCheckSchema);
    ASSERT_EQ(portfolio.GetStatus(), kKDBOpen);
    const long s = portfolio.FindOrAddSeries("S", 0x20001, true);
    // Writes one field row and finds its id again by name, so the names passed in must differ
    // within the series.
    auto add = [&](const std::string& name, std::uint32_t origin, short type = kFieldTypeValue, long def = 0) {
        CUDBFieldsSet set(&portfolio);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_dataID = s;
        set.m_originFlags = origin;
        set.m_type = type;
        set.m_functionDefID = def;
        set.Update();
        set.Close();
        return portfolio.FindSeriesFieldId(s, name, true);
    };
    // Volume and High have the same origin and type but different expected results, so for raw
    // data the name decides.
    const long volume = add("Volume", kOriginRawData);
    const long high = add("High", kOriginRawData);
    // Definition 502 alone would give kind 1, as it does for Roc. The signal type here and the
    // alert origin below take precedence and give kind 3.
    const long signal = add("Cross", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal, 502);
    const long alert = add("Alarm", kOriginFunction | kOriginAlert | kOriginHasInputs | kOriginPrimaryOutput, 30, 502);
    const long change = add("Diff", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 501);
    const long percent = add("Roc", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 502);
    // The function database does not know 777, so the look-up fails and the field gets the general
    // kind 3.
    const long unknown = add("Odd", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 777);
    const long prediction = add("Guess", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);

    struct Case {
        long id;
        // Tells how id is read: as a function definition's id when true, as a field's id when
        // false. That is why 0 appears once for each reading.
        bool isDefinition;
        int kind;
        std::int32_t flags;
    };
    // The stored value runs against the kind: 0 gives kind 3, 1 gives 2 and 2 gives 1. Diff, for
    // example, has definition 501, value 1, hence kind 2 and flags 0x2000002.
    for (const auto& c : std::vector<Case>{{volume, false, 3, 0x2000000},
                                           {high, false, 1, 0x2000004},
                                           {signal, false, 3, 0x2000000},
                                           {alert, false, 3, 0x2000000},
                                           {change, false, 2, 0x2000002},
                                           {percent, false, 1, 0x2000004},
                                           {unknown, false, 3, 0x2000000},
                                           {prediction, false, 3, 0x2000000},
                                           {0, false, 3, 0x2000000},
                                           {500, true, 3, 0x2000000},
                                           {501, true, 2, 0x2000002},
                                           {0, true, 3, 0x2000000}}) {
        EXPECT_EQ(portfolio.GetDefaultPreprocessing(c.id, c.isDefinition), c.kind) << c.id;
        EXPECT_EQ(portfolio.GetDefaultPreprocessingFlags(c.id, c.isDefinition), c.flags) << c.id;
    }
    EXPECT_EQ(CUDBDatabase().GetDefaultPreprocessing(501, true), 3) << "no function database: the value itself";
    portfolio.Close();
}

TEST_F(DefinitionLookups, AutomationClassByOrigin)
{
    const long s = AddSeries("S");
    struct Case {
        std::uint32_t origin;
        std::string progId;
    };
    // Several origins are combined on purpose to fix the precedence: raw data wins over
    // prediction, and prediction, entry/exit, alert and inputs each win over the plain function
    // flag.
    for (const auto& c : std::vector<Case>{{kOriginRawData | kOriginPrediction, "Orvanta.VQRawDataField"},
                                           {kOriginFunction | kOriginPrediction, "Orvanta.VQPredictionField"},
                                           {kOriginFunction | kOriginEntryExit, "Orvanta.VQEntryExitSystemField"},
                                           {kOriginFunction | kOriginAlert, "Orvanta.VQAlertField"},
                                           {kOriginFunction | kOriginHasInputs, "Orvanta.VQCalculationField"},
                                           {kOriginQuantiset, "Orvanta.VQField"}})
        EXPECT_EQ(m_db.GetFieldAutomationClass(AddField({"F" + std::to_string(c.origin), c.origin, s})).progId,
                  c.progId)
            << c.origin;
    // An id without a row still gets the general class, so callers have a class to work with in
    // either case.
    EXPECT_STREQ(m_db.GetFieldAutomationClass(0).progId, "Orvanta.VQField");
    EXPECT_STREQ(m_db.GetFieldAutomationClass(9999).progId, "Orvanta.VQField");
    EXPECT_STRNE(FieldAutomationClassForOrigin(kOriginRawData).classId, FieldAutomationClassForOrigin(0).classId);
}

TEST_F(DefinitionLookups, DataTradingAndTradingStyles)
{
    MakeGroupDefinition();
    // A settings row belongs either to a series or to a group field; the id that does not apply is
    // 0.
    auto addTrading = [&](long dataId, long fieldId, short market, double movement) {
        CUDBDataTradingSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = dataId;
        set.m_fieldId = fieldId;
        set.m_marketType = market;
        set.m_minPriceMovement = movement;
        set.Update();
    };
    addTrading(m_series, 0, 5, 0.25);
    addTrading(0, m_rootBands, 4, 0.0001);

    CUDBDataTradingData settings;
    EXPECT_TRUE(m_db.GetDataTrading(settings, m_series, 0));
    EXPECT_EQ(settings.m_marketType, 5);
    EXPECT_TRUE(m_db.GetDataTrading(settings, 0, m_rootUpper)) << "the settings of its primary output";
    EXPECT_EQ(settings.m_marketType, 4);
    // The search stops at the instance: neither the row of its series nor that of the root's
    // definition is taken instead.
    EXPECT_FALSE(m_db.GetDataTrading(settings, m_series, m_bandsInSeries)) << "an instance has none of its own";
    // The object still held 4 from the look-up before, so 0 shows that a failed look-up resets it.
    EXPECT_EQ(settings.m_marketType, 0) << "cleared";
    EXPECT_FALSE(m_db.GetDataTrading(settings, m_series, 9999)) << "never the series' row for a field that is gone";

    // Shared styles: [Parent Field ID] 0; 0x20000000 marks a market type's default.
    if (m_db.TableExists("Trading Styles"))
        m_db.Execute("DELETE FROM [Trading Styles]");
    else
        m_db.Execute("CREATE TABLE [Trading Styles] ([Trading Style ID] INTEGER PRIMARY KEY, [Market Type] SMALLINT, "
                     "[Parent Field ID] INTEGER, [Flags] INTEGER)");
    auto addStyle = [&](long id, short market, long parent, std::int32_t flags) {
        m_db.Execute("INSERT INTO [Trading Styles] ([Trading Style ID], [Market Type], [Parent Field ID], [Flags]) "
                     "VALUES (?, ?, ?, ?)",
                     {DbValue(id), DbValue(static_cast<long>(market)), DbValue(parent), DbValue(flags)});
    };
    // Table order is the order of the ids: of two flagged styles the later one is the default.
    addStyle(30, 1, 0, 0x20000000);
    // Style 10 is added after 30 and yet 30 is expected, which shows that the ids count and not
    // the order of insertion.
    addStyle(10, 1, 0, 0x20000000);
    // This style has the lowest id and the flag, but it belongs to field 77 and must never be
    // chosen as a shared default.
    addStyle(5, 1, 77, 0x20000000);
    addStyle(20, 1, 0, 0);
    addStyle(41, 3, 0, 0);
    addStyle(40, 3, 0, 0);
    addStyle(50, 5, 0, 0x20000000);

    struct Case {
        short market;
        // The first switch accepts the lowest id where no style is flagged, as 40 for type 3; with
        // both set, a type without styles, such as 2, gets the default 30 of another type.
        bool lowest, others;
        long style;
    };
    for (const auto& c : std::vector<Case>{{1, false, false, 30},
                                           {3, false, true, 0},
                                           {3, true, false, 40},
                                           {2, true, false, 0},
                                           {2, true, true, 30},
                                           {0, true, true, 30},
                                           {5, false, false, 50}})
        EXPECT_EQ(m_db.GetDefaultTradingStyleId(c.market, c.lowest, c.others), c.style)
            << c.market << c.lowest << c.others;

    EXPECT_EQ(m_db.GetSeriesOrGroupTradingStyleId(m_series, 0), 50) << "the default of the series' market type";
    {
        // The inner block ends the life of the set before the look-ups that follow read its row.
        CUDBTradingUsageSet usage(&m_db);
        usage.Open();
        usage.AddNew();
        usage.m_dataId = m_series;
        // Style 41 belongs to market type 3 while the series has type 5, so the explicit choice
        // has to win over the market type.
        usage.m_tradingStyleId = 41;
        usage.Update();
    }
    EXPECT_EQ(m_db.GetSeriesOrGroupTradingStyleId(m_series, 0), 41);
    // The group's only series has market type 5, which gives 50; the style 41 chosen for the
    // series does not carry over to its group.
    EXPECT_EQ(m_db.GetSeriesOrGroupTradingStyleId(0, m_child), 50) << "the default of the group's prevailing type";
    EXPECT_EQ(m_db.GetSeriesOrGroupTradingStyleId(0, 0), 0);
}

} // namespace

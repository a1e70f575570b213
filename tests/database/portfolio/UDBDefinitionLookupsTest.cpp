// Look-ups that follow a field to the fields holding its definition, its column in a series, its
// default preprocessing and automation class, and the trading settings of series and fields.

#include "UDBLookupsFixture.h"

#include "database/common/FieldAutomationClass.h"
#include "database/portfolio/tables/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include <string>
#include <vector>

namespace {

using foundation::DbValue;
using lookuptest::LookupsTest;

class DefinitionLookups : public LookupsTest {
protected:
    // Two groups (root and its child) holding series s; the root defines "Bands" with a secondary
    // output "Upper" (outputs of a group-defined definition hold it, only the first is primary);
    // the child only reflects it.
    void MakeGroupDefinition()
    {
        root = AddGroup("Root");
        child = AddGroup("Child", root);
        series = AddSeries("S");
        AddMember(series, child);
        rootBands = AddField({"Bands", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 0, root});
        rootUpper = AddField({"Upper", kOriginFunction | kOriginHasInputs, 0, root, 0, kFieldTypeValue, rootBands});
        childBands = AddField({"Bands", kOriginFunction | kOriginPlaceholder | kOriginPrimaryOutput, 0, child});
        bandsInSeries = AddField({"Bands", kOriginFunction | kOriginPrimaryOutput, series});
        upperInSeries = AddField({"Upper", kOriginFunction, series});
        close = AddField({"Close", kOriginRawData, series});
    }

    long root = 0, child = 0, series = 0;
    long rootBands = 0, rootUpper = 0, childBands = 0, bandsInSeries = 0, upperInSeries = 0, close = 0;
};

TEST_F(DefinitionLookups, DefinitionFieldsOfInstancesAndPlaceholders)
{
    MakeGroupDefinition();
    EXPECT_EQ(db.GetDefinitionFieldId(close, true, true), close) << "raw data holds its own";
    EXPECT_EQ(db.GetDefinitionFieldId(bandsInSeries, false, true), rootBands);
    EXPECT_EQ(db.GetDefinitionFieldId(upperInSeries, false, true), rootUpper);
    EXPECT_EQ(db.GetDefinitionFieldId(upperInSeries, true, true), rootBands) << "the group field's primary output";
    EXPECT_EQ(db.GetDefinitionFieldId(childBands, false, true), rootBands) << "a placeholder looks upwards";
    EXPECT_EQ(db.GetDefinitionFieldId(upperInSeries, false, false), upperInSeries);
    EXPECT_EQ(db.GetDefinitionFieldId(rootUpper, true, false), rootBands);
    EXPECT_EQ(db.GetDefinitionFieldId(0, true, true), 0);

    CIDList ids;
    db.CollectDefinitionFieldIds(bandsInSeries, ids, true);
    EXPECT_EQ(ids, (CIDList{rootBands}));
    db.CollectDefinitionFieldIds(rootBands, ids, true);
    EXPECT_EQ(ids, (CIDList{rootBands})) << "listed once";

    // A placeholder with nothing above it stands for the definitions of its instances.
    const long lone = AddGroup("Lone");
    const long a = AddSeries("A"), b = AddSeries("B");
    AddMember(a, lone);
    AddMember(b, lone);
    const long sub = AddGroup("Sub", lone);
    AddField({"Mix", kOriginFunction | kOriginPlaceholder, 0, lone});
    const long ownInA = AddField({"Mix", kOriginFunction | kOriginHasInputs, a});
    AddField({"Mix", kOriginFunction, b});
    const long ownInSub = AddField({"Mix", kOriginFunction | kOriginHasInputs, 0, sub});
    ids.clear();
    db.CollectDefinitionFieldIds(db.FindGroupFieldId(lone, "Mix"), ids, true);
    EXPECT_EQ(ids, (CIDList{ownInA, ownInSub}));
    ids.clear();
    db.CollectDefinitionFieldIds(0, ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(DefinitionLookups, ColumnNameInSeries)
{
    MakeGroupDefinition();
    const long other = AddSeries("O");
    const long dotted = AddField({"Avg.5", kOriginFunction, series});
    db.Execute("UPDATE [Fields] SET [Pending Update Type] = 2, [Pending Update Name] = ? WHERE [Field ID] = ?",
               {DbValue(std::string("Old.Name")), DbValue(upperInSeries)});

    struct Case {
        const char* what;
        long fieldId, dataId;
        bool wantPending;
        std::string name;
        bool pendingUsed;
    };
    for (const auto& c : std::vector<Case>{
             {"dots become tildes", dotted, 0, false, "Avg~5", false},
             {"its own series", dotted, series, true, "Avg~5", false},
             {"a series field asked for another series", dotted, other, false, "", false},
             {"the pending name", upperInSeries, 0, true, "Old~Name", true},
             {"the present name unless asked", upperInSeries, 0, false, "Upper", false},
             {"a group field in a series takes the instance's rename", rootUpper, series, true, "Old~Name", true},
             {"a group field in a series without the field", rootUpper, other, true, "", false},
             {"a group field itself", rootUpper, 0, true, "Upper", false},
             {"no such field", 9999, 0, true, "", false},
         }) {
        bool used = !c.pendingUsed;
        EXPECT_EQ(db.GetFieldNameInSeries(c.fieldId, c.dataId, c.wantPending, used), c.name) << c.what;
        EXPECT_EQ(used, c.pendingUsed) << c.what;
    }
}

// A portfolio whose function database knows the default preprocessing of two definitions.
class PreprocessingPortfolio : public CUDBDatabase {
public:
    bool LookupFunctionDefPreprocessing(long functionDefId, short& value) override
    {
        ++lookups;
        if (functionDefId == 500 || functionDefId == 501 || functionDefId == 502) {
            value = static_cast<short>(functionDefId - 500);
            return true;
        }
        return false;
    }
    int lookups = 0;
};

TEST_F(DefinitionLookups, DefaultPreprocessing)
{
    db.Close();
    PreprocessingPortfolio portfolio;
    portfolio.Open(CUDBDatabase::kOpenCheckSchema);
    ASSERT_EQ(portfolio.GetStatus(), kKDBOpen);
    const long s = portfolio.FindOrAddSeries("S", 0x20001, true);
    auto add = [&](const std::string& name, std::uint32_t origin, short type = kFieldTypeValue, long def = 0) {
        CUDBFieldsSet set(&portfolio);
        set.Open();
        set.AddNew();
        set.m_strName = name;
        set.m_lDataID = s;
        set.m_nOriginFlags = origin;
        set.m_nType = type;
        set.m_lFunctionDefID = def;
        set.Update();
        set.Close();
        return portfolio.FindSeriesFieldId(s, name, true);
    };
    const long volume = add("Volume", kOriginRawData);
    const long high = add("High", kOriginRawData);
    const long signal = add("Cross", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, kFieldTypeSignal, 502);
    const long alert = add("Alarm", kOriginFunction | kOriginAlert | kOriginHasInputs | kOriginPrimaryOutput, 30, 502);
    const long change = add("Diff", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 501);
    const long percent = add("Roc", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 502);
    const long unknown = add("Odd", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput, 30, 777);
    const long prediction = add("Guess", kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput);

    struct Case {
        long id;
        bool isDefinition;
        int kind;
        std::int32_t flags;
    };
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
    for (const auto& c : std::vector<Case>{{kOriginRawData | kOriginPrediction, "Orvanta.VQRawDataField"},
                                           {kOriginFunction | kOriginPrediction, "Orvanta.VQPredictionField"},
                                           {kOriginFunction | kOriginEntryExit, "Orvanta.VQEntryExitSystemField"},
                                           {kOriginFunction | kOriginAlert, "Orvanta.VQAlertField"},
                                           {kOriginFunction | kOriginHasInputs, "Orvanta.VQCalculationField"},
                                           {kOriginQuantiset, "Orvanta.VQField"}})
        EXPECT_EQ(db.GetFieldAutomationClass(AddField({"F" + std::to_string(c.origin), c.origin, s})).progId, c.progId)
            << c.origin;
    EXPECT_STREQ(db.GetFieldAutomationClass(0).progId, "Orvanta.VQField");
    EXPECT_STREQ(db.GetFieldAutomationClass(9999).progId, "Orvanta.VQField");
    EXPECT_STRNE(FieldAutomationClassForOrigin(kOriginRawData).classId, FieldAutomationClassForOrigin(0).classId);
}

TEST_F(DefinitionLookups, DataTradingAndTradingStyles)
{
    MakeGroupDefinition();
    auto addTrading = [&](long dataId, long fieldId, short market, double movement) {
        CUDBDataTradingSet set(&db);
        set.Open();
        set.AddNew();
        set.m_lDataId = dataId;
        set.m_lFieldId = fieldId;
        set.m_nMarketType = market;
        set.m_dMinPriceMovement = movement;
        set.Update();
    };
    addTrading(series, 0, 5, 0.25);
    addTrading(0, rootBands, 4, 0.0001);

    CUDBDataTradingData settings;
    EXPECT_TRUE(db.GetDataTrading(settings, series, 0));
    EXPECT_EQ(settings.m_nMarketType, 5);
    EXPECT_TRUE(db.GetDataTrading(settings, 0, rootUpper)) << "the settings of its primary output";
    EXPECT_EQ(settings.m_nMarketType, 4);
    EXPECT_FALSE(db.GetDataTrading(settings, series, bandsInSeries)) << "an instance has none of its own";
    EXPECT_EQ(settings.m_nMarketType, 0) << "cleared";
    EXPECT_FALSE(db.GetDataTrading(settings, series, 9999)) << "never the series' row for a field that is gone";

    // Shared styles: [Parent Field ID] 0; 0x20000000 marks a market type's default.
    if (db.TableExists("Trading Styles"))
        db.Execute("DELETE FROM [Trading Styles]");
    else
        db.Execute("CREATE TABLE [Trading Styles] ([Trading Style ID] INTEGER PRIMARY KEY, [Market Type] SMALLINT, "
                   "[Parent Field ID] INTEGER, [Flags] INTEGER)");
    auto addStyle = [&](long id, short market, long parent, std::int32_t flags) {
        db.Execute("INSERT INTO [Trading Styles] ([Trading Style ID], [Market Type], [Parent Field ID], [Flags]) "
                   "VALUES (?, ?, ?, ?)",
                   {DbValue(id), DbValue(static_cast<long>(market)), DbValue(parent), DbValue(flags)});
    };
    // Table order is the order of the ids: of two flagged styles the later one is the default.
    addStyle(30, 1, 0, 0x20000000);
    addStyle(10, 1, 0, 0x20000000);
    addStyle(5, 1, 77, 0x20000000);
    addStyle(20, 1, 0, 0);
    addStyle(41, 3, 0, 0);
    addStyle(40, 3, 0, 0);
    addStyle(50, 5, 0, 0x20000000);

    struct Case {
        short market;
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
        EXPECT_EQ(db.GetDefaultTradingStyleId(c.market, c.lowest, c.others), c.style)
            << c.market << c.lowest << c.others;

    EXPECT_EQ(db.GetSeriesOrGroupTradingStyleId(series, 0), 50) << "the default of the series' market type";
    {
        CUDBTradingUsageSet usage(&db);
        usage.Open();
        usage.AddNew();
        usage.m_nDataId = series;
        usage.m_nTradingStyleId = 41;
        usage.Update();
    }
    EXPECT_EQ(db.GetSeriesOrGroupTradingStyleId(series, 0), 41);
    EXPECT_EQ(db.GetSeriesOrGroupTradingStyleId(0, child), 50) << "the default of the group's prevailing type";
    EXPECT_EQ(db.GetSeriesOrGroupTradingStyleId(0, 0), 0);
}

} // namespace

// The "Trading Styles" table and record set, the style name check and the genetic settings
// lookup of the portfolio object.

#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

namespace {

using namespace udbtest;
using foundation::DateTime;

const TableHistory kTradingStyles{R"(Trading Style ID INTEGER key
Name VARCHAR(255)
Investment DOUBLE
Commission Minimum DOUBLE
Commission Percent DOUBLE
Default Limit DOUBLE
Default Stop DOUBLE
Default Stop Profit DOUBLE
Default Stop Length SMALLINT
Slippage DOUBLE
Benchmark ID INTEGER
Flags INTEGER
Intraday Enter Start DATETIME REAL
Intraday Enter End DATETIME REAL
Intraday Exit Time DATETIME REAL
Market Type SMALLINT
Position Size DOUBLE
Lot Size DOUBLE
Maximum Leverage SMALLINT
Fitness Flags INTEGER
Fitness Min 0 DOUBLE
Fitness Max 0 DOUBLE
Fitness Min 1 DOUBLE
Fitness Max 1 DOUBLE
Fitness Min 2 DOUBLE
Fitness Max 2 DOUBLE
Fitness Min 3 DOUBLE
Fitness Max 3 DOUBLE
Parent Field ID INTEGER
Base Trading Style ID INTEGER
Optimization Flags INTEGER
Limit OptMin DOUBLE
Limit OptMax DOUBLE
Stop Loss OptMin DOUBLE
Stop Loss OptMax DOUBLE
Stop Profit OptMin DOUBLE
Stop Profit OptMax DOUBLE
Stop Length OptMin SMALLINT
Stop Length OptMax SMALLINT
index Trading Style ID unique (Trading Style ID)
)",
                                  {{"Fitness Flags", 59},         {"Fitness Min 0", 59},
                                   {"Fitness Max 0", 59},         {"Fitness Min 1", 59},
                                   {"Fitness Max 1", 59},         {"Fitness Min 2", 59},
                                   {"Fitness Max 2", 59},         {"Fitness Min 3", 59},
                                   {"Fitness Max 3", 59},         {"Default Stop Profit", 69},
                                   {"Default Stop Length", 69},   {"Market Type", 69},
                                   {"Position Size", 69},         {"Lot Size", 69},
                                   {"Maximum Leverage", 69},      {"Parent Field ID", 80},
                                   {"Base Trading Style ID", 80}, {"Optimization Flags", 80},
                                   {"Limit OptMin", 80},          {"Limit OptMax", 80},
                                   {"Stop Loss OptMin", 80},      {"Stop Loss OptMax", 80},
                                   {"Stop Profit OptMin", 80},    {"Stop Profit OptMax", 80},
                                   {"Stop Length OptMin", 80},    {"Stop Length OptMax", 80}},
                                  {{"Trading Style ID", 35, true}},
                                  {}};
UDB_LAYOUT_CASES(TradingStyles, CUDBTradingStylesTable, kTradingStyles);

class TradingStylesTable : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        Create<CUDBTradingStylesTable>();
    }

    // Adds a row from the record; returns its new ID.
    long AddStyle(const CUDBTradingStyleData& style)
    {
        CUDBTradingStylesSet set(&db);
        set.Open();
        set.AddNew();
        set.FromRecord(style);
        set.Update();
        set.Close();
        CUDBTradingStylesSet read(&db);
        read.SetSortOrder(CUDBTradingStylesSet::kTradingStyleId, true);
        read.Open();
        return read.IsEOF() ? 0 : read.m_lTradingStyleId;
    }
};

TEST_F(TradingStylesTable, ARecordGoesThroughItsRowUnchanged)
{
    CUDBTradingStyleData style;
    style.SetDefaultsForMarketType(kMarketFutures);
    style.m_lTradingStyleId = 77; // never written: the database numbers the row
    style.m_strName = "Night \"Owl\" Futures";
    style.m_dCommissionPercent = 0.25;
    style.m_dSlippage = 1.5;
    style.m_lBenchmarkId = 12;
    style.m_enterStart = DateTime(9.5 / 24);
    style.m_enterEnd = DateTime(11.0 / 24);
    style.m_exitTime = DateTime(15.75 / 24);
    style.m_lFitnessFlags = 0x102;
    style.m_lParentFieldId = 40;
    style.m_lBaseTradingStyleId = 3;
    style.m_lOptimizationFlags = 0x1AA;
    style.m_dLimitOptMax = 2.5;
    style.m_nStopLengthOptMax = 99;

    const long first = AddStyle(style);
    const long second = AddStyle(style);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, 77);
    EXPECT_EQ(second, first + 1);

    CUDBTradingStylesSet set(&db);
    set.SetFilterId(CUDBTradingStylesSet::kTradingStyleId, first);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    CUDBTradingStyleData read;
    read.m_nMarketType = kMarketStockEtf;
    read.FromRecordSet(set);
    EXPECT_EQ(read.m_lTradingStyleId, first);
    EXPECT_EQ(read.m_strName, style.m_strName);
    EXPECT_EQ(read.m_nMarketType, kMarketFutures) << "the stored market type goes to both";
    EXPECT_EQ(read.m_nStoredMarketType, kMarketFutures);
    // The lists are not columns of the row.
    EXPECT_TRUE(read.m_tradingFields[kTradingValue].empty());
    for (auto& list : style.m_tradingFields)
        list.clear();
    EXPECT_TRUE(read.IsSameAs(style));
    EXPECT_TRUE(read.IsSameFitness(style));
    EXPECT_EQ(read.m_dFitnessMin, style.m_dFitnessMin);
    EXPECT_TRUE(foundation::IsMissing(read.m_dFitnessMax[3]));
    EXPECT_EQ(read.m_lBenchmarkId, 12);
    EXPECT_EQ(read.m_lParentFieldId, 40);
    EXPECT_EQ(read.m_lBaseTradingStyleId, 3);
    EXPECT_DOUBLE_EQ(read.m_exitTime.Value(), style.m_exitTime.Value());
}

TEST_F(TradingStylesTable, DefaultOptimizationRangesFollowTheOffsetUnit)
{
    struct Case {
        std::int32_t flags;
        double limitMin, limitMax;
    };
    for (const Case c : {Case{0x90003, 1.0, 5.0}, Case{0x10003, 0.1, 1.0}}) {
        CUDBTradingStylesSet set(&db);
        set.m_lFlags = c.flags;
        set.m_lParentFieldId = 9;
        set.m_lOptimizationFlags = 0;
        set.m_nStopLengthOptMax = 3;
        set.SetDefaultOptimizationRanges();
        EXPECT_EQ(set.m_lParentFieldId, 0);
        EXPECT_EQ(set.m_lOptimizationFlags, 170);
        EXPECT_EQ(set.m_dLimitOptMin, c.limitMin);
        EXPECT_EQ(set.m_dLimitOptMax, c.limitMax);
        EXPECT_EQ(set.m_dStopLossOptMax, 25.0);
        EXPECT_EQ(set.m_nStopLengthOptMax, 250);
    }
}

TEST_F(TradingStylesTable, NameCheckMatchesTheWholeNameAsAValue)
{
    EXPECT_TRUE(db.IsTradingStyleNameFree("Anything"));
    CUDBTradingStyleData style;
    style.m_strName = "Swing \"Fast\" 2";
    AddStyle(style);
    EXPECT_FALSE(db.IsTradingStyleNameFree("Swing \"Fast\" 2"));
    EXPECT_TRUE(db.IsTradingStyleNameFree("Swing \"Fast\""));
    EXPECT_TRUE(db.IsTradingStyleNameFree("\" OR 1=1 OR \""));
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(TradingStylesTable, GeneticSettingsFallBackFromFieldToStoredToBuiltIn)
{
    Create<CUDBFieldGeneticTable>();
    auto addRow = [&](long fieldId, short type, long population) {
        CUDBFieldGeneticSet set(&db);
        set.Open();
        set.AddNew();
        set.m_lFieldID = fieldId;
        set.m_nType = type;
        set.m_nPopulationSize = static_cast<short>(population);
        set.m_nFlags = 0x10000000; // a marked row still counts here
        set.Update();
    };
    addRow(5, 10, 41);
    addRow(0, 10, 42);
    addRow(-1, 10, 43);

    CUDBFieldGeneticData builtIn;
    builtIn.SetDefaultsFor(10, false, false);
    struct Case {
        long fieldId;
        short type;
        bool quick;
        long population;
    };
    for (const Case c : {Case{5, 10, false, 41}, Case{6, 10, false, 42}, Case{6, 10, true, 43}, Case{0, 10, true, 43},
                         Case{-1, 10, false, 42}, Case{5, 30, false, -1}}) {
        CUDBFieldGeneticData settings;
        db.LoadGeneticSettings(settings, c.fieldId, c.type, c.quick);
        CUDBFieldGeneticData expected;
        expected.SetDefaultsFor(c.type, c.quick, false);
        EXPECT_EQ(settings.m_lPopulationSize, c.population < 0 ? expected.m_lPopulationSize : c.population)
            << c.fieldId << " " << c.type << " " << c.quick;
        if (c.population < 0) {
            EXPECT_TRUE(settings.IsEqual(expected));
        }
    }
}

} // namespace

namespace {

class TradingStyleStorage : public TradingStylesTable {
protected:
    void SetUp() override
    {
        TradingStylesTable::SetUp();
        Create<CUDBTradingFieldsTable>();
        Create<CUDBTradingFitnessTable>();
        Create<CUDBTradingUsageTable>();
        Create<CUDBFieldsTable>();
    }
    long CountRows(const std::string& table)
    {
        const auto rows = schemadump::detail::Query(db, "SELECT COUNT(*) FROM " + schemadump::Quoted(table));
        return rows.empty() ? -1 : std::stol(rows[0][0]);
    }
};

TEST_F(TradingStyleStorage, ASavedStyleLoadsByIdOrNameWithItsLists)
{
    CUDBTradingStyleData style;
    style.SetDefaults();
    style.m_strName = "Swing \"A\"";
    style.m_dStop = 7.5;
    style.AddFitnessEntry(3, 0.5, 2);
    style.AddFitnessEntry(1, 2.0, 1);
    ASSERT_TRUE(db.SaveTradingStyle(style, false)) << MessageTexts();
    ASSERT_GT(style.m_lTradingStyleId, 0);
    EXPECT_EQ(CountRows("Trading Fields"), 7);

    for (bool byName : {false, true}) {
        CUDBTradingStyleData read;
        read.m_lTradingStyleId = byName ? 0 : style.m_lTradingStyleId;
        read.m_strName = byName ? style.m_strName : "";
        ASSERT_TRUE(db.LoadTradingStyle(read, 0, 0, false));
        EXPECT_EQ(read.m_lTradingStyleId, style.m_lTradingStyleId);
        EXPECT_FALSE(read.m_bInherited);
        EXPECT_TRUE(read.IsSameAs(style));
        ASSERT_EQ(read.m_fitnessList.size(), 2u);
        EXPECT_EQ(read.m_fitnessList[0].m_nType, 1) << "fitness rows come by type";
        EXPECT_EQ(read.m_tradingFields[kTradingValue][0].m_nOffset, 1);
    }

    CUDBTradingStyleData missing;
    missing.m_lTradingStyleId = 999;
    missing.m_dStop = 1;
    EXPECT_FALSE(db.LoadTradingStyle(missing, 0, 0, false));
    EXPECT_EQ(missing.m_lTradingStyleId, 0);
    EXPECT_EQ(missing.m_strName, "Internal Defaults");
    EXPECT_EQ(missing.m_dStop, 5.0);
    EXPECT_EQ(missing.m_tradingFields[kTradingValue].size(), 1u);

    CUDBTradingStyleData nameless;
    EXPECT_FALSE(db.SaveTradingStyle(nameless, false));
    CUDBTradingStyleData emptyEntry;
    emptyEntry.m_strName = "Broken";
    emptyEntry.m_tradingFields[kLimitBasis].push_back({});
    EXPECT_FALSE(db.SaveTradingStyle(emptyEntry, false));
    EXPECT_NE(emptyEntry.m_lTradingStyleId, 0) << "the row itself is written";
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(TradingStyleStorage, ANewPrivateStyleFindsItsOwnRowBesideASameNamedOne)
{
    CUDBTradingStyleData shared;
    shared.m_strName = "Trading Style for F";
    ASSERT_TRUE(db.SaveTradingStyle(shared, false));
    CUDBTradingStyleData older;
    older.MakePrivateToField(12, false, "F", false);
    ASSERT_TRUE(db.SaveTradingStyle(older, false));
    CUDBTradingStyleData style;
    style.MakePrivateToField(12, false, "F", false);
    style.AddFitnessEntry(4, 1, 1);
    ASSERT_TRUE(db.SaveTradingStyle(style, false));
    EXPECT_NE(style.m_lTradingStyleId, shared.m_lTradingStyleId);
    EXPECT_NE(style.m_lTradingStyleId, older.m_lTradingStyleId) << "the newest matching row is its own";
    CUDBTradingStyleData read;
    read.m_lTradingStyleId = style.m_lTradingStyleId;
    ASSERT_TRUE(db.LoadTradingStyle(read, 0, 0, false));
    EXPECT_EQ(read.m_lParentFieldId, 12);
    EXPECT_EQ(read.m_fitnessList.size(), 1u);
}

TEST_F(TradingStyleStorage, DefaultStylesAreMadeOnceAndAnOutdatedOneInUseIsKeptAsOld)
{
    db.CreateDefaultTradingStyles();
    EXPECT_EQ(CountRows("Trading Styles"), 6);
    const long futures = db.FindTradingStyleId("Default Futures Trading Style");
    db.CreateDefaultTradingStyles();
    EXPECT_EQ(CountRows("Trading Styles"), 6);
    EXPECT_EQ(db.FindTradingStyleId("Default Futures Trading Style"), futures);

    // The stored built-in style differs from today's and a field trades with it.
    schemadump::Exec(db, "UPDATE [Trading Styles] SET [Investment] = 1234 WHERE [Trading Style ID] = " +
                             std::to_string(futures));
    schemadump::Exec(db, "INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Trading Style ID], [Type]) "
                         "VALUES (0, 0, 40, " +
                             std::to_string(futures) + ", 0)");
    db.CreateDefaultTradingStyles();
    EXPECT_EQ(db.FindTradingStyleId("Default Futures Trading Style Old"), futures);
    const long current = db.FindTradingStyleId("Default Futures Trading Style");
    EXPECT_NE(current, futures);
    CUDBTradingStyleData old, now;
    old.m_lTradingStyleId = futures;
    now.m_lTradingStyleId = current;
    db.LoadTradingStyle(old, 0, 0, false);
    db.LoadTradingStyle(now, 0, 0, false);
    EXPECT_FALSE(old.m_lFlags & kMarketDefaultStyle);
    EXPECT_TRUE(now.m_lFlags & kMarketDefaultStyle) << "the market default passes to the new style";

    schemadump::Exec(db, "UPDATE [Trading Styles] SET [Investment] = 99 WHERE [Trading Style ID] = " +
                             std::to_string(current));
    schemadump::Exec(db, "INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Trading Style ID], [Type]) "
                         "VALUES (0, 0, 41, " +
                             std::to_string(current) + ", 0)");
    db.CreateDefaultTradingStyles();
    EXPECT_EQ(db.FindTradingStyleId("Default Futures Trading Style Old #2"), current);

    // An unused outdated style is replaced; a deleted older built-in style comes back.
    const long stock = db.FindTradingStyleId("Default Stock/ETF Trading Style");
    schemadump::Exec(db, "UPDATE [Trading Styles] SET [Investment] = 1 WHERE [Trading Style ID] = " +
                             std::to_string(stock));
    db.DeleteTradingStyle(db.FindTradingStyleId("Default Trading Style for v2.1"), true);
    db.CreateDefaultTradingStyles();
    EXPECT_EQ(db.FindTradingStyleId("Default Stock/ETF Trading Style Old"), 0);
    EXPECT_NE(db.FindTradingStyleId("Default Stock/ETF Trading Style"), stock);
    EXPECT_NE(db.FindTradingStyleId("Default Trading Style for v2.1"), 0);
    EXPECT_EQ(MessageTexts(), "");
}

} // namespace

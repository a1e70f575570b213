// The "Trading Styles" table and record set, the style name check and the genetic settings
// lookup of the portfolio object.

#include "UDBDataTestFixture.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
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
        CUDBTradingStylesSet set(&m_db);
        set.Open();
        set.AddNew();
        set.FromRecord(style);
        set.Update();
        set.Close();
        CUDBTradingStylesSet read(&m_db);
        read.SetSortOrder(CUDBTradingStylesSet::kTradingStyleId, true);
        read.Open();
        return read.IsEOF() ? 0 : read.m_tradingStyleId;
    }
};

TEST_F(TradingStylesTable, ARecordGoesThroughItsRowUnchanged)
{
    CUDBTradingStyleData style;
    style.SetDefaultsForMarketType(kMarketFutures);
    style.m_tradingStyleId = 77; // never written: the database numbers the row
    style.m_name = "Night \"Owl\" Futures";
    style.m_commissionPercent = 0.25;
    style.m_slippage = 1.5;
    style.m_benchmarkId = 12;
    style.m_enterStart = DateTime(9.5 / 24);
    style.m_enterEnd = DateTime(11.0 / 24);
    style.m_exitTime = DateTime(15.75 / 24);
    style.m_fitnessFlags = 0x102;
    style.m_parentFieldId = 40;
    style.m_baseTradingStyleId = 3;
    style.m_optimizationFlags = 0x1AA;
    style.m_limitOptMax = 2.5;
    style.m_stopLengthOptMax = 99;

    const long first = AddStyle(style);
    const long second = AddStyle(style);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, 77);
    EXPECT_EQ(second, first + 1);

    CUDBTradingStylesSet set(&m_db);
    set.SetFilterId(CUDBTradingStylesSet::kTradingStyleId, first);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    CUDBTradingStyleData read;
    read.m_marketType = kMarketStockEtf;
    read.FromRecordSet(set);
    EXPECT_EQ(read.m_tradingStyleId, first);
    EXPECT_EQ(read.m_name, style.m_name);
    EXPECT_EQ(read.m_marketType, kMarketFutures) << "the stored market type goes to both";
    EXPECT_EQ(read.m_storedMarketType, kMarketFutures);
    // The lists are not columns of the row.
    EXPECT_TRUE(read.m_tradingFields[kTradingValue].empty());
    for (auto& list : style.m_tradingFields)
        list.clear();
    EXPECT_TRUE(read.IsSameAs(style));
    EXPECT_TRUE(read.IsSameFitness(style));
    EXPECT_EQ(read.m_fitnessMin, style.m_fitnessMin);
    EXPECT_TRUE(foundation::IsMissing(read.m_fitnessMax[3]));
    EXPECT_EQ(read.m_benchmarkId, 12);
    EXPECT_EQ(read.m_parentFieldId, 40);
    EXPECT_EQ(read.m_baseTradingStyleId, 3);
    EXPECT_DOUBLE_EQ(read.m_exitTime.Value(), style.m_exitTime.Value());
}

TEST_F(TradingStylesTable, DefaultOptimizationRangesFollowTheOffsetUnit)
{
    struct Case {
        std::int32_t flags;
        double limitMin, limitMax;
    };
    for (const Case c : {Case{0x90003, 1.0, 5.0}, Case{0x10003, 0.1, 1.0}}) {
        CUDBTradingStylesSet set(&m_db);
        set.m_flags = c.flags;
        set.m_parentFieldId = 9;
        set.m_optimizationFlags = 0;
        set.m_stopLengthOptMax = 3;
        set.SetDefaultOptimizationRanges();
        EXPECT_EQ(set.m_parentFieldId, 0);
        EXPECT_EQ(set.m_optimizationFlags, 170);
        EXPECT_EQ(set.m_limitOptMin, c.limitMin);
        EXPECT_EQ(set.m_limitOptMax, c.limitMax);
        EXPECT_EQ(set.m_stopLossOptMax, 25.0);
        EXPECT_EQ(set.m_stopLengthOptMax, 250);
    }
}

TEST_F(TradingStylesTable, NameCheckMatchesTheWholeNameAsAValue)
{
    EXPECT_TRUE(m_db.IsTradingStyleNameFree("Anything"));
    CUDBTradingStyleData style;
    style.m_name = "Swing \"Fast\" 2";
    AddStyle(style);
    EXPECT_FALSE(m_db.IsTradingStyleNameFree("Swing \"Fast\" 2"));
    EXPECT_TRUE(m_db.IsTradingStyleNameFree("Swing \"Fast\""));
    EXPECT_TRUE(m_db.IsTradingStyleNameFree("\" OR 1=1 OR \""));
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(TradingStylesTable, GeneticSettingsFallBackFromFieldToStoredToBuiltIn)
{
    Create<CUDBFieldGeneticTable>();
    auto addRow = [&](long fieldId, short type, long population) {
        CUDBFieldGeneticSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_fieldID = fieldId;
        set.m_type = type;
        set.m_populationSize = static_cast<short>(population);
        set.m_flags = 0x10000000; // a marked row still counts here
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
        m_db.LoadGeneticSettings(settings, c.fieldId, c.type, c.quick);
        CUDBFieldGeneticData expected;
        expected.SetDefaultsFor(c.type, c.quick, false);
        EXPECT_EQ(settings.m_populationSize, c.population < 0 ? expected.m_populationSize : c.population)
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
        const auto rows = schemadump::detail::Query(m_db, "SELECT COUNT(*) FROM " + schemadump::Quoted(table));
        return rows.empty() ? -1 : std::stol(rows[0][0]);
    }
};

TEST_F(TradingStyleStorage, ASavedStyleLoadsByIdOrNameWithItsLists)
{
    CUDBTradingStyleData style;
    style.SetDefaults();
    style.m_name = "Swing \"A\"";
    style.m_stop = 7.5;
    style.AddFitnessEntry(3, 0.5, 2);
    style.AddFitnessEntry(1, 2.0, 1);
    ASSERT_TRUE(m_db.SaveTradingStyle(style, false)) << MessageTexts();
    ASSERT_GT(style.m_tradingStyleId, 0);
    EXPECT_EQ(CountRows("Trading Fields"), 7);

    for (bool byName : {false, true}) {
        CUDBTradingStyleData read;
        read.m_tradingStyleId = byName ? 0 : style.m_tradingStyleId;
        read.m_name = byName ? style.m_name : "";
        ASSERT_TRUE(m_db.LoadTradingStyle(read, 0, 0, false));
        EXPECT_EQ(read.m_tradingStyleId, style.m_tradingStyleId);
        EXPECT_FALSE(read.m_inherited);
        EXPECT_TRUE(read.IsSameAs(style));
        ASSERT_EQ(read.m_fitnessList.size(), 2u);
        EXPECT_EQ(read.m_fitnessList[0].m_type, 1) << "fitness rows come by type";
        EXPECT_EQ(read.m_tradingFields[kTradingValue][0].m_offset, 1);
    }

    CUDBTradingStyleData missing;
    missing.m_tradingStyleId = 999;
    missing.m_stop = 1;
    EXPECT_FALSE(m_db.LoadTradingStyle(missing, 0, 0, false));
    EXPECT_EQ(missing.m_tradingStyleId, 0);
    EXPECT_EQ(missing.m_name, "Internal Defaults");
    EXPECT_EQ(missing.m_stop, 5.0);
    EXPECT_EQ(missing.m_tradingFields[kTradingValue].size(), 1u);

    CUDBTradingStyleData nameless;
    EXPECT_FALSE(m_db.SaveTradingStyle(nameless, false));
    CUDBTradingStyleData emptyEntry;
    emptyEntry.m_name = "Broken";
    emptyEntry.m_tradingFields[kLimitBasis].push_back({});
    EXPECT_FALSE(m_db.SaveTradingStyle(emptyEntry, false));
    EXPECT_NE(emptyEntry.m_tradingStyleId, 0) << "the row itself is written";
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(TradingStyleStorage, ANewPrivateStyleFindsItsOwnRowBesideASameNamedOne)
{
    CUDBTradingStyleData shared;
    shared.m_name = "Trading Style for F";
    ASSERT_TRUE(m_db.SaveTradingStyle(shared, false));
    CUDBTradingStyleData older;
    older.MakePrivateToField(12, false, "F", false);
    ASSERT_TRUE(m_db.SaveTradingStyle(older, false));
    CUDBTradingStyleData style;
    style.MakePrivateToField(12, false, "F", false);
    style.AddFitnessEntry(4, 1, 1);
    ASSERT_TRUE(m_db.SaveTradingStyle(style, false));
    EXPECT_NE(style.m_tradingStyleId, shared.m_tradingStyleId);
    EXPECT_NE(style.m_tradingStyleId, older.m_tradingStyleId) << "the newest matching row is its own";
    CUDBTradingStyleData read;
    read.m_tradingStyleId = style.m_tradingStyleId;
    ASSERT_TRUE(m_db.LoadTradingStyle(read, 0, 0, false));
    EXPECT_EQ(read.m_parentFieldId, 12);
    EXPECT_EQ(read.m_fitnessList.size(), 1u);
}

TEST_F(TradingStyleStorage, DefaultStylesAreMadeOnceAndAnOutdatedOneInUseIsKeptAsOld)
{
    m_db.CreateDefaultTradingStyles();
    EXPECT_EQ(CountRows("Trading Styles"), 6);
    const long futures = m_db.FindTradingStyleId("Default Futures Trading Style");
    m_db.CreateDefaultTradingStyles();
    EXPECT_EQ(CountRows("Trading Styles"), 6);
    EXPECT_EQ(m_db.FindTradingStyleId("Default Futures Trading Style"), futures);

    // The stored built-in style differs from today's and a field trades with it.
    schemadump::Exec(m_db, "UPDATE [Trading Styles] SET [Investment] = 1234 WHERE [Trading Style ID] = " +
                               std::to_string(futures));
    schemadump::Exec(m_db,
                     "INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Trading Style ID], [Type]) "
                     "VALUES (0, 0, 40, " +
                         std::to_string(futures) + ", 0)");
    m_db.CreateDefaultTradingStyles();
    EXPECT_EQ(m_db.FindTradingStyleId("Default Futures Trading Style Old"), futures);
    const long current = m_db.FindTradingStyleId("Default Futures Trading Style");
    EXPECT_NE(current, futures);
    CUDBTradingStyleData old, now;
    old.m_tradingStyleId = futures;
    now.m_tradingStyleId = current;
    ASSERT_TRUE(m_db.LoadTradingStyle(old, 0, 0, false));
    ASSERT_TRUE(m_db.LoadTradingStyle(now, 0, 0, false));
    EXPECT_FALSE(old.m_flags & kMarketDefaultStyle);
    EXPECT_TRUE(now.m_flags & kMarketDefaultStyle) << "the market default passes to the new style";

    schemadump::Exec(m_db, "UPDATE [Trading Styles] SET [Investment] = 99 WHERE [Trading Style ID] = " +
                               std::to_string(current));
    schemadump::Exec(m_db,
                     "INSERT INTO [Trading Usage] ([Data ID], [Group ID], [Field ID], [Trading Style ID], [Type]) "
                     "VALUES (0, 0, 41, " +
                         std::to_string(current) + ", 0)");
    m_db.CreateDefaultTradingStyles();
    EXPECT_EQ(m_db.FindTradingStyleId("Default Futures Trading Style Old #2"), current);

    // An unused outdated style is replaced; a deleted older built-in style comes back.
    const long stock = m_db.FindTradingStyleId("Default Stock/ETF Trading Style");
    schemadump::Exec(m_db, "UPDATE [Trading Styles] SET [Investment] = 1 WHERE [Trading Style ID] = " +
                               std::to_string(stock));
    m_db.DeleteTradingStyle(m_db.FindTradingStyleId("Default Trading Style for v2.1"), true);
    m_db.CreateDefaultTradingStyles();
    EXPECT_EQ(m_db.FindTradingStyleId("Default Stock/ETF Trading Style Old"), 0);
    EXPECT_NE(m_db.FindTradingStyleId("Default Stock/ETF Trading Style"), stock);
    EXPECT_NE(m_db.FindTradingStyleId("Default Trading Style for v2.1"), 0);
    EXPECT_EQ(MessageTexts(), "");
}

} // namespace

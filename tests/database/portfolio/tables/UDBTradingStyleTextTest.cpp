// The trading-style block of the quantiset text: exact lines, what is left out, reading back and
// the older layout.

#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using foundation::DateTime;

std::string Written(const CUDBTradingStyleData& style, CUDBDatabase* db = nullptr)
{
    std::ostringstream out;
    style.WriteText(out, db);
    return out.str();
}

TEST(TradingStyleText, ResetDefaultsWriteOnlyTheirLines)
{
    CUDBTradingStyleData style;
    style.m_name = "Plain";
    style.m_flags |= kMarketDefaultStyle | kBuiltInDefaultStyle;  // bookkeeping is not written
    style.m_enterEnd = DateTime(10.0 / 24);                       // without a start time there is no window
    style.m_storedMarketType = kMarketFutures;
    EXPECT_EQ(Written(style), R"(STYLE: Plain
 VQ_MARKETTYPE: 5
 VQ_INVESTMENT: 10000
 VQ_POSSIZE: 100
 VQ_LOTSIZE: 0
 VQ_COM_MINIMUM: 10
 VQ_LIMIT: 0.5
 VQ_STOP: 5
 VQ_STOPPROFIT: 10
 VQ_STOPLENGTH: 10
 VQ_FLAGS: 65539
 VQ_OPTFLAGS: 170
 VQ_FITNESSFLAGS: 1
 END OF STYLE

)");
}

TEST(TradingStyleText, DefaultsCarryTheirListsAndFitnessBounds)
{
    CUDBTradingStyleData style;
    style.SetDefaults();
    style.m_name = "D";
    const std::string text = Written(style);
    const std::string expectedTail = R"( VQ_FITNESSFLAGS: 1
 VQ_FITNESSMINIMUM: 0,25
 VQ_FITNESSMAXIMUM: 0,100
 VQ_FITNESSMINIMUM: 1,1
 VQ_FITNESSMAXIMUM: 1,10
 VQ_FITNESSMINIMUM: 2,2
 VQ_FITNESSMAXIMUM: 2,25
 VQF_TYPE: 0
 VQF_NAME: Open
 VQF_OFFSET: 1

 VQF_TYPE: 1
 VQF_NAME: Close

 VQF_TYPE: 2
 VQF_NAME: Close

 VQF_TYPE: 3
 VQF_NAME: Close

 VQF_TYPE: 4
 VQF_NAME: High

 VQF_TYPE: 5
 VQF_NAME: Low

 VQF_TYPE: 6
 VQF_NAME: Open

 END OF STYLE

)";
    ASSERT_GE(text.size(), expectedTail.size());
    EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
}

class TradingStyleTextDb : public udbtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        Create<CUDBTradingStylesTable>();
        Create<CUDBTradingFieldsTable>();
        Create<CUDBTradingFitnessTable>();
    }
};

TEST_F(TradingStyleTextDb, AFullStyleReadsBackAsItWasWritten)
{
    CUDBTradingStyleData base;
    base.SetDefaults();
    base.m_name = "Trading Style for Base";
    base.m_parentFieldId = 12;
    ASSERT_TRUE(m_db.SaveTradingStyle(base, false));

    CUDBTradingStyleData style;
    style.SetDefaultsForMarketType(kMarketForexSpot);
    style.m_name = "Trading Style for X";
    style.m_parentFieldId = 57;
    style.m_baseTradingStyleId = base.m_tradingStyleId;
    style.m_commissionPercent = 0.125;
    style.m_slippage = 2;
    style.m_limit = -0.25;
    style.m_flags = 0x80000 | kLimitOrders | kTrailingStopLoss | kFixedStopLength | kTradeLong | kSizingFixedLots;
    style.m_maximumLeverage = 50;
    style.m_enterStart = DateTime(9.5 / 24);
    style.m_enterEnd = DateTime(11.0 / 24);
    style.m_exitTime = DateTime((15 * 60 + 55) / 1440.0);
    style.m_optimizationFlags = 0x2 | 0x8 | 0x80 | kOptEnterStart | kOptExitTime;
    style.m_limitOptMin = 1;
    style.m_limitOptMax = 5;
    style.m_fitnessFlags = 240;
    style.m_fitnessMin = {foundation::kMissingValue, 3, foundation::kMissingValue, 0.5};
    style.AddFitnessEntry(2, 1.5, 4);
    style.AddFitnessEntry(5, -0.25, 1);
    style.AddTradingField(kTradingValue, 0, "IBM:Close", 0);

    const std::string text = Written(style, &m_db);
    for (const char* line : {"STYLE: Trading Style for X (57)\n", " VQ_MAXLEVERAGE: 50\n", " VQ_COM_PERCENT: 0.125\n",
                             " VQ_LIMIT: -0.25\n", " VQ_IENTER_START: 9:30:00\n", " VQ_IENTER_END: 11:0:00\n",
                             " VQ_IEXIT_TIME: 15:55:00\n", " VQ_BASESTYLE: Trading Style for Base (12)\n",
                             " VQ_LIMIT_OPTMIN: 1\n VQ_LIMIT_OPTMAX: 5\n", " VQ_STOP_OPTMIN: 1\n",
                             " VQ_STOPLENGTH_OPTMIN: 1\n VQ_STOPLENGTH_OPTMAX: 250\n",
                             " VQ_FITNESSMINIMUM: 1,3\n VQ_FITNESSMAXIMUM: 1,10\n",
                             " VQ_FITNESSMAXIMUM: 2,25\n VQ_FITNESSMINIMUM: 3,0.5\n VQF_TYPE: 0\n",
                             " FIT_TYPE: 5\n FIT_THRESHOLD: -0.25\n FIT_WEIGHT: 1\n\n END OF STYLE\n\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    EXPECT_EQ(text.find(" VQ_STOPPROFIT_OPTMIN"), std::string::npos) << "profit stop not in use";
    // Without a database the base style cannot be named.
    EXPECT_EQ(Written(style).find(" VQ_BASESTYLE: "), std::string::npos);

    std::istringstream in(text + "FIELD: next\n");
    CUDBTradingStyleData read;
    bool converted = true;
    EXPECT_TRUE(read.ReadText(in, converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(read.m_name, "Trading Style for X (57)");
    EXPECT_EQ(read.m_nameAsRead, "Trading Style for X (57)");
    EXPECT_EQ(read.m_baseStyleNameAsRead, "Trading Style for Base (12)");
    EXPECT_EQ(read.m_storedMarketType, kMarketForexSpot);
    EXPECT_TRUE(read.IsSameAs(style));
    EXPECT_TRUE(read.IsSameFitness(style));
    EXPECT_EQ(read.m_tradingFields[kTradingValue].size(), 2u);
    // The block ends at its last line; the empty line after it is left to the next reader.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "");
    std::getline(in, rest);
    EXPECT_EQ(rest, "FIELD: next");
}

TEST(TradingStyleText, ZeroOffsetsReadBackAsZero)
{
    // A reader starts from its own defaults (0.5 / 5 / 10 / 10), so a zero must reach it in the text.
    struct Case {
        const char* what;
        double limit, stop, stopProfit;
        short stopLength;
    };
    for (const Case& c : {Case{"limit", 0, 5, 10, 10}, Case{"stop", 0.5, 0, 10, 10}, Case{"profit stop", 0.5, 5, 0, 10},
                          Case{"stop length", 0.5, 5, 10, 0}, Case{"all", 0, 0, 0, 0}}) {
        CUDBTradingStyleData style;
        style.m_name = "Zero";
        style.m_flags = kLimitOrders | kProfitStop | kFixedStopLoss | kFixedStopLength | kTradeLong;
        style.m_commissionMinimum = 0;
        style.m_lotSize = 1;
        style.m_limit = c.limit;
        style.m_stop = c.stop;
        style.m_stopProfit = c.stopProfit;
        style.m_stopLength = c.stopLength;

        std::istringstream in(Written(style));
        CUDBTradingStyleData read;
        bool converted = true;
        EXPECT_TRUE(read.ReadText(in, converted)) << c.what;
        EXPECT_FALSE(converted) << c.what;
        EXPECT_EQ(read.m_limit, c.limit) << c.what;
        EXPECT_EQ(read.m_stop, c.stop) << c.what;
        EXPECT_EQ(read.m_stopProfit, c.stopProfit) << c.what;
        EXPECT_EQ(read.m_stopLength, c.stopLength) << c.what;
        EXPECT_TRUE(read.IsSameAs(style)) << c.what;
    }
}

TEST(TradingStyleText, ReadingKeepsWhatTheTextLeavesOut)
{
    CUDBTradingStyleData style;
    style.m_commissionMinimum = 7;
    style.m_commissionPercent = 1;
    std::istringstream in("STYLE: Lean\r\n VQ_LOTSIZE: 100\n VQ_FITNESSMINIMUM: 7,3\n VQ_FITNESSMAXIMUM: 2,9\n"
                          " VQ_UNKNOWN: 4\n VQ_INVESTMENT: abc\n END OF STYLE\n");
    bool converted = true;
    EXPECT_TRUE(style.ReadText(in, converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(style.m_name, "Lean");
    EXPECT_EQ(style.m_limit, 0.5);
    EXPECT_EQ(style.m_commissionMinimum, 0.0);
    EXPECT_EQ(style.m_commissionPercent, 0.0);
    EXPECT_EQ(style.m_fitnessFlags, 240);
    EXPECT_EQ(style.m_investment, 0.0);
    EXPECT_EQ(style.m_lotSize, 100.0);
    EXPECT_TRUE(foundation::IsMissing(style.m_fitnessMin[3]));
    EXPECT_EQ(style.m_fitnessMax[2], 9.0);
}

TEST(TradingStyleText, AListKindOutsideTheSevenFailsAndItsEmptyLineEndsTheBlock)
{
    CUDBTradingStyleData style;
    std::istringstream in("STYLE: Bad\n VQ_LOTSIZE: 0\n VQF_TYPE: 9\n VQF_NAME: X\n\n VQ_INVESTMENT: 5\n"
                          " VQF_TYPE: 1\n VQF_NAME: Y\n VQ_FLAGS: 3\n\n END OF STYLE\n");
    bool converted = false;
    EXPECT_FALSE(style.ReadText(in, converted));
    EXPECT_EQ(style.m_investment, 10000.0) << "the block ended before this line";
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " VQ_INVESTMENT: 5");

    CUDBTradingStyleData other;
    std::istringstream in2(
        " VQ_LOTSIZE: 0\n VQF_TYPE: 1\n VQF_NAME: Y\n VQ_FLAGS: 3\n\n FIT_TYPE: 1\n FIT_WEIGHT: 2\n\n");
    EXPECT_FALSE(other.ReadText(in2, converted)) << "a foreign key fails the entry";
    EXPECT_TRUE(other.m_tradingFields[1].empty());
    EXPECT_EQ(other.m_fitnessList.size(), 1u);
}

TEST(TradingStyleText, TheOlderLayoutIsConverted)
{
    struct Case {
        std::string flags;
        std::int32_t expectedFlags;
        double positionSize, investment, lotSize;
    };
    for (const Case& c : {Case{"16", 0x10, 5000, 0, 1}, Case{"32", 0x20, 5000, 0, 1}, Case{"262144", 0, 100, 5000, 0},
                          Case{"48", 0x30, 7, 5000, 1}}) {
        CUDBTradingStyleData style;
        style.m_positionSize = 7;
        std::istringstream in("STYLE: Old\n VQ_INVESTMENT: 5000\n VQ_FLAGS: " + c.flags + "\n END OF STYLE\n");
        bool converted = false;
        EXPECT_TRUE(style.ReadText(in, converted));
        EXPECT_TRUE(converted);
        EXPECT_EQ(style.m_flags, c.expectedFlags) << c.flags;
        EXPECT_EQ(style.m_positionSize, c.positionSize) << c.flags;
        EXPECT_EQ(style.m_investment, c.investment) << c.flags;
        EXPECT_EQ(style.m_lotSize, c.lotSize) << c.flags;
    }
}

TEST(TradingStyleText, UsageLineNamesTheStyleOrTheChildStyle)
{
    struct Case {
        std::int32_t id;
        std::string name;
        std::int32_t parent;
        std::string expected;
    };
    for (const Case& c :
         {Case{-1, "", 0, " TU_STYLE: <CHILD DEFAULT>\n\n"}, Case{-2, "", 0, " TU_STYLE: <CHILD CURRENT>\n\n"},
          Case{5, "", 0, ""}, Case{5, "Swing", 0, " TU_STYLE: Swing\n\n"},
          Case{9, "Analysis Style for Q", 57, " TU_STYLE: Analysis Style for Q (57)\n\n"}}) {
        CUDBTradingStyleData style;
        style.m_tradingStyleId = c.id;
        style.m_name = c.name;
        style.m_parentFieldId = c.parent;
        std::ostringstream out;
        style.WriteUsageStyleText(out, false);
        EXPECT_EQ(out.str(), c.expected) << c.id;
    }
    CUDBTradingStyleData dated;
    dated.m_name = "Swing";
    dated.m_usageDates.Set(DateTime(2004, 3, 1), DateTime(2005, 5, 31), 0, 0);
    std::ostringstream out;
    dated.WriteUsageStyleText(out, true);
    EXPECT_EQ(out.str(), " TU_STYLE: Swing\n TU_STARTDATE: 03/01/2004\n TU_ENDDATE: 05/31/2005\n\n");
}

} // namespace

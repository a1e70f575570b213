/*
 * Tests the trading values of a data series, both as a value object and as a table row. The value
 * object decides from its market type which values count: for completeness, for matching another
 * record and for the text that describes a difference. It also goes through two round trips, one
 * as text lines and one through a CUDBDataTradingSet. The half pips setting survives neither
 * storing nor loading a row, which the last test pins down.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "foundation/numeric/MissingValue.h"

#include <sstream>

namespace {

using namespace udbtest;
// Marks a value as not given, which is different from 0.
constexpr double M = foundation::kMissingValue;

const TableHistory kDataTrading{R"(Data ID INTEGER
Field ID INTEGER
Market Type SMALLINT
Flags INTEGER
Min Price Movement DOUBLE
Min Price Equivalent DOUBLE
Bid Ask Spread DOUBLE
Margin Initial DOUBLE
Margin Maint DOUBLE
)"};
UDB_LAYOUT_CASES(DataTrading, CUDBDataTradingTable, kDataTrading);

// Builds a record in which anything not passed stays missing, so a case spells out just the values
// it is about. The market is cast to the 16-bit member.
CUDBDataTradingData Rec(int market, double move = M, double equiv = M, double spread = M, double marginInit = M,
                        double marginMaint = M, bool halfPips = false, int flags = 0)
{
    CUDBDataTradingData d;
    d.m_marketType = static_cast<std::int16_t>(market);
    d.m_flags = flags;
    d.m_minPriceMovement = move;
    d.m_minPriceEquivalent = equiv;
    d.m_bidAskSpread = spread;
    d.m_marginInitial = marginInit;
    d.m_marginMaint = marginMaint;
    d.m_halfPips = halfPips;
    return d;
}

TEST(UDBDataTradingData, IsComplete)
{
    // Stock/ETF and index records need no further values. Futures need tick size, tick value and
    // both margins, and a maintenance margin of 0.0 does not count as given; the spread may be
    // missing. Forex needs pip size and spread.
    const struct {
        CUDBDataTradingData data;
        bool complete;
    } cases[] = {
        {CUDBDataTradingData(), false},
        {Rec(kMarketStockEtf), true},
        {Rec(kMarketIndexData), true},
        {Rec(kMarketFutures, 0.25, 12.5, M, 5000, 4000), true},
        {Rec(kMarketFutures, 0.25, 12.5, M, 5000, 0.0), false},
        {Rec(kMarketFutures, 0.25, M, M, 5000, 4000), false},
        {Rec(kMarketForexSpot, 0.0001, M, 0.0002), true},
        {Rec(kMarketForexSpot, 0.0001), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].data.IsComplete(), cases[i].complete) << "case " << i;
}

TEST(UDBDataTradingData, MatchAndDescribe)
{
    const auto fx = Rec(kMarketForexSpot, 0.0001, M, 0.0002);
    const auto fut = Rec(kMarketFutures, 0.25, 12.5, M, 5000, 4000);
    // Matching compares just what matters for the market: the last futures case differs in spread,
    // half pips and flags and still matches. The text gives the values of self, not of other, as
    // the two swapped half pips cases show. A mismatch can have an empty text: differing forex
    // flags prevent a match but are not described.
    const struct {
        CUDBDataTradingData self, other;
        bool match;
        const char* text;
    } cases[] = {
        {Rec(kMarketStockEtf), Rec(kMarketIndexData), true, ""},
        {Rec(kMarketStockEtf), fx, false, "market type of Stock/ETF"},
        {Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, true), fx, false, "pip size of 0.0001 (with half pips)"},
        {fx, Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, true), false, "pip size of 0.0001"},
        {fx, Rec(kMarketForexSpot, 0.0001, M, 0.0003), false, "spread of 0.0002"},
        {fx, Rec(kMarketForexSpot, 0.01, M, 0.03), false, "pip size of 0.0001 and spread of 0.0002"},
        {fx, Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, false, 1), false, ""},
        {fut, Rec(kMarketFutures, 0.25, 5, M, 5000, 4000), false, "tick size of 0.25=12.5"},
        {fut, Rec(kMarketFutures, 0.25, 12.5, M, 6000, 4000), false, "margins of 5000/4000"},
        {fut, Rec(kMarketFutures, 1, 12.5, M, 5000, 1), false, "tick size of 0.25=12.5 and margins of 5000/4000"},
        {fut, Rec(kMarketFutures, 0.25, 12.5, 9, 5000, 4000, true, 3), true, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].self.MatchesForMarketType(cases[i].other), cases[i].match) << "case " << i;
        EXPECT_EQ(cases[i].self.Describe(cases[i].other), cases[i].text) << "case " << i;
    }
    EXPECT_TRUE(fx.IsEqual(fx));
    // IsEqual does take half pips into account, although the rest of the record is the same.
    EXPECT_FALSE(fx.IsEqual(Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, true)));
}

TEST(UDBDataTradingData, TextLinesAreWrittenAndReadBack)
{
    // Missing values and flags of 0 get no line, so the mutual fund record is just its market. An
    // empty line ends each record.
    const struct {
        CUDBDataTradingData data;
        const char* text;
    } cases[] = {
        {Rec(kMarketMutualFund), " DT_MARKET: 2\n\n"},
        {Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, false, 1),
         " DT_MARKET: 4\n DT_FLAGS: 1\n DT_MINMOVE: 0.0001\n DT_BIDASK: 0.0002\n\n"},
        {Rec(kMarketFutures, 0.25, 12.5, M, 5000, 4000),
         " DT_MARKET: 5\n DT_MINMOVE: 0.25\n DT_MINEQUIV: 12.5\n DT_MARGIN_INIT: 5000\n DT_MARGIN_MAINT: 4000\n\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.data.WriteText(out);
        EXPECT_EQ(out.str(), c.text);

        CUDBDataTradingData read;
        std::istringstream in(out.str());
        // Reading stops at the empty line that closes the record, so that line is never passed to
        // ReadTextLine.
        for (std::string line; std::getline(in, line) && !line.empty();)
            EXPECT_TRUE(read.ReadTextLine(line)) << line;
        EXPECT_TRUE(read.IsEqual(c.data)) << c.text;
    }
    CUDBDataTradingData d;
    // An unknown key and a line without the leading space are both refused, and neither may change
    // the record, as the comparison below confirms.
    EXPECT_FALSE(d.ReadTextLine(" DT_OTHER: 3\r\n"));
    EXPECT_FALSE(d.ReadTextLine("DT_MARKET: 3"));
    EXPECT_TRUE(d.IsEqual(CUDBDataTradingData()));
}

class UDBDataTrading : public PortfolioTest {};

TEST_F(UDBDataTrading, StoreAndLoadARow)
{
    Create<CUDBDataTradingTable>();
    {
        CUDBDataTradingSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = 4;
        set.StoreData(Rec(kMarketUnknown));
        set.Update();
        set.AddNew();
        set.m_fieldId = 9;
        set.StoreData(Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, true, 1));
        set.Update();
    }
    CUDBDataTradingSet set(&m_db);
    // The first row was never given a field id and the second has 9, so this order puts the row
    // with Data ID 4 first.
    set.SetSortOrder(CUDBDataTradingSet::kFieldId);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_dataId, 4);
    EXPECT_EQ(set.m_marketType, kMarketStockEtf) << "an unset market is stored as Stock/ETF";
    // A missing value comes back from the table as the same marker, not as 0.
    EXPECT_EQ(set.m_marginMaint, M);
    set.MoveNext();
    CUDBDataTradingData loaded;
    // Set beforehand so that LoadFromSet has to clear it. With the default false, a load that left
    // the member alone would go unnoticed.
    loaded.m_halfPips = true;
    loaded.LoadFromSet(set);
    EXPECT_TRUE(loaded.IsEqual(Rec(kMarketForexSpot, 0.0001, M, 0.0002, M, M, false, 1))) << "half pips are not stored";
}

} // namespace

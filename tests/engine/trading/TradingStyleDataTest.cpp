/*
 * Exercises the trading style record, from its starting values through copying and comparing to
 * the prices, commissions and quantities it computes. Each test builds its own records, so no
 * state passes between tests and their order does not matter. The larger tests run tables in which
 * one changed setting selects the rule, with expected figures that can be worked out by hand. The
 * missing value is a marker that equals itself, so plain equality can check for it.
 */
#include "TradingTestSupport.h"

#include "database/portfolio/values/UDBTradingStyleData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using trading_test::kMissing;

namespace {

// Sets the resolved and the stored market type alike, so price rules see the market without a call
// to ResolveMarketType. With the increment left missing, offsets are not rounded to ticks. The
// default flags equal those of a new record.
CUDBTradingStyleData StyleFor(short market, double increment = kMissing, std::int32_t flags = 0x10003)
{
    CUDBTradingStyleData style;
    style.m_marketType = style.m_storedMarketType = market;
    style.m_flags = flags;
    style.m_dataTrading.m_minPriceMovement = increment;
    return style;
}

} // namespace

TEST(TradingStyleData, NewRecordAndDefaults)
{
    CUDBTradingStyleData style;
    EXPECT_EQ(style.m_tradingStyleId, 0);
    EXPECT_TRUE(style.m_name.empty());
    EXPECT_EQ(style.m_flags, 0x10003);
    EXPECT_EQ(style.m_optimizationFlags, 170);
    EXPECT_EQ(style.m_fitnessMin[0], kMissing);
    for (const auto& list : style.m_tradingFields)
        EXPECT_TRUE(list.empty());

    // Differs from the 0.5 that Reset restores below, so the next check can tell a kept limit from
    // a rewritten one.
    style.m_limit = 2.0;
    style.SetDefaults();
    EXPECT_EQ(style.m_limit, 2.0); // kept by SetDefaults
    // Indexed by field kind. Kind 0 alone has offset 1, the next bar, while the others read the
    // current bar.
    const char* names[] = {"Open", "Close", "Close", "Close", "High", "Low", "Open"};
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind) {
        // Has to be an ASSERT: the lines below index element 0, which an empty list does not have.
        ASSERT_EQ(style.m_tradingFields[kind].size(), 1u);
        EXPECT_EQ(style.m_tradingFields[kind][0].m_fieldName, names[kind]);
        EXPECT_EQ(style.m_tradingFields[kind][0].m_offset, kind == 0 ? 1 : 0);
    }
    EXPECT_EQ(style.m_fitnessMin[0], 25.0);
    EXPECT_EQ(style.m_fitnessMax[2], 25.0);
    EXPECT_EQ(style.m_fitnessMax[3], kMissing);

    style.m_tradingStyleId = 7;
    style.m_name = "Mine";
    // With false, the id and name survive while the settings return to their starting values and
    // the field lists are emptied.
    style.Reset(false);
    EXPECT_EQ(style.m_limit, 0.5);
    EXPECT_EQ(style.m_tradingStyleId, 7);
    EXPECT_EQ(style.m_name, "Mine");
    EXPECT_TRUE(style.m_tradingFields[0].empty());

    style.SetDefaultsWithFitness();
    EXPECT_FALSE(style.m_inherited);
    EXPECT_EQ(style.m_fitnessFlags, 240);
    // SetDefaultsWithFitness turns optimization off, whereas a new record starts with 170.
    EXPECT_EQ(style.m_optimizationFlags, 0);
    ASSERT_EQ(style.m_fitnessList.size(), 1u);
    EXPECT_EQ(style.m_fitnessList[0].m_weight, 3);
}

TEST(TradingStyleData, DefaultsForMarketTypes)
{
    CUDBTradingStyleData forex;
    forex.SetDefaultsForMarketType(kMarketForexSpot);
    EXPECT_EQ(forex.m_lotSize, 100000.0);
    EXPECT_EQ(forex.m_positionSize, 50.0);
    EXPECT_EQ(forex.m_commissionMinimum, 0.0);
    EXPECT_EQ(forex.m_storedMarketType, kMarketForexSpot);

    CUDBTradingStyleData futures;
    futures.SetDefaultsForMarketType(kMarketFutures);
    EXPECT_TRUE(futures.m_flags & kCommissionPerLot);
    EXPECT_EQ(futures.m_lotSize, 1.0);

    CUDBTradingStyleData fund;
    fund.SetDefaultsForMarketType(kMarketMutualFund);
    EXPECT_EQ(fund.GetTradeDirections(), 1);
    ASSERT_EQ(fund.m_tradingFields[0].size(), 1u);
    // The fund takes the next bar's close; SetDefaults would give kind 0 the next bar's open.
    EXPECT_EQ(fund.m_tradingFields[0][0].m_fieldName, "Close");
    EXPECT_EQ(fund.m_tradingFields[0][0].m_offset, 1);
}

TEST(TradingStyleData, ListEntriesIgnoreBadInput)
{
    CUDBTradingStyleData style;
    // Kinds run from 0 to 6, so 7 and -1 are the nearest values outside the range and must not
    // touch any list.
    style.AddTradingField(7, 1, "X", 0);
    style.AddTradingField(-1, 1, "X", 0);
    // Kind 2 is valid, and the same call with a name succeeds below, so the empty name alone
    // causes the refusal.
    style.AddTradingField(2, 0, "", 0);
    for (const auto& list : style.m_tradingFields)
        EXPECT_TRUE(list.empty());
    style.AddTradingField(2, 0, "Close", 0);
    EXPECT_EQ(style.m_tradingFields[2].size(), 1u);

    // Fills kind 0 with "Close", not the "Open" that SetDefaults uses, and supplies one fitness
    // entry.
    style.AddDefaultEntries();
    ASSERT_EQ(style.m_tradingFields[0].size(), 1u);
    EXPECT_EQ(style.m_tradingFields[0][0].m_fieldName, "Close");
    EXPECT_EQ(style.m_fitnessList.size(), 1u);
}

TEST(TradingStyleData, SameAsComparesOnlyWhatTrades)
{
    struct Case {
        const char* name;
        std::function<void(CUDBTradingStyleData&)> change;
        bool same;
    };
    // Each change is made to an exact copy, so the result shows whether that one difference
    // counts. Settings that are switched off, labels and fitness do not count; field names count
    // with their case, field ids do not.
    const Case cases[] = {
        {"limit off, limit differs", [](auto& s) { s.m_limit = 3.0; }, true},
        {"limit on, limit differs",
         [](auto& s) {
             s.m_flags |= kLimitOrders;
             s.m_limit = 3.0;
         },
         false},
        {"name", [](auto& s) { s.m_name = "Other"; }, true},
        {"benchmark", [](auto& s) { s.m_benchmarkId = 4; }, true},
        {"market default flag", [](auto& s) { s.m_flags |= kMarketDefaultStyle; }, true},
        {"fitness", [](auto& s) { s.m_fitnessFlags = 3; }, true},
        {"investment", [](auto& s) { s.m_investment = 1.0; }, false},
        {"stop length unused", [](auto& s) { s.m_stopLength = 3; }, true},
        {"stop loss noise below 1e-12", [](auto& s) { s.m_stop += 1e-14; }, true},
        {"same names, other field ids", [](auto& s) { s.m_tradingFields[1][0].m_fieldId = 99; }, true},
        {"other offset", [](auto& s) { s.m_tradingFields[1][0].m_offset = 1; }, false},
        {"name case", [](auto& s) { s.m_tradingFields[4][0].m_fieldName = "high"; }, false},
        {"stop-length range used", [](auto& s) { s.m_stopLengthOptMax = 9; }, false},
        {"exit time status", [](auto& s) { s.m_exitTime.SetStatus(foundation::DateTime::Status::Null); }, false},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData a;
        a.SetDefaults();
        // Puts the fixed stop in use, so that the 1e-14 case tests the tolerance on a stop that
        // matters, while the stop length stays unused.
        a.m_flags |= kFixedStopLoss;
        CUDBTradingStyleData b;
        b.Assign(a, true);
        c.change(b);
        EXPECT_EQ(a.IsSameAs(b), c.same) << c.name;
    }
}

TEST(TradingStyleData, AssignCopiesDataTradingOnRequest)
{
    CUDBTradingStyleData a;
    a.SetDefaultsWithFitness();
    a.m_dataTrading.m_marketType = kMarketFutures;
    a.m_baseConversionDataId = 12;
    CUDBTradingStyleData b;
    // With false, the data's trading settings and the conversion id stay as b had them. IsSameAs
    // still answers true, so neither takes part in that comparison.
    b.Assign(a, false);
    EXPECT_EQ(b.m_dataTrading.m_marketType, kMarketUnknown);
    EXPECT_EQ(b.m_baseConversionDataId, 0);
    EXPECT_TRUE(b.IsSameFitness(a));
    EXPECT_TRUE(b.IsSameAs(a));
    b.Assign(a, true);
    EXPECT_EQ(b.m_dataTrading.m_marketType, kMarketFutures);
    // The default weight is 3. A change in one entry's weight is enough to make the fitness
    // differ.
    b.m_fitnessList[0].m_weight = 1;
    EXPECT_FALSE(b.IsSameFitness(a));
}

TEST(TradingStyleData, ResolveMarketTypeFallsBack)
{
    CUDBTradingStyleData style;
    style.m_storedMarketType = kMarketForexSpot;
    style.m_dataTrading.m_marketType = kMarketForexSpot;
    // The stored type is tried first, then the data's own. Both are FOREX here and incomplete, so
    // the result is the stock type and false.
    style.m_dataTrading.m_minPriceMovement = 0.0001; // no spread: FOREX is not complete
    EXPECT_FALSE(style.ResolveMarketType());
    EXPECT_EQ(style.m_marketType, kMarketStockEtf);

    // The stored FOREX type still lacks a spread, so the data's index type is taken. That counts
    // as resolved, hence true.
    style.m_dataTrading.m_marketType = kMarketIndexData;
    EXPECT_TRUE(style.ResolveMarketType());
    EXPECT_EQ(style.m_marketType, kMarketIndexData);

    // With increment and spread both present, the stored FOREX type is complete and wins over the
    // data's index type.
    style.m_dataTrading.m_bidAskSpread = 2.0;
    EXPECT_TRUE(style.ResolveMarketType());
    EXPECT_EQ(style.m_marketType, kMarketForexSpot);
}

TEST(TradingStyleData, PrivateCopyOfAField)
{
    CUDBTradingStyleData style;
    style.m_tradingStyleId = 5;
    style.m_flags |= kMarketDefaultStyle;
    style.MakePrivateToField(0, false, "F", false);
    EXPECT_EQ(style.m_tradingStyleId, 5); // nothing without a field

    // The copy gets id 0, as a record without a row, and remembers row 5 as its base. The
    // bookkeeping flags are cleared and the name is built from the field's.
    style.MakePrivateToField(42, false, "IBM: Signal", false);
    EXPECT_EQ(style.m_tradingStyleId, 0);
    EXPECT_EQ(style.m_baseTradingStyleId, 5);
    EXPECT_EQ(style.m_parentFieldId, 42);
    EXPECT_EQ(style.m_flags & kBookkeepingMask, 0);
    EXPECT_EQ(style.m_name, "Trading Style for IBM: Signal");

    // Stands for the private copy having been given a row. A second call for the same field must
    // not detach it from that row.
    style.m_tradingStyleId = 9;
    style.MakePrivateToField(42, false, "IBM: Signal", false);
    EXPECT_EQ(style.m_tradingStyleId, 9); // a field's own trading style keeps its row

    // With both switches on, the style becomes an analysis style without a row, yet its base
    // remains 5 and does not become 9.
    style.MakePrivateToField(42, true, "IBM: Signal", true);
    EXPECT_EQ(style.m_tradingStyleId, 0);
    EXPECT_EQ(style.m_baseTradingStyleId, 5); // kept on request
    EXPECT_TRUE(style.m_flags & kAnalysisStyle);
    EXPECT_EQ(style.m_name, "Analysis Style for IBM: Signal");
}

TEST(TradingStyleData, EffectiveOptimizationFlags)
{
    struct Case {
        std::int32_t flags, opt;
        bool setStart, setEnd, setExit, withTimes;
        std::int32_t expected;
    };
    // An optimization bit survives only if its setting is in use or is itself being optimized. For
    // example, 170 is 0x80 + 0x20 + 0x8 + 0x2: limit orders keep 0x2 and a fixed stop keeps 0x8,
    // giving 0xA. In the third case 0x1 and 0x40 keep 0x2 and 0x80 alive with no order type
    // switched on. The bits 0x100000 and 0x200000 need both enter times, and 0x400000 needs the
    // exit time.
    const Case cases[] = {
        {0x10003, 170, false, false, false, false, 0}, // nothing in use
        {0x10003 | kLimitOrders | kFixedStopLoss, 170, false, false, false, false, 0xA},
        {0x10003, 0x1 | 0x2 | 0x40 | 0x80, false, false, false, false, 0xC3},
        {0x10003, 0x100, false, false, false, false, 0},
        {0x10003 | kProfitStop, 0x100 | 0x20, false, false, false, false, 0x120},
        {0x10003, 0x700000, true, true, true, false, 0},
        {0x10003, 0x700000, false, true, true, true, 0x400000}, // no start: no enter window
        {0x10003, 0x700000, true, false, false, true, 0x300000},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style;
        style.m_flags = c.flags;
        style.m_optimizationFlags = c.opt;
        // Times are fractions of a day: 0.4 is 09:36, 0.6 is 14:24 and 0.65 is 15:36. A time that
        // is not set here stays as the new record has it, which counts as absent.
        if (c.setStart)
            style.m_enterStart = foundation::DateTime(0.4);
        if (c.setEnd)
            style.m_enterEnd = foundation::DateTime(0.6);
        if (c.setExit)
            style.m_exitTime = foundation::DateTime(0.65);
        EXPECT_EQ(style.GetEffectiveOptimizationFlags(c.withTimes), c.expected) << std::hex << c.flags << " " << c.opt;
    }
}

TEST(TradingStyleData, OffsetPrice)
{
    struct Case {
        const char* name;
        short market;
        double increment;
        std::int32_t flags;
        double price, offset;
        bool up;
        double expected;
    };
    // The offset is a percentage unless kOffsetsInPoints is set. It is taken from the size of the
    // price, so 50 percent on -2 adds 1 and gives -1. For 2 less 300 percent the result is -4,
    // which futures may keep but a stock raises to 0. In points, futures and FOREX multiply by the
    // increment: 3 ticks of 0.25 take 50 to 49.25.
    const Case cases[] = {
        {"percent up", kMarketStockEtf, kMissing, 0, 100, 5, true, 105},
        {"percent down", kMarketStockEtf, kMissing, 0, 100, 5, false, 95},
        {"stock below zero", kMarketStockEtf, kMissing, 0, 2, 300, false, 0},
        {"futures below zero", kMarketFutures, kMissing, 0, 2, 300, false, -4},
        {"futures from a negative price", kMarketFutures, kMissing, 0, -2, 50, true, -1},
        {"stock at zero", kMarketStockEtf, kMissing, 0, 0, 5, true, kMissing},
        {"missing price", kMarketStockEtf, kMissing, 0, kMissing, 5, true, kMissing},
        {"missing offset", kMarketStockEtf, kMissing, 0, 100, kMissing, true, kMissing},
        {"points for a stock", kMarketStockEtf, kMissing, kOffsetsInPoints, 50, 2, true, 52},
        {"ticks for futures", kMarketFutures, 0.25, kOffsetsInPoints, 50, 3, false, 49.25},
        {"pips for FOREX", kMarketForexSpot, 0.5, kOffsetsInPoints, 10, 4, true, 12},
        {"halfway ticks go up", kMarketFutures, 0.25, 0, 12.5, 1, true, 12.75},   // 0.125 -> 0.25
        {"nearer tick below", kMarketFutures, 0.25, 0, 10, 1, true, 10},          // 0.1 -> 0
        {"nearer tick above", kMarketFutures, 0.25, 0, 20, 1, true, 20.25},       // 0.2 -> 0.25
        {"FOREX rounds to pips", kMarketForexSpot, 0.5, 0, 50, 1.5, false, 49.0}, // 0.75 -> 1
    };
    for (const Case& c : cases) {
        const CUDBTradingStyleData style = StyleFor(c.market, c.increment, 0x10003 | c.flags);
        EXPECT_DOUBLE_EQ(style.OffsetPrice(c.price, c.offset, c.up), c.expected) << c.name;
    }
}

TEST(TradingStyleData, OrderPricesAndSlippage)
{
    CUDBTradingStyleData style = StyleFor(kMarketStockEtf);
    // A limit is a percentage in the trader's favour: a buy waits at 98, a short sale at 102.
    style.m_limit = 2.0;
    EXPECT_EQ(style.GetLimitPrice(100, true), 100); // limits off
    style.m_flags |= kLimitOrders;
    EXPECT_DOUBLE_EQ(style.GetLimitPrice(100, true), 98);
    EXPECT_DOUBLE_EQ(style.GetLimitPrice(100, false), 102);
    style.m_limit = -2.0; // protecting against slippage lies the other way
    EXPECT_DOUBLE_EQ(style.GetLimitPrice(100, true), 102);
    style.m_limit = 0.0;
    EXPECT_EQ(style.GetLimitPrice(100, true), 100);

    // The new record's stops of 5 and 10 percent apply. A long position loses below the price and
    // gains above it; a short one mirrors this.
    style.m_flags |= kTrailingStopLoss | kProfitStop;
    EXPECT_DOUBLE_EQ(style.GetStopLossPrice(100, true), 95);
    EXPECT_DOUBLE_EQ(style.GetStopLossPrice(100, false), 105);
    EXPECT_DOUBLE_EQ(style.GetStopProfitPrice(100, true), 110);
    EXPECT_DOUBLE_EQ(style.GetStopProfitPrice(100, false), 90);

    // One percent moves a buy from 100 to 101 and a sale to 99. When restricted, the fill is held
    // within the bar, at the high of 100.5 or the low of 99.5. The last argument lifts that
    // restriction for a single call.
    style.m_slippage = 1.0;
    style.m_flags &= ~kRestrictSlippage;
    EXPECT_DOUBLE_EQ(style.ApplySlippage(100, true, 100.5, 99), 101);
    style.m_flags |= kRestrictSlippage;
    EXPECT_DOUBLE_EQ(style.ApplySlippage(100, true, 100.5, 99), 100.5);
    EXPECT_DOUBLE_EQ(style.ApplySlippage(100, false, 100.5, 99.5), 99.5);
    EXPECT_DOUBLE_EQ(style.ApplySlippage(100, true, 100.5, 99, true), 101);

    // The spread is 2 pips of 0.01, or 0.02. In the last check, slippage takes 10.0 to 10.10,
    // beyond the raised high of 10.05 + 0.02, so the fill is 10.07.
    CUDBTradingStyleData forex = StyleFor(kMarketForexSpot, 0.01, 0x10003 | kRestrictSlippage);
    forex.m_dataTrading.m_bidAskSpread = 2.0;
    forex.m_slippage = 1.0;
    EXPECT_DOUBLE_EQ(forex.AdjustForSpread(1.5, true, false), 1.52);
    EXPECT_DOUBLE_EQ(forex.AdjustForSpread(1.5, false, true), 1.48);
    EXPECT_EQ(StyleFor(kMarketStockEtf).AdjustForSpread(1.5, true, false), 1.5);
    // A FOREX buy fills at the ask: the bar's high is raised by the spread before clamping.
    EXPECT_DOUBLE_EQ(forex.ApplySlippage(10.0, true, 10.05, 9.9), 10.07);
}

TEST(TradingStyleData, Commission)
{
    CUDBTradingStyleData style = StyleFor(kMarketStockEtf);
    // The larger of minimum and percentage is charged. 150 at 20 is 3000, so 1 percent gives 30,
    // while 0.1 percent gives 3 and the minimum of 10 applies. The sign of the quantity is
    // ignored.
    style.m_commissionMinimum = 10;
    style.m_commissionPercent = 1;
    EXPECT_DOUBLE_EQ(style.GetCommission(150, 20), 30);
    EXPECT_DOUBLE_EQ(style.GetCommission(-150, 20), 30);
    style.m_commissionPercent = 0.1;
    EXPECT_DOUBLE_EQ(style.GetCommission(150, 20), 10);
    EXPECT_EQ(style.GetCommission(kMissing, 20), kMissing);

    // The minimum now serves as the rate per lot, and a started lot is charged in full: 150 in
    // lots of 100 is 2 lots, or 14. A lot size of 0 works as 1, so 2.5 units make 3 lots and 21.
    style.m_flags |= kCommissionPerLot;
    style.m_lotSize = 100;
    style.m_commissionMinimum = 7;
    EXPECT_DOUBLE_EQ(style.GetCommission(150, 20), 14);
    style.m_lotSize = 0;
    EXPECT_DOUBLE_EQ(style.GetCommission(2.5, 20), 21);
}

TEST(TradingStyleData, PositionSizing)
{
    struct Case {
        const char* name;
        std::function<void(CUDBTradingStyleData&)> setup;
        double equity, price;
        double quantity, commission;
    };
    // The commission is paid out of the sum to invest: (10000 - 10) / 10 gives 999 units.
    const Case cases[] = {
        {"percent of account", [](auto&) {}, 10000, 10, 999, 10},
        {"fixed units in lots",
         [](auto& s) {
             s.m_flags |= kSizingFixedUnits;
             // Quantities are cut down to whole lots, so 150 becomes 100.
             s.m_positionSize = 150;
             s.m_lotSize = 100;
         },
         10000, 10, 100, 10},
        {"fixed lots",
         [](auto& s) {
             s.m_flags |= kSizingFixedLots;
             s.m_positionSize = 2.7;
             s.m_lotSize = 100;
         },
         10000, 10, 200, 10},
        {"fixed amount with percent commission (closed form)",
         [](auto& s) {
             s.m_flags |= kSizingFixedAmount;
             // The commission depends on the quantity, so both are solved together: 1010 / (10 *
             // 1.01) is 100 units, with 10 in commission.
             s.m_positionSize = 1010;
             s.m_commissionPercent = 1;
             s.m_commissionMinimum = 1;
         },
         10000, 10, 100, 10},
        {"commission above the closed form's",
         [](auto& s) {
             s.m_flags |= kSizingFixedAmount;
             s.m_positionSize = 1010;
             // The percentage would charge about 1, below the minimum of 10. The fixed minimum
             // therefore comes off first: (1010 - 10) / 10 is 100.
             s.m_commissionPercent = 0.1;
             s.m_commissionMinimum = 10;
         },
         10000, 10, 100, 10},
        {"funds check", [](auto& s) { s.m_positionSize = 200; }, 10000, 10, 0, 0},
        {"no investment: unlimited money",
         [](auto& s) {
             s.m_positionSize = 200;
             // Zero investment turns off the funds check that refuses the same 200 percent in the
             // case above: (20000 - 10) / 10 is 1999.
             s.m_investment = 0;
         },
         10000, 10, 1999, 10},
        {"missing price", [](auto&) {}, 10000, kMissing, 0, 0},
        {"zero price", [](auto&) {}, 10000, 0, 0, 0},
        {"FOREX 50 percent at 100:1 in lots",
         [](auto& s) {
             // Half of 10000 at 100:1 controls 500000 units, exactly 5 lots. The price plays no
             // part here.
             s.SetDefaultsForMarketType(kMarketForexSpot);
             s.m_dataTrading.m_minPriceMovement = 0.0001;
         },
         10000, 1.25, 500000, 0},
        {"FOREX quoted account buys at the price",
         [](auto& s) {
             s.SetDefaultsForMarketType(kMarketForexSpot);
             // An account in the quote currency pays the price for each unit, so 500000 / 1.25 is
             // 400000.
             s.m_dataTrading.m_flags = kDataTradingQuoteCurrencyAccount;
         },
         10000, 1.25, 400000, 0},
        {"FOREX beyond the margin",
         [](auto& s) {
             s.SetDefaultsForMarketType(kMarketForexSpot);
             s.m_flags |= kSizingFixedLots;
             // 11 lots are 1100000 units and need 11000 at 100:1, more than the equity, so nothing
             // is bought.
             s.m_positionSize = 11;
         },
         10000, 1.25, 0, 0},
        {"futures without margins size with 1000",
         [](auto& s) {
             s.SetDefaultsForMarketType(kMarketFutures);
             s.m_commissionMinimum = 5;
         },
         10000, 1500, 4, 20},
        {"futures margin check",
         [](auto& s) {
             s.SetDefaultsForMarketType(kMarketFutures);
             s.m_flags |= kSizingFixedLots;
             s.m_positionSize = 3;
             // Three contracts need 12000 in margin against 10000 in equity. The size is refused
             // outright, not reduced to two.
             s.m_dataTrading.m_marginInitial = 4000;
         },
         10000, 1500, 0, 0},
    };
    for (const Case& c : cases) {
        CUDBTradingStyleData style;
        c.setup(style);
        // No case expects -1, so a refused size must also write its commission of 0.
        double commission = -1;
        EXPECT_NEAR(style.ComputePositionSize(c.equity, c.price, commission), c.quantity, 1e-9) << c.name;
        EXPECT_NEAR(commission, c.commission, 1e-9) << c.name;
    }
}

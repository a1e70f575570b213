/*
 * Defines the database table that stores trading styles and the record class that carries one of
 * its rows. The table class creates the columns of a new table, or adds those an older one lacks
 * according to its stored version; both paths use the same two helpers for the fitness and
 * optimization columns. The record class starts from default values, ties its members to columns
 * in DoFieldExchange and is filled from a style in memory by FromRecord. A new column therefore
 * has to be considered in each of these places, and the field count has to follow.
 */
#include "database/portfolio/tables/UDBTradingStylesTable.h"

#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/numeric/MissingValue.h"

using foundation::DateTime;
using Set = CUDBTradingStylesSet;

CUDBTradingStylesTable::CUDBTradingStylesTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingStyles) {}

void CUDBTradingStylesTable::CreateKeyFields()
{
    // The key is an auto-increment column, so its values come from the database. DoFieldExchange
    // accordingly binds it with the no-store variant, and FromRecord does not set it.
    Guarded([&] { CreateField(Set::kTradingStyleId, kColumnLong, 0, kColumnAutoIncrement); });
}

namespace {

// The columns that the upgrades brought, each list in the order its step adds them.
void addFitnessColumns(CUDBTable& table, bool& ok)
{
    // The call stands to the left of "&& ok" here and in the code below. The other way round, one
    // failure would keep the remaining columns from being tried. ok can turn from true to false
    // but not back.
    ok = table.AddLongField(Set::kFitnessFlags) && ok;
    for (int i = 0; i < Set::kFitnessPairs; ++i) {
        ok = table.AddDoubleField(Set::kFitnessMin[i]) && ok;
        ok = table.AddDoubleField(Set::kFitnessMax[i]) && ok;
    }
}

// Serves both CreateFields and the last upgrade step, so a change here affects new and upgraded
// tables alike. Tables already at version 80 or later would not receive a column added here.
void addOptimizationColumns(CUDBTable& table, bool& ok)
{
    for (const char* column : {Set::kParentFieldId, Set::kBaseTradingStyleId, Set::kOptimizationFlags})
        ok = table.AddLongField(column) && ok;
    for (const char* column : {Set::kLimitOptMin, Set::kLimitOptMax, Set::kStopLossOptMin, Set::kStopLossOptMax,
                               Set::kStopProfitOptMin, Set::kStopProfitOptMax})
        ok = table.AddDoubleField(column) && ok;
    ok = table.AddShortField(Set::kStopLengthOptMin) && ok;
    ok = table.AddShortField(Set::kStopLengthOptMax) && ok;
}

} // namespace

// Lays out the complete table apart from the key, including the columns that Upgrade adds to older
// ones. A failed column does not end the work: the others are still tried, and the table is marked
// as failed at the end.
void CUDBTradingStylesTable::CreateFields()
{
    Guarded([&] {
        // A column that could not be added was reported where it failed; it fails the table.
        bool ok = AddField(StripColumnBrackets(Set::kName), kColumnText, 255, kColumnVariableLength);
        for (const char* column : {Set::kInvestment, Set::kCommissionMinimum, Set::kCommissionPercent,
                                   Set::kDefaultLimit, Set::kDefaultStop, Set::kDefaultStopProfit})
            ok = AddDoubleField(column) && ok;
        ok = AddShortField(Set::kDefaultStopLength) && ok;
        ok = AddDoubleField(Set::kSlippage) && ok;
        ok = AddLongField(Set::kBenchmarkId) && ok;
        ok = AddLongField(Set::kFlags) && ok;
        for (const char* column : {Set::kIntradayEnterStart, Set::kIntradayEnterEnd, Set::kIntradayExitTime})
            ok = AddDateField(column) && ok;
        // These four columns are also added by the upgrade step for versions below 69, so their
        // types must agree in both places.
        ok = AddShortField(Set::kMarketType) && ok;
        ok = AddDoubleField(Set::kPositionSize) && ok;
        ok = AddDoubleField(Set::kLotSize) && ok;
        ok = AddShortField(Set::kMaximumLeverage) && ok;
        addFitnessColumns(*this, ok);
        CreateSingleColumnIndex(Set::kTradingStyleId, true, false);
        addOptimizationColumns(*this, ok);
        if (!ok)
            m_tableState = kFailed;
    });
}

// The steps run in ascending order and each tests the stored version for itself, so an old table
// catches up in one call: version 60 gets the columns of the last two steps, version 34 goes
// through all four, and version 80 is left alone. A further column needs a step with a higher
// number, because tables beyond the existing thresholds skip these.
void CUDBTradingStylesTable::Upgrade(int storedVersion)
{
    bool ok = true;
    if (storedVersion < 35)
        RecreatePrimaryIndex(Set::kTradingStyleId);
    if (storedVersion < 59)
        Guarded([&] { addFitnessColumns(*this, ok); });
    if (storedVersion < 69)
        Guarded([&] {
            ok = AddDoubleField(Set::kDefaultStopProfit) && ok;
            ok = AddShortField(Set::kDefaultStopLength) && ok;
            ok = AddShortField(Set::kMarketType) && ok;
            ok = AddDoubleField(Set::kPositionSize) && ok;
            ok = AddDoubleField(Set::kLotSize) && ok;
            ok = AddShortField(Set::kMaximumLeverage) && ok;
        });
    if (storedVersion < 80)
        Guarded([&] { addOptimizationColumns(*this, ok); });
    // ok is shared by the column steps, so a failure in an early one still counts after later ones
    // have succeeded.
    if (!ok)
        m_tableState = kFailed;
}

CUDBTradingStylesSet::CUDBTradingStylesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingStyles)
{
    SetDefaults();
}

// Holds the same values as CUDBTradingStyleData::Reset, so a fresh row and a fresh style in memory
// agree; change both together. Unlike Reset, it also clears the id and the name.
void CUDBTradingStylesSet::SetDefaults()
{
    m_tradingStyleId = 0;
    m_name.clear();
    m_investment = 10000.0;
    m_commissionMinimum = 10.0;
    m_commissionPercent = 0.0;
    m_defaultLimit = 0.5;
    m_defaultStop = 5.0;
    m_defaultStopProfit = 10.0;
    m_defaultStopLength = 10;
    m_slippage = 0.0;
    m_benchmarkId = 0;
    m_flags = 0x10003;
    m_intradayEnterStart = DateTime(0.0);
    m_intradayEnterEnd = DateTime(0.0);
    m_intradayExitTime = DateTime(0.0);
    m_marketType = kMarketStockEtf;
    m_positionSize = 100.0;
    m_lotSize = 0.0;
    m_maximumLeverage = 100;
    m_fitnessFlags = 1;
    m_fitnessMin.fill(foundation::kMissingValue);
    m_fitnessMax.fill(foundation::kMissingValue);
    m_parentFieldId = 0;
    m_baseTradingStyleId = 0;
    m_optimizationFlags = 170;
    m_limitOptMin = 0.1;
    m_limitOptMax = 1.0;
    m_stopLossOptMin = 1.0;
    m_stopLossOptMax = 25.0;
    m_stopProfitOptMin = 1.0;
    m_stopProfitOptMax = 25.0;
    m_stopLengthOptMin = 1;
    m_stopLengthOptMax = 250;
    // Has to equal the number of columns bound in DoFieldExchange: 31 single ones plus two for
    // each fitness pair, which makes 39 with four pairs.
    m_fields = 39;
}

// One list of calls serves loading and storing, with the direction held in fx, as is usual in
// MFC's record field exchange. A column left out here could exist in the table without its value
// ever reaching the record.
void CUDBTradingStylesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kTradingStyleId, m_tradingStyleId);
    ExchangeText(fx, kName, m_name);
    ExchangeDouble(fx, kInvestment, m_investment);
    ExchangeDouble(fx, kCommissionMinimum, m_commissionMinimum);
    ExchangeDouble(fx, kCommissionPercent, m_commissionPercent);
    ExchangeDouble(fx, kDefaultLimit, m_defaultLimit);
    ExchangeDouble(fx, kDefaultStop, m_defaultStop);
    ExchangeDouble(fx, kDefaultStopProfit, m_defaultStopProfit);
    ExchangeShort(fx, kDefaultStopLength, m_defaultStopLength);
    ExchangeDouble(fx, kSlippage, m_slippage);
    ExchangeLong(fx, kBenchmarkId, m_benchmarkId);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeDateTime(fx, kIntradayEnterStart, m_intradayEnterStart);
    ExchangeDateTime(fx, kIntradayEnterEnd, m_intradayEnterEnd);
    ExchangeDateTime(fx, kIntradayExitTime, m_intradayExitTime);
    ExchangeShort(fx, kMarketType, m_marketType);
    ExchangeDouble(fx, kPositionSize, m_positionSize);
    ExchangeDouble(fx, kLotSize, m_lotSize);
    ExchangeShort(fx, kMaximumLeverage, m_maximumLeverage);
    ExchangeLong(fx, kFitnessFlags, m_fitnessFlags);
    for (int i = 0; i < kFitnessPairs; ++i) {
        ExchangeDouble(fx, kFitnessMin[i], m_fitnessMin[i]);
        ExchangeDouble(fx, kFitnessMax[i], m_fitnessMax[i]);
    }
    ExchangeLong(fx, kParentFieldId, m_parentFieldId);
    ExchangeLong(fx, kBaseTradingStyleId, m_baseTradingStyleId);
    ExchangeLong(fx, kOptimizationFlags, m_optimizationFlags);
    ExchangeDouble(fx, kLimitOptMin, m_limitOptMin);
    ExchangeDouble(fx, kLimitOptMax, m_limitOptMax);
    ExchangeDouble(fx, kStopLossOptMin, m_stopLossOptMin);
    ExchangeDouble(fx, kStopLossOptMax, m_stopLossOptMax);
    ExchangeDouble(fx, kStopProfitOptMin, m_stopProfitOptMin);
    ExchangeDouble(fx, kStopProfitOptMax, m_stopProfitOptMax);
    ExchangeShort(fx, kStopLengthOptMin, m_stopLengthOptMin);
    ExchangeShort(fx, kStopLengthOptMax, m_stopLengthOptMax);
}

// Reads m_flags, so these must be in place before the call. Only the limit range follows the unit
// of the offsets, 1 to 5 in points and 0.1 to 1.0 in percent; the stop ranges are the same for
// both. It also cuts the row's ties to a parent field and a base style.
void CUDBTradingStylesSet::SetDefaultOptimizationRanges()
{
    m_parentFieldId = 0;
    m_baseTradingStyleId = 0;
    m_optimizationFlags = 170;
    const bool points = (m_flags & kOffsetsInPoints) != 0;
    m_limitOptMin = points ? 1.0 : 0.1;
    m_limitOptMax = points ? 5.0 : 1.0;
    m_stopLossOptMin = 1.0;
    m_stopLossOptMax = 25.0;
    m_stopProfitOptMin = 1.0;
    m_stopProfitOptMax = 25.0;
    m_stopLengthOptMin = 1;
    m_stopLengthOptMax = 250;
}

// Fills the row from a style in memory, the reverse of FromRecordSet. The id is not taken over, so
// this does not decide which row gets written, and the style's field and fitness lists are left
// out because this table has no columns for them.
void CUDBTradingStylesSet::FromRecord(const CUDBTradingStyleData& style)
{
    m_name = style.m_name;
    m_investment = style.m_investment;
    m_commissionMinimum = style.m_commissionMinimum;
    m_commissionPercent = style.m_commissionPercent;
    m_defaultLimit = style.m_limit;
    m_defaultStop = style.m_stop;
    m_defaultStopProfit = style.m_stopProfit;
    m_defaultStopLength = style.m_stopLength;
    m_slippage = style.m_slippage;
    m_benchmarkId = style.m_benchmarkId;
    m_flags = style.m_flags;
    m_intradayEnterStart = style.m_enterStart;
    m_intradayEnterEnd = style.m_enterEnd;
    m_intradayExitTime = style.m_exitTime;
    // Takes the stored type, not the resolved one: ResolveMarketType falls back to the stock type
    // when market data is incomplete, and that must not replace the saved choice.
    m_marketType = style.m_storedMarketType;
    m_positionSize = style.m_positionSize;
    m_lotSize = style.m_lotSize;
    m_maximumLeverage = style.m_maximumLeverage;
    m_fitnessFlags = style.m_fitnessFlags;
    m_fitnessMin = style.m_fitnessMin;
    m_fitnessMax = style.m_fitnessMax;
    m_parentFieldId = style.m_parentFieldId;
    m_baseTradingStyleId = style.m_baseTradingStyleId;
    m_optimizationFlags = style.m_optimizationFlags;
    m_limitOptMin = style.m_limitOptMin;
    m_limitOptMax = style.m_limitOptMax;
    m_stopLossOptMin = style.m_stopLossOptMin;
    m_stopLossOptMax = style.m_stopLossOptMax;
    m_stopProfitOptMin = style.m_stopProfitOptMin;
    m_stopProfitOptMax = style.m_stopProfitOptMax;
    m_stopLengthOptMin = style.m_stopLengthOptMin;
    m_stopLengthOptMax = style.m_stopLengthOptMax;
}

#include "database/portfolio/tables/UDBTradingStylesTable.h"

#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "foundation/numeric/MissingValue.h"

using foundation::DateTime;
using Set = CUDBTradingStylesSet;

CUDBTradingStylesTable::CUDBTradingStylesTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingStyles) {}

void CUDBTradingStylesTable::CreateKeyFields()
{
    Guarded([&] { CreateField(Set::kTradingStyleId, kColumnLong, 0, kColumnAutoIncrement); });
}

namespace {

// The columns that the upgrades brought, each list in the order its step adds them.
void addFitnessColumns(CUDBTable& table, bool& ok)
{
    ok = table.AddLongField(Set::kFitnessFlags) && ok;
    for (int i = 0; i < Set::kFitnessPairs; ++i) {
        ok = table.AddDoubleField(Set::kFitnessMin[i]) && ok;
        ok = table.AddDoubleField(Set::kFitnessMax[i]) && ok;
    }
}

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
        ok = AddShortField(Set::kMarketType) && ok;
        ok = AddDoubleField(Set::kPositionSize) && ok;
        ok = AddDoubleField(Set::kLotSize) && ok;
        ok = AddShortField(Set::kMaximumLeverage) && ok;
        addFitnessColumns(*this, ok);
        CreateSingleColumnIndex(Set::kTradingStyleId, true, false);
        addOptimizationColumns(*this, ok);
        if (!ok)
            m_nState = kFailed;
    });
}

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
    if (!ok)
        m_nState = kFailed;
}

CUDBTradingStylesSet::CUDBTradingStylesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingStyles)
{
    SetDefaults();
}

void CUDBTradingStylesSet::SetDefaults()
{
    m_lTradingStyleId = 0;
    m_strName.clear();
    m_dInvestment = 10000.0;
    m_dCommissionMinimum = 10.0;
    m_dCommissionPercent = 0.0;
    m_dDefaultLimit = 0.5;
    m_dDefaultStop = 5.0;
    m_dDefaultStopProfit = 10.0;
    m_nDefaultStopLength = 10;
    m_dSlippage = 0.0;
    m_lBenchmarkId = 0;
    m_lFlags = 0x10003;
    m_intradayEnterStart = DateTime(0.0);
    m_intradayEnterEnd = DateTime(0.0);
    m_intradayExitTime = DateTime(0.0);
    m_nMarketType = kMarketStockEtf;
    m_dPositionSize = 100.0;
    m_dLotSize = 0.0;
    m_nMaximumLeverage = 100;
    m_lFitnessFlags = 1;
    m_dFitnessMin.fill(foundation::kMissingValue);
    m_dFitnessMax.fill(foundation::kMissingValue);
    m_lParentFieldId = 0;
    m_lBaseTradingStyleId = 0;
    m_lOptimizationFlags = 170;
    m_dLimitOptMin = 0.1;
    m_dLimitOptMax = 1.0;
    m_dStopLossOptMin = 1.0;
    m_dStopLossOptMax = 25.0;
    m_dStopProfitOptMin = 1.0;
    m_dStopProfitOptMax = 25.0;
    m_nStopLengthOptMin = 1;
    m_nStopLengthOptMax = 250;
    m_nFields = 39;
}

void CUDBTradingStylesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kTradingStyleId, m_lTradingStyleId);
    ExchangeText(fx, kName, m_strName);
    ExchangeDouble(fx, kInvestment, m_dInvestment);
    ExchangeDouble(fx, kCommissionMinimum, m_dCommissionMinimum);
    ExchangeDouble(fx, kCommissionPercent, m_dCommissionPercent);
    ExchangeDouble(fx, kDefaultLimit, m_dDefaultLimit);
    ExchangeDouble(fx, kDefaultStop, m_dDefaultStop);
    ExchangeDouble(fx, kDefaultStopProfit, m_dDefaultStopProfit);
    ExchangeShort(fx, kDefaultStopLength, m_nDefaultStopLength);
    ExchangeDouble(fx, kSlippage, m_dSlippage);
    ExchangeLong(fx, kBenchmarkId, m_lBenchmarkId);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeDateTime(fx, kIntradayEnterStart, m_intradayEnterStart);
    ExchangeDateTime(fx, kIntradayEnterEnd, m_intradayEnterEnd);
    ExchangeDateTime(fx, kIntradayExitTime, m_intradayExitTime);
    ExchangeShort(fx, kMarketType, m_nMarketType);
    ExchangeDouble(fx, kPositionSize, m_dPositionSize);
    ExchangeDouble(fx, kLotSize, m_dLotSize);
    ExchangeShort(fx, kMaximumLeverage, m_nMaximumLeverage);
    ExchangeLong(fx, kFitnessFlags, m_lFitnessFlags);
    for (int i = 0; i < kFitnessPairs; ++i) {
        ExchangeDouble(fx, kFitnessMin[i], m_dFitnessMin[i]);
        ExchangeDouble(fx, kFitnessMax[i], m_dFitnessMax[i]);
    }
    ExchangeLong(fx, kParentFieldId, m_lParentFieldId);
    ExchangeLong(fx, kBaseTradingStyleId, m_lBaseTradingStyleId);
    ExchangeLong(fx, kOptimizationFlags, m_lOptimizationFlags);
    ExchangeDouble(fx, kLimitOptMin, m_dLimitOptMin);
    ExchangeDouble(fx, kLimitOptMax, m_dLimitOptMax);
    ExchangeDouble(fx, kStopLossOptMin, m_dStopLossOptMin);
    ExchangeDouble(fx, kStopLossOptMax, m_dStopLossOptMax);
    ExchangeDouble(fx, kStopProfitOptMin, m_dStopProfitOptMin);
    ExchangeDouble(fx, kStopProfitOptMax, m_dStopProfitOptMax);
    ExchangeShort(fx, kStopLengthOptMin, m_nStopLengthOptMin);
    ExchangeShort(fx, kStopLengthOptMax, m_nStopLengthOptMax);
}

void CUDBTradingStylesSet::SetDefaultOptimizationRanges()
{
    m_lParentFieldId = 0;
    m_lBaseTradingStyleId = 0;
    m_lOptimizationFlags = 170;
    const bool points = (m_lFlags & kOffsetsInPoints) != 0;
    m_dLimitOptMin = points ? 1.0 : 0.1;
    m_dLimitOptMax = points ? 5.0 : 1.0;
    m_dStopLossOptMin = 1.0;
    m_dStopLossOptMax = 25.0;
    m_dStopProfitOptMin = 1.0;
    m_dStopProfitOptMax = 25.0;
    m_nStopLengthOptMin = 1;
    m_nStopLengthOptMax = 250;
}

void CUDBTradingStylesSet::FromRecord(const CUDBTradingStyleData& style)
{
    m_strName = style.m_strName;
    m_dInvestment = style.m_dInvestment;
    m_dCommissionMinimum = style.m_dCommissionMinimum;
    m_dCommissionPercent = style.m_dCommissionPercent;
    m_dDefaultLimit = style.m_dLimit;
    m_dDefaultStop = style.m_dStop;
    m_dDefaultStopProfit = style.m_dStopProfit;
    m_nDefaultStopLength = style.m_nStopLength;
    m_dSlippage = style.m_dSlippage;
    m_lBenchmarkId = style.m_lBenchmarkId;
    m_lFlags = style.m_lFlags;
    m_intradayEnterStart = style.m_enterStart;
    m_intradayEnterEnd = style.m_enterEnd;
    m_intradayExitTime = style.m_exitTime;
    m_nMarketType = style.m_nStoredMarketType;
    m_dPositionSize = style.m_dPositionSize;
    m_dLotSize = style.m_dLotSize;
    m_nMaximumLeverage = style.m_nMaximumLeverage;
    m_lFitnessFlags = style.m_lFitnessFlags;
    m_dFitnessMin = style.m_dFitnessMin;
    m_dFitnessMax = style.m_dFitnessMax;
    m_lParentFieldId = style.m_lParentFieldId;
    m_lBaseTradingStyleId = style.m_lBaseTradingStyleId;
    m_lOptimizationFlags = style.m_lOptimizationFlags;
    m_dLimitOptMin = style.m_dLimitOptMin;
    m_dLimitOptMax = style.m_dLimitOptMax;
    m_dStopLossOptMin = style.m_dStopLossOptMin;
    m_dStopLossOptMax = style.m_dStopLossOptMax;
    m_dStopProfitOptMin = style.m_dStopProfitOptMin;
    m_dStopProfitOptMax = style.m_dStopProfitOptMax;
    m_nStopLengthOptMin = style.m_nStopLengthOptMin;
    m_nStopLengthOptMax = style.m_nStopLengthOptMax;
}

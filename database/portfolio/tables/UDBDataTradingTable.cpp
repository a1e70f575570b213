#include "database/portfolio/tables/UDBDataTradingTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "foundation/numeric/MissingValue.h"

using S = CUDBDataTradingSet;

CUDBDataTradingTable::CUDBDataTradingTable(CKDBDatabase* database) : CUDBTable(database, tables::kDataTrading) {}

void CUDBDataTradingTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddLongField(S::kFieldId);
        AddShortField(S::kMarketType);
        AddLongField(S::kFlags);
        AddDoubleField(S::kMinPriceMovement);
        AddDoubleField(S::kMinPriceEquivalent);
        AddDoubleField(S::kBidAskSpread);
        AddDoubleField(S::kMarginInitial);
        AddDoubleField(S::kMarginMaint);
    });
}

CUDBDataTradingSet::CUDBDataTradingSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kDataTrading)
{
    SetDefaults();
}

void CUDBDataTradingSet::SetDefaults()
{
    m_dataId = 0;
    m_fieldId = 0;
    m_marketType = 0;
    m_flags = 0;
    m_minPriceMovement = foundation::kMissingValue;
    m_minPriceEquivalent = foundation::kMissingValue;
    m_bidAskSpread = foundation::kMissingValue;
    m_marginInitial = foundation::kMissingValue;
    m_marginMaint = foundation::kMissingValue;
    m_fields = 9;
}

void CUDBDataTradingSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeShort(fx, kMarketType, m_marketType);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeDouble(fx, kMinPriceMovement, m_minPriceMovement);
    ExchangeDouble(fx, kMinPriceEquivalent, m_minPriceEquivalent);
    ExchangeDouble(fx, kBidAskSpread, m_bidAskSpread);
    ExchangeDouble(fx, kMarginInitial, m_marginInitial);
    ExchangeDouble(fx, kMarginMaint, m_marginMaint);
}

void CUDBDataTradingSet::StoreData(const CUDBDataTradingData& data)
{
    m_marketType = data.m_marketType == kMarketUnknown ? static_cast<short>(kMarketStockEtf) : data.m_marketType;
    m_flags = data.m_flags;
    m_minPriceMovement = data.m_minPriceMovement;
    m_minPriceEquivalent = data.m_minPriceEquivalent;
    m_bidAskSpread = data.m_bidAskSpread;
    m_marginInitial = data.m_marginInitial;
    m_marginMaint = data.m_marginMaint;
}

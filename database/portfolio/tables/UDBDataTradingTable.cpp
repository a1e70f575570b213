#include "database/portfolio/tables/UDBDataTradingTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTradingData.h"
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
    m_lDataId = 0;
    m_lFieldId = 0;
    m_nMarketType = 0;
    m_lFlags = 0;
    m_dMinPriceMovement = foundation::kMissingValue;
    m_dMinPriceEquivalent = foundation::kMissingValue;
    m_dBidAskSpread = foundation::kMissingValue;
    m_dMarginInitial = foundation::kMissingValue;
    m_dMarginMaint = foundation::kMissingValue;
    m_nFields = 9;
}

void CUDBDataTradingSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_lDataId);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeShort(fx, kMarketType, m_nMarketType);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeDouble(fx, kMinPriceMovement, m_dMinPriceMovement);
    ExchangeDouble(fx, kMinPriceEquivalent, m_dMinPriceEquivalent);
    ExchangeDouble(fx, kBidAskSpread, m_dBidAskSpread);
    ExchangeDouble(fx, kMarginInitial, m_dMarginInitial);
    ExchangeDouble(fx, kMarginMaint, m_dMarginMaint);
}

void CUDBDataTradingSet::StoreData(const CUDBDataTradingData& data)
{
    m_nMarketType = data.m_nMarketType == kMarketUnknown ? static_cast<short>(kMarketStockEtf) : data.m_nMarketType;
    m_lFlags = data.m_lFlags;
    m_dMinPriceMovement = data.m_dMinPriceMovement;
    m_dMinPriceEquivalent = data.m_dMinPriceEquivalent;
    m_dBidAskSpread = data.m_dBidAskSpread;
    m_dMarginInitial = data.m_dMarginInitial;
    m_dMarginMaint = data.m_dMarginMaint;
}

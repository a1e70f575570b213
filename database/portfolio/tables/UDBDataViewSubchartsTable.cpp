#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"

#include "database/common/TableNames.h"

using S = CUDBDataViewSubchartsSet;

CUDBDataViewSubchartsTable::CUDBDataViewSubchartsTable(CKDBDatabase* database)
    : CUDBTable(database, tables::kDataViewSubcharts)
{
}

void CUDBDataViewSubchartsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataViewId);
        AddShortField(S::kOrder);
        AddShortField(S::kHeight);
        AddLongField(S::kFlags);
        CreateTwoColumnIndex(S::kDataViewId, S::kOrder, true);
    });
}

void CUDBDataViewSubchartsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(S::kDataViewId, S::kOrder, true); });
}

CUDBDataViewSubchartsSet::CUDBDataViewSubchartsSet(CKDBDatabase* database)
    : CUDBRecordSet(database, tables::kDataViewSubcharts)
{
    SetDefaults();
}

void CUDBDataViewSubchartsSet::SetDefaults()
{
    m_dataViewId = 0;
    m_order = 0;
    m_height = 0;
    m_flags = 0;
    m_fields = 4;
}

void CUDBDataViewSubchartsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataViewId, m_dataViewId);
    ExchangeShort(fx, kOrder, m_order);
    ExchangeShort(fx, kHeight, m_height);
    ExchangeLong(fx, kFlags, m_flags);
}

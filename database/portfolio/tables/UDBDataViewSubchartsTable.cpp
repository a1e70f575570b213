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
    m_lDataViewId = 0;
    m_nOrder = 0;
    m_nHeight = 0;
    m_lFlags = 0;
    m_nFields = 4;
}

void CUDBDataViewSubchartsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataViewId, m_lDataViewId);
    ExchangeShort(fx, kOrder, m_nOrder);
    ExchangeShort(fx, kHeight, m_nHeight);
    ExchangeLong(fx, kFlags, m_lFlags);
}

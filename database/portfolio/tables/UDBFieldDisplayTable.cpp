#include "database/portfolio/tables/UDBFieldDisplayTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using T = CUDBFieldDisplayTable;

CUDBFieldDisplayTable::CUDBFieldDisplayTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldDisplay) {}

void CUDBFieldDisplayTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kGroupID);
        AddShortField(kOrder);
        AddLongField(kFieldID);
        AddShortField(kWidth);
        CreateTwoColumnIndex(kGroupID, kOrder, false);
    });
}

CUDBFieldDisplaySet::CUDBFieldDisplaySet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldDisplay)
{
    SetDefaults();
}

void CUDBFieldDisplaySet::SetDefaults()
{
    m_lGroupID = 0;
    m_nOrder = 0;
    m_lFieldID = 0;
    m_nWidth = -1;
    m_nFields = 4;
}

void CUDBFieldDisplaySet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kGroupID, m_lGroupID);
    ExchangeShort(fx, T::kOrder, m_nOrder);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kWidth, m_nWidth);
}

#include "database/portfolio/tables/UDBDataViewFieldsTable.h"

#include "database/common/TableNames.h"

using S = CUDBDataViewFieldsSet;

CUDBDataViewFieldsTable::CUDBDataViewFieldsTable(CKDBDatabase* database) : CUDBTable(database, tables::kDataViewFields)
{
}

void CUDBDataViewFieldsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataViewId);
        AddShortField(S::kOrder);
        AddLongField(S::kFieldId);
        AddLongField(S::kFlags);
        AddShortField(S::kIndexOffset);
        AddShortField(S::kChangeOffset);
        AddShortField(S::kSmoothingSize);
        AddLongField(S::kChartColor);
        AddLongField(S::kChartColor2);
        AddShortField(S::kSheetColumnWidth);
        CreateTwoColumnIndex(S::kDataViewId, S::kOrder, true);
    });
}

void CUDBDataViewFieldsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(S::kDataViewId, S::kOrder, true); });
}

CUDBDataViewFieldsSet::CUDBDataViewFieldsSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kDataViewFields)
{
    SetDefaults();
}

void CUDBDataViewFieldsSet::SetDefaults()
{
    m_lDataViewId = 0;
    m_nOrder = 0;
    m_lFieldId = 0;
    m_lFlags = 0;
    m_nIndexOffset = 0;
    m_nChangeOffset = 0;
    m_nSmoothingSize = 0;
    m_lChartColor = 0;
    m_lChartColor2 = 0;
    m_nSheetColumnWidth = -1;
    m_nFields = 10;
}

void CUDBDataViewFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataViewId, m_lDataViewId);
    ExchangeShort(fx, kOrder, m_nOrder);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeShort(fx, kIndexOffset, m_nIndexOffset);
    ExchangeShort(fx, kChangeOffset, m_nChangeOffset);
    ExchangeShort(fx, kSmoothingSize, m_nSmoothingSize);
    ExchangeLong(fx, kChartColor, m_lChartColor);
    ExchangeLong(fx, kChartColor2, m_lChartColor2);
    ExchangeShort(fx, kSheetColumnWidth, m_nSheetColumnWidth);
}

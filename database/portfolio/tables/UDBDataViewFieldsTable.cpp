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
    m_dataViewId = 0;
    m_order = 0;
    m_fieldId = 0;
    m_flags = 0;
    m_indexOffset = 0;
    m_changeOffset = 0;
    m_smoothingSize = 0;
    m_chartColor = 0;
    m_chartColor2 = 0;
    m_sheetColumnWidth = -1;
    m_fields = 10;
}

void CUDBDataViewFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataViewId, m_dataViewId);
    ExchangeShort(fx, kOrder, m_order);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeShort(fx, kIndexOffset, m_indexOffset);
    ExchangeShort(fx, kChangeOffset, m_changeOffset);
    ExchangeShort(fx, kSmoothingSize, m_smoothingSize);
    ExchangeLong(fx, kChartColor, m_chartColor);
    ExchangeLong(fx, kChartColor2, m_chartColor2);
    ExchangeShort(fx, kSheetColumnWidth, m_sheetColumnWidth);
}

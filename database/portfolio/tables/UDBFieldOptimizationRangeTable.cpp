#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using foundation::DateTime;

CUDBFieldOptimizationRangeTable::CUDBFieldOptimizationRangeTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldOptimizationRange)
{
}

void CUDBFieldOptimizationRangeTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddShortField(kSubset);
        AddDateField(kStartDate);
        AddDateField(kEndDate);
        CreateTwoColumnIndex(kFieldID, kSubset, true);
    });
}

CUDBFieldOptimizationRangeSet::CUDBFieldOptimizationRangeSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldOptimizationRange)
{
    SetDefaults();
}

void CUDBFieldOptimizationRangeSet::SetDefaults()
{
    m_lFieldID = 0;
    m_nSubset = 0;
    m_dtStart = DateTime(0.0);
    m_dtEnd = DateTime(0.0);
    m_nFields = 4;
}

void CUDBFieldOptimizationRangeSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldOptimizationRangeTable;
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeShort(fx, T::kSubset, m_nSubset);
    ExchangeDateTime(fx, T::kStartDate, m_dtStart);
    ExchangeDateTime(fx, T::kEndDate, m_dtEnd);
}

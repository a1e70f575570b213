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
    m_fieldID = 0;
    m_subset = 0;
    m_start = DateTime(0.0);
    m_end = DateTime(0.0);
    m_fields = 4;
}

void CUDBFieldOptimizationRangeSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldOptimizationRangeTable;
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kSubset, m_subset);
    ExchangeDateTime(fx, T::kStartDate, m_start);
    ExchangeDateTime(fx, T::kEndDate, m_end);
}

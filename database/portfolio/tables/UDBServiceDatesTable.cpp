/*
 * Defines the table that holds one date per series or group and service type, and the record set
 * that moves its rows to and from members.
 */
#include "database/portfolio/tables/UDBServiceDatesTable.h"

#include "database/common/TableNames.h"

using S = CUDBServiceDatesSet;

CUDBServiceDatesTable::CUDBServiceDatesTable(CKDBDatabase* database) : CUDBTable(database, tables::kServiceDates) {}

void CUDBServiceDatesTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddLongField(S::kGroupId);
        AddShortField(S::kType);
        AddDateField(S::kDateTime);
        // Comes after the fields because the index names three of them.
        CreateThreeColumnIndex(S::kDataId, S::kGroupId, S::kType, true);
    });
}

void CUDBServiceDatesTable::Upgrade(int storedVersion)
{
    // A table stored at version 34 gets the index here; from 35 on nothing is done. Columns are
    // left alone.
    if (storedVersion < 35)
        Guarded([&] { CreateThreeColumnIndex(S::kDataId, S::kGroupId, S::kType, true); });
}

CUDBServiceDatesSet::CUDBServiceDatesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kServiceDates)
{
    SetDefaults();
}

void CUDBServiceDatesSet::SetDefaults()
{
    m_dataId = 0;
    m_groupId = 0;
    m_type = 0;
    m_dateTime = foundation::DateTime(0.0);
    // Must equal the number of Exchange calls in DoFieldExchange; a new column needs a change in
    // both.
    m_fields = 4;
}

void CUDBServiceDatesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeShort(fx, kType, m_type);
    ExchangeDateTime(fx, kDateTime, m_dateTime);
}

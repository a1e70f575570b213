/*
 * Defines the table of a group's display columns and exchanges its rows with a record set.
 */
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
    // The members have no initialisers in the class, so this call gives them their first values.
    // Within a constructor it runs this class's SetDefaults, even for a derived object.
    SetDefaults();
}

void CUDBFieldDisplaySet::SetDefaults()
{
    m_groupID = 0;
    m_order = 0;
    m_fieldID = 0;
    m_width = -1;
    // Has to match the four exchanges in DoFieldExchange.
    m_fields = 4;
}

void CUDBFieldDisplaySet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kGroupID, m_groupID);
    ExchangeShort(fx, T::kOrder, m_order);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeShort(fx, T::kWidth, m_width);
}

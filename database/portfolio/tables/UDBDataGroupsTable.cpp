#include "database/portfolio/tables/UDBDataGroupsTable.h"

#include "database/common/TableNames.h"

using S = CUDBDataGroupsSet;

CUDBDataGroupsTable::CUDBDataGroupsTable(CKDBDatabase* database) : CUDBTable(database, tables::kDataGroups) {}

void CUDBDataGroupsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddLongField(S::kGroupId);
        AddShortField(S::kLastSortOrder);
        CreateTwoColumnIndex(S::kDataId, S::kGroupId, true);
    });
}

void CUDBDataGroupsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 30)
        Guarded([&] { AddShortField(S::kLastSortOrder); });
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(S::kDataId, S::kGroupId, true); });
}

CUDBDataGroupsSet::CUDBDataGroupsSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kDataGroups)
{
    SetDefaults();
}

void CUDBDataGroupsSet::SetDefaults()
{
    m_dataId = 0;
    m_groupId = 0;
    m_lastSortOrder = 0;
    m_fields = 3;
}

void CUDBDataGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeShort(fx, kLastSortOrder, m_lastSortOrder);
}

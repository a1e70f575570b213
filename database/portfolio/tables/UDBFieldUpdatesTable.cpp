#include "database/portfolio/tables/UDBFieldUpdatesTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using T = CUDBFieldUpdatesTable;

CUDBFieldUpdatesTable::CUDBFieldUpdatesTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldUpdates) {}

void CUDBFieldUpdatesTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kIndex, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBFieldUpdatesTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddLongField(kAction);
        AddLongField(kPriorityUpdate);
        CreateSingleColumnIndex(kIndex, true, false);
    });
}

CUDBFieldUpdatesSet::CUDBFieldUpdatesSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldUpdates)
{
    SetDefaults();
}

void CUDBFieldUpdatesSet::SetDefaults()
{
    m_fieldID = 0;
    m_action = 0;
    m_priorityUpdate = 0;
    m_fields = 4;
}

void CUDBFieldUpdatesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, T::kIndex, m_index);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeLong(fx, T::kAction, m_action);
    auto bits = static_cast<std::int32_t>(m_priorityUpdate);
    ExchangeLong(fx, T::kPriorityUpdate, bits);
    m_priorityUpdate = static_cast<std::uint32_t>(bits);
}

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
    m_lFieldID = 0;
    m_lAction = 0;
    m_nPriorityUpdate = 0;
    m_nFields = 4;
}

void CUDBFieldUpdatesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, T::kIndex, m_lIndex);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeLong(fx, T::kAction, m_lAction);
    auto bits = static_cast<std::int32_t>(m_nPriorityUpdate);
    ExchangeLong(fx, T::kPriorityUpdate, bits);
    m_nPriorityUpdate = static_cast<std::uint32_t>(bits);
}

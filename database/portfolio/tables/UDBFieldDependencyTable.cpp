#include "database/portfolio/tables/UDBFieldDependencyTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using T = CUDBFieldDependencyTable;

CUDBFieldDependencyTable::CUDBFieldDependencyTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldDependency)
{
}

void CUDBFieldDependencyTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddLongField(kRequiredID);
        AddShortField(kType);
        AddShortField(kReference);
        AddLongField(kRequiredDataID);
        CreateTwoColumnIndex(kRequiredID, kType, false);
        CreateSingleColumnIndex(kRequiredDataID, false, true);
        CreateSingleColumnIndex(kFieldID, false, false);
    });
}

void CUDBFieldDependencyTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(kRequiredID, kType, false); });
    if (storedVersion < 47)
        Guarded([&] {
            AddLongField(kRequiredDataID);
            CreateSingleColumnIndex(kRequiredDataID, false, true);
        });
    if (storedVersion < 48)
        Guarded([&] { CreateSingleColumnIndex(kFieldID, false, false); });
}

CUDBFieldDependencySet::CUDBFieldDependencySet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldDependency)
{
    SetDefaults();
}

void CUDBFieldDependencySet::SetDefaults()
{
    m_lFieldID = 0;
    m_lRequiredID = 0;
    m_lRequiredDataID = 0;
    m_nType = 0;
    m_nReference = 0;
    m_nFields = 5;
}

void CUDBFieldDependencySet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeLong(fx, T::kRequiredID, m_lRequiredID);
    ExchangeLong(fx, T::kRequiredDataID, m_lRequiredDataID);
    ExchangeShort(fx, T::kType, m_nType);
    ExchangeShort(fx, T::kReference, m_nReference);
}

void CUDBFieldDependencySet::AddDependency(long fieldId, long requiredId, short type, short reference,
                                           long requiredDataId)
{
    AddNew();
    m_lFieldID = static_cast<std::int32_t>(fieldId);
    m_lRequiredID = static_cast<std::int32_t>(requiredId);
    m_nType = type;
    m_nReference = reference;
    m_lRequiredDataID = static_cast<std::int32_t>(requiredDataId);
    Update();
}

/*
 * Stores which fields and data series a field requires, and gives writers a single call for
 * appending such a row. CreateFields defines the columns and three indexes, which Upgrade adds
 * step by step to older tables. AddDependency fills the members that DoFieldExchange binds to the
 * columns.
 */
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
    // The column comes before its index, which could not be built without it. A table of version
    // 40 takes this step and the next, but not the first.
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
    m_fieldID = 0;
    m_requiredID = 0;
    m_requiredDataID = 0;
    m_type = 0;
    m_reference = 0;
    m_fields = 5;
}

void CUDBFieldDependencySet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeLong(fx, T::kRequiredID, m_requiredID);
    // Columns are bound by name, so this order may differ from the one in CreateFields, where
    // [Required Data ID] comes last.
    ExchangeLong(fx, T::kRequiredDataID, m_requiredDataID);
    ExchangeShort(fx, T::kType, m_type);
    ExchangeShort(fx, T::kReference, m_reference);
}

void CUDBFieldDependencySet::AddDependency(long fieldId, long requiredId, short type, short reference,
                                           long requiredDataId)
{
    // Update writes the row that AddNew began, so the values are set between the two. All five
    // members are assigned, leaving nothing over from an earlier row. No search for an equal row
    // is made, so repeated calls append repeated rows.
    AddNew();
    m_fieldID = static_cast<std::int32_t>(fieldId);
    m_requiredID = static_cast<std::int32_t>(requiredId);
    m_type = type;
    m_reference = reference;
    m_requiredDataID = static_cast<std::int32_t>(requiredDataId);
    Update();
}

/*
 * Maintains the table that links an analysis field to the fields it compares, and exchanges its
 * rows with a record set. CreateFields holds the full layout; Upgrade adds [Flags] and the index
 * to tables stored before versions 20 and 35.
 */
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using T = CUDBFieldCorrelationFieldsTable;

CUDBFieldCorrelationFieldsTable::CUDBFieldCorrelationFieldsTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldCorrelationFields)
{
}

void CUDBFieldCorrelationFieldsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kDefFieldID);
        AddLongField(kCorrFieldID);
        AddShortField(kFlags);
        CreateTwoColumnIndex(kDefFieldID, kCorrFieldID, false);
    });
}

void CUDBFieldCorrelationFieldsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 20)
        Guarded([&] { AddShortField(kFlags); });
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(kDefFieldID, kCorrFieldID, false); });
}

CUDBFieldCorrelationFieldsSet::CUDBFieldCorrelationFieldsSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldCorrelationFields)
{
    SetDefaults();
}

void CUDBFieldCorrelationFieldsSet::SetDefaults()
{
    m_defFieldID = 0;
    m_corrFieldID = 0;
    m_flags = 2;
    m_fields = 3;
}

void CUDBFieldCorrelationFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kDefFieldID, m_defFieldID);
    ExchangeLong(fx, T::kCorrFieldID, m_corrFieldID);
    // The short exchange works on a signed variable, so the unsigned member passes through a
    // local. The member's value goes in first for storing, and the copy back afterwards picks up a
    // loaded value.
    auto flags = static_cast<short>(m_flags);
    ExchangeShort(fx, T::kFlags, flags);
    m_flags = static_cast<unsigned short>(flags);
}

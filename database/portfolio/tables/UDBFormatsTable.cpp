/*
 * Defines the columns of the formats table and exchanges its rows with the members of the record
 * set. Tables stored before version 35 get their primary index rebuilt.
 */
#include "database/portfolio/tables/UDBFormatsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

CUDBFormatsTable::CUDBFormatsTable(CUDBDatabase* database) : CUDBTable(database, tables::kFormats) {}

void CUDBFormatsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kFormatID, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBFormatsTable::CreateFields()
{
    Guarded([&] {
        AddField(StripColumnBrackets(kName), kColumnText, 255, kColumnVariableLength);
        AddLongField(kFlags);
        CreateSingleColumnIndex(kFormatID, true, false);
    });
}

void CUDBFormatsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        RecreatePrimaryIndex(kFormatID);
}

CUDBFormatsSet::CUDBFormatsSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFormats)
{
    SetDefaults();
}

CUDBFormatsSet::~CUDBFormatsSet() = default;

void CUDBFormatsSet::SetDefaults()
{
    m_name.clear();
    // 3380 ends in the four bits 0100, so a new format starts with 4 decimals.
    m_flags = kPriceFlags;
    // Must equal the number of exchanges in DoFieldExchange, here the ID, the name and the flags.
    m_fields = 3;
}

void CUDBFormatsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, CUDBFormatsTable::kFormatID, m_formatID);
    ExchangeText(fx, CUDBFormatsTable::kName, m_name);
    ExchangeLong(fx, CUDBFormatsTable::kFlags, m_flags);
}

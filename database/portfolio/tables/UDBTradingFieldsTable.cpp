/*
 * Defines the table of the price fields of trading styles and the record set for its rows. A row
 * is found by style, list and position, and carries a field's id, name and offset. StoreData fills
 * only the carried part, so a caller that adds a row sets the three key members itself.
 */
#include "database/portfolio/tables/UDBTradingFieldsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/values/UDBTradingFieldData.h"

CUDBTradingFieldsTable::CUDBTradingFieldsTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingFields) {}

void CUDBTradingFieldsTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        // A failed column does not stop the creation: the remaining columns and the index are
        // still tried, and a later success does not take the failed state back.
        if (!added)
            m_tableState = kFailed;
    };
    using Set = CUDBTradingFieldsSet;
    Guarded([&] {
        Require(AddLongField(Set::kTradingStyleId));
        Require(AddShortField(Set::kType));
        Require(AddShortField(Set::kOrder));
        Require(AddLongField(Set::kFieldId));
        Require(AddField(StripColumnBrackets(Set::kFieldName), kColumnText, 255, kColumnVariableLength));
        Require(AddShortField(Set::kOffset));
        // Position counts within one list of one style, so style 5 can have a position 0 in list 1
        // and another in list 2.
        CreateThreeColumnIndex(Set::kTradingStyleId, Set::kType, Set::kOrder, true);
    });
}

void CUDBTradingFieldsTable::Upgrade(int storedVersion)
{
    using Set = CUDBTradingFieldsSet;
    if (storedVersion < 35)
        Guarded([&] { CreateThreeColumnIndex(Set::kTradingStyleId, Set::kType, Set::kOrder, true); });
}

CUDBTradingFieldsSet::CUDBTradingFieldsSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingFields)
{
    SetDefaults();
}

void CUDBTradingFieldsSet::SetDefaults()
{
    // These members have no initial values in the class, so the constructor's call of SetDefaults
    // is what first gives them defined ones.
    m_tradingStyleId = 0;
    m_type = 0;
    m_order = 0;
    m_fieldId = 0;
    m_fieldName.clear();
    m_offset = 0;
    // One for each Exchange call in DoFieldExchange.
    m_fields = 6;
}

void CUDBTradingFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kTradingStyleId, m_tradingStyleId);
    ExchangeShort(fx, kType, m_type);
    ExchangeShort(fx, kOrder, m_order);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeText(fx, kFieldName, m_fieldName);
    ExchangeShort(fx, kOffset, m_offset);
}

void CUDBTradingFieldsSet::StoreData(const CUDBTradingFieldData& entry)
{
    // Changes members only; the row is stored by the caller's Update.
    m_fieldId = entry.m_fieldId;
    m_fieldName = entry.m_fieldName;
    m_offset = entry.m_offset;
}

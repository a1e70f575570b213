#include "database/portfolio/tables/UDBTradingFieldsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBTradingFieldData.h"

CUDBTradingFieldsTable::CUDBTradingFieldsTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingFields) {}

void CUDBTradingFieldsTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        if (!added)
            m_nState = kFailed;
    };
    using Set = CUDBTradingFieldsSet;
    Guarded([&] {
        Require(AddLongField(Set::kTradingStyleId));
        Require(AddShortField(Set::kType));
        Require(AddShortField(Set::kOrder));
        Require(AddLongField(Set::kFieldId));
        Require(AddField(StripColumnBrackets(Set::kFieldName), kColumnText, 255, kColumnVariableLength));
        Require(AddShortField(Set::kOffset));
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
    m_nTradingStyleId = 0;
    m_nType = 0;
    m_nOrder = 0;
    m_nFieldId = 0;
    m_strFieldName.clear();
    m_nOffset = 0;
    m_nFields = 6;
}

void CUDBTradingFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kTradingStyleId, m_nTradingStyleId);
    ExchangeShort(fx, kType, m_nType);
    ExchangeShort(fx, kOrder, m_nOrder);
    ExchangeLong(fx, kFieldId, m_nFieldId);
    ExchangeText(fx, kFieldName, m_strFieldName);
    ExchangeShort(fx, kOffset, m_nOffset);
}

void CUDBTradingFieldsSet::StoreData(const CUDBTradingFieldData& entry)
{
    m_nFieldId = entry.m_nFieldId;
    m_strFieldName = entry.m_strFieldName;
    m_nOffset = entry.m_nOffset;
}

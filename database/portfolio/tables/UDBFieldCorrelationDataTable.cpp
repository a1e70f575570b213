/*
 * Defines the layout of the correlation results table and binds its rows to the members of a
 * record set. CreateFields builds the current layout in one go, while Upgrade brings an older
 * table to it in steps. Both take their column names from the record set's constants, which
 * DoFieldExchange uses too.
 */
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"

#include "database/common/TableNames.h"

using S = CUDBFieldCorrelationDataSet;

CUDBFieldCorrelationDataTable::CUDBFieldCorrelationDataTable(CKDBDatabase* database)
    : CUDBTable(database, tables::kFieldCorrelationData)
{
}

void CUDBFieldCorrelationDataTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDefFieldId);
        AddLongField(S::kFieldId);
        AddLongField(S::kCorrFieldId);
        AddShortField(S::kLead);
        AddLongField(S::kCount);
        AddDoubleField(S::kCorrelation);
        AddShortField(S::kFlags);
        CreateTwoColumnIndex(S::kDefFieldId, S::kFieldId, false);
    });
}

void CUDBFieldCorrelationDataTable::Upgrade(int storedVersion)
{
    // The tests are independent, so an old table can pass through several: version 5 runs all
    // three, version 25 only the index. [Def Field ID] has to exist before the index that names
    // it.
    if (storedVersion < 8)
        Guarded([&] { AddLongField(S::kDefFieldId); });
    if (storedVersion < 20)
        Guarded([&] { AddShortField(S::kFlags); });
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(S::kDefFieldId, S::kFieldId, false); });
}

CUDBFieldCorrelationDataSet::CUDBFieldCorrelationDataSet(CKDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldCorrelationData)
{
    SetDefaults();
}

void CUDBFieldCorrelationDataSet::SetDefaults()
{
    m_defFieldId = 0;
    m_fieldId = 0;
    m_corrFieldId = 0;
    m_lead = 0;
    m_count = 0;
    m_correlation = 0.0;
    m_flags = kFlagNew;
    // Equals the number of columns exchanged in DoFieldExchange; a column added there has to be
    // counted here.
    m_fields = 7;
}

void CUDBFieldCorrelationDataSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDefFieldId, m_defFieldId);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeLong(fx, kCorrFieldId, m_corrFieldId);
    ExchangeShort(fx, kLead, m_lead);
    ExchangeLong(fx, kCount, m_count);
    ExchangeDouble(fx, kCorrelation, m_correlation);
    ExchangeShort(fx, kFlags, m_flags);
}

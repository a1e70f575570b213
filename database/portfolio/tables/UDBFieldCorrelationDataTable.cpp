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
    m_lDefFieldId = 0;
    m_lFieldId = 0;
    m_lCorrFieldId = 0;
    m_nLead = 0;
    m_lCount = 0;
    m_dCorrelation = 0.0;
    m_nFlags = kFlagNew;
    m_nFields = 7;
}

void CUDBFieldCorrelationDataSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDefFieldId, m_lDefFieldId);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeLong(fx, kCorrFieldId, m_lCorrFieldId);
    ExchangeShort(fx, kLead, m_nLead);
    ExchangeLong(fx, kCount, m_lCount);
    ExchangeDouble(fx, kCorrelation, m_dCorrelation);
    ExchangeShort(fx, kFlags, m_nFlags);
}

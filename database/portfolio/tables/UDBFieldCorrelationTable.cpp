#include "database/portfolio/tables/UDBFieldCorrelationTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

using foundation::DateTime;
using T = CUDBFieldCorrelationTable;

CUDBFieldCorrelationTable::CUDBFieldCorrelationTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldCorrelation)
{
}

void CUDBFieldCorrelationTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddDateField(kStartDate);
        AddDateField(kEndDate);
        AddShortField(kFlags);
        AddShortField(kMinimumLead);
        AddShortField(kLead);
        AddShortField(kSamplesInAdvance);
        AddShortField(kPercentOfRange);
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

void CUDBFieldCorrelationTable::Upgrade(int storedVersion)
{
    if (storedVersion < 9)
        Guarded([&] { AddShortField(kMinimumLead); });
    if (storedVersion < 20)
        Guarded([&] {
            AddShortField(kSamplesInAdvance);
            AddShortField(kPercentOfRange);
        });
    if (storedVersion < 35)
        Guarded([&] { RecreatePrimaryIndex(kFieldID); });
}

CUDBFieldCorrelationSet::CUDBFieldCorrelationSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldCorrelation)
{
    SetDefaults();
}

void CUDBFieldCorrelationSet::SetDefaults()
{
    m_lFieldID = 0;
    m_dtStart = DateTime(0.0);
    m_dtEnd = DateTime(0.0);
    m_nFlags = 0x1002;
    m_nMinimumLead = 0;
    m_nLead = 4;
    m_nSamplesInAdvance = 1;
    m_nPercentOfRange = 80;
    m_nFields = 8;
}

void CUDBFieldCorrelationSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeDateTime(fx, T::kStartDate, m_dtStart);
    ExchangeDateTime(fx, T::kEndDate, m_dtEnd);
    auto flags = static_cast<short>(m_nFlags);
    ExchangeShort(fx, T::kFlags, flags);
    m_nFlags = static_cast<unsigned short>(flags);
    ExchangeShort(fx, T::kMinimumLead, m_nMinimumLead);
    ExchangeShort(fx, T::kLead, m_nLead);
    ExchangeShort(fx, T::kSamplesInAdvance, m_nSamplesInAdvance);
    ExchangeShort(fx, T::kPercentOfRange, m_nPercentOfRange);
}

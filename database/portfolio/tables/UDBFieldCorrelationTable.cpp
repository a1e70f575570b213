/*
 * Keeps the settings table of correlation analyses and moves its rows to and from a record set.
 * CreateFields lays out the eight columns and Upgrade supplies those that older tables lack. A new
 * record set starts from SetDefaults, and DoFieldExchange then carries the same eight members.
 */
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
    // No step excludes a later one: a table of version 15 already has [Minimum Lead], then gains
    // the two columns of step 20 and the index of step 35.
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
    m_fieldID = 0;
    m_start = DateTime(0.0);
    m_end = DateTime(0.0);
    // Includes kFlagEnabled (0x1000), so the analysis of a new row is switched on.
    m_flags = 0x1002;
    m_minimumLead = 0;
    m_lead = 4;
    m_samplesInAdvance = 1;
    m_percentOfRange = 80;
    m_fields = 8;
}

void CUDBFieldCorrelationSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeDateTime(fx, T::kStartDate, m_start);
    ExchangeDateTime(fx, T::kEndDate, m_end);
    // The bits survive the signed column: 0x8002 is stored as -32766 and the cast back gives
    // 0x8002 again.
    auto flags = static_cast<short>(m_flags);
    ExchangeShort(fx, T::kFlags, flags);
    m_flags = static_cast<unsigned short>(flags);
    ExchangeShort(fx, T::kMinimumLead, m_minimumLead);
    ExchangeShort(fx, T::kLead, m_lead);
    ExchangeShort(fx, T::kSamplesInAdvance, m_samplesInAdvance);
    ExchangeShort(fx, T::kPercentOfRange, m_percentOfRange);
}

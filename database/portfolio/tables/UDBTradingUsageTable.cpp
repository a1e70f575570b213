#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include "database/common/TableNames.h"

using foundation::DateTime;

CUDBTradingUsageTable::CUDBTradingUsageTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingUsage) {}

void CUDBTradingUsageTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        if (!added)
            m_nState = kFailed;
    };
    using Set = CUDBTradingUsageSet;
    Guarded([&] {
        Require(AddLongField(Set::kDataId));
        Require(AddLongField(Set::kGroupId));
        Require(AddLongField(Set::kFieldId));
        Require(AddLongField(Set::kTradingStyleId));
        Require(AddDateField(Set::kStartDate));
        Require(AddDateField(Set::kEndDate));
        Require(AddShortField(Set::kType));
        Require(AddShortField(Set::kStartOffset));
        Require(AddShortField(Set::kStartOffsetUnits));
        Require(AddLongField(Set::kFlags));
        CreateFourColumnIndex(Set::kDataId, Set::kGroupId, Set::kFieldId, Set::kType, true);
    });
}

void CUDBTradingUsageTable::Upgrade(int storedVersion)
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        if (!added)
            m_nState = kFailed;
    };
    using Set = CUDBTradingUsageSet;
    if (storedVersion < 35)
        Guarded([&] { CreateFourColumnIndex(Set::kDataId, Set::kGroupId, Set::kFieldId, Set::kType, true); });
    if (storedVersion < 36) {
        Guarded([&] {
            Require(AddShortField(Set::kStartOffset));
            Require(AddShortField(Set::kStartOffsetUnits));
        });
    }
    if (storedVersion < 77)
        Guarded([&] { AddLongField(Set::kFlags); });
}

CUDBTradingUsageSet::CUDBTradingUsageSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingUsage)
{
    SetDefaults();
}

void CUDBTradingUsageSet::SetDefaults()
{
    m_nDataId = 0;
    m_nGroupId = 0;
    m_nFieldId = 0;
    m_nTradingStyleId = 0;
    m_startDate = DateTime(0.0);
    m_endDate = DateTime(0.0);
    m_nType = 0;
    m_nStartOffset = 0;
    m_nStartOffsetUnits = 0;
    m_nFlags = 0;
    m_nFields = 10;
}

void CUDBTradingUsageSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_nDataId);
    ExchangeLong(fx, kGroupId, m_nGroupId);
    ExchangeLong(fx, kFieldId, m_nFieldId);
    ExchangeLong(fx, kTradingStyleId, m_nTradingStyleId);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeShort(fx, kType, m_nType);
    ExchangeShort(fx, kStartOffset, m_nStartOffset);
    ExchangeShort(fx, kStartOffsetUnits, m_nStartOffsetUnits);
    ExchangeLong(fx, kFlags, m_nFlags);
}

void CUDBTradingUsageSet::CopyValues(const CUDBTradingUsageSet& other)
{
    m_nDataId = other.m_nDataId;
    m_nGroupId = other.m_nGroupId;
    m_nFieldId = other.m_nFieldId;
    m_nTradingStyleId = other.m_nTradingStyleId;
    m_startDate = other.m_startDate;
    m_endDate = other.m_endDate;
    m_nType = other.m_nType;
    m_nStartOffset = other.m_nStartOffset;
    m_nStartOffsetUnits = other.m_nStartOffsetUnits;
    m_nFlags = other.m_nFlags;
}

CUDBTradingUsageDateInfo CUDBTradingUsageSet::GetDateInfo() const
{
    CUDBTradingUsageDateInfo dates;
    dates.Set(m_startDate, m_endDate, m_nStartOffset, m_nStartOffsetUnits);
    return dates;
}

void CUDBTradingUsageSet::StoreDateInfo(const CUDBTradingUsageDateInfo& dates)
{
    m_startDate = dates.m_startDate;
    m_endDate = dates.m_endDate;
    m_nStartOffset = dates.m_nStartOffset;
    m_nStartOffsetUnits = dates.m_nStartOffsetUnits;
}

void CUDBTradingUsageSet::StoreFromTradingStyle(std::int32_t tradingStyleId, std::int32_t usageFlags,
                                                const CUDBTradingUsageDateInfo* dates)
{
    m_nTradingStyleId = tradingStyleId;
    if (dates)
        StoreDateInfo(*dates);
    m_nFlags = usageFlags;
}

/*
 * Builds and upgrades the "Trading Usage" table and moves its rows between the database and
 * memory. The table class adds columns under the names that the record set declares, and the set
 * binds the same names to its members in DoFieldExchange. The remaining methods of the set change
 * or read only the members in memory; none of them writes the row. A new column has to appear in
 * CreateFields, Upgrade, SetDefaults, DoFieldExchange and CopyValues, and in the field count.
 */
#include "database/portfolio/tables/UDBTradingUsageTable.h"

#include "database/common/TableNames.h"
#include "platform/CrashPoints.h"

using foundation::DateTime;

CUDBTradingUsageTable::CUDBTradingUsageTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingUsage) {}

void CUDBTradingUsageTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        if (!added)
            m_tableState = kFailed;
    };
    using Set = CUDBTradingUsageSet;
    // A failed column does not stop the ones after it, and no later success here resets the failed
    // state. The index comes last because it names columns that have to exist by then.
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
            m_tableState = kFailed;
    };
    using Set = CUDBTradingUsageSet;
    // The steps are separate tests in rising order, not alternatives, so an old table runs through
    // every one it lacks: version 30 takes all three, version 35 starts with the offset columns,
    // version 77 takes none. The index has the same columns and arguments as in CreateFields, so
    // new and upgraded tables agree.
    if (storedVersion < 35)
        Guarded([&] { CreateFourColumnIndex(Set::kDataId, Set::kGroupId, Set::kFieldId, Set::kType, true); });
    if (storedVersion < 36) {
        Guarded([&] {
            Require(AddShortField(Set::kStartOffset));
            // A kill here leaves the first column without the second (tests plant it).
            platform::CrashPoint("upgrade:usage-offset");
            Require(AddShortField(Set::kStartOffsetUnits));
        });
    }
    if (storedVersion < 77)
        Guarded([&] { AddLongField(Set::kFlags); });
}

CUDBTradingUsageSet::CUDBTradingUsageSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingUsage)
{
    // Gives the plain members defined values. Called from a constructor, it runs this class's
    // version even if a derived class overrides it.
    SetDefaults();
}

void CUDBTradingUsageSet::SetDefaults()
{
    m_dataId = 0;
    m_groupId = 0;
    m_fieldId = 0;
    m_tradingStyleId = 0;
    m_startDate = DateTime(0.0);
    m_endDate = DateTime(0.0);
    m_type = 0;
    m_startOffset = 0;
    m_startOffsetUnits = 0;
    m_flags = 0;
    // Has to equal the number of Exchange calls in DoFieldExchange, at present ten.
    m_fields = 10;
}

void CUDBTradingUsageSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    // Each call must fit the column type chosen in CreateFields: long with AddLongField, short
    // with AddShortField, date with AddDateField.
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeLong(fx, kTradingStyleId, m_tradingStyleId);
    ExchangeDateTime(fx, kStartDate, m_startDate);
    ExchangeDateTime(fx, kEndDate, m_endDate);
    ExchangeShort(fx, kType, m_type);
    ExchangeShort(fx, kStartOffset, m_startOffset);
    ExchangeShort(fx, kStartOffsetUnits, m_startOffsetUnits);
    ExchangeLong(fx, kFlags, m_flags);
}

void CUDBTradingUsageSet::CopyValues(const CUDBTradingUsageSet& other)
{
    m_dataId = other.m_dataId;
    m_groupId = other.m_groupId;
    m_fieldId = other.m_fieldId;
    m_tradingStyleId = other.m_tradingStyleId;
    m_startDate = other.m_startDate;
    m_endDate = other.m_endDate;
    m_type = other.m_type;
    m_startOffset = other.m_startOffset;
    m_startOffsetUnits = other.m_startOffsetUnits;
    m_flags = other.m_flags;
}

CUDBTradingUsageDateInfo CUDBTradingUsageSet::GetDateInfo() const
{
    CUDBTradingUsageDateInfo dates;
    dates.Set(m_startDate, m_endDate, m_startOffset, m_startOffsetUnits);
    return dates;
}

void CUDBTradingUsageSet::StoreDateInfo(const CUDBTradingUsageDateInfo& dates)
{
    m_startDate = dates.m_startDate;
    m_endDate = dates.m_endDate;
    m_startOffset = dates.m_startOffset;
    m_startOffsetUnits = dates.m_startOffsetUnits;
}

// Leaves data, group and field id and the type alone, so the caller sets those. With null dates
// the row also keeps its four date members: after SetDefaults they stay at zero.
void CUDBTradingUsageSet::StoreFromTradingStyle(std::int32_t tradingStyleId, std::int32_t usageFlags,
                                                const CUDBTradingUsageDateInfo* dates)
{
    m_tradingStyleId = tradingStyleId;
    if (dates)
        StoreDateInfo(*dates);
    m_flags = usageFlags;
}

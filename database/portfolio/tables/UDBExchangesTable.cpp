#include "database/portfolio/tables/UDBExchangesTable.h"

#include "database/common/TableNames.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeZone.h"

using S = CUDBExchangesSet;

namespace {

foundation::SystemTime transition(short month, short dayOfWeek, short day, short hour, short minute)
{
    foundation::SystemTime t;
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    return t;
}

} // namespace

std::string CUDBExchangesSet::OpenTimeColumn(int weekday)
{
    return "[Open Time:" + std::to_string(weekday) + "]";
}

std::string CUDBExchangesSet::CloseTimeColumn(int weekday)
{
    return "[Close Time:" + std::to_string(weekday) + "]";
}

CUDBExchangesTable::CUDBExchangesTable(CKDBDatabase* database) : CUDBTable(database, tables::kExchanges) {}

void CUDBExchangesTable::CreateKeyFields()
{
    Guarded([&] { CreateField(S::kExchangeId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBExchangesTable::CreateFields()
{
    Guarded([&] {
        AddField(S::kName, kColumnText, 255, kColumnVariableLength);
        AddLongField(S::kSymbolSourceGroupId);
        AddDateField(S::kOpenTime);
        AddDateField(S::kCloseTime);
        AddLongField(S::kFlags);
        AddLongField(S::kBias);
        AddLongField(S::kStandardBias);
        AddLongField(S::kDaylightBias);
        AddShortField(S::kStandardMonth);
        AddShortField(S::kStandardDayOfWeek);
        AddShortField(S::kStandardDay);
        AddShortField(S::kStandardHour);
        AddShortField(S::kStandardMinute);
        AddShortField(S::kDaylightMonth);
        AddShortField(S::kDaylightDayOfWeek);
        AddShortField(S::kDaylightDay);
        AddShortField(S::kDaylightHour);
        AddShortField(S::kDaylightMinute);
        AddField(S::kTimeZoneName, kColumnText, 255, kColumnVariableLength);
        for (int d = 0; d < 7; ++d) {
            AddDateField(S::OpenTimeColumn(d));
            AddDateField(S::CloseTimeColumn(d));
        }
        CreateSingleColumnIndex(S::kExchangeId, true, false);
    });
}

void CUDBExchangesTable::Upgrade(int storedVersion)
{
    if (storedVersion < 49)
        Guarded([&] { AddLongField(S::kSymbolSourceGroupId); });
    if (storedVersion < 50)
        Guarded([&] { AddField(S::kTimeZoneName, kColumnText, 255, kColumnVariableLength); });
    if (storedVersion < 70)
        Guarded([&] {
            // The values come from the portfolio's conversion to per-weekday times.
            for (int d = 0; d < 7; ++d)
                if (!AddDateField(S::OpenTimeColumn(d)) || !AddDateField(S::CloseTimeColumn(d)))
                    break;
        });
}

CUDBExchangesSet::CUDBExchangesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kExchanges)
{
    for (int d = 0; d < 7; ++d) {
        m_openColumns[d] = OpenTimeColumn(d);
        m_closeColumns[d] = CloseTimeColumn(d);
    }
    SetDefaults();
}

void CUDBExchangesSet::SetDefaults()
{
    m_strName.clear();
    m_lSymbolSourceGroupId = 0;
    m_dtOpenTime = foundation::DateTime(0.0);
    m_dtCloseTime = foundation::DateTime(0.0);
    m_lFlags = 0;
    m_lBias = 0;
    m_lStandardBias = 0;
    m_lDaylightBias = 0;
    m_nStandardMonth = m_nStandardDayOfWeek = m_nStandardDay = m_nStandardHour = m_nStandardMinute = 0;
    m_nDaylightMonth = m_nDaylightDayOfWeek = m_nDaylightDay = m_nDaylightHour = m_nDaylightMinute = 0;
    m_strTimeZoneName.clear();
    m_dtOpenTimes.fill(foundation::DateTime(0.0));
    m_dtCloseTimes.fill(foundation::DateTime(0.0));
    m_nFields = 34;
}

void CUDBExchangesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kExchangeId, m_lExchangeId);
    ExchangeText(fx, kName, m_strName);
    ExchangeLong(fx, kSymbolSourceGroupId, m_lSymbolSourceGroupId);
    ExchangeDateTime(fx, kOpenTime, m_dtOpenTime);
    ExchangeDateTime(fx, kCloseTime, m_dtCloseTime);
    ExchangeLong(fx, kFlags, m_lFlags);
    ExchangeLong(fx, kBias, m_lBias);
    ExchangeLong(fx, kStandardBias, m_lStandardBias);
    ExchangeLong(fx, kDaylightBias, m_lDaylightBias);
    ExchangeShort(fx, kStandardMonth, m_nStandardMonth);
    ExchangeShort(fx, kStandardDayOfWeek, m_nStandardDayOfWeek);
    ExchangeShort(fx, kStandardDay, m_nStandardDay);
    ExchangeShort(fx, kStandardHour, m_nStandardHour);
    ExchangeShort(fx, kStandardMinute, m_nStandardMinute);
    ExchangeShort(fx, kDaylightMonth, m_nDaylightMonth);
    ExchangeShort(fx, kDaylightDayOfWeek, m_nDaylightDayOfWeek);
    ExchangeShort(fx, kDaylightDay, m_nDaylightDay);
    ExchangeShort(fx, kDaylightHour, m_nDaylightHour);
    ExchangeShort(fx, kDaylightMinute, m_nDaylightMinute);
    ExchangeText(fx, kTimeZoneName, m_strTimeZoneName);
    for (int d = 0; d < 7; ++d) {
        ExchangeDateTime(fx, m_openColumns[d], m_dtOpenTimes[d]);
        ExchangeDateTime(fx, m_closeColumns[d], m_dtCloseTimes[d]);
    }
}

void CUDBExchangesSet::GetExchangeRecord(CExchangeInfo& info) const
{
    info.m_exchangeId = m_lExchangeId;
    info.m_symbolSourceGroupId = m_lSymbolSourceGroupId;
    info.m_openTimes = m_dtOpenTimes;
    info.m_closeTimes = m_dtCloseTimes;
    info.m_weekdayMask = m_lFlags & CExchangeInfo::kAllWeekdays;
    GetWindowsTimeZone(info.m_zone);
    info.m_zoneName = m_strTimeZoneName;
}

void CUDBExchangesSet::GetWindowsTimeZone(foundation::TimeZoneInformation& info) const
{
    info.Bias = m_lBias;
    info.StandardBias = m_lStandardBias;
    info.DaylightBias = m_lDaylightBias;
    info.StandardDate =
        transition(m_nStandardMonth, m_nStandardDayOfWeek, m_nStandardDay, m_nStandardHour, m_nStandardMinute);
    info.DaylightDate =
        transition(m_nDaylightMonth, m_nDaylightDayOfWeek, m_nDaylightDay, m_nDaylightHour, m_nDaylightMinute);
}

void CUDBExchangesSet::GetTimeZoneInformation(CTimeZone& zone) const
{
    GetWindowsTimeZone(zone.m_rule);
    zone.m_standardName = m_strTimeZoneName;
}

void CUDBExchangesSet::SetTimeZoneInformation(const CTimeZone& zone)
{
    const foundation::TimeZoneInformation& rule = zone.m_rule;
    m_lBias = rule.Bias;
    m_lStandardBias = rule.StandardBias;
    m_lDaylightBias = rule.DaylightBias;
    m_nStandardMonth = static_cast<short>(rule.StandardDate.wMonth);
    m_nStandardDayOfWeek = static_cast<short>(rule.StandardDate.wDayOfWeek);
    m_nStandardDay = static_cast<short>(rule.StandardDate.wDay);
    m_nStandardHour = static_cast<short>(rule.StandardDate.wHour);
    m_nStandardMinute = static_cast<short>(rule.StandardDate.wMinute);
    m_nDaylightMonth = static_cast<short>(rule.DaylightDate.wMonth);
    m_nDaylightDayOfWeek = static_cast<short>(rule.DaylightDate.wDayOfWeek);
    m_nDaylightDay = static_cast<short>(rule.DaylightDate.wDay);
    m_nDaylightHour = static_cast<short>(rule.DaylightDate.wHour);
    m_nDaylightMinute = static_cast<short>(rule.DaylightDate.wMinute);
    m_strTimeZoneName = zone.m_standardName;
}

#include "database/portfolio/tables/UDBExchangesTable.h"

#include "database/common/TableNames.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeZone.h"

using S = CUDBExchangesSet;

namespace {

foundation::SystemTime transition(short month, short dayOfWeek, short day, short hour, short minute)
{
    foundation::SystemTime t;
    t.month = static_cast<std::uint16_t>(month);
    t.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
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
    m_name.clear();
    m_symbolSourceGroupId = 0;
    m_openTime = foundation::DateTime(0.0);
    m_closeTime = foundation::DateTime(0.0);
    m_flags = 0;
    m_bias = 0;
    m_standardBias = 0;
    m_daylightBias = 0;
    m_standardMonth = m_standardDayOfWeek = m_standardDay = m_standardHour = m_standardMinute = 0;
    m_daylightMonth = m_daylightDayOfWeek = m_daylightDay = m_daylightHour = m_daylightMinute = 0;
    m_timeZoneName.clear();
    m_openTimes.fill(foundation::DateTime(0.0));
    m_closeTimes.fill(foundation::DateTime(0.0));
    m_fields = 34;
}

void CUDBExchangesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kExchangeId, m_exchangeId);
    ExchangeText(fx, kName, m_name);
    ExchangeLong(fx, kSymbolSourceGroupId, m_symbolSourceGroupId);
    ExchangeDateTime(fx, kOpenTime, m_openTime);
    ExchangeDateTime(fx, kCloseTime, m_closeTime);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeLong(fx, kBias, m_bias);
    ExchangeLong(fx, kStandardBias, m_standardBias);
    ExchangeLong(fx, kDaylightBias, m_daylightBias);
    ExchangeShort(fx, kStandardMonth, m_standardMonth);
    ExchangeShort(fx, kStandardDayOfWeek, m_standardDayOfWeek);
    ExchangeShort(fx, kStandardDay, m_standardDay);
    ExchangeShort(fx, kStandardHour, m_standardHour);
    ExchangeShort(fx, kStandardMinute, m_standardMinute);
    ExchangeShort(fx, kDaylightMonth, m_daylightMonth);
    ExchangeShort(fx, kDaylightDayOfWeek, m_daylightDayOfWeek);
    ExchangeShort(fx, kDaylightDay, m_daylightDay);
    ExchangeShort(fx, kDaylightHour, m_daylightHour);
    ExchangeShort(fx, kDaylightMinute, m_daylightMinute);
    ExchangeText(fx, kTimeZoneName, m_timeZoneName);
    for (int d = 0; d < 7; ++d) {
        ExchangeDateTime(fx, m_openColumns[d], m_openTimes[d]);
        ExchangeDateTime(fx, m_closeColumns[d], m_closeTimes[d]);
    }
}

void CUDBExchangesSet::GetExchangeRecord(CExchangeInfo& info) const
{
    info.m_exchangeId = m_exchangeId;
    info.m_symbolSourceGroupId = m_symbolSourceGroupId;
    info.m_openTimes = m_openTimes;
    info.m_closeTimes = m_closeTimes;
    info.m_weekdayMask = m_flags & CExchangeInfo::kAllWeekdays;
    GetWindowsTimeZone(info.m_zone);
    info.m_zoneName = m_timeZoneName;
}

void CUDBExchangesSet::GetWindowsTimeZone(foundation::TimeZoneInformation& info) const
{
    info.bias = m_bias;
    info.standardBias = m_standardBias;
    info.daylightBias = m_daylightBias;
    info.standardDate =
        transition(m_standardMonth, m_standardDayOfWeek, m_standardDay, m_standardHour, m_standardMinute);
    info.daylightDate =
        transition(m_daylightMonth, m_daylightDayOfWeek, m_daylightDay, m_daylightHour, m_daylightMinute);
}

void CUDBExchangesSet::GetTimeZoneInformation(CTimeZone& zone) const
{
    GetWindowsTimeZone(zone.m_rule);
    zone.m_standardName = m_timeZoneName;
}

void CUDBExchangesSet::SetTimeZoneInformation(const CTimeZone& zone)
{
    const foundation::TimeZoneInformation& rule = zone.m_rule;
    m_bias = rule.bias;
    m_standardBias = rule.standardBias;
    m_daylightBias = rule.daylightBias;
    m_standardMonth = static_cast<short>(rule.standardDate.month);
    m_standardDayOfWeek = static_cast<short>(rule.standardDate.dayOfWeek);
    m_standardDay = static_cast<short>(rule.standardDate.day);
    m_standardHour = static_cast<short>(rule.standardDate.hour);
    m_standardMinute = static_cast<short>(rule.standardDate.minute);
    m_daylightMonth = static_cast<short>(rule.daylightDate.month);
    m_daylightDayOfWeek = static_cast<short>(rule.daylightDate.dayOfWeek);
    m_daylightDay = static_cast<short>(rule.daylightDate.day);
    m_daylightHour = static_cast<short>(rule.daylightDate.hour);
    m_daylightMinute = static_cast<short>(rule.daylightDate.minute);
    m_timeZoneName = zone.m_standardName;
}

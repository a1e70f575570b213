#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

class CExchangeInfo;
class CTimeZone;

namespace foundation {
struct TimeZoneInformation;
}

// The exchanges whose calendars data series follow ("Exchanges"): per exchange its traded
// weekdays, each weekday's opening and closing time and the time-zone rule those times are in.
class CUDBExchangesTable : public CUDBTable {
public:
    explicit CUDBExchangesTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Exchanges", converted to and from the calendar and zone records.
class CUDBExchangesSet : public CUDBRecordSet {
public:
    static constexpr const char* kExchangeId = "[Exchange ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kSymbolSourceGroupId = "[Symbol Source Group ID]";
    static constexpr const char* kOpenTime = "[Open Time]";
    static constexpr const char* kCloseTime = "[Close Time]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kBias = "[TZI Bias]";
    static constexpr const char* kStandardBias = "[TZI Standard Bias]";
    static constexpr const char* kDaylightBias = "[TZI Daylight Bias]";
    static constexpr const char* kStandardMonth = "[TZI Standard Month]";
    static constexpr const char* kStandardDayOfWeek = "[TZI Standard DayOfWeek]";
    static constexpr const char* kStandardDay = "[TZI Standard Day]";
    static constexpr const char* kStandardHour = "[TZI Standard Hour]";
    static constexpr const char* kStandardMinute = "[TZI Standard Minute]";
    static constexpr const char* kDaylightMonth = "[TZI Daylight Month]";
    static constexpr const char* kDaylightDayOfWeek = "[TZI Daylight DayOfWeek]";
    static constexpr const char* kDaylightDay = "[TZI Daylight Day]";
    static constexpr const char* kDaylightHour = "[TZI Daylight Hour]";
    static constexpr const char* kDaylightMinute = "[TZI Daylight Minute]";
    static constexpr const char* kTimeZoneName = "[Time Zone Name]";
    // "[Open Time:d]" and "[Close Time:d]" of weekday d (0 Sunday).
    static std::string OpenTimeColumn(int weekday);
    static std::string CloseTimeColumn(int weekday);

    // Bits of "[Flags]": the weekday bits of CExchangeInfo (weekday d traded with
    // CExchangeInfo::kWeekdayBit0 << d), and the older flag of an exchange that trades every day.
    static constexpr std::int32_t kOldEveryDayFlag = 0x1;

    explicit CUDBExchangesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The calendar of the current row: ids, weekday times and mask, zone rule and zone name.
    void GetExchangeRecord(CExchangeInfo& info) const;
    // The zone rule of the current row; transitions as yearly rules (year, seconds and
    // milliseconds 0).
    void GetWindowsTimeZone(foundation::TimeZoneInformation& info) const;
    // The zone rule and the standard name.
    void GetTimeZoneInformation(CTimeZone& zone) const;
    // The reverse: the zone's rule and standard name into the current row's members.
    void SetTimeZoneInformation(const CTimeZone& zone);
    std::string GetTimeZoneName() const { return m_timeZoneName; }

    std::int32_t m_exchangeId = 0;
    std::string m_name;
    std::int32_t m_symbolSourceGroupId = 0;
    foundation::DateTime m_openTime;
    foundation::DateTime m_closeTime;
    std::int32_t m_flags = 0;
    std::int32_t m_bias = 0;
    std::int32_t m_standardBias = 0;
    std::int32_t m_daylightBias = 0;
    short m_standardMonth = 0;
    short m_standardDayOfWeek = 0;
    short m_standardDay = 0;
    short m_standardHour = 0;
    short m_standardMinute = 0;
    short m_daylightMonth = 0;
    short m_daylightDayOfWeek = 0;
    short m_daylightDay = 0;
    short m_daylightHour = 0;
    short m_daylightMinute = 0;
    std::string m_timeZoneName;
    std::array<foundation::DateTime, 7> m_openTimes{};
    std::array<foundation::DateTime, 7> m_closeTimes{};

private:
    std::array<std::string, 7> m_openColumns;
    std::array<std::string, 7> m_closeColumns;
};

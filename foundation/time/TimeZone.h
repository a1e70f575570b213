#pragma once

#include "foundation/time/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace foundation {

class TimeZoneCatalogue;

// A calendar moment in the field layout of the Windows system time. As a transition date of a
// zone rule, wYear 0 makes it a yearly rule: the wDay-th (1 to 4, 5 the last) weekday wDayOfWeek
// (0 Sunday) of month wMonth at wHour:wMinute:wSecond; otherwise it is that exact date and time.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    bool operator==(const SystemTime&) const = default;
};

// A zone's yearly rule with the members of the Windows time-zone record that the program uses
// (the record's two name texts are never read). Biases are minutes with UTC = local time + bias;
// StandardDate is the change to standard time, given in daylight time, and DaylightDate the change
// to daylight time, given in standard time. A month of 0 in either date means no daylight saving.
struct TimeZoneInformation {
    std::int32_t bias = 0;
    std::int32_t standardBias = 0;
    std::int32_t daylightBias = 0;
    SystemTime standardDate;
    SystemTime daylightDate;

    bool operator==(const TimeZoneInformation&) const = default;
};

// Result of GetDaylightStateForDate.
enum DaylightState : int {
    kStandardTime = 0,
    kDaylightTime = 1,
    kTransitionUnknown = 2, // a transition date of the rule could not be formed
};

} // namespace foundation

// One time zone of the machine's zone list (or the machine's current zone): its names and its
// yearly rule. Exchanges are matched to these by rule and by standard name.
class CTimeZone {
public:
    CTimeZone() = default;
    CTimeZone(const CTimeZone&) = default;
    CTimeZone& operator=(const CTimeZone&) = default;

    void Reset();

    // The machine's current zone from the system's zone database; false when it cannot be read.
    bool ReadCurrent();

    bool HasSameRule(const CTimeZone& other) const;

    // The same transition, also when one side stores it one member further along (wDayOfWeek..wSecond
    // of one equal to wDay..wMilliseconds of the other), as older records did.
    static bool SameTransitionDate(const foundation::SystemTime& a, const foundation::SystemTime& b);

    std::int32_t m_index = 0;
    std::string m_displayName;
    std::string m_standardName;
    foundation::TimeZoneInformation m_rule;
};

// The machine's time zones, owned, from the largest Bias to the smallest (west to east) and by
// display name within one Bias.
class CTimeZonePtrList {
public:
    CTimeZonePtrList() = default;
    CTimeZonePtrList(const CTimeZonePtrList&) = delete;
    CTimeZonePtrList& operator=(const CTimeZonePtrList&) = delete;

    void InsertSorted(std::unique_ptr<CTimeZone> zone);

    // Fills the list from the system's zone catalogue; false with a text for the user otherwise.
    bool LoadFromRegistry(std::string& error);
    // The same from any catalogue (the system's, or a scripted one).
    bool LoadFrom(const foundation::TimeZoneCatalogue& catalogue, std::string& error);

    std::size_t size() const { return m_zones.size(); }
    bool empty() const { return m_zones.empty(); }
    const CTimeZone& operator[](std::size_t i) const { return *m_zones[i]; }
    CTimeZone& operator[](std::size_t i) { return *m_zones[i]; }
    auto begin() const { return m_zones.begin(); }
    auto end() const { return m_zones.end(); }

private:
    std::vector<std::unique_ptr<CTimeZone>> m_zones;
};

// Conversions under the program's own daylight-saving arithmetic (not the operating system's), so
// that stored bars keep the times they were converted with. Results are out-parameters; the
// out-parameter is left untouched when a conversion cannot start.

// Compare two dates to the whole second (the difference rounded half away from zero).
bool IsAtOrAfterSecond(const foundation::DateTime& a, const foundation::DateTime& b);
bool IsBeforeSecond(const foundation::DateTime& a, const foundation::DateTime& b);

// The moment of a transition date in a year; false when the rule names no such day.
bool GetTransitionDateInYear(const foundation::SystemTime& rule, int year, foundation::DateTime& result);

// Daylight state of a local date of the zone (foundation::DaylightState).
int GetDaylightStateForDate(const foundation::DateTime& date, const foundation::TimeZoneInformation& rule);

bool ZoneTimeToUtc(const foundation::DateTime& local, const foundation::TimeZoneInformation& rule,
                   foundation::DateTime& utc);
bool UtcFieldsToZoneTime(int month, int day, int year, int hour, int minute, int second,
                         const foundation::TimeZoneInformation& rule, foundation::DateTime& local);
bool UtcToZoneTime(const foundation::DateTime& utc, const foundation::TimeZoneInformation& rule,
                   foundation::DateTime& local);

// A date in the machine's local time as the same moment in the zone's local time; the machine's
// zone is read from the system and applied with the arithmetic above. False when it cannot be read.
bool LocalTimeToZoneTime(const foundation::DateTime& machineLocal, const foundation::TimeZoneInformation& rule,
                         foundation::DateTime& zoneLocal);
// The same with the machine's zone given.
bool LocalTimeToZoneTime(const foundation::DateTime& machineLocal, const foundation::TimeZoneInformation& machineZone,
                         const foundation::TimeZoneInformation& rule, foundation::DateTime& zoneLocal);

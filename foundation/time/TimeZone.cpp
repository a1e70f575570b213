/*
 * Converts dates between zone time and UTC by explicit bias arithmetic, and fills the sorted zone
 * list from a catalogue. Both directions rest on GetDaylightStateForDate, which forms the two
 * transition moments of the date's year and picks the bias from them. A conversion from zone to
 * zone goes through UTC: ZoneTimeToUtc with the first rule, then UtcToZoneTime with the second.
 * Moments are compared in whole seconds, since day fractions held in doubles are rarely exact.
 * Failures come back as false, not as exceptions.
 */
#include "foundation/time/TimeZone.h"

#include "foundation/time/SystemTimeZones.h"

#include <cmath>
#include <new>

using foundation::DateTime;
using foundation::kMinutesPerDay;
using foundation::kSecondsPerDay;
using foundation::SystemTime;
using foundation::TimeZoneInformation;

namespace {

// A binary day fraction can miss a clock time by a tiny amount, so a plain comparison could put a
// date on the wrong side of a transition. Rounding makes differences under half a second count as
// 0.
long long RoundedSecondsBetween(const DateTime& a, const DateTime& b)
{
    return std::llround((a - b) * kSecondsPerDay);
}

// 0 = Sunday; serial day 0 (30 Dec 1899) was a Saturday.
int WeekdayOfSerial(long long serial)
{
    // Serial 1 gives 7 % 7 = 0, a Sunday. The remainder keeps the sign of a negative serial: -7
    // gives -1, which the next line lifts to 6, Saturday.
    long long dow = (serial + 6) % 7;
    return static_cast<int>(dow < 0 ? dow + 7 : dow);
}

// The moment of a transition in the date's year, or the rule's own date when it names a year.
bool TransitionMoment(const SystemTime& rule, int year, DateTime& result)
{
    // A rule with its own year ignores the year asked for, so dates of other years are compared
    // with that one fixed moment too.
    if (rule.year != 0) {
        DateTime exact(rule.year, rule.month, rule.day, rule.hour, rule.minute, rule.second);
        if (!exact.IsValid())
            return false;
        result = exact;
        return true;
    }
    return GetTransitionDateInYear(rule, year, result);
}

// The bias that takes standard time to UTC.
int StandardBiasTotal(const TimeZoneInformation& rule)
{
    // Without a transition month standardBias is left out and the plain bias holds. Both
    // conversion directions use this total, so they agree on standard time.
    return rule.standardDate.month != 0 ? rule.bias + rule.standardBias : rule.bias;
}

} // namespace

// ---- CTimeZone ------------------------------------------------------------------------------

void CTimeZone::Reset()
{
    m_index = 0;
    m_displayName.clear();
    m_standardName.clear();
    m_rule = TimeZoneInformation{};
}

// The placeholder names are set before the read and stay when it fails, while m_rule changes only
// on success. The display name remains "<Current>" either way.
bool CTimeZone::ReadCurrent()
{
    m_displayName = "<Current>";
    m_standardName = "<Not Set>";
    TimeZoneInformation rule;
    std::string name;
    if (!foundation::ReadMachineTimeZone(rule, name))
        return false;
    m_rule = rule;
    m_standardName = name;
    return true;
}

// Names and index take no part, so two differently named zones with equal biases and transitions
// match.
bool CTimeZone::HasSameRule(const CTimeZone& other) const
{
    return m_rule.bias == other.m_rule.bias && m_rule.standardBias == other.m_rule.standardBias &&
           m_rule.daylightBias == other.m_rule.daylightBias &&
           SameTransitionDate(m_rule.standardDate, other.m_rule.standardDate) &&
           SameTransitionDate(m_rule.daylightDate, other.m_rule.daylightDate);
}

bool CTimeZone::SameTransitionDate(const SystemTime& a, const SystemTime& b)
{
    if (a.year != b.year || a.month != b.month)
        return false;
    if (a == b)
        return true;
    // The shift has a direction, hence the two calls below. Sunday (0), day 5, 2:00:00 in x
    // matches a y with day 0, hour 5, minute 2, second 0 and milliseconds 0; y's dayOfWeek is not
    // looked at.
    auto shiftedEqual = [](const SystemTime& x, const SystemTime& y) {
        return x.dayOfWeek == y.day && x.day == y.hour && x.hour == y.minute && x.minute == y.second &&
               x.second == y.milliseconds;
    };
    return shiftedEqual(a, b) || shiftedEqual(b, a);
}

// ---- CTimeZonePtrList -----------------------------------------------------------------------

void CTimeZonePtrList::InsertSorted(std::unique_ptr<CTimeZone> zone)
{
    // Stops at the first entry that must follow the new one: bias 300 goes before bias 0. An entry
    // with equal bias and name is passed over, so duplicates stay in order of arrival. The zone
    // must not be null.
    auto it = m_zones.begin();
    for (; it != m_zones.end(); ++it) {
        const CTimeZone& entry = **it;
        if (entry.m_rule.bias < zone->m_rule.bias)
            break;
        // std::string compares as unsigned bytes.
        if (entry.m_rule.bias == zone->m_rule.bias && entry.m_displayName.compare(zone->m_displayName) > 0)
            break;
    }
    m_zones.insert(it, std::move(zone));
}

bool CTimeZonePtrList::LoadFromRegistry(std::string& error)
{
    const auto catalogue = foundation::MakeSystemTimeZoneCatalogue();
    return LoadFrom(*catalogue, error);
}

// Adds to whatever the list already holds, and zones inserted before a memory failure stay in it.
// The error text is written only on failure.
bool CTimeZonePtrList::LoadFrom(const foundation::TimeZoneCatalogue& catalogue, std::string& error)
{
    long openError = 0;
    if (!catalogue.Open(openError)) {
        error = "Opening time zone folder returned: " + std::to_string(openError) +
                "\nSubkey used: " + catalogue.Location();
        return false;
    }
    bool skipped = false;
    try {
        // The catalogue gives no count; the first index without a name ends the loop. At index 0
        // that means an empty catalogue, which is an error.
        for (std::size_t index = 0;; ++index) {
            std::string name;
            if (!catalogue.EntryName(index, name)) {
                if (index == 0) {
                    error = "Time Zones folder is empty.\nSubkey: " + catalogue.Location();
                    return false;
                }
                break;
            }
            auto zone = std::make_unique<CTimeZone>();
            zone->m_displayName = name;
            std::string display;
            std::string standardName;
            TimeZoneInformation rule;
            if (!catalogue.ReadEntry(name, display, rule, standardName)) {
                skipped = true;
                continue;
            }
            zone->m_displayName = display;
            zone->m_standardName = standardName;
            zone->m_rule = rule;
            InsertSorted(std::move(zone));
        }
    } catch (const std::bad_alloc&) {
        error = "Internal error. Out of memory.";
        return false;
    }
    // Unreadable entries are tolerated as long as the list holds at least one zone.
    if (skipped && m_zones.empty()) {
        error = "Time Zones in unexpected format in registry.";
        return false;
    }
    return true;
}

// ---- conversions ----------------------------------------------------------------------------

bool IsAtOrAfterSecond(const DateTime& a, const DateTime& b)
{
    return RoundedSecondsBetween(a, b) >= 0;
}

bool IsBeforeSecond(const DateTime& a, const DateTime& b)
{
    return RoundedSecondsBetween(a, b) < 0;
}

// Handles yearly rules only. In March 2026, which begins on a Sunday, day 2 with dayOfWeek 0 gives
// 8 March. A day outside 1 to 5 or a dayOfWeek above 6 finds nothing, and result stays untouched.
bool GetTransitionDateInYear(const SystemTime& rule, int year, DateTime& result)
{
    const int daysInMonth = DateTime::DaysInMonth(year, rule.month);
    if (daysInMonth == 0)
        return false;
    int day = 0;
    if (rule.day >= 1 && rule.day <= 4) {
        int count = 0;
        for (int d = 1; d <= daysInMonth && day == 0; ++d) {
            if (WeekdayOfSerial(DateTime::DaysFromCivil(year, rule.month, d)) == rule.dayOfWeek && ++count == rule.day)
                day = d;
        }
    } else if (rule.day == 5) {
        // The last such weekday lies within the final seven days, and in the shortest month, with
        // 28 days, those begin at the 22nd.
        for (int d = daysInMonth; d >= 22 && day == 0; --d) {
            if (WeekdayOfSerial(DateTime::DaysFromCivil(year, rule.month, d)) == rule.dayOfWeek)
                day = d;
        }
    }
    if (day == 0)
        return false;
    DateTime moment(year, rule.month, day, rule.hour, rule.minute, rule.second);
    if (!moment.IsValid())
        return false;
    result = moment;
    return true;
}

// Both boundaries are compared in standard time. With daylightBias -60 and standardBias 0, a
// change stated as 2:00 moves to 1:00, so a local reading of 1:30 on that day counts as standard
// time.
int GetDaylightStateForDate(const DateTime& date, const TimeZoneInformation& rule)
{
    if (rule.standardDate.month == 0 || rule.daylightDate.month == 0)
        return foundation::kStandardTime;
    const int year = date.GetYear();
    DateTime daylightStart;
    DateTime standardStart;
    if (!TransitionMoment(rule.daylightDate, year, daylightStart) ||
        !TransitionMoment(rule.standardDate, year, standardStart))
        return foundation::kTransitionUnknown;
    // The change to standard time is stated in daylight time; bring it to standard time.
    standardStart += (rule.daylightBias - rule.standardBias) / kMinutesPerDay;

    bool daylight;
    // The start second belongs to the new state, the end second no longer to the old one. Equal
    // moments take the other branch, where every date is then daylight.
    if (standardStart > daylightStart) // northern rule: daylight inside the year
        daylight = IsAtOrAfterSecond(date, daylightStart) && IsBeforeSecond(date, standardStart);
    else // southern rule: daylight across the turn of the year
        daylight = IsBeforeSecond(date, standardStart) || IsAtOrAfterSecond(date, daylightStart);
    return daylight ? foundation::kDaylightTime : foundation::kStandardTime;
}

bool ZoneTimeToUtc(const DateTime& local, const TimeZoneInformation& rule, DateTime& utc)
{
    if (!local.IsValid())
        return false;
    const int state = GetDaylightStateForDate(local, rule);
    if (state == foundation::kTransitionUnknown)
        return false;
    // With bias 300 and daylightBias -60 the summer bias is 240, so 9:30 local becomes 13:30 UTC.
    // kMinutesPerDay is a double; an integer division would lose the fraction.
    const int bias = state == foundation::kDaylightTime ? rule.bias + rule.daylightBias : StandardBiasTotal(rule);
    utc = local + bias / kMinutesPerDay;
    return utc.IsValid();
}

bool UtcFieldsToZoneTime(int month, int day, int year, int hour, int minute, int second,
                         const TimeZoneInformation& rule, DateTime& local)
{
    DateTime utc(year, month, day, hour, minute, second);
    if (!utc.IsValid())
        return false;
    // The daylight state is judged on the standard-time value.
    const DateTime standard = utc - StandardBiasTotal(rule) / kMinutesPerDay;
    if (!standard.IsValid())
        return false;
    switch (GetDaylightStateForDate(standard, rule)) {
    case foundation::kStandardTime:
        local = standard;
        return true;
    case foundation::kDaylightTime:
        // standardBias is already inside the standard value, so only the difference is applied:
        // 13:30 UTC with bias 300 gives 8:30 standard, and -60 makes it 9:30.
        local = standard - (rule.daylightBias - rule.standardBias) / kMinutesPerDay;
        return local.IsValid();
    default:
        return false;
    }
}

// Passes through whole clock fields, so a fraction of a second does not survive the conversion.
bool UtcToZoneTime(const DateTime& utc, const TimeZoneInformation& rule, DateTime& local)
{
    if (!utc.IsValid())
        return false;
    return UtcFieldsToZoneTime(utc.GetMonth(), utc.GetDay(), utc.GetYear(), utc.GetHour(), utc.GetMinute(),
                               utc.GetSecond(), rule, local);
}

bool LocalTimeToZoneTime(const DateTime& machineLocal, const TimeZoneInformation& rule, DateTime& zoneLocal)
{
    TimeZoneInformation machineZone;
    std::string name;
    if (!foundation::ReadMachineTimeZone(machineZone, name))
        return false;
    return LocalTimeToZoneTime(machineLocal, machineZone, rule, zoneLocal);
}

// Each zone's daylight state is judged by its own rule, so the offset between the two can vary
// during the year.
bool LocalTimeToZoneTime(const DateTime& machineLocal, const TimeZoneInformation& machineZone,
                         const TimeZoneInformation& rule, DateTime& zoneLocal)
{
    DateTime utc;
    if (!ZoneTimeToUtc(machineLocal, machineZone, utc))
        return false;
    return UtcToZoneTime(utc, rule, zoneLocal);
}

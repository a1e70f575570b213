/*
 * Translates time zones from ICU into the Windows form of a bias plus two yearly transitions. A
 * Windows id is first mapped to a tz database id, the ICU zone is created from that, and its rules
 * near a given moment are converted. The catalogue, the lookup by id and the machine's zone all go
 * through the same conversion, so they agree on how rules are rounded. The catalogue must be
 * opened before its entries can be listed by index, while reading an entry by name needs only the
 * id mapping.
 */
#include "foundation/time/SystemTimeZones.h"

#include "foundation/time/DateTime.h"

#include <unicode/basictz.h>
#include <unicode/dtrule.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

constexpr int kMillisPerMinute = kMillisecondsPerSecond * kSecondsPerMinute;
constexpr int kMillisPerHour = kMillisecondsPerSecond * kSecondsPerHour;
constexpr int kMillisPerDay = kMillisecondsPerSecond * kDaySeconds;
constexpr const char* kCatalogueLocation = "windowsZones/mapTimezones";
// ICU's id for a zone it does not know.
constexpr const char* kUnknownZone = "Etc/Unknown";

std::string ToUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::TimeZone> CreateZone(const std::string& zoneId)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    icu::UnicodeString id;
    // ICU answers an unknown id with a placeholder zone rather than null, so the id has to be
    // checked too; otherwise a misspelt name would pass as a zone at UTC.
    if (!zone || zone->getID(id) == icu::UnicodeString(kUnknownZone))
        return nullptr;
    return zone;
}

// 0 = Sunday; serial day 0 (30 Dec 1899) was a Saturday.
int WeekdayOf(int year, int month, int day)
{
    // Adding 6 makes day 0 give 6, Saturday, and day 1 give 0, Sunday. The remainder is negative
    // for dates well before 1899, hence the correction below.
    long long dow = (DateTime::DaysFromCivil(year, month, day) + 6) % 7;
    return static_cast<int>(dow < 0 ? dow + 7 : dow);
}

// The yearly transition of an ICU rule in the Windows form: the wall-clock time in force before
// the change. `isDaylightStart` tells which clock that is (standard before daylight starts,
// daylight before it ends); `referenceYear` places fixed-day rules.
SystemTime TransitionFromRule(const icu::DateTimeRule& rule, bool isDaylightStart, int rawOffsetMillis,
                              int savingsMillis, int referenceYear)
{
    SystemTime st;
    // ICU counts months from 0, the Windows form from 1.
    st.month = static_cast<std::uint16_t>(rule.getRuleMonth() + 1);
    const int monthLength = DateTime::DaysInMonth(referenceYear, st.month);

    int weekday = 0;
    int occurrence = 1;
    switch (rule.getDateRuleType()) {
    case icu::DateTimeRule::DOW: {
        // ICU counts weekdays from 1 for Sunday, the Windows form from 0. The occurrence is 1 to
        // 4, or 5 for the last such weekday in the month.
        weekday = rule.getRuleDayOfWeek() - UCAL_SUNDAY;
        const int week = rule.getRuleWeekInMonth();
        if (week >= 1 && week <= 4)
            occurrence = week;
        else if (week == -1 || week >= 5)
            occurrence = 5;
        else
            occurrence = 4; // second-to-last and earlier: the nearest the yearly form can say
        break;
    }
    case icu::DateTimeRule::DOW_GEQ_DOM: {
        weekday = rule.getRuleDayOfWeek() - UCAL_SUNDAY;
        const int day = rule.getRuleDayOfMonth();
        // "Sunday on or after the 8th" gives (8 + 6) / 7 = 2, the second Sunday. In a 31-day month
        // any day from the 25th on starts the last seven days and gives 5.
        occurrence = day > monthLength - 7 ? 5 : (day + 6) / 7;
        break;
    }
    case icu::DateTimeRule::DOW_LEQ_DOM: {
        weekday = rule.getRuleDayOfWeek() - UCAL_SUNDAY;
        const int day = rule.getRuleDayOfMonth();
        // "Sunday on or before the 14th" lies between the 8th and the 14th, so 14 / 7 = 2. A day
        // at the end of the month means the last such weekday.
        occurrence = day >= monthLength ? 5 : (day < 7 ? 1 : day / 7);
        break;
    }
    case icu::DateTimeRule::DOM:
    default: {
        // A fixed day has no yearly weekday form: take this year's weekday of that day.
        const int day = rule.getRuleDayOfMonth();
        // The weekday is right for the reference year only; in another year the same rule can fall
        // on a different date.
        weekday = WeekdayOf(referenceYear, st.month, day);
        occurrence = day > monthLength - 7 ? 5 : (day + 6) / 7;
        break;
    }
    }
    st.dayOfWeek = static_cast<std::uint16_t>(weekday);
    st.day = static_cast<std::uint16_t>(occurrence);

    long long millis = rule.getRuleMillisInDay();
    // Standard and UTC times are shifted to the clock in force before the change. For a zone one
    // hour ahead of UTC with one hour of savings, a change at 01:00 UTC becomes 02:00 when
    // daylight time starts and 03:00 when it ends.
    switch (rule.getTimeRuleType()) {
    case icu::DateTimeRule::STANDARD_TIME:
        if (!isDaylightStart)
            millis += savingsMillis;
        break;
    case icu::DateTimeRule::UTC_TIME:
        millis += rawOffsetMillis + (isDaylightStart ? 0 : savingsMillis);
        break;
    case icu::DateTimeRule::WALL_TIME:
    default:
        break;
    }
    // A change at or past midnight of the next day cannot be stated in this form; keep it within
    // its own day, as the Windows zone records do.
    if (millis < 0)
        millis = 0;
    // A change at 24:00 becomes 23:59:59.999 on the same day; hour 24 would not be a valid time of
    // day.
    if (millis >= kMillisPerDay)
        millis = kMillisPerDay - 1;
    st.hour = static_cast<std::uint16_t>(millis / kMillisPerHour);
    st.minute = static_cast<std::uint16_t>(millis / kMillisPerMinute % kMinutesPerHour);
    st.second = static_cast<std::uint16_t>(millis / kMillisecondsPerSecond % kSecondsPerMinute);
    st.milliseconds = static_cast<std::uint16_t>(millis % kMillisecondsPerSecond);
    return st;
}

bool RuleOfZone(const icu::TimeZone& zone, double utcMilliseconds, TimeZoneInformation& rule)
{
    // Only ICU's basic zones can list their rules; a zone of another class is reported as a
    // failure.
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    if (basic == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::InitialTimeZoneRule* initialRaw = nullptr;
    icu::AnnualTimeZoneRule* standardRaw = nullptr;
    icu::AnnualTimeZoneRule* daylightRaw = nullptr;
    basic->getSimpleRulesNear(utcMilliseconds, initialRaw, standardRaw, daylightRaw, status);
    // ICU hands over ownership of the three rules, so they are wrapped before the status is
    // checked and are freed on the failure path as well.
    std::unique_ptr<icu::InitialTimeZoneRule> initial(initialRaw);
    std::unique_ptr<icu::AnnualTimeZoneRule> standard(standardRaw);
    std::unique_ptr<icu::AnnualTimeZoneRule> daylight(daylightRaw);
    if (U_FAILURE(status) || !initial)
        return false;

    TimeZoneInformation result;
    // Both yearly rules are needed; with either one missing the zone is treated as having a fixed
    // offset.
    if (standard && daylight) {
        const int raw = standard->getRawOffset();
        const int savings = daylight->getDSTSavings();
        int year = 0, month = 0, day = 0;
        // Whole days since 1970 are shifted to the day count used by DateTime, to find the year in
        // which fixed-day rules are placed.
        DateTime::CivilFromDays(static_cast<long long>(utcMilliseconds / kMillisPerDay) + kUnixEpochDays, year, month,
                                day);
        // ICU offsets are positive east of UTC and Windows biases positive west of it. New York's
        // -5 hours become 300, and its hour of savings becomes a daylight bias of -60.
        result.bias = -raw / kMillisPerMinute;
        result.standardBias = 0;
        result.daylightBias = -savings / kMillisPerMinute;
        result.standardDate = TransitionFromRule(*standard->getRule(), false, raw, savings, year);
        result.daylightDate = TransitionFromRule(*daylight->getRule(), true, raw, savings, year);
    } else {
        // No daylight saving: the Windows records still carry the usual daylight bias of an hour.
        result.bias = -(initial->getRawOffset() + initial->getDSTSavings()) / kMillisPerMinute;
        result.standardBias = 0;
        result.daylightBias = -60;
    }
    // The caller's rule is written only here, so a failed call leaves it as it was.
    rule = result;
    return true;
}

std::string FormatUtcOffset(int bias)
{
    // The sign is printed separately and both parts use absolute values: a bias of 300 gives
    // "-05:00" and -330 gives "+05:30".
    const int offset = -bias;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                  std::abs(offset) % 60);
    return text;
}

// The city of a tz database id ("America/New_York" -> "New York"); empty for the Etc zones.
std::string CityOf(const std::string& zoneId)
{
    // The last slash counts, so "America/Argentina/Buenos_Aires" gives "Buenos Aires". An id
    // without a slash has no city.
    const auto slash = zoneId.rfind('/');
    if (slash == std::string::npos || zoneId.compare(0, 4, "Etc/") == 0)
        return {};
    std::string city = zoneId.substr(slash + 1);
    for (char& c : city)
        if (c == '_')
            c = ' ';
    return city;
}

// Lists the Windows zone ids from ICU's mapping table and reads each one's rule. The table handles
// are mutable because the const Open fills them, and the destructor closes them.
class IcuTimeZoneCatalogue : public TimeZoneCatalogue {
public:
    IcuTimeZoneCatalogue() : m_now(ucal_getNow()) {}

    ~IcuTimeZoneCatalogue() override
    {
        if (m_map)
            ures_close(m_map);
        if (m_top)
            ures_close(m_top);
    }

    bool Open(long& errorNumber) const override
    {
        // Opening again is harmless: the handles of the first successful call are kept.
        if (m_map)
            return true;
        UErrorCode status = U_ZERO_ERROR;
        m_top = ures_openDirect(nullptr, "windowsZones", &status);
        if (U_SUCCESS(status))
            m_map = ures_getByKey(m_top, "mapTimezones", nullptr, &status);
        if (U_FAILURE(status)) {
            errorNumber = status;
            if (m_map)
                ures_close(m_map);
            if (m_top)
                ures_close(m_top);
            // Clearing both handles keeps the destructor from closing them a second time and lets
            // a later Open try again.
            m_map = m_top = nullptr;
            return false;
        }
        return true;
    }

    std::string Location() const override { return kCatalogueLocation; }

    bool EntryName(std::size_t index, std::string& name) const override
    {
        // Before a successful Open there is no table, so every index counts as past the end.
        if (!m_map || index >= static_cast<std::size_t>(ures_getSize(m_map)))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        UResourceBundle* entry = ures_getByIndex(m_map, static_cast<int32_t>(index), nullptr, &status);
        const char* key = U_SUCCESS(status) ? ures_getKey(entry) : nullptr;
        // The key belongs to the entry, so it is copied before the entry is closed; afterwards the
        // pointer is only compared with null.
        if (key)
            name = key;
        ures_close(entry);
        return key != nullptr;
    }

    bool ReadEntry(const std::string& name, std::string& displayName, TimeZoneInformation& rule,
                   std::string& standardName) const override
    {
        const std::string zoneId = ZoneIdForWindowsId(name);
        if (zoneId.empty())
            return false;
        const auto zone = CreateZone(zoneId);
        if (!zone || !RuleOfZone(*zone, m_now, rule))
            return false;
        // For Eastern Standard Time this gives "(UTC-05:00) Eastern Standard Time (New York)". The
        // offset is the standard one, even while daylight time is in force.
        displayName = "(UTC" + FormatUtcOffset(rule.bias) + ") " + name;
        if (const std::string city = CityOf(zoneId); !city.empty())
            displayName += " (" + city + ")";
        standardName = name;
        return true;
    }

private:
    // Taken once at construction, so all entries of a catalogue are read for the same moment.
    UDate m_now;
    mutable UResourceBundle* m_top = nullptr;
    mutable UResourceBundle* m_map = nullptr;
};

} // namespace

std::unique_ptr<TimeZoneCatalogue> MakeSystemTimeZoneCatalogue()
{
    return std::make_unique<IcuTimeZoneCatalogue>();
}

std::string ZoneIdForWindowsId(const std::string& windowsId)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString zoneId;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(windowsId), nullptr, zoneId, status);
    // An id without a mapping leaves the text empty without raising an error, so both are tested.
    if (U_FAILURE(status) || zoneId.isEmpty())
        return {};
    return ToUtf8(zoneId);
}

bool ZoneRuleAt(const std::string& zoneId, double utcMilliseconds, TimeZoneInformation& rule)
{
    const auto zone = CreateZone(zoneId);
    return zone && RuleOfZone(*zone, utcMilliseconds, rule);
}

bool ReadMachineTimeZone(TimeZoneInformation& rule, std::string& standardName)
{
    // Detected afresh on every call, so a change of the machine's zone is seen at once. ICU detects
    // into a buffer of its own, so a feed's worker and the main thread must not detect at once.
    static std::mutex detection;
    std::unique_ptr<icu::TimeZone> zone;
    {
        // The lock covers only the detection; the zone returned belongs to this call and is read
        // without it.
        const std::lock_guard lock(detection);
        zone.reset(icu::TimeZone::detectHostTimeZone());
    }
    if (!zone)
        return false;
    icu::UnicodeString id;
    zone->getID(id);
    if (id == icu::UnicodeString(kUnknownZone))
        return false;
    if (!RuleOfZone(*zone, ucal_getNow(), rule))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString windowsId;
    icu::TimeZone::getWindowsID(id, windowsId, status);
    // Zones without a Windows equivalent leave windowsId empty, and the tz database id is used
    // instead.
    standardName = ToUtf8(U_SUCCESS(status) && !windowsId.isEmpty() ? windowsId : id);
    return true;
}

} // namespace foundation

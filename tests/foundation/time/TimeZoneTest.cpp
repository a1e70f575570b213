/*
 * Tests the time zone rules, the sorted zone list, the reading of the machine's own zone, and the
 * agreement of the rules with the tz database as ICU holds it. The rule tests use hand-made rules
 * with known answers, and the list tests a scripted catalogue. Later tests share one system zone
 * list, loaded on first use. Some tests change the TZ variable of the whole process and put it
 * back afterwards, so they must not run beside other threads that read it.
 */
#include "foundation/time/TimeZone.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/SystemTimeZones.h"

#include <gtest/gtest.h>

#include <unicode/basictz.h>
#include <unicode/rbtz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include <unicode/ucal.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using foundation::DateTime;
using foundation::SystemTime;
using foundation::TimeZoneInformation;

namespace {

// The year keeps its default, which marks a yearly change rather than an exact date. The
// occurrence goes into the day member: 1 to 4 count from the start of the month, 5 means the last.
// Values are not checked, since some tests pass impossible ones on purpose.
SystemTime Yearly(int month, int dayOfWeek, int occurrence, int hour, int minute = 0)
{
    SystemTime st;
    st.month = static_cast<std::uint16_t>(month);
    st.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    st.day = static_cast<std::uint16_t>(occurrence);
    st.hour = static_cast<std::uint16_t>(hour);
    st.minute = static_cast<std::uint16_t>(minute);
    return st;
}

// Mind the order: the change to standard time comes before the change to daylight time. The
// standard bias is left at its default.
TimeZoneInformation Rule(int bias, SystemTime toStandard, SystemTime toDaylight, int daylightBias = -60)
{
    TimeZoneInformation r;
    r.bias = bias;
    r.daylightBias = daylightBias;
    r.standardDate = toStandard;
    r.daylightDate = toDaylight;
    return r;
}

const TimeZoneInformation kUsEastern = Rule(300, Yearly(11, 0, 1, 2), Yearly(3, 0, 2, 2));
// South of the equator daylight time starts in October and ends in April, so it spans the new year
// and the daylight date lies later in the year than the standard date.
const TimeZoneInformation kSydney = Rule(-600, Yearly(4, 0, 1, 3), Yearly(10, 0, 1, 2));
// Empty change dates, with month 0, mean no daylight time. The daylight bias of -60 is still
// filled in and must have no effect.
const TimeZoneInformation kTokyo = Rule(-540, {}, {});

// Compares after rounding to whole seconds, as dates are fractions of days. Validity is not
// checked, so the callers test the conversion's success first.
bool SameSecond(const DateTime& a, const DateTime& b)
{
    return std::llround((a - b) * 86400.0) == 0;
}

std::string Text(const DateTime& d)
{
    std::ostringstream s;
    s << d.GetYear() << "-" << d.GetMonth() << "-" << d.GetDay() << " " << d.GetHour() << ":" << d.GetMinute() << ":"
      << d.GetSecond();
    return s.str();
}

} // namespace

// The first Sunday of March 2024 is the 3rd, so occurrence 2 gives the 10th. Occurrence 5 takes
// the last one even where only four exist: the Sundays of October 2026 are the 4th, 11th, 18th and
// 25th, and the 25th is expected.
TEST(TimeZoneRule, TransitionDateInYear)
{
    struct Case {
        SystemTime rule;
        int year;
        bool ok;
        DateTime expected;
    };
    const Case cases[] = {
        {Yearly(3, 0, 2, 2), 2024, true, DateTime(2024, 3, 10, 2, 0, 0)},   // second Sunday of March
        {Yearly(11, 0, 1, 2), 2024, true, DateTime(2024, 11, 3, 2, 0, 0)},  // first Sunday
        {Yearly(3, 0, 5, 1), 2024, true, DateTime(2024, 3, 31, 1, 0, 0)},   // last Sunday on the 31st
        {Yearly(10, 0, 5, 3), 2026, true, DateTime(2026, 10, 25, 3, 0, 0)}, // last Sunday on the 25th
        {Yearly(2, 4, 5, 0), 2024, true, DateTime(2024, 2, 29, 0, 0, 0)},   // last Thursday, leap day
        {Yearly(2, 6, 4, 23, 59), 2025, true, DateTime(2025, 2, 22, 23, 59, 0)},
        {Yearly(3, 0, 0, 2), 2024, false, DateTime()}, // occurrence 0
        {Yearly(3, 0, 6, 2), 2024, false, DateTime()}, // occurrence 6
        {Yearly(0, 0, 1, 2), 2024, false, DateTime()}, // month 0
        {Yearly(3, 7, 1, 2), 2024, false, DateTime()}, // no weekday 7
        {Yearly(3, 0, 1, 24), 2024, false, DateTime()},
    };
    for (const auto& c : cases) {
        // A marker value no case expects, to show that a failed call leaves the result alone.
        DateTime result(-1.0);
        EXPECT_EQ(GetTransitionDateInYear(c.rule, c.year, result), c.ok) << c.rule.month << "/" << c.rule.day;
        if (c.ok)
            EXPECT_TRUE(SameSecond(result, c.expected)) << Text(result);
        else
            EXPECT_EQ(result.Value(), -1.0); // untouched
    }
}

// In the shifted form each value from the weekday on sits one member later: the weekday 0 in day,
// the occurrence 2 in hour, the hour 2 in minute. The two forms must match in either order, while
// a real difference in hour, month or year must not.
TEST(TimeZoneRule, SameTransitionDateAcceptsARuleStoredOneMemberApart)
{
    const SystemTime a = Yearly(3, 0, 2, 2, 0);
    SystemTime shifted{}; // wDayOfWeek..wSecond of `a` stored from wDay on
    shifted.month = 3;
    shifted.day = 0;
    shifted.hour = 2;
    shifted.minute = 2;
    shifted.second = 0;
    shifted.milliseconds = 0;
    EXPECT_TRUE(CTimeZone::SameTransitionDate(a, a));
    EXPECT_TRUE(CTimeZone::SameTransitionDate(a, shifted));
    EXPECT_TRUE(CTimeZone::SameTransitionDate(shifted, a));
    EXPECT_FALSE(CTimeZone::SameTransitionDate(a, Yearly(3, 0, 2, 3)));
    EXPECT_FALSE(CTimeZone::SameTransitionDate(a, Yearly(4, 0, 2, 2)));
    SystemTime otherYear = a;
    // With a year set the date is valid for that year only, so it differs from the yearly rule.
    otherYear.year = 2024;
    EXPECT_FALSE(CTimeZone::SameTransitionDate(a, otherYear));

    CTimeZone x, y;
    x.m_rule = kUsEastern;
    y.m_rule = kUsEastern;
    y.m_rule.daylightDate = shifted;
    y.m_displayName = "other names do not matter";
    EXPECT_TRUE(x.HasSameRule(y));
    // Equal change dates are not enough; the biases must agree too.
    y.m_rule.daylightBias = -30;
    EXPECT_FALSE(x.HasSameRule(y));
}

// State 0 is standard time, 1 daylight time, and 2 means that the rule's dates cannot be formed.
// The standard date is given in daylight time, so in local standard time the change comes an hour
// earlier: New York's 02:00 on 3 November turns into 01:00, which puts the whole repeated hour
// into standard time.
TEST(TimeZoneRule, DaylightStateNorthSouthAndWithout)
{
    struct Case {
        TimeZoneInformation rule;
        DateTime date;
        int state;
    };
    TimeZoneInformation unformable = kUsEastern;
    unformable.daylightDate.day = 0;
    TimeZoneInformation exactDates = kUsEastern; // a rule for one year only
    // With a year present the fourth number is a day of the month: 1 April to 1 September 2024.
    // The rule does not recur, so June 2025 lies after its end and is standard time.
    exactDates.daylightDate = {2024, 4, 0, 1, 0, 0, 0, 0};
    exactDates.standardDate = {2024, 9, 0, 1, 0, 0, 0, 0};
    const Case cases[] = {
        {kUsEastern, DateTime(2024, 7, 1, 12, 0, 0), 1},
        {kUsEastern, DateTime(2024, 1, 15, 12, 0, 0), 0},
        {kUsEastern, DateTime(2024, 3, 10, 1, 59, 59), 0},
        {kUsEastern, DateTime(2024, 3, 10, 2, 0, 0), 1}, // the skipped hour counts as daylight
        {kUsEastern, DateTime(2024, 11, 3, 0, 59, 59), 1},
        {kUsEastern, DateTime(2024, 11, 3, 1, 0, 0), 0}, // the repeated hour counts as standard
        {kSydney, DateTime(2024, 1, 15, 12, 0, 0), 1},
        {kSydney, DateTime(2024, 7, 1, 12, 0, 0), 0},
        {kSydney, DateTime(2024, 4, 7, 1, 59, 59), 1},
        {kSydney, DateTime(2024, 4, 7, 2, 0, 0), 0},
        {kSydney, DateTime(2024, 10, 6, 2, 0, 0), 1},
        {kTokyo, DateTime(2024, 7, 1, 12, 0, 0), 0},
        {Rule(300, Yearly(11, 0, 1, 2), Yearly(0, 0, 2, 2)), DateTime(2024, 7, 1), 0},
        {unformable, DateTime(2024, 7, 1), 2},
        {exactDates, DateTime(2024, 6, 1), 1},
        {exactDates, DateTime(2025, 6, 1), 0}, // the exact dates, not the date's year, decide
        {exactDates, DateTime(2024, 10, 1), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDaylightStateForDate(c.date, c.rule), c.state) << Text(c.date);
}

TEST(TimeZoneRule, ConversionsAndTheirFailures)
{
    DateTime utc;
    // In July 12:00 + (300 - 60) minutes is 16:00; in January, below, the full 300 minutes give
    // 17:00.
    ASSERT_TRUE(ZoneTimeToUtc(DateTime(2024, 7, 1, 12, 0, 0), kUsEastern, utc));
    EXPECT_TRUE(SameSecond(utc, DateTime(2024, 7, 1, 16, 0, 0)));
    ASSERT_TRUE(ZoneTimeToUtc(DateTime(2024, 1, 2, 12, 0, 0), kUsEastern, utc));
    EXPECT_TRUE(SameSecond(utc, DateTime(2024, 1, 2, 17, 0, 0)));

    // Without a daylight rule the bias alone applies, whatever the standard bias says.
    TimeZoneInformation noDaylight = kTokyo;
    // If this were added, 09:00 in Tokyo would give 00:30 UTC instead of midnight.
    noDaylight.standardBias = 30;
    ASSERT_TRUE(ZoneTimeToUtc(DateTime(2024, 7, 1, 9, 0, 0), noDaylight, utc));
    EXPECT_TRUE(SameSecond(utc, DateTime(2024, 7, 1, 0, 0, 0)));

    DateTime local;
    // The fields come as month, day, year, then the time.
    ASSERT_TRUE(UtcFieldsToZoneTime(7, 1, 2024, 16, 0, 0, kUsEastern, local));
    EXPECT_TRUE(SameSecond(local, DateTime(2024, 7, 1, 12, 0, 0)));
    // January is summer in Sydney: UTC + 600 + 60 minutes, so 01:30 becomes 12:30.
    ASSERT_TRUE(UtcToZoneTime(DateTime(2024, 1, 15, 1, 30, 0), kSydney, local));
    EXPECT_TRUE(SameSecond(local, DateTime(2024, 1, 15, 12, 30, 0)));

    // Failures leave the result alone.
    TimeZoneInformation unformable = kUsEastern;
    unformable.standardDate.day = 9;
    // One value goes through all the failing calls, and the check after them catches a write by
    // any of the four: an invalid date, an unformable rule in both directions, and 30 February.
    DateTime untouched(123.0);
    EXPECT_FALSE(ZoneTimeToUtc(DateTime::Invalid(), kUsEastern, untouched));
    EXPECT_FALSE(ZoneTimeToUtc(DateTime(2024, 7, 1), unformable, untouched));
    EXPECT_FALSE(UtcToZoneTime(DateTime(2024, 7, 1), unformable, untouched));
    EXPECT_FALSE(UtcFieldsToZoneTime(2, 30, 2024, 0, 0, 0, kUsEastern, untouched));
    EXPECT_EQ(untouched.Value(), 123.0);

    // Comparisons work on whole seconds: 0.4 s rounds away, so the two count as the same second,
    // while 0.6 s rounds up to the next.
    EXPECT_TRUE(IsAtOrAfterSecond(DateTime(2024, 1, 1), DateTime(2024, 1, 1) + 0.4 / 86400));
    EXPECT_TRUE(IsBeforeSecond(DateTime(2024, 1, 1), DateTime(2024, 1, 1) + 0.6 / 86400));
}

// The machine's rule is passed in before the target's, which keeps the test independent of the
// computer it runs on. Noon in New York in July is 16:00 UTC and 18:00 in Berlin.
TEST(TimeZoneRule, LocalTimeToZoneTimeGoesThroughUtcWithTheMachineZone)
{
    const TimeZoneInformation berlin = Rule(-60, Yearly(10, 0, 5, 3), Yearly(3, 0, 5, 2));
    DateTime zone;
    ASSERT_TRUE(LocalTimeToZoneTime(DateTime(2024, 7, 1, 12, 0, 0), kUsEastern, berlin, zone));
    EXPECT_TRUE(SameSecond(zone, DateTime(2024, 7, 1, 18, 0, 0)));
    // New York has moved its clocks, Berlin not yet.
    ASSERT_TRUE(LocalTimeToZoneTime(DateTime(2024, 3, 15, 12, 0, 0), kUsEastern, berlin, zone));
    EXPECT_TRUE(SameSecond(zone, DateTime(2024, 3, 15, 17, 0, 0)));
}

// ---- the zone list ----------------------------------------------------------------------------

namespace {

std::unique_ptr<CTimeZone> Zone(int bias, const char* display)
{
    auto z = std::make_unique<CTimeZone>();
    z->m_rule.bias = bias;
    z->m_displayName = display;
    return z;
}

// A catalogue scripted by a test: entries in order, each with its values or missing ones.
class ScriptedCatalogue : public foundation::TimeZoneCatalogue {
public:
    // One scripted zone. An unreadable entry fails when its name is asked for, an incomplete one
    // only when its values are read; the loader has to treat the two differently.
    struct Entry {
        std::string name;
        bool readable = true;
        bool complete = true; // false: a value (the standard name) is missing
        int bias = 0;
    };
    std::vector<Entry> m_entries;
    bool m_opens = true;

    bool Open(long& errorNumber) const override
    {
        // Set whether or not the opening succeeds; the number shows up in the expected message
        // "returned: 2".
        errorNumber = 2;
        return m_opens;
    }
    std::string Location() const override { return "Zones"; }
    // Past the end and unreadable both answer false, so a caller cannot tell them apart. That is
    // why an unreadable first entry is reported as an empty folder and a later one simply ends the
    // list.
    bool EntryName(std::size_t index, std::string& name) const override
    {
        if (index >= m_entries.size() || !m_entries[index].readable)
            return false;
        name = m_entries[index].name;
        return true;
    }
    // Looks the entry up by name, not by index, and leaves the outputs alone when it is incomplete
    // or unknown.
    bool ReadEntry(const std::string& name, std::string& display, TimeZoneInformation& rule,
                   std::string& standardName) const override
    {
        for (const auto& e : m_entries) {
            if (e.name == name && e.complete) {
                display = "(" + name + ")";
                // Starts from an empty rule, so nothing of the zone read before it stays in the
                // caller's variable.
                rule = TimeZoneInformation{};
                rule.bias = e.bias;
                standardName = name + " Std";
                return true;
            }
        }
        return false;
    }
};

} // namespace

// A larger bias lies further west, so 300 comes first and -600 last. Equal biases are ordered by
// the bytes of the display name, which puts "Berlin" before "amsterdam".
TEST(TimeZoneList, InsertSortedRunsWestToEastThenByName)
{
    CTimeZonePtrList list;
    list.InsertSorted(Zone(-60, "Berlin"));
    list.InsertSorted(Zone(300, "New York"));
    list.InsertSorted(Zone(0, "London"));
    list.InsertSorted(Zone(300, "Bogota"));
    list.InsertSorted(Zone(-60, "amsterdam")); // bytes: capitals sort first
    list.InsertSorted(Zone(-600, "Sydney"));
    const char* expected[] = {"Bogota", "New York", "London", "Berlin", "amsterdam", "Sydney"};
    // Stops the test here on a wrong size, as the loop indexes both sequences by the same counter.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].m_displayName, expected[i]);
}

TEST(TimeZoneList, LoadSkipsIncompleteEntriesAndReportsBrokenCatalogues)
{
    ScriptedCatalogue catalogue;
    catalogue.m_entries = {{"A", true, true, 0}, {"B", true, false, 60}, {"C", true, true, -60}};
    CTimeZonePtrList list;
    std::string error;
    ASSERT_TRUE(list.LoadFrom(catalogue, error)) << error;
    ASSERT_EQ(list.size(), 2u); // "B" lacks its standard name and is skipped
    EXPECT_EQ(list[0].m_displayName, "(A)");
    EXPECT_EQ(list[1].m_standardName, "C Std");
    EXPECT_EQ(list[1].m_rule.bias, -60);

    struct Case {
        ScriptedCatalogue catalogue;
        std::string error;
    };
    // Four ways to end up without zones. A catalogue that does not open and one that yields no
    // name give messages naming the location; one whose entries all lack values gives the message
    // about the format.
    ScriptedCatalogue closed;
    closed.m_opens = false;
    ScriptedCatalogue empty;
    ScriptedCatalogue firstUnreadable;
    firstUnreadable.m_entries = {{"A", false}, {"B"}};
    ScriptedCatalogue allIncomplete;
    allIncomplete.m_entries = {{"A", true, false}, {"B", true, false}};
    const Case failures[] = {
        {closed, "Opening time zone folder returned: 2\nSubkey used: Zones"},
        {empty, "Time Zones folder is empty.\nSubkey: Zones"},
        {firstUnreadable, "Time Zones folder is empty.\nSubkey: Zones"},
        {allIncomplete, "Time Zones in unexpected format in registry."},
    };
    for (const auto& c : failures) {
        // A fresh list and message for each case, so that nothing left by the case before can
        // satisfy the checks.
        CTimeZonePtrList l;
        std::string e;
        EXPECT_FALSE(l.LoadFrom(c.catalogue, e));
        EXPECT_EQ(e, c.error);
    }

    // A later unreadable entry just ends the list.
    ScriptedCatalogue laterUnreadable;
    // The third entry could be read, but the loading stops at the second, so one zone is expected.
    laterUnreadable.m_entries = {{"A"}, {"B", false}, {"C"}};
    CTimeZonePtrList l;
    EXPECT_TRUE(l.LoadFrom(laterUnreadable, error));
    EXPECT_EQ(l.size(), 1u);
}

namespace {

// The system's zone list, loaded once for the tests below.
const CTimeZonePtrList& SystemZones()
{
    static CTimeZonePtrList list;
    // The initialiser of this static runs once, on the first call, and fills the list declared
    // above it. A failed load is therefore reported in whichever test happens to call first, and
    // later tests see the same list without another attempt.
    static const bool loaded = [] {
        std::string error;
        const bool ok = list.LoadFromRegistry(error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)loaded;
    return list;
}

// Searches by the Windows standard name and returns nullptr when nothing matches. The zone stays
// owned by the shared list, which lives until the program ends, so the pointer may be kept but not
// deleted.
const CTimeZone* FindSystemZone(const std::string& standardName)
{
    for (const auto& z : SystemZones())
        if (z->m_standardName == standardName)
            return z.get();
    return nullptr;
}

} // namespace

TEST(SystemTimeZones, ListHoldsTheWindowsZonesWithTodaysRules)
{
    const auto& zones = SystemZones();
    ASSERT_GT(zones.size(), 100u);
    // Checks each neighbouring pair for the same order as InsertSorted keeps: bias falling, then
    // display name rising.
    for (std::size_t i = 1; i < zones.size(); ++i) {
        const auto& a = zones[i - 1];
        const auto& b = zones[i];
        EXPECT_TRUE(a.m_rule.bias > b.m_rule.bias ||
                    (a.m_rule.bias == b.m_rule.bias && a.m_displayName <= b.m_displayName));
    }
    const CTimeZone* eastern = FindSystemZone("Eastern Standard Time");
    ASSERT_NE(eastern, nullptr);
    EXPECT_EQ(eastern->m_displayName, "(UTC-05:00) Eastern Standard Time (New York)");

    // The rules that new portfolios store for their exchanges: those still in force match a
    // system zone's rule exactly, so refreshing the exchanges leaves them alone; the zones whose
    // laws changed since (Sydney, Auckland) or whose stored times were off (Bucharest) do not.
    struct Stored {
        const char* zone;
        TimeZoneInformation rule;
        // Whether the system's zone is expected to have this very rule still. An update of the
        // zone data can change the answer.
        bool current;
    };
    const TimeZoneInformation europe = Rule(-60, Yearly(10, 0, 5, 3), Yearly(3, 0, 5, 2));
    const Stored stored[] = {
        {"W. Europe Standard Time", europe, true},
        {"Romance Standard Time", europe, true},
        {"Central Europe Standard Time", europe, true},
        {"Central European Standard Time", europe, true},
        {"China Standard Time", Rule(-480, {}, {}), true},
        {"Korea Standard Time", Rule(-540, {}, {}), true},
        {"Tokyo Standard Time", Rule(-540, {}, {}), true},
        {"Singapore Standard Time", Rule(-480, {}, {}), true},
        {"SE Asia Standard Time", Rule(-420, {}, {}), true},
        {"South Africa Standard Time", Rule(-120, {}, {}), true},
        {"Greenwich Standard Time", Rule(0, {}, {}), true},
        {"Eastern Standard Time", kUsEastern, true},
        {"GMT Standard Time", Rule(0, Yearly(10, 0, 5, 2), Yearly(3, 0, 5, 1)), true},
        {"FLE Standard Time", Rule(-120, Yearly(10, 0, 5, 4), Yearly(3, 0, 5, 3)), true},
        {"GTB Standard Time", Rule(-120, Yearly(10, 0, 5, 3), Yearly(3, 0, 5, 2)), false},
        {"AUS Eastern Standard Time", Rule(-600, Yearly(3, 0, 5, 3), Yearly(10, 0, 5, 2)), false},
        {"New Zealand Standard Time", Rule(-720, Yearly(3, 0, 3, 3), Yearly(10, 0, 1, 2)), false},
    };
    for (const auto& s : stored) {
        const CTimeZone* zone = FindSystemZone(s.zone);
        ASSERT_NE(zone, nullptr) << s.zone;
        // Only the rule needs filling in, as HasSameRule does not look at names.
        CTimeZone storedZone;
        storedZone.m_rule = s.rule;
        EXPECT_EQ(zone->HasSameRule(storedZone), s.current) << s.zone;
    }
    // Sydney now changes on the first Sundays of April and October, where the stored rule has the
    // last Sundays of March and October. The lookup needs no null check here because the loop
    // above has already asserted that this zone exists.
    EXPECT_EQ(FindSystemZone("AUS Eastern Standard Time")->m_rule, Rule(-600, Yearly(4, 0, 1, 3), Yearly(10, 0, 1, 2)));
}

namespace {

// Sets the process's TZ variable for the length of a scope and restores it on leaving, also when
// an ASSERT returns early. The environment belongs to the whole process, so no other thread may be
// reading it meanwhile.
class ScopedMachineZone {
public:
    explicit ScopedMachineZone(const char* zone)
    {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ at once; the destructor does the same after
        // restoring it.
        tzset();
    }
    ~ScopedMachineZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set, which must be restored by unsetting it: an empty TZ is not the
    // same as none.
    std::optional<std::string> m_old;
};

} // namespace

// Two zones are read one after the other in the same process, so an answer kept from the first
// reading would fail the second block. The TZ names come from the tz database, while the names
// read back are those of Windows.
TEST(SystemTimeZones, MachineZoneIsReadAfresh)
{
    {
        ScopedMachineZone machine("America/New_York");
        CTimeZone current;
        ASSERT_TRUE(current.ReadCurrent());
        EXPECT_EQ(current.m_displayName, "<Current>");
        EXPECT_EQ(current.m_standardName, "Eastern Standard Time");
        EXPECT_EQ(current.m_rule, kUsEastern);
    }
    {
        ScopedMachineZone machine("Asia/Tokyo");
        CTimeZone current;
        ASSERT_TRUE(current.ReadCurrent());
        EXPECT_EQ(current.m_standardName, "Tokyo Standard Time");
        EXPECT_EQ(current.m_rule, kTokyo);
        // Noon in Tokyo is 03:00 in UTC, all year.
        DateTime utcTime;
        // Without a machine rule among its arguments the function reads the machine's own zone,
        // which the guard has set to Tokyo. The rule passed is the target, here UTC.
        ASSERT_TRUE(LocalTimeToZoneTime(DateTime(2024, 7, 1, 12, 0, 0), Rule(0, {}, {}), utcTime));
        EXPECT_TRUE(SameSecond(utcTime, DateTime(2024, 7, 1, 3, 0, 0)));

        // An exchange on UTC runs nine hours behind the machine.
        CExchangeInfo exchange;
        exchange.m_zone = Rule(0, {}, {});
        // The offset is in days, so it is multiplied by 24 to compare hours; the tolerance of
        // 1/3600 hour is one second.
        EXPECT_NEAR(exchange.GetOffsetFromLocalTime() * 24.0, -9.0, 1.0 / 3600.0);
    }
}

// A feed's worker converts to an exchange's time while the main thread reads the machine's zone
// another way: each pair of the program's ways into the machine's zone, run at once from two
// threads, gives each thread the whole answer it gives alone. Without TZ the zone is detected from
// the machine's own files, the path whose buffer the two would share.
TEST(SystemTimeZones, TwoThreadsReadTheMachineZoneAtOnce)
{
    using Read = std::function<std::string()>;
    // Each entry returns its success flag and what it read joined into one string, so a wrong or
    // half-read value shows as a different string.
    const std::vector<std::pair<std::string, Read>> ways{
        {"ReadMachineTimeZone",
         [] {
             TimeZoneInformation rule;
             std::string name;
             const bool read = foundation::ReadMachineTimeZone(rule, name);
             return std::to_string(read) + name + std::to_string(rule.bias);
         }},
        {"CTimeZone::ReadCurrent",
         [] {
             CTimeZone zone;
             const bool read = zone.ReadCurrent();
             return std::to_string(read) + zone.m_standardName;
         }},
        {"LocalTimeToZoneTime",
         [] {
             DateTime utc;
             const bool read = LocalTimeToZoneTime(DateTime(2024, 7, 1, 12, 0, 0), Rule(0, {}, {}), utc);
             return std::to_string(read) + std::to_string(utc.Value());
         }},
    };
    std::optional<std::string> tz;
    if (const char* set = std::getenv("TZ"))
        tz = set;
    // Done while only the main thread runs, as changing the environment beside a reading thread is
    // not allowed. The old value is put back after the last worker has been joined.
    unsetenv("TZ");
    tzset();
    // Goes through all nine ordered pairs, each way also against itself.
    for (const auto& [workerName, workerRead] : ways)
        for (const auto& [mainName, mainRead] : ways) {
            // The reference answers are taken before the worker starts, with nothing running
            // beside them.
            const std::string workerAlone = workerRead();
            const std::string mainAlone = mainRead();
            // Repeats the read 100 times to give the threads a chance to overlap, and counts the
            // answers equal to the undisturbed one.
            auto whole = [](const Read& read, const std::string& alone) {
                int count = 0;
                for (int i = 0; i < 100; ++i)
                    count += read() == alone;
                return count;
            };
            int workerWhole = 0;
            std::thread worker([&] { workerWhole = whole(workerRead, workerAlone); });
            const int mainWhole = whole(mainRead, mainAlone);
            // The worker writes its count through a reference, so the count may be read only after
            // this join.
            worker.join();
            EXPECT_EQ(workerWhole, 100) << workerName << " on the worker beside " << mainName;
            EXPECT_EQ(mainWhole, 100) << mainName << " on the main thread beside " << workerName;
        }
    if (tz)
        setenv("TZ", tz->c_str(), 1);
    tzset();
}

// ---- agreement with the tz database -----------------------------------------------------------

namespace {

constexpr double kMsPerDay = 86400000.0;
// The serial day number of 1 January 1970, where ICU's milliseconds start.
constexpr double kUnixEpochSerial = 25569.0;

// Half a day of milliseconds, 43200000, gives 25569.5: noon on 1 January 1970.
DateTime FromUnixMs(double ms)
{
    return DateTime(ms / kMsPerDay + kUnixEpochSerial);
}

double UnixMsOf(int year, int month, int day)
{
    return (static_cast<double>(DateTime::DaysFromCivil(year, month, day)) - kUnixEpochSerial) * kMsPerDay;
}

// Milliseconds to add to UTC to get local time, so the sign is opposite to that of a rule's bias:
// New York in winter is -18000000 here and 300 there. The false tells ICU that the time passed is
// UTC.
int TotalOffset(const icu::TimeZone& zone, double utcMs)
{
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(utcMs, false, raw, dst, status);
    return raw + dst;
}

// Offset changes of a zone in [from, to): time and total offset after.
std::vector<std::pair<double, int>> Transitions(const icu::BasicTimeZone& zone, double from, double to)
{
    std::vector<std::pair<double, int>> out;
    icu::TimeZoneTransition tr;
    double t = from;
    // With false ICU looks strictly after the given time. Together with moving that time to the
    // change just found, this is what brings the loop to its end.
    while (zone.getNextTransition(t, false, tr) && tr.getTime() < to) {
        out.emplace_back(tr.getTime(), tr.getTo()->getRawOffset() + tr.getTo()->getDSTSavings());
        t = tr.getTime();
    }
    return out;
}

// Today's yearly rule of the zone as an ICU zone of its own, in force in every year.
std::unique_ptr<icu::BasicTimeZone> TodaysRuleForEveryYear(const icu::BasicTimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU allocates these rules and leaves them to the caller. The initial one is handed on to the
    // new zone, which then owns it.
    icu::InitialTimeZoneRule* initial = nullptr;
    icu::AnnualTimeZoneRule* standard = nullptr;
    icu::AnnualTimeZoneRule* daylight = nullptr;
    zone.getSimpleRulesNear(ucal_getNow(), initial, standard, daylight, status);
    auto result = std::make_unique<icu::RuleBasedTimeZone>("today", initial);
    for (icu::AnnualTimeZoneRule* annual : {standard, daylight}) {
        // A zone without daylight time has no yearly rules to copy.
        if (!annual)
            continue;
        icu::UnicodeString name;
        annual->getName(name);
        // The rule from ICU holds only from about now on, so a copy is made that starts in 1900
        // and has no end. The zone takes ownership of the copy, and the original is deleted below.
        result->addTransitionRule(new icu::AnnualTimeZoneRule(name, annual->getRawOffset(), annual->getDSTSavings(),
                                                              *annual->getRule(), 1900,
                                                              icu::AnnualTimeZoneRule::MAX_YEAR),
                                  status);
        delete annual;
    }
    // Must follow the last added rule; before this call the zone cannot answer for any time.
    result->complete(status);
    EXPECT_TRUE(U_SUCCESS(status));
    return result;
}

// GoogleTest accepts only letters, digits and underscores in test names, so "W. Europe Standard
// Time" becomes "WEuropeStandardTime". The results must also stay distinct within the suite.
std::string ParamName(const testing::TestParamInfo<const char*>& info)
{
    std::string name;
    for (const char* c = info.param; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

} // namespace

// Carries nothing but the parameter, a Windows standard name; each zone becomes a test of its own.
class ExchangeZoneAgreement : public testing::TestWithParam<const char*> {};

// For every sampled moment of 2008 to 2030, UTC to zone time gives the tz database's local time,
// and zone time back to UTC gives the moment again unless the local time is ambiguous or skipped
// (the repeated and the missing hour of a change). The rule is the system list's rule of today,
// so only years in which today's rule was (or will be) in force are compared; the test says which
// years it left out and insists on most of them.
TEST_P(ExchangeZoneAgreement, ConversionsMatchTheTzDatabase)
{
    const std::string windowsId = GetParam();
    const CTimeZone* listed = FindSystemZone(windowsId);
    ASSERT_NE(listed, nullptr) << windowsId;
    const TimeZoneInformation rule = listed->m_rule;

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString zoneId;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(windowsId), nullptr, zoneId, status);
    // An unknown Windows name is no error for ICU but leaves the id empty, so both are checked.
    ASSERT_TRUE(U_SUCCESS(status) && !zoneId.isEmpty());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(zoneId));
    // Transitions and yearly rules are offered only by BasicTimeZone, not by the general interface
    // that createTimeZone returns.
    auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get());
    ASSERT_NE(basic, nullptr);
    const auto todaysRule = TodaysRuleForEveryYear(*basic);

    std::vector<int> yearsLeftOut;
    int compared = 0;
    std::vector<std::string> failures;
    // Keeps the first ten messages, since one wrong rule could fail at thousands of samples. The
    // first alone is enough to fail the test.
    auto fail = [&](const std::string& what) {
        if (failures.size() < 10)
            failures.push_back(what);
    };

    for (int year = 2008; year <= 2030; ++year) {
        const double from = UnixMsOf(year, 1, 1);
        const double to = UnixMsOf(year + 1, 1, 1);
        const auto transitions = Transitions(*basic, from - kMsPerDay, to + kMsPerDay);
        // A year counts only if both zones change at the same moments to the same offsets, looking
        // one day beyond each end. The offset at the start is compared as well, because in a year
        // without changes both lists are empty and would match whatever the offsets are.
        if (transitions != Transitions(*todaysRule, from - kMsPerDay, to + kMsPerDay) ||
            TotalOffset(*zone, from) != TotalOffset(*todaysRule, from)) {
            yearsLeftOut.push_back(year);
            continue;
        }

        std::vector<double> samples;
        // The step is 169 hours, so each sample falls one hour later in the day than the one
        // before; this gives 52 samples a year.
        for (double t = from; t < to; t += 7 * kMsPerDay + 3600000.0) // weekly, the hour moving on
            samples.push_back(t);
        for (const auto& [at, offset] : transitions) {
            (void)offset;
            // Faults are likeliest around a change, so two days on either side are sampled
            // closely: 385 moments for each change.
            for (double t = at - 2 * kMsPerDay; t <= at + 2 * kMsPerDay; t += 900000.0) // every 15 minutes
                samples.push_back(t);
            // The last second before the change, which the 15-minute grid does not hit.
            samples.push_back(at - 1000.0);
        }

        for (const double utcMs : samples) {
            ++compared;
            const double localMs = utcMs + TotalOffset(*zone, utcMs);
            const DateTime utc = FromUnixMs(utcMs);
            const DateTime expectedLocal = FromUnixMs(localMs);
            DateTime local;
            if (!UtcToZoneTime(utc, rule, local) || !SameSecond(local, expectedLocal))
                fail("UTC " + Text(utc) + " gave " + Text(local) + ", expected " + Text(expectedLocal));

            // Local times that name one moment only.
            int moments = 0;
            // Tries the local time with the standard and the daylight offset, and counts those UTC
            // candidates at which the zone really shows that local time. In New York 01:30 on 3
            // November 2024 fits both 05:30 and 06:30 UTC, so the count is 2 and the way back is
            // not tested.
            for (const int offset : {-rule.bias * 60000, -(rule.bias + rule.daylightBias) * 60000}) {
                const double candidate = localMs - offset;
                if (candidate + TotalOffset(*zone, candidate) == localMs)
                    ++moments;
            }
            // Without daylight time each local time names one moment, but a daylight bias of 0
            // would make both candidates the same and count it twice.
            if (rule.standardDate.month == 0)
                moments = 1;
            if (moments != 1)
                continue;
            DateTime back;
            if (!ZoneTimeToUtc(expectedLocal, rule, back) || !SameSecond(back, utc))
                fail("local " + Text(expectedLocal) + " gave UTC " + Text(back) + ", expected " + Text(utc));
        }
    }

    for (const auto& f : failures)
        ADD_FAILURE() << windowsId << ": " << f;
    std::string leftOut;
    for (int y : yearsLeftOut)
        leftOut += " " + std::to_string(y);
    RecordProperty("YearsLeftOut", leftOut);
    if (!yearsLeftOut.empty())
        std::cout << windowsId << ": years under another rule, not compared:" << leftOut << "\n";
    // Of the 23 years at most three may be left out, so a rule that matches few years cannot pass
    // by comparing little.
    EXPECT_LE(yearsLeftOut.size(), 3u) << windowsId << leftOut;
    // Guards against passing on too few samples. A zone without changes and with three years left
    // out still reaches 20 * 52 = 1040.
    EXPECT_GT(compared, 1000);
}

// The zones of the exchanges of a new portfolio ("Malay Peninsula Standard Time" is the standard
// name of the Windows zone "Singapore Standard Time"), and Chicago's.
INSTANTIATE_TEST_SUITE_P(DefaultExchanges, ExchangeZoneAgreement,
                         testing::Values("Eastern Standard Time", "Central Standard Time", "GMT Standard Time",
                                         "W. Europe Standard Time", "Romance Standard Time",
                                         "Central Europe Standard Time", "Central European Standard Time",
                                         "GTB Standard Time", "FLE Standard Time", "Greenwich Standard Time",
                                         "South Africa Standard Time", "China Standard Time", "Korea Standard Time",
                                         "Tokyo Standard Time", "Singapore Standard Time", "SE Asia Standard Time",
                                         "AUS Eastern Standard Time", "New Zealand Standard Time"),
                         ParamName);

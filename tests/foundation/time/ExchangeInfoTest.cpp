/*
 * Tests CExchangeInfo on calendars built in memory: trading hours, session length, equality, time
 * zone conversion and the search for the next or previous bar. The builders return a fresh
 * calendar by value, so a test can alter its own without touching another's. The bar searches run
 * through CheckPeriods, which feeds tables of start dates and period codes to GetNextPeriodDate
 * and GetPreviousPeriodDate. The expected dates depend on real weekdays, so changing a date in a
 * table means working out the weekday it falls on.
 */
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using foundation::DateTime;
using foundation::TimeZoneInformation;

namespace {

using foundation::kPeriodDaily;
using foundation::kPeriodMonthly;
using foundation::kPeriodWeekly;
constexpr std::int32_t kFiveMinutes = foundation::Period::Minutes(5).Code();
// Weekdays occupy bits 24 (Sunday) to 30 (Saturday); 0x3E is binary 0111110, so bits 25 to 29 are
// set.
constexpr std::int32_t kMondayToFriday = 0x3E000000;

// Leaves the day part at what a default DateTime holds; GetSessionMinutes, for one, looks at the
// time of day only.
DateTime TimeOfDay(int hour, int minute, int second = 0)
{
    DateTime t;
    t.SetTime(hour, minute, second);
    return t;
}

// Biases are minutes to add to zone time to reach UTC: 300 in winter, 300 - 60 = 240 in summer.
TimeZoneInformation UsEastern()
{
    TimeZoneInformation r;
    r.bias = 300;
    r.daylightBias = -60;
    // Year 0 makes the change a yearly one: month 11, weekday 0 (Sunday), first occurrence, 02:00.
    // The fourth number is the occurrence within the month, not a day of the month.
    r.standardDate = {0, 11, 0, 1, 2, 0, 0, 0};
    r.daylightDate = {0, 3, 0, 2, 2, 0, 0, 0};
    return r;
}

TimeZoneInformation London()
{
    TimeZoneInformation r;
    r.daylightBias = -60;
    // Occurrence 5 stands for the last such weekday of the month, whether that is the fourth or
    // the fifth.
    r.standardDate = {0, 10, 0, 5, 2, 0, 0, 0};
    r.daylightDate = {0, 3, 0, 5, 1, 0, 0, 0};
    return r;
}

// A New York stock exchange as new portfolios store it: Monday to Friday 09:30 to 16:00, the
// weekend days from 00:00 to 23:59:59.
CExchangeInfo NewYork()
{
    CExchangeInfo x;
    x.m_exchangeId = 25;
    x.m_weekdayMask = kMondayToFriday;
    // Index 0 is Sunday and 6 Saturday. The weekend gets hours although the mask leaves it out, so
    // the equality test can change Saturday's hours and expect no difference.
    for (int d = 0; d < 7; ++d) {
        const bool weekday = d >= 1 && d <= 5;
        x.m_openTimes[d] = weekday ? TimeOfDay(9, 30) : TimeOfDay(0, 0);
        x.m_closeTimes[d] = weekday ? TimeOfDay(16, 0) : TimeOfDay(23, 59, 59);
    }
    x.m_zone = UsEastern();
    x.m_zoneName = "Eastern Standard Time";
    return x;
}

// Foreign exchange from Sunday 17:00 to Friday 17:00, every other day open round the clock.
CExchangeInfo Forex()
{
    CExchangeInfo x;
    x.m_exchangeId = 36;
    // Sunday's bit 24 joins Monday to Friday. Saturday's bit 30 stays clear, so the searches step
    // over that day in spite of the hours set for it below.
    x.m_weekdayMask = 0x3F000000;
    for (int d = 0; d < 7; ++d) {
        x.m_openTimes[d] = d == 0 ? TimeOfDay(17, 0) : TimeOfDay(0, 0);
        x.m_closeTimes[d] = d == 5 ? TimeOfDay(17, 0) : TimeOfDay(23, 59, 59);
    }
    x.m_zone = UsEastern();
    return x;
}

std::string TextOrInvalid(const DateTime& d)
{
    // Has to come first, so that the fields of an invalid date are not read for a failure message.
    if (!d.IsValid())
        return "invalid";
    std::ostringstream s;
    s << d.GetYear() << "-" << d.GetMonth() << "-" << d.GetDay() << " " << d.GetHour() << ":" << d.GetMinute() << ":"
      << d.GetSecond();
    return s.str();
}

// The difference of two dates is in days, so multiplying by 86400 and rounding compares whole
// seconds: 0.4 s apart is equal, 0.6 s is not. Two invalid dates match, an invalid and a valid one
// do not, and the subtraction runs only when both are valid.
bool SameSecondOrBothInvalid(const DateTime& a, const DateTime& b)
{
    return a.IsValid() == b.IsValid() && (!a.IsValid() || std::llround((a - b) * 86400.0) == 0);
}

} // namespace

// The open belongs to the session and the close does not: on a Friday 09:30 and 15:59:59 are
// inside, 16:00 is outside. With a low byte of 0 only the weekday decides, so 0x200 accepts 16:00
// while 0x201, whose low byte is 1, rejects it.
TEST(ExchangeInfo, TradingHoursAreHalfOpen)
{
    const CExchangeInfo nyse = NewYork();
    struct Case {
        DateTime date;
        int checkTimes;
        bool outside;
    };
    const Case cases[] = {
        {DateTime(2024, 6, 8, 12, 0, 0), 0, true},      // Saturday
        {DateTime(2024, 6, 7, 3, 0, 0), 0, false},      // Friday, times not checked
        {DateTime(2024, 6, 7, 3, 0, 0), 1, true},       // before the open
        {DateTime(2024, 6, 7, 9, 30, 0), 1, false},     // at the open
        {DateTime(2024, 6, 7, 15, 59, 59), 1, false},   // the last second
        {DateTime(2024, 6, 7, 16, 0, 0), 1, true},      // at the close
        {DateTime(2024, 6, 7, 16, 0, 0), 0x200, false}, // only the low byte asks for times
        {DateTime(2024, 6, 7, 16, 0, 0), 0x201, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nyse.IsOutsideTradingHours(c.date, c.checkTimes), c.outside)
            << TextOrInvalid(c.date) << " " << c.checkTimes;
}

// A close earlier than the open is taken to be on the next day: 18:00 to 16:15 is 975 - 1080 =
// -105 minutes, plus 1440 gives 1335. Equal times give 1 rather than 0 or a full day, and 23:59:59
// counts as 1439 because the odd seconds are dropped.
TEST(ExchangeInfo, SessionMinutesWrapPastMidnight)
{
    struct Case {
        DateTime open, close;
        int minutes;
    };
    const Case cases[] = {
        {TimeOfDay(9, 30), TimeOfDay(16, 0), 390},
        {TimeOfDay(0, 0), TimeOfDay(23, 59, 59), 1439},
        {TimeOfDay(9, 30), TimeOfDay(9, 30), 1},     // no session length at all
        {TimeOfDay(18, 0), TimeOfDay(16, 15), 1335}, // overnight: 18:00 to 16:15 next day
        {TimeOfDay(23, 0), TimeOfDay(1, 0), 120},
        {DateTime(45000.25), DateTime(45001.5), 360}, // only the times of day count
    };
    for (const auto& c : cases) {
        CExchangeInfo x;
        // The session length comes from Wednesday's entry, index 3. Tuesday gets a different open
        // below, to show up a reading of the wrong day.
        x.m_openTimes[3] = c.open;
        x.m_closeTimes[3] = c.close;
        x.m_openTimes[2] = TimeOfDay(1, 0); // other weekdays do not count
        EXPECT_EQ(x.GetSessionMinutes(), c.minutes) << TextOrInvalid(c.open) << " - " << TextOrInvalid(c.close);
    }
}

// The second argument, when true, leaves the hours out of the comparison; the weekday mask is
// compared either way. The changes to the second calendar build up: first those that must not
// matter, then one that must.
TEST(ExchangeInfo, IsEqualComparesTradedDaysAndTheRule)
{
    const CExchangeInfo a = NewYork();
    CExchangeInfo b = NewYork();
    b.m_exchangeId = 99;
    b.m_zoneName = "another name";
    b.m_openTimes[6] = TimeOfDay(4, 0); // Saturday is not traded
    EXPECT_TRUE(a.IsEqual(b, false));

    // Tuesday is traded, so an early close there counts, but only while hours are compared.
    b.m_closeTimes[2] = TimeOfDay(13, 0);
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqual(b, true));

    CExchangeInfo c = NewYork();
    // Moves the daylight change from the second to the first Sunday of March, a different rule
    // although the bias is the same.
    c.m_zone.daylightDate.day = 1;
    EXPECT_FALSE(a.IsEqual(c, false));
    CExchangeInfo d = NewYork();
    d.m_openTimes[1].SetStatus(DateTime::Status::Invalid);
    EXPECT_FALSE(a.IsEqual(d, false));
    CExchangeInfo e = NewYork();
    // Adds Saturday to the traded days, which makes the calendars differ even with the hours
    // ignored.
    e.m_weekdayMask |= 0x40000000;
    EXPECT_FALSE(a.IsEqual(e, true));
}

// The calendar the method is called on is the target, and the one passed by pointer is the source.
// In July 09:30 in New York plus 240 minutes is 13:30 UTC, and London adds an hour to reach 14:30.
// The seconds are dropped on the way, so 09:30:45 gives 14:30:00.
TEST(ExchangeInfo, ExchangeTimeConversions)
{
    const CExchangeInfo nyse = NewYork();
    EXPECT_TRUE(SameSecondOrBothInvalid(nyse.ExchangeTimeToUtc(DateTime(2024, 7, 1, 9, 30, 0)),
                                        DateTime(2024, 7, 1, 13, 30, 0)));
    // The zero date passes through as zero instead of being shifted by the bias.
    EXPECT_EQ(nyse.ExchangeTimeToUtc(DateTime(0.0)).Value(), 0.0);

    CExchangeInfo london;
    london.m_exchangeId = 61;
    london.m_zone = London();
    // 09:30:45 in New York is 14:30 in London in July, 14:30 in January too, 13:30 in the weeks
    // between the American and the European change.
    EXPECT_TRUE(SameSecondOrBothInvalid(london.ConvertFromExchangeTime(DateTime(2024, 7, 1, 9, 30, 45), &nyse),
                                        DateTime(2024, 7, 1, 14, 30, 0)));
    EXPECT_TRUE(SameSecondOrBothInvalid(london.ConvertFromExchangeTime(DateTime(2024, 1, 8, 9, 30, 0), &nyse),
                                        DateTime(2024, 1, 8, 14, 30, 0)));
    // On 20 March New York is already on daylight time (since the 10th) and London not yet (from
    // the 31st), so the gap is four hours instead of five.
    EXPECT_TRUE(SameSecondOrBothInvalid(london.ConvertFromExchangeTime(DateTime(2024, 3, 20, 9, 30, 0), &nyse),
                                        DateTime(2024, 3, 20, 13, 30, 0)));
    // With no source calendar, as with a zero date, the answer is the zero date.
    EXPECT_EQ(london.ConvertFromExchangeTime(DateTime(2024, 7, 1), nullptr).Value(), 0.0);
    EXPECT_EQ(london.ConvertFromExchangeTime(DateTime(0.0), &nyse).Value(), 0.0);

    // A rule whose change dates cannot be formed converts nothing.
    CExchangeInfo broken = NewYork();
    broken.m_zone.standardDate.day = 0;
    EXPECT_EQ(broken.ExchangeTimeToUtc(DateTime(2024, 7, 1, 9, 30, 0)).Value(), 0.0);
}

namespace {

// One start date with the bars expected on both sides of it; the text names the case in a failure
// message.
struct PeriodCase {
    const char* what;
    std::int32_t code;
    DateTime from;
    DateTime next;     // kSkip: not checked
    DateTime previous; // kSkip: not checked
};

// An invalid expected date switches that direction off, so a table cannot demand an invalid
// result. Searches that should find nothing are checked with IsValid directly, in the test of
// untraded calendars.
void CheckPeriods(const CExchangeInfo& x, std::initializer_list<PeriodCase> cases)
{
    for (const auto& c : cases) {
        if (c.next.IsValid()) {
            const DateTime next = x.GetNextPeriodDate(c.from, c.code);
            EXPECT_TRUE(SameSecondOrBothInvalid(next, c.next)) << c.what << ": next " << TextOrInvalid(next);
        }
        if (c.previous.IsValid()) {
            const DateTime previous = x.GetPreviousPeriodDate(c.from, c.code);
            EXPECT_TRUE(SameSecondOrBothInvalid(previous, c.previous))
                << c.what << ": previous " << TextOrInvalid(previous);
        }
    }
}

const DateTime kSkip = DateTime::Invalid();

} // namespace

// Bars are counted from the open and must start before the close: 15:55 + 5 minutes is 16:00, so
// the next bar is Monday 09:30, and an hourly bar after 15:30 moves to the next day. Bars of
// several days step by their full length until they hit a traded day: Thursday the 6th + 2 is a
// Saturday, + 4 is Monday the 10th. Codes with both kinds, mixed lengths or a zero count return
// the start unchanged, even on an untraded Saturday.
TEST(ExchangeInfo, NextAndPreviousBarsOnAWeekdayExchange)
{
    // June 2024: Friday the 7th, Monday the 10th.
    CheckPeriods(
        NewYork(),
        {
            {"daily over the weekend", kPeriodDaily, DateTime(2024, 6, 7), DateTime(2024, 6, 10), DateTime(2024, 6, 6)},
            {"daily from Monday", kPeriodDaily, DateTime(2024, 6, 10), DateTime(2024, 6, 11), DateTime(2024, 6, 7)},
            {"weekly ignores the mask", kPeriodWeekly, DateTime(2024, 6, 8), DateTime(2024, 6, 15),
             DateTime(2024, 6, 1)},
            {"two days", 0x20002, DateTime(2024, 6, 6), DateTime(2024, 6, 10), DateTime(2024, 6, 4)},
            {"5 min within the day", kFiveMinutes, DateTime(2024, 6, 7, 10, 0, 0), DateTime(2024, 6, 7, 10, 5, 0),
             DateTime(2024, 6, 7, 9, 55, 0)},
            {"5 min last bar", kFiveMinutes, DateTime(2024, 6, 7, 15, 55, 0), DateTime(2024, 6, 10, 9, 30, 0),
             DateTime(2024, 6, 7, 15, 50, 0)},
            {"5 min first bar", kFiveMinutes, DateTime(2024, 6, 10, 9, 30, 0), DateTime(2024, 6, 10, 9, 35, 0),
             DateTime(2024, 6, 7, 15, 55, 0)},
            {"5 min before the open", kFiveMinutes, DateTime(2024, 6, 11, 8, 0, 0), DateTime(2024, 6, 11, 9, 30, 0),
             DateTime(2024, 6, 10, 15, 55, 0)},
            {"5 min after the close", kFiveMinutes, DateTime(2024, 6, 11, 16, 30, 0), DateTime(2024, 6, 12, 9, 30, 0),
             DateTime(2024, 6, 11, 15, 55, 0)},
            {"5 min seconds dropped", kFiveMinutes, DateTime(2024, 6, 11, 10, 0, 40), DateTime(2024, 6, 11, 10, 5, 0),
             DateTime(2024, 6, 11, 9, 55, 0)},
            {"hourly bars after 15:30", 0x1003C, DateTime(2024, 6, 11, 15, 30, 0), DateTime(2024, 6, 12, 9, 30, 0),
             DateTime(2024, 6, 11, 14, 30, 0)},
            {"mixed kinds", 0x30005, DateTime(2024, 6, 8), DateTime(2024, 6, 8), DateTime(2024, 6, 8)},
            {"no bar length", 0x20000, DateTime(2024, 6, 8), DateTime(2024, 6, 8), DateTime(2024, 6, 8)},
            {"mixed lengths", 0x18005, DateTime(2024, 6, 8), DateTime(2024, 6, 8), DateTime(2024, 6, 8)},
        });
}

// The start's place in the month decides the target and which way an untraded target is left. The
// 31st aims at the last day and steps back, the 10th keeps its number and steps forward, the 21st
// keeps its number and steps back, and the 3rd aims at the first traded day. So 31 January 2026
// gives Friday 27 February, since the 28th is a Saturday, and 3 January gives Monday 2 February.
TEST(ExchangeInfo, MonthlyBarsKeepTheirPartOfTheMonth)
{
    CheckPeriods(
        NewYork(),
        {
            // Last days: 29 Feb 2024 is a Thursday; 28 Feb 2026 a Saturday.
            {"end of month", kPeriodMonthly, DateTime(2024, 1, 31), DateTime(2024, 2, 29), DateTime(2023, 12, 29)},
            {"end of month, weekend", kPeriodMonthly, DateTime(2026, 1, 31), DateTime(2026, 2, 27), kSkip},
            {"end of month back", kPeriodMonthly, DateTime(2026, 3, 31), kSkip, DateTime(2026, 2, 27)},
            // Early in the month: day d; 10 May 2026 is a Sunday.
            {"10th", kPeriodMonthly, DateTime(2026, 1, 10), DateTime(2026, 2, 10), DateTime(2025, 12, 10)},
            {"10th, weekend", kPeriodMonthly, DateTime(2026, 4, 10), DateTime(2026, 5, 11), kSkip},
            {"10th back, weekend", kPeriodMonthly, DateTime(2026, 6, 10), kSkip, DateTime(2026, 5, 11)},
            // Late in the month the search steps back: 21 Mar 2026 is a Saturday.
            {"21st, weekend", kPeriodMonthly, DateTime(2026, 2, 21), DateTime(2026, 3, 20), kSkip},
            {"year wraps", kPeriodMonthly, DateTime(2025, 12, 20), DateTime(2026, 1, 20), DateTime(2025, 11, 20)},
            // First days: 1 Feb 2026 is a Sunday.
            {"first days", kPeriodMonthly, DateTime(2026, 1, 3), DateTime(2026, 2, 2), DateTime(2025, 12, 1)},
            {"first days back", kPeriodMonthly, DateTime(2026, 3, 3), kSkip, DateTime(2026, 2, 2)},
        });
}

// On this calendar the week has one gap: 16:55 on Friday + 5 minutes reaches the close, Saturday
// is skipped, and the next bar is Sunday 17:00. Midnight is no gap, so 23:55 is followed by 00:00
// although the day's close is stored as 23:59:59.
TEST(ExchangeInfo, ContinuousExchangeAndNoExchange)
{
    CheckPeriods(Forex(), {
                              {"Friday close to Sunday open", kFiveMinutes, DateTime(2024, 6, 7, 16, 55, 0),
                               DateTime(2024, 6, 9, 17, 0, 0), DateTime(2024, 6, 7, 16, 50, 0)},
                              {"Sunday open back to Friday", kFiveMinutes, DateTime(2024, 6, 9, 17, 0, 0),
                               DateTime(2024, 6, 9, 17, 5, 0), DateTime(2024, 6, 7, 16, 55, 0)},
                              {"midnight", kFiveMinutes, DateTime(2024, 6, 11, 23, 55, 0),
                               DateTime(2024, 6, 12, 0, 0, 0), DateTime(2024, 6, 11, 23, 50, 0)},
                              {"daily on Sunday", kPeriodDaily, DateTime(2024, 6, 8), DateTime(2024, 6, 9),
                               DateTime(2024, 6, 7)},
                          });

    // An empty calendar must not be searched like one that trades on no day, which yields an
    // invalid date in the test of untraded calendars.
    CExchangeInfo none; // a reset calendar: the nominal neighbour bars
    CheckPeriods(none, {
                           {"daily", kPeriodDaily, DateTime(2024, 6, 7), DateTime(2024, 6, 8), DateTime(2024, 6, 6)},
                           {"5 min", kFiveMinutes, DateTime(2024, 6, 7, 15, 55, 0), DateTime(2024, 6, 7, 16, 0, 0),
                            DateTime(2024, 6, 7, 15, 50, 0)},
                       });

    // The zero date and an invalid date stand for today, which is itself a candidate.
    const DateTime before = DateTime::Now().DatePart();
    const DateTime fromZero = none.GetNextPeriodDate(DateTime(0.0), kPeriodDaily);
    const DateTime fromInvalid = none.GetPreviousPeriodDate(DateTime::Invalid(), kFiveMinutes);
    // The day is read before and after the calls, and either one is accepted, because midnight may
    // pass in between.
    const DateTime after = DateTime::Now().DatePart();
    EXPECT_TRUE(fromZero == before || fromZero == after) << TextOrInvalid(fromZero);
    EXPECT_TRUE(fromInvalid == before || fromInvalid == after) << TextOrInvalid(fromInvalid);
}

// A search that can never meet a traded day has to stop and give an invalid date instead of
// looping. Weekly bars are the exception: Friday the 7th at 10:00 gives Friday the 14th at 10:00,
// time of day kept.
TEST(ExchangeInfo, SearchesOverUntradedCalendarsEnd)
{
    CExchangeInfo closed = NewYork();
    closed.m_weekdayMask = 0; // trades on no day
    const DateTime friday(2024, 6, 7, 10, 0, 0);
    for (const std::int32_t code : {kPeriodDaily, kPeriodMonthly, kFiveMinutes, 0x10001, 0x20003}) {
        EXPECT_FALSE(closed.GetNextPeriodDate(friday, code).IsValid()) << code;
        EXPECT_FALSE(closed.GetPreviousPeriodDate(friday, code).IsValid()) << code;
    }
    // Weekly bars never look at the mask.
    EXPECT_TRUE(
        SameSecondOrBothInvalid(closed.GetNextPeriodDate(friday, kPeriodWeekly), DateTime(2024, 6, 14, 10, 0, 0)));

    // Two-week bars from a Wednesday never reach the only traded day, Monday.
    CExchangeInfo mondays = NewYork();
    // Bit 25 alone: Monday.
    mondays.m_weekdayMask = 0x2000000;
    // 0x2000E is a bar of 14 days, so from a Wednesday each step lands on a Wednesday again. From
    // Monday the 10th the first step reaches Monday the 24th.
    EXPECT_FALSE(mondays.GetNextPeriodDate(DateTime(2024, 6, 5), 0x2000E).IsValid());
    EXPECT_FALSE(mondays.GetPreviousPeriodDate(DateTime(2024, 6, 5), 0x2000E).IsValid());
    EXPECT_TRUE(
        SameSecondOrBothInvalid(mondays.GetNextPeriodDate(DateTime(2024, 6, 10), 0x2000E), DateTime(2024, 6, 24)));
    EXPECT_TRUE(
        SameSecondOrBothInvalid(mondays.GetNextPeriodDate(DateTime(2024, 6, 5), kPeriodDaily), DateTime(2024, 6, 10)));
    // 15:59 starts the last one-minute bar of the session, so the search goes on a whole week to
    // the next Monday's open.
    EXPECT_TRUE(SameSecondOrBothInvalid(mondays.GetNextPeriodDate(DateTime(2024, 6, 10, 15, 59, 0), 0x10001),
                                        DateTime(2024, 6, 17, 9, 30, 0)));
}

TEST(ExchangeInfo, ResetClearsEverything)
{
    CExchangeInfo x = NewYork();
    // NewYork does not set this member, so it needs a value of its own here for the check after
    // Reset to mean anything.
    x.m_symbolSourceGroupId = 2;
    x.Reset();
    EXPECT_EQ(x.m_exchangeId, 0);
    EXPECT_EQ(x.m_symbolSourceGroupId, 0);
    EXPECT_EQ(x.m_weekdayMask, 0);
    EXPECT_EQ(x.m_zone, TimeZoneInformation{});
    EXPECT_TRUE(x.m_zoneName.empty());
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(x.m_openTimes[d], DateTime());
        EXPECT_EQ(x.m_closeTimes[d], DateTime());
    }
}

// The traded weekdays as a history request carries them: bits 0 (Sunday) to 6 of the stored mask
// moved down from bit 24, the bits outside the seven days dropped.
TEST(ExchangeInfo, TradedWeekdaysComeDownFromTheStoredMask)
{
    struct Case {
        std::int32_t stored;
        int traded;
    };
    // In the last row the stored value is 0x3EFFFFFF; moved down 24 bits it leaves 0x3E, as if the
    // low bits were clear.
    const Case cases[] = {
        {0, 0},
        {0x3E000000, 0x3E},              // Monday to Friday
        {0x7F000000, 0x7F},              // every day
        {0x01000000, 0x01},              // Sunday alone
        {0x40000000, 0x40},              // Saturday alone
        {0x3E000000 | 0x00FFFFFF, 0x3E}, // low bits are not weekdays
    };
    for (const Case& c : cases) {
        CExchangeInfo x;
        x.m_weekdayMask = c.stored;
        EXPECT_EQ(x.TradedWeekdays(), c.traded) << std::hex << c.stored;
    }
}

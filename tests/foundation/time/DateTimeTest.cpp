/*
 * Checks DateTime, which keeps a moment as a serial number of days with the time of day as its
 * fraction, counted from 30 December 1899. The tests go from components to serial and back, then
 * through arithmetic, rounding, formatting and parsing. Two things shape most of the odd values:
 * before the epoch the fraction still runs forward in time although the number is negative, and
 * components are read after rounding to the nearest second. Besides valid values there are null
 * and invalid ones, and a failed parse must leave the invalid state.
 */
#include "foundation/time/DateTime.h"

#include <gtest/gtest.h>

using foundation::DateTime;

TEST(DateTime, ComponentsRoundTrip)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double serial;
    };
    // Before the epoch the whole part names the day and the size of the fraction gives the time:
    // 29 December 1899 06:00 is day -1 and a quarter, written -1.25 and not -0.75. The last two
    // rows are the ends of the accepted range.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 2.0},         {1899, 12, 29, 6, 0, 0, -1.25},
        {2000, 2, 29, 12, 0, 0, 36585.5}, {1970, 1, 1, 0, 0, 0, 25569.0},     {2026, 12, 16, 18, 0, 0, 46372.75},
        {100, 1, 1, 0, 0, 0, -657434.0},  {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const auto& c : cases) {
        DateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(dt.IsValid());
        EXPECT_DOUBLE_EQ(dt.Value(), c.serial) << c.y << "-" << c.mo << "-" << c.d;
        DateTime back(c.serial);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
    }
}

TEST(DateTime, RejectsImpossibleDates)
{
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has
    // one.
    EXPECT_FALSE(DateTime(1900, 2, 29).IsValid()); // not a leap year
    EXPECT_FALSE(DateTime(2023, 13, 1).IsValid());
    EXPECT_FALSE(DateTime(2023, 1, 1, 24, 0, 0).IsValid());
    EXPECT_FALSE(DateTime(1e12).IsValid());
    EXPECT_TRUE(DateTime(2000, 2, 29).IsValid());
}

TEST(DateTime, WeekdayAndArithmeticAcrossTheEpoch)
{
    // Weekdays run from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DateTime(1899, 12, 30).GetDayOfWeek(), 7); // Saturday
    EXPECT_EQ(DateTime(2026, 12, 16).GetDayOfWeek(), 4); // Wednesday
    EXPECT_EQ(DateTime(2024, 12, 31).GetDayOfYear(), 366);

    // Half a day after 29 Dec 1899 06:00 is 18:00 of the same day, still before the epoch.
    DateTime t = DateTime(1899, 12, 29, 6, 0, 0) + 0.5;
    // The sum has to be made on a continuous scale: -1.25 stands for -1 + 0.25 = -0.75, plus 0.5
    // gives -0.25, which is written back as -1.75. Adding to the raw serial would give -0.75,
    // which is 18:00 on the 30th.
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 18);
    // The noon value is stored as -1.5 but lies at -0.5 on the continuous scale, so the distance
    // from 2.0 is 2.5 and not 3.5.
    EXPECT_DOUBLE_EQ(DateTime(1900, 1, 1) - DateTime(1899, 12, 29, 12, 0, 0), 2.5);
    EXPECT_LT(DateTime(-1.25), DateTime(-1.5)); // 06:00 is before 12:00 of that day
}

TEST(DateTime, RoundsToTheNearestSecond)
{
    // 0.4 seconds before midnight rounds up to midnight, and the carry must reach the day: 31
    // December, not 30.
    DateTime almostMidnight(1.0 - 0.4 / 86400.0);
    EXPECT_EQ(almostMidnight.GetDay(), 31);
    EXPECT_EQ(almostMidnight.GetHour(), 0);
    EXPECT_EQ(almostMidnight.GetSecond(), 0);
}

// The whole-second rebuild is the value the components give back, on both sides of the epoch,
// at the rounding edges and at the end of the range.
TEST(DateTime, AtWholeSecondIsTheRebuildFromTheComponents)
{
    const auto rebuilt = [](const DateTime& d) {
        return DateTime(d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond());
    };
    // The pairs lie just on either side of half a second. In the last one 86399.4 still rounds to
    // 23:59:59 of the final day, while 86399.6 rounds to a midnight past the range, which is why
    // the status is compared as well.
    const double values[] = {0.0,
                             1.0 - 0.4 / 86400.0,
                             1.0 - 0.6 / 86400.0,
                             36526.0 + 1439.0 / 1440.0,
                             45000.123456789,
                             46372.75 + 0.49 / 86400.0,
                             46372.75 + 0.51 / 86400.0,
                             -1.25,
                             -36500.3333,
                             2958465.0 + 86399.4 / 86400.0,
                             2958465.0 + 86399.6 / 86400.0};
    for (const double value : values) {
        const DateTime date(value);
        const DateTime expected = rebuilt(date);
        const DateTime got = date.AtWholeSecond();
        EXPECT_EQ(got.GetStatus(), expected.GetStatus()) << value;
        // Exact equality is meant here; a result that is merely close would not be the same value
        // as the rebuild.
        EXPECT_EQ(got.Value(), expected.Value()) << value;
    }
    // The uneven step of about 7.31 days spreads the times of day and reaches roughly day 146196,
    // around the year 2300.
    for (int i = 0; i < 20000; ++i) {
        const DateTime date(i * 7.31 + i * 0.000173);
        EXPECT_EQ(date.AtWholeSecond().Value(), rebuilt(date).Value()) << date.Value();
    }
    EXPECT_EQ(DateTime::Null().AtWholeSecond().GetStatus(), rebuilt(DateTime::Null()).GetStatus());
}

#include "CommaLocale.h"

TEST(DateTime, FormatTable)
{
    const DateTime t(2004, 1, 5, 9, 5, 7); // a Monday
    struct Case {
        const char* format;
        const char* text;
    };
    // The # flag drops leading zeros, and an unknown code such as %q is copied as it stands. %w
    // counts from 0 for Sunday, so Monday is 1 here, whereas GetDayOfWeek starts at 1.
    const Case cases[] = {
        {"%m/%d/%Y %#H:%#M:%S", "01/05/2004 9:5:07"},
        {"%m/%d/%Y", "01/05/2004"},
        {"%m/%d/%Y %#I:%M:%S%p", "01/05/2004 9:05:07AM"},
        {"%Y%m%d %H:%M:%S UTC", "20040105 09:05:07 UTC"},
        {"%#m/%#d/%y", "1/5/04"},
        {"%A %a %B %b %j %w", "Monday Mon January Jan 005 1"},
        {"%#x", "Monday, January 5, 2004"},
        {"100%% %q", "100% %q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Format(c.format), c.text) << c.format;

    EXPECT_EQ(DateTime(2004, 1, 5, 21, 30, 0).Format("%I %p"), "09 PM");
    // Hour 0 is shown as 12 on the twelve-hour clock.
    EXPECT_EQ(DateTime(2004, 1, 5, 0, 0, 0).Format("%#I%p"), "12AM");
    // Null and invalid values ignore the format: the first gives empty text, the second a fixed
    // message.
    EXPECT_EQ(DateTime::Null().Format("%Y"), "");
    EXPECT_EQ(DateTime::Invalid().Format("%Y"), "Invalid DateTime");

    // Without a format the parts that carry nothing are left out: midnight drops the time, and
    // serial day 0 drops the date, so 0.375 prints as 9:00:00 AM only.
    EXPECT_EQ(DateTime(2008, 12, 31, 21, 30, 0).Format(), "12/31/2008 9:30:00 PM");
    EXPECT_EQ(DateTime(2008, 12, 31).Format(), "12/31/2008");
    EXPECT_EQ(DateTime(0.375).Format(), "9:00:00 AM");
}

TEST(DateTime, ParsesUsEnglishText)
{
    struct Case {
        const char* text;
        DateTime::DateOrder order;
        DateTime expected;
    };
    using O = DateTime::DateOrder;
    // The order argument settles only all-number dates. Fractions of a second are read and
    // dropped, 12 AM means midnight and 12 PM noon. A time alone lands on day 0, so 9 PM is 21/24
    // = 0.875.
    const Case cases[] = {
        {"12/31/2008", O::MDY, DateTime(2008, 12, 31)},
        {"12/31/2008 9:30:00 PM", O::MDY, DateTime(2008, 12, 31, 21, 30, 0)},
        {"01/05/2004 9:5:07", O::MDY, DateTime(2004, 1, 5, 9, 5, 7)},
        {"12/31/08", O::MDY, DateTime(2008, 12, 31)},
        {"1/1/30", O::MDY, DateTime(1930, 1, 1)},
        {"2008-12-31T21:30:15.250", O::MDY, DateTime(2008, 12, 31, 21, 30, 15)},
        {"Dec 31, 2008", O::MDY, DateTime(2008, 12, 31)},
        {"Wednesday, December 31, 2008 12:00 AM", O::MDY, DateTime(2008, 12, 31)},
        {"31 dec 2008 12:15 pm", O::MDY, DateTime(2008, 12, 31, 12, 15, 0)},
        {"31.12.2008", O::DMY, DateTime(2008, 12, 31)},
        {"31/12/2008", O::MDY, DateTime(2008, 12, 31)}, // a month above 12 swaps with the day
        {"9:30", O::MDY, DateTime(0.0 + 9.5 / 24)},
        {"9 PM", O::MDY, DateTime(0.875)},
    };
    for (const auto& c : cases) {
        DateTime d;
        EXPECT_TRUE(d.ParseDateTime(c.text, 0, c.order)) << c.text;
        // Compared as text to the second, so a difference in the last bits of the serial does not
        // matter.
        EXPECT_EQ(d.Format("%Y-%m-%d %H:%M:%S"), c.expected.Format("%Y-%m-%d %H:%M:%S")) << c.text;
    }

    for (const char* bad :
         {"", "hello", "2/30/2008", "25:00", "12/31/2008 13:00 AM", "1/2/3/4/5", "5", "12/31/2008 x"}) {
        // Starts from a valid value, so the invalid status below can only come from the failed
        // parse.
        DateTime d(1.0);
        EXPECT_FALSE(d.ParseDateTime(bad)) << bad;
        EXPECT_EQ(d.GetStatus(), DateTime::Status::Invalid) << bad;
    }

    DateTime d;
    ASSERT_TRUE(d.ParseDateTime("12/31/2008 18:00", DateTime::kTimeValueOnly));
    // 18:00 is three quarters of a day; the date part is dropped entirely.
    EXPECT_DOUBLE_EQ(d.Value(), 0.75);
    ASSERT_TRUE(d.ParseDateTime("12/31/2008 18:00", DateTime::kDateValueOnly));
    EXPECT_EQ(d, DateTime(2008, 12, 31));
}

TEST(DateTime, TextAtTheEdgesOfTheRange)
{
    struct Case {
        const char* text;
        bool valid;
        double value;
    };
    // The smallest date is the limit itself. Since times before the epoch make the number more
    // negative, 9:03 on that day would be about -657434.377, outside the range, while 9:00 on the
    // next day is -657433.375 and fits.
    const Case cases[] = {
        {"1/1/100", true, -657434.0},    {"1/1/100 0:00:00", true, -657434.0},
        {"1/1/100 9:03", false, 0.0}, // would lie below the smallest date
        {"1/1/100 0:00:01", false, 0.0}, {"1/2/100 9:00", true, -657433.375},
        {"12/31/0099", false, 0.0},      {"12/31/9999 23:59:59", true, 2958465.0 + 86399.0 / 86400},
        {"1/1/10000", false, 0.0},
    };
    for (const auto& c : cases) {
        DateTime d(1.0);
        EXPECT_EQ(d.ParseDateTime(c.text), c.valid) << c.text;
        EXPECT_EQ(d.GetStatus(), c.valid ? DateTime::Status::Valid : DateTime::Status::Invalid) << c.text;
        // A refused text also resets the value to 0, although the object started at 1.
        EXPECT_DOUBLE_EQ(d.Value(), c.value) << c.text;
    }
    // The constructor from components keeps the same lower limit as the parser.
    EXPECT_FALSE(DateTime(100, 1, 1, 9, 3, 0).IsValid());
}

TEST(DateTime, TextDoesNotDependOnTheProcessLocale)
{
    // Stays in scope until the test ends, so formatting and parsing both run under the other
    // locale.
    CommaLocale locale;
    if (locale.Name().empty())
        GTEST_SKIP() << "no locale other than C is installed";
    const DateTime t(2004, 1, 5, 9, 5, 7);
    EXPECT_EQ(t.Format("%m/%d/%Y %#H:%#M:%S"), "01/05/2004 9:5:07");
    EXPECT_EQ(t.Format("%b %p"), "Jan AM");
    DateTime d;
    ASSERT_TRUE(d.ParseDateTime("01/05/2004 9:5:07"));
    EXPECT_EQ(d, t);
}

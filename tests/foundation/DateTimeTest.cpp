/*
 * Checks the serial day numbers of DateTime in both directions, and the arithmetic, order and
 * rounding built on them. The whole part counts days from 30 December 1899 and the fraction is the
 * time of day. Before that date the fraction still runs forward, so -1.25 is 06:00 on the 29th,
 * and plain arithmetic on the raw numbers goes wrong there.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

using foundation::DateTime;

TEST(DateTime, ComponentsRoundTrip)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},       {1900, 1, 1, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, -1.25},     {2000, 2, 29, 12, 0, 0, 36585.5},
        {1970, 1, 1, 0, 0, 0, 25569.0},     {2026, 12, 16, 18, 0, 0, 46372.75},
        {100, 1, 1, 0, 0, 0, -657434.0},    {9999, 12, 31, 0, 0, 0, 2958465.0},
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
    EXPECT_FALSE(DateTime(1900, 2, 29).IsValid()); // not a leap year
    EXPECT_FALSE(DateTime(2023, 13, 1).IsValid());
    EXPECT_FALSE(DateTime(2023, 1, 1, 24, 0, 0).IsValid());
    // Far beyond 2958465, the serial of the last day of the year 9999.
    EXPECT_FALSE(DateTime(1e12).IsValid());
    EXPECT_TRUE(DateTime(2000, 2, 29).IsValid());
}

TEST(DateTime, WeekdayAndArithmeticAcrossTheEpoch)
{
    EXPECT_EQ(DateTime(1899, 12, 30).GetDayOfWeek(), 7); // Saturday
    EXPECT_EQ(DateTime(2026, 12, 16).GetDayOfWeek(), 4); // Wednesday
    EXPECT_EQ(DateTime(2024, 12, 31).GetDayOfYear(), 366);

    // Half a day after 29 Dec 1899 06:00 is 18:00 of the same day, still before the epoch.
    DateTime t = DateTime(1899, 12, 29, 6, 0, 0) + 0.5;
    // Adding to the raw number would give -0.75, which reads as 18:00 on the 30th; the right
    // serial is -1.75.
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 18);
    // The raw numbers are 2.0 and -1.5, whose plain difference would be 3.5.
    EXPECT_DOUBLE_EQ(DateTime(1900, 1, 1) - DateTime(1899, 12, 29, 12, 0, 0), 2.5);
    EXPECT_LT(DateTime(-1.25), DateTime(-1.5)); // 06:00 is before 12:00 of that day
}

TEST(DateTime, RoundsToTheNearestSecond)
{
    // This is 0.4 seconds before the end of the 30th, so rounding must carry through to the day.
    DateTime almostMidnight(1.0 - 0.4 / 86400.0);
    EXPECT_EQ(almostMidnight.GetDay(), 31);
    EXPECT_EQ(almostMidnight.GetHour(), 0);
    EXPECT_EQ(almostMidnight.GetSecond(), 0);
}

/*
 * Checks the functions that turn a bar's start and period code into its last minute, and a code
 * into a period type and a length in minutes. Both tests run tables through the functions,
 * including codes that describe no usable period, for which the start date, or type 4 with 0
 * minutes, is expected.
 */
#include "foundation/time/PeriodArithmetic.h"

#include <gtest/gtest.h>

using namespace foundation;

// A bar ends on the last minute it covers: 09:30 with five minutes gives 09:34, and 23:58 with
// fifteen gives 00:12 the next day. A weekly bar starting Sunday to Tuesday runs to Saturday, one
// starting on Wednesday or Friday ends that same day. A monthly bar from the 1st or 2nd runs to
// the end of the month, one from the 7th does not.
TEST(PeriodArithmetic, BarEndTime)
{
    struct Case {
        DateTime start;
        PeriodicityCode code;
        DateTime end;
    };
    const Case cases[] = {
        {DateTime(2004, 1, 5), 0x20001, DateTime(2004, 1, 5, 23, 59, 0)},
        {DateTime(2004, 1, 5), 0x20007, DateTime(2004, 1, 10, 23, 59, 0)}, // Monday -> Saturday
        {DateTime(2004, 1, 4), 0x20007, DateTime(2004, 1, 10, 23, 59, 0)}, // Sunday
        {DateTime(2004, 1, 6), 0x20007, DateTime(2004, 1, 10, 23, 59, 0)}, // Tuesday
        {DateTime(2004, 1, 7), 0x20007, DateTime(2004, 1, 7, 23, 59, 0)},  // Wednesday stays
        {DateTime(2004, 1, 9), 0x20007, DateTime(2004, 1, 9, 23, 59, 0)},  // Friday stays
        {DateTime(2004, 2, 2), 0x2001E, DateTime(2004, 2, 29, 23, 59, 0)},
        {DateTime(2004, 12, 1), 0x2001E, DateTime(2004, 12, 31, 23, 59, 0)},
        {DateTime(2004, 2, 7), 0x2001E, DateTime(2004, 2, 7, 23, 59, 0)}, // day 7 stays
        {DateTime(2004, 1, 5, 9, 30, 0), 0x20001, DateTime(2004, 1, 6, 9, 29, 0)},
        {DateTime(2004, 1, 5, 9, 30, 0), 0x10005, DateTime(2004, 1, 5, 9, 34, 0)},
        {DateTime(2004, 1, 5, 23, 58, 0), 0x1000F, DateTime(2004, 1, 6, 0, 12, 0)},
        {DateTime(2004, 1, 5, 9, 30, 0), 0x10001, DateTime(2004, 1, 5, 9, 30, 0)},
        {DateTime(2004, 1, 5, 9, 30, 0), 0x10000, DateTime(2004, 1, 5, 9, 30, 0)},
        {DateTime(2004, 1, 5, 9, 30, 0), 0x18005, DateTime(2004, 1, 5, 9, 30, 0)}, // mixed lengths
        {DateTime(2004, 1, 5, 9, 30, 0), 0x30001, DateTime(2004, 1, 5, 9, 30, 0)}, // mixed kinds
        {DateTime(2004, 1, 5, 9, 30, 0), 0, DateTime(2004, 1, 5, 9, 30, 0)},
        {DateTime(0.0), 0x20001, DateTime(0.0)},
    };
    for (const auto& c : cases) {
        const DateTime end = GetBarEndTime(c.start, c.code);
        EXPECT_EQ(end, c.end) << c.start.Format("%Y-%m-%d %H:%M") << " code " << std::hex << c.code << " gave "
                              << end.Format("%Y-%m-%d %H:%M:%S");
    }
    // A null date stays null instead of turning into a computed end.
    EXPECT_EQ(GetBarEndTime(DateTime::Null(), 0x20001).GetStatus(), DateTime::Status::Null);

    // Whole seconds: a start a fraction of a second off still ends on the minute.
    const DateTime offset = DateTime(2004, 1, 5, 9, 30, 0) + 0.2 / 86400.0;
    EXPECT_EQ(GetBarEndTime(offset, 0x10005), DateTime(2004, 1, 5, 9, 34, 0));
}

// Type 4 covers whatever is not intraday, daily, weekly or monthly, and its length is 0, even for
// a plain two-day code. A month counts as 30240 minutes, which is 21 days of 1440, although its
// code holds 30.
TEST(PeriodArithmetic, TypeAndMinutes)
{
    struct Case {
        PeriodicityCode code;
        int type, minutes;
    };
    const Case cases[] = {
        {0x10005, 0, 5},     {0x28005, 4, 0}, {0x30000, 4, 0}, {0x20001, 1, 1440}, {0x20007, 2, 10080},
        {0x2001E, 3, 30240}, {0x20002, 4, 0}, {0, 4, 0},       {0x18005, 4, 0},    {0x1003C, 0, 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPeriodType(c.code), c.type) << std::hex << c.code;
        EXPECT_EQ(GetPeriodMinutes(c.code), c.minutes) << std::hex << c.code;
    }
}

/*
 * Pins the bit layout of period codes: bit 16 marks minutes, bit 17 days, bit 15 mixed lengths,
 * and the low 16 bits hold the count. The tests check the named constants, the readers of a code
 * and the builders against literal values.
 */
#include "foundation/time/Period.h"

#include <gtest/gtest.h>

using namespace foundation;

// The named codes are what the "[Period Flags]" columns of existing files hold.
TEST(Period, NamedCodesKeepTheirStoredValues)
{
    // The literals are deliberate: comparing with Period's own builders would let a changed layout
    // pass unnoticed.
    EXPECT_EQ(kPeriodTick, 0x10000);
    EXPECT_EQ(kPeriodOneMinute, 0x10001);
    EXPECT_EQ(kPeriodDaily, 0x20001);
    EXPECT_EQ(kPeriodWeekly, 0x20007);
    EXPECT_EQ(kPeriodMonthly, 0x2001E);
    EXPECT_EQ(kPeriodMixed, 0x38000);
}

// Bit 15 lies inside the count, so 0x18005 reads as a count of 0x8005 and not 5. With both kind
// bits set, or neither, the unit is None, yet the count is still reported.
TEST(Period, ReadsTheCode)
{
    struct Case {
        PeriodicityCode code;
        bool intraday, endOfDay, mixedLengths;
        PeriodUnit unit;
        int count;
    };
    const Case cases[] = {
        {0, false, false, false, PeriodUnit::None, 0},
        {0x10000, true, false, false, PeriodUnit::Minutes, 0},
        {0x1003C, true, false, false, PeriodUnit::Minutes, 60},
        {0x20001, false, true, false, PeriodUnit::Days, 1},
        {0x2001E, false, true, false, PeriodUnit::Days, 30},
        {0x18005, true, false, true, PeriodUnit::Minutes, 0x8005},
        {0x30001, true, true, false, PeriodUnit::None, 1},
        {0x38000, true, true, true, PeriodUnit::None, 0x8000},
    };
    for (const auto& c : cases) {
        const Period period(c.code);
        EXPECT_EQ(period.Code(), c.code);
        EXPECT_EQ(period.IsIntraday(), c.intraday) << std::hex << c.code;
        EXPECT_EQ(period.IsEndOfDay(), c.endOfDay) << std::hex << c.code;
        EXPECT_EQ(period.HasMixedLengths(), c.mixedLengths) << std::hex << c.code;
        EXPECT_EQ(period.Unit(), c.unit) << std::hex << c.code;
        EXPECT_EQ(period.Count(), c.count) << std::hex << c.code;
    }
}

TEST(Period, BuildsCodesFromUnitAndCount)
{
    EXPECT_EQ(Period::Minutes(5).Code(), 0x10005);
    EXPECT_EQ(Period::Minutes(1).Code(), kPeriodOneMinute);
    EXPECT_EQ(Period::Days(7), Period(kPeriodWeekly));
    EXPECT_EQ(Period::Days(30).Count(), 30);
    // The counts are equal, so only the unit bit tells these two apart.
    EXPECT_NE(Period::Days(1), Period::Minutes(1));
}

/*
 * Works out a bar's end, its period type and its length in minutes from the periodicity code and,
 * for the end, the start date. The functions share no state and can be called in any order. Codes
 * that mix lengths or kinds have no single answer, so they give the date unchanged, the type
 * "other" or 0 minutes.
 */
#include "foundation/time/PeriodArithmetic.h"

#include "foundation/time/DateTime.h"

#include <cmath>

namespace foundation {

namespace {

// Rebuilds the date from its civil parts at whole seconds.
DateTime rebuilt(const DateTime& d)
{
    return d.AtWholeSecond();
}

} // namespace

DateTime GetBarEndTime(const DateTime& date, PeriodicityCode code)
{
    const bool empty = date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
    if (empty || !date.IsValid() || code == 0 || (code & kPeriodMixedLengthsBit) ||
        (code & kPeriodKindMask) == kPeriodBothKinds)
        return date;

    constexpr double kMinute = 1.0 / kMinutesPerDay;
    if (code & kPeriodEndOfDayBit) {
        DateTime end = date;
        if (code == kPeriodWeekly) {
            const int dow = end.GetDayOfWeek(); // 1 = Sunday
            // Sunday (1) moves 6 days and Tuesday (3) moves 4, both to Saturday; from Wednesday on
            // the date keeps its day.
            if (dow >= 1 && dow <= 3)
                end += 7 - dow;
        } else if (code == kPeriodMonthly) {
            if (end.GetDay() < 7) {
                const int year = end.GetMonth() == 12 ? end.GetYear() + 1 : end.GetYear();
                const int month = end.GetMonth() == 12 ? 1 : end.GetMonth() + 1;
                // The day before the first of the next month is the month's last day, whatever its
                // length. For 3 December 2023 that is 1 January 2024 less one day, 31 December.
                end = DateTime(year, month, 1) - 1.0;
            }
        }
        // The 23:59 is added to the date's own time, so the start has to be at midnight for the
        // end to fall on the same day.
        end += 23 * 60 * kMinute + 59 * kMinute;
        return rebuilt(end);
    }

    const int length = PeriodLength(code);
    if (length <= 1)
        return date;
    // A 5-minute bar starting at 09:30 ends at 09:34. Rebuilding at whole seconds removes the
    // rounding error of adding fractions of a day.
    return rebuilt(date + (length - 1) * kMinute);
}

int GetPeriodType(PeriodicityCode code)
{
    // Tested first because Unit() looks only at the kind bits and would report a mixed intraday
    // code as minutes.
    if (code & kPeriodMixedLengthsBit)
        return kPeriodTypeOther;
    const PeriodUnit unit = Period(code).Unit();
    if (unit == PeriodUnit::Minutes)
        return kPeriodTypeIntraday;
    if (unit != PeriodUnit::Days)
        return kPeriodTypeOther;
    switch (code) {
    case kPeriodDaily:
        return kPeriodTypeDaily;
    case kPeriodWeekly:
        return kPeriodTypeWeekly;
    case kPeriodMonthly:
        return kPeriodTypeMonthly;
    default:
        return kPeriodTypeOther;
    }
}

int GetPeriodMinutes(PeriodicityCode code)
{
    // A tick code has length 0 and so returns 0, the same as a code without a fixed length.
    if (Period(code).Unit() == PeriodUnit::Minutes && !(code & kPeriodMixedLengthsBit))
        return PeriodLength(code);
    switch (code) {
    case kPeriodDaily:
        return kDayMinutes;
    case kPeriodWeekly:
        return 10080;
    case kPeriodMonthly:
        // A month counts as 21 days of 1440 minutes here, although its code carries the length 30.
        return 30240;
    default:
        return 0;
    }
}

} // namespace foundation

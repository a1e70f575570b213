#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

// Placing bars in time from a periodicity code alone: the end of the bar that starts at a date,
// the period type of a code and the bar length in minutes. The portfolio database forwards to
// these; nothing here touches a database.
namespace foundation {

// Period types, the result of GetPeriodType.
enum PeriodType : int {
    kPeriodTypeIntraday = 0,
    kPeriodTypeDaily = 1,
    kPeriodTypeWeekly = 2,
    kPeriodTypeMonthly = 3,
    kPeriodTypeOther = 4,
};

// The end time of the bar that starts at date: end-of-day bars end at 23:59 of their day (weekly
// ones on the Saturday of their week, monthly ones on the last day of their month), intraday bars
// length - 1 minutes after their start. An empty date (null, or valid and 0), code 0, mixed
// lengths and mixed kinds give the date unchanged.
DateTime GetBarEndTime(const DateTime& date, PeriodicityCode code);
int GetPeriodType(PeriodicityCode code);
// The bar length in minutes; 0 when the code has no fixed length.
int GetPeriodMinutes(PeriodicityCode code);

} // namespace foundation

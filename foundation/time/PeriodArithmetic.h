#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>

// Placing bars in time from a periodicity code alone: the end of the bar that starts at a date,
// the period type of a code and the bar length in minutes. The portfolio database forwards to
// these; nothing here touches a database.
namespace foundation {

// Periodicity of a series, group or field. Bits 16-23 are the kind (1 intraday, 2 end-of-day,
// 3 both mixed in one group); the low 16 bits the bar length (minutes for intraday); bit 0x8000
// marks mixed bar lengths.
using PeriodicityCode = std::int32_t;

inline constexpr PeriodicityCode kPeriodDaily = 0x20001;
inline constexpr PeriodicityCode kPeriodWeekly = 0x20007;
inline constexpr PeriodicityCode kPeriodMonthly = 0x2001E;
inline constexpr PeriodicityCode kPeriodEndOfDayBit = 0x20000;
inline constexpr PeriodicityCode kPeriodMixedLengthsBit = 0x8000;

inline constexpr int PeriodKind(PeriodicityCode code)
{
    return (code >> 16) & 0xFF;
}
inline constexpr int PeriodLength(PeriodicityCode code)
{
    return code & 0xFFFF;
}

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

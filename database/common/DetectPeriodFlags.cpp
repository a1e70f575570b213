// The periodicity suggested by a few consecutive bar dates.

#include "database/common/DetectPeriodFlags.h"

#include "foundation/time/Period.h"

#include <cmath>

using foundation::DateTime;

std::int32_t DetectPeriodFlags(const std::array<DateTime, 5>& dates)
{
    auto counts = [](const DateTime& date) { return date.IsValid() && date.Value() != 0.0; };
    if (counts(dates[0]) && counts(dates[1])) {
        std::int32_t result = 0;
        double resultGap = 0.0;
        bool secondsSeen = dates[0].GetSecond() != 0;
        for (size_t i = 0; i + 1 < dates.size(); ++i) {
            if (!counts(dates[i + 1]))
                continue;
            if (dates[i + 1].GetSecond() != 0)
                secondsSeen = true;
            if (!counts(dates[i]) || !(dates[i + 1].Value() > dates[i].Value()))
                continue;
            const double gap = dates[i + 1].Value() - dates[i].Value();
            // Half a second of slack keeps whole minutes whole after the day-fraction arithmetic.
            const std::int32_t code =
                gap >= 1.0
                    ? foundation::kPeriodEndOfDayBit + static_cast<std::int32_t>(std::floor(gap))
                    : foundation::kPeriodIntradayBit + static_cast<std::int32_t>(std::trunc(
                                                           gap * foundation::kMinutesPerDay + foundation::kHalfSecond));
            if (result == 0 || code < result) {
                result = code;
                resultGap = gap;
            }
        }
        if ((result & foundation::kPeriodKindMask) == foundation::kPeriodEndOfDayBit && resultGap >= 2.0)
            result = resultGap > 20.0  ? foundation::kPeriodMonthly
                     : resultGap > 4.0 ? foundation::kPeriodWeekly
                                       : foundation::kPeriodDaily;
        return secondsSeen ? foundation::kPeriodTick : result;
    }
    if (counts(dates[0]))
        return (dates[0].GetHour() != 0 || dates[0].GetMinute() != 0) ? foundation::kPeriodOneMinute
                                                                      : foundation::kPeriodDaily;
    return 0;
}

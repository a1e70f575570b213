#pragma once

#include <string>
#include <vector>

namespace dialogs {

// Tick marks of a value axis between low and high.
struct AxisTicks {
    double low = 0.0;
    double high = 1.0;
    double step = 0.0;          // linear step; 0 for logarithmic decades
    std::vector<double> values; // tick values inside [low, high]
};

// Rounds a range out to a 1-2-5 step of about five ticks; logarithmic ranges (positive bounds) to
// whole decades. A range whose bounds are equal is widened by 1.
AxisTicks NiceTicks(double low, double high, bool logarithmic);

// The calendar unit of date labels.
enum class DateUnit { Years, Months, Days, Hours, Minutes };
// The unit for dates that span first .. last (days since 30 Dec 1899): years beyond three years,
// months beyond 75 days, days beyond two days, hours beyond four hours, else minutes.
DateUnit DateUnitFor(double first, double last);
// A date's label in a unit: "2024", "Mar 2024", "05 Mar", "14:30".
std::string DateLabel(double date, DateUnit unit);

// Ticks of an axis of dated points at the points where a calendar unit begins.
struct DateTicks {
    DateUnit unit = DateUnit::Days;
    std::vector<long> indexes; // the points of the ticks, ascending
};
// The ticks of the points first..last of dates (ascending; non-finite dates are passed over):
// the unit from their span, in steps of 1, 2, 3, 5 ... units widened until no more than about
// target ticks remain. A million points cost a few thousand date reads.
DateTicks CalendarTicks(const std::vector<double>& dates, long first, long last, int target);

} // namespace dialogs

#pragma once

namespace foundation {

// Flags of the user's date formats (AppServices::GetDateTimeFormat and the program's locale
// formats): which parts of a date and time are written and in what order.
enum DateFormatFlags : unsigned {
    kDateDayMonthOnly = 0x001,
    kDateTwoDigitYear = 0x002,
    kDateTwoDigitYearWithTime = 0x004,
    kTimeNoSeconds = 0x010,
    kTimeBeforeDate = 0x100,
    kTime24HourMinutes = 0x200,
    kDateTimeTwoBlanks = 0x400,
    kTimeOnly = 0x800,
};

} // namespace foundation

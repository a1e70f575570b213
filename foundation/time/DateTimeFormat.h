#pragma once

#include "foundation/time/DateTime.h"

#include <string>
#include <string_view>

// The layout of dates and times in a text file: the order of day, month and year, the separators,
// and which parts are present. The text import detects it from sample lines and reads every date
// of the file through ParseDateTime.
class CDateTimeFormat {
public:
    std::string m_order;          // "D", "M", "Y" in text order, e.g. "MDY"
    char m_dateSeparator = 0;     // 0: none required between date components
    char m_timeSeparator = 0;     // 0: none required between hour, minute and second
    char m_dateTimeSeparator = 0; // 0: any date separator ends the date
    bool m_fourDigitYear = false;
    bool m_datePresent = false;
    bool m_timePresent = false;
    int m_secondsDigits = 0; // 0: no seconds; else the digits after which the seconds end

    void Reset() { *this = CDateTimeFormat(); }
    void Copy(const CDateTimeFormat& other) { *this = other; }
    bool IsEqual(const CDateTimeFormat& other) const;
};

namespace foundation {

// The twelve constant month abbreviations "jan" ... "dec" that date texts may use whatever the
// user's language.
extern const char* const kMonthAbbreviations[12];

// Reads the text in the described layout; an invalid date when the text does not match. Month
// components may also be written as a three-letter month name (English or the user's).
DateTime ParseDateTime(std::string_view text, const CDateTimeFormat& format);

} // namespace foundation

#pragma once

#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <string>
#include <string_view>

class QLocale;

namespace app {

// Flags of GetDateTimeFormat and FormatDate (see foundation/time/DateFormatFlags.h).
using foundation::DateFormatFlags;
using foundation::kDateDayMonthOnly;
using foundation::kDateTimeTwoBlanks;
using foundation::kDateTwoDigitYear;
using foundation::kDateTwoDigitYearWithTime;
using foundation::kTime24HourMinutes;
using foundation::kTimeBeforeDate;
using foundation::kTimeNoSeconds;
using foundation::kTimeOnly;

// Order of day, month and year in a date.
enum DateOrder : int { kOrderMonthDayYear = 0, kOrderDayMonthYear = 1, kOrderYearMonthDay = 2 };

// The user's date and time conventions, read once at start-up, and the format strings built from
// them for the date class's formatting (strftime-like, see foundation::DateTime::Format).
class LocaleFormats {
public:
    struct Texts {
        std::array<std::string, 12> monthNames;
        std::array<std::string, 12> shortMonthNames;
        std::array<std::string, 7> dayNames; // Sunday first
        std::array<std::string, 7> shortDayNames;
        int dateOrder = kOrderMonthDayYear;
        int longDateOrder = kOrderMonthDayYear;
        bool hour24 = false;
        bool leadingZero = false;
        std::string dateSeparator = "/";
        std::string timeSeparator = ":";
    };

    // US English conventions.
    LocaleFormats();
    explicit LocaleFormats(const Texts& texts);
    // The conventions of a Qt locale.
    static Texts FromLocale(const QLocale& locale);

    const Texts& GetTexts() const { return m_texts; }
    const std::string& DayMonthFormat() const { return m_dayMonth; }
    const std::string& DateFormat(bool twoDigitYear) const { return twoDigitYear ? m_dateYear2 : m_dateYear4; }
    const std::string& TimeFormat(bool withSeconds) const { return withSeconds ? m_timeSeconds : m_timeNoSeconds; }
    const std::string& DateSeparator() const { return m_texts.dateSeparator; }

    std::string GetDateTimeFormat(bool withTime, unsigned flags) const;
    // With time only when the hour or minute is not 0.
    std::string FormatDate(const foundation::DateTime& date, unsigned flags) const;
    // Reads a date, with or without its time, written in the user's order of day, month and year;
    // false (the date invalid) when the text is none.
    bool ParseDate(std::string_view text, foundation::DateTime& date) const;
    // Styles 0 to 6 (others count as 6): see the style table of the settings.
    std::string FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                        unsigned flags) const;

private:
    void Build();

    Texts m_texts;
    std::string m_dayMonth;
    std::string m_dateYear4;
    std::string m_dateYear2;
    std::string m_timeNoSeconds;
    std::string m_timeSeconds;
};

} // namespace app

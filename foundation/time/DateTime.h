#pragma once

#include "foundation/time/TimeUnits.h"

#include <compare>
#include <string>
#include <string_view>

namespace foundation {

// A point in time as days since 30 December 1899 (the fraction is the time of day), with a
// status. Every bar, range and setting of the program is dated in this form, and dates are stored
// as this very double, so values survive a round trip through the databases unchanged.
//
// Days before the epoch keep the classic convention: the integer part counts days backwards and
// the fraction still runs forwards through the day (-1.25 is 29 Dec 1899, 06:00).
class DateTime {
public:
    enum class Status { Valid, Invalid, Null };

    static constexpr double kMinValue = -657434.0;        // 1 January 100
    static constexpr double kMaxValue = 2958465.99999999; // 31 December 9999, 23:59:59

    DateTime() = default;
    explicit DateTime(double days);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // How ParseDateTime reads a date of three numbers without a month name.
    enum class DateOrder { MDY, DMY, YMD };
    // ParseDateTime flags: keep only the time of day, or only the date.
    static constexpr unsigned kTimeValueOnly = 1;
    static constexpr unsigned kDateValueOnly = 2;

    static DateTime Now();
    static DateTime Null();
    static DateTime Invalid();

    // Components are checked; an impossible date or time leaves the value invalid.
    Status SetDateTime(int year, int month, int day, int hour, int minute, int second);
    Status SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    Status SetTime(int hour, int minute, int second);
    void SetValue(double days);
    void SetStatus(Status status) { m_status = status; }

    double Value() const { return m_dt; }
    operator double() const { return m_dt; }
    Status GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == Status::Valid; }

    // Components are rounded to the nearest second; -1 when the value is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday ... 7 = Saturday
    int GetDayOfYear() const; // 1 = 1 January

    // The same moment rebuilt from its components (so at a whole second); for a value that is
    // not valid, what the constructor makes of components of -1.
    DateTime AtWholeSecond() const;

    // Midnight of the same day, and the time of day alone (0 <= t < 1).
    DateTime DatePart() const;
    double TimePart() const;

    DateTime operator+(double days) const;
    DateTime operator-(double days) const;
    double operator-(const DateTime& other) const;
    DateTime& operator+=(double days) { return *this = *this + days; }
    DateTime& operator-=(double days) { return *this = *this - days; }

    bool operator==(const DateTime& other) const { return m_dt == other.m_dt && m_status == other.m_status; }
    std::partial_ordering operator<=>(const DateTime& other) const { return linear() <=> other.linear(); }

    // strftime-like text, independent of the process locale: %d %m %Y %y %H %I %M %S %p %j %w %a %A
    // %b %B %c %x %X %%, with "#" after "%" dropping leading zeros ("%m/%d/%Y %#H:%#M:%S" gives
    // "01/05/2004 9:5:00"). Month names come from the application's month-name table; day names
    // are English. A null date formats as "", an invalid one as "Invalid DateTime".
    std::string Format(std::string_view format) const;
    // The US English short form: "M/D/YYYY h:mm:ss AM", the date alone at midnight and the time
    // alone on day 0.
    std::string Format() const;

    // Reads date and time text in US English notation by default ("12/31/2008 9:30:00 PM",
    // "Dec 31, 2008", "2008-12-31 21:30", "9:30"); order says how three bare numbers are read when
    // the first is not a four-digit year. A text without a date is a time on day 0; two-digit years
    // below 30 are 20xx, the others 19xx. On failure the value becomes invalid and false is
    // returned.
    bool ParseDateTime(std::string_view text, unsigned flags = 0, DateOrder order = DateOrder::MDY);

    // Serial day number of a civil date (0 = 30 Dec 1899) and back; proleptic Gregorian calendar.
    static long long DaysFromCivil(int year, int month, int day);
    static void CivilFromDays(long long days, int& year, int& month, int& day);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // Monotone position on the time line (negative values folded into the forward convention).
    double linear() const;
    static DateTime FromLinear(double linear);

private:
    struct Parts {
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    bool parts(Parts& out) const;

    double m_dt = 0.0;
    Status m_status = Status::Valid;
};

} // namespace foundation

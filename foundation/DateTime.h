#pragma once

#include <compare>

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

    static constexpr double kMinValue = -657434.0;          // 1 January 100
    static constexpr double kMaxValue = 2958465.99999999;   // 31 December 9999, 23:59:59

    DateTime() = default;
    explicit DateTime(double days);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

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

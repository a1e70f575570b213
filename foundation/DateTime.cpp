/*
 * Converts between calendar fields and the serial day number that DateTime stores, and does
 * arithmetic on it. Setters check their input and record a status; the component getters go
 * through parts(), which gives up unless that status is Valid. Before the epoch the stored number
 * doesn't rise steadily with time, so sums and differences first pass through linear(), and
 * FromLinear() turns a result back into the stored form.
 */
#include "foundation/DateTime.h"

#include <cmath>
#include <ctime>

namespace foundation {

namespace {
constexpr long long kUnixEpochSerial = 25569; // 1 January 1970
constexpr double kSecondsPerDay = 86400.0;
} // namespace

// Years are counted from March, so a leap day falls at the end and month lengths follow one
// formula. 1 January 1970 becomes y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080; 4 *
// 146097 + 135080 - 719468 is 0, so the result is 25569. The arguments aren't checked here.
long long DateTime::DaysFromCivil(int year, int month, int day)
{
    // Days since 1970-01-01 (H. Hinnant's algorithm), shifted to the 1899-12-30 epoch.
    long long y = year - (month <= 2 ? 1 : 0);
    // Integer division truncates towards zero; the - 399 makes it round down, so yoe stays within
    // 0 to 399 for negative years too.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(month + (month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468 + kUnixEpochSerial;
}

void DateTime::CivilFromDays(long long days, int& year, int& month, int& day)
{
    long long z = days - kUnixEpochSerial + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365, so the last day of a leap cycle doesn't
    // spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime::DateTime(double days) { SetValue(days); }

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

DateTime DateTime::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec);
}

// The number stays 0.0, the same as midnight on 30 December 1899; only the status tells them
// apart.
DateTime DateTime::Null()
{
    DateTime d;
    d.m_status = Status::Null;
    return d;
}

DateTime DateTime::Invalid()
{
    DateTime d;
    d.m_status = Status::Invalid;
    return d;
}

void DateTime::SetValue(double days)
{
    // The number is kept even when it is out of range, unlike in SetDateTime(), which resets it to
    // 0.0.
    m_dt = days;
    m_status = std::isfinite(days) && days >= kMinValue && days <= kMaxValue ? Status::Valid : Status::Invalid;
}

DateTime::Status DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return m_status;
    }
    const double serial = static_cast<double>(DaysFromCivil(year, month, day));
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Before the epoch the fraction is subtracted: 29 December 1899, 06:00 is -1 - 0.25 = -1.25.
    m_dt = serial >= 0 ? serial + time : serial - time;
    m_status = Status::Valid;
    return m_status;
}

DateTime::Status DateTime::SetTime(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return m_status;
    }
    // The day part becomes 0, so a date held before is lost.
    m_dt = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    m_status = Status::Valid;
    return m_status;
}

double DateTime::linear() const
{
    if (m_dt >= 0)
        return m_dt;
    const double whole = std::trunc(m_dt);
    return whole - (m_dt - whole); // -1.25 -> -0.75
}

DateTime DateTime::FromLinear(double linear)
{
    if (linear >= 0)
        return DateTime(linear);
    // Undoes linear(): -0.75 has floor -1 and remainder 0.25, giving -1.25.
    const double day = std::floor(linear);
    return DateTime(day - (linear - day));
}

bool DateTime::parts(Parts& out) const
{
    if (m_status != Status::Valid)
        return false;
    double whole = std::trunc(m_dt);
    double frac = std::fabs(m_dt - whole);
    // Rounding absorbs the small error a double fraction carries; 0.25 gives 21600 seconds,
    // 06:00:00.
    long long seconds = std::llround(frac * kSecondsPerDay);
    long long day = static_cast<long long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += m_dt >= 0 ? 1 : -1;
    }
    CivilFromDays(day, out.year, out.month, out.day);
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    // Serial day 0 (30 Dec 1899) was a Saturday.
    long long dow = (day + 6) % 7; // 0 = Sunday
    // The % result takes the dividend's sign: day -8 gives -2, which becomes 5, a Friday.
    if (dow < 0)
        dow += 7;
    out.dayOfWeek = static_cast<int>(dow) + 1;
    out.dayOfYear = static_cast<int>(day - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

int DateTime::GetYear() const { Parts p; return parts(p) ? p.year : -1; }
int DateTime::GetMonth() const { Parts p; return parts(p) ? p.month : -1; }
int DateTime::GetDay() const { Parts p; return parts(p) ? p.day : -1; }
int DateTime::GetHour() const { Parts p; return parts(p) ? p.hour : -1; }
int DateTime::GetMinute() const { Parts p; return parts(p) ? p.minute : -1; }
int DateTime::GetSecond() const { Parts p; return parts(p) ? p.second : -1; }
int DateTime::GetDayOfWeek() const { Parts p; return parts(p) ? p.dayOfWeek : -1; }
int DateTime::GetDayOfYear() const { Parts p; return parts(p) ? p.dayOfYear : -1; }

DateTime DateTime::DatePart() const
{
    if (m_status != Status::Valid)
        return *this;
    // Truncation keeps the day on both sides of the epoch: -1.25 becomes -1, still 29 December
    // 1899.
    return DateTime(std::trunc(m_dt));
}

double DateTime::TimePart() const
{
    return std::fabs(m_dt - std::trunc(m_dt));
}

DateTime DateTime::operator+(double days) const
{
    if (m_status != Status::Valid)
        return *this;
    // Adding on the linear scale carries across the epoch: -1.25 plus 1 is -0.75 + 1 = 0.25, 30
    // December 1899 at 06:00.
    return FromLinear(linear() + days);
}

DateTime DateTime::operator-(double days) const { return *this + (-days); }

// The result is in days; the two statuses aren't looked at.
double DateTime::operator-(const DateTime& other) const { return linear() - other.linear(); }

} // namespace foundation

/*
 * Keeps a moment as one double, the days since 30 December 1899 with the time of day as the
 * fraction, together with a status of valid, null or invalid. Before that day the fraction counts
 * away from zero, so sums and differences first go to a linear scale and come back from it.
 * Calendar fields enter through SetDateTime, which checks them, and leave through parts(), which
 * rounds to whole seconds and serves the getters and Format. ParseDateTime cuts a text into
 * tokens, takes the time out first, reads the date from the rest and ends in the same setters.
 * Month names come from App(), day names from a fixed table.
 */
#include "foundation/time/DateTime.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTimeFormat.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

namespace foundation {

// Counts years from March, so that the leap day is the last day of a year. The arguments are not
// checked here; SetDateTime does that before it calls.
long long DateTime::DaysFromCivil(int year, int month, int day)
{
    // Days since 1970-01-01 (H. Hinnant's algorithm), shifted to the 1899-12-30 epoch.
    long long y = year - (month <= 2 ? 1 : 0);
    // Integer division truncates towards zero; subtracting 399 first makes it round down for
    // negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(month + (month > 2 ? -3 : 9));
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April gives 155 /
    // 5 = 31, May 308 / 5 = 61.
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1 January 1970, y is 1969, the era 4 and doe
    // 135080; 584388 + 135080 - 719468 is 0, which leaves just kUnixEpochDays.
    return era * 146097 + static_cast<long long>(doe) - 719468 + kUnixEpochDays;
}

// The exact inverse of DaysFromCivil, through the same eras and March-based years.
void DateTime::CivilFromDays(long long days, int& year, int& month, int& day)
{
    long long z = days - kUnixEpochDays + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365; otherwise the last days of a
    // leap year would fall into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began in the previous calendar
    // year, hence the added 1.
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside the table gives 0, so no day can be valid in it and the array is never read
    // out of bounds.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime::DateTime(double days)
{
    SetValue(days);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

DateTime DateTime::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills a buffer of our own, so threads do not share one. tm_year counts from 1900 and tm_mon
    // from 0, which the next line corrects.
    localtime_r(&now, &local);
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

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

// A number outside the range is kept in m_dt and only the status becomes Invalid, unlike
// SetDateTime, which clears it. linear() and TimePart() do not look at the status.
void DateTime::SetValue(double days)
{
    m_dt = days;
    m_status = std::isfinite(days) && days >= kMinValue && days <= kMaxValue ? Status::Valid : Status::Invalid;
}

DateTime::Status DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before the day, whose limit depends on month and year.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return m_status;
    }
    const double serial = static_cast<double>(DaysFromCivil(year, month, day));
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // 06:00 on 29 December 1899 is day -1 with a quarter, stored as -1.25 and not -0.75.
    m_dt = serial >= 0 ? serial + time : serial - time;
    // Before 1900 the time counts away from zero, so any time on 1 January 100 lies below the range.
    m_status = m_dt >= kMinValue && m_dt <= kMaxValue ? Status::Valid : Status::Invalid;
    if (m_status == Status::Invalid)
        m_dt = 0.0;
    return m_status;
}

DateTime::Status DateTime::SetTime(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return m_status;
    }
    // Without a date the value lies on day 0, 30 December 1899: 06:00 is 0.25. Format() recognises
    // such values and writes the time alone.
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
    // Rounding down finds the day: -0.75 gives day -1 and a remainder of 0.25, stored as -1.25.
    // The constructor then checks the range.
    const double day = std::floor(linear);
    return DateTime(day - (linear - day));
}

// Splits the value into calendar fields in one go; false, with out untouched, unless the status is
// Valid.
bool DateTime::parts(Parts& out) const
{
    if (m_status != Status::Valid)
        return false;
    double whole = std::trunc(m_dt);
    // The time is the distance from the whole day on both sides of day 0, so -1.25 and 1.25 both
    // read 06:00.
    double frac = std::fabs(m_dt - whole);
    // Rounds to the nearest second, because a time such as 10:20:30 has no exact binary fraction
    // and cutting off could show 10:20:29.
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
    // The remainder takes the sign of the day number: day -7 gives -1, which becomes 6, a Saturday
    // like day 0.
    if (dow < 0)
        dow += 7;
    out.dayOfWeek = static_cast<int>(dow) + 1;
    out.dayOfYear = static_cast<int>(day - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

DateTime DateTime::AtWholeSecond() const
{
    if (m_status == Status::Valid && m_dt >= 0.0 && m_dt <= kMaxValue) {
        // From 30 December 1899 on the value is the day plus the time of day: the rounding of
        // parts() without the calendar (the bars' ends are worked out for every row read).
        double day = std::trunc(m_dt);
        long long seconds = std::llround((m_dt - day) * kSecondsPerDay);
        // A time such as 23:59:59.6 rounds to 86400 seconds, which is midnight of the next day.
        if (seconds >= 86400) {
            seconds -= 86400;
            day += 1.0;
        }
        DateTime rounded;
        rounded.m_dt = day + static_cast<double>(seconds) / kSecondsPerDay;
        // The carry can pass the last allowed moment; the result is then Invalid, as SetDateTime
        // would make it.
        if (rounded.m_dt > kMaxValue) {
            rounded.m_dt = 0.0;
            rounded.m_status = Status::Invalid;
        }
        return rounded;
    }
    // The components worked out once, not once for each of them.
    Parts p;
    // The -1 fields fail the range test in SetDateTime, so a Null value comes back as Invalid, not
    // as Null.
    if (!parts(p))
        return DateTime(-1, -1, -1, -1, -1, -1);
    return DateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// This and the getters below return -1 unless the status is Valid. Each call works out all fields
// again, so code that needs several inside the class calls parts() once.
int DateTime::GetYear() const
{
    Parts p;
    return parts(p) ? p.year : -1;
}
int DateTime::GetMonth() const
{
    Parts p;
    return parts(p) ? p.month : -1;
}
int DateTime::GetDay() const
{
    Parts p;
    return parts(p) ? p.day : -1;
}
int DateTime::GetHour() const
{
    Parts p;
    return parts(p) ? p.hour : -1;
}
int DateTime::GetMinute() const
{
    Parts p;
    return parts(p) ? p.minute : -1;
}
int DateTime::GetSecond() const
{
    Parts p;
    return parts(p) ? p.second : -1;
}
// From 1 for Sunday to 7 for Saturday.
int DateTime::GetDayOfWeek() const
{
    Parts p;
    return parts(p) ? p.dayOfWeek : -1;
}
int DateTime::GetDayOfYear() const
{
    Parts p;
    return parts(p) ? p.dayOfYear : -1;
}

DateTime DateTime::DatePart() const
{
    // A Null or Invalid value is passed on with its status.
    if (m_status != Status::Valid)
        return *this;
    // Cutting towards zero gives midnight of the same day before day 0 as well: -1.25 becomes -1.
    return DateTime(std::trunc(m_dt));
}

// The fraction of a day, not rounded to seconds and read without a look at the status.
double DateTime::TimePart() const
{
    return std::fabs(m_dt - std::trunc(m_dt));
}

DateTime DateTime::operator+(double days) const
{
    if (m_status != Status::Valid)
        return *this;
    // Adding half a day to -1.25 goes through -0.75 + 0.5 = -0.25 to -1.75, 18:00 of the same day.
    // Adding to the stored number would give -0.75, a time on the next day. A sum outside the
    // range comes back Invalid.
    return FromLinear(linear() + days);
}

DateTime DateTime::operator-(double days) const
{
    return *this + (-days);
}

double DateTime::operator-(const DateTime& other) const
{
    // Days between the two on the linear scale, so -1.75 less -1.25 is 0.5. Neither status is
    // checked; callers test it first where it matters.
    return linear() - other.linear();
}

namespace {

// Sunday first, to match dayOfWeek - 1. The first three letters serve as the short name in both
// Format and ParseDateTime.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum: 5 at width 2 gives "05", and longer numbers are written whole. A minus
// sign stands before the zeros and is not counted.
void appendNumber(std::string& out, int value, int width, bool noLeadingZeros)
{
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    (void)ec;
    std::string_view digits(buf, static_cast<size_t>(end - buf));
    if (value < 0)
        out += '-';
    if (!noLeadingZeros)
        for (size_t i = digits.size(); i < static_cast<size_t>(width); ++i)
            out += '0';
    out += digits;
}

// Character classes of our own: the C library's depend on the process locale. Bytes of non-ASCII
// UTF-8 characters count as letters, so that month names of the user's language form words.
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters only, so an accented letter in a month name must match in its exact case.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

std::string DateTime::Format(std::string_view format) const
{
    if (m_status == Status::Null)
        return {};
    Parts p;
    if (!parts(p))
        return "Invalid DateTime";

    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A "%" at the very end has no conversion and is written as it stands.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        bool noZeros = false;
        char conversion = format[++i];
        // "#" asks for numbers without leading zeros and for the long forms of %c and %x.
        if (conversion == '#' && i + 1 < format.size()) {
            noZeros = true;
            conversion = format[++i];
        }
        // Hours 0 and 12 both show as 12 on the 12-hour clock; 13 shows as 1.
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (conversion) {
        case 'a':
            out.append(kDayNames[p.dayOfWeek - 1], 3);
            break;
        case 'A':
            out += kDayNames[p.dayOfWeek - 1];
            break;
        case 'b':
            out += App().GetMonthName(p.month, true);
            break;
        case 'B':
            out += App().GetMonthName(p.month, false);
            break;
        case 'c':
            // The call goes one level deep only, since none of these inner formats contains %c, %x
            // or %X.
            out += noZeros ? Format("%A, %B %#d, %Y, %H:%M:%S") : Format("%m/%d/%y %H:%M:%S");
            break;
        case 'x':
            out += noZeros ? Format("%A, %B %#d, %Y") : Format("%m/%d/%y");
            break;
        case 'X':
            out += Format("%H:%M:%S");
            break;
        case 'd':
            appendNumber(out, p.day, 2, noZeros);
            break;
        case 'H':
            appendNumber(out, p.hour, 2, noZeros);
            break;
        case 'I':
            appendNumber(out, hour12, 2, noZeros);
            break;
        case 'j':
            appendNumber(out, p.dayOfYear, 3, noZeros);
            break;
        case 'm':
            appendNumber(out, p.month, 2, noZeros);
            break;
        case 'M':
            appendNumber(out, p.minute, 2, noZeros);
            break;
        case 'S':
            appendNumber(out, p.second, 2, noZeros);
            break;
        case 'p':
            out += p.hour < 12 ? "AM" : "PM";
            break;
        case 'w':
            appendNumber(out, p.dayOfWeek - 1, 1, noZeros);
            break;
        case 'y':
            appendNumber(out, p.year % 100, 2, noZeros);
            break;
        case 'Y':
            appendNumber(out, p.year, 1, noZeros);
            break;
        // The value carries no time zone, so these write nothing.
        case 'z':
        case 'Z':
            break;
        case '%':
            out += '%';
            break;
        // An unknown conversion is copied with its "%" and "#", so it stays visible in the result.
        default:
            out += '%';
            if (noZeros)
                out += '#';
            out += conversion;
            break;
        }
    }
    return out;
}

std::string DateTime::Format() const
{
    // Leaves the choice to the other overload: empty for Null, "Invalid DateTime" for Invalid.
    if (m_status != Status::Valid)
        return Format("%c");
    // Day 0 stands for a time without a date: 0.25 gives "6:00:00 AM". Midnight drops the time
    // instead, so 2.0 gives "1/1/1900" and 2.25 "1/1/1900 6:00:00 AM".
    if (std::trunc(m_dt) == 0.0)
        return Format("%#I:%M:%S %p");
    Parts p;
    parts(p);
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        return Format("%#m/%#d/%Y");
    return Format("%#m/%#d/%Y %#I:%M:%S %p");
}

// Reads free-form text in passes: tokens, then the time, then the date from the unused tokens.
// "5/6/24 3pm" takes "3pm" as 15:00, and 5, 6 and 24 become 5 June 2024 under DMY or 6 May under
// MDY. On failure it returns false and the object is Invalid, whatever it held before.
bool DateTime::ParseDateTime(std::string_view text, unsigned flags, DateOrder order)
{
    // The texts are views into the caller's text and hold only during this call.
    struct Token {
        enum Kind { Number, Word, Colon, Dot, Slash } kind;
        std::string_view text;
        int value = 0;
    };

    auto fail = [this] {
        m_dt = 0.0;
        m_status = Status::Invalid;
        return false;
    };

    // Split into numbers, words and the separators that matter; blanks, commas and dashes only
    // separate (a dash never means a negative number in a date).
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isDigit(c)) {
            size_t j = i;
            while (j < text.size() && isDigit(static_cast<unsigned char>(text[j])))
                ++j;
            // Nine digits fit an int, so the conversion below cannot overflow.
            if (j - i > 9)
                return fail();
            Token t{Token::Number, text.substr(i, j - i)};
            std::from_chars(text.data() + i, text.data() + j, t.value);
            tokens.push_back(t);
            i = j;
        } else if (isWordChar(c)) {
            // Digits end a word and letters end a number, so "10AM" and "05T10:30" split without
            // blanks.
            size_t j = i;
            while (j < text.size() && isWordChar(static_cast<unsigned char>(text[j])))
                ++j;
            tokens.push_back({Token::Word, text.substr(i, j - i)});
            i = j;
        } else if (c == ':') {
            tokens.push_back({Token::Colon, text.substr(i, 1)});
            ++i;
        } else if (c == '.') {
            tokens.push_back({Token::Dot, text.substr(i, 1)});
            ++i;
        } else if (c == '/') {
            tokens.push_back({Token::Slash, text.substr(i, 1)});
            ++i;
        } else if (c == ' ' || c == '\t' || c == ',' || c == '-') {
            ++i;
        } else {
            return fail();
        }
    }

    // The time: h:m[:s[.fraction]] or a bare hour, optionally followed by AM or PM.
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    // Marks the tokens that the time has taken, so that the date pass does not read them again.
    std::vector<bool> used(tokens.size(), false);
    for (size_t i = 0; i < tokens.size() && !hasTime; ++i) {
        if (tokens[i].kind != Token::Number)
            continue;
        size_t j = i + 1;
        int values[3] = {tokens[i].value, 0, 0};
        int count = 1;
        while (count < 3 && j + 1 < tokens.size() && tokens[j].kind == Token::Colon &&
               tokens[j + 1].kind == Token::Number) {
            values[count++] = tokens[j + 1].value;
            j += 2;
        }
        if (count == 3 && j + 1 < tokens.size() && tokens[j].kind == Token::Dot && tokens[j + 1].kind == Token::Number)
            j += 2; // fractions of a second are dropped
        int ampm = 0;
        if (j < tokens.size() && tokens[j].kind == Token::Word) {
            const std::string_view w = tokens[j].text;
            if (equalsNoCase(w, "AM") || equalsNoCase(w, "A"))
                ampm = 1;
            else if (equalsNoCase(w, "PM") || equalsNoCase(w, "P"))
                ampm = 2;
        }
        // A bare number is not a time: the 5 in "5 March 10:30" stays for the date and the search
        // goes on.
        if (count == 1 && ampm == 0)
            continue;
        if (ampm != 0) {
            // "13 AM" contradicts itself and is refused, while "13:00 PM" keeps its 24-hour value.
            if (values[0] > 12 && ampm == 1)
                return fail();
            if (values[0] <= 12)
                values[0] = values[0] % 12 + (ampm == 2 ? 12 : 0);
            ++j;
        }
        hour = values[0];
        minute = values[1];
        second = values[2];
        if (hour > 23 || minute > 59 || second > 59)
            return fail();
        for (size_t k = i; k < j; ++k)
            used[k] = true;
        hasTime = true;
    }

    // The date from what is left: numbers, at most one month name, day names and a "T" that
    // separates an ISO date from its time are ignored.
    std::vector<const Token*> numbers;
    int month = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (used[i])
            continue;
        const Token& t = tokens[i];
        if (t.kind == Token::Number) {
            numbers.push_back(&t);
        } else if (t.kind == Token::Word) {
            int found = 0;
            for (int m = 1; m <= 12 && !found; ++m) {
                const std::string full = App().GetMonthName(m, false);
                const std::string abbr = App().GetMonthName(m, true);
                // The fixed abbreviations work along with the names App() gives, so both forms of
                // input are read.
                if (equalsNoCase(t.text, kMonthAbbreviations[m - 1]) || equalsNoCase(t.text, full) ||
                    equalsNoCase(t.text, abbr))
                    found = m;
            }
            // Day names are accepted but not compared with the date.
            bool dayName = false;
            for (const char* d : kDayNames)
                dayName = dayName || equalsNoCase(t.text, d) || equalsNoCase(t.text, std::string_view(d, 3));
            if (found) {
                if (month)
                    return fail();
                month = found;
            } else if (!dayName && !equalsNoCase(t.text, "T")) {
                return fail();
            }
        }
    }

    // Tells a year by its looks: three or more digits, or a value that no day can have.
    auto isYear = [](const Token* t) { return t->text.size() >= 3 || t->value > 31; };
    int year = 0, day = 0;
    bool hasDate = false;
    const Token* yearToken = nullptr;
    if (month) {
        // With a month name, the number that looks like a year is the year; if the first does not,
        // the second is taken, so "5 March 24" means 2024.
        if (numbers.size() == 2) {
            const bool yearFirst = isYear(numbers[0]);
            yearToken = numbers[yearFirst ? 0 : 1];
            day = numbers[yearFirst ? 1 : 0]->value;
        } else if (numbers.size() == 1) {
            // "March 2024" means the first of the month; "March 5" has no year and gets the
            // current one below.
            if (isYear(numbers[0])) {
                yearToken = numbers[0];
                day = 1;
            } else {
                day = numbers[0]->value;
            }
        } else {
            return fail();
        }
        hasDate = true;
    } else if (numbers.size() == 3) {
        const Token* y;
        const Token* m;
        const Token* d;
        // A leading year, as in "2024-01-05", overrides the order asked for.
        if (isYear(numbers[0]) || order == DateOrder::YMD) {
            y = numbers[0], m = numbers[1], d = numbers[2];
        } else if (order == DateOrder::DMY) {
            d = numbers[0], m = numbers[1], y = numbers[2];
        } else {
            m = numbers[0], d = numbers[1], y = numbers[2];
        }
        yearToken = y;
        month = m->value;
        day = d->value;
        // Corrects an order that cannot be right: "25/12/2024" read month first becomes 25
        // December.
        if (month > 12 && day <= 12)
            std::swap(month, day);
        hasDate = true;
    } else if (numbers.size() == 2) {
        const bool dayFirst = order == DateOrder::DMY;
        // "3/2024" is a month and year, taken as its first day; "3/5" is a month and day in the
        // order asked for, with YMD read month first.
        if (isYear(numbers[1])) {
            month = numbers[0]->value;
            yearToken = numbers[1];
            day = 1;
        } else {
            month = numbers[dayFirst ? 1 : 0]->value;
            day = numbers[dayFirst ? 0 : 1]->value;
        }
        // No numbers are fine if a time was found. One number without a month name, more than
        // three, or an empty text fails.
        hasDate = true;
    } else if (!numbers.empty() || !hasTime) {
        return fail();
    }

    if (hasDate) {
        if (yearToken) {
            year = yearToken->value;
            // Two-digit years split at 30: "29" is 2029 and "30" is 1930. The length of the text
            // decides, so "0029" stays 29 and is refused as below 100.
            if (yearToken->text.size() <= 2)
                year += year < 30 ? 2000 : 1900;
        } else {
            year = Now().GetYear();
        }
    }

    // The flags act only now, so the part that is dropped must still have been readable.
    if (flags & kDateValueOnly)
        hasTime = false, hour = minute = second = 0;
    if (flags & kTimeValueOnly)
        hasDate = false;
    // SetDateTime does the calendar checks, so 30 February, which passed all steps above, fails
    // here.
    if (hasDate)
        return SetDateTime(year, month, day, hour, minute, second) == Status::Valid || fail();
    return SetTime(hour, minute, second) == Status::Valid || fail();
}

} // namespace foundation

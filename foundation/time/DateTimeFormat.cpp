/*
 * Reads text into a DateTime strictly by the order, separators and widths of a CDateTimeFormat,
 * and compares two such formats. Parse hands each character to separator, digit or monthName,
 * which share one number in progress; endComponent closes that number and passes it to the date or
 * the time handler. The date comes first, and enterTime switches to the time once three date
 * components are in. A step that returns false ends the parse with an invalid DateTime, and
 * result() rejects text that stopped too early.
 */
#include "foundation/time/DateTimeFormat.h"

#include "foundation/AppServices.h"

bool CDateTimeFormat::IsEqual(const CDateTimeFormat& other) const
{
    // Separators count even when the part they belong to is absent, so two date-only formats with
    // different time separators are unequal.
    return m_order == other.m_order && m_dateSeparator == other.m_dateSeparator &&
           m_timeSeparator == other.m_timeSeparator && m_dateTimeSeparator == other.m_dateTimeSeparator &&
           m_fourDigitYear == other.m_fourDigitYear && m_datePresent == other.m_datePresent &&
           m_timePresent == other.m_timePresent && m_secondsDigits == other.m_secondsDigits;
}

namespace foundation {

const char* const kMonthAbbreviations[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes taken by the first three characters of a UTF-8 name; 0 when it has fewer.
size_t threeCharacterBytes(std::string_view name)
{
    size_t bytes = 0;
    for (int chars = 0; chars < 3; ++chars) {
        if (bytes >= name.size())
            return 0;
        ++bytes;
        // Continuation bytes belong to the character before them, so "fév" counts as three
        // characters and gives 4 bytes.
        while (bytes < name.size() && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return bytes;
}

// The length of the matching beginning of text when it starts with the first three characters of
// name (ASCII letters compared without case); 0 otherwise.
size_t matchThreeCharacters(std::string_view text, std::string_view name)
{
    const size_t n = threeCharacterBytes(name);
    if (n == 0 || n > text.size())
        return 0;
    // Bytes other than ASCII letters must match exactly: "DEC" matches "dec", but "FÉV" does not
    // match "fév".
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(text[i]) != lowerAscii(name[i]))
            return 0;
    return n;
}

// One pass over the text; see ParseDateTime.
class DateTimeParser {
public:
    explicit DateTimeParser(const CDateTimeFormat& f) : m_f(f), m_inDate(f.m_datePresent) {}

    // Works for one text per object, since the members it fills are not reset at the start. Empty
    // text reaches result() with nothing done and comes back invalid.
    DateTime Parse(std::string_view text)
    {
        if (m_f.m_datePresent ? m_f.m_order.empty() : !m_f.m_timePresent)
            return DateTime::Invalid();
        // Runs one step past the last character, so that the end of the text closes a pending
        // component as a separator would.
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const char c = end ? '\0' : text[i];
            bool ok;
            if (isSeparator(c, end))
                ok = separator(c, end);
            else if (c >= '0' && c <= '9')
                ok = digit(c);
            else
                ok = monthName(text, i);
            if (!ok)
                return DateTime::Invalid();
        }
        return result();
    }

private:
    bool isSeparator(char c, bool end) const
    {
        if (end)
            return true;
        if (m_inDate)
            return (m_f.m_dateSeparator && c == m_f.m_dateSeparator) ||
                   (m_f.m_dateTimeSeparator && c == m_f.m_dateTimeSeparator);
        return m_f.m_timeSeparator && c == m_f.m_timeSeparator;
    }

    bool separator(char c, bool end)
    {
        if (m_digits > 0) {
            if (!endComponent(c))
                return false;
            // An hour or minute that gave its last digit to the next component at the end of the
            // text ends that component too.
            if (end && m_digits > 0)
                return endComponent(c);
            return true;
        }
        // A component that filled its width ended on its last digit, so its separator arrives here
        // with no digits pending. In "12/31/2008 9:30" with a four-digit year, the space takes
        // this path and starts the time.
        if (m_mustSeparate) {
            m_mustSeparate = false;
            if (m_inDate && m_dateDone && m_f.m_timePresent)
                enterTime();
            return true;
        }
        return end; // two separators in a row, or a separator before any digit
    }

    bool digit(char c)
    {
        // The limit of nine digits keeps m_number within int even when m_secondsDigits is large.
        if (m_mustSeparate || (m_inDate ? m_dateDone : m_timeDone) || m_digits >= 9)
            return false;
        m_number = m_number * 10 + (c - '0');
        ++m_digits;
        return m_digits == width() ? endComponent(c) : true;
    }

    bool monthName(std::string_view text, size_t& i)
    {
        // A name is accepted only where the order expects a month and no digit of it has been
        // read.
        if (!m_inDate || m_mustSeparate || m_dateDone || m_digits > 0 ||
            m_component >= static_cast<int>(m_f.m_order.size()) || m_f.m_order[m_component] != 'M' ||
            i + 3 > text.size())
            return false;
        const std::string_view rest = text.substr(i);
        for (int m = 1; m <= 12; ++m) {
            size_t n = matchThreeCharacters(rest, kMonthAbbreviations[m - 1]);
            if (n == 0)
                n = matchThreeCharacters(rest, App().GetMonthName(m, true));
            if (n != 0) {
                m_number = m;
                m_digits = 2;
                // Stops on the last byte of the name, because the loop in Parse adds one more.
                // Only three characters are consumed, so "December" fails at its second "e".
                i += n - 1;
                return endComponent(text[i]);
            }
        }
        return false;
    }

    int width() const
    {
        if (m_inDate) {
            const bool year = m_component < static_cast<int>(m_f.m_order.size()) && m_f.m_order[m_component] == 'Y';
            return year && m_f.m_fourDigitYear ? 4 : 2;
        }
        return m_component == 2 ? m_f.m_secondsDigits : 2;
    }

    void enterTime()
    {
        m_inDate = false;
        m_component = 0;
    }

    bool endComponent(char ending)
    {
        // Copied and cleared before the handler runs, because endTimeComponent may put a carried
        // digit back into these members.
        const int value = m_number;
        const int digits = m_digits;
        m_number = 0;
        m_digits = 0;
        return m_inDate ? endDateComponent(value, ending) : endTimeComponent(value, digits, ending);
    }

    bool endDateComponent(int value, char ending)
    {
        if (m_dateDone || m_component >= static_cast<int>(m_f.m_order.size()))
            return false;
        switch (m_f.m_order[m_component]) {
        case 'D':
            // 31 February passes this check; whether the day fits its month is left to the
            // DateTime constructor.
            if (value < 1 || value > 31)
                return false;
            m_day = value;
            break;
        case 'M':
            if (value < 1 || value > 12)
                return false;
            m_month = value;
            break;
        case 'Y':
            if (value > 100 && value < 1800)
                return false;
            m_year = value;
            break;
        default:
            return false;
        }
        if (++m_component == 3) {
            m_dateDone = true;
            // A short last component, such as the "3" in "2008-12-3 9:30", is ended by the
            // separator itself, so the time starts at once. One that ended on its own last digit
            // must still see the separator.
            if (m_f.m_timePresent && (m_f.m_dateTimeSeparator == 0 || ending == m_f.m_dateTimeSeparator))
                enterTime();
            else
                m_mustSeparate = true;
        } else if (m_f.m_dateSeparator != 0 && ending != m_f.m_dateSeparator) {
            m_mustSeparate = true;
        }
        return true;
    }

    bool endTimeComponent(int value, int digits, char ending)
    {
        if (m_timeDone)
            return false;
        const bool noSeparator = m_f.m_timeSeparator == 0;
        switch (m_component) {
        case 0:
            if (value >= 24) {
                if (!noSeparator || digits != 2)
                    return false;
                // "930": the hour is the first digit and the last one begins the minutes.
                m_hour = value / 10;
                m_component = 1;
                m_number = value % 10;
                m_digits = 1;
                return true;
            }
            m_hour = value;
            m_component = 1;
            break;
        case 1:
            // With no separator and two-digit seconds, "12755" gives hour 12 and then 75, which
            // becomes minute 7 with 5 carried over; the last 5 makes second 55, so 12:07:55.
            if (value >= 60) {
                if (!noSeparator || m_f.m_secondsDigits == 0 || digits != 2)
                    return false;
                m_minute = value / 10;
                m_component = 2;
                m_number = value % 10;
                m_digits = 1;
                return true;
            }
            m_minute = value;
            if (m_f.m_secondsDigits == 0)
                m_timeDone = true;
            else
                m_component = 2;
            break;
        default:
            if (m_f.m_secondsDigits == 0 || value >= 60)
                return false;
            m_second = value;
            m_timeDone = true;
            break;
        }
        // In "09:30" the hour ends on the 9, so a colon must follow; in "9:30" the colon itself
        // ended it.
        if (!m_timeDone && !noSeparator && ending != m_f.m_timeSeparator)
            m_mustSeparate = true;
        return true;
    }

    DateTime result() const
    {
        // An order that repeats a letter, such as "YYD", can complete three components and still
        // leave the month at -1.
        if (m_f.m_datePresent && (!m_dateDone || m_month < 0 || m_day < 0))
            return DateTime::Invalid();
        if (m_f.m_timePresent && !m_timeDone)
            return DateTime::Invalid();
        // This is day 0, so the value is the time of day alone: 6:00 gives 0.25.
        if (!m_f.m_datePresent)
            return DateTime(1899, 12, 30, m_hour, m_minute, m_second);
        int year = m_year;
        // 29 becomes 2029 and 30 becomes 1930.
        if (!m_f.m_fourDigitYear && year < 100)
            year += year < 30 ? 2000 : 1900;
        return DateTime(year, m_month, m_day, m_hour, m_minute, m_second);
    }

    // Held by reference, so the format must outlive the parser.
    const CDateTimeFormat& m_f;
    bool m_inDate;
    int m_component = 0;
    int m_number = 0;
    int m_digits = 0;
    bool m_mustSeparate = false;
    bool m_dateDone = false;
    bool m_timeDone = false;
    int m_year = 0, m_month = -1, m_day = -1;
    int m_hour = 0, m_minute = 0, m_second = 0;
};

} // namespace

DateTime ParseDateTime(std::string_view text, const CDateTimeFormat& format)
{
    return DateTimeParser(format).Parse(text);
}

} // namespace foundation

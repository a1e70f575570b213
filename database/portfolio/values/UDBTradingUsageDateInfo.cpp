/*
 * Holds the period over which a trading style is used, and recomputes, compares and writes it as
 * text. Setting or clearing stores the four values as given, so a relative start keeps its old
 * date until ResolveStartDate is called after a change of end, offset or units. The zero date
 * stands for "no date": resolving yields it when there is nothing to count from, and writing
 * leaves it out.
 */
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"

using foundation::DateTime;

namespace {

// The status counts too: a date that is not valid is not taken for the zero date, even with value
// 0, so WriteText still writes it.
bool isZero(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

std::string formatDate(const DateTime& date)
{
    return date.Format(date.GetHour() == 0 && date.GetMinute() == 0 ? "%m/%d/%Y" : "%m/%d/%Y %#H:%#M:%S");
}

} // namespace

void CUDBTradingUsageDateInfo::Set(const DateTime& start, const DateTime& end, short offset, short units)
{
    m_startDate = start;
    m_endDate = end;
    m_startOffset = offset;
    m_startOffsetUnits = units;
}

bool CUDBTradingUsageDateInfo::IsEqual(const CUDBTradingUsageDateInfo& other) const
{
    return m_startDate == other.m_startDate && m_endDate == other.m_endDate && m_startOffset == other.m_startOffset &&
           m_startOffsetUnits == other.m_startOffsetUnits;
}

void CUDBTradingUsageDateInfo::Clear()
{
    Set(DateTime(0.0), DateTime(0.0), 0, 0);
}

void CUDBTradingUsageDateInfo::ResolveStartDate()
{
    const short units = m_startOffsetUnits;
    const int n = m_startOffset;
    if (units == kNone)
        return;
    // The end date, offset and units stay untouched here, so a later call can still resolve the
    // start once an end date is set.
    if (units == kBars || !m_endDate.IsValid() || m_endDate.Value() == 0.0 || n == 0) {
        m_startDate = DateTime(0.0);
        return;
    }
    const DateTime& end = m_endDate;
    const int year = end.GetYear(), month = end.GetMonth(), day = end.GetDay();
    // Only the sign of a negative offset matters: -1 and -5 give the same start.
    if (n < 0) {
        // From the start of the current unit.
        switch (units) {
        case kMinutes:
        case kHours:
            m_startDate = DateTime(year, month, day, end.GetHour(), 0, 0);
            break;
        case kDays:
            m_startDate = DateTime(year, month, day);
            break;
        case kWeeks: {
            const int dow = end.GetDayOfWeek(); // 1 Sunday
            // Weeks start on Monday: Sunday (1) goes back 6 days, Monday (2) none, Wednesday (4)
            // two.
            const int back = dow == 1 ? 6 : dow - 2;
            m_startDate = DateTime(year, month, day) - static_cast<double>(back);
            break;
        }
        case kMonths:
            m_startDate = DateTime(year, month, 1);
            break;
        case kQuarters:
            // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7,
            // July.
            m_startDate = DateTime(year, (month - 1) / 3 * 3 + 1, 1);
            break;
        case kYears:
            m_startDate = DateTime(year, 1, 1);
            break;
        default:
            break;
        }
        return;
    }
    // Counting back n units from the end.
    switch (units) {
    case kMinutes:
        m_startDate = end - n / foundation::kMinutesPerDay;
        break;
    case kHours:
        // Date values count in days, so 6 hours subtract 0.25; the end's time of day carries over
        // into the start.
        m_startDate = end - n / 24.0;
        break;
    case kDays:
        m_startDate = end - static_cast<double>(n);
        break;
    case kWeeks:
        m_startDate = end - 7.0 * n;
        break;
    case kMonths:
    case kQuarters: {
        const int back = units == kMonths ? n : 3 * n;
        int newYear = year;
        int newMonth = month - back;
        // Borrows years when the month drops to 0 or below: March less 5 months is -2, so 14 / 12
        // takes one year and 12 - 14 % 12 gives October.
        if (newMonth <= 0) {
            newYear -= (12 - newMonth) / 12;
            newMonth = 12 - (12 - newMonth) % 12;
        }
        // The day is cut to the target month's length, so May 31 less 3 months becomes February
        // 28, or 29 in a leap year. The time of day is dropped.
        int newDay = day;
        if (newDay == 31 && (newMonth == 4 || newMonth == 6 || newMonth == 9 || newMonth == 11))
            newDay = 30;
        else if (newMonth == 2 && newDay > 28)
            newDay = DateTime::IsLeapYear(newYear) ? 29 : 28;
        m_startDate = DateTime(newYear, newMonth, newDay);
        break;
    }
    case kYears: {
        const int newYear = year - n;
        const int newDay = month == 2 && day == 29 && !DateTime::IsLeapYear(newYear) ? 28 : day;
        m_startDate = DateTime(newYear, month, newDay);
        break;
    }
    default:
        break;
    }
}

void CUDBTradingUsageDateInfo::WriteText(std::ostream& out) const
{
    if (!isZero(m_startDate))
        out << " TU_STARTDATE: " << formatDate(m_startDate) << "\n";
    if (!isZero(m_endDate))
        out << " TU_ENDDATE: " << formatDate(m_endDate) << "\n";
    if (m_startOffsetUnits != 0) {
        out << " TU_STARTOFFSET: " << m_startOffset << "\n";
        out << " TU_STARTUNITS: " << m_startOffsetUnits << "\n";
    }
}

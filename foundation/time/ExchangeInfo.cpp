/*
 * Keeps an exchange's weekly trading calendar and uses it to convert times between zones, test
 * trading hours and find neighbouring bars. Zone conversions run through UTC with the stored zone
 * rule, and a zero date is answered early with a default date. Both bar searches share one routine
 * that steps by the bar length, moves intraday times into the session and tests the weekday,
 * repeating until a day fits or a limit is passed. The weekday mask and the open and close arrays
 * use the same index, 0 for Sunday, so they must be filled together.
 */
#include "foundation/time/ExchangeInfo.h"

#include <cmath>

using foundation::DateTime;
using foundation::PeriodicityCode;

namespace {

// Counted from 0 for Sunday, as the open and close arrays are.
constexpr int kWednesday = 3;

bool IsZeroDate(const DateTime& d)
{
    return d.IsValid() && d.Value() == 0.0;
}

// A code of mixed kinds, without a bar length or with the mixed-lengths bit has no neighbour bars.
bool HasAdjacentBars(PeriodicityCode code)
{
    // Read as a signed 16-bit number, a length with bit 0x8000 turns negative, so the single test
    // count > 0 rejects both a missing length and mixed lengths: 0x8005 becomes -32763.
    const auto count = static_cast<std::int16_t>(foundation::PeriodLength(code));
    return (code & foundation::kPeriodKindMask) != foundation::kPeriodBothKinds && count > 0;
}

int WeekdayOf(const DateTime& d)
{
    // GetDayOfWeek counts from 1 for Sunday; the arrays and mask bits count from 0.
    return d.GetDayOfWeek() - 1; // 0 Sunday
}

// Seconds since midnight, rounded to the second as the components are.
int SecondsOfDay(const DateTime& d)
{
    // An invalid time counts as midnight, so an open time that is not set puts no lower limit on
    // the day.
    if (!d.IsValid())
        return 0;
    return d.GetHour() * 3600 + d.GetMinute() * 60 + d.GetSecond();
}

DateTime AtTime(const DateTime& day, int hour, int minute, int second = 0)
{
    return DateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, minute, second);
}

DateTime AtTimeOf(const DateTime& day, const DateTime& time, bool withSeconds)
{
    // Takes the day from one date and the time from the other; an invalid time gives midnight of
    // that day.
    if (!time.IsValid())
        return AtTime(day, 0, 0);
    return AtTime(day, time.GetHour(), time.GetMinute(), withSeconds ? time.GetSecond() : 0);
}

DateTime DropSeconds(const DateTime& d)
{
    return AtTime(d, d.GetHour(), d.GetMinute());
}

} // namespace

void CExchangeInfo::Reset()
{
    // Id 0 also switches off the calendar in StepPeriod, which then steps by plain bar lengths.
    m_exchangeId = 0;
    m_symbolSourceGroupId = 0;
    m_openTimes.fill(DateTime());
    m_closeTimes.fill(DateTime());
    m_weekdayMask = 0;
    m_zone = foundation::TimeZoneInformation{};
    m_zoneName.clear();
}

bool CExchangeInfo::IsEqual(const CExchangeInfo& other, bool maskOnly) const
{
    if (m_weekdayMask != other.m_weekdayMask)
        return false;
    if (maskOnly)
        return true;
    for (int d = 0; d < 7; ++d) {
        // The masks are already known to be equal, so testing this object's weekday covers both.
        // Hours left over on an untraded weekday do not make two calendars differ.
        if (TradesOn(d) && (!(m_openTimes[d] == other.m_openTimes[d]) || !(m_closeTimes[d] == other.m_closeTimes[d])))
            return false;
    }
    return m_zone.bias == other.m_zone.bias && m_zone.standardDate == other.m_zone.standardDate &&
           m_zone.standardBias == other.m_zone.standardBias && m_zone.daylightDate == other.m_zone.daylightDate &&
           m_zone.daylightBias == other.m_zone.daylightBias;
}

bool CExchangeInfo::TradesOn(int weekday) const
{
    // The range test comes first so that the shift amount stays within the seven weekday bits.
    // Wednesday, 3, tests bit 27.
    return weekday >= 0 && weekday < 7 && (m_weekdayMask & (kWeekdayBit0 << weekday)) != 0;
}

DateTime CExchangeInfo::ExchangeTimeToUtc(const DateTime& date) const
{
    DateTime utc;
    if (IsZeroDate(date))
        return utc;
    ZoneTimeToUtc(date, m_zone, utc);
    return utc;
}

DateTime CExchangeInfo::ConvertFromExchangeTime(const DateTime& date, const CExchangeInfo* other) const
{
    DateTime local;
    if (other == nullptr || IsZeroDate(date))
        return local;
    DateTime utc;
    // The first conversion uses the other exchange's zone and the second this one's. If the first
    // fails, the second is skipped and the default date is returned.
    if (ZoneTimeToUtc(date, other->m_zone, utc))
        UtcToZoneTime(utc, m_zone, local);
    return local.IsValid() ? DropSeconds(local) : local;
}

double CExchangeInfo::GetOffsetFromLocalTime() const
{
    const DateTime now = DateTime::Now();
    DateTime exchangeNow;
    if (!LocalTimeToZoneTime(now, m_zone, exchangeNow))
        return 0.0;
    // Negative when the exchange's clock is behind the machine's: five hours behind gives about
    // -0.208.
    return exchangeNow - now;
}

bool CExchangeInfo::IsOutsideTradingHours(const DateTime& date, int checkTimes) const
{
    const int d = WeekdayOf(date);
    // This also keeps d within 0 to 6 before it indexes the time arrays below.
    if (!TradesOn(d))
        return true;
    if ((checkTimes & 0xFF) == 0)
        return false;
    const int t = SecondsOfDay(date);
    // With hours 09:30 to 16:00, 15:59:59 is inside and 16:00:00 is already outside.
    return t < SecondsOfDay(m_openTimes[d]) || t >= SecondsOfDay(m_closeTimes[d]);
}

int CExchangeInfo::GetSessionMinutes() const
{
    // An open of 18:00 and a close of 02:00 give -16/24 of a day; adding one day makes 8/24, or
    // 480 minutes. Equal times give 0, which the last line turns into 1, so callers can divide by
    // the result.
    double span = m_closeTimes[kWednesday].TimePart() - m_openTimes[kWednesday].TimePart();
    // A session that closes before it opens runs past midnight.
    if (span < 0)
        span += 1.0;
    const int m = static_cast<int>(span * foundation::kMinutesPerDay + foundation::kHalfSecond);
    return m != 0 && m <= foundation::kDayMinutes ? m : 1;
}

DateTime CExchangeInfo::GetNextPeriodDate(const DateTime& date, PeriodicityCode periodicityCode) const
{
    return StepPeriod(date, periodicityCode, +1);
}

DateTime CExchangeInfo::GetPreviousPeriodDate(const DateTime& date, PeriodicityCode periodicityCode) const
{
    return StepPeriod(date, periodicityCode, -1);
}

DateTime CExchangeInfo::StepPeriod(const DateTime& date, PeriodicityCode code, int direction) const
{
    DateTime start = date;
    bool stepFirst = true;
    if (!start.IsValid() || IsZeroDate(start)) {
        // Today itself is then a candidate.
        start = DateTime::Now().DatePart();
        stepFirst = false;
    }
    // Codes without neighbours get the start date back unchanged, or today's date if none was
    // given.
    if (!HasAdjacentBars(code))
        return start;

    const bool hasExchange = m_exchangeId != 0;
    if (hasExchange && code != foundation::kPeriodWeekly && (m_weekdayMask & kAllWeekdays) == 0)
        return DateTime::Invalid(); // trades on no day: there is no such bar

    const foundation::Period period(code);
    const int count = period.Count();
    const bool intraday = period.IsIntraday();
    const bool monthly = !intraday && code == foundation::kPeriodMonthly;
    // The bar length as a fraction of a day, the unit of date arithmetic; only the intraday branch
    // uses it.
    const double minutes = count / foundation::kMinutesPerDay;

    // Monthly bars keep to the same part of the month: the last day, the first day, or a day in
    // between, and step over untraded days toward the middle of the month.
    const int startDay = start.GetDay();
    // The sign depends on the day of the month and not on the search direction. From 31 May 2024
    // the next bar is first placed on 30 June, a Sunday; with Monday to Friday traded it steps
    // back to 28 June.
    const int monthlyStep = startDay >= 25 ? -1 : startDay <= 5 ? 1 : startDay < 15 ? 1 : -1;

    // A traded weekday is reached within a week of steps; a search that runs further never ends
    // (an unlucky bar length over a sparse week).
    const double stepDays = intraday ? std::ceil(count / foundation::kMinutesPerDay) : monthly ? 31.0 : count;
    // A 14-day bar starting on a Tuesday never meets an exchange that trades only on Mondays. Its
    // limit is 8 + 7 * 14 = 106 days, so the search gives up after the eighth step, at 112 days.
    const double searchLimitDays = 8.0 + 7.0 * stepDays;

    DateTime p = start;
    for (int pass = 0;; ++pass) {
        const bool step = pass > 0 || stepFirst;
        if (intraday) {
            if (step)
                p = DropSeconds(direction > 0 ? p + minutes : p - minutes);
            if (hasExchange && p.IsValid()) {
                if (direction > 0) {
                    // At or after the close the search goes on at midnight of the next day, and
                    // the weekday is read again below because p may have moved. With zero times on
                    // the weekend, a Friday bar past the close passes through Saturday and Sunday
                    // one pass at a time and ends at Monday's open.
                    if (SecondsOfDay(p) >= SecondsOfDay(m_closeTimes[WeekdayOf(p)]))
                        p = AtTime(p + 1.0, 0, 0);
                    const DateTime& open = m_openTimes[WeekdayOf(p)];
                    if (SecondsOfDay(p) < SecondsOfDay(open))
                        p = AtTimeOf(p, open, false);
                } else {
                    // Before the open the previous bar is the last one of the day before.
                    if (SecondsOfDay(p) < SecondsOfDay(m_openTimes[WeekdayOf(p)])) {
                        const DateTime dayBefore = p.DatePart() - 1.0;
                        // The seconds of the close are kept so that the test below sees p as at
                        // the close. Without them a close at 16:00:30 would leave p at 16:00:00,
                        // just inside the session, and the bar length would not be taken off.
                        p = AtTimeOf(dayBefore, m_closeTimes[WeekdayOf(dayBefore)], true);
                    }
                    const int d = WeekdayOf(p);
                    if (SecondsOfDay(p) >= SecondsOfDay(m_closeTimes[d])) {
                        const DateTime open = AtTimeOf(p, m_openTimes[d], false);
                        // The last bar starts one bar length before the close, but not before the
                        // open. With hours 09:30 to 16:00 and 60-minute bars, the bar before 09:30
                        // is 15:00 on the previous day.
                        p = AtTimeOf(p, m_closeTimes[d], false) - minutes;
                        if (p < open)
                            p = open;
                    }
                }
            }
        } else if (monthly) {
            // Only the first pass changes the month; later passes move by single days from the
            // date it found.
            if (pass == 0 && stepFirst) {
                int year = start.GetYear();
                int month = start.GetMonth() + direction;
                if (month > 12) {
                    month = 1;
                    ++year;
                } else if (month < 1) {
                    month = 12;
                    --year;
                }
                // Days 6 to 24 exist in every month, so only the month's end needs its length
                // looked up.
                const int day = startDay >= 25 ? DateTime::DaysInMonth(year, month) : startDay <= 5 ? 1 : startDay;
                p = DateTime(year, month, day, start.GetHour(), start.GetMinute(), start.GetSecond());
            } else if (pass > 0) {
                p = p + static_cast<double>(monthlyStep);
            }
        } else if (step) {
            p = direction > 0 ? p + static_cast<double>(count) : p - static_cast<double>(count);
        }

        if (!p.IsValid())
            return DateTime::Invalid();
        // Weekly bars are accepted on whatever weekday they fall, since their date stands for the
        // whole week.
        if (!hasExchange || code == foundation::kPeriodWeekly || TradesOn(WeekdayOf(p)))
            return p;
        if (std::fabs(p - start) > searchLimitDays)
            return DateTime::Invalid();
    }
}

/*
 * Holds a date range inside the limits of the available data and converts between that range and a
 * size in bars or calendar units. Hosts set limits and a range first. After that, picker edits and
 * sizes move the selected dates, while ComputeSize reads a size back from them. The saved dates
 * keep what the host set, so the preset list can describe and restore it. Sizing in bars reads
 * rows through the borrowed storage, while calendar sizing is plain date arithmetic. Both ends of
 * a range count as part of it, which explains the one-day and one-minute corrections in the sizing
 * code.
 */
#include "dialogs/common/daterange/DateRangeModel.h"

#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/TimeUnits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

using foundation::DateTime;

namespace dialogs {

namespace {

// Indexed by DateRangeSizeUnit, so the order here must follow that enum.
constexpr std::array<const char*, kSizeUnitCount> kUnitTexts = {"Bars",  "Minutes", "Hours",    "Days",
                                                                "Weeks", "Months",  "Quarters", "Years"};
// Mean lengths, for spans measured in months and quarters.
constexpr double kDaysPerMonth = foundation::kDaysPerMeanYear / foundation::kMonthsPerYear;
constexpr double kDaysPerQuarter = kDaysPerMonth * foundation::kMonthsPerQuarter;
// Slack that keeps whole hours and minutes whole when a day fraction is split into them.
constexpr double kSplitSlack = 1e-9;

// Owner tags of the database uses.
const std::string kSizeTag = "DRH:HSCC";
const std::string kCountTag = "DRH:USC";

// Bars passes: the wait after a failed pass starts at 0 and grows by a step; no pass follows once
// it reaches the bound (21 passes, 21 s of waiting in all).
constexpr int kRetryStepMs = 100;
constexpr int kRetryBoundMs = 2100;

// Spin steps go to the next whole number past a twentieth beyond the next unit.
constexpr double kSpinReach = 1.05;

// Size edit texts: the decimals for each size bound, from the largest bound down.
struct SizeDecimals {
    // Smallest size, inclusive, that is shown with this many decimals.
    double bound;
    int decimals;
};
// SizeText takes the first bound the size reaches, so the order matters: 0.005 misses 0.01,
// reaches 0.0001 and gets 4 decimals.
constexpr std::array<SizeDecimals, 3> kSizeDecimals = {{{0.01, 2}, {0.0001, 4}, {0.000001, 6}}};

// Preset ranges of intraday data and of other data: (days, tolerance) rules.
constexpr int kWeekTolerance = 4;
constexpr int kMonthTolerance = 15;
constexpr int kYearTolerance = 31;
constexpr int kPresetMonthDays = 30;
constexpr int kIntradayMaxWeeks = 11;
constexpr int kIntradayFirstMonths = 3;
constexpr int kIntradayMaxMonths = 11;
constexpr int kIntradayMaxYears = 10;
constexpr int kDailyMaxSingleYears = 9;
// Added to the year count once it has reached 10, so the daily list runs 2 to 10 and then 15, 20
// and on to 50.
constexpr int kDailyDecadeStep = 5;
constexpr int kDailyMaxYears = 50;
constexpr int kLeapYearCycle = 4;
// With flag 0x2 the data count as unbounded when presets are chosen.
constexpr int kUnboundedDays = 100000;

// Number of the whole minute a date falls in. Comparing these numbers ignores seconds, and floor
// keeps the order right for negative values too.
long long WholeMinute(const DateTime& date)
{
    return static_cast<long long>(std::floor(date.Value() * foundation::kMinutesPerDay));
}

bool SameDay(const DateTime& a, const DateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// The date months calendar months away with the same day and time. A day the target month lacks
// gives its last day; past is true then (the step went beyond the month).
DateTime AddMonths(const DateTime& date, int months, bool& past)
{
    int month = date.GetMonth() + months;
    int year = date.GetYear();
    // Months count from 1, hence the shift by one around the division: November plus 3 is 14,
    // which gives one year more and month 13 % 12 + 1 = 2.
    if (month > foundation::kMonthsPerYear) {
        year += (month - 1) / foundation::kMonthsPerYear;
        month = ((month - 1) % foundation::kMonthsPerYear) + 1;
    } else if (month < 1) {
        // Month 0 is December of the year before: back = (12 - 0) / 12 = 1. February minus 3 is
        // -1, which also goes back one year and becomes 11.
        const int back = (foundation::kMonthsPerYear - month) / foundation::kMonthsPerYear;
        month += foundation::kMonthsPerYear * back;
        year -= back;
    }
    int day = date.GetDay();
    past = false;
    // A year below 1 skips the month-length lookup and goes to the constructor as it is, so
    // callers test IsValid before they shift the result by a day.
    if (year >= 1 && day > DateTime::DaysInMonth(year, month)) {
        day = DateTime::DaysInMonth(year, month);
        past = true;
    }
    return DateTime(year, month, day, date.GetHour(), date.GetMinute(), date.GetSecond());
}

// The fraction of the size is cut off, so ApplyCalendarSize uses this for whole sizes only. Any
// unit other than months and quarters counts as years.
int CalendarMonths(int unit, double size)
{
    const int whole = static_cast<int>(size);
    switch (unit) {
    case kSizeMonths:
        return whole;
    case kSizeQuarters:
        return foundation::kMonthsPerQuarter * whole;
    default:
        return foundation::kMonthsPerYear * whole;
    }
}

bool IsCalendarUnit(int unit)
{
    return unit == kSizeMonths || unit == kSizeQuarters || unit == kSizeYears;
}

} // namespace

// A unit outside the table gives an empty text instead of reading past the array.
const char* SizeUnitText(int unit)
{
    return unit >= 0 && unit < kSizeUnitCount ? kUnitTexts[static_cast<size_t>(unit)] : "";
}

// Months, quarters and years are mean lengths. Whole numbers of them go through AddMonths when a
// range is sized, so this value decides only for fractions and for the shorter units.
double SizeUnitDays(int unit)
{
    switch (unit) {
    case kSizeMinutes:
        return 1.0 / foundation::kMinutesPerDay;
    case kSizeHours:
        return 1.0 / foundation::kHoursPerDay;
    case kSizeDays:
        return 1.0;
    case kSizeWeeks:
        return foundation::kDaysPerWeek;
    case kSizeMonths:
        return kDaysPerMonth;
    case kSizeQuarters:
        return kDaysPerQuarter;
    case kSizeYears:
        return foundation::kDaysPerMeanYear;
    default:
        return 0.0;
    }
}

DateRangeModel::DateRangeModel(unsigned flags) : m_flags(flags)
{
    // The default wait blocks the thread that called ApplySize. SetRetryWait can replace it.
    m_retryWait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// A date that is neither null nor valid is not empty here, so IsSet is true for it.
bool DateRangeModel::IsEmpty(const DateTime& date)
{
    return date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
}

// Needs both the host's time pickers and intraday data. Without the pickers, intraday data are
// sized in whole days like daily data.
bool DateRangeModel::IsIntraday() const
{
    return HasFlag(kDateRangeTimePickers) && (m_dataPeriodicity & foundation::kPeriodIntradayBit) != 0;
}

// Without texts of its own the model uses the formats of the application object.
std::string DateRangeModel::DisplayDate(const DateTime& date, bool withTime) const
{
    return (m_texts ? *m_texts : UserDateRangeTexts()).FormatDate(date, withTime);
}

namespace {

// A date format of the program's ("%d.%m.%Y", "%#I:%M %p") in Qt's date-time format syntax.
std::string PickerFormatOf(const std::string& format)
{
    std::string picker;
    for (size_t i = 0; i < format.size(); ++i) {
        // A % at the very end has no letter to go with it and is copied as an ordinary character.
        if (format[i] != '%' || i + 1 >= format.size()) {
            // Letters stand quoted: Qt would read them as fields.
            if (std::isalpha(static_cast<unsigned char>(format[i])))
                picker += std::string("'") + format[i] + "'";
            else
                picker += format[i];
            continue;
        }
        // The # form drops the leading zero. Stepping over it here lets the switch below find the
        // letter in the same place either way: "%#I:%M %p" becomes "h:mm AP".
        bool bare = false;
        if (format[i + 1] == '#' && i + 2 < format.size()) {
            bare = true;
            ++i;
        }
        switch (format[++i]) {
        case 'd':
            picker += bare ? "d" : "dd";
            break;
        case 'm':
            picker += bare ? "M" : "MM";
            break;
        case 'Y':
            picker += "yyyy";
            break;
        case 'y':
            picker += "yy";
            break;
        case 'b':
            picker += "MMM";
            break;
        case 'B':
            picker += "MMMM";
            break;
        case 'H':
            picker += bare ? "H" : "HH";
            break;
        case 'I':
            // Qt reads h as a 12-hour field only when the format also holds AP, which comes from
            // %p.
            picker += bare ? "h" : "hh";
            break;
        case 'M':
            picker += "mm";
            break;
        case 'S':
            picker += "ss";
            break;
        case 'p':
            picker += "AP";
            break;
        case '%':
            picker += '%';
            break;
        default:
            // A specifier without a Qt counterpart in this list adds nothing to the result.
            break;
        }
    }
    return picker;
}

class AppDateRangeTexts : public DateRangeTexts {
public:
    std::string FormatDate(const DateTime& date, bool withTime) const override
    {
        // The format is asked for on each call and not kept, so the text follows the format the
        // application gives at that moment.
        return date.Format(foundation::App().GetDateTimeFormat(withTime, foundation::kTimeNoSeconds));
    }
    std::string DatePickerFormat() const override
    {
        return PickerFormatOf(foundation::App().GetDateTimeFormat(false, 0));
    }
    std::string TimePickerFormat() const override
    {
        return PickerFormatOf(
            foundation::App().GetDateTimeFormat(true, foundation::kTimeOnly | foundation::kTimeNoSeconds));
    }
};

} // namespace

const DateRangeTexts& UserDateRangeTexts()
{
    // One shared instance, built on first use. The reference stays valid after the call, so
    // callers may keep its address.
    static const AppDateRangeTexts texts;
    return texts;
}

// Sets the limits and pulls the selected range inside them. Saved dates are rewritten only for an
// end that had to move. Limits in the wrong order collapse to the last date.
void DateRangeModel::SetAvailableRange(const DateTime& first, const DateTime& last)
{
    m_firstAvailable = first;
    m_lastAvailable = last;
    if (IsSet(first) && IsSet(last) && first > last)
        m_firstAvailable = last;
    const bool radios = HasFlag(kDateRangeRadioPairs);

    m_startFromDate = 1;
    // An empty start means from the beginning, so with radio pairs it takes the first date but
    // leaves the radio at 0. A start that was merely too early keeps the radio at 1.
    if (IsSet(m_firstAvailable) && (IsEmpty(m_selectedStart) || m_selectedStart < m_firstAvailable)) {
        if (radios)
            m_startFromDate = IsSet(m_selectedStart) ? 1 : 0;
        m_selectedStart = m_savedStart = m_firstAvailable;
    } else if (IsSet(m_lastAvailable) && m_selectedStart > m_lastAvailable) {
        m_selectedStart = m_savedStart = m_lastAvailable;
    }

    m_endAtDate = 1;
    if (IsSet(m_lastAvailable) && (IsEmpty(m_selectedEnd) || m_selectedEnd > m_lastAvailable)) {
        if (radios)
            m_endAtDate = IsSet(m_selectedEnd) ? 1 : 0;
        m_selectedEnd = m_savedEnd = m_lastAvailable;
    } else if (IsSet(m_firstAvailable) && IsSet(m_selectedEnd) && m_selectedEnd < m_firstAvailable) {
        m_selectedEnd = m_savedEnd = m_firstAvailable;
    }
}

// Expects the limits to be in place. The end is settled first because the start is then checked
// against it: with data to 30 June, a request for 10 to 20 August gives 30 June for both.
void DateRangeModel::SetSelectedRange(const DateTime& start, const DateTime& end)
{
    const bool radios = HasFlag(kDateRangeRadioPairs);
    m_endAtDate = 1;
    if (IsSet(m_lastAvailable) && (IsEmpty(end) || end > m_lastAvailable)) {
        if (radios)
            m_endAtDate = IsSet(end) ? 1 : 0;
        m_selectedEnd = m_lastAvailable;
    } else if (IsSet(m_firstAvailable) && IsSet(end) && end < m_firstAvailable) {
        m_selectedEnd = m_firstAvailable;
    } else {
        m_selectedEnd = end;
    }

    m_startFromDate = 1;
    // A start after the end is pulled back to the end; the two are not swapped.
    if (IsSet(start) && IsSet(m_selectedEnd) && start > m_selectedEnd) {
        m_selectedStart = m_selectedEnd;
    } else if (IsSet(m_firstAvailable) && (IsEmpty(start) || start < m_firstAvailable)) {
        if (radios)
            m_startFromDate = IsSet(start) ? 1 : 0;
        m_selectedStart = m_firstAvailable;
    } else {
        m_selectedStart = start;
    }
    // Saved after clamping, so the custom preset restores the settled range and not the raw
    // arguments.
    m_savedStart = m_selectedStart;
    m_savedEnd = m_selectedEnd;
}

// Limits are read only when the first one is empty and a series or group is known. If the read
// fails they stay as they were, and today stands in for whatever date is still missing. The end is
// settled before the start, which is checked against it. The saved dates are not touched.
void DateRangeModel::ValidateInitialDates()
{
    if (IsEmpty(m_firstAvailable) && m_storage && (m_seriesId > 0 || m_groupId != 0)) {
        DateTime first, last;
        if (m_storage->ReadDateLimits(m_seriesId, m_groupId, first, last)) {
            m_firstAvailable = first;
            m_lastAvailable = last;
        }
    }
    const bool radios = HasFlag(kDateRangeRadioPairs);
    const DateTime today = DateTime::Now().DatePart();

    if (IsSet(m_selectedEnd)) {
        if (IsSet(m_lastAvailable) && m_selectedEnd > m_lastAvailable)
            m_selectedEnd = m_lastAvailable;
        else if (IsSet(m_firstAvailable) && m_selectedEnd < m_firstAvailable)
            m_selectedEnd = m_firstAvailable;
    } else {
        if (radios)
            m_endAtDate = 0;
        m_selectedEnd = IsSet(m_lastAvailable) ? m_lastAvailable : today;
    }

    if (IsSet(m_selectedStart)) {
        if (m_selectedStart > m_selectedEnd)
            m_selectedStart = m_selectedEnd;
        else if (IsSet(m_firstAvailable) && m_selectedStart < m_firstAvailable)
            m_selectedStart = m_firstAvailable;
    } else {
        if (radios)
            m_startFromDate = 0;
        m_selectedStart = IsSet(m_firstAvailable) ? m_firstAvailable : today;
    }

    if (HasFlag(kDateRangeArrowButtons) && IsEmpty(m_firstAvailable)) {
        m_firstAvailable = m_selectedStart;
        m_flags |= kDateRangeStartBeforeData;
    }
}

// Does not look at kDateRangeStartBeforeData; the caller decides whether the limit applies.
bool DateRangeModel::ClampStart()
{
    if (IsSet(m_firstAvailable) && m_selectedStart < m_firstAvailable) {
        m_selectedStart = m_firstAvailable;
        return true;
    }
    return false;
}

bool DateRangeModel::ApplyPickerValue(int picker, DateTime value, std::optional<Warning>& warning)
{
    warning.reset();
    const bool end = picker == kPickerEndDate || picker == kPickerEndTime;
    // The unclamped value is compared, and an unchanged one returns before any limit check, so it
    // raises no warning.
    if (value == (end ? m_selectedEnd : m_selectedStart))
        return false;

    const bool withTime = IsIntraday();
    // Compared by whole minutes, since a picked time without seconds would otherwise fall before
    // its own limit: with data from 09:30:15, a value of 09:30:00 is accepted.
    if (IsSet(m_firstAvailable) && !HasFlag(kDateRangeStartBeforeData) &&
        WholeMinute(value) < WholeMinute(m_firstAvailable)) {
        // On the limit's own day only the time is off, so the value is corrected without a
        // warning.
        if (!SameDay(value, m_firstAvailable))
            warning =
                Warning{"Date Before Start", DisplayDate(value, withTime) + " is before the first available date of " +
                                                 DisplayDate(m_firstAvailable, withTime) + "."};
        value = m_firstAvailable;
    } else if (IsSet(m_lastAvailable) && WholeMinute(value) > WholeMinute(m_lastAvailable)) {
        if (!SameDay(value, m_lastAvailable))
            warning = Warning{"Date After End", DisplayDate(value, withTime) + " is after the last available date of " +
                                                    DisplayDate(m_lastAvailable, withTime) + "."};
        value = m_lastAvailable;
    }

    if (end) {
        m_selectedEnd = value;
        // An end moved before the start takes the start with it, leaving both at the same moment.
        if (m_selectedStart > m_selectedEnd)
            m_selectedStart = m_selectedEnd;
    } else {
        m_selectedStart = value;
        // A start moved past the end opens the range to the last available date: with 1 to 10
        // March selected and data to 30 June, picking 15 March gives 15 March to 30 June.
        if (m_selectedEnd < m_selectedStart)
            m_selectedEnd = IsSet(m_lastAvailable) ? m_lastAvailable : m_selectedStart;
    }
    return true;
}

bool DateRangeModel::ApplySize(double size)
{
    // A negative size is no range either: like 0 it only rewrites the size.
    if (!(size > 0.0))
        return false;
    if (m_sizeUnit == kSizeBars)
        ApplyBars(size);
    else
        ApplyCalendarSize(size, m_sizeUnit);
    return true;
}

// Brings the range to the wanted number of rows by moving the end first, unless it is already the
// last available date, and taking what remains from the start. A range of 100 rows sized to 80
// gives wanted = -20, so the end goes back 20 rows and the start stays.
void DateRangeModel::ApplyBars(double size)
{
    if (!m_storage || m_seriesId <= 0)
        return;
    for (int delay = 0;;) {
        // Each pass opens the rows again and recounts the range, so an end already moved by a
        // failed pass is included in the new count and not applied twice.
        std::unique_ptr<DateRangeSeriesRows> rows = m_storage->OpenSeries(m_seriesId, m_groupId, kSizeTag);
        if (!rows)
            return;
        bool failed = false;
        // A negative row count marks the pass as failed. The 0 returned then is only a
        // placeholder, which is why failed is tested before a result is used.
        auto count = [&](const DateTime& a, const DateTime& b) {
            const int n = rows->CountRowsInRange(a, b);
            if (n < 0) {
                failed = true;
                return 0;
            }
            return n;
        };
        // A step that finds no row fails the pass and leaves the date where it was.
        auto step = [&](DateTime& date, int offset) {
            const DateTime moved = rows->GetDateAtOffset(date, offset);
            if (moved.GetStatus() == DateTime::Status::Null)
                failed = true;
            else
                date = moved;
        };

        const int have = count(m_selectedStart, m_selectedEnd);
        int wanted = static_cast<int>(std::floor(size)) - have;
        if (!(m_selectedEnd == m_lastAvailable) && !failed) {
            // When the range must shrink, wanted is negative and min picks it, so the same step
            // moves the end backwards.
            const int after = std::min(count(m_selectedEnd, m_lastAvailable), wanted);
            if (after != 0 && !failed) {
                step(m_selectedEnd, after);
                if (!failed)
                    wanted -= after;
            }
        }
        if (wanted != 0 && !failed) {
            const int held = count(m_firstAvailable, m_selectedStart);
            // A negative number here moves the start forward, which is how a range that ends at
            // the last available date shrinks.
            const int before = std::min(held, wanted);
            if (before != 0 && !failed) {
                // The count includes the start's own row, so asking for all of them steps one row
                // past the first: that is the first available date.
                if (before == held &&
                    rows->GetDateAtOffset(m_selectedStart, -before).GetStatus() == DateTime::Status::Null)
                    m_selectedStart = m_firstAvailable;
                else
                    step(m_selectedStart, -before);
            }
        }
        // The rows are released before the wait, so they are not held open while the thread
        // sleeps.
        rows.reset();
        if (!failed)
            return;
        m_retryWait(delay);
        delay += kRetryStepMs;
        if (delay >= kRetryBoundMs)
            return;
    }
}

// Keeps the start and moves the end, unless the end is the last available date; then the start
// moves instead.
void DateRangeModel::ApplyCalendarSize(double size, int unit)
{
    const double days = size * SizeUnitDays(unit);
    // Both ends count, so the span is one unit shorter than the size: 5 days span 4, and 1
    // intraday hour spans 59 minutes.
    const double span = IsIntraday() ? (days * foundation::kMinutesPerDay - 1.0) / foundation::kMinutesPerDay
                                     : (days > 1.0 ? days - 1.0 : 0.0);
    const double wholeDays = std::floor(span);
    // Splitting into hours and minutes drops any rest below a minute. Two intraday hours span 119
    // minutes, which become 1 hour and 59 minutes; the slack keeps rounding errors from turning 59
    // into 58.
    const double hours = std::floor((span - wholeDays) * foundation::kHoursPerDay + kSplitSlack);
    const double minutes =
        std::floor(((span - wholeDays) * foundation::kHoursPerDay - hours) * foundation::kMinutesPerHour + kSplitSlack);
    const double spanDays = wholeDays + hours / foundation::kHoursPerDay + minutes / foundation::kMinutesPerDay;
    // Only whole months, quarters and years follow the calendar. A size such as 1.5 months uses
    // the mean length in days.
    const bool calendar = IsCalendarUnit(unit) && size == std::floor(size);

    if (!(m_selectedEnd == m_lastAvailable)) {
        DateTime end;
        if (calendar) {
            // The day before the same day size months on; past the target month's end, its last day.
            bool past = false;
            // One month from 15 January reaches 15 February, and a day less gives 14 February.
            // From 31 January in a common year it stops at 28 February, which is kept as the end.
            end = AddMonths(m_selectedStart, CalendarMonths(unit, size), past);
            if (end.IsValid() && !past)
                end -= 1.0;
        } else {
            end = m_selectedStart + spanDays;
        }
        if (IsSet(m_lastAvailable) && end > m_lastAvailable)
            end = m_lastAvailable;
        m_selectedEnd = end;
    }
    // Not an else branch: an end just cut to the last date also comes here, and the start is moved
    // back to make up the size. Three months from 10 May with data to 30 June give 31 March to 30
    // June.
    if (m_selectedEnd == m_lastAvailable) {
        if (calendar) {
            bool past = false;
            DateTime start = AddMonths(m_selectedEnd, -CalendarMonths(unit, size), past);
            if (start.IsValid())
                start += 1.0;
            m_selectedStart = start;
        } else {
            m_selectedStart = m_selectedEnd - spanDays;
        }
    }
    if (!HasFlag(kDateRangeStartBeforeData))
        ClampStart();
}

// The inverse of ApplySize, though bars get a single attempt without retries. It returns -1 when
// the rows cannot be opened or counted, or the unit is unknown.
double DateRangeModel::ComputeSize() const
{
    if (m_sizeUnit == kSizeBars) {
        if (m_seriesId <= 0 || !m_storage)
            return -1.0;
        std::unique_ptr<DateRangeSeriesRows> rows = m_storage->OpenSeries(m_seriesId, m_groupId, kCountTag);
        if (!rows)
            return -1.0;
        const int n = rows->CountRowsInRange(m_selectedStart, m_selectedEnd);
        return n < 0 ? -1.0 : n;
    }
    const double span = m_selectedEnd - m_selectedStart;
    double days = 0.0;
    double minutes = 0.0;
    if (IsIntraday()) {
        // The last minute counts too: 09:30 to 10:29 is 59 minutes apart and gives 60. The slack
        // before trunc keeps a span a hair under a whole minute from losing that minute.
        minutes = std::trunc(span * foundation::kMinutesPerDay + foundation::kHalfSecond) + 1.0;
        days = minutes / foundation::kMinutesPerDay;
    } else {
        // Both days count, so 1 to 5 March gives floor(4 + 1) = 5.
        days = std::floor(span + 1.0);
    }
    double size = -1.0;
    switch (m_sizeUnit) {
    case kSizeMinutes:
        size = minutes;
        break;
    case kSizeHours:
        size = minutes / foundation::kMinutesPerHour;
        break;
    case kSizeDays:
        size = days;
        break;
    case kSizeWeeks:
        size = days / foundation::kDaysPerWeek;
        break;
    case kSizeMonths:
        size = days / kDaysPerMonth;
        break;
    case kSizeQuarters:
        size = days / kDaysPerQuarter;
        break;
    case kSizeYears:
        size = days / foundation::kDaysPerMeanYear;
        break;
    default:
        break;
    }
    if (IsCalendarUnit(m_sizeUnit)) {
        // An exact count of calendar months where the range runs from a day to the day before it.
        DateTime s = m_selectedStart;
        DateTime e = m_selectedEnd;
        // Undoes the one-day shift of ApplyCalendarSize on the side where it was made. For 31
        // March to 30 June at the end of the data, the start becomes 30 March and the count is 3
        // months; for 15 January to 14 February elsewhere, the end becomes 15 February.
        if (m_selectedEnd == m_lastAvailable)
            s -= 1.0;
        else
            e += 1.0;
        if (s.GetDay() == e.GetDay() && s.GetHour() == e.GetHour() && s.GetMinute() == e.GetMinute() &&
            s.GetSecond() == e.GetSecond()) {
            int years = e.GetYear() - s.GetYear();
            int months = e.GetMonth() - s.GetMonth();
            // Borrows a year when the end month is earlier in its year: November to February is
            // -9, which becomes 3 months and one year less.
            if (months < 0) {
                months += foundation::kMonthsPerYear;
                --years;
            }
            const int total = foundation::kMonthsPerYear * years + months;
            // A whole count replaces the estimate only if it fits the unit. Seven months shown in
            // quarters keep the value from mean lengths.
            if (m_sizeUnit == kSizeYears && months == 0)
                size = years;
            else if (m_sizeUnit == kSizeMonths)
                size = total;
            else if (m_sizeUnit == kSizeQuarters && total % foundation::kMonthsPerQuarter == 0)
                size = total / foundation::kMonthsPerQuarter;
        }
    }
    return size;
}

// Zero, negative sizes and sizes below the smallest bound all give "n/a", which covers the -1 of
// ComputeSize.
std::string DateRangeModel::SizeText(double size)
{
    for (const SizeDecimals& step : kSizeDecimals)
        if (size >= step.bound)
            return foundation::FormatDouble(size, step.decimals, true);
    return "n/a";
}

// The reach skips a step that would hardly show: up from 2.5 gives 3, but up from 2.96 gives 4.
// Downwards 2.5 gives 2, and the result is never below 1.
double DateRangeModel::SpinStep(double value, int delta)
{
    if (delta > 0)
        return std::floor(value + kSpinReach);
    if (delta < 0)
        return std::max(1.0, std::ceil(value - kSpinReach));
    return value;
}

// Without a series the list has no Bars, and without intraday times it has no Minutes or Hours.
// For daily data without a series, item 0 becomes 1 and then 3, which is Days. ItemOfUnit and
// UnitTexts must keep to the same conditions.
int DateRangeModel::UnitOfItem(int item) const
{
    int unit = item + (m_seriesId > 0 ? 0 : 1);
    if (!IsIntraday() && unit != 0)
        unit += 2;
    return unit;
}

// Reverses UnitOfItem. A unit the list does not offer has no item of its own: Bars without a
// series gives -1.
int DateRangeModel::ItemOfUnit(int unit) const
{
    int item = unit;
    if (!IsIntraday() && item != 0)
        item -= 2;
    return item - (m_seriesId > 0 ? 0 : 1);
}

std::vector<std::string> DateRangeModel::UnitTexts() const
{
    std::vector<std::string> texts;
    if (m_seriesId > 0)
        texts.emplace_back(kUnitTexts[kSizeBars]);
    for (int unit = IsIntraday() ? kSizeMinutes : kSizeDays; unit < kSizeUnitCount; ++unit)
        texts.emplace_back(kUnitTexts[static_cast<size_t>(unit)]);
    return texts;
}

void DateRangeModel::SetRangeFromSize(double size, int unit, double limitSize, int limitUnit)
{
    // A limit size of 0 means no limit. Otherwise the range it yields provides the first available
    // date, which then bounds the start when the real size is applied, so this must come first.
    if (limitSize != 0.0) {
        m_sizeUnit = limitUnit;
        ApplySize(limitSize);
        m_firstAvailable = m_selectedStart;
    }
    m_sizeUnit = unit;
    // The size goes through the size edit's text, so it counts with the edit's decimals.
    ApplySize(foundation::StringToDouble(foundation::FormatDouble(size, kSizeEditDecimals, true)));
}

// Appends one entry and, while none is current, tests whether it describes the present range. An
// entry of 0 days stands for all data and matches only when both ends equal the limits.
void DateRangeModel::AddPreset(std::vector<Preset>& presets, int& current, const std::string& text, int days, int sel,
                               int tolerance) const
{
    const bool withTime = IsIntraday();
    std::string item = days > 0 ? "Last " + text + " of Data" : text;
    if (m_seriesId == 0 && m_showEndingDate)
        item += " (ending " + DisplayDate(m_lastAvailable, withTime) + ")";
    presets.push_back({item, days});
    // The first match wins. With 1 Week and 2 Weeks both offered, 11 days lie within 4 of either
    // and are taken as 1 Week.
    if (current >= 0)
        return;
    if (days > 0 && sel >= days - tolerance && sel <= days + tolerance) {
        if (m_selectedEnd == m_lastAvailable) {
            current = static_cast<int>(presets.size()) - 1;
        } else {
            // The length fits but the range does not end with the data, so a custom entry goes in
            // front. Later entries are appended, which keeps index 0 right.
            presets.insert(presets.begin(), {text + " of Data starting " + DisplayDate(m_selectedStart, withTime), -1});
            current = 0;
        }
    } else if (days == 0 && m_selectedStart == m_firstAvailable && m_selectedEnd == m_lastAvailable) {
        current = static_cast<int>(presets.size()) - 1;
    }
}

std::vector<DateRangeModel::Preset> DateRangeModel::BuildPresets(int& current) const
{
    std::vector<Preset> presets;
    current = -1;
    const int avail = HasFlag(kDateRangeStartBeforeData)
                          ? kUnboundedDays
                          : static_cast<int>(std::trunc(m_lastAvailable - m_firstAvailable));
    // The length comes from the saved range, while AddPreset compares the selected dates with the
    // limits.
    const int sel = static_cast<int>(std::trunc(m_savedEnd - m_savedStart));
    auto add = [&](const std::string& text, int days, int tolerance) {
        AddPreset(presets, current, text, days, sel, tolerance);
    };

    add(m_seriesId != 0 ? "Entire Date Range" : "Entire Common Date Range", 0, 0);
    // Tests the data alone, so intraday presets are offered even to a host without time pickers.
    if ((m_dataPeriodicity & foundation::kPeriodIntradayBit) != 0) {
        if (avail >= foundation::kDaysPerWeek)
            add("1 Week", foundation::kDaysPerWeek, kWeekTolerance);
        for (int n = 2; n <= kIntradayMaxWeeks; ++n)
            if (foundation::kDaysPerWeek * n <= avail)
                add(std::to_string(n) + " Weeks", foundation::kDaysPerWeek * n, kWeekTolerance);
        for (int n = kIntradayFirstMonths; n <= kIntradayMaxMonths; ++n)
            if (kPresetMonthDays * n <= avail)
                add(std::to_string(n) + " Months", kPresetMonthDays * n, kMonthTolerance);
        if (avail >= foundation::kDaysPerYear)
            add("1 Year", foundation::kDaysPerYear, kYearTolerance);
        for (int n = 2; n <= kIntradayMaxYears; ++n) {
            // Adds a day for each full four years: none for 3 years, 1 for 4 and 2 for 10.
            const int days = foundation::kDaysPerYear * n + n / kLeapYearCycle;
            if (days <= avail)
                add(std::to_string(n) + " Years", days, kYearTolerance);
        }
    } else {
        if (avail >= foundation::kDaysPerYear)
            add("1 Year", foundation::kDaysPerYear, kYearTolerance);
        for (int n = 2; n <= kDailyMaxYears; n += n < kDailyMaxSingleYears + 1 ? 1 : kDailyDecadeStep) {
            const int days = static_cast<int>(std::trunc(n * foundation::kDaysPerMeanYear));
            if (days <= avail)
                add(std::to_string(n) + " Years", days, kYearTolerance);
        }
    }

    // When nothing matched, a custom entry is put in front, so current is a valid index on return.
    // It names the dates if the data have a first date, otherwise the length; weeks are cut to
    // whole ones, so 20 days read as 2.
    if (current < 0) {
        std::string text;
        if (IsSet(m_firstAvailable))
            text = DisplayDate(m_savedStart, false) + " through " + DisplayDate(m_savedEnd, false);
        else if (sel > foundation::kDaysPerYear)
            text = "Last " + InUserLocale(foundation::FormatDouble(sel / foundation::kDaysPerMeanYear, 1, true)) +
                   " Years of Data";
        else
            text = "Last " + std::to_string(sel / foundation::kDaysPerWeek) + " Weeks of Data";
        presets.insert(presets.begin(), {text, -1});
        current = 0;
    }
    return presets;
}

void DateRangeModel::ChoosePreset(int data)
{
    // Restoring the saved range returns early and leaves m_rangeChanged as it was; the other
    // choices set it.
    if (data == -1) {
        m_selectedStart = m_savedStart;
        m_selectedEnd = m_savedEnd;
        return;
    }
    m_selectedEnd = m_lastAvailable;
    if (data == 0) {
        m_selectedStart = m_firstAvailable;
        // A first date of value 0.0 is an empty one, so the end becomes empty along with the start
        // and the range stays open on both sides.
        if (m_firstAvailable.IsValid() && m_firstAvailable.Value() == 0.0)
            m_selectedEnd = m_selectedStart;
    } else {
        // The date is rebuilt from its fields down to the second, which drops any finer remainder
        // of the subtraction.
        const DateTime back = m_selectedEnd - static_cast<double>(data);
        m_selectedStart = DateTime(back.GetYear(), back.GetMonth(), back.GetDay(), back.GetHour(), back.GetMinute(),
                                   back.GetSecond());
        if (IsSet(m_firstAvailable) && m_selectedStart < m_firstAvailable)
            m_selectedStart = m_firstAvailable;
    }
    m_rangeChanged = true;
}

// Null tells the host to begin with the data, even though m_selectedStart still holds a concrete
// date for display. ResultEnd does the same for the end.
DateTime DateRangeModel::ResultStart() const
{
    return m_startFromDate ? m_selectedStart : DateTime::Null();
}

DateTime DateRangeModel::ResultEnd() const
{
    return m_endAtDate ? m_selectedEnd : DateTime::Null();
}

} // namespace dialogs

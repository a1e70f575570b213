/*
 * Turns a locale's Qt date and time patterns into strftime-like format strings, then writes and
 * reads dates with them. FromLocale gathers names, field orders and separators into a Texts; the
 * constructor copies that and has Build derive the date and time strings once. The formatting
 * methods are const and choose among the stored strings by flag or style, so other conventions
 * need a new object.
 */
#include "app/platform/LocaleFormats.h"

#include <QLocale>

namespace app {

namespace {

constexpr int kMonths = 12;
constexpr int kDays = 7;
constexpr int kLastStyle = 6;

// Where a field stands in a Qt date pattern: the first run of the letter of at most maxRun
// letters ("dddd" is the day's name, not the day of the month); -1 when there is none.
qsizetype FieldAt(const QString& pattern, QChar letter, qsizetype maxRun)
{
    // Steps over whole runs, never into one. In "dddd, MMMM d, yyyy" with maxRun 2 the run at 0 is
    // too long, so the scan jumps to its end and returns 11; moving on by one letter would take
    // the last two letters of "dddd" for a day number.
    for (qsizetype at = 0; at < pattern.size();) {
        if (pattern[at] != letter) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < pattern.size() && pattern[end] == letter)
            ++end;
        if (end - at <= maxRun)
            return at;
        at = end;
    }
    return -1;
}

// Where day, month and year stand in a Qt date pattern.
int OrderOf(const QString& pattern)
{
    constexpr qsizetype kDayDigits = 2;
    constexpr qsizetype kAnyRun = 8;
    const auto day = FieldAt(pattern, 'd', kDayDigits);
    const auto month = FieldAt(pattern, 'M', kAnyRun);
    const auto year = FieldAt(pattern, 'y', kAnyRun);
    // Year first is tested before day against month, since a year-day-month pattern would pass
    // both tests. "yyyy-MM-dd" gives year 0, month 5, day 8; "dd.MM.yy" gives day 0, month 3;
    // "M/d/yy" gives month 0, day 2. A missing field is -1, and without a day or a month the
    // result is month first.
    if (year >= 0 && year < month && year < day)
        return kOrderYearMonthDay;
    if (day >= 0 && day < month)
        return kOrderDayMonthYear;
    return kOrderMonthDayYear;
}

// The separator that follows the first numeric field of a short date pattern ("dd.MM.yy" gives
// "."). Only a mark that the date reader takes counts: a pattern with a month name ("d MMM yyyy",
// the C locale's) or a blank between its fields gives the fallback, so a date never reads as
// three loose numbers.
std::string NumericDateSeparator(const QString& pattern, const std::string& fallback)
{
    constexpr qsizetype kNumericRun = 2;
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar letter = pattern[at];
        if (letter != 'd' && letter != 'M' && letter != 'y') {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < pattern.size() && pattern[end] == letter)
            ++end;
        // Three or more letters of day or month stand for a name, so the date is not numeric. The
        // year is exempt: "yyyy-MM-dd" begins with a run of four and still gives "-".
        if (letter != 'y' && end - at > kNumericRun)
            return fallback;
        if (end < pattern.size() && QString("/.-").contains(pattern[end]))
            return QString(pattern[end]).toStdString();
        return fallback;
    }
    return fallback;
}

// The first character after a field of a pattern that is no letter.
std::string SeparatorAfter(const QString& pattern, QChar field, const std::string& fallback)
{
    auto at = pattern.indexOf(field);
    if (at < 0)
        return fallback;
    while (at < pattern.size() && pattern[at] == field)
        ++at;
    // A quote opens literal text in a Qt pattern, so it counts as no separator, and neither does a
    // letter or the pattern's end. "h:mm AP" with field 'h' gives ":".
    if (at < pattern.size() && !pattern[at].isLetter() && pattern[at] != '\'')
        return QString(pattern[at]).toStdString();
    return fallback;
}

} // namespace

LocaleFormats::LocaleFormats() : LocaleFormats(FromLocale(QLocale(QLocale::English, QLocale::UnitedStates))) {}

LocaleFormats::LocaleFormats(const Texts& texts) : m_texts(texts)
{
    Build();
}

LocaleFormats::Texts LocaleFormats::FromLocale(const QLocale& locale)
{
    Texts texts;
    for (int m = 0; m < kMonths; ++m) {
        texts.monthNames[m] = locale.standaloneMonthName(m + 1, QLocale::LongFormat).toStdString();
        texts.shortMonthNames[m] = locale.standaloneMonthName(m + 1, QLocale::ShortFormat).toStdString();
    }
    for (int d = 0; d < kDays; ++d) {
        // Qt counts Monday as 1 and Sunday as 7; the table starts on Sunday.
        const int qtDay = d == 0 ? kDays : d;
        texts.dayNames[d] = locale.standaloneDayName(qtDay, QLocale::LongFormat).toStdString();
        texts.shortDayNames[d] = locale.standaloneDayName(qtDay, QLocale::ShortFormat).toStdString();
    }
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    texts.dateOrder = OrderOf(shortDate);
    texts.longDateOrder = OrderOf(locale.dateFormat(QLocale::LongFormat));
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    // Qt marks a 12-hour clock by AP in the pattern, in either case. The separator search below
    // picks its hour letter by this result, so it has to be set first.
    texts.hour24 = !time.contains(QLatin1String("AP"), Qt::CaseInsensitive);
    texts.leadingZero = time.contains(QLatin1String("HH")) || time.contains(QLatin1String("hh"));
    texts.dateSeparator = NumericDateSeparator(shortDate, "/");
    texts.timeSeparator = SeparatorAfter(time, texts.hour24 ? 'H' : 'h', ":");
    return texts;
}

void LocaleFormats::Build()
{
    const std::string& sep = m_texts.dateSeparator;
    // Built first, as both full dates contain it. Year first shares the month-day form: with "-"
    // it gives "%m-%d" here and "%Y-%m-%d" below, while day first with "." gives "%d.%m" and
    // "%d.%m.%Y".
    m_dayMonth = m_texts.dateOrder == kOrderDayMonthYear ? "%d" + sep + "%m" : "%m" + sep + "%d";
    if (m_texts.dateOrder == kOrderYearMonthDay) {
        m_dateYear4 = "%Y" + sep + m_dayMonth;
        m_dateYear2 = "%y" + sep + m_dayMonth;
    } else {
        m_dateYear4 = m_dayMonth + sep + "%Y";
        m_dateYear2 = m_dayMonth + sep + "%y";
    }
    // The US conventions (12 hours, no leading zero) give "%#I:%M%p", and "%#I:%M:%S%p" with
    // seconds.
    const std::string hour = std::string("%") + (m_texts.leadingZero ? "" : "#") + (m_texts.hour24 ? "H" : "I") +
                             m_texts.timeSeparator + "%M";
    const std::string ampm = m_texts.hour24 ? "" : "%p";
    m_timeNoSeconds = hour + ampm;
    m_timeSeconds = hour + m_texts.timeSeparator + "%S" + ampm;
}

std::string LocaleFormats::GetDateTimeFormat(bool withTime, unsigned flags) const
{
    // kTimeOnly brings the time in even when withTime is false, so that call never returns an
    // empty format.
    const bool timeShown = withTime || (flags & kTimeOnly);
    std::string date;
    // The first matching flag wins: day and month alone beat both two-digit-year flags.
    // kDateTwoDigitYearWithTime shortens the year only if a time is shown beside it.
    if (flags & kDateDayMonthOnly)
        date = m_dayMonth;
    else if (flags & kDateTwoDigitYear)
        date = m_dateYear2;
    else if (flags & kDateTwoDigitYearWithTime)
        date = timeShown ? m_dateYear2 : m_dateYear4;
    else
        date = m_dateYear4;
    if (!timeShown)
        return date;
    std::string time;
    // Overrides the locale's clock and also kTimeNoSeconds, as this form has no seconds.
    if (flags & kTime24HourMinutes)
        time = "%H" + m_texts.timeSeparator + "%M";
    else
        time = (flags & kTimeNoSeconds) ? m_timeNoSeconds : m_timeSeconds;
    if (flags & kTimeOnly)
        return time;
    const std::string gap = (flags & kDateTimeTwoBlanks) ? "  " : " ";
    return (flags & kTimeBeforeDate) ? time + gap + date : date + gap + time;
}

std::string LocaleFormats::FormatDate(const foundation::DateTime& date, unsigned flags) const
{
    const bool withTime = date.GetHour() != 0 || date.GetMinute() != 0;
    return date.Format(GetDateTimeFormat(withTime, flags));
}

bool LocaleFormats::ParseDate(std::string_view text, foundation::DateTime& date) const
{
    using Order = foundation::DateTime::DateOrder;
    // The order settles texts such as "03/04/2024": 4 March with month first, 3 April with day
    // first.
    const Order order = m_texts.dateOrder == kOrderDayMonthYear   ? Order::DMY
                        : m_texts.dateOrder == kOrderYearMonthDay ? Order::YMD
                                                                  : Order::MDY;
    return date.ParseDateTime(text, 0, order);
}

std::string LocaleFormats::FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                                   unsigned flags) const
{
    if (style < 0 || style > kLastStyle)
        style = kLastStyle;
    const int month = date.GetMonth();
    const int dayOfWeek = date.GetDayOfWeek();
    // Both values serve as one-based table indexes below, so a 0 must leave here, before any name
    // is looked up.
    if (month < 1 || dayOfWeek < 1)
        return date.Format();
    std::string text;
    if (style <= 3) {
        const std::string& name = style == 3 ? m_texts.shortMonthNames[month - 1] : m_texts.monthNames[month - 1];
        const std::string day = std::to_string(date.GetDay());
        const std::string year = std::to_string(date.GetYear());
        // Uses the order of the long pattern, which may differ from the numeric one. In US order
        // style 0 gives "March 5, 2024 (Tuesday)", style 1 "(Tue)" at the end, style 2 no weekday
        // and style 3 "Mar 5, 2024".
        if (m_texts.longDateOrder == kOrderDayMonthYear)
            text = day + " " + name + " " + year;
        else if (m_texts.longDateOrder == kOrderYearMonthDay)
            text = year + " " + name + " " + day;
        else
            text = name + " " + day + ", " + year;
        if (style == 0)
            text += " (" + m_texts.dayNames[dayOfWeek - 1] + ")";
        else if (style == 1)
            text += " (" + m_texts.shortDayNames[dayOfWeek - 1] + ")";
    } else if (style == 4) {
        text = date.Format(m_dateYear4);
    } else if (style == 5) {
        text = date.Format(m_dateYear2);
    } else {
        text = date.Format(m_dayMonth);
    }
    if (withTime) {
        // Only kTimeNoSeconds and kTimeBeforeDate count in this method, and the gap is two blanks
        // whatever kDateTimeTwoBlanks says.
        const std::string time = date.Format(TimeFormat(!(flags & kTimeNoSeconds)));
        text = (flags & kTimeBeforeDate) ? time + "  " + text : text + "  " + time;
    }
    return text;
}

} // namespace app

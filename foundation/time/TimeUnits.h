#pragma once

// Clock and calendar units. Dates are day serials (days since 30 December 1899, the fraction the
// time of day); these name the factors between days and clock or calendar units once.
namespace foundation {

inline constexpr int kMillisecondsPerSecond = 1000;
inline constexpr int kSecondsPerMinute = 60;
inline constexpr int kMinutesPerHour = 60;
inline constexpr int kHoursPerDay = 24;
inline constexpr int kSecondsPerHour = kSecondsPerMinute * kMinutesPerHour;

inline constexpr int kDayMinutes = kHoursPerDay * kMinutesPerHour; // for counts of whole minutes
inline constexpr double kMinutesPerDay = kDayMinutes;
inline constexpr int kDaySeconds = kDayMinutes * kSecondsPerMinute; // for counts of whole seconds
inline constexpr double kSecondsPerDay = kDaySeconds;
// Half a second in days: the slack that keeps whole units whole when day fractions are truncated.
inline constexpr double kHalfSecond = 0.5 / kSecondsPerDay;

// The last clock reading of a day, 23:59:59, by component and as seconds after midnight.
inline constexpr int kLastHour = kHoursPerDay - 1;
inline constexpr int kLastMinute = kMinutesPerHour - 1;
inline constexpr int kLastSecond = kSecondsPerMinute - 1;
inline constexpr int kLastSecondOfDay = kDaySeconds - 1;

inline constexpr int kDaysPerWeek = 7;
inline constexpr int kMonthsPerYear = 12;
inline constexpr int kMonthsPerQuarter = 3;
// A calendar year without its leap day, for steps of whole days ...
inline constexpr int kDaysPerYear = 365;
// ... and the mean length of a year with its leap days, for spans measured in years.
inline constexpr double kDaysPerMeanYear = 365.25;

// The day serial of 1 January 1970, where Unix time counts from.
inline constexpr int kUnixEpochDays = 25569;

// A regular stock exchange session, 9:30 to 16:00, as seconds after midnight.
inline constexpr int kStockOpenSeconds = 9 * kSecondsPerHour + 30 * kSecondsPerMinute;
inline constexpr int kStockCloseSeconds = 16 * kSecondsPerHour;

// Two ways the program numbers the days of a week, both Sunday first. DayOfWeek is
// DateTime::GetDayOfWeek's count from 1; WeekdayIndex counts from 0 and indexes the per-weekday
// arrays and the bits of an exchange's weekday mask.
struct DayOfWeek {
    static constexpr int kSunday = 1;
    static constexpr int kMonday = 2;
    static constexpr int kTuesday = 3;
    static constexpr int kWednesday = 4;
    static constexpr int kThursday = 5;
    static constexpr int kFriday = 6;
    static constexpr int kSaturday = 7;
};
struct WeekdayIndex {
    static constexpr int kSunday = 0;
    static constexpr int kMonday = 1;
    static constexpr int kTuesday = 2;
    static constexpr int kWednesday = 3;
    static constexpr int kThursday = 4;
    static constexpr int kFriday = 5;
    static constexpr int kSaturday = 6;
};
// A set of weekdays with bit WeekdayIndex set for each: all seven.
inline constexpr int kAllWeekdaysMask = (1 << kDaysPerWeek) - 1;

} // namespace foundation

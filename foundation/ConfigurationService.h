#pragma once

#include "foundation/time/DateTime.h"

#include <string>

namespace foundation {

// What the lower layers read of the user's configuration: settings by key, a data source's
// account, the locale's month names, clock and date formats, and the diagnostic mode. Headless:
// every setting its default, no account, English names and month/day/year dates.
class ConfigurationService {
public:
    virtual ~ConfigurationService() = default;

    virtual std::string GetSetting(const std::string& key, const std::string& defaultValue) const;
    virtual bool GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const;
    virtual std::string GetMonthName(int month, bool abbreviated) const;
    // How short times and dates of the chart's date axis are written in the user's locale.
    struct ClockConventions {
        bool hour24 = true;              // hours 0 to 23, else 12, 1 to 11
        std::string timeSeparator = ":"; // between the hour and the minute
        bool dayBeforeMonth = false;     // long dates name the day first ("17 March")
    };
    // Headless: a 24-hour clock with ":" and the month before the day.
    virtual ClockConventions GetClockConventions() const { return {}; }
    // The user's date format for exported and shown dates (strftime-like, see DateTime::Format),
    // followed by the time when withTime; flags as the program's locale formats take them (0x200: a
    // 24-hour time of hours and minutes). Headless: month/day/year and a 24-hour time.
    virtual std::string GetDateTimeFormat(bool withTime, unsigned flags) const;
    // A date in the user's format, with the time when its hour or minute is not 0.
    std::string FormatDate(const DateTime& date, unsigned flags) const;
    // A number written in the C locale ("1234.5", "1,234.50") as the user reads it, for a text the
    // program builds for the user (an alert, a message, a task's line): the user's decimal point
    // and digit grouping, as the windows show numbers. Headless: as it is.
    virtual std::string NumberForUser(std::string text) const { return text; }

    bool IsDiagnosticMode() const { return m_diagnosticMode; }
    void SetDiagnosticMode(bool on) { m_diagnosticMode = on; }
    static bool IsDiagnosticBuild() { return false; }

private:
    bool m_diagnosticMode = false;
};

} // namespace foundation

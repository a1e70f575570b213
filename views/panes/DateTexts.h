#pragma once

#include "foundation/time/DateTime.h"

#include <string>

namespace views {

// The user's dates with the month's name, as the panes head their columns and notes with them.
// Hosts that offer them derive from it (virtually, as the other roles); headless the date is
// written as the date class writes it.
class DateTexts {
public:
    virtual ~DateTexts() = default;
    // Style 0 (longest) to 6 (shortest; other styles count as 6), with the time when withTime;
    // flags as foundation/time/DateFormatFlags.h names them (the time before the date, without
    // seconds).
    virtual std::string FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                                unsigned flags) const
    {
        return (void)style, (void)withTime, (void)flags, date.Format();
    }
};

} // namespace views

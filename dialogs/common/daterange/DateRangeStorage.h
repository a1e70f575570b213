#pragma once

#include "foundation/time/DateTime.h"

#include <memory>
#include <string>

namespace dialogs {

// The rows of one series (or a group's table) as the date-range controls count them.
class DateRangeSeriesRows {
public:
    virtual ~DateRangeSeriesRows() = default;
    // Rows dated from first to last, both included; negative on failure.
    virtual int CountRowsInRange(const foundation::DateTime& first, const foundation::DateTime& last) = 0;
    // The date offset rows away from the row of date; a null date on failure.
    virtual foundation::DateTime GetDateAtOffset(const foundation::DateTime& date, int offset) = 0;
};

// What the date-range controls and dialogs read from the portfolio. Each call acquires the
// portfolio database under the given owner tag and releases it before it returns (the rows object
// holds it until destroyed).
class DateRangeStorage {
public:
    virtual ~DateRangeStorage() = default;
    // Null without a portfolio database.
    virtual std::unique_ptr<DateRangeSeriesRows> OpenSeries(long seriesId, long groupId, const std::string& tag) = 0;
    // The first and last dates of a series, or the common range of a group (seriesId 0); false
    // without a database.
    virtual bool ReadDateLimits(long seriesId, long groupId, foundation::DateTime& first,
                                foundation::DateTime& last) = 0;
    // The trained and optimised fields of the series whose ranges meet [start, end]: their count
    // and the text that lists them. False without a database.
    virtual bool DescribeFieldsUsingRange(long seriesId, const foundation::DateTime& start,
                                          const foundation::DateTime& end, int& count, std::string& list) = 0;
};

// How the date-range controls write dates: the program's display format (with or without the time
// of day) and the formats of the date and time pickers (Qt's date-time format syntax).
class DateRangeTexts {
public:
    virtual ~DateRangeTexts() = default;
    virtual std::string FormatDate(const foundation::DateTime& date, bool withTime) const = 0;
    virtual std::string DatePickerFormat() const = 0;
    virtual std::string TimePickerFormat() const = 0;
};

// The user's conventions as the program writes dates everywhere else (AppServices'
// GetDateTimeFormat, with the pickers' formats made from it): what the date-range controls use
// when their host gives no texts of its own.
const DateRangeTexts& UserDateRangeTexts();

// US English forms, for tests that want them fixed.
class PlainDateRangeTexts : public DateRangeTexts {
public:
    std::string FormatDate(const foundation::DateTime& date, bool withTime) const override
    {
        return date.Format(withTime ? "%m/%d/%Y %#I:%M %p" : "%m/%d/%Y");
    }
    std::string DatePickerFormat() const override { return "MM/dd/yyyy"; }
    std::string TimePickerFormat() const override { return "h:mm AP"; }
};

} // namespace dialogs

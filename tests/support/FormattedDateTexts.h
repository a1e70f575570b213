#pragma once

#include "views/panes/DateTexts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// Dates with month names written in fixed formats: formats[style] (a style past the last, or below
// 0, takes the last), followed by timeFormat when the time is asked for. A fake host derives from
// it beside its host interface.
class FormattedDateTexts : public virtual views::DateTexts {
public:
    std::string FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                        unsigned) const override
    {
        const std::size_t last = formats.size() - 1;
        const std::size_t index = style < 0 ? last : std::min(static_cast<std::size_t>(style), last);
        return date.Format(formats[index]) + (withTime ? date.Format(timeFormat) : std::string());
    }

    // Style 0 is the longest text, each further style a shorter one.
    std::vector<std::string> formats = {"%A, %B %#d, %Y", "%B %#d, %Y", "%b %#d, %Y", "%b %#d %Y",
                                        "%#d %b %y",      "%m/%d/%y",   "%m/%d"};
    std::string timeFormat = " %#H:%M:%S";
};

} // namespace testsupport

#pragma once

// The exchanges as the windows read them: copies of their rows.

#include "foundation/time/DateTime.h"
#include "foundation/time/TimeZone.h"

#include <array>
#include <cstdint>
#include <string>

namespace database {

// An "Exchanges" row: the calendar a series follows.
struct ExchangeRow {
    long exchangeId = 0;
    std::string name;
    long symbolSourceGroupId = 0;
    // The traded weekdays (CExchangeInfo::kWeekdayBit0 << day, Sunday 0), as stored.
    std::int32_t flags = 0;
    // Each weekday's open and close, Sunday first.
    std::array<foundation::DateTime, 7> openTimes{};
    std::array<foundation::DateTime, 7> closeTimes{};
    // The zone rule the times are in, with its standard name.
    CTimeZone zone{};
};

} // namespace database

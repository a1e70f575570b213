#pragma once

#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>

// The periodicity code suggested by up to five consecutive bar dates (a date counts when it is
// valid and not the zero date): the smallest gap between neighbours decides, intraday beating
// end-of-day, and end-of-day gaps round to daily, weekly or monthly; any non-zero second gives
// tick data (0x10000). One date alone gives 0x10001 with a time of day, else daily; 0 without.
std::int32_t DetectPeriodFlags(const std::array<foundation::DateTime, 5>& dates);

#pragma once

#include "foundation/time/DateTime.h"

#include <ostream>

// The dates over which a trading style is used: a start and an end date, or a start relative to
// the end (a positive offset counts back that many units; a negative one means from the start of
// the current unit: hour, day, week, month, quarter or year to date).
class CUDBTradingUsageDateInfo {
public:
    // Units of the start offset.
    enum Units : short {
        kNone = 0, // the start stands as stored
        kMinutes = 1,
        kHours = 2,
        kDays = 3,
        kWeeks = 4,
        kMonths = 5,
        kQuarters = 6,
        kYears = 7,
        // Bars: the signal analysis counts the offset in the series' rows back from the end; the
        // start date alone, without rows to count, becomes the zero date (ResolveStartDate).
        kBars = 8,
    };

    void Set(const foundation::DateTime& start, const foundation::DateTime& end, short offset, short units);
    void CopyFrom(const CUDBTradingUsageDateInfo& other) { *this = other; }
    // Both dates with their status, the offset and the units.
    bool IsEqual(const CUDBTradingUsageDateInfo& other) const;
    void Clear();

    // Recomputes the start from the end, the offset and the units.
    void ResolveStartDate();

    // " TU_STARTDATE: ", " TU_ENDDATE: " (each unless the zero date), and " TU_STARTOFFSET: " with
    // " TU_STARTUNITS: " when there are units; no closing empty line.
    void WriteText(std::ostream& out) const;

    foundation::DateTime m_startDate{0.0};
    foundation::DateTime m_endDate{0.0};
    short m_startOffset = 0;
    short m_startOffsetUnits = 0;
};

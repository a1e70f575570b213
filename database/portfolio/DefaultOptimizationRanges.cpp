/*
 * Stores default date ranges as rows whose negative field ids combine a mode with a periodicity.
 * Load and Store both build that id through Key, which folds the periodicity first, so every code
 * that folds to the same key shares one row. Computed gives a range without touching the database,
 * and MovedStart shifts a range from the fixed anchor to the end of real data.
 */
#include "database/portfolio/DefaultOptimizationRanges.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/TimeUnits.h"

#include <algorithm>
#include <string>
#include <vector>

namespace database {

namespace {

using foundation::DateTime;
using foundation::PeriodicityCode;

constexpr int kMixedBarMinutes = 60;
constexpr int kWeeklyYears = 10;
constexpr int kMonthlyYears = 25;
constexpr int kDailyYears = 5;
constexpr std::int32_t kKeyPeriodMask = 0x0FFFFFFF;

bool isEmpty(const DateTime& date)
{
    // An invalid date and a zero date both count as empty, which MovedStart reads as an open
    // bound.
    return !date.IsValid() || date.Value() == 0.0;
}

} // namespace

DateTime DefaultOptimizationRanges::Anchor()
{
    return DateTime(1999, 12, 31);
}

PeriodicityCode DefaultOptimizationRanges::KeyPeriodicity(PeriodicityCode code)
{
    if (code & foundation::kPeriodIntradayBit) {
        // Tested before the length is read, because such bars have no single minute length to use.
        if (code & (foundation::kPeriodMixedLengthsBit | foundation::kPeriodEndOfDayBit))
            return foundation::kPeriodIntradayBit | kMixedBarMinutes;
        // The clamp keeps odd lengths on a valid key: a length of 0 becomes 1.
        const int minutes = std::clamp(foundation::PeriodLength(code), 1, foundation::kLongestBarMinutes);
        return foundation::kPeriodIntradayBit | minutes;
    }
    if (code == foundation::kPeriodWeekly || code == foundation::kPeriodMonthly)
        return code;
    return foundation::kPeriodDaily;
}

std::int32_t DefaultOptimizationRanges::Key(std::int32_t mode, PeriodicityCode code)
{
    // The mask keeps the periodicity out of the mode bits, so the two modes cannot collide. The
    // negative result stays apart from the positive ids of real fields.
    return -(mode | (KeyPeriodicity(code) & kKeyPeriodMask));
}

DefaultOptimizationRange DefaultOptimizationRanges::Computed(PeriodicityCode code)
{
    DefaultOptimizationRange range;
    const DateTime end = Anchor();
    range.end = end;
    const PeriodicityCode key = KeyPeriodicity(code);
    if (key & foundation::kPeriodIntradayBit) {
        // One week per minute of bar length: 5-minute bars get 35 days, so they start on 26
        // November 1999.
        range.start = end - static_cast<double>(foundation::kDaysPerWeek * foundation::PeriodLength(key));
    } else {
        const int years = key == foundation::kPeriodWeekly    ? kWeeklyYears
                          : key == foundation::kPeriodMonthly ? kMonthlyYears
                                                              : kDailyYears;
        // Daily data starts on 31 December 1994. The anchor's day exists in every year, so
        // changing only the year gives a real date.
        range.start = DateTime(end.GetYear() - years, end.GetMonth(), end.GetDay());
    }
    return range;
}

std::optional<DefaultOptimizationRange> DefaultOptimizationRanges::Load(CUDBDatabase& database, std::int32_t mode,
                                                                        PeriodicityCode code)
{
    CUDBFieldOptimizationSet row(&database);
    row.SetFilterId(CUDBFieldOptimizationTable::kFieldID, Key(mode, code));
    row.Open(kDaoReadOnly | kDaoFirstRowOnly);
    // An empty result differs from a stored open range, whose dates are merely empty.
    if (row.IsEOF())
        return std::nullopt;
    DefaultOptimizationRange range;
    range.start = row.m_start;
    range.end = row.m_end;
    range.crossValPercent = row.m_crossValPercent;
    range.testingPercent = row.m_testingPercent;
    range.flags = row.m_flags;
    return range;
}

void DefaultOptimizationRanges::Store(CUDBDatabase& database, std::int32_t mode, PeriodicityCode code,
                                      const DefaultOptimizationRange& range)
{
    CUDBFieldOptimizationSet row(&database);
    const std::int32_t key = Key(mode, code);
    // Filtering by the key first lets a repeated Store rewrite the existing row.
    row.SetFilterId(CUDBFieldOptimizationTable::kFieldID, key);
    row.Open(kDaoForwardOnly | kDaoFirstRowOnly);
    if (row.EditOrAddNew())
        row.m_fieldID = key;
    row.m_start = range.start;
    row.m_end = range.end;
    row.m_crossValPercent = range.crossValPercent;
    row.m_testingPercent = range.testingPercent;
    row.m_flags = range.flags;
    row.Update();
}

void DefaultOptimizationRanges::DeleteMode(CUDBDatabase& database, std::int32_t mode)
{
    // The keys of a mode are -(mode | code) for every code below the mode bits.
    const std::int32_t highest = -mode;
    // Negation reverses the order, so the largest code gives the lowest id. Mode 0x10000000 covers
    // -0x1FFFFFFF to -0x10000000 and stops just short of -0x20000000, where the other mode begins.
    const std::int32_t lowest = -(mode | kKeyPeriodMask);
    database.Execute("DELETE FROM [" + std::string(tables::kFieldOptimization) +
                         "] WHERE [Field ID] >= ? AND [Field ID] <= ?",
                     std::vector<foundation::DbValue>{foundation::DbValue(static_cast<long>(lowest)),
                                                      foundation::DbValue(static_cast<long>(highest))});
}

DateTime DefaultOptimizationRanges::MovedStart(const DefaultOptimizationRange& range, const DateTime& first,
                                               const DateTime& last)
{
    if (isEmpty(range.start) || isEmpty(last))
        return first;
    // An open end stands for the anchor, where every stored range ends.
    const DateTime end = isEmpty(range.end) ? Anchor() : range.end;
    // The length in days is kept: 26 November to 31 December 1999, moved to data ending 31 January
    // 2000, starts on 27 December 1999.
    DateTime start = range.start + (last - end);
    if (!isEmpty(first) && start < first)
        start = first;
    return start;
}

} // namespace database

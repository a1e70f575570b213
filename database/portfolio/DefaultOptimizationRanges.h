#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <cstdint>
#include <optional>

class CUDBDatabase;

namespace database {

// The two independent sets of default ranges in "Field Optimization".
enum DefaultRangeMode : std::int32_t {
    kDefaultRangeTraining = 0x10000000, // training ranges of predictions
    kDefaultRangeSignal = 0x20000000,   // optimisation ranges of entry/exit systems and committees
};

// One stored default: a range that ends at the anchor date (or an open range), and the shares of
// the cross-validation and testing sets with their order (the low four bits of flags).
struct DefaultOptimizationRange {
    foundation::DateTime start{0.0}; // empty: from the beginning of the data
    foundation::DateTime end{0.0};   // the anchor, or empty
    short crossValPercent = 20;
    short testingPercent = 20;
    std::int32_t flags = 0;
};

// The stored default ranges per periodicity. The defaults dialog and the field edit model both go
// through these functions, so that what one stores under a periodicity is what the other reads.
class DefaultOptimizationRanges {
public:
    // The date every stored default range ends at: 31 December 1999.
    static foundation::DateTime Anchor();
    // The periodicity under which a series or group of that periodicity keeps its defaults: the
    // codes the defaults dialog offers (intraday 1 to 240 minutes, daily, weekly, monthly); bars
    // of mixed lengths count as 60 minutes.
    static foundation::PeriodicityCode KeyPeriodicity(foundation::PeriodicityCode code);
    // The [Field ID] of a default row.
    static std::int32_t Key(std::int32_t mode, foundation::PeriodicityCode code);
    // The range used where nothing is stored.
    static DefaultOptimizationRange Computed(foundation::PeriodicityCode code);

    // The stored row, or nothing. Database failures are thrown.
    static std::optional<DefaultOptimizationRange> Load(CUDBDatabase& database, std::int32_t mode,
                                                        foundation::PeriodicityCode code);
    static void Store(CUDBDatabase& database, std::int32_t mode, foundation::PeriodicityCode code,
                      const DefaultOptimizationRange& range);
    // Deletes every stored default range of the mode (and of no other).
    static void DeleteMode(CUDBDatabase& database, std::int32_t mode);

    // The start of a default range moved to end at the data's last date, not before the first
    // date common to the inputs: an open start, or no last date, gives that first date.
    static foundation::DateTime MovedStart(const DefaultOptimizationRange& range, const foundation::DateTime& first,
                                           const foundation::DateTime& last);
};

} // namespace database

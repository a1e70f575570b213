#pragma once

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CUDBDatabase;

// The bars of one series read at once, column by column: for whole-range readers (signal analysis,
// post-processing) that want every row of a few columns and no bar-by-bar stepping. One statement,
// its values bound, read straight into arrays; the record set's per-cell value objects are what
// made these readers slow.
struct SeriesColumns {
    // [Date] of each row, in date order.
    std::vector<double> dates;
    // One array per asked name, in the order asked, one value per row; a null or a text reads as
    // the missing value, as it does through the series record set.
    std::vector<std::vector<double>> values;

    std::size_t Rows() const { return dates.size(); }
};

// The same bars without a copy: rows [first, first + rows) of columns shared with the portfolio's
// series cache (or read for this reader alone), read-only and kept alive by this object.
struct SharedSeriesColumns {
    std::size_t first = 0;
    std::size_t rows = 0;
    std::shared_ptr<const std::vector<double>> dates;
    std::vector<std::shared_ptr<const std::vector<double>>> values; // one per asked name, in the order asked
    // Held by the series cache: as long as the bars are unchanged, a later read hands out these
    // same column objects, so that what was derived from them may be kept beside them.
    bool cached = false;

    std::size_t Rows() const { return rows; }
    const double* Dates() const { return dates->data() + first; }
    const double* Values(std::size_t column) const { return values[column]->data() + first; }
};

enum class SeriesReadResult : int {
    kRead = 0,
    kBusy = 1,        // the read lock was refused
    kUnavailable = 2, // the series is being deleted, or a name is no column of its table
    kFailed = 3,      // reported
    kStopped = 4,     // the owner task was asked to stop
};

// Reads the named columns of the series' rows with start <= [Date] <= end (an unset or null date
// leaves its side open) under the series' read lock, which the owner task (0: none) holds open
// meanwhile. Names are field names as the series record set selects them ("." stands as "~",
// enclosing brackets are dropped), each quoted as one identifier. On any result but kRead the
// columns are left empty.
SeriesReadResult ReadSeriesColumns(CUDBDatabase& database, long dataId, const std::vector<std::string>& names,
                                   const foundation::DateTime& start, const foundation::DateTime& end,
                                   foundation::TaskHandle owner, SeriesColumns& columns);

// The same read into shared columns. Where the connection reads the latest committed state (no
// transaction or statement of its own open), the bars come from the series cache when it holds
// them under the table's current change figures, and a read of the whole table fills it: the same
// rows, values and results as a read of the range from the table. Bars held from before a write of
// a few rows are brought up to date with those rows alone (the change journal names them), the
// columns the write left as they were still shared. On any result but kRead the
// columns are left empty.
SeriesReadResult ReadSeriesColumns(CUDBDatabase& database, long dataId, const std::vector<std::string>& names,
                                   const foundation::DateTime& start, const foundation::DateTime& end,
                                   foundation::TaskHandle owner, SharedSeriesColumns& columns);

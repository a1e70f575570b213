#pragma once

#include "database/common/IDList.h"
#include "foundation/time/DateTime.h"

#include <string>

class CUDBDatabase;

namespace database {

// The raw-data fields of a series sorted for a split adjustment: "Open", "High", "Low" and
// "Close" as prices, "Volume" as volumes, the rest untouched; each in table order.
struct SplitFields {
    CIDList price;
    CIDList volume;
    CIDList other;
};
SplitFields ReadSplitFields(CUDBDatabase& database, long dataId);

// Brings the stored bars of a series up to the split date in line with a split of newShares for
// oldShares: prices times old / new, volumes times new / old; missing values stay missing. The
// whole series changes in one transaction under its write lock, so a failure leaves it as it was
// and another try gives exactly the same result. Afterwards the fields' dependants are marked for
// recalculation. False when the series is locked or the write failed.
bool AdjustSeriesForSplit(CUDBDatabase& database, long dataId, const SplitFields& fields,
                          const foundation::DateTime& lastDate, long newShares, long oldShares);

} // namespace database

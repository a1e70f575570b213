// New dates of a series as the spreadsheet adds them.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/series/UDBSeriesSet.h"

#include "foundation/Guarded.h"

#include <vector>

bool CUDBDatabase::InsertSeriesDates(CUDBSeriesSet& set, long groupId, const std::vector<foundation::DateTime>& dates,
                                     foundation::DateTime& first, foundation::DateTime& last)
{
    first = last = foundation::DateTime::Null();
    // A failing write ends the additions; those made before it stand and are announced.
    foundation::Guarded([&] {
        for (const foundation::DateTime& date : dates)
            if (set.AddDate(date)) {
                if (!first.IsValid())
                    first = date;
                last = date;
            }
    });
    if (!first.IsValid())
        return false;
    const long dataId = set.GetDataId();
    MarkFieldsForChangedData(dataId, first, last, 512);
    UpdateSeriesDateRange(dataId, 0);
    Announce({.dataId = dataId, .groupId = groupId, .flags = kChangeValues, .first = first, .last = last});
    return true;
}

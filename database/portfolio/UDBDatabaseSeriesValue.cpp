// One value of a series' bar as an editor writes it.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/numeric/MissingValue.h"

bool CUDBDatabase::StoreSeriesValue(long dataId, const std::string& column, const foundation::DateTime& date,
                                    double value)
{
    // Column names come from the portfolio; one that could close the brackets is refused.
    if (column.empty() || column.find_first_of("[]") != std::string::npos)
        return false;
    const foundation::DbValue stored =
        foundation::IsMissing(value) ? foundation::DbValue() : foundation::DbValue(value);
    Execute("UPDATE [" + CUDBSeriesTable::TableNameFor(dataId, 0) + "] SET [" + column + "] = ? WHERE [Date] = ?",
            {stored, foundation::DbValue(date.Value())});
    return true;
}

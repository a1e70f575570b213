// Renaming a saved data view.

#include "database/portfolio/UDBDatabase.h"

// Renames one saved view through bound parameters; an id without a row changes nothing.
void CUDBDatabase::RenameDataView(long dataViewId, const std::string& name)
{
    Execute("UPDATE [Data Views] SET [Name] = ? WHERE [Data View ID] = ?",
            {foundation::DbValue(name), foundation::DbValue(static_cast<std::int32_t>(dataViewId))});
}

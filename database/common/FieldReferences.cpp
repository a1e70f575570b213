#include "database/common/FieldReferences.h"

#include "database/common/FieldTypes.h"
#include "foundation/dao/DaoRecordset.h"

namespace database {

std::string FieldDeletedRefusal(long fieldId)
{
    return std::string(kFieldDeletedTitle) + ": the field (id " + std::to_string(fieldId) +
           ") was deleted (in another window or by an automation client); nothing that names it was stored.";
}

long FirstDeletedField(CDaoDatabase& database, const std::vector<long>& fieldIds)
{
    for (const long id : fieldIds) {
        if (id <= 0)
            continue;
        CDaoRecordset row(&database);
        row.m_filter = "[Field ID] = ?";
        row.m_filterParams = {foundation::DbValue(id)};
        row.Open(kFirstRowReadOnly, "SELECT [Pending Update Type] FROM [Fields]");
        if (row.IsEOF() || row.GetFieldVariantByIndex(0).AsDouble() == kPendingDelete)
            return id;
    }
    return 0;
}

} // namespace database

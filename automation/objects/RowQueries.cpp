/*
 * Runs one parameterized query on a forward-only, read-only recordset and returns its first
 * column, either for all rows or for the first.
 */
#include "automation/objects/RowQueries.h"

#include "foundation/dao/DaoRecordset.h"

namespace automation {

std::vector<long> ReadIds(CDaoDatabase& database, const std::string& sql,
                          const std::vector<foundation::DbValue>& params)
{
    std::vector<long> ids;
    CDaoRecordset set(&database);
    // The values must be in place before Open, which runs the query with them.
    set.m_filterParams = params;
    set.Open(kDaoForwardOnly | kDaoReadOnly, sql);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
    set.Close();
    return ids;
}

foundation::DbValue ReadFirst(CDaoDatabase& database, const std::string& sql,
                              const std::vector<foundation::DbValue>& params, bool* found)
{
    CDaoRecordset set(&database);
    set.m_filterParams = params;
    set.Open(kDaoForwardOnly | kDaoReadOnly, sql);
    // Kept apart from the value, so a first row holding an empty value still reports found.
    const bool any = !set.IsEOF();
    foundation::DbValue value = any ? set.GetFieldVariantByIndex(0) : foundation::DbValue();
    set.Close();
    if (found)
        *found = any;
    return value;
}

} // namespace automation

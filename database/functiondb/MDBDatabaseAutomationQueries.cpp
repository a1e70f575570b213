// The function database's reads for the automation objects: a definition's type and formula name,
// and the definitions of one type for a collection. Each throws its failure to the object.

#include "database/functiondb/MDBDatabase.h"

#include "foundation/dao/DaoRecordset.h"

using foundation::DbValue;

// ---- queries of the automation objects ----

bool CMDBDatabase::ReadFunctionDefSummary(long functionDefId, MDBFunctionDefSummary& summary)
{
    CDaoRecordset set(this);
    set.m_filterParams = {DbValue(functionDefId)};
    set.Open(kScan, "SELECT [Type], [Name In Formula] FROM [Function Defs] WHERE [Function Def ID] = ?");
    const bool found = !set.IsEOF();
    if (found) {
        summary.type = static_cast<short>(set.GetFieldVariantByIndex(0).AsInt());
        const DbValue name = set.GetFieldVariantByIndex(1);
        summary.nameInFormula = name.HasValue() ? name.AsText() : std::string();
    }
    set.Close();
    return found;
}

std::vector<long> CMDBDatabase::ListFunctionDefIdsOfType(short type)
{
    std::vector<long> ids;
    CDaoRecordset set(this);
    set.m_filterParams = {DbValue(static_cast<int>(type))};
    set.Open(kScan, "SELECT [Function Def ID] FROM [Function Defs] WHERE [Type] = ? ORDER BY [Name In Selection]");
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
    set.Close();
    return ids;
}

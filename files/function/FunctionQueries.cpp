#include "files/function/FunctionQueries.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "foundation/Guarded.h"

namespace files {

std::int32_t FindFunctionDefByName(CMDBDatabase& database, const std::string& name, bool byFormula)
{
    return foundation::GuardedOr<std::int32_t>(0, [&] {
        CMDBFunctionDefsSet set(&database);
        set.SetFilterEquals(byFormula ? CMDBFunctionDefsTable::kNameInFormula : CMDBFunctionDefsTable::kNameInSelection,
                            foundation::DbValue(name));
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        const std::int32_t id = set.IsEOF() ? 0 : set.m_functionDefId;
        set.Close();
        return id;
    });
}

std::string GetFunctionGroupName(CMDBDatabase& database, std::int32_t groupId)
{
    return foundation::GuardedOr<std::string>({}, [&] {
        CMDBFunctionGroupsSet set(&database);
        set.SetFilterId(CMDBFunctionGroupsTable::kFunctionGroupId, groupId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        std::string name = set.IsEOF() ? std::string() : set.m_name;
        set.Close();
        return name;
    });
}

std::int32_t FindOrCreateSolutionGroup(CMDBDatabase& database, short groupType, const std::string& name,
                                       const std::string& description)
{
    return foundation::GuardedOr<std::int32_t>(0, [&] {
        CMDBFunctionGroupsSet set(&database);
        set.SetFilterEquals(CMDBFunctionGroupsTable::kName, foundation::DbValue(name));
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly);
        if (!set.IsEOF()) {
            const std::int32_t id = set.m_type == kFunctionDefSolution ? set.m_functionGroupId : 0;
            set.Close();
            return id;
        }
        set.AddNew();
        set.m_name = name;
        set.m_description = description;
        set.m_lock = 0;
        set.m_type = groupType;
        set.AssignNextOrder();
        set.Update();
        set.Requery();
        const std::int32_t id = set.IsEOF() ? 0 : set.m_functionGroupId;
        set.Close();
        return id;
    });
}

} // namespace files

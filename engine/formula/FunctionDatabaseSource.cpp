/*
 * Reads a definition's rows from the function database into plain structs. Each method opens its
 * own recordset on one table, filtered by one id, and copies the fields out before the recordset
 * goes away. The ids link the calls: a definition's id finds its steps, and a step's id finds that
 * step's inputs.
 */
#include "engine/formula/FunctionDatabaseSource.h"

#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "foundation/dao/DaoRecordset.h"

namespace engine {

bool FunctionDatabaseSource::ReadDefinition(std::int32_t definitionId, FunctionDefRow& row)
{
    CMDBFunctionDefsSet set(m_database);
    set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, definitionId);
    set.Open(kFirstRowReadOnly);
    // With no such definition, row is left as the caller passed it.
    if (set.IsEOF())
        return false;
    row.id = set.m_functionDefId;
    row.type = set.m_type;
    row.inputCount = set.m_numberOfInputs;
    row.flags = set.m_flags;
    return true;
}

std::vector<FunctionStepRow> FunctionDatabaseSource::ReadSteps(std::int32_t definitionId)
{
    std::vector<FunctionStepRow> rows;
    CMDBFunctionStepsSet set(m_database);
    set.SetFilterId(CMDBFunctionStepsTable::kFunctionDefId, definitionId);
    // The loader compares a step's order with its place in the list, so unsorted rows would make
    // the definition fail.
    set.SetSortOrder(CMDBFunctionStepsTable::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_functionStepId, set.m_order, set.m_performFunctionDefId, set.m_flags});
    return rows;
}

std::vector<FunctionStepInputRow> FunctionDatabaseSource::ReadStepInputs(std::int32_t stepId)
{
    std::vector<FunctionStepInputRow> rows;
    CMDBFunctionStepInputsSet set(m_database);
    set.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, stepId);
    // The loader also compares whole input lists to find repeated steps; a fixed order lets equal
    // inputs compare equal.
    set.SetSortOrder(CMDBFunctionStepInputsTable::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_order, set.m_inputColumn, set.m_numericValue});
    return rows;
}

std::vector<FunctionDefInputRow> FunctionDatabaseSource::ReadDefinitionInputs(std::int32_t definitionId)
{
    std::vector<FunctionDefInputRow> rows;
    CMDBFunctionDefInputsSet set(m_database);
    set.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, definitionId);
    set.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_order, set.m_defaultValue, set.m_type});
    return rows;
}

bool FunctionDatabaseSource::ReadExternalLibrary(std::int32_t definitionId, std::string& fileName, std::string& prefix)
{
    CMDBFunctionDLLsSet set(m_database);
    set.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, definitionId);
    set.Open(kFirstRowReadOnly);
    // Both strings keep the caller's values when there is no row.
    if (set.IsEOF())
        return false;
    prefix = set.m_functionPrefix;
    // Without a name there is no library, whatever the folder.
    fileName = set.m_dllName.empty() ? std::string() : set.GetDllPathName();
    return true;
}

} // namespace engine

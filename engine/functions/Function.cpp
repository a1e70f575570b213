#include "engine/functions/Function.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/FieldFunctionStateStore.h"
#include "foundation/Guarded.h"

CUDBDatabase* CFunction::DatabaseOf(const CDaoRecordset& set)
{
    return dynamic_cast<CUDBDatabase*>(set.GetDatabase());
}

CFunction::CFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId) : m_pDatabase(DatabaseOf(row))
{
    if (row.m_nPendingUpdateType == kPendingDelete)
        return;
    m_lDataId = row.m_lDataID;
    m_lGroupId = row.m_lGroupID;
    m_lFieldId = row.m_lFieldID;
    m_lOutputFieldId = outputFieldId;
    m_bSignalField = row.m_nType == kFieldTypeSignal;
}

CFunction::~CFunction() = default;

void CFunction::Reattach(CUDBDatabase* database)
{
    m_pDatabase = database;
    m_defaultTask = 0;
    m_currentTask = 0;
}

void CFunction::Attach(CUDBDatabase* database)
{
    Reattach(database);
    m_bReused = true;
}

void CFunction::SetTask(foundation::TaskHandle task)
{
    if (task != 0 && m_defaultTask == 0)
        m_defaultTask = task;
    m_currentTask = task != 0 ? task : m_defaultTask;
}

bool CFunction::RestoreState(CUDBDatabase*)
{
    return false;
}

bool CFunction::SaveState(CUDBDatabase*, bool)
{
    return false;
}

bool CFunction::SaveStateRows(CUDBDatabase* database, bool overwrite, const StateWriter& write)
{
    if (!database || m_lOutputFieldId == 0)
        return false;
    return foundation::GuardedAllOr(false, [&] {
        CUDBFieldFunctionStateSet set(database);
        set.OpenForField(m_lOutputFieldId);
        engine::FieldFunctionStateStore store(set);
        std::int32_t index = 0;
        const bool written = write(store, m_lOutputFieldId, index, overwrite);
        set.Close();
        return written;
    });
}

bool CFunction::RestoreStateRows(CUDBDatabase* database, const StateReader& read)
{
    if (!database || m_lOutputFieldId == 0)
        return false;
    return foundation::GuardedAllOr(false, [&] {
        CUDBFieldFunctionStateSet set(database);
        set.OpenForField(m_lOutputFieldId);
        engine::FieldFunctionStateStore store(set);
        const bool complete = read(store);
        set.Close();
        return complete;
    });
}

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

CFunction::CFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId) : m_database(DatabaseOf(row))
{
    if (row.m_pendingUpdateType == kPendingDelete)
        return;
    m_dataId = row.m_dataID;
    m_groupId = row.m_groupID;
    m_fieldId = row.m_fieldID;
    m_outputFieldId = outputFieldId;
    m_signalField = row.m_type == kFieldTypeSignal;
}

CFunction::~CFunction() = default;

void CFunction::Reattach(CUDBDatabase* database)
{
    m_database = database;
    m_defaultTask = 0;
    m_currentTask = 0;
}

void CFunction::Attach(CUDBDatabase* database)
{
    Reattach(database);
    m_reused = true;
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
    if (!database || m_outputFieldId == 0)
        return false;
    return foundation::GuardedAllOr(false, [&] {
        CUDBFieldFunctionStateSet set(database);
        set.OpenForField(m_outputFieldId);
        engine::FieldFunctionStateStore store(set);
        std::int32_t index = 0;
        const bool written = write(store, m_outputFieldId, index, overwrite);
        set.Close();
        return written;
    });
}

bool CFunction::RestoreStateRows(CUDBDatabase* database, const StateReader& read)
{
    if (!database || m_outputFieldId == 0)
        return false;
    return foundation::GuardedAllOr(false, [&] {
        CUDBFieldFunctionStateSet set(database);
        set.OpenForField(m_outputFieldId);
        engine::FieldFunctionStateStore store(set);
        const bool complete = read(store);
        set.Close();
        return complete;
    });
}

/*
 * Forwards the portfolio upgrade's requests for databases and settings to the connection pool,
 * passing the caller's owner tag through. The one question it works out itself is whether a stored
 * definition reads its own earlier results, for which it loads the definition.
 */
#include "engine/UpgradeServices.h"

#include "database/pool/DatabaseManager.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "engine/formula/FunctionDefinition.h"

namespace engine {

CMDBDatabase* UpgradeServices::AcquireFunctionDatabase(const std::string& ownerTag)
{
    return m_pool.AcquireFunctionDatabase(ownerTag);
}

CTDBDatabase* UpgradeServices::AcquireSymbolDatabase(const std::string& ownerTag)
{
    return m_pool.AcquireSymbolDatabase(ownerTag);
}

void UpgradeServices::Release(const std::string& ownerTag, CKDBDatabase* database)
{
    m_pool.ReleaseDatabase(ownerTag, database);
}

void UpgradeServices::SetProgramSetting(const std::string& key, const std::string& value)
{
    m_pool.SetSetting(key, value);
}

bool UpgradeServices::DefinitionUsesOwnPreviousValues(CMDBDatabase& functionDatabase, std::int32_t functionDefId,
                                                      bool& usesOwnPrevious)
{
    // Cleared before loading, so the output is defined even when the load fails. The return value
    // tells whether the question could be answered, not the answer itself.
    usesOwnPrevious = false;
    CFunctionDefinition definition;
    if (!definition.Load(&functionDatabase, functionDefId))
        return false;
    // Any depth counts: a field reading Prev() through a nested definition was affected too.
    usesOwnPrevious = definition.UsesOwnPreviousValues(false);
    return true;
}

} // namespace engine

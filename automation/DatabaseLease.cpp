/*
 * Acquires a database through the host on construction and gives it back on destruction, using the
 * same tag for both.
 */
#include "automation/DatabaseLease.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/FieldModelServices.h"

#include <type_traits>

namespace automation {

template <typename Database>
DatabaseLease<Database>::DatabaseLease(AutomationHost& host, std::string tag) : m_host(host), m_tag(std::move(tag))
{
    fieldmodel::DatabaseAccess* access = m_host.Databases();
    if (!access)
        return;
    // The branch is chosen at compile time, so the two acquire calls may return different pointer
    // types.
    if constexpr (std::is_same_v<Database, CUDBDatabase>)
        m_database = access->AcquirePortfolio(m_tag);
    else
        m_database = access->AcquireFunctions(m_tag);
}

template <typename Database> DatabaseLease<Database>::~DatabaseLease()
{
    if (!m_database)
        return;
    // Access is asked for again, since the host may no longer have any by now.
    if (fieldmodel::DatabaseAccess* access = m_host.Databases())
        access->Release(m_tag, m_database);
}

// The member bodies are visible only here, so a lease on another database type needs its own line.
template class DatabaseLease<CUDBDatabase>;
template class DatabaseLease<CMDBDatabase>;

} // namespace automation

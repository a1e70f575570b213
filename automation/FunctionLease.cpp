/*
 * Holds the function database for the lifetime of the object, acquiring and releasing it through
 * the host under one tag.
 */
#include "automation/FunctionLease.h"

#include "database/functiondb/MDBDatabase.h"
#include "fieldmodel/FieldModelServices.h"

namespace automation {

FunctionLease::FunctionLease(AutomationHost& host, std::string tag) : m_host(host), m_tag(std::move(tag))
{
    // Without access the pointer stays null, and the destructor then releases nothing.
    if (fieldmodel::DatabaseAccess* access = m_host.Databases())
        m_database = access->AcquireFunctions(m_tag);
}

FunctionLease::~FunctionLease()
{
    if (!m_database)
        return;
    if (fieldmodel::DatabaseAccess* access = m_host.Databases())
        access->Release(m_tag, m_database);
}

} // namespace automation

#pragma once

#include "automation/AutomationHost.h"

#include <string>

class CKDBDatabase;
class CMDBDatabase;
class CUDBDatabase;

namespace automation {

// One database acquired for one automation call under the call's owner tag, and released under
// the same tag on every path out of the call.
template <typename Database> class DatabaseLease {
public:
    DatabaseLease(AutomationHost& host, std::string tag);
    ~DatabaseLease();
    DatabaseLease(const DatabaseLease&) = delete;
    DatabaseLease& operator=(const DatabaseLease&) = delete;

    // Null when the pool gave none (the call answers E_HANDLE).
    Database* Get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }
    Database* operator->() const { return m_database; }

private:
    AutomationHost& m_host;
    std::string m_tag;
    Database* m_database = nullptr;
};

using PortfolioLease = DatabaseLease<CUDBDatabase>;
using FunctionLease = DatabaseLease<CMDBDatabase>;

extern template class DatabaseLease<CUDBDatabase>;
extern template class DatabaseLease<CMDBDatabase>;

} // namespace automation

#pragma once

#include "automation/AutomationHost.h"

#include <string>

class CMDBDatabase;

namespace automation {

// The function database acquired for one automation call under the call's owner tag, and released
// under the same tag on every path out of the call. (The portfolio is held by
// database::PortfolioHold over the host's Databases().)
class FunctionLease {
public:
    FunctionLease(AutomationHost& host, std::string tag);
    ~FunctionLease();
    FunctionLease(const FunctionLease&) = delete;
    FunctionLease& operator=(const FunctionLease&) = delete;

    // Null when the pool gave none (the call answers E_HANDLE).
    CMDBDatabase* get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }
    CMDBDatabase* operator->() const { return m_database; }

private:
    AutomationHost& m_host;
    std::string m_tag;
    CMDBDatabase* m_database = nullptr;
};

} // namespace automation

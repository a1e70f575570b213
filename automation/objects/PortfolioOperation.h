#pragma once

#include "automation/AutoResult.h"
#include "automation/DatabaseLease.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

// One operation of the portfolio database for an object bound to a row: E_NOTIMPL unbound,
// E_HANDLE without a database, then S_OK when the operation reports success, E_FAIL otherwise
// (an exception is reported).
template <typename Operation>
HRESULT RunPortfolioOperation(AutomationHost& host, const char* tag, long id, Operation&& operation)
{
    if (id <= 0)
        return E_NOTIMPL;
    PortfolioLease db(host, tag);
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(false, [&] { return operation(*db.Get()); }) ? S_OK : E_FAIL;
}

} // namespace automation

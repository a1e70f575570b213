#pragma once

#include "automation/AutoResult.h"
#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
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
    database::PortfolioHold db(host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(false, [&] { return operation(*db.get()); }) ? S_OK : E_FAIL;
}

// The collection of the rows that read lists for an object bound to id: E_FAIL once the exit has
// begun, E_NOTIMPL unbound, E_HANDLE without a database; a failed read is reported and the ids read
// so far count.
template <typename Collection, typename Item, typename Read>
HRESULT BuildListedCollection(AutomationHost& host, const char* tag, long id, Read&& read, HRESULT (Item::*bind)(long),
                              std::shared_ptr<Collection>& out)
{
    out.reset();
    if (host.IsExiting())
        return E_FAIL;
    if (id <= 0)
        return E_NOTIMPL;
    CIDList ids;
    {
        database::PortfolioHold db(host.Databases(), tag);
        if (!db)
            return E_HANDLE;
        foundation::Guarded([&] { read(*db.get(), ids); });
    }
    return BuildRowCollection(host, ids, bind, out);
}

} // namespace automation

#pragma once

#include "automation/AutoResult.h"
#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/RowExists.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <utility>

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

// One read or write of the portfolio for an object bound to a row whose answer is the body's:
// E_NOTIMPL unbound, E_HANDLE without a database, E_FAIL after a reported failure.
template <typename Body> HRESULT RunOnBoundRow(AutomationHost& host, const char* tag, long id, Body&& body)
{
    if (id <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL, [&] { return body(*db.get()); });
}

// The deletion of a series or group bound to a row: E_OBJECT_REQUIRED when the row is gone (the
// portfolio would report the deletion of a row that is not there), then as RunPortfolioOperation.
template <typename Operation>
HRESULT DeleteBoundRow(AutomationHost& host, const char* tag, RowKind kind, long id, Operation&& operation)
{
    if (id > 0 && !RowExists(host, kind, id))
        return E_OBJECT_REQUIRED;
    return RunPortfolioOperation(host, tag, id, std::forward<Operation>(operation));
}

// Removes the values of a series, or of every series of a group, from start to end, 0.0 standing
// for an open end: a bound that is no date answers E_INVALIDARG (E_NOTIMPL unbound), then as
// RunPortfolioOperation.
inline HRESULT RemoveValuesInRange(AutomationHost& host, const char* tag, RowKind kind, long id, double start,
                                   double end)
{
    for (const auto& [bound, argument] : {std::pair{start, "start"}, std::pair{end, "end"}})
        if (bound != 0.0 && !foundation::DateTime(bound).IsValid())
            return id > 0 ? RefuseArgument(argument, "is no valid date (0.0 for an open end)") : E_NOTIMPL;
    const bool group = kind == RowKind::kGroup;
    return RunPortfolioOperation(host, tag, id, [&](CUDBDatabase& db) {
        return db.DeleteSeriesValuesInRange(group ? 0 : id, group ? id : 0, foundation::DateTime(start),
                                            foundation::DateTime(end), 0, true);
    });
}

// A figure of the period of a series or group (its type, its width in minutes) as the portfolio
// gives it for the row's period flags: the answer is that of the row's ReadPeriod; without a
// database the value stays.
template <typename Row, typename T>
HRESULT ReadPeriodFigure(const Row& row, AutomationHost& host, const char* tag,
                         int (CUDBDatabase::*figure)(std::int32_t) const, T& value)
{
    std::int32_t flags = 0;
    const HRESULT result = row.ReadPeriod(tag, flags);
    if (result == S_OK) {
        database::PortfolioHold db(host.Databases(), tag);
        if (db)
            value = static_cast<T>((db.get()->*figure)(flags));
    }
    return result;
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

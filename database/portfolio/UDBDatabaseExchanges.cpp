// Which series trade on an exchange, and an exchange's name.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBExchangesTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/Period.h"

using foundation::DbValue;

// ---- exchange look-ups ----

bool CUDBDatabase::IsExchangeUsed(long exchangeId, bool intradayOnly)
{
    return foundation::GuardedOr(false, [&] {
        CDaoRecordset set(this);
        set.m_filter = "[Exchange ID] = ?";
        set.m_filterParams = {DbValue(exchangeId)};
        set.Open(kDaoForwardOnly | kDaoReadOnly, "SELECT [Period Flags] FROM [Data]");
        // The first row that qualifies ends the scan: without intradayOnly that is any row at all,
        // otherwise one whose period is intraday.
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
            if (!intradayOnly)
                return true;
            const DbValue flags = set.GetFieldVariantByIndex(0);
            // A series with no stored period is passed over and does not count as intraday.
            if (flags.HasValue() && foundation::Period(flags.AsInt()).IsIntraday())
                return true;
        }
        return false;
    });
}

std::string CUDBDatabase::GetExchangeName(long exchangeId)
{
    // DeleteExchange leaves 0 in the series it detaches, so such an id gets the empty name without
    // a query.
    if (exchangeId <= 0)
        return {};
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        // An id with no row gives the same empty name, so a caller cannot tell the two cases
        // apart.
        if (!set.IsEOF())
            return set.m_name;
        return {};
    });
}

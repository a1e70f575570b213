// Which series trade on an exchange, and an exchange's name.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBExchangesTable.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/Period.h"

using foundation::DbValue;

// ---- exchange look-ups ----

bool CUDBDatabase::IsExchangeUsed(long exchangeId, bool intradayOnly)
{
    try {
        CDaoRecordset set(this);
        set.m_strFilter = "[Exchange ID] = ?";
        set.m_filterParams = {DbValue(exchangeId)};
        set.Open(kDaoForwardOnly | kDaoReadOnly, "SELECT [Period Flags] FROM [Data]");
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
            if (!intradayOnly)
                return true;
            const DbValue flags = set.GetFieldVariantByIndex(0);
            if (flags.HasValue() && foundation::Period(flags.AsInt()).IsIntraday())
                return true;
        }
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
    return false;
}

std::string CUDBDatabase::GetExchangeName(long exchangeId)
{
    if (exchangeId <= 0)
        return {};
    try {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF())
            return set.m_strName;
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
    return {};
}

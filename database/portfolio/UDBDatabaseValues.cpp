// The portfolio object's services for the series value tables, and its period arithmetic.
//
// Only what the value tables need is here, each kept to the least that gives the stated result:
// the date range is stored in the series' "Data" row (the groups' ranges follow with the group
// topic), the recalculation request marks the computed fields of the series itself (the walk over
// dependants in other series and over group fields follows with the settings topic), and a series
// field is found but not made (making one is the field model's work).

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/PeriodArithmetic.h"

#include <string>

using foundation::DateTime;
using foundation::DbValue;

bool CUDBDatabase::GetExchange(long exchangeId, CExchangeInfo& exchange)
{
    if (!IsOpen() || !TableExists(tables::kExchanges))
        return false;
    return foundation::GuardedOr(false, [&] {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
        set.Open(kDaoReadOnly);
        if (set.IsEOF())
            return false;
        set.GetExchangeRecord(exchange);
        return true;
    });
}

DateTime CUDBDatabase::GetBarEndTime(const DateTime& date, std::int32_t code) const
{
    return foundation::GetBarEndTime(date, code);
}

int CUDBDatabase::GetPeriodType(std::int32_t code) const
{
    return foundation::GetPeriodType(code);
}

int CUDBDatabase::GetPeriodMinutes(std::int32_t code) const
{
    return foundation::GetPeriodMinutes(code);
}

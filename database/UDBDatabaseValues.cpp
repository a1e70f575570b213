// The portfolio object's services for the series value tables, and its period arithmetic.
//
// Only what the value tables need is here, each kept to the least that gives the stated result:
// the date range is stored in the series' "Data" row (the groups' ranges follow with the group
// topic), the recalculation request marks the computed fields of the series itself (the walk over
// dependants in other series and over group fields follows with the settings topic), and a series
// field is found but not made (making one is the field model's work).

#include "database/FieldTypes.h"
#include "database/TableNames.h"
#include "database/UDBDataTable.h"
#include "database/UDBDatabase.h"
#include "database/UDBExchangesTable.h"
#include "database/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/DaoRecordset.h"
#include "foundation/ExchangeInfo.h"
#include "foundation/PeriodArithmetic.h"

#include <string>

using foundation::DateTime;
using foundation::DbValue;

namespace {

DateTime dateOrZero(const DbValue& value)
{
    return value.HasValue() ? DateTime(value.AsDouble()) : DateTime(0.0);
}

// The key column of the value tables.
constexpr const char* kDate = "[Date]";

} // namespace

bool CUDBDatabase::GetExchange(long exchangeId, CExchangeInfo& exchange)
{
    if (!IsOpen() || !TableExists(tables::kExchanges))
        return false;
    try {
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
        set.Open(kDaoReadOnly);
        if (set.IsEOF())
            return false;
        set.GetExchangeRecord(exchange);
        return true;
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
    return false;
}

bool CUDBDatabase::FindOrCreateSeriesField(long dataId, const std::string& name, bool create, CUDBFieldTypeInfo& info)
{
    (void)create; // making a field is the field model's work
    const long fieldId = FindSeriesFieldId(dataId, name, true);
    if (fieldId == 0)
        return false;
    GetFieldNameAndTypeInfo(fieldId, info);
    return true;
}

void CUDBDatabase::UpdateSeriesDateRange(long dataId, int flag)
{
    (void)flag;
    if (dataId < 1 || !IsOpen() || !TableExists(tables::kData))
        return;
    const std::string values = kdb::Bracketed(tables::kDataSeriesPrefix + std::to_string(dataId));
    try {
        DateTime first(0.0), last(0.0);
        if (TableExists(tables::kDataSeriesPrefix + std::to_string(dataId))) {
            CDaoRecordset limits(this);
            limits.Open(kDaoReadOnly | kDaoForwardOnly,
                        "SELECT Min(" + std::string(kDate) + ") AS First, Max(" + kDate + ") AS Last FROM " + values);
            if (!limits.IsEOF()) {
                first = dateOrZero(limits.GetFieldVariantByName("First"));
                last = dateOrZero(limits.GetFieldVariantByName("Last"));
            }
        }
        CUDBDataSet row(this);
        row.SetFilterId(CUDBDataSet::kDataId, dataId);
        row.Open();
        if (row.IsEOF())
            return;
        if (row.m_dtStartDate.Value() == first.Value() && row.m_dtEndDate.Value() == last.Value() &&
            row.m_dtStartDate.IsValid() && row.m_dtEndDate.IsValid())
            return;
        row.Edit();
        row.m_dtStartDate = first;
        row.m_dtEndDate = last;
        row.Update();
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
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

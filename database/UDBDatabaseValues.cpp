// The portfolio object's services for the series value tables, and its period arithmetic.
//
// Only what the value tables need is here, each kept to the least that gives the stated result:
// the exchange look-up reads the calendar columns of one "Exchanges" row, the date range is
// stored in the series' "Data" row (the groups' ranges follow with the group topic), and the
// recalculation request marks the computed fields of the series itself (the walk over dependants
// in other series and over group fields follows with the settings topic).

#include "database/TableNames.h"
#include "database/UDBDatabase.h"

#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/DaoRecordset.h"
#include "foundation/ExchangeInfo.h"
#include "foundation/PeriodArithmetic.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;

namespace {

void report(const std::exception& e)
{
    if (auto* dao = dynamic_cast<const CDaoException*>(&e))
        foundation::App().ReportDaoException(dao);
    else
        foundation::App().ReportException(&e);
}

DateTime dateOrZero(const DbValue& value)
{
    return value.HasValue() ? DateTime(value.AsDouble()) : DateTime(0.0);
}

int intOrZero(CDaoRecordset& set, const char* column)
{
    const DbValue value = set.GetFieldVariantByName(column);
    return value.HasValue() ? static_cast<int>(value.AsInt()) : 0;
}

// The columns of a row read by name, absent ones as empty values: a layout that lacks the later
// columns still gives its calendar.
class RowReader {
public:
    explicit RowReader(CDaoRecordset& set) : m_set(set)
    {
        std::vector<std::string> names;
        set.GetFieldNames(names);
        for (auto& name : names) {
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            m_names.insert(std::move(name));
        }
    }
    DbValue Get(const std::string& column) const
    {
        std::string key = column;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return m_names.count(key) ? m_set.GetFieldVariantByName(column) : DbValue();
    }
    int Int(const std::string& column) const
    {
        const DbValue value = Get(column);
        return value.HasValue() ? static_cast<int>(value.AsInt()) : 0;
    }

private:
    CDaoRecordset& m_set;
    std::set<std::string> m_names;
};

// Processing type of a recalculation request; larger types supersede it.
constexpr int kRecalculate = 1152;
constexpr std::int32_t kOriginRawData = 0x1;
constexpr std::int32_t kOriginFixed = 0x80;
constexpr int kPendingDelete = 3;

bool isEmptyDate(const DateTime& date)
{
    return date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
}

} // namespace

bool CUDBDatabase::GetExchange(long exchangeId, CExchangeInfo& exchange)
{
    if (!IsOpen() || !TableExists(tables::kExchanges))
        return false;
    try {
        CDaoRecordset set(this);
        set.m_strFilter = "[Exchange ID] = ?";
        set.m_filterParams = {DbValue(exchangeId)};
        set.Open(kDaoReadOnly | kDaoForwardOnly, std::string("SELECT * FROM ") + kdb::Bracketed(tables::kExchanges));
        if (set.IsEOF())
            return false;
        const RowReader row(set);
        CExchangeInfo info;
        info.m_exchangeId = row.Int("Exchange ID");
        info.m_symbolSourceGroupId = row.Int("Symbol Source Group ID");
        info.m_weekdayMask = row.Int("Flags");
        for (int d = 0; d < 7; ++d) {
            info.m_openTimes[d] = dateOrZero(row.Get("Open Time:" + std::to_string(d)));
            info.m_closeTimes[d] = dateOrZero(row.Get("Close Time:" + std::to_string(d)));
        }
        auto& zone = info.m_zone;
        zone.Bias = row.Int("TZI Bias");
        zone.StandardBias = row.Int("TZI Standard Bias");
        zone.DaylightBias = row.Int("TZI Daylight Bias");
        const auto transition = [&](const std::string& season, foundation::SystemTime& when) {
            when = {};
            when.wMonth = static_cast<std::uint16_t>(row.Int("TZI " + season + " Month"));
            when.wDayOfWeek = static_cast<std::uint16_t>(row.Int("TZI " + season + " DayOfWeek"));
            when.wDay = static_cast<std::uint16_t>(row.Int("TZI " + season + " Day"));
            when.wHour = static_cast<std::uint16_t>(row.Int("TZI " + season + " Hour"));
            when.wMinute = static_cast<std::uint16_t>(row.Int("TZI " + season + " Minute"));
        };
        transition("Standard", zone.StandardDate);
        transition("Daylight", zone.DaylightDate);
        info.m_zoneName = row.Get("Time Zone Name").AsText();
        exchange = info;
        return true;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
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
                        "SELECT Min([Date]) AS First, Max([Date]) AS Last FROM " + values);
            if (!limits.IsEOF()) {
                first = dateOrZero(limits.GetFieldVariantByName("First"));
                last = dateOrZero(limits.GetFieldVariantByName("Last"));
            }
        }
        CDaoRecordset row(this);
        row.m_strFilter = "[Data ID] = ?";
        row.m_filterParams = {DbValue(dataId)};
        row.Open(0, "SELECT [Data ID], [Start Date], [End Date] FROM " + kdb::Bracketed(tables::kData));
        if (row.IsEOF())
            return;
        const DateTime storedFirst = dateOrZero(row.GetFieldVariantByName("Start Date"));
        const DateTime storedLast = dateOrZero(row.GetFieldVariantByName("End Date"));
        if (storedFirst.Value() == first.Value() && storedLast.Value() == last.Value())
            return;
        row.Edit();
        row.SetFieldValueByName("Start Date", DbValue(first));
        row.SetFieldValueByName("End Date", DbValue(last));
        row.Update();
    } catch (const std::exception& e) {
        report(e);
    }
}

void CUDBDatabase::MarkFieldsForChangedData(long dataId, const DateTime& first, const DateTime& last, int changeFlags)
{
    (void)changeFlags;
    if (dataId < 1 || !IsOpen() || !TableExists(tables::kFields))
        return;
    try {
        CDaoRecordset fields(this);
        fields.m_strFilter = "[Data ID] = ?";
        fields.m_filterParams = {DbValue(dataId)};
        fields.Open(0, "SELECT [Field ID], [Origin Flags], [Pending Update Type], [Processing Type], "
                       "[Processing Start Date], [Processing End Date] FROM " +
                           kdb::Bracketed(tables::kFields));
        for (; !fields.IsEOF(); fields.MoveNext()) {
            const auto origin = static_cast<std::int32_t>(intOrZero(fields, "Origin Flags"));
            if ((origin & (kOriginRawData | kOriginFixed)) ||
                intOrZero(fields, "Pending Update Type") == kPendingDelete)
                continue;
            const int type = intOrZero(fields, "Processing Type");
            if (type > kRecalculate)
                continue; // a larger request covers the whole series anyway
            DateTime start = dateOrZero(fields.GetFieldVariantByName("Processing Start Date"));
            DateTime end = dateOrZero(fields.GetFieldVariantByName("Processing End Date"));
            if (type < kRecalculate) {
                start = isEmptyDate(first) ? DateTime(0.0) : first;
                end = isEmptyDate(last) ? DateTime(0.0) : last;
            } else {
                // Widen the pending span; a zero end of it is already unbounded.
                if (!isEmptyDate(start))
                    start = isEmptyDate(first) ? DateTime(0.0) : (first < start ? first : start);
                if (!isEmptyDate(end))
                    end = isEmptyDate(last) ? DateTime(0.0) : (last > end ? last : end);
            }
            fields.Edit();
            fields.SetFieldValueByName("Processing Type", DbValue(kRecalculate));
            fields.SetFieldValueByName("Processing Start Date", DbValue(start));
            fields.SetFieldValueByName("Processing End Date", DbValue(end));
            fields.Update();
        }
    } catch (const std::exception& e) {
        report(e);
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

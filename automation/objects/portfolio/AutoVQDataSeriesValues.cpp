// The data series object's operations on bars and values: adding bars, reading values into
// arrays, setting one raw value and exporting values to a text file.
#include "automation/AutomationHost.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"

#include "automation/objects/portfolio/SeriesValueExport.h"
#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace automation {

namespace {

using foundation::DateTime;

// The raw data columns the bar adders fill, in the order of their values.
constexpr const char* kBarColumns[6] = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};
// The bar adders' arguments of those values, as the interface names them.
constexpr const char* kBarArguments[6] = {"open", "high", "low", "close", "volume", "openInterest"};

// The columns of the series' value table, lower-cased; empty when it has no table yet. Throws
// for any other failure.
std::unordered_set<std::string> ValueTableColumns(CUDBDatabase& db, long dataId)
{
    std::unordered_set<std::string> columns;
    CDaoTableDef table(&db);
    foundation::GuardedQuietDao([&] { table.Open(std::string(tables::kDataSeriesPrefix) + std::to_string(dataId)); });
    if (!table.IsOpen())
        return columns;
    const short count = table.GetFieldCount();
    for (short i = 0; i < count; ++i) {
        CDaoFieldInfo info;
        table.GetFieldInfo(i, info);
        columns.insert(foundation::Lower(info.name));
    }
    table.Close();
    return columns;
}

// A field of the series as the value table names its column.
struct SeriesFieldColumn {
    long fieldId = 0;
    std::string column;      // the pending name while a rename waits, '.' as '~'
    bool groupField = false; // a group's field: its column is looked up apart
};

// The series' fields by their name as stored names compare (ASCII letters in any case), the first
// in table order of each name that is not pending deletion, as CUDBDatabase::FindSeriesFieldId
// finds them. One query. Throws.
std::unordered_map<std::string, SeriesFieldColumn> SeriesFieldColumns(CUDBDatabase& db, long dataId)
{
    std::unordered_map<std::string, SeriesFieldColumn> fields;
    CUDBFieldsSet set(&db);
    set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
    set.Open(kDaoForwardOnly | kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext()) {
        if (set.m_pendingUpdateType == kPendingDelete)
            continue;
        SeriesFieldColumn field;
        field.fieldId = set.m_fieldID;
        field.groupField = set.m_groupID != 0;
        field.column = set.m_pendingUpdateType == kPendingRename && !set.m_pendingUpdateName.empty()
                           ? set.m_pendingUpdateName
                           : set.m_name;
        foundation::DotToTilde(field.column);
        fields.emplace(foundation::Lower(set.m_name), std::move(field));
    }
    return fields;
}

// A name of the client resolved to a column of the value table.
struct ResolvedColumn {
    std::string column; // empty: the column reads as the missing value
    bool unreadable = false;
    bool unknown = false; // the name is no field of the series
    int position = -1;    // in the selection; 0 is [Date]
};

// A date a client gives for a bar: a valid date other than 0.0 (which stands for none).
bool IsBarDate(double date)
{
    return date != 0.0 && DateTime(date).IsValid();
}

// Why a date is no bar's date, in words for the client.
std::string DateRefusal(double date)
{
    return date == 0.0 ? "0.0 names no date" : foundation::FormatRoundTrip(date) + " is no valid date";
}

// A value a client gives for a cell: a finite number (the missing value empties the cell).
bool IsCellValue(double value)
{
    return std::isfinite(value);
}

// A bound of a date range: 0.0 for an open end, else a valid date.
bool IsRangeDate(double date)
{
    return date == 0.0 || DateTime(date).IsValid();
}

} // namespace

HRESULT CAutoVQDataSeries::AddDate(double date)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    if (!IsBarDate(date))
        return RefuseArgument("date", DateRefusal(date));
    database::PortfolioHold db(m_host.Databases(), "VQDS:AD");
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(false,
                                 [&] {
                                     CUDBSeriesSet set(db.get(), m_dataId, 0);
                                     return set.AddDate(DateTime(date));
                                 })
               ? S_OK
               : E_FAIL;
}

HRESULT CAutoVQDataSeries::AddBar(const char* tag, double date, const double (&values)[6])
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    // Checked before anything is written: a refused bar leaves no row behind.
    if (!IsBarDate(date))
        return RefuseArgument("date", DateRefusal(date));
    for (int i = 0; i < 6; ++i)
        if (!IsCellValue(values[i]))
            return RefuseArgument(kBarArguments[i], "is not a finite number");
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    CUDBDatabase& portfolio = *db.get();
    const DateTime day(date);
    const bool added = foundation::GuardedOr(false, [&] {
        CUDBSeriesSet set(&portfolio, m_dataId, 0);
        return set.AddDate(day);
    });
    if (!added)
        return E_FAIL;
    bool whole = true;
    for (int i = 0; i < 6; ++i)
        if (!foundation::IsMissing(values[i]) && !foundation::GuardedOr(false, [&] {
                return portfolio.StoreSeriesValue(m_dataId, kBarColumns[i], day, values[i]);
            }))
            whole = false;
    // A new bar, as an imported one is: the alerts of the series check it.
    foundation::Guarded([&] {
        portfolio.MarkFieldsForChangedData(m_dataId, day, day,
                                           database::kRequestBarReplaced | database::kRequestRowsAdded);
    });
    foundation::App().NotifySeriesChanged({.dataId = m_dataId, .flags = kChangeValues, .first = day, .last = day});
    return whole ? S_OK : E_FAIL;
}

HRESULT CAutoVQDataSeries::AddDateWithStockData(double date, double open, double high, double low, double close,
                                                double volume)
{
    return AddBar("VQDS:ADWS", date, {open, high, low, close, volume, foundation::kMissingValue});
}

HRESULT CAutoVQDataSeries::AddDateWithFuturesData(double date, double open, double high, double low, double close,
                                                  double volume, double openInterest)
{
    return AddBar("VQDS:ADWF", date, {open, high, low, close, volume, openInterest});
}

HRESULT CAutoVQDataSeries::GetData(const std::vector<std::string>& names, double start, double end,
                                   SeriesValues& values) const
{
    values = SeriesValues{};
    if (m_dataId <= 0)
        return E_NOTIMPL;
    if (names.size() > kMaxNamesPerRead)
        return RefuseArgument("names", "more than " + std::to_string(kMaxNamesPerRead) + " names");
    if (!IsRangeDate(start))
        return RefuseArgument("start",
                              foundation::FormatRoundTrip(start) + " is no valid date (0.0 for the first bar)");
    if (!IsRangeDate(end))
        return RefuseArgument("end", foundation::FormatRoundTrip(end) + " is no valid date (0.0 for the last bar)");
    // A name longer than any stored one names nothing and is refused before the read.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!FitsColumn(names[i], kMaxSoughtNameLength))
            return RefuseArgument("names", "name " + std::to_string(i) + " is longer than " +
                                               std::to_string(kMaxSoughtNameLength) +
                                               " characters, which no field has");
    database::PortfolioHold db(m_host.Databases(), "VQDS:GD");
    if (!db)
        return E_HANDLE;
    CUDBDatabase& portfolio = *db.get();
    values.columns = names.size();

    // Every name once: a client's text reaches the SQL only as a column the table has, quoted.
    std::unordered_set<std::string> table;
    if (!foundation::Guarded([&] { table = ValueTableColumns(portfolio, m_dataId); }))
        return E_FAIL;
    if (table.empty())
        return S_OK; // no value table yet: no bars
    std::vector<ResolvedColumn> columns(names.size());
    // The series' fields are read once, whatever the client asks for: a look-up per name would hold
    // the program for as long as the client's list is long.
    std::unordered_map<std::string, SeriesFieldColumn> fields;
    if (!foundation::Guarded([&] { fields = SeriesFieldColumns(portfolio, m_dataId); }))
        return E_FAIL;
    // The built-in names ("<Primary Signal>" and kin) are looked up one by one: there are few.
    std::unordered_map<long, ResolvedColumn> builtIns;
    bool resolving = true;
    for (std::size_t c = 0; c < names.size() && resolving; ++c) {
        const std::string& name = names[c];
        // An empty name is no field, as any other name that names none.
        if (name.empty()) {
            columns[c].unknown = true;
            continue;
        }
        // The column the field has, or the column as the client knows it (e.g. while the table
        // still waits for a rename); a field whose column is in neither form is unreadable.
        const auto place = [&](std::string column, ResolvedColumn& into) {
            if (!table.count(foundation::Lower(column))) {
                std::string asGiven = name;
                foundation::DotToTilde(asGiven);
                if (asGiven != column && table.count(foundation::Lower(asGiven)))
                    column = asGiven;
                else
                    into.unreadable = true;
            }
            if (!into.unreadable)
                into.column = column;
        };
        const long builtIn = foundation::IsInAngleBrackets(name) ? CUDBDatabase::GetBuiltInFieldId(name) : 0;
        if (builtIn < 0) {
            if (const auto known = builtIns.find(builtIn); known != builtIns.end()) {
                columns[c] = known->second;
                continue;
            }
            resolving = foundation::Guarded([&] {
                const long fieldId = portfolio.FindSeriesFieldId(m_dataId, name, true);
                if (fieldId == 0) {
                    columns[c].unknown = true;
                    return;
                }
                bool pendingName = false;
                place(portfolio.GetFieldNameInSeries(fieldId, m_dataId, true, pendingName), columns[c]);
            });
            builtIns.emplace(builtIn, columns[c]);
            continue;
        }
        // A name that is no field is the client's mistake, not a field without values: it is
        // answered as such, never as a column of missing values.
        const auto found = fields.find(foundation::Lower(name));
        if (found == fields.end()) {
            columns[c].unknown = true;
            continue;
        }
        if (found->second.groupField) {
            resolving = foundation::Guarded([&] {
                bool pendingName = false;
                place(portfolio.GetFieldNameInSeries(found->second.fieldId, m_dataId, true, pendingName), columns[c]);
            });
            continue;
        }
        place(found->second.column, columns[c]);
    }
    const bool anyUnknown =
        std::any_of(columns.begin(), columns.end(), [](const ResolvedColumn& r) { return r.unknown; });
    const bool anyUnreadable =
        anyUnknown || std::any_of(columns.begin(), columns.end(), [](const ResolvedColumn& r) { return r.unreadable; });

    HRESULT result = E_FAIL;
    CUDBSeriesSet set(&portfolio, m_dataId, 0);
    foundation::Guarded([&] {
        set.SetDateFilter(DateTime(start), DateTime(end));
        set.SelectColumn("Date");
        for (ResolvedColumn& column : columns)
            if (!column.column.empty())
                column.position = set.SelectColumn(column.column) + 1;
        const int opened = set.OpenLocked(kCountedScan, 0);
        if (opened == CUDBSeriesSet::kBusy) {
            result = E_HANDLE;
            return;
        }
        if (opened != CUDBSeriesSet::kOpened)
            return;
        const auto rows = static_cast<std::size_t>(std::max(set.GetRecordCount(), 0L));
        if (m_valueLimit != 0 && rows * (columns.size() + 1) > m_valueLimit) {
            set.Close();
            result = E_OUTOFMEMORY;
            return;
        }
        values.dates.assign(rows, 0.0);
        values.values.assign(rows * columns.size(), 0.0);
        std::size_t r = 0;
        for (; r < rows && !set.IsEOF(); set.MoveNext(), ++r) {
            values.dates[r] = set.GetValueAt(0, true);
            double* row = values.values.data() + r * columns.size();
            for (std::size_t c = 0; c < columns.size(); ++c)
                row[c] =
                    columns[c].position > 0 ? set.GetValueAt(columns[c].position, true) : foundation::kMissingValue;
            if (anyUnreadable)
                break; // the values of the first bar only, as the error says
        }
        set.Close();
        result = (anyUnreadable && rows > 0) || anyUnknown ? E_SUBSCRIPT_OUT_OF_RANGE : S_OK;
    });
    if (result == E_FAIL || result == E_HANDLE || result == E_OUTOFMEMORY)
        values = SeriesValues{};
    return result;
}

HRESULT CAutoVQDataSeries::ListedData(bool rawOnly, double start, double end, SeriesValues& values,
                                      std::vector<std::string>& names) const
{
    values = SeriesValues{};
    names.clear();
    if (m_host.IsExiting())
        return E_FAIL;
    if (m_dataId <= 0)
        return E_NOTIMPL;
    {
        database::PortfolioHold db(m_host.Databases(), "VQDS:GF");
        if (!db)
            return E_HANDLE;
        // A failed read is reported and lists no field.
        foundation::Guarded([&] { names = db->ListFieldNames(false, m_dataId, rawOnly); });
    }
    return GetData(names, start, end, values);
}

HRESULT CAutoVQDataSeries::GetAllData(double start, double end, SeriesValues& values,
                                      std::vector<std::string>& names) const
{
    return ListedData(false, start, end, values, names);
}

HRESULT CAutoVQDataSeries::GetRawData(double start, double end, SeriesValues& values,
                                      std::vector<std::string>& names) const
{
    return ListedData(true, start, end, values, names);
}

HRESULT CAutoVQDataSeries::SetRawFieldValue(const std::string& field, double date, double value)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    if (field.empty())
        return RefuseArgument("field", "no field name is given");
    if (!IsBarDate(date))
        return RefuseArgument("date", DateRefusal(date));
    if (!IsCellValue(value))
        return RefuseArgument("value", "is not a finite number");
    database::PortfolioHold db(m_host.Databases(), "VQDS:SRFV");
    if (!db)
        return E_HANDLE;
    CUDBDatabase& portfolio = *db.get();
    const DateTime day(date);
    if (foundation::GuardedOr(false, [&] { return portfolio.StoreSeriesValue(m_dataId, field, day, value); }))
        return S_OK;
    // Why not: no bar or no such field is the client's to know; anything else is a failure.
    return foundation::GuardedOr(E_FAIL, [&] {
        CUDBSeriesSet set(&portfolio, m_dataId, 0);
        if (!set.HasDate(day) || portfolio.FindSeriesFieldId(m_dataId, field, true) == 0)
            return E_SUBSCRIPT_OUT_OF_RANGE;
        return E_FAIL;
    });
}

HRESULT CAutoVQDataSeries::ExportAllData(const std::string& file, double start, double end)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    return ExportValues(m_host, "VQDS:EAD", m_dataId, 0, file, ExportColumns::kGiven, {}, start, end);
}

HRESULT CAutoVQDataSeries::ExportData(const std::string& file, const std::vector<std::string>& names, double start,
                                      double end)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    std::vector<std::string> listed;
    std::copy_if(names.begin(), names.end(), std::back_inserter(listed),
                 [](const std::string& n) { return !n.empty(); });
    return ExportValues(m_host, "VQDS:ED", m_dataId, 0, file, ExportColumns::kGiven, listed, start, end);
}

HRESULT CAutoVQDataSeries::ExportRawData(const std::string& file, double start, double end)
{
    if (m_dataId <= 0)
        return E_NOTIMPL;
    return ExportValues(m_host, "VQDS:ERD", m_dataId, 0, file, ExportColumns::kRawOfSeries, {}, start, end);
}

} // namespace automation

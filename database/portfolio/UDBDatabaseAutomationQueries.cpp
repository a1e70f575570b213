// The reads the automation objects make for their clients: one column of a row, the rows a name
// finds, the lists a collection is built from. Each throws the database's failure to the object,
// which tells the client apart from a row that is not there.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "foundation/dao/DaoRecordset.h"

#include <stdexcept>

using foundation::DbValue;

namespace {

// "[Type]" of a field without a value column; "[Pending Update Type]" of a column to drop.
constexpr long long kTypeNoColumn = 10;
constexpr long long kPendingDrop = 3;

// A column name cannot be bound as a parameter, so it has to be part of the query text. Going
// through this mapping keeps that text to the constants of CUDBDataSet.
const char* SeriesColumnName(database::SeriesColumn column)
{
    using database::SeriesColumn;
    // There is no default label, so a compiler that checks switches over enumerations can report
    // an enumerator added without a column.
    switch (column) {
    case SeriesColumn::kName:
        return CUDBDataSet::kName;
    case SeriesColumn::kTicker:
        return CUDBDataSet::kTicker;
    case SeriesColumn::kPeriodFlags:
        return CUDBDataSet::kPeriodFlags;
    case SeriesColumn::kStartDate:
        return CUDBDataSet::kStartDate;
    case SeriesColumn::kEndDate:
        return CUDBDataSet::kEndDate;
    case SeriesColumn::kFlags:
        return CUDBDataSet::kFlags;
    case SeriesColumn::kLastFilePath:
        return CUDBDataSet::kLastFilePath;
    case SeriesColumn::kLastFileTime:
        return CUDBDataSet::kLastFileTime;
    case SeriesColumn::kDataSourceId:
        return CUDBDataSet::kDataSourceId;
    case SeriesColumn::kExchangeId:
        return CUDBDataSet::kExchangeId;
    case SeriesColumn::kBaseConversionDataId:
        return CUDBDataSet::kBaseConversionDataId;
    }
    // A value cast into the enumeration names no column: never let it reach the query text.
    throw std::invalid_argument("not a column of the series row");
}

// The first column of every row, as whole numbers.
std::vector<long> ReadIds(CDaoDatabase& db, const std::string& sql, const std::vector<DbValue>& params = {})
{
    std::vector<long> ids;
    CDaoRecordset set(&db);
    // The parameters fill the question marks of the query in order. A failure in the open or the
    // scan is not caught here and reaches the caller.
    set.m_filterParams = params;
    set.Open(kScan, sql);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()));
    set.Close();
    return ids;
}

// The first column of the first row; empty, with found false, without rows.
DbValue ReadFirst(CDaoDatabase& db, const std::string& sql, const std::vector<DbValue>& params, bool* found = nullptr)
{
    CDaoRecordset set(&db);
    set.m_filterParams = params;
    set.Open(kScan, sql);
    // Remembered before the value is fetched, because a row whose first column is empty must still
    // count as found.
    const bool any = !set.IsEOF();
    DbValue value = any ? set.GetFieldVariantByIndex(0) : DbValue();
    set.Close();
    if (found)
        *found = any;
    return value;
}

// Relies on the found flag and not on the value read, so it tells whether the row exists whatever
// its column holds.
bool HasRow(CDaoDatabase& db, const std::string& sql, long id)
{
    bool found = false;
    ReadFirst(db, sql, {DbValue(id)}, &found);
    return found;
}

// One "Fields" row as the listings of field names read it.
struct ListedFieldRow {
    std::string name;
    long long type = 0;
    long long origin = 0;
    long long pending = 0;
};

// Calls visit with each field row of the series or group in table order.
template <typename Visit> void WalkFieldRows(CDaoDatabase& db, bool ofGroup, long id, Visit&& visit)
{
    CDaoRecordset set(&db);
    set.m_filterParams = {DbValue(id)};
    // The flag picks the owner column, while the id itself is bound. The order of the selected
    // columns must match the indexes 0 to 3 read below. Sorting by rowid, SQLite's own row key,
    // gives table order instead of name order.
    set.Open(kScan, std::string("SELECT [Name], [Type], [Origin Flags], [Pending Update Type] FROM [Fields] WHERE ") +
                        (ofGroup ? "[Group ID]" : "[Data ID]") + " = ? ORDER BY rowid");
    // The visitor runs while the scan is still open, and returning early from it skips just that
    // one row.
    for (; !set.IsEOF(); set.MoveNext())
        visit(ListedFieldRow{set.GetFieldVariantByIndex(0).AsText(), set.GetFieldVariantByIndex(1).AsInt(),
                             set.GetFieldVariantByIndex(2).AsInt(), set.GetFieldVariantByIndex(3).AsInt()});
    set.Close();
}

} // namespace

// ---- queries of the automation objects ----

bool CUDBDatabase::ReadSeriesColumn(long dataId, database::SeriesColumn column, DbValue& value)
{
    // True with an empty value means that the series exists but the column holds nothing; false
    // means that there is no such series.
    bool found = false;
    value = ReadFirst(*this, std::string("SELECT ") + SeriesColumnName(column) + " FROM [Data] WHERE [Data ID] = ?",
                      {DbValue(dataId)}, &found);
    return found;
}

std::vector<long> CUDBDatabase::FindSeriesIdsByTicker(const std::string& ticker)
{
    // Several series may share a ticker, so all matches come back; the query sets no order among
    // them.
    return ReadIds(*this, "SELECT [Data ID] FROM [Data] WHERE [Ticker] = ?", {DbValue(ticker)});
}

std::vector<long> CUDBDatabase::FindSeriesIdsByName(const std::string& name)
{
    return ReadIds(*this, "SELECT [Data ID] FROM [Data] WHERE [Name] = ?", {DbValue(name)});
}

std::vector<long> CUDBDatabase::ListSeriesIdsByName()
{
    // Just the ids are returned, in the order of the names; a caller that shows names has to read
    // them separately.
    return ReadIds(*this, "SELECT [Data ID] FROM [Data] ORDER BY [Name]");
}

std::vector<long> CUDBDatabase::ListExchangeIdsByName()
{
    return ReadIds(*this, "SELECT [Exchange ID] FROM [Exchanges] ORDER BY [Name]");
}

std::vector<long> CUDBDatabase::ListTradingStyleIdsByName()
{
    return ReadIds(*this, "SELECT [Trading Style ID] FROM [Trading Styles] ORDER BY [Name]");
}

long CUDBDatabase::FindExchangeIdByName(const std::string& name)
{
    // With several exchanges of one name the first row the query yields is taken. No match gives
    // 0.
    const DbValue value = ReadFirst(*this, "SELECT [Exchange ID] FROM [Exchanges] WHERE [Name] = ?", {DbValue(name)});
    return value.HasValue() ? static_cast<long>(value.AsInt()) : 0;
}

bool CUDBDatabase::ExchangeExists(long exchangeId)
{
    return HasRow(*this, "SELECT [Exchange ID] FROM [Exchanges] WHERE [Exchange ID] = ?", exchangeId);
}

bool CUDBDatabase::DataSourceExists(long dataSourceId)
{
    return HasRow(*this, "SELECT [Data Source ID] FROM [Data Sources] WHERE [Data Source ID] = ?", dataSourceId);
}

short CUDBDatabase::GetTradingStyleMarketType(long styleId)
{
    const DbValue value =
        ReadFirst(*this, "SELECT [Market Type] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(styleId)});
    // A style that does not exist and one with an empty market type both answer 0.
    return value.HasValue() ? static_cast<short>(value.AsInt()) : short(0);
}

bool CUDBDatabase::ReadGroupParentId(long groupId, long& parentId)
{
    bool found = false;
    const DbValue value = ReadFirst(*this, "SELECT [Parent ID] FROM [Groups & Portfolios] WHERE [Group ID] = ?",
                                    {DbValue(groupId)}, &found);
    // The parent is written in either case and becomes 0 without a row or a value. The return
    // value alone separates a group without a stored parent from a group that is not there.
    parentId = value.HasValue() ? static_cast<long>(value.AsInt()) : 0;
    return found;
}

bool CUDBDatabase::ReadGroupPeriodFlags(long groupId, std::int32_t& periodFlags)
{
    bool found = false;
    const DbValue value = ReadFirst(*this, "SELECT [Period Flags] FROM [Groups & Portfolios] WHERE [Group ID] = ?",
                                    {DbValue(groupId)}, &found);
    // As with the parent id, 0 is written when the row or its value is missing, so check the
    // result before using the flags.
    periodFlags = value.HasValue() ? static_cast<std::int32_t>(value.AsInt()) : 0;
    return found;
}

std::vector<long> CUDBDatabase::FindGroupIdsByName(const std::string& name)
{
    return ReadIds(*this, "SELECT [Group ID] FROM [Groups & Portfolios] WHERE [Name] = ?", {DbValue(name)});
}

long CUDBDatabase::CountGroups()
{
    // COUNT(*) yields one row even for an empty table, so the value can be used without asking
    // whether a row was found.
    return static_cast<long>(
        ReadFirst(*this, std::string("SELECT COUNT(*) FROM [") + tables::kGroupsAndPortfolios + "]", {}).AsInt());
}

bool CUDBDatabase::ReadFieldState(long fieldId, database::FieldStateRow& state)
{
    CDaoRecordset set(this);
    set.m_filterParams = {DbValue(fieldId)};
    set.Open(kScan, "SELECT [Origin Flags], [Processing Type] FROM [Fields] WHERE [Field ID] = ?");
    const bool found = !set.IsEOF();
    // Without a row the caller's state keeps its former contents, so it may be used only after a
    // true result.
    if (found) {
        state.originFlags = static_cast<std::uint32_t>(set.GetFieldVariantByIndex(0).AsInt());
        state.processingType = static_cast<std::int16_t>(set.GetFieldVariantByIndex(1).AsInt());
    }
    set.Close();
    return found;
}

std::vector<database::SignalAnalysisSetting> CUDBDatabase::ListCommonSignalAnalyses()
{
    std::vector<database::SignalAnalysisSetting> rows;
    CDaoRecordset set(this);
    // The rows follow the stored [Order] column, not the name. The brackets are needed because
    // ORDER is an SQL keyword.
    set.Open(kScan, "SELECT [Name], [Flags] FROM [SigAnal Settings] ORDER BY [Order]");
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(
            {set.GetFieldVariantByIndex(0).AsText(), static_cast<long>(set.GetFieldVariantByIndex(1).AsInt())});
    set.Close();
    return rows;
}

std::vector<std::string> CUDBDatabase::ListFieldNames(bool ofGroup, long id, bool rawOnly)
{
    std::vector<std::string> names;
    WalkFieldRows(*this, ofGroup, id, [&](const ListedFieldRow& row) {
        // Leaves out fields without a value column, fixed ones and those about to be dropped;
        // rawOnly also demands the raw data flag. Other pending updates do not matter here, so a
        // field that waits for one is still listed, unlike in ListExportRawFieldNames.
        if (row.type == kTypeNoColumn || (row.origin & kOriginFixed) || row.pending == kPendingDrop ||
            (rawOnly && !(row.origin & kOriginRawData)))
            return;
        names.push_back(row.name);
    });
    return names;
}

bool CUDBDatabase::ListExportRawFieldNames(bool ofGroup, long id, std::vector<std::string>& names)
{
    bool waiting = false;
    WalkFieldRows(*this, ofGroup, id, [&](const ListedFieldRow& row) {
        // Pending drops must be sorted out before the next test, which would otherwise take them
        // for fields that are still waiting.
        if (row.type == kTypeNoColumn || row.pending == kPendingDrop || !(row.origin & kOriginRawData))
            return;
        // A waiting field does not end the walk. Raw fields with pending types 0, 1 and 3 add the
        // first name, set the flag for the second and pass over the third, so the result is false.
        if (row.pending != 0)
            waiting = true;
        else
            names.push_back(row.name);
    });
    // On false the list still holds the names that were ready, and it is incomplete. Names are
    // appended to whatever the caller passed in.
    return !waiting;
}

/*
 * Reads and edits the table of dated rows that belongs to one series, either through an open
 * record set or through a matrix holding all its rows. An open takes the series read lock first
 * and then runs the statement built from the selected columns; caching copies the rows, closes the
 * statement and gives the lock back, after which the cursor, date and count calls answer from the
 * matrix. Bar-by-bar reading loads rows alternately into two buffers, so the row before the loaded
 * one stays readable while the set follows another series' dates. Dates and counts asked of an
 * uncached set run as short queries of their own. Changes to the rows drop the matrix, since it
 * would no longer match the table.
 */
#include "database/portfolio/series/UDBSeriesSet.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/SignalSequel.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;
using foundation::kMissingValue;
using foundation::TaskHandle;
namespace dao = foundation::dao;
namespace daosql = foundation::daosql;

namespace {

constexpr const char* kDate = "[Date]";
// The bare name goes into the column list, where BuildSelection adds the brackets; kDate is the
// bracketed form for text that is used as it stands.
constexpr const char* kDateColumn = "Date";
// The conditions on [Date] that the queries join; the date is bound to the "?".
constexpr const char* kDateOnOrAfter = "[Date] >= ?";
constexpr const char* kDateOnOrBefore = "[Date] <= ?";
constexpr const char* kDateBefore = "[Date] < ?";
constexpr const char* kDateIs = "[Date] = ?";
// Quoted form for the statements QueryDateAt hands straight to SQLite, without the translation
// that bracketed text goes through.
constexpr const char* kQuotedDate = "\"Date\"";
// AdvanceToDate takes a row date of this size, like a date of zero, as the sign that no row is
// loaded.
constexpr double kLargest = DBL_MAX;

// A column value as the row buffers hold it: numbers and dates as doubles (true is -1), anything
// else (null, text) the missing value.
double toDouble(const DbValue& v)
{
    switch (v.GetKind()) {
    case DbValue::Kind::Bool:
        return v.IntRef() ? -1.0 : 0.0;
    case DbValue::Kind::Int:
        return static_cast<double>(v.IntRef());
    case DbValue::Kind::Double:
    case DbValue::Kind::Date:
        return v.DoubleRef();
    default:
        return kMissingValue;
    }
}

// Not the opposite of isSetDate: a date that is invalid without being null fails both tests, so
// callers must pick the test whose failure they want.
bool isEmptyDate(const DateTime& date)
{
    return date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
}

// Needed wherever the date's value is used in a comparison, because zero stands for "no date"
// here.
bool isSetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// "." -> "~" and, for a name of three characters or more in brackets, the brackets dropped.
std::string selectableName(const std::string& name)
{
    // For example "[a.b]" first becomes "[a~b]" and then "a~b", while "[]" is too short to lose
    // its brackets.
    std::string n = name;
    foundation::DotToTilde(n);
    if (n.size() >= 3 && n.front() == '[' && n.back() == ']')
        n = n.substr(1, n.size() - 2);
    return n;
}

// Look-back days of a descending window by period.
int lookBackDays(foundation::PeriodicityCode flags)
{
    // The count decides within the intraday periods: a count of 4 looks back 7 days, a count of 5
    // looks back 30.
    if (const foundation::Period period(flags); period.IsIntraday())
        return period.Count() < 5 ? 7 : 30;
    if (flags == foundation::kPeriodDaily)
        return 366;
    if (flags == foundation::kPeriodWeekly)
        return 1826;
    // Whatever is neither intraday, daily nor weekly gets the longest window.
    return 7305;
}

} // namespace

// The read lock for one short query: the set's own when it holds one, else one taken here.
class CUDBSeriesSet::QueryLock {
public:
    // Borrowing the set's lock leaves m_owned false, so the destructor does not release a lock
    // that the open record set still depends on.
    explicit QueryLock(const CUDBSeriesSet& set) : m_dataId(set.m_dataId)
    {
        if (set.m_readLockHeld) {
            m_granted = true;
            return;
        }
        m_granted = m_owned = App().LockSeriesForRead(m_dataId) == 0;
    }
    // A copy would release the same lock a second time.
    QueryLock(const QueryLock&) = delete;
    QueryLock& operator=(const QueryLock&) = delete;
    ~QueryLock()
    {
        if (m_owned)
            App().UnlockSeriesForRead(m_dataId);
    }
    // Must be asked before querying: a refused lock does not throw, it only leaves this false.
    bool Granted() const { return m_granted; }

private:
    long m_dataId;
    bool m_granted = false;
    bool m_owned = false;
};

// Besides naming the table, the constructor looks up the series' period and exchange, which the
// bar-end and time-zone work needs later. With no open database, or no data table, both keep their
// defaults and the set can still be constructed.
CUDBSeriesSet::CUDBSeriesSet(CUDBDatabase* database, long dataId, long groupId, short lag)
    : CUDBRecordSet(database, CUDBSeriesTable::TableNameFor(dataId, groupId)), m_udbDatabase(database),
      m_bareTable(CUDBSeriesTable::TableNameFor(dataId, groupId)), m_dataId(dataId), m_groupId(groupId), m_lag(lag)
{
    // The order is part of the contract: the binary searches over the cache and the row-by-row
    // following of dates both need rows sorted by date.
    m_sort = kDate;
    if (!database || !database->IsOpen() || !database->TableExists(tables::kData))
        return;
    foundation::Guarded([&] {
        CDaoRecordset data(database);
        data.m_filter = std::string(CUDBDataSet::kDataId) + " = ?";
        // Bound to the "?" of the filter, so the two must be set together.
        data.m_filterParams = {DbValue(dataId)};
        data.Open(kFirstRowReadOnly, std::string("SELECT ") + CUDBDataSet::kPeriodFlags + ", " +
                                         CUDBDataSet::kExchangeId + " FROM " + kdb::Bracketed(tables::kData));
        // Zero means that no exchange is known, and then m_exchange is left as it is.
        long exchangeId = 0;
        if (!data.IsEOF()) {
            m_periodFlags = static_cast<foundation::PeriodicityCode>(data.GetFieldVariantByIndex(0).AsInt());
            exchangeId = static_cast<long>(data.GetFieldVariantByIndex(1).AsInt());
        }
        data.Close();
        if (exchangeId != 0)
            (void)database->GetExchange(exchangeId, m_exchange);
    });
}

CUDBSeriesSet::~CUDBSeriesSet()
{
    // An exception leaving a destructor would end the program, so it is reported here and the lock
    // below is still released.
    try {
        // The base class is named on purpose: this class's own Close would only drop the matrix
        // when rows are cached.
        if (CDaoRecordset::IsOpen())
            CDaoRecordset::Close();
    } catch (const std::exception& e) {
        App().ReportAnyException(e);
    }
    ReleaseReadLock();
}

// ---- record-set overrides ----

void CUDBSeriesSet::Close()
{
    // For a cached set, closing means giving up the matrix, as the statement and the lock went
    // when the cache was filled. CacheRows raises m_closingForCache to get past this branch and
    // close the real record set.
    if (m_cached && !m_closingForCache) {
        DropCache();
        return;
    }
    CDaoRecordset::Close();
    ReleaseReadLock();
}

// The cached cursor runs from -1 (before the first row) to the row count (after the last), which
// gives both end tests without extra flags.
short CUDBSeriesSet::IsBOF()
{
    return m_cached ? m_cache.GetCursor() < 0 : CDaoRecordset::IsBOF();
}

short CUDBSeriesSet::IsEOF()
{
    return m_cached ? m_cache.GetCursor() >= m_cache.GetRows() : CDaoRecordset::IsEOF();
}

void CUDBSeriesSet::Move(long count)
{
    if (m_cached)
        m_cache.SetCursor(m_cache.GetCursor() + static_cast<int>(count));
    else {
        CDaoRecordset::Move(count);
        // Cleared even when the count is zero. The only cost is that CacheRows then takes the
        // remaining rows from the record set rather than reading the statement again.
        m_atFirstRow = false;
    }
}

void CUDBSeriesSet::MoveFirst()
{
    if (m_cached)
        m_cache.SetCursor(0);
    else {
        CDaoRecordset::MoveFirst();
        // Tells CacheRows that the remaining rows are all the rows, so they may be fetched by a
        // fresh read.
        m_atFirstRow = true;
    }
}

void CUDBSeriesSet::MoveLast()
{
    // With no rows this gives -1, the position before the first row.
    if (m_cached)
        m_cache.SetCursor(m_cache.GetRows() - 1);
    else {
        CDaoRecordset::MoveLast();
        m_atFirstRow = false;
    }
}

void CUDBSeriesSet::MoveNext()
{
    if (!m_cached) {
        CDaoRecordset::MoveNext();
        m_atFirstRow = false;
        return;
    }
    // Stops one past the last row, so repeated calls at the end do not push the cursor further
    // away.
    if (m_cache.GetCursor() < m_cache.GetRows())
        m_cache.SetCursor(m_cache.GetCursor() + 1);
}

void CUDBSeriesSet::MovePrev()
{
    if (!m_cached) {
        CDaoRecordset::MovePrev();
        m_atFirstRow = false;
        return;
    }
    // Stops at -1, from where a single MoveNext reaches the first row again.
    if (m_cache.GetCursor() >= 0)
        m_cache.SetCursor(m_cache.GetCursor() - 1);
}

// The statement text passed in is ignored, since the set builds its own from the selected columns.
// The result code is not passed on either; OpenLocked is the call that returns it.
void CUDBSeriesSet::Open(unsigned options, const std::string&)
{
    OpenLocked(options, 0);
}

void CUDBSeriesSet::SetFieldValueByName(std::string_view name, const DbValue& value)
{
    CDaoRecordset::SetFieldValueByName(name, value);
}

// ---- selection ----

short CUDBSeriesSet::SelectColumn(const std::string& name)
{
    // The returned index leaves out the date column, which always sits first in the list. Starting
    // from "*", asking for one column gives the list {Date, column} and index 0, and the next new
    // column gets 1.
    const std::string n = selectableName(name);
    if (n == "*") {
        m_selection = "*";
        m_selectedCount = 0;
        m_explicitSelection = false;
        m_columnNames.clear();
        return -1;
    }
    // Naming a single column ends the "*" selection, and the date has to be put first before
    // anything is added.
    if (m_selection == "*")
        SelectDateOnly();
    short position = 0;
    for (const std::string& entry : m_columnNames) {
        // A name already listed keeps its place and is not added twice; the date itself, at
        // position 0, comes back as -1.
        if (entry == n)
            return static_cast<short>(position - 1);
        ++position;
    }
    ++m_selectedCount;
    m_explicitSelection = true;
    m_columnNames.push_back(n);
    BuildSelection();
    return static_cast<short>(m_selectedCount - 1);
}

// The entry is replaced where it stands, so indexes handed out by SelectColumn stay valid after a
// rename.
bool CUDBSeriesSet::RenameSelectedColumn(const std::string& oldName, const std::string& newName)
{
    const std::string from = selectableName(oldName);
    const std::string to = selectableName(newName);
    bool found = false;
    for (std::string& entry : m_columnNames) {
        if (entry == from) {
            entry = to;
            found = true;
        }
    }
    if (found && m_selection != "*")
        BuildSelection();
    return found;
}

// Sets the base state that the index arithmetic relies on: the date at position 0 and
// m_selectedCount counting only the columns after it.
void CUDBSeriesSet::SelectDateOnly()
{
    m_columnNames.assign(1, kDateColumn);
    m_selectedCount = 0;
    BuildSelection();
}

// Rebuilds the text from the whole list, so the order of the fields in a row is the order of the
// names: {Date, Close} gives "[Date],[Close]".
void CUDBSeriesSet::BuildSelection()
{
    m_selection.clear();
    for (const std::string& entry : m_columnNames) {
        if (!m_selection.empty())
            m_selection += ',';
        m_selection += kdb::Bracketed(entry);
    }
}

void CUDBSeriesSet::SetDateFilter(const DateTime& start, const DateTime& end)
{
    // Conditions and bound values are cleared and then added in pairs, because each "?" takes its
    // value by position.
    ClearFilter();
    if (!isEmptyDate(start)) {
        m_filter = kDateOnOrAfter;
        m_filterParams.emplace_back(start);
    }
    // A set with a lag keeps its end open, so rows after the end date are still read.
    if (m_lag == 0 && !isEmptyDate(end)) {
        if (!m_filter.empty())
            m_filter += " AND ";
        m_filter += kDateOnOrBefore;
        m_filterParams.emplace_back(end);
    }
}

// ---- opening ----

int CUDBSeriesSet::AcquireReadLock(TaskHandle owner)
{
    // The set holds at most one read lock. A second call succeeds without counting or changing the
    // owner, so a single release is enough.
    if (m_readLockHeld)
        return 0;
    const int result = App().LockSeriesForRead(m_dataId);
    if (result != 0)
        return result;
    // The task is told of the open series only once the lock is really held, and the owner is
    // remembered so that the release can undo exactly this entry.
    if (owner) {
        m_lockOwner = owner;
        App().AddTaskOpenSeries(owner, m_dataId);
    }
    m_readLockHeld = true;
    return 0;
}

void CUDBSeriesSet::ReleaseReadLock()
{
    // Makes the release repeatable: Close, CloseRecordset and the destructor may all call it for
    // the same lock.
    if (!m_readLockHeld)
        return;
    if (m_lockOwner) {
        App().RemoveTaskOpenSeries(m_lockOwner, m_dataId);
        m_lockOwner = 0;
    }
    App().UnlockSeriesForRead(m_dataId);
    m_readLockHeld = false;
}

// Holds neither condition nor order. The record set takes those from m_filter and m_sort, and
// ReadAllRowsIntoCache appends them itself.
std::string CUDBSeriesSet::BuildSelectSql() const
{
    return "SELECT " + m_selection + " FROM " + m_tableName;
}

// The lock comes before the statement and is kept as long as the set stays open; every outcome but
// kOpened gives it back before returning. The lock's own codes 1 and 2 become kBusy and
// kUnavailable, and other refusals kFailed.
int CUDBSeriesSet::OpenLocked(unsigned options, TaskHandle owner)
{
    const int lock = AcquireReadLock(owner);
    if (lock != 0)
        return lock == 1 ? kBusy : lock == 2 ? kUnavailable : kFailed;
    // Opens are read-only unless AddDate has raised m_writable for its one insertion.
    if (!m_writable)
        options |= kDaoReadOnly;
    int result = kOpened;
    try {
        CKDBRecordSet::Open(options, BuildSelectSql());
        if (!CDaoRecordset::IsOpen())
            result = kFailed;
        // A fresh open stands on the first row, which lets CacheRows use its direct read.
        m_atFirstRow = true;
    } catch (const CDaoException& e) {
        // These codes are returned as kUnavailable without a report: an unknown column name, for
        // instance, is taken for a parameter without a value and raises the "too few parameters"
        // error. Other database errors are reported.
        const long number = e.GetErrorCode();
        if (number == 0 || number == foundation::jet::kTooFewParameters ||
            number == foundation::jet::kNoDestinationField) {
            result = kUnavailable;
        } else {
            App().ReportDaoException(&e);
            result = kFailed;
        }
    } catch (const std::exception& e) {
        App().ReportException(&e);
        result = kFailed;
    }
    if (result != kOpened)
        ReleaseReadLock();
    return result;
}

// Copies the rows from the current position on into the matrix, then closes the statement and
// releases the read lock, so a cached set holds up no writer. The matrix therefore shows the
// series as it was at this moment.
bool CUDBSeriesSet::CacheRows()
{
    m_cached = false;
    const bool bof = CDaoRecordset::IsBOF() != 0;
    const bool eof = CDaoRecordset::IsEOF() != 0;
    // An empty set counts as success but is not cached: the record set stays open with its lock,
    // and m_cached stays false.
    if (bof || eof)
        return bof && eof;
    // Close() below closes for the cache; the mark lasts until this function leaves, however it leaves.
    struct ClosingForCache {
        // A reference to the member, so the destructor resets the set's own flag even when reading
        // the rows throws.
        bool& closing;
        ~ClosingForCache() { closing = false; }
    } const closingForCache{m_closingForCache};
    m_closingForCache = true;
    // From the first row the statement is read once more straight into the matrix, with no
    // value objects between; from anywhere else the record set hands over its remaining rows.
    const bool ok = m_atFirstRow ? ReadAllRowsIntoCache() : GetRowsIntoMatrix(m_cache);
    // The record set may have been read to its end by now, so it can no longer be taken to stand
    // on its first row.
    m_atFirstRow = false;
    if (ok) {
        // Under "*" no names were listed, so the fields' own names are taken; the name look-ups
        // need one name per matrix column, in the same order.
        if (m_columnNames.empty()) {
            std::vector<std::string> names;
            GetFieldNames(names);
            m_columnNames.assign(names.begin(), names.end());
        }
        // GetValueByName lowers the name it is given, so the stored names must be lower case to
        // match.
        for (std::string& name : m_columnNames)
            name = foundation::Lower(name);
        m_cached = true;
        m_cache.SetCursor(0);
    }
    // Runs on failure too. With m_cached already set, only the m_closingForCache mark keeps this
    // call from throwing away the matrix just filled.
    Close();
    return ok;
}

// Fills m_cache by running the set's statement a second time, separately from the open record set.
// It returns false when there are no rows or no memory for them.
bool CUDBSeriesSet::ReadAllRowsIntoCache()
{
    // The text must repeat the open set's filter and order exactly, or the matrix would hold other
    // rows, or hold them in another order than the caller opened.
    std::string sql = BuildSelectSql();
    if (!m_filter.empty())
        sql += " WHERE " + m_filter;
    if (!m_sort.empty())
        sql += " ORDER BY " + m_sort;
    // The block may run more than once, so it collects rows in a local matrix and touches m_cache
    // only at its end.
    return dao::WithRetries(dao::RetrySet::A, nullptr, [&] {
        return dao::Guarded("SSCache", [&] {
            const daosql::Statement statement =
                daosql::Translate(sql, m_filterParams.empty() ? nullptr : &m_filterParams);
            platform::SqliteConnection& connection = *m_database->Connection();
            // Counted first (on the date index alone), so that the rows go straight into a matrix
            // of their size.
            std::string counting = "SELECT count(*) FROM " + statement.from.text;
            // The values follow the order in which their placeholders appear: those of the FROM
            // part first, then those of the WHERE part.
            std::vector<DbValue> countParams = statement.from.params;
            if (!statement.where.empty()) {
                counting += " WHERE " + statement.where.text;
                countParams.insert(countParams.end(), statement.where.params.begin(), statement.where.params.end());
            }
            auto count = connection.Acquire(counting);
            dao::BindAll(*count, 1, countParams);
            const long long expected = count->Step() ? count->ColumnInt64(0) : 0;
            // An SQLite statement that has not been reset can keep its read open, so each one is
            // reset as soon as its rows are used.
            count->Reset();

            auto select = connection.Acquire(statement.sql.text);
            dao::BindAll(*select, 1, statement.sql.params);
            const int columns = select->ColumnCount();
            CNumericMatrix rows;
            // The matrix counts its rows in an int, so a larger count is refused before the cast
            // could cut it short.
            if (expected <= 0 || expected > INT_MAX || !rows.Allocate(static_cast<int>(expected), columns))
                return false;
            sqlite3_stmt* handle = select->Handle();
            int row = 0;
            while (select->Step()) {
                if (row == rows.GetRows()) {
                    // Rows arrived after the count (this connection wrote them): make room.
                    CNumericMatrix larger;
                    if (!larger.Allocate(row * 2, columns))
                        return false;
                    // Widened before multiplying, as rows times columns can exceed the range of an
                    // int.
                    std::copy_n(rows.Data(), static_cast<long long>(row) * columns, larger.Data());
                    rows = std::move(larger);
                }
                double* cells = rows.Row(row++);
                for (int c = 0; c < columns; ++c) {
                    // One look-up of the cell, then its type and number from the value itself.
                    sqlite3_value* cell = sqlite3_column_value(handle, c);
                    const int type = sqlite3_value_type(cell);
                    // Null is a missing value; text is no number either.
                    cells[c] =
                        type == SQLITE_FLOAT || type == SQLITE_INTEGER ? sqlite3_value_double(cell) : kMissingValue;
                }
            }
            select->Reset();
            if (row == 0)
                return false;
            // A matrix that is exactly full is moved without a copy. Otherwise the rows are copied
            // into one of the right size, because GetRows must not count unused rows: with 100
            // counted and 130 read, the matrix grew to 200 and 130 are kept.
            if (row == rows.GetRows()) {
                m_cache = std::move(rows);
            } else if (m_cache.Allocate(row, columns)) {
                std::copy_n(rows.Data(), static_cast<long long>(row) * columns, m_cache.Data());
            } else {
                return false;
            }
            return true;
        });
    });
}

// The direction flag goes with the rows, since it decides how the look-ups turn a position in time
// into a matrix row.
void CUDBSeriesSet::DropCache()
{
    m_cached = false;
    m_cacheDescending = false;
    m_cache.Free();
}

// Closes the record set and lets go of the lock whether or not rows are cached, and leaves the
// matrix alone; Close, in contrast, only drops the matrix of a cached set.
void CUDBSeriesSet::CloseRecordset()
{
    foundation::Guarded([&] {
        if (CDaoRecordset::IsOpen())
            CDaoRecordset::Close();
    });
    ReleaseReadLock();
}

// ---- values ----

DateTime CUDBSeriesSet::NormalizeDate(const DateTime& date, foundation::PeriodicityCode flags) const
{
    // Maps a row's date to the end of the bar it belongs to, which is what sets with different
    // periods are compared by.
    return m_udbDatabase ? m_udbDatabase->GetBarEndTime(date, flags) : DateTime(0.0);
}

// Values come from the row buffer that m_valueBuffer points at, which need not be the row loaded
// last: after AdvanceToDate it is the row before. With fromRecord set, or without buffers, the
// open record set is asked directly.
double CUDBSeriesSet::GetValueAtOtherwise(int index, bool fromRecord)
{
    if (m_rowBuffers[0] && !fromRecord) {
        // While the lag is still counting down, no bar is due yet and every value is missing.
        if (m_lagCountdown > 0 || index < 0 || index >= m_selectedCount)
            return kMissingValue;
        // Both row buffers hold m_selectedCount values (AllocateBuffers).
        assert((m_valueBuffer == 0 || m_valueBuffer == 1) && m_rowBuffers[m_valueBuffer] &&
               index < m_rowBuffers[m_valueBuffer]->Size());
        return (*m_rowBuffers[m_valueBuffer])[index];
    }
    // On this path the index is the record's own field index, where LoadCurrentRow finds the date
    // at 0. A cached set has no open record and gives the missing value.
    return foundation::GuardedOr(kMissingValue, [&] {
        if (!m_cached && CDaoRecordset::IsOpen() && !CDaoRecordset::IsEOF())
            return toDouble(GetFieldVariantByIndex(index));
        return kMissingValue;
    });
}

double CUDBSeriesSet::GetValueByName(const std::string& name)
{
    std::string key = name;
    key = foundation::Lower(foundation::DotToTilde(key));
    return foundation::GuardedOr(kMissingValue, [&] {
        // The position in the name list is also the matrix column, since both start with the date.
        // An unknown name ends the loop at the list's size, which the range check turns into the
        // missing value.
        if (m_cached) {
            int column = 0;
            for (const std::string& entry : m_columnNames) {
                if (entry == key)
                    break;
                ++column;
            }
            const int row = m_cache.GetCursor();
            if (column >= static_cast<int>(m_columnNames.size()) || column >= m_cache.GetColumns() || row < 0 ||
                row >= m_cache.GetRows())
                return kMissingValue;
            return m_cache.At(row, column);
        }
        if (CDaoRecordset::IsOpen() && !CDaoRecordset::IsEOF())
            return toDouble(GetFieldVariantByName(key));
        return kMissingValue;
    });
}

std::string CUDBSeriesSet::GetCachedColumnName(int index) const
{
    // The index leaves out the date, so index 0 is the second name in the list. The name comes
    // back in the lower case that caching gave it.
    if (!m_cached || index < 0 || index + 1 >= static_cast<int>(m_columnNames.size()))
        return {};
    return *std::next(m_columnNames.begin(), index + 1);
}

void CUDBSeriesSet::SetValueAt(int position, double value)
{
    // The missing value is a marker in memory only; the table holds a null in its place.
    SetFieldValueByIndex(position, foundation::IsMissing(value) ? DbValue::Null() : DbValue(value));
    // The matrix does not receive the new value, so keeping it would let later reads return the
    // old one.
    if (m_cached)
        DropCache();
}

bool CUDBSeriesSet::WriteValueToField(const std::string& columnName, double value)
{
    // All three are needed to find the field's description, which decides below whether it may be
    // written.
    if (columnName.empty() || m_dataId == 0 || !m_udbDatabase)
        return false;
    return foundation::GuardedOr(false, [&] {
        CUDBFieldTypeInfo info;
        info.Init(true);
        // Only fields whose origin is raw data are written; a field of another origin is refused
        // even though it was found.
        if (!m_udbDatabase->FindOrCreateSeriesField(m_dataId, columnName, false, info) ||
            !(info.originFlags & kOriginRawData))
            return false;
        std::string name = columnName;
        SetFieldValueByName(foundation::DotToTilde(name),
                            foundation::IsMissing(value) ? DbValue::Null() : DbValue(value));
        return true;
    });
}

// Inserts a row that holds only its date, by reopening this same set with a narrow selection and
// filter and then restoring both. An open record set is closed on the way and is not reopened.
bool CUDBSeriesSet::AddDate(const DateTime& date)
{
    // Keeps the dates unique: a date already present is not added, and the result is false.
    if (HasDate(date))
        return false;
    // Only the new row is needed: a filter that matches nothing keeps the open cheap.
    const std::string filter = m_filter;
    const std::vector<DbValue> params = m_filterParams;
    const std::string selection = m_selection;
    m_selection = kDate;
    m_filter = kDateIs;
    m_filterParams = {DbValue(date)};
    // Lifts the read-only option for the open below and is lowered again once the set is closed,
    // so later opens are read-only as before.
    m_writable = true;
    bool added = false;
    foundation::Guarded([&] {
        if (OpenLocked(kFirstRowEditable, 0) == kOpened) {
            AddNew();
            SetFieldValueByName(kDate, DbValue(date));
            Update();
            // Set only after Update has returned, so a failed insertion neither drops the cache
            // nor touches the stored date range.
            added = true;
        }
    });
    // Stands outside the guarded block, like the restoring lines after it, so that a failure
    // inside cannot leave the set with the temporary filter or the lock.
    CloseRecordset();
    m_writable = false;
    m_selection = selection;
    m_filter = filter;
    m_filterParams = params;
    if (added) {
        DropCache();
        if (m_udbDatabase)
            m_udbDatabase->UpdateSeriesDateRange(m_dataId, 0);
    }
    return added;
}

bool CUDBSeriesSet::HasDate(const DateTime& date)
{
    if (m_cached) {
        // The search gives the first row not earlier than the date, so the date is present only if
        // that row equals it. With no such row the index is the row count, whose date comes back
        // invalid.
        const int row = CachedFirstOnOrAfter(date.Value());
        return row >= 0 && CachedDateByTimeIndex(row) == date;
    }
    const DateTime found = QueryDateAt(std::string(kQuotedDate) + " = ?", {date.Value()}, false, 0);
    return found.GetStatus() != DateTime::Status::Null && found == date;
}

// ---- dates and counts ----

DateTime CUDBSeriesSet::GetCurrentDate()
{
    if (m_cached) {
        const int row = m_cache.GetCursor();
        if (row < 0 || row >= m_cache.GetRows())
            return DateTime::Null();
        // Uses the cursor's matrix row as it is, whichever way the rows are sorted; only positions
        // counted in time need turning round.
        return m_cache.GetRowDate(row);
    }
    return foundation::GuardedOr(DateTime::Null(), [&] {
        if (CDaoRecordset::IsOpen() && !CDaoRecordset::IsEOF() && !CDaoRecordset::IsBOF()) {
            const DbValue value = GetFieldVariantByName(kDate);
            return value.HasValue() ? DateTime(value.AsDouble()) : DateTime::Null();
        }
        return DateTime::Null();
    });
}

// The answer depends on the state: a cached set gives the earliest date in its matrix, an uncached
// one the earliest in the whole table, whatever filter is set. OpenRange drops the cache before
// asking for this reason.
DateTime CUDBSeriesSet::GetFirstDate()
{
    if (m_cached)
        return CachedDateByTimeIndex(0);
    return QueryDateLimit(false);
}

DateTime CUDBSeriesSet::GetLastDate()
{
    if (m_cached)
        return CachedDateByTimeIndex(m_cache.GetRows() - 1);
    return QueryDateLimit(true);
}

DateTime CUDBSeriesSet::QueryDateLimit(bool max, const std::string& filter, const std::vector<DbValue>& params)
{
    // A lock of its own, whatever the set holds: the query stands apart from the set's recordset.
    if (App().LockSeriesForRead(m_dataId) != 0)
        return DateTime::Null();
    const DbValue result = SelectMinMax(kDate, max, filter, params);
    App().UnlockSeriesForRead(m_dataId);
    // No matching row, like a refused lock, comes out as a null date; callers that know a row must
    // exist can take null as a failure.
    if (!result.HasValue())
        return DateTime::Null();
    return DateTime(result.AsDouble());
}

void CUDBSeriesSet::GetDateRange(DateTime& first, DateTime& last, bool narrowFirst, bool narrowLast)
{
    // Without rows both limits become date zero, so the ranges below still get a value.
    DateTime seriesFirst = GetFirstDate();
    DateTime seriesLast = GetLastDate();
    if (seriesFirst.GetStatus() == DateTime::Status::Null)
        seriesFirst = DateTime(0.0);
    if (seriesLast.GetStatus() == DateTime::Status::Null)
        seriesLast = DateTime(0.0);
    // The asked first date is kept when it lies inside the series and pulled in when it lies
    // before it: with rows from day 10 to day 20, asking for 5 to 15 gives 10 to 15. A null asks
    // for the series' own limit, while a zero date is left as it is.
    if (!narrowFirst || first.GetStatus() == DateTime::Status::Null)
        first = seriesFirst;
    else if (!(first.IsValid() && first.Value() == 0.0))
        first = seriesFirst > first ? seriesFirst : first;
    if (!narrowLast || last.GetStatus() == DateTime::Status::Null)
        last = seriesLast;
    else if (!(last.IsValid() && last.Value() == 0.0))
        last = seriesLast < last ? seriesLast : last;
}

DateTime CUDBSeriesSet::GetDateAtIndex(int index, const DateTime& anchor, bool descending)
{
    if (m_cached) {
        // An index of -1 means the last row.
        const int row = index == -1 ? m_cache.GetRows() - 1 : index;
        if (row < 0 || row >= m_cache.GetRows())
            return DateTime::Invalid();
        return m_cache.GetRowDate(row);
    }
    if (index < -1)
        return DateTime::Null();
    if (!CDaoRecordset::IsOpen()) {
        // One indexed query in place of walking the rows up to the index.
        std::string where;
        std::vector<double> params;
        // An anchor makes the index count from that date instead of from the end of the table.
        if (!isEmptyDate(anchor)) {
            where = std::string(kQuotedDate) + (descending ? " <= ?" : " >= ?");
            params.push_back(anchor.Value());
        }
        // The last row in one direction is the first in the other, so turning the order round
        // finds it without knowing the row count.
        if (index == -1)
            return QueryDateAt(where, params, !descending, 0);
        return QueryDateAt(where, params, descending, index);
    }
    // An open set answers from its own rows and stays where the index took it.
    return foundation::GuardedOr(DateTime::Null(), [&] {
        // The record set really moves here, so the current row is lost, and m_atFirstRow has to
        // follow each move.
        if (index == -1) {
            CDaoRecordset::MoveLast();
            m_atFirstRow = false;
        } else {
            CDaoRecordset::MoveFirst();
            m_atFirstRow = true;
            if (index != 0 && !CDaoRecordset::IsEOF()) {
                CDaoRecordset::Move(index);
                m_atFirstRow = false;
            }
        }
        if (CDaoRecordset::IsEOF() || CDaoRecordset::IsBOF())
            return DateTime::Null();
        const DbValue value = GetFieldVariantByName(kDate);
        return value.HasValue() ? DateTime(value.AsDouble()) : DateTime::Null();
    });
}

DateTime CUDBSeriesSet::GetDateAtOffset(const DateTime& date, int offset)
{
    // An open set is refused: GetRowCount would then count under the set's filter while
    // CountRowsBefore does not, and the two numbers could not be compared.
    if (CDaoRecordset::IsOpen() || offset == 0 || !isSetDate(date))
        return DateTime::Null();
    const int rows = GetRowCount();
    const int before = CountRowsBefore(date);
    if (rows < 0 || before < 0)
        return DateTime::Null();
    // Added in 64 bits, so a large offset cannot overflow.
    const long long sum = static_cast<long long>(before) + offset;
    if (sum < 0)
        return DateTime::Null();
    // Going past the end stops at the last row, while going before the start has already given
    // null. With 100 rows and 40 before the date, an offset of 5 asks for index 45, 70 for the
    // last row, and -41 gives null.
    return GetDateAtIndex(sum >= rows ? -1 : static_cast<int>(sum));
}

DateTime CUDBSeriesSet::GetDateAfter(const DateTime& date, int n)
{
    if (m_cached) {
        const int row = CachedFirstOnOrAfter(date.Value()) + n;
        return CachedDateByTimeIndex(row);
    }
    DateTime found = DateTime::Null();
    // Row 0 is the first row on or after the date, and n is skipped from there. With rows at 1, 3
    // and 5, date 2 and n = 1 give 5.
    if (date.GetStatus() != DateTime::Status::Null && !isEmptyDate(date) && n > 0)
        found = QueryDateAt(std::string(kQuotedDate) + " >= ?", {date.Value()}, false, n);
    // Too few later rows, or an n that is not positive, gives the last date.
    return found.GetStatus() == DateTime::Status::Null ? GetLastDate() : found;
}

DateTime CUDBSeriesSet::GetDateBefore(const DateTime& date, int n)
{
    if (m_cached) {
        // n rows back from the last row on or before the date, as the uncached read counts.
        const int row = CachedLastOnOrBefore(date.Value()) - n;
        return CachedDateByTimeIndex(row);
    }
    DateTime found = DateTime::Null();
    // The mirror of GetDateAfter: row 0 is the last row on or before the date. With rows at 1, 3
    // and 5, date 4 and n = 1 give 1.
    if (date.GetStatus() != DateTime::Status::Null && !isEmptyDate(date) && n > 0)
        found = QueryDateAt(std::string(kQuotedDate) + " <= ?", {date.Value()}, true, n);
    // When the rows do not reach back that far, the answer is the first date.
    return found.GetStatus() == DateTime::Status::Null ? GetFirstDate() : found;
}

int CUDBSeriesSet::GetRowCount()
{
    if (m_cached)
        return m_cache.GetRows();
    // A closed set counts the whole table even if a filter is still set; an open one counts under
    // its filter. A "*" selection is narrowed to the date on the way, which a later open will then
    // use.
    if (!CDaoRecordset::IsOpen()) {
        if (m_selection == "*")
            SelectDateOnly();
        return QueryCount({}, {});
    }
    return QueryCount(m_filter, m_filterParams);
}

// Counts the rows with from <= date-of-row < date, or all earlier rows when from is empty.
// Uncached, a refused lock or a failed query gives -1.
int CUDBSeriesSet::CountRowsBefore(const DateTime& date, const DateTime& from)
{
    const bool withFrom = !isEmptyDate(from);
    if (m_cached) {
        const int count = CachedCountBefore(date.Value()) - (withFrom ? CachedCountBefore(from.Value()) : 0);
        // Start and end the wrong way round would give a negative difference, which counts as no
        // rows.
        return std::max(count, 0);
    }
    std::string filter = kDateBefore;
    std::vector<DbValue> params{DbValue(date)};
    if (withFrom) {
        filter += std::string(" AND ") + kDateOnOrAfter;
        params.emplace_back(from);
    }
    return QueryCount(filter, params);
}

// Both ends belong to the range, and both must be given: -1 means the question could not be
// answered, 0 that no row lies inside.
int CUDBSeriesSet::CountRowsInRange(const DateTime& first, const DateTime& last)
{
    if (!isSetDate(first) || !isSetDate(last))
        return -1;
    if (m_cached) {
        int count = 0;
        // Tests each row, so the result does not depend on the direction in which the rows are
        // sorted.
        for (int row = 0; row < m_cache.GetRows(); ++row) {
            const double d = m_cache.At(row, 0);
            count += d >= first.Value() && d <= last.Value();
        }
        return count;
    }
    return QueryCount(std::string(kDateOnOrAfter) + " AND " + kDateOnOrBefore, {DbValue(first), DbValue(last)});
}

double CUDBSeriesSet::GetBarsPerYear()
{
    if (m_periodFlags == foundation::kPeriodMonthly)
        return 12.0;
    const int rows = GetRowCount();
    // Covers the -1 of a failed count as well as an empty series.
    if (rows <= 0)
        return 0.0;
    const DateTime first = GetFirstDate();
    // The span runs to the end of the last bar rather than its date, so the time covered by that
    // bar is included.
    const DateTime last = NormalizeDate(GetLastDate(), m_periodFlags);
    const double days = std::trunc(last.Value() - first.Value());
    // 250 rows over 365 days give 365.25 / 365 * 250, about 250.2 bars a year. A span of less than
    // a day gives 0, which also avoids dividing by zero.
    return days == 0.0 ? 0.0 : 365.25 / days * rows;
}

bool CUDBSeriesSet::IsRecentlyUpdated() const
{
    return App().IsSeriesInUse(m_dataId);
}

// ---- cache look-ups (binary searches over the dates in column 0) ----

DateTime CUDBSeriesSet::CachedDateByTimeIndex(int index) const
{
    const int rows = m_cache.GetRows();
    if (index < 0 || index >= rows)
        return DateTime::Invalid();
    // Index 0 is the earliest date whichever way the rows lie: in a descending matrix of 5 rows it
    // is row 4.
    return m_cache.GetRowDate(m_cacheDescending ? rows - 1 - index : index);
}

// The search runs over positions in time, and each probe is turned into a matrix row, so one loop
// serves both directions. For dates 10, 20 and 30, asking for 20 gives 1 and asking for 25 gives
// 2.
int CUDBSeriesSet::CachedCountBefore(double date) const
{
    int lo = 0, hi = m_cache.GetRows();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int row = m_cacheDescending ? m_cache.GetRows() - 1 - mid : mid;
        if (m_cache.At(row, 0) < date)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int CUDBSeriesSet::CachedFirstOnOrAfter(double date) const
{
    // The number of earlier rows is also the position of the first row that is not earlier; it
    // equals the row count when there is none.
    return CachedCountBefore(date);
}

// Counts the rows up to and including the date and steps back one: for dates 10, 20 and 30, asking
// for 20 gives position 1, and asking for 5 gives -1, no row.
int CUDBSeriesSet::CachedLastOnOrBefore(double date) const
{
    int lo = 0, hi = m_cache.GetRows();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int row = m_cacheDescending ? m_cache.GetRows() - 1 - mid : mid;
        if (m_cache.At(row, 0) <= date)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// ---- short queries on the table ----

DateTime CUDBSeriesSet::QueryDateAt(const std::string& where, const std::vector<double>& params, bool descending,
                                    long long offset)
{
    if (!m_database || !m_database->Connection())
        return DateTime::Null();
    // Must live until the query is done; its destructor gives back a lock it took itself.
    QueryLock lock(*this);
    if (!lock.Granted())
        return DateTime::Null();
    return foundation::GuardedOr(DateTime::Null(), [&] {
        const std::string sql = "SELECT " + std::string(kQuotedDate) + " FROM " + daosql::QuoteName(m_bareTable) +
                                (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + kQuotedDate +
                                (descending ? " DESC" : "") + " LIMIT 1 OFFSET ?";
        return dao::WithRetries(dao::RetrySet::A, nullptr, [&] {
            return dao::Guarded("SSDateAt", [&] {
                auto statement = m_database->Connection()->Acquire(sql);
                // SQLite numbers its parameters from 1. After the loop the index stands on the
                // OFFSET placeholder, which is always the last.
                int index = 1;
                for (double value : params)
                    statement->BindDouble(index++, value);
                statement->BindInt64(index, offset);
                DateTime result = DateTime::Null();
                // An offset beyond the matching rows returns no row, and the date stays null.
                if (statement->Step() && statement->ColumnType(0) != SQLITE_NULL)
                    result = DateTime(statement->ColumnDouble(0));
                statement->Reset();
                return result;
            });
        });
    });
}

// The failure result of -1 is kept apart from 0, since callers treat "no rows" as a valid answer.
int CUDBSeriesSet::QueryCount(const std::string& filter, const std::vector<DbValue>& params)
{
    QueryLock lock(*this);
    if (!lock.Granted())
        return -1;
    return foundation::GuardedOr(-1, [&] {
        CDaoRecordset counter(m_database);
        counter.m_filter = filter;
        counter.m_filterParams = params;
        counter.Open(kCountedScan, "SELECT [Date] FROM " + m_tableName);
        const int count = counter.IsEOF() ? 0 : static_cast<int>(counter.GetRecordCount());
        counter.Close();
        return count;
    });
}

// ---- row changes ----

void CUDBSeriesSet::Advance(TaskHandle task, int steps) const
{
    // Work started without an owner has task 0 and no progress to report.
    if (task)
        App().AdvanceTaskProgress(task, steps);
}

// Brings everything that depends on the rows up to date, in order: the matrix, the stored date
// range, the fields marked for the deleted span, and last the announcement, so that those who hear
// it find the rest already done. It accounts for three progress steps, which both delete methods
// include in their totals.
void CUDBSeriesSet::AfterRowsDeleted(const DateTime& first, const DateTime& last, TaskHandle task)
{
    DropCache();
    if (m_udbDatabase)
        m_udbDatabase->UpdateSeriesDateRange(m_dataId, 0);
    Advance(task, 1);
    if (m_udbDatabase)
        m_udbDatabase->MarkFieldsForChangedData(m_dataId, first, last, CUDBDatabase::kRequestValuesDeleted);
    Advance(task, 1);
    if (m_udbDatabase)
        m_udbDatabase->Announce(
            {.dataId = m_dataId, .groupId = m_groupId, .flags = kChangeRowsDeleted, .first = first, .last = last});
    Advance(task, 1);
}

bool CUDBSeriesSet::DeleteDates(const std::vector<DateTime>& dates, TaskHandle owner)
{
    // Nothing to delete is a success, and the owner's progress still moves on.
    if (dates.empty()) {
        Advance(owner, 1);
        return true;
    }
    foundation::TaskScope task(
        owner ? App().AddSeriesTask(owner, kTaskDeletingBars, m_dataId, static_cast<int>(dates.size()) + 5, {}) : 0);
    // Taken before the transaction begins, so a refusal leaves the database untouched.
    foundation::SeriesWriteLock lock(m_dataId);
    if (!lock.Granted()) {
        task.Fail();
        return false;
    }
    Advance(task, 1);

    // The rows go all together or not at all: a failure rolls back what was deleted before it.
    static const std::string kOwner = "SSDelDates";
    static const std::string kSavepoint = "series_delete_dates";
    bool ok = true;
    // Tells the lines after the block whether the transaction still has to be ended.
    bool inTransaction = false;
    DateTime earliest = DateTime::Null(), latest = DateTime::Null();
    const bool committed = foundation::Guarded([&] {
        m_database->BeginTrans(kOwner);
        inTransaction = true;
        m_database->PrepareForWrite();
        // Undoing to the savepoint takes back only these deletions, not other work in the same
        // transaction.
        m_database->Connection()->Savepoint(kSavepoint);
        const bool deleted = foundation::Guarded([&] {
            const std::string sql = "DELETE FROM " + m_tableName + " WHERE " + std::string(kDateIs);
            for (const DateTime& date : dates) {
                m_database->Execute(sql, std::vector<DbValue>{DbValue(date)});
                Advance(task, 1);
                // The dates may come in any order, so the span passed to AfterRowsDeleted is
                // gathered along the way.
                if (earliest.GetStatus() == DateTime::Status::Null || date < earliest)
                    earliest = date;
                if (latest.GetStatus() == DateTime::Status::Null || date > latest)
                    latest = date;
            }
            m_database->Connection()->ReleaseSavepoint(kSavepoint);
        });
        if (!deleted) {
            // The deletions are undone first, so the commit that follows has none of them to write
            // and merely ends the transaction.
            ok = false;
            m_database->Connection()->RollbackSavepoint(kSavepoint);
        }
        // Cleared before the commit, so a commit that fails is not tried a second time below.
        inTransaction = false;
        m_database->CommitTrans(kOwner);
    });
    if (!committed)
        ok = false;
    // Reached with the flag set only if something between the begin and the commit threw; the
    // transaction must still be ended, or it would stay open.
    if (inTransaction)
        foundation::Guarded([&] { m_database->CommitTrans(kOwner); });
    lock.Unlock();
    Advance(task, 1);
    if (!ok)
        task.Fail();
    // Runs after the write lock has been given back, and only when the rows are really gone.
    if (ok)
        AfterRowsDeleted(earliest, latest, task);
    return ok;
}

// Deletes with a single statement, so no savepoint is needed to keep the rows together. Both ends
// are included and both must be set, which rules out deleting an open-ended range by leaving a
// date empty.
bool CUDBSeriesSet::DeleteDateRange(const DateTime& start, const DateTime& end, TaskHandle owner, std::string* refusal)
{
    if (!isSetDate(start) || !isSetDate(end))
        return false;
    foundation::TaskScope task(owner ? App().AddSeriesTask(owner, kTaskDeletingBars, m_dataId, 6, {}) : 0);
    foundation::SeriesWriteLock lock(m_dataId);
    if (!lock.Granted()) {
        // Accounts for all six steps at once: lock, deletion, unlock and the three of
        // AfterRowsDeleted.
        Advance(task, 6);
        task.Fail();
        return false;
    }
    Advance(task, 1);
    std::string reason;
    const bool ok = foundation::GuardedWrite(reason, [&] {
        m_database->Execute("DELETE FROM " + m_tableName + " WHERE " + std::string(kDateOnOrAfter) + " AND " +
                                kDateOnOrBefore,
                            std::vector<DbValue>{DbValue(start), DbValue(end)});
    });
    // Written on success as well as on failure once the deletion was tried; the earlier returns
    // leave the caller's string alone.
    if (refusal)
        *refusal = reason;
    Advance(task, 1);
    lock.Unlock();
    Advance(task, 1);
    if (!ok)
        task.Fail();
    if (ok)
        AfterRowsDeleted(start, end, task);
    return ok;
}

// ---- bar-by-bar reading ----

bool CUDBSeriesSet::AllocateBuffers()
{
    // Both buffers are dropped first, so a failure cannot leave values from an earlier selection
    // behind.
    m_rowBuffers[0].reset();
    m_rowBuffers[1].reset();
    m_currentBuffer = m_valueBuffer = 0;
    m_rowDates[0] = m_rowDates[1] = DateTime(0.0);
    // With only the date selected there is nothing to buffer; the row dates are kept all the same,
    // and the call succeeds.
    if (m_selectedCount <= 0)
        return true;
    try {
        m_rowBuffers[0] = std::make_unique<CNumericVector>(m_selectedCount);
        m_rowBuffers[1] = std::make_unique<CNumericVector>(m_selectedCount);
    } catch (const std::bad_alloc&) {
        m_rowBuffers[0].reset();
        m_rowBuffers[1].reset();
        return false;
    }
    return m_rowBuffers[0]->Size() == m_selectedCount && m_rowBuffers[1]->Size() == m_selectedCount;
}

// A date of zero marks the buffer as holding no row, which AdvanceToDate reads as the end of the
// rows.
void CUDBSeriesSet::ClearRow(int buffer)
{
    assert(buffer == 0 || buffer == 1);
    m_rowDates[buffer] = DateTime(0.0);
    if (CNumericVector* values = m_rowBuffers[buffer].get())
        std::fill_n(values->Data(), values->Size(), kMissingValue);
}

// Opens the rows so that the first driving bar already finds a value. Unless the set is stepped on
// its own, the start is moved back to the last row that is complete at the asked start.
// drivingFlags is the period of the bars this set will follow, zero if there is none.
int CUDBSeriesSet::OpenRange(unsigned options, const DateTime& start, const DateTime& end, TaskHandle owner,
                             foundation::PeriodicityCode drivingFlags)
{
    if (!isSetDate(start))
        return kFailed;
    return foundation::GuardedOr<int>(kFailed, [&]() -> int {
        CloseRecordset();
        DropCache();
        if (!AllocateBuffers())
            return kFailed;

        const DateTime first = GetFirstDate();
        // True when no row exists yet at the start, in which case there is no earlier row to move
        // back to.
        m_beforeStart = first.GetStatus() == DateTime::Status::Null || start < first;
        DateTime s = start;
        DateTime e = end;
        if (!m_beforeStart && !m_stepping) {
            s = QueryDateLimit(true, kDateOnOrBefore, {DbValue(start)});
            // The first row is not later than the start, so a matching row exists and a null can
            // only mean that the query was not served.
            if (s.GetStatus() == DateTime::Status::Null)
                return kBusy;
            if (drivingFlags != 0 && drivingFlags != m_periodFlags) {
                // p is the end of the driving bar and q the end of this set's bar. With p = 10 and
                // q = 12 the set's bar is still running, and using it would show values from the
                // future.
                const DateTime p = NormalizeDate(start, drivingFlags);
                const DateTime q = NormalizeDate(s, m_periodFlags);
                if (p < q) {
                    // The set's bar holding s has not ended at the driving bar: read the one before.
                    if (s == first) {
                        // The unfinished bar is the first one, so there is no finished bar to fall
                        // back on.
                        m_beforeStart = true;
                    } else {
                        s = QueryDateLimit(true, kDateBefore, {DbValue(s)});
                        if (s.GetStatus() == DateTime::Status::Null)
                            return kBusy;
                    }
                } else if (p > q) {
                    // The driving bar is longer: start at the last row that ends within it.
                    s = QueryDateLimit(true, kDateOnOrBefore, {DbValue(p)});
                    if (!isEmptyDate(end)) {
                        const DateTime pEnd = NormalizeDate(end, drivingFlags);
                        e = QueryDateLimit(true, kDateOnOrBefore, {DbValue(pEnd)});
                        // A row dated within the driving bar may still end after it, and then the
                        // row before is the last complete one.
                        if (isSetDate(e) && NormalizeDate(e, m_periodFlags) > pEnd)
                            e = QueryDateLimit(true, kDateBefore, {DbValue(e)});
                    }
                }
            }
        }
        const DateTime last = GetLastDate();
        // Compared with the moved start: nothing to read when the series stops before it.
        m_pastEnd = last.GetStatus() == DateTime::Status::Null || s > last;

        m_sort = kDate;
        SetDateFilter(s, e);
        const int result = OpenLocked(options, owner);
        if (result != kOpened)
            return result;
        if (options & kCacheOption) {
            if (!CacheRows())
                return kFailed;
        }
        // Comes after caching, because it reads from wherever the rows now are: the matrix at row
        // 0, or the open record set.
        LoadCurrentRow();
        // Before the first row is due, values are taken from the other buffer, which holds no row
        // yet. AdvanceToDate points at the first row once its bar has ended.
        m_valueBuffer = m_beforeStart && !m_stepping ? 1 - m_currentBuffer : m_currentBuffer;
        return kOpened;
    });
}

// Opens and caches the rows newest first, going back from end. If start and flags are given, the
// window is cut off a number of days before the earlier of the two dates; otherwise it reaches
// back to the first row.
int CUDBSeriesSet::OpenDescendingWindow(const DateTime& end, const DateTime& start, foundation::PeriodicityCode flags)
{
    DropCache();
    CloseRecordset();
    if (!AllocateBuffers())
        return kFailed;
    if (!end.IsValid())
        return kFailed;
    const int opened = foundation::GuardedOr<int>(kFailed, [&]() -> int {
        ClearFilter();
        if (end.Value() != 0.0) {
            m_filter = kDateOnOrBefore;
            m_filterParams.emplace_back(end);
        }
        m_sort = std::string(kDate) + " DESC";
        if (end.Value() != 0.0 && isSetDate(start) && flags != 0) {
            const DateTime earlier = start < end ? start : end;
            // With end at day 1000, start at 900 and a daily period, the rows run from day 1000
            // down to day 534.
            const DateTime from = earlier - static_cast<double>(lookBackDays(flags));
            m_filter += m_filter.empty() ? std::string(kDateOnOrAfter) : std::string(" AND ") + kDateOnOrAfter;
            m_filterParams.emplace_back(from);
        }
        const int result = OpenLocked(kCacheOption, 0);
        if (result != kOpened) {
            m_sort = kDate;
            return result;
        }
        // Loads the newest row without moving the record set, so CacheRows can still use its
        // direct read.
        LoadCurrentRow();
        m_beforeStart = CDaoRecordset::IsEOF() != 0;
        // m_sort must still say descending here, because the direct read builds its statement from
        // it again.
        const bool cached = CacheRows();
        m_sort = kDate;
        // An empty window succeeds without being cached, and the flag must then stay false.
        m_cacheDescending = m_cached;
        m_valueBuffer = m_beforeStart ? 1 - m_currentBuffer : m_currentBuffer;
        return cached ? kOpened : kFailed;
    });
    // Repeated for the case where the block was left by an exception, so the descending order
    // never outlives this call.
    m_sort = kDate;
    return opened;
}

// Copies the row at the cursor into the current buffer and leaves the other buffer alone. Where
// there is no row, or reading fails, the buffer is cleared so that no older row can pass for this
// one.
void CUDBSeriesSet::LoadCurrentRow()
{
    const int b = m_currentBuffer;
    CNumericVector* values = m_rowBuffers[b].get();
    const bool loaded = foundation::GuardedOr(false, [&] {
        if (m_cached) {
            const int row = m_cache.GetCursor();
            if (row >= 0 && row < m_cache.GetRows()) {
                const double* cells = m_cache.Row(row);
                m_rowDates[b] = DateTime(cells[0]);
                if (values) {
                    const int columns = m_cache.GetColumns();
                    // Cell 0 is the date, so value i lies in cell i + 1; columns the matrix lacks
                    // read as missing.
                    for (int i = 0; i < m_selectedCount; ++i)
                        (*values)[i] = i + 1 < columns ? cells[i + 1] : kMissingValue;
                }
                return true;
            }
        } else if (CDaoRecordset::IsOpen() && !CDaoRecordset::IsEOF() && !CDaoRecordset::IsBOF()) {
            // Straight from the statement: the row buffers take numbers only.
            double day = 0.0;
            GetFieldNumbers(0, 1, &day, kMissingValue);
            // The number read gives nothing for a date stored as text, so the field is read once
            // more as a value. A null becomes date zero.
            if (foundation::IsMissing(day)) {
                const DbValue& date = GetFieldValueRef(0); // null, or a date written as text
                day = date.HasValue() ? date.AsDouble() : 0.0;
            }
            if (values)
                GetFieldNumbers(1, m_selectedCount, values->Data(), kMissingValue);
            m_rowDates[b] = DateTime(day);
            return true;
        }
        return false;
    });
    if (!loaded)
        ClearRow(b);
}

// Moves, swaps the buffers, then loads: with row 5 in buffer 0, row 6 goes into buffer 1 and row 5
// stays readable. The swap happens at the end of the rows too, where the new current buffer is
// cleared.
void CUDBSeriesSet::MoveNextRow()
{
    foundation::Guarded([&] {
        if (m_cached) {
            if (m_cache.GetCursor() < m_cache.GetRows())
                m_cache.SetCursor(m_cache.GetCursor() + 1);
        } else if (CDaoRecordset::IsOpen() && !CDaoRecordset::IsEOF()) {
            CDaoRecordset::MoveNext();
            m_atFirstRow = false;
        }
    });
    m_currentBuffer = 1 - m_currentBuffer;
    LoadCurrentRow();
}

void CUDBSeriesSet::MoveFirstRow()
{
    foundation::Guarded([&] {
        if (m_cached)
            m_cache.SetCursor(0);
        else if (CDaoRecordset::IsOpen()) {
            CDaoRecordset::MoveFirst();
            m_atFirstRow = true;
        }
    });
    // Going back to the start also ends any wait for the lag.
    m_lagCountdown = 0;
    m_currentBuffer = 1 - m_currentBuffer;
    LoadCurrentRow();
}

// Swaps like a forward move, so after stepping back the other buffer holds the later row, not the
// earlier one.
void CUDBSeriesSet::MovePrevRow()
{
    foundation::Guarded([&] {
        if (m_cached) {
            if (m_cache.GetCursor() >= 0)
                m_cache.SetCursor(m_cache.GetCursor() - 1);
        } else if (CDaoRecordset::IsOpen() && !CDaoRecordset::IsBOF()) {
            CDaoRecordset::MovePrev();
            m_atFirstRow = false;
        }
    });
    m_lagCountdown = 0;
    m_currentBuffer = 1 - m_currentBuffer;
    LoadCurrentRow();
}

// False means only that this set is not stepped by bars. The result stays true past the last row,
// so loops must test IsEOF themselves.
bool CUDBSeriesSet::StepBar()
{
    if (!m_stepping && m_lag == 0)
        return false;
    // A countdown of 2 lets two calls pass without moving, and the third loads the next row.
    if (m_lagCountdown > 0) {
        --m_lagCountdown;
        return true;
    }
    MoveNextRow();
    // A stepped set shows the row it has just loaded, unlike AdvanceToDate, which shows the one
    // before.
    m_valueBuffer = m_currentBuffer;
    return true;
}

bool CUDBSeriesSet::StepBackBar()
{
    if (!m_stepping && m_lag == 0)
        return false;
    MovePrevRow();
    m_valueBuffer = m_currentBuffer;
    return true;
}

// Returns to the first row of the opened range, not to where an earlier step began.
bool CUDBSeriesSet::RewindSteps()
{
    if (!m_stepping && m_lag == 0)
        return false;
    MoveFirstRow();
    m_valueBuffer = m_currentBuffer;
    return true;
}

// The reference points into a slot per buffer and changes when that buffer's row does, so it must
// not be kept across a move.
const DateTime& CUDBSeriesSet::BufferBarEnd(int buffer)
{
    // A row's bar end is asked for again and again while secondary inputs follow the driving
    // bars; it is worked out once per row.
    const DateTime& date = m_rowDates[buffer];
    // Comparing the stored date with the row's date makes a newly loaded row refresh the result
    // without any reset.
    if (!m_barEndKnown[buffer] || !(m_barEndOf[buffer] == date)) {
        m_barEnd[buffer] = NormalizeDate(date, m_periodFlags);
        m_barEndOf[buffer] = date;
        m_barEndKnown[buffer] = true;
    }
    return m_barEnd[buffer];
}

// Moves on until the loaded row's bar ends after the target, then shows the row before it, the
// last one complete by then. With bar ends 5, 10 and 15 and a target of 12, row 15 is loaded and
// row 10 is shown. It only moves forward, so targets must not go back.
void CUDBSeriesSet::AdvanceToDate(const DateTime& target, const CExchangeInfo* drivingExchange)
{
    DateTime when = target;
    // Only times within a day differ between exchanges, so longer periods and sets on the same
    // exchange skip the conversion.
    if (foundation::Period(m_periodFlags).IsIntraday() && drivingExchange &&
        drivingExchange->m_exchangeId != m_exchange.m_exchangeId)
        when = m_exchange.ConvertFromExchangeTime(when, drivingExchange);
    // Judged by the row shown before this call, ahead of any move.
    m_beforeStart = BufferBarEnd(m_valueBuffer) > when;
    if (!m_cached && !CDaoRecordset::IsOpen())
        return;

    // The end of the loaded row's bar; none (the largest date) once the rows are exhausted.
    bool exhausted = false;
    // Also sets exhausted, which the loop reads right after each call; the order of the loop's
    // conditions depends on it.
    const auto loadedBarEnd = [&]() -> const DateTime& {
        const double day = m_rowDates[m_currentBuffer].Value();
        exhausted = day == 0.0 || day == kLargest;
        return BufferBarEnd(m_currentBuffer);
    };
    // Once the rows are exhausted no further move is made, on this call or later ones. Another
    // move would swap the buffers and overwrite the last real row.
    for (const DateTime* p = &loadedBarEnd(); !exhausted && *p <= when; p = &loadedBarEnd())
        MoveNextRow();
    m_valueBuffer = 1 - m_currentBuffer;

    if (exhausted) {
        // The series has ended when its nominal next bar would have ended by the target.
        CExchangeInfo nominal;
        nominal.Reset();
        // Running out of rows is not yet the end: the last value holds until the following bar
        // would have been complete. If that bar would end at day 20, a target of 18 leaves
        // m_pastEnd alone and 20 sets it.
        const DateTime next = nominal.GetNextPeriodDate(m_rowDates[m_valueBuffer], m_periodFlags);
        if (!next.IsValid() || !(next.Value() > 0.0) || NormalizeDate(next, m_periodFlags) <= when)
            m_pastEnd = true;
    }
}

void CUDBSeriesSet::AdvanceToPeriodDate(const DateTime& date, foundation::PeriodicityCode flags,
                                        const CExchangeInfo* drivingExchange)
{
    // The target becomes the end of the driving bar, so a row that ends within that bar already
    // counts as complete.
    AdvanceToDate(NormalizeDate(date, flags), drivingExchange);
}

int CUDBSeriesSet::DescendingLookBackDays(std::int32_t periodFlags)
{
    return lookBackDays(static_cast<foundation::PeriodicityCode>(periodFlags));
}

// Steps forward from the current row until a later value settles the question; running out of rows
// undecided counts as not reversed. The position is not kept: the set ends on its first row.
bool CUDBSeriesSet::IsSignalReversedLater(int valueIndex, double signal)
{
    if (!IsDecisiveSignal(signal) || !m_stepping)
        return false;
    SignalSequel sequel = SignalSequel::Undecided;
    // The step comes before the end test, so the current row is never judged against itself.
    while (sequel == SignalSequel::Undecided && StepBar() && !IsEOF()) {
        const double v = GetValueAt(valueIndex, false);
        if (!foundation::IsMissing(v))
            sequel = ClassifySignalSequel(signal, v);
    }
    RewindSteps();
    return sequel == SignalSequel::Reversed;
}

// Looks past the current row for the next value of at least 0.5 in size and returns its direction
// as 1 or -1, or 0 if none comes. Like IsSignalReversedLater, it leaves the set on its first row.
double CUDBSeriesSet::PeekNextEntryDirection(int valueIndex)
{
    if (!m_stepping)
        return 0.0;
    double direction = 0.0;
    bool weakLong = false, weakShort = false;
    while (StepBar()) {
        // StepBar keeps returning true after the last row, so this test is what ends the loop.
        if (IsEOF())
            break;
        const double v = GetValueAt(valueIndex, false);
        if (foundation::IsMissing(v))
            continue;
        if (v >= 0.5) {
            // A weaker value on the same side seen earlier cancels the result: 0.3 then 0.7 gives
            // 0, while -0.3 then 0.7 gives 1.
            direction = weakLong ? 0.0 : 1.0;
            break;
        }
        if (v <= -0.5) {
            direction = weakShort ? 0.0 : -1.0;
            break;
        }
        // Values between -0.2 and 0.2 leave no trace; from there up to 0.5 in size they are only
        // remembered, and the search goes on.
        if (v >= 0.2)
            weakLong = true;
        else if (v <= -0.2)
            weakShort = true;
    }
    RewindSteps();
    return direction;
}

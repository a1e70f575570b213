#include "database/portfolio/tables/UDBSeriesColumns.h"

#include "database/portfolio/SeriesColumnCache.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteChangeJournal.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;
using foundation::kMissingValue;
using foundation::TaskHandle;
namespace daosql = foundation::daosql;

namespace {

// How many rows are read between two looks at the owner's stop request.
constexpr std::size_t kRowsPerStopCheck = 4096;
constexpr int kLockBusy = 1;
constexpr int kLockSeriesDeleted = 2;
constexpr const char* kSchemaVersionSql = "PRAGMA schema_version";

bool isOpenSide(const DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// The series record set's reading of a selected name: "." -> "~", enclosing brackets dropped.
std::string columnName(const std::string& name)
{
    std::string n = name;
    foundation::DotToTilde(n);
    if (n.size() >= 3 && n.front() == '[' && n.back() == ']')
        n = n.substr(1, n.size() - 2);
    return n;
}

// The series' read lock for the length of one read, announced to the owner task.
class ReadLock {
public:
    ReadLock(long dataId, TaskHandle owner) : m_dataId(dataId), m_owner(owner)
    {
        m_answer = App().LockSeriesForRead(dataId);
        if (m_answer == 0 && owner != 0)
            App().AddTaskOpenSeries(owner, dataId);
    }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    ~ReadLock()
    {
        if (m_answer != 0)
            return;
        if (m_owner != 0)
            App().RemoveTaskOpenSeries(m_owner, m_dataId);
        App().UnlockSeriesForRead(m_dataId);
    }
    int Answer() const { return m_answer; }

private:
    long m_dataId;
    TaskHandle m_owner;
    int m_answer = kLockBusy;
};

// Numbers are numbers; a null or a text is no value (the series record set's rule).
double cellValue(sqlite3_stmt* statement, int column)
{
    sqlite3_value* cell = sqlite3_column_value(statement, column);
    const int type = sqlite3_value_type(cell);
    return type == SQLITE_FLOAT || type == SQLITE_INTEGER ? sqlite3_value_double(cell) : kMissingValue;
}

std::string folded(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

using Column = std::shared_ptr<const std::vector<double>>;

Column emptyColumn()
{
    static const Column empty = std::make_shared<const std::vector<double>>();
    return empty;
}

void clear(SharedSeriesColumns& columns, std::size_t width)
{
    columns.first = columns.rows = 0;
    columns.cached = false;
    columns.dates = emptyColumn();
    columns.values.assign(width, emptyColumn());
}

// The rows of a select of [Date] and width columns, checking the owner's stop request as it goes;
// numericDates tells whether every date read was a number.
SeriesReadResult stepRows(platform::SqliteStatement& select, int width, TaskHandle owner, std::vector<double>& dates,
                          std::vector<std::vector<double>>& values, bool& numericDates)
{
    auto& app = App();
    sqlite3_stmt* handle = select.Handle();
    dates.clear();
    values.assign(static_cast<std::size_t>(width), {});
    numericDates = true;
    while (select.Step()) {
        if (owner != 0 && dates.size() % kRowsPerStopCheck == 0 && app.ShouldTaskStop(owner, true)) {
            select.Reset();
            return SeriesReadResult::kStopped;
        }
        const int dateType = sqlite3_column_type(handle, 0);
        numericDates = numericDates && (dateType == SQLITE_FLOAT || dateType == SQLITE_INTEGER);
        dates.push_back(cellValue(handle, 0));
        for (int c = 0; c < width; ++c)
            values[static_cast<std::size_t>(c)].push_back(cellValue(handle, c + 1));
    }
    select.Reset();
    return SeriesReadResult::kRead;
}

// Puts rows read in table order into date order; rows of equal dates keep their table order, as
// they come through the date index.
void inDateOrder(std::vector<double>& dates, std::vector<std::vector<double>>& values)
{
    std::vector<std::size_t> order(dates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dates[a] < dates[b]; });
    auto permute = [&](std::vector<double>& column) {
        std::vector<double> sorted(column.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            sorted[i] = column[order[i]];
        column.swap(sorted);
    };
    permute(dates);
    for (auto& column : values)
        permute(column);
}

// Whether the connection's next statement sees the latest committed state: no transaction of its
// own and no statement of its own still holding an older snapshot open.
bool readsLatest(sqlite3* db)
{
    if (sqlite3_get_autocommit(db) == 0)
        return false;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement))
            return false;
    return true;
}

// One read of a series: the select list and the range.
struct ReadPlan {
    long dataId = 0;
    std::string table;
    std::string selectList;           // "[Date], [A], [B]"
    std::vector<std::string> columns; // "[A]", "[B]"
    std::vector<std::string> keys;    // the column names folded, as the cache holds them
    int width = 0;
    DateTime start, end;
    TaskHandle owner = 0;

    bool Bounded() const { return !isOpenSide(start) || !isOpenSide(end); }
};

// The range read from the table itself.
SeriesReadResult readFromTable(CUDBDatabase& database, const ReadPlan& plan, SharedSeriesColumns& columns)
{
    std::string sql = "SELECT " + plan.selectList + " FROM " + kdb::Bracketed(plan.table);
    std::vector<DbValue> params;
    std::string where;
    if (!isOpenSide(plan.start)) {
        where = "[Date] >= ?";
        params.emplace_back(plan.start);
    }
    if (!isOpenSide(plan.end)) {
        where += where.empty() ? "[Date] <= ?" : " AND [Date] <= ?";
        params.emplace_back(plan.end);
    }
    if (!where.empty())
        sql += " WHERE " + where;
    sql += " ORDER BY [Date]";
    const daosql::Statement statement = daosql::Translate(sql, params.empty() ? nullptr : &params);
    auto select = database.Connection()->Acquire(statement.sql.text);
    foundation::dao::BindAll(*select, 1, statement.sql.params);
    std::vector<double> dates;
    std::vector<std::vector<double>> values;
    bool numericDates = true;
    const SeriesReadResult result = stepRows(*select, plan.width, plan.owner, dates, values, numericDates);
    if (result != SeriesReadResult::kRead)
        return result;
    columns.rows = dates.size();
    columns.dates = std::make_shared<const std::vector<double>>(std::move(dates));
    for (std::size_t c = 0; c < values.size(); ++c)
        columns.values[c] = std::make_shared<const std::vector<double>>(std::move(values[c]));
    return SeriesReadResult::kRead;
}

// The range from the series cache, filled from the whole table when it lacks the bars; nothing
// when the cache cannot answer for the table (no watch of the file, a writer's transaction open,
// or dates the range cannot be cut from).
std::optional<SeriesReadResult> readThroughCache(CUDBDatabase& database, const ReadPlan& plan,
                                                 SharedSeriesColumns& columns)
{
    platform::SqliteConnection& connection = *database.Connection();
    sqlite3* db = connection.Handle();
    // What this connection wrote earlier is visible by now, even a commit that changed no page.
    platform::SqliteChangeJournal::Settle(db);
    const platform::TableChanges before = platform::SqliteChangeJournal::Look(db, plan.table);
    if (before.epoch == 0 || before.pendingWriters > 0)
        return std::nullopt;
    const char* fileName = sqlite3_db_filename(db, "main");
    const std::string file = fileName ? fileName : "";
    const database::SeriesBarsStamp stamp{before.epoch, before.generation, connection.QueryInt64(kSchemaVersionSql),
                                          before.otherWriters};
    // A read transaction the connection holds open may show the file as it was before the counts
    // just looked at: bars read through it are served but not kept.
    const bool currentSnapshot = sqlite3_txn_state(db, "main") != SQLITE_TXN_READ;
    auto& cache = database::SeriesColumnCache::Instance();
    database::CachedSeriesBars bars;
    bool held = cache.Find(file, plan.dataId, stamp, plan.keys, bars);
    bool kept = held;
    if (held && !bars.dates->empty()) {
        // A table emptied by a bare DELETE is no row change to the journal.
        auto probe =
            connection.Acquire(daosql::Translate("SELECT 1 FROM " + kdb::Bracketed(plan.table)).sql.text + " LIMIT 1");
        const bool hasRows = probe->Step();
        probe->Reset();
        if (!hasRows) {
            cache.Drop(file, plan.dataId);
            held = false;
        }
    }
    if (!held) {
        // Only the columns the cache lacks under this stamp: another signal of the same series
        // asks for the same prices.
        const std::vector<std::size_t> lacking = cache.Lacking(file, plan.dataId, stamp, plan.keys);
        std::string select = "SELECT [Date]";
        std::vector<std::string> keys;
        for (const std::size_t i : lacking) {
            select += ", " + plan.columns[i];
            keys.push_back(plan.keys[i]);
        }
        select += " FROM " + kdb::Bracketed(plan.table);
        const int width = static_cast<int>(lacking.size());
        // The whole table in its own order (a plain scan, several times faster than stepping the
        // date index), put in date order here when it is not already; dates that are not all
        // numbers are read in the index's order, which this sort could not reproduce.
        std::vector<double> dates;
        std::vector<std::vector<double>> values;
        bool numericDates = true;
        {
            auto scan = connection.Acquire(daosql::Translate(select).sql.text + " ORDER BY _rowid_");
            const SeriesReadResult result = stepRows(*scan, width, plan.owner, dates, values, numericDates);
            if (result != SeriesReadResult::kRead)
                return result;
        }
        if (!numericDates) {
            auto ordered = connection.Acquire(daosql::Translate(select + " ORDER BY [Date]").sql.text);
            const SeriesReadResult result = stepRows(*ordered, width, plan.owner, dates, values, numericDates);
            if (result != SeriesReadResult::kRead)
                return result;
        } else if (!std::is_sorted(dates.begin(), dates.end())) {
            inDateOrder(dates, values);
        }
        database::CachedSeriesBars read;
        read.dates = std::make_shared<const std::vector<double>>(std::move(dates));
        read.numericDates = numericDates;
        for (auto& column : values)
            read.columns.push_back(std::make_shared<const std::vector<double>>(std::move(column)));
        // Kept only when no write to the table began or became visible while it was read.
        const platform::TableChanges after = platform::SqliteChangeJournal::Look(db, plan.table);
        if (currentSnapshot && after.epoch == before.epoch && after.generation == before.generation &&
            after.pendingWriters == 0 && after.otherWriters == before.otherWriters &&
            connection.QueryInt64(kSchemaVersionSql) == stamp.schemaVersion) {
            cache.Store(file, plan.dataId, stamp, keys, read);
            kept = true;
        }
        if (lacking.size() == plan.keys.size())
            bars = std::move(read);
        else if (!kept || !cache.Find(file, plan.dataId, stamp, plan.keys, bars))
            return std::nullopt; // the rest is no longer held: read the range from the table
    }
    if (plan.Bounded() && !bars.numericDates)
        return std::nullopt;

    // Nulls sort first and texts last: with every date a number, the range is one run of rows.
    const std::vector<double>& dates = *bars.dates;
    auto first = dates.begin();
    auto last = dates.end();
    if (!isOpenSide(plan.start))
        first = std::lower_bound(dates.begin(), dates.end(), plan.start.Value());
    if (!isOpenSide(plan.end))
        last = std::upper_bound(dates.begin(), dates.end(), plan.end.Value());
    const std::size_t rows = last > first ? static_cast<std::size_t>(last - first) : 0;
    // The table read checks the owner's stop request at its first row.
    if (rows > 0 && plan.owner != 0 && App().ShouldTaskStop(plan.owner, true))
        return SeriesReadResult::kStopped;
    columns.first = static_cast<std::size_t>(first - dates.begin());
    columns.rows = rows;
    columns.dates = bars.dates;
    columns.values = bars.columns;
    columns.cached = kept;
    return SeriesReadResult::kRead;
}

} // namespace

SeriesReadResult ReadSeriesColumns(CUDBDatabase& database, long dataId, const std::vector<std::string>& names,
                                   const DateTime& start, const DateTime& end, TaskHandle owner,
                                   SharedSeriesColumns& columns)
{
    clear(columns, names.size());
    if (dataId <= 0 || !database.IsOpen())
        return SeriesReadResult::kFailed;

    ReadPlan plan;
    plan.dataId = dataId;
    plan.table = CUDBSeriesTable::TableNameFor(dataId, 0);
    plan.selectList = "[Date]";
    for (const std::string& name : names) {
        // No column can bear a name the SQL translation refuses.
        const std::string column = columnName(name);
        if (!daosql::IsValidName(column))
            return SeriesReadResult::kUnavailable;
        plan.selectList += ", " + kdb::Bracketed(column);
        plan.columns.push_back(kdb::Bracketed(column));
        plan.keys.push_back(folded(column));
    }
    plan.width = static_cast<int>(names.size());
    plan.start = start;
    plan.end = end;
    plan.owner = owner;

    const ReadLock lock(dataId, owner);
    if (lock.Answer() != 0)
        return lock.Answer() == kLockBusy           ? SeriesReadResult::kBusy
               : lock.Answer() == kLockSeriesDeleted ? SeriesReadResult::kUnavailable
                                                     : SeriesReadResult::kFailed;
    auto& app = App();
    SeriesReadResult result = SeriesReadResult::kRead;
    try {
        result = foundation::dao::WithRetries(foundation::dao::RetrySet::A, nullptr, [&] {
            return foundation::dao::Guarded("SSColumns", [&] {
                clear(columns, names.size());
                if (readsLatest(database.Connection()->Handle()))
                    if (const auto cached = readThroughCache(database, plan, columns))
                        return *cached;
                clear(columns, names.size());
                return readFromTable(database, plan, columns);
            });
        });
    } catch (const CDaoException& e) {
        const long number = e.GetErrorCode();
        if (number == 0 || number == foundation::jet::kTooFewParameters ||
            number == foundation::jet::kNoDestinationField) {
            result = SeriesReadResult::kUnavailable;
        } else {
            app.ReportDaoException(&e);
            result = SeriesReadResult::kFailed;
        }
    } catch (const std::exception& e) {
        app.ReportException(&e);
        result = SeriesReadResult::kFailed;
    }
    if (result != SeriesReadResult::kRead)
        clear(columns, names.size());
    return result;
}

SeriesReadResult ReadSeriesColumns(CUDBDatabase& database, long dataId, const std::vector<std::string>& names,
                                   const DateTime& start, const DateTime& end, TaskHandle owner, SeriesColumns& columns)
{
    SharedSeriesColumns shared;
    const SeriesReadResult result = ReadSeriesColumns(database, dataId, names, start, end, owner, shared);
    const std::size_t rows = shared.Rows();
    columns.dates.assign(shared.Dates(), shared.Dates() + rows);
    columns.values.resize(names.size());
    for (std::size_t c = 0; c < names.size(); ++c)
        columns.values[c].assign(shared.Values(c), shared.Values(c) + rows);
    return result;
}

#include "database/portfolio/series/UDBSeriesColumns.h"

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
#include <cstring>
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

// The rows of a select of [Date] and width columns (and, with rowids, the rowid after them),
// checking the owner's stop request as it goes; numericDates tells whether every date read was a
// number.
SeriesReadResult stepRows(platform::SqliteStatement& select, int width, TaskHandle owner, std::vector<double>& dates,
                          std::vector<std::vector<double>>& values, bool& numericDates,
                          std::vector<std::int64_t>* rowids = nullptr)
{
    auto& app = App();
    sqlite3_stmt* handle = select.Handle();
    dates.clear();
    values.assign(static_cast<std::size_t>(width), {});
    if (rowids)
        rowids->clear();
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
        if (rowids)
            rowids->push_back(sqlite3_column_int64(handle, width + 1));
    }
    select.Reset();
    return SeriesReadResult::kRead;
}

// Puts rows read in table order into date order; rows of equal dates keep their table order, as
// they come through the date index.
void inDateOrder(std::vector<double>& dates, std::vector<std::vector<double>>& values,
                 std::vector<std::int64_t>& rowids)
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
    std::vector<std::int64_t> sorted(rowids.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = rowids[order[i]];
    rowids.swap(sorted);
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

// Above this share of a series' rows written, reading the table again costs less than patching.
constexpr std::size_t kPatchRowsDivisor = 8;

// One step of building patched bars from held ones: a run of held rows, or one row read again.
struct PatchStep {
    std::size_t from = 0;
    std::size_t to = 0; // from == to: the read row of index from
    bool read = false;
};

template <typename T>
std::shared_ptr<const std::vector<T>> applyPatch(const std::vector<T>& held, const std::vector<PatchStep>& steps,
                                                 const std::vector<T>& read, std::size_t size)
{
    auto out = std::make_shared<std::vector<T>>();
    out->reserve(size);
    for (const PatchStep& step : steps) {
        if (step.read)
            out->push_back(read[step.from]);
        else
            out->insert(out->end(), held.begin() + static_cast<std::ptrdiff_t>(step.from),
                        held.begin() + static_cast<std::ptrdiff_t>(step.to));
    }
    return out;
}

// The bars held under an earlier generation of the table, patched with the rows the journal names
// as written since (each read again by its rowid: changed, inserted or gone) and stored under
// stamp, so that a write of a few bars does not make the next reader read every bar again. False
// when they cannot be: nothing held so, the journal no longer knows every row written, too many
// rows, a date that is not a number, or rows gone unseen (a bare DELETE); the caller then reads
// the table.
bool patchEarlierBars(platform::SqliteConnection& connection, const ReadPlan& plan, const std::string& file,
                      const platform::TableChanges& now, const database::SeriesBarsStamp& stamp)
{
    auto& cache = database::SeriesColumnCache::Instance();
    std::vector<std::string> names;
    database::CachedSeriesBars held;
    std::uint64_t generation = 0;
    if (!cache.FindEarlier(file, plan.dataId, stamp, names, held, generation) || !held.numericDates)
        return false;
    sqlite3* db = connection.Handle();
    std::vector<std::int64_t> written;
    if (!platform::SqliteChangeJournal::RowsWrittenSince(db, plan.table, generation, now, written))
        return false;
    const std::vector<double>& heldDates = *held.dates;
    const std::vector<std::int64_t>& heldRowids = *held.rowids;
    const std::size_t count = heldDates.size();
    if (written.size() > count / kPatchRowsDivisor + 1)
        return false;

    // The written rows as the table has them now, by rowid; a rowid not found was deleted.
    const int width = static_cast<int>(names.size());
    std::string select = "SELECT " + daosql::QuoteName("Date");
    for (const std::string& name : names)
        select += ", " + daosql::QuoteName(name);
    select += ", _rowid_ FROM " + daosql::QuoteName(plan.table) + " WHERE _rowid_ = ?";
    std::vector<double> readDates;
    std::vector<std::int64_t> readRowids;
    std::vector<std::vector<double>> readValues(names.size());
    {
        auto byRowid = connection.Acquire(select);
        sqlite3_stmt* handle = byRowid->Handle();
        for (const std::int64_t rowid : written) {
            sqlite3_bind_int64(handle, 1, rowid);
            if (byRowid->Step()) {
                const int dateType = sqlite3_column_type(handle, 0);
                if (dateType != SQLITE_FLOAT && dateType != SQLITE_INTEGER) {
                    byRowid->Reset();
                    return false;
                }
                readDates.push_back(cellValue(handle, 0));
                for (int c = 0; c < width; ++c)
                    readValues[static_cast<std::size_t>(c)].push_back(cellValue(handle, c + 1));
                readRowids.push_back(rowid);
            }
            byRowid->Reset();
        }
    }

    // Held rows that were written go; the rows read go where (date, rowid) puts them, the order
    // of a full read.
    std::vector<std::size_t> gone;
    if (!written.empty())
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t rowid = heldRowids[i];
            if (rowid >= written.front() && rowid <= written.back() &&
                std::binary_search(written.begin(), written.end(), rowid))
                gone.push_back(i);
        }
    // Rows rewritten in place (the same rowids and dates, only values changed: the common write)
    // leave the dates, the rowids and every column whose values stayed shared with the held bars.
    std::vector<std::pair<std::size_t, std::size_t>> replaced; // held position, read row
    bool inPlace = readRowids.size() == gone.size();
    for (std::size_t g = 0; inPlace && g < gone.size(); ++g) {
        const std::size_t position = gone[g];
        const auto found = std::lower_bound(readRowids.begin(), readRowids.end(), heldRowids[position]);
        inPlace = found != readRowids.end() && *found == heldRowids[position];
        if (inPlace) {
            const auto k = static_cast<std::size_t>(found - readRowids.begin());
            inPlace = std::memcmp(&readDates[k], &heldDates[position], sizeof(double)) == 0;
            replaced.emplace_back(position, k);
        }
    }
    database::CachedSeriesBars patched;
    patched.numericDates = true;
    std::size_t size = count;
    if (inPlace) {
        patched.dates = held.dates;
        patched.rowids = held.rowids;
        for (std::size_t c = 0; c < names.size(); ++c) {
            const std::vector<double>& column = *held.columns[c];
            const std::vector<double>& fresh = readValues[c];
            const bool same = std::all_of(replaced.begin(), replaced.end(), [&](const auto& r) {
                return std::memcmp(&column[r.first], &fresh[r.second], sizeof(double)) == 0;
            });
            if (same) {
                patched.columns.push_back(held.columns[c]);
                continue;
            }
            auto copy = std::make_shared<std::vector<double>>(column);
            for (const auto& [position, k] : replaced)
                (*copy)[position] = fresh[k];
            patched.columns.push_back(std::move(copy));
        }
    } else {
        std::vector<std::size_t> order(readDates.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto before = [&](double date, std::int64_t rowid, double otherDate, std::int64_t otherRowid) {
            return date < otherDate || (date == otherDate && rowid < otherRowid);
        };
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return before(readDates[a], readRowids[a], readDates[b], readRowids[b]);
        });
        std::vector<std::size_t> places; // per read row in order: the held row it goes before
        for (const std::size_t k : order) {
            std::size_t low = 0, high = count;
            while (low < high) {
                const std::size_t mid = low + (high - low) / 2;
                if (before(heldDates[mid], heldRowids[mid], readDates[k], readRowids[k]))
                    low = mid + 1;
                else
                    high = mid;
            }
            places.push_back(low);
        }
        std::vector<PatchStep> steps;
        std::size_t at = 0, nextGone = 0, nextRead = 0;
        while (at < count || nextRead < order.size()) {
            std::size_t stop = count;
            if (nextGone < gone.size())
                stop = std::min(stop, gone[nextGone]);
            if (nextRead < places.size())
                stop = std::min(stop, places[nextRead]);
            if (stop > at)
                steps.push_back({at, stop, false});
            at = stop;
            if (nextRead < places.size() && places[nextRead] == at) {
                steps.push_back({order[nextRead], order[nextRead], true});
                ++nextRead;
            } else if (nextGone < gone.size() && gone[nextGone] == at) {
                ++at;
                ++nextGone;
            }
        }

        size = count - gone.size() + readDates.size();
        patched.dates = applyPatch(heldDates, steps, readDates, size);
        patched.rowids = applyPatch(heldRowids, steps, readRowids, size);
        for (std::size_t c = 0; c < names.size(); ++c)
            patched.columns.push_back(applyPatch(*held.columns[c], steps, readValues[c], size));
    }

    // Rows gone without a row change (a whole table emptied by a bare DELETE and filled again)
    // would be left behind: the count tells.
    auto counter = connection.Acquire("SELECT COUNT(*) FROM " + daosql::QuoteName(plan.table));
    const bool counted =
        counter->Step() && static_cast<std::size_t>(sqlite3_column_int64(counter->Handle(), 0)) == size;
    counter->Reset();
    if (!counted)
        return false;

    // Kept only when no write to the table began or became visible meanwhile.
    const platform::TableChanges after = platform::SqliteChangeJournal::Look(db, plan.table);
    if (after.epoch != now.epoch || after.generation != now.generation || after.pendingWriters != 0 ||
        after.otherWriters != now.otherWriters || connection.QueryInt64(kSchemaVersionSql) != stamp.schemaVersion)
        return false;
    cache.Store(file, plan.dataId, stamp, names, patched);
    return true;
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
    if (currentSnapshot)
        patchEarlierBars(connection, plan, file, before, stamp);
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
        // The rowid after the columns: raw SQL (the translation knows no rowid), its names quoted.
        std::string select = "SELECT " + daosql::QuoteName("Date");
        std::vector<std::string> keys;
        for (const std::size_t i : lacking) {
            select += ", " + daosql::QuoteName(plan.keys[i]);
            keys.push_back(plan.keys[i]);
        }
        select += ", _rowid_ FROM " + daosql::QuoteName(plan.table);
        const int width = static_cast<int>(lacking.size());
        // The whole table in its own order (a plain scan, several times faster than stepping the
        // date index), put in date order here when it is not already; dates that are not all
        // numbers are read in the index's order, which this sort could not reproduce.
        std::vector<double> dates;
        std::vector<std::vector<double>> values;
        std::vector<std::int64_t> rowids;
        bool numericDates = true;
        {
            auto scan = connection.Acquire(select + " ORDER BY _rowid_");
            const SeriesReadResult result = stepRows(*scan, width, plan.owner, dates, values, numericDates, &rowids);
            if (result != SeriesReadResult::kRead)
                return result;
        }
        if (!numericDates) {
            auto ordered = connection.Acquire(select + " ORDER BY " + daosql::QuoteName("Date"));
            const SeriesReadResult result = stepRows(*ordered, width, plan.owner, dates, values, numericDates, &rowids);
            if (result != SeriesReadResult::kRead)
                return result;
        } else if (!std::is_sorted(dates.begin(), dates.end())) {
            inDateOrder(dates, values, rowids);
        }
        database::CachedSeriesBars read;
        read.dates = std::make_shared<const std::vector<double>>(std::move(dates));
        read.rowids = std::make_shared<const std::vector<std::int64_t>>(std::move(rowids));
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
        return lock.Answer() == kLockBusy            ? SeriesReadResult::kBusy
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

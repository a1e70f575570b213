#include "database/portfolio/tables/UDBSeriesColumns.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>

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

} // namespace

SeriesReadResult ReadSeriesColumns(CUDBDatabase& database, long dataId, const std::vector<std::string>& names,
                                   const DateTime& start, const DateTime& end, TaskHandle owner,
                                   SeriesColumns& columns)
{
    columns.dates.clear();
    columns.values.assign(names.size(), {});
    if (dataId <= 0 || !database.IsOpen())
        return SeriesReadResult::kFailed;

    std::string sql = "SELECT [Date]";
    for (const std::string& name : names) {
        // No column can bear a name the SQL translation refuses.
        const std::string column = columnName(name);
        if (!daosql::IsValidName(column))
            return SeriesReadResult::kUnavailable;
        sql += ", " + kdb::Bracketed(column);
    }
    sql += " FROM " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(dataId, 0));
    std::vector<DbValue> params;
    std::string where;
    if (!isOpenSide(start)) {
        where = "[Date] >= ?";
        params.emplace_back(start);
    }
    if (!isOpenSide(end)) {
        where += where.empty() ? "[Date] <= ?" : " AND [Date] <= ?";
        params.emplace_back(end);
    }
    if (!where.empty())
        sql += " WHERE " + where;
    sql += " ORDER BY [Date]";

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
                columns.dates.clear();
                columns.values.assign(names.size(), {});
                const daosql::Statement statement = daosql::Translate(sql, params.empty() ? nullptr : &params);
                auto select = database.Connection()->Acquire(statement.sql.text);
                foundation::dao::BindAll(*select, 1, statement.sql.params);
                sqlite3_stmt* handle = select->Handle();
                const int width = static_cast<int>(names.size());
                while (select->Step()) {
                    if (owner != 0 && columns.dates.size() % kRowsPerStopCheck == 0 && app.ShouldTaskStop(owner, true)) {
                        select->Reset();
                        return SeriesReadResult::kStopped;
                    }
                    columns.dates.push_back(cellValue(handle, 0));
                    for (int c = 0; c < width; ++c)
                        columns.values[static_cast<std::size_t>(c)].push_back(cellValue(handle, c + 1));
                }
                select->Reset();
                return SeriesReadResult::kRead;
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
    if (result != SeriesReadResult::kRead) {
        columns.dates.clear();
        columns.values.assign(names.size(), {});
    }
    return result;
}

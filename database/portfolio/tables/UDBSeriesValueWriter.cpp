/*
 * Collects computed cell values in memory and writes them to a series table in one burst. The
 * constructor builds two UPDATE texts per column, ReadRowIds may load a sorted date to row id map,
 * Queue gathers entries, and Flush runs them inside a transaction. Each entry goes by row id when
 * its date is in the map, and by date when it is not or when the row id matched nothing. Without
 * ReadRowIds the map is empty and the dates alone find the rows.
 */
#include "database/portfolio/tables/UDBSeriesValueWriter.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteChangeJournal.h"
#include "platform/SqliteConnection.h"
#include "platform/WaitTally.h"

#include <algorithm>

namespace daosql = foundation::daosql;

namespace {

constexpr const char* kOperation = "SSWrite";

// The series record set's reading of a selected name: "." -> "~", enclosing brackets dropped.
std::string columnName(const std::string& name)
{
    std::string n = name;
    foundation::DotToTilde(n);
    // At least one character must stand between the brackets, so "[]" stays as it is.
    if (n.size() >= 3 && n.front() == '[' && n.back() == ']')
        n = n.substr(1, n.size() - 2);
    return n;
}

} // namespace

CUDBSeriesValueWriter::CUDBSeriesValueWriter(CUDBDatabase& database, long dataId, long groupId,
                                             const std::vector<std::string>& names)
    : m_database(database)
{
    foundation::dao::Guarded(kOperation, [&] {
        // SQLite binds values but not identifiers, so table and column names are quoted into the
        // text. Both lists get one statement per name in the same order, which makes the column
        // number of an entry an index into either.
        m_table = daosql::QuoteName(CUDBSeriesTable::TableNameFor(dataId, groupId));
        for (const std::string& name : names) {
            const std::string set = "UPDATE " + m_table + " SET " + daosql::QuoteName(columnName(name)) + " = ? WHERE ";
            m_updates.push_back(set + "\"Date\" = ?");
            // The date is tested as well because SQLite may give a deleted row's id to a new row;
            // the value would otherwise land on another date.
            m_updatesByRowId.push_back(set + "_rowid_ = ? AND \"Date\" = ?");
        }
    });
}

bool CUDBSeriesValueWriter::ReadRowIds(double first, double last)
{
    // Each call replaces the rows of the call before, so ranges do not add up. Both ends belong to
    // the range, and the date order is what the binary search in RowIdOf relies on.
    m_dates.clear();
    m_rowIds.clear();
    try {
        foundation::dao::Guarded(kOperation, [&] {
            auto statement =
                m_database.Connection()->Prepare("SELECT \"Date\", _rowid_ FROM " + m_table +
                                                 " WHERE \"Date\" >= ? AND \"Date\" <= ? ORDER BY \"Date\"");
            statement->BindDouble(1, first);
            statement->BindDouble(2, last);
            while (statement->Step()) {
                m_dates.push_back(statement->ColumnDouble(0));
                m_rowIds.push_back(statement->ColumnInt64(1));
            }
        });
    } catch (const CDaoException&) {
        // A scan that broke off may have left a date without its row id, so both lists are dropped
        // together.
        m_dates.clear();
        m_rowIds.clear();
        return false;
    }
    return true;
}

long long CUDBSeriesValueWriter::RowIdOf(double date) const
{
    // lower_bound gives the first date not below the one sought, hence the test for equality. With
    // dates 10, 11 and 14, 11 is found at index 1, while 12 lands on 14 and gives 0.
    const auto found = std::lower_bound(m_dates.begin(), m_dates.end(), date);
    if (found == m_dates.end() || *found != date)
        return 0;
    return m_rowIds[static_cast<std::size_t>(found - m_dates.begin())];
}

void CUDBSeriesValueWriter::Queue(double date, int column, double value)
{
    // The column is not checked here; one out of range makes the at() in Flush throw.
    m_queue.push_back({date, column, value});
}

void CUDBSeriesValueWriter::Reserve(std::size_t values)
{
    m_queue.reserve(values);
}

long long CUDBSeriesValueWriter::Flush(const std::string& owner)
{
    return Flush(owner, {});
}

long long CUDBSeriesValueWriter::Flush(const std::string& owner, const std::function<void()>& alsoWrite)
{
    if (m_queue.empty() && !alsoWrite)
        return 0;
    // Emptied however the write ends; the queue keeps its room for the next values.
    struct Emptied {
        std::vector<Entry>& queue;
        // Declared ahead of BeginTrans, so a transaction that fails to start drops the queued
        // values too.
        ~Emptied() { queue.clear(); }
    } const emptied{m_queue};
    long long changed = 0;
    // The burst takes the file's write turn with its transaction (the connection's write gate), in
    // line with every other writer of the program. A checkpoint that the commit brings due runs
    // after the turn is given up: its syncs took the next writer's turn for milliseconds.
    struct CheckpointAfterTurn {
        sqlite3* db;
        explicit CheckpointAfterTurn(sqlite3* handle) : db(handle)
        {
            platform::SqliteChangeJournal::DeferCheckpoints(db, true);
        }
        ~CheckpointAfterTurn() { platform::SqliteChangeJournal::DeferCheckpoints(db, false); }
        CheckpointAfterTurn(const CheckpointAfterTurn&) = delete;
        CheckpointAfterTurn& operator=(const CheckpointAfterTurn&) = delete;
    } const checkpoint(m_database.Connection()->Handle());
    // The guard above is built before the transaction starts and destroyed after CommitTrans or
    // EndTrans, so the deferral spans the whole turn.
    m_database.BeginTrans(owner);
    // Started after BeginTrans, so the wait for the turn is not counted, but the commit is.
    const platform::WaitTimer held(platform::WaitKind::kWriteHeld);
    try {
        foundation::dao::Guarded(kOperation, [&] {
            platform::SqliteConnection& connection = *m_database.Connection();
            // Statements are acquired at the first entry of their column and let go when this
            // lambda ends, before alsoWrite and the commit.
            std::vector<platform::CachedStatement> byDate(m_updates.size());
            std::vector<platform::CachedStatement> byRowId(m_updates.size());
            const auto run = [&](std::vector<platform::CachedStatement>& statements,
                                 const std::vector<std::string>& texts, const Entry& entry, long long rowId) {
                const auto column = static_cast<std::size_t>(entry.column);
                auto& statement = statements.at(column);
                if (!statement)
                    statement = connection.Acquire(texts[column]);
                if (foundation::IsMissing(entry.value))
                    statement->BindNull(1);
                else
                    statement->BindDouble(1, entry.value);
                // The value is parameter 1 in both texts. By row id, the id is 2 and the date 3;
                // by date, the date is 2.
                int next = 2;
                if (rowId != 0)
                    statement->BindInt64(next++, rowId);
                statement->BindDouble(next, entry.date);
                return statement->Run();
            };
            m_database.PrepareForWrite();
            // Entries run in queue order, so of two values for the same cell the later one stays,
            // and both count in changed.
            for (const Entry& entry : m_queue) {
                const long long rowId = RowIdOf(entry.date);
                long long rows = rowId != 0 ? run(byRowId, m_updatesByRowId, entry, rowId) : 0;
                // Not found under its id: the date decides, as it always did.
                if (rows == 0)
                    rows = run(byDate, m_updates, entry, 0);
                changed += rows;
            }
        });
        // Runs after the values but inside the try, so its failure also closes the transaction and
        // reaches the caller.
        if (alsoWrite)
            alsoWrite();
    } catch (...) {
        try {
            m_database.EndTrans(owner);
        } catch (const CDaoException&) {
            // The write's own failure is the one to report.
        }
        // The inner handler is finished here, so this rethrows the failure of the write and not
        // that of EndTrans.
        throw;
    }
    m_database.CommitTrans(owner);
    return changed;
}

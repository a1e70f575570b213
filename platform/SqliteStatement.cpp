#include "platform/SqliteStatement.h"

#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"

#include <sqlite3.h>

namespace platform {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, SqliteConnection* owner)
    : m_db(db), m_owner(owner), m_sql(sql)
{
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(db, m_sql.data(), static_cast<int>(m_sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        SqliteError error(rc, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
    if (!m_stmt)
        throw SqliteError(SQLITE_ERROR, SQLITE_ERROR, "empty statement");
    // One statement per call: a second one in the same text would be silently ignored.
    while (tail && *tail && (*tail == ' ' || *tail == '\t' || *tail == '\n' || *tail == '\r'))
        ++tail;
    if (tail && *tail) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqliteError(SQLITE_ERROR, SQLITE_ERROR, "more than one statement");
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteStatement::IsReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int SqliteStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

void SqliteStatement::Fail(int rc)
{
    SqliteError error(rc, sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    m_hasRow = false;
    throw error;
}

void SqliteStatement::BindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        Fail(rc);
}

void SqliteStatement::BindInt64(int index, std::int64_t value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        Fail(rc);
}

void SqliteStatement::BindDouble(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        Fail(rc);
}

void SqliteStatement::BindText(int index, std::string_view value)
{
    if (const int rc = sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        rc != SQLITE_OK)
        Fail(rc);
}

void SqliteStatement::BindBlob(int index, const void* data, std::size_t size)
{
    static const char kEmpty = 0;
    if (const int rc = sqlite3_bind_blob64(m_stmt, index, data ? data : &kEmpty, size, SQLITE_STATIC); rc != SQLITE_OK)
        Fail(rc);
}

bool SqliteStatement::Step()
{
    const int rc = m_owner ? m_owner->StepStatement(m_stmt) : sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    if (rc == SQLITE_DONE)
        return false;
    Fail(rc);
}

int SqliteStatement::Run()
{
    while (Step()) {
    }
    const int changes = sqlite3_changes(m_db);
    Reset();
    return changes;
}

void SqliteStatement::Reset()
{
    // Errors were already reported by the Step that failed.
    sqlite3_reset(m_stmt);
    m_hasRow = false;
}

int SqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

int SqliteStatement::ColumnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

std::int64_t SqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string_view SqliteStatement::ColumnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

std::string_view SqliteStatement::ColumnBlob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

const char* SqliteStatement::ColumnName(int column) const
{
    return sqlite3_column_name(m_stmt, column);
}

const char* SqliteStatement::ColumnDeclType(int column) const
{
    return sqlite3_column_decltype(m_stmt, column);
}

const char* SqliteStatement::ColumnOriginName(int column) const
{
    return sqlite3_column_origin_name(m_stmt, column);
}

const char* SqliteStatement::ColumnTableName(int column) const
{
    return sqlite3_column_table_name(m_stmt, column);
}

} // namespace platform

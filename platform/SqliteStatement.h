#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteConnection;

// One prepared SQLite statement. Owns the statement handle; every failure is thrown as
// SqliteError and leaves the statement reset, so that it can be bound and stepped again.
// Text and blob bindings are not copied: the bound memory must stay alive until the next
// Step or Reset.
class SqliteStatement {
public:
    // owner: the connection whose write turn its writing steps take (none: no turn).
    SqliteStatement(sqlite3* db, std::string_view sql, SqliteConnection* owner = nullptr);
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    const std::string& Sql() const { return m_sql; }
    sqlite3_stmt* Handle() const { return m_stmt; }
    bool IsReadOnly() const;
    int ParameterCount() const;

    // Parameters are numbered from 1, as in SQLite.
    void BindNull(int index);
    void BindInt64(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, const void* data, std::size_t size);

    // True when a row is available, false when the statement has run to its end.
    bool Step();
    // Runs the statement to its end and resets it; returns the number of rows changed.
    int Run();
    void Reset();
    // True between a Step that returned a row and the following Reset or end.
    bool HasRow() const { return m_hasRow; }

    // Columns are numbered from 0. Types are SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL.
    int ColumnCount() const;
    int ColumnType(int column) const;
    std::int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string_view ColumnText(int column) const;
    std::string_view ColumnBlob(int column) const;
    const char* ColumnName(int column) const;
    // Declared type of a table column, or nullptr for an expression.
    const char* ColumnDeclType(int column) const;
    // Name of the table column behind a result column, or nullptr for an expression.
    const char* ColumnOriginName(int column) const;
    const char* ColumnTableName(int column) const;

private:
    [[noreturn]] void Fail(int rc);

    sqlite3* m_db = nullptr;
    SqliteConnection* m_owner = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_sql;
    bool m_hasRow = false;
};

} // namespace platform

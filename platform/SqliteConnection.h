#pragma once

#include "platform/SqliteStatement.h"
#include "platform/WriteGate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace platform {

class SqliteConnection;

// A statement borrowed from a connection's cache; it goes back (reset) when this handle ends.
// The handle must not outlive its connection.
class CachedStatement {
public:
    CachedStatement() = default;
    CachedStatement(SqliteConnection* owner, std::unique_ptr<SqliteStatement> statement)
        : m_owner(owner), m_statement(std::move(statement))
    {
    }
    CachedStatement(CachedStatement&& other) noexcept = default;
    CachedStatement& operator=(CachedStatement&& other) noexcept;
    ~CachedStatement();

    explicit operator bool() const { return m_statement != nullptr; }
    SqliteStatement* operator->() const { return m_statement.get(); }
    SqliteStatement& operator*() const { return *m_statement; }
    SqliteStatement* get() const { return m_statement.get(); }
    void reset();

private:
    SqliteConnection* m_owner = nullptr;
    std::unique_ptr<SqliteStatement> m_statement;
};

// One open connection to one SQLite database file, configured the way every database of the
// program needs it: extended result codes, double-quoted strings never taken for literals, a
// busy timeout, and (for files opened for writing) the WAL journal. Keeps a small cache of
// prepared statements keyed by their text, so that repeated statements are prepared once.
// A connection belongs to one thread at a time.
class SqliteConnection {
public:
    struct Options {
        bool readOnly = false;
        bool create = false; // create the file when it is missing
        // Read-only and never changed by anyone while open: no locks, no journal files (a
        // shipped database in a folder the program cannot write to).
        bool immutable = false;
        // How long a busy write lock is waited for; negative: the write patience (WritePatience).
        int busyTimeoutMs = -1;
    };

    // Opens the file (throws SqliteError). Nothing is read from it yet.
    SqliteConnection(const std::string& path, const Options& options);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Reads the file's header and sets the journal and cache pragmas; the first place where a
    // file that is not a database shows itself.
    void Configure(bool walJournal);

    sqlite3* Handle() const { return m_db; }
    const std::string& Path() const { return m_path; }

    // Runs statements without parameters (pragmas, transaction control).
    // A connection that can write takes the file's write turn (WriteGate) before it writes outside
    // a transaction (BEGIN, an outermost savepoint, an autocommit statement, here or through a
    // statement it prepared) and gives it back when the transaction or the statement ends. A turn
    // not had within the write patience is refused as a busy file (SQLITE_BUSY), nothing written.
    void Exec(std::string_view sql);
    // A named savepoint (names of nested ones distinct). Outside a transaction it is the outermost
    // writing scope and begins one that holds the file's write lock from the start (BEGIN
    // IMMEDIATE): opened after another connection's commit, or waiting for it as the busy timeout
    // says, it never reads a snapshot that a later commit makes stale, on which its first write
    // would fail at once. Release keeps what was written inside it (the outermost commits);
    // Rollback gives it back and ends it. Both throw as Exec does; a failed commit is rolled back.
    //
    // A scope of the temporary schema alone (the import's working tables) takes neither the turn
    // nor the file's lock: outside a transaction it begins a deferred one, which writes only the
    // connection's own temporary file, so another program's hold of the database file does not
    // stop it. Such a scope never writes the file: a writing scope opened inside it is refused at
    // once, and an end that finds the file written gives all of it back and throws.
    enum class ScopeWrites { File, TemporarySchema };
    void Savepoint(const std::string& name, ScopeWrites writes = ScopeWrites::File);
    void ReleaseSavepoint(const std::string& name);
    void RollbackSavepoint(const std::string& name);
    // One statement that writes only the temporary schema (CREATE TEMP TABLE, DROP TABLE temp.x),
    // in a scope of that schema: without the turn or the file's lock.
    void ExecInTemporarySchema(std::string_view sql);
    // A fresh statement owned by the caller.
    std::unique_ptr<SqliteStatement> Prepare(std::string_view sql);
    // A statement from the cache (prepared on first use).
    CachedStatement Acquire(const std::string& sql);
    // The first column of the first row as an integer (0 without rows).
    std::int64_t QueryInt64(const std::string& sql);

    std::int64_t LastInsertRowid() const;
    int Changes() const;
    bool IsReadOnly() const;
    bool InTransaction() const;
    // How long a write waits for its turn and the file's lock (negative: the write patience).
    void SetBusyTimeout(int milliseconds);
    void ClearStatementCache();
    // Whether this connection holds the file's write turn now.
    bool HoldsWriteTurn() const { return m_hasTurn; }

private:
    friend class CachedStatement;
    friend class SqliteStatement;
    // One step of a statement of this connection, in turn when it writes outside a transaction.
    int StepStatement(sqlite3_stmt* statement);
    // Waits for the turn (throws SqliteError SQLITE_BUSY past the patience); nothing when held.
    void TakeTurn();
    // Gives the turn back once no transaction is open.
    void SettleTurn();
    void Release(std::unique_ptr<SqliteStatement> statement);

    // Ends the named savepoint, and the transaction it began: kept, or given back.
    void EndSavepoint(const std::string& name, bool keep);
    // Drops the noted savepoints from the given one on, and their marks on this thread.
    void ForgetSavepoints(std::size_t from);

    // A savepoint open on this connection, the innermost last.
    struct OpenSavepoint {
        std::string name;
        bool beganTransaction; // the outermost: its end is the transaction's commit
        bool temporaryOnly;    // a scope of the temporary schema (see Savepoint)
    };
    // Whether the innermost open scope, or one around it, is a scope of the temporary schema.
    bool InTemporaryScope() const;
    // Whether the open transaction writes a schema other than the temporary one.
    bool WritesTheFile() const;

    sqlite3* m_db = nullptr;
    std::string m_path;
    WriteGate* m_gate = nullptr; // none for a connection that cannot write, or not to a file
    bool m_hasTurn = false;
    int m_busyTimeoutMs = -1;
    WriteGate::Clock::time_point m_turnDeadline{};
    std::vector<OpenSavepoint> m_savepoints;
    std::unordered_multimap<std::string, std::unique_ptr<SqliteStatement>> m_idle;
};

} // namespace platform

#include "platform/SqliteConnection.h"

#include "platform/SqliteChangeJournal.h"
#include "platform/SqliteError.h"
#include "platform/WriteScopeMark.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

// Enough for the statements of a few record sets and the repeated updates of a table class.
constexpr std::size_t kMaxIdleStatements = 64;

std::string uriPath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept
{
    if (this != &other) {
        reset();
        m_owner = other.m_owner;
        m_statement = std::move(other.m_statement);
        other.m_owner = nullptr;
    }
    return *this;
}

CachedStatement::~CachedStatement()
{
    reset();
}

void CachedStatement::reset()
{
    if (m_statement && m_owner)
        m_owner->Release(std::move(m_statement));
    m_statement.reset();
    m_owner = nullptr;
}

SqliteConnection::SqliteConnection(const std::string& path, const Options& options) : m_path(path)
{
    int flags = options.readOnly || options.immutable ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.create && !options.readOnly && !options.immutable)
        flags |= SQLITE_OPEN_CREATE;
    // Each connection is used by one thread at a time; the library's own mutexes are not needed.
    flags |= SQLITE_OPEN_NOMUTEX;
    // The library's tally of the memory it holds takes one process-wide mutex at every allocation,
    // on which the workers' connections queued; nothing here reads it. Refused (and harmless) once
    // the library has started.
    static const bool memoryTallyOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)memoryTallyOff;
    std::string name = path;
    if (options.immutable) {
        flags |= SQLITE_OPEN_URI;
        name = "file:" + uriPath(path) + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SqliteError error(rc, m_db ? sqlite3_extended_errcode(m_db) : rc,
                          m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // "text" is an identifier, never a string literal, in every statement of this connection.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
    // Caches of table rows learn from the journal what this connection changes.
    SqliteChangeJournal::Attach(m_db);
    SetBusyTimeout(options.busyTimeoutMs);
    const char* file = sqlite3_db_filename(m_db, "main");
    if (file && *file && !IsReadOnly())
        m_gate = &WriteGate::ForFile(file);
}

SqliteConnection::~SqliteConnection()
{
    ForgetSavepoints(0);
    ClearStatementCache();
    if (m_hasTurn)
        m_gate->Give();
    SqliteChangeJournal::Detach(m_db);
    sqlite3_close_v2(m_db);
}

void SqliteConnection::Configure(bool walJournal)
{
    // Reading the schema is what detects a file that is not a database.
    QueryInt64("SELECT count(*) FROM sqlite_master");
    // The connection's own settings, made as it opens: SQLite counts a change of the journal mode as
    // a write, but an open does not wait in line behind the program's writers for it (on a file
    // already in WAL it changes nothing; a new file's change waits for the lock as any write does).
    auto setting = [this](const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            SqliteError error(rc, sqlite3_extended_errcode(m_db), message ? message : sqlite3_errmsg(m_db));
            sqlite3_free(message);
            throw error;
        }
    };
    if (walJournal && !IsReadOnly()) {
        setting("PRAGMA journal_mode=WAL");
        // With WAL, NORMAL keeps the file consistent after a crash and syncs at checkpoints.
        setting("PRAGMA synchronous=NORMAL");
    }
    setting("PRAGMA cache_size=-8192");
}

void SqliteConnection::TakeTurn()
{
    if (!m_gate || m_hasTurn)
        return;
    // A connection told to wait less (or not at all) waits in line no longer either.
    const auto patience =
        m_busyTimeoutMs < 0 ? WritePatience() : CappedByProgramEnd(std::chrono::milliseconds(m_busyTimeoutMs));
    const auto deadline = WriteGate::Clock::now() + patience;
    if (!m_gate->Take(deadline)) {
        char text[160];
        std::snprintf(text, sizeof text, "database is locked (the program's other writers kept it for %.1f s)",
                      static_cast<double>(patience.count()) / 1000.0);
        throw SqliteError(SQLITE_BUSY, kSqliteBusyOwnWriters, text);
    }
    m_hasTurn = true;
    m_turnDeadline = deadline;
}

void SqliteConnection::SettleTurn()
{
    if (m_hasTurn && !InTransaction()) {
        m_hasTurn = false;
        m_gate->Give();
    }
}

int SqliteConnection::StepStatement(sqlite3_stmt* statement)
{
    if (!m_gate)
        return sqlite3_step(statement);
    // A statement takes the turn when SQLite says it writes (whatever its first word: a WITH before
    // an INSERT, a comment, a PRAGMA that sets); one that only opens a transaction (BEGIN, a first
    // SAVEPOINT) writes nothing itself, but the writes inside it would then go without the turn.
    const bool outside = !m_hasTurn && !InTransaction();
    const bool turn = outside && !sqlite3_stmt_readonly(statement);
    if (turn)
        TakeTurn();
    int rc = SQLITE_OK;
    {
        const WriteDeadline bound(turn ? std::optional(m_turnDeadline) : std::nullopt);
        rc = sqlite3_step(statement);
    }
    if (outside && !turn && InTransaction()) {
        // Nothing is locked yet: the turn is waited for as the transaction's first write would.
        try {
            TakeTurn();
        } catch (...) {
            sqlite3_reset(statement);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    if (rc != SQLITE_ROW)
        SettleTurn();
    return rc;
}

void SqliteConnection::Exec(std::string_view sql)
{
    // Statement by statement, so that each one's turn is decided by what SQLite says it does.
    const char* next = sql.data();
    const char* const end = sql.data() + sql.size();
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(m_db, next, static_cast<int>(end - next), &raw, &tail);
        if (rc != SQLITE_OK)
            throw SqliteError(rc, sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
        next = tail;
        if (!raw)
            continue; // only white space or a comment
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        do
            rc = StepStatement(raw);
        while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE)
            throw SqliteError(rc, sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
    }
}

void SqliteConnection::Savepoint(const std::string& name, ScopeWrites writes)
{
    // No transaction: whatever was noted belongs to transactions that ended otherwise (a COMMIT
    // or ROLLBACK of their owner, a closed statement's rollback).
    if (!InTransaction())
        ForgetSavepoints(0);
    const bool temporaryOnly = writes == ScopeWrites::TemporarySchema;
    // Inside a scope of the temporary schema no write of the file can have its turn or its lock.
    if (!temporaryOnly && InTemporaryScope())
        throw SqliteError(SQLITE_MISUSE, SQLITE_MISUSE,
                          "a writing scope (" + name + ") cannot open inside a scope of temporary tables");
    // A connection that cannot write has no lock to take.
    const bool outermost = !InTransaction() && !IsReadOnly();
    if (outermost && !temporaryOnly) {
        CheckWriteScopeFault(name);
        Exec("BEGIN IMMEDIATE");
    }
    try {
        if (outermost && temporaryOnly) {
            // A deferred transaction: it locks only the schemas its statements use.
            char* message = nullptr;
            const int rc = sqlite3_exec(m_db, ("SAVEPOINT " + name).c_str(), nullptr, nullptr, &message);
            if (rc != SQLITE_OK) {
                SqliteError error(rc, sqlite3_extended_errcode(m_db), message ? message : sqlite3_errmsg(m_db));
                sqlite3_free(message);
                throw error;
            }
        } else {
            Exec("SAVEPOINT " + name);
        }
    } catch (const SqliteError&) {
        if (outermost && InTransaction())
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        SettleTurn();
        throw;
    }
    m_savepoints.push_back({name, outermost, temporaryOnly});
    NoteWriteScopeOpened(name);
}

void SqliteConnection::ExecInTemporarySchema(std::string_view sql)
{
    static const std::string kScope = "temporary_schema_statement";
    Savepoint(kScope, ScopeWrites::TemporarySchema);
    try {
        Exec(sql);
    } catch (...) {
        RollbackSavepoint(kScope);
        throw;
    }
    ReleaseSavepoint(kScope);
}

bool SqliteConnection::InTemporaryScope() const
{
    for (const OpenSavepoint& open : m_savepoints)
        if (open.temporaryOnly)
            return InTransaction();
    return false;
}

bool SqliteConnection::WritesTheFile() const
{
    for (int i = 0; const char* schema = sqlite3_db_name(m_db, i); ++i)
        if (std::string_view(schema) != "temp" && sqlite3_txn_state(m_db, schema) == SQLITE_TXN_WRITE)
            return true;
    return false;
}

void SqliteConnection::ReleaseSavepoint(const std::string& name)
{
    EndSavepoint(name, true);
}

void SqliteConnection::RollbackSavepoint(const std::string& name)
{
    EndSavepoint(name, false);
}

void SqliteConnection::EndSavepoint(const std::string& name, bool keep)
{
    // The savepoint of that name opened last, as the engine finds it; the ones opened inside it
    // end with it.
    bool beganTransaction = false;
    bool temporaryOnly = false;
    for (std::size_t i = m_savepoints.size(); i-- > 0;)
        if (m_savepoints[i].name == name) {
            beganTransaction = m_savepoints[i].beganTransaction;
            temporaryOnly = m_savepoints[i].temporaryOnly;
            ForgetSavepoints(i);
            break;
        }
    // A scope of temporary tables that wrote the file did so without the turn, and on a
    // snapshot it may have read before: none of it is kept.
    const bool wroteTheFile = beganTransaction && temporaryOnly && InTransaction() && WritesTheFile();
    if (wroteTheFile) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!keep)
            return;
        throw SqliteError(SQLITE_MISUSE, SQLITE_MISUSE,
                          "a scope of temporary tables (" + name +
                              ") wrote to the database file: nothing of it was kept");
    }
    try {
        if (!keep)
            Exec("ROLLBACK TO " + name);
        Exec("RELEASE " + name);
        if (beganTransaction && InTransaction())
            Exec("COMMIT");
    } catch (const SqliteError& e) {
        // Leave no transaction behind that nobody would end (it would hold the write lock). A
        // savepoint the engine no longer knows ended with its transaction: the one open now, if
        // any, is another scope's.
        const bool gone = (e.Code() & 0xff) == SQLITE_ERROR;
        if (beganTransaction && !gone && InTransaction())
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        SettleTurn();
        throw;
    }
}

void SqliteConnection::ForgetSavepoints(std::size_t from)
{
    while (m_savepoints.size() > from) {
        NoteWriteScopeClosed(m_savepoints.back().name);
        m_savepoints.pop_back();
    }
}

std::unique_ptr<SqliteStatement> SqliteConnection::Prepare(std::string_view sql)
{
    return std::make_unique<SqliteStatement>(m_db, sql, this);
}

CachedStatement SqliteConnection::Acquire(const std::string& sql)
{
    auto it = m_idle.find(sql);
    if (it != m_idle.end()) {
        auto statement = std::move(it->second);
        m_idle.erase(it);
        return CachedStatement(this, std::move(statement));
    }
    return CachedStatement(this, Prepare(sql));
}

void SqliteConnection::Release(std::unique_ptr<SqliteStatement> statement)
{
    statement->Reset();
    if (m_idle.size() >= kMaxIdleStatements)
        return; // dropped: finalized here
    const std::string key = statement->Sql();
    m_idle.emplace(key, std::move(statement));
}

std::int64_t SqliteConnection::QueryInt64(const std::string& sql)
{
    auto statement = Acquire(sql);
    std::int64_t value = 0;
    if (statement->Step())
        value = statement->ColumnInt64(0);
    statement->Reset();
    return value;
}

std::int64_t SqliteConnection::LastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::Changes() const
{
    return sqlite3_changes(m_db);
}

bool SqliteConnection::IsReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

bool SqliteConnection::InTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqliteConnection::SetBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    SqliteChangeJournal::SetBusyTimeout(m_db, milliseconds);
}

void SqliteConnection::ClearStatementCache()
{
    m_idle.clear();
}

} // namespace platform

/*
 * Opens, creates and closes one SQLite database file behind a DAO-like interface and turns the
 * engine's errors into DAO exceptions. A claim on a lock file is taken before the connection and
 * given up after it. Transactions nest by owner name: the first owner begins the engine
 * transaction and the last one to close commits it. Registered record sets are told before a write
 * and before a close, so that their running statements do not stand in the way; code that writes
 * here calls PrepareForWrite first.
 */
#include "foundation/dao/DaoDatabase.h"

#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSchema.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/dao/DaoSupport.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/dao/DaoWorkspace.h"
#include "platform/FileLock.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteError.h"
#include "platform/WriteScopeMark.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

using foundation::DbValue;
namespace dao = foundation::dao;
namespace jet = foundation::jet;
namespace daosql = foundation::daosql;
namespace daoschema = foundation::daoschema;

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The file's read-only attribute: no write permission for anyone, or none for this process.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Both tests are needed: a privileged process may pass access() on a file without write bits.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string lockFilePath(const std::string& path)
{
    return path + ".lock";
}

// The claim on the lock file next to the database. A read-only open in a folder where no lock
// file can be made (an installation folder) goes on without one.
std::unique_ptr<platform::FileLock> claimFile(const std::string& path, bool exclusive, bool readOnly,
                                              std::string_view operation)
{
    // A claim held elsewhere becomes kFileInUse. In a read-only open, missing permission or a
    // read-only file system gives a null lock, and Open goes on with it. Other failures carry the
    // system's text.
    std::error_code error;
    auto lock = platform::FileLock::Acquire(
        lockFilePath(path), exclusive ? platform::FileLock::Mode::Exclusive : platform::FileLock::Mode::Shared, error);
    if (lock)
        return lock;
    if (error == std::errc::resource_unavailable_try_again)
        ThrowDaoException(jet::kFileInUse, "Could not use '" + path + "'; file already in use.", operation);
    if (readOnly && (error == std::errc::permission_denied || error == std::errc::read_only_file_system))
        return nullptr;
    ThrowDaoException(jet::kFileNotFound, "Could not use '" + path + "'; " + error.message() + ".", operation);
}

} // namespace

// Joins the pieces and spells out the password key: path "a.mdb" with connect ";PWD=x" gives "Data
// Source=a.mdb;Jet OLEDB:Database Password=x;" after the provider and before the locking mode.
// Open gives the engine the file path, not this text.
std::string BuildJetConnectionString(const std::string& path, const std::string& connect)
{
    std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";";
    if (!connect.empty()) {
        if (text.back() == ';' && connect.front() == ';')
            text += connect.substr(1);
        else
            text += connect;
        if (text.back() != ';')
            text += ';';
    }
    if (const auto pos = text.find("PWD="); pos != std::string::npos)
        text.replace(pos, 3, "Jet OLEDB:Database Password");
    text += ";Jet OLEDB:Database Locking Mode=0";
    return text;
}

// "[Name]" gives "Name" and "[]" an empty text; a bracket on one side alone stays.
std::string StripBrackets(std::string_view name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return std::string(name.substr(1, name.size() - 2));
    return std::string(name);
}

CDaoDatabase::CDaoDatabase() : m_workspace(std::make_unique<CDaoWorkspace>()) {}

CDaoDatabase::~CDaoDatabase()
{
    // The record sets are told while the connection still exists. The loop walks m_recordsets
    // itself, so OnDatabaseDestroyed must not unregister its record set; the same holds for the
    // callbacks in Close and PrepareForWrite.
    for (CDaoRecordset* recordset : m_recordsets)
        recordset->OnDatabaseDestroyed();
    m_recordsets.clear();
    CloseConnection();
    // Owners that never closed end with the database, and so do their marks.
    for (const std::string& owner : m_owners)
        platform::NoteWriteScopeClosed("BeginTrans:" + owner);
}

void CDaoDatabase::SetPathAndConnect(const std::string& path, const std::string& connect)
{
    m_path = path;
    m_connect = BuildJetConnectionString(path, connect);
}

void CDaoDatabase::SetCommitProperties()
{
    // Commit durability is the journal's business here (WAL with synchronous NORMAL).
}

bool CDaoDatabase::IsOpen() const
{
    return m_connection != nullptr;
}

bool CDaoDatabase::IsCatalogAvailable()
{
    return IsOpen();
}

void CDaoDatabase::AttachCatalog()
{
    InitCatalog();
}

void CDaoDatabase::SetBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = std::max(0, milliseconds);
    if (m_connection)
        m_connection->SetBusyTimeout(m_busyTimeoutMs);
}

void CDaoDatabase::Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect)
{
    // An open database stays as it is, even if another path is asked for.
    if (IsOpen())
        return;
    const dao::SlowOperationTimer timer("ODB");
    InitConnection();
    SetPathAndConnect(path, connect);

    // Held in locals until the connection is configured: a throw on the way closes the connection,
    // then releases the claim, and IsOpen stays false.
    std::unique_ptr<platform::FileLock> lock;
    std::unique_ptr<platform::SqliteConnection> connection;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        ThrowDaoException(jet::kFileNotFound, "Could not find file '" + path + "'.", "DBOpen: open");
    lock = claimFile(path, exclusive, readOnly, "DBOpen: open");
    try {
        platform::SqliteConnection::Options options;
        options.readOnly = readOnly;
        options.busyTimeoutMs = m_busyTimeoutMs;
        connection = std::make_unique<platform::SqliteConnection>(path, options);
    } catch (const platform::SqliteError& e) {
        ThrowDaoException(e, "DBOpen: open");
    }
    try {
        try {
            connection->Configure(!readOnly);
        } catch (const platform::SqliteError& e) {
            // A database in WAL mode needs its shared-memory file; read-only in a folder where that
            // cannot be made, the file is read as one that nobody changes.
            if (!readOnly || (e.Code() & 0xff) != SQLITE_CANTOPEN)
                throw;
            // Reached for the primary code SQLITE_CANTOPEN, the low byte of an extended code: 526
            // & 0xff is 14. The first connection is closed before the second is opened.
            platform::SqliteConnection::Options options;
            options.immutable = true;
            connection.reset();
            connection = std::make_unique<platform::SqliteConnection>(path, options);
            connection->Configure(false);
        }
        SetCommitProperties();
    } catch (const platform::SqliteError& e) {
        ThrowDaoException(e, "DBOpen: properties");
    }
    m_connection = std::move(connection);
    m_lock = std::move(lock);
    timer.Done();

    // Writing was asked for but the file allows reading alone. The connection and the claim are
    // already stored, so the database is open when the caller catches this exception.
    if (!readOnly && (m_connection->IsReadOnly() || IsReadOnlyFile(path)))
        throw CDaoException(jet::kFileReadOnly, foundation::jettext::kFileReadOnly);
}

void CDaoDatabase::Create(const std::string& path, const std::string& connect)
{
    if (IsOpen())
        Close();
    SetPathAndConnect(path, connect);
    // A new file readable by its owner only; the journal files take its permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the test for an existing file and its creation one step, so a database already
    // there is not touched.
    if (fd < 0) {
        if (errno == EEXIST)
            ThrowDaoException(jet::kDatabaseExists, "Database already exists.", "DBCreate");
        ThrowDaoException(jet::kFileNotFound, "Could not create '" + path + "'; " + std::strerror(errno) + ".",
                          "DBCreate");
    }
    ::close(fd);
    // The descriptor is closed before the engine opens the file: under POSIX rules, closing it
    // later would drop the record locks this process holds on that file.
    auto lock = claimFile(path, false, false, "DBCreate");
    try {
        platform::SqliteConnection::Options options;
        options.busyTimeoutMs = m_busyTimeoutMs;
        auto connection = std::make_unique<platform::SqliteConnection>(path, options);
        connection->Configure(true);
        m_connection = std::move(connection);
        m_lock = std::move(lock);
    } catch (const platform::SqliteError& e) {
        ThrowDaoException(e, "DBCreate");
    }
    SetCommitProperties();
}

void CDaoDatabase::CloseConnection()
{
    m_deferredTables.clear();
    // The connection goes before the lock, so that nobody else gets the claim while the file is
    // still open here. m_owners stays, since the owners still have their scopes to close.
    m_connection.reset(); // an open engine transaction ends without commit
    m_lock.reset();
}

void CDaoDatabase::Close()
{
    for (CDaoRecordset* recordset : m_recordsets)
        recordset->OnDatabaseClosed();
    CloseConnection();
}

// To be called before a writing statement runs, not after: a cursor still streaming then reads
// what remains of its result and ends its statement.
void CDaoDatabase::PrepareForWrite()
{
    for (CDaoRecordset* recordset : m_recordsets)
        recordset->OnDatabaseWrite();
}

void CDaoDatabase::RegisterRecordset(CDaoRecordset* recordset)
{
    m_recordsets.push_back(recordset);
}

void CDaoDatabase::UnregisterRecordset(CDaoRecordset* recordset)
{
    m_recordsets.erase(std::remove(m_recordsets.begin(), m_recordsets.end(), recordset), m_recordsets.end());
}

// Names are kept in ASCII lower case, so the search ignores case. DeleteTableDef removes such a
// name without running SQL.
bool CDaoDatabase::IsDeferredTable(std::string_view name) const
{
    return !m_deferredTables.empty() && m_deferredTables.count(lower(name)) != 0;
}

void CDaoDatabase::AddDeferredTable(std::string_view name)
{
    m_deferredTables.insert(lower(name));
}

void CDaoDatabase::RemoveDeferredTable(std::string_view name)
{
    m_deferredTables.erase(lower(name));
}

// The first owner takes the engine's write lock at once, so a conflict with another writer shows
// here rather than halfway through the work. Further owners are just pushed: A, then B, give one
// BEGIN, and closing B commits nothing. If BEGIN fails, the owner is not recorded and has nothing
// to close.
void CDaoDatabase::BeginTrans(const std::string& owner)
{
    if (m_owners.empty() && m_connection) {
        try {
            PrepareForWrite();
            platform::CheckWriteScopeFault("BeginTrans:" + owner);
            m_connection->Exec("BEGIN IMMEDIATE");
        } catch (const platform::SqliteError& e) {
            ThrowDaoException(e, "BeginTrans:" + owner);
        }
    }
    m_owners.push_back(owner);
    platform::NoteWriteScopeOpened("BeginTrans:" + owner);
    OnWriteScopeOpened();
}

void CDaoDatabase::CommitTrans(const std::string& owner)
{
    CloseOwnerTransaction(owner, "CommitTrans:");
}

void CDaoDatabase::EndTrans(const std::string& owner)
{
    // What the owner wrote before it failed stays written: it is kept, and announced with the commit.
    CloseOwnerTransaction(owner, "EndTrans:");
}

// Scopes close in reverse order: with A and then B open, a close of A is ignored while B is open.
// CommitTrans and EndTrans do the same work and differ in the text of an error. The owner is
// popped before the COMMIT, so a failed commit does not leave it on the stack and the next
// BeginTrans starts a new transaction.
void CDaoDatabase::CloseOwnerTransaction(const std::string& owner, const char* operation)
{
    if (m_owners.empty() || m_owners.back() != owner)
        return;
    m_owners.pop_back();
    platform::NoteWriteScopeClosed("BeginTrans:" + owner);
    if (!m_owners.empty()) {
        OnWriteScopeClosed(true);
        return;
    }
    // Closed meanwhile: the engine ended the transaction without a commit.
    if (!m_connection) {
        OnWriteScopeClosed(false);
        return;
    }
    try {
        PrepareForWrite();
        m_connection->Exec("COMMIT");
    } catch (const platform::SqliteError& e) {
        OnWriteScopeClosed(false);
        // Leave no engine transaction behind that the next owner could never close.
        if (m_connection->InTransaction()) {
            // The engine may have rolled back by itself, hence the test above. An error of this
            // ROLLBACK is swallowed so that the caller gets the one from the commit.
            try {
                m_connection->Exec("ROLLBACK");
            } catch (const platform::SqliteError&) {
            }
        }
        ThrowDaoException(e, operation + owner);
    }
    OnWriteScopeClosed(true);
}

void CDaoDatabase::Execute(const std::string& sql, int)
{
    ExecuteTranslated(sql, nullptr);
}

void CDaoDatabase::Execute(const std::string& sql, const std::vector<DbValue>& params)
{
    ExecuteTranslated(sql, &params);
}

// Without a connection nothing is done and nothing is raised. The text is translated once, outside
// the retries; the engine's errors are converted inside them, so WithRetries meets DAO exceptions.
void CDaoDatabase::ExecuteTranslated(const std::string& sql, const std::vector<DbValue>* params)
{
    if (!m_connection)
        return;
    const dao::SlowOperationTimer timer("EX");
    daosql::Statement statement;
    try {
        statement = daosql::Translate(sql, params);
    } catch (const daosql::SqlError& e) {
        ThrowDaoException(e.number, e.message, "DBExec: " + sql);
    }
    dao::WithRetries(dao::RetrySet::A, nullptr, [&] {
        try {
            if (statement.kind == daosql::Statement::Kind::SelectInto) {
                // The engine's SELECT ... INTO makes a new table with the selected columns.
                PrepareForWrite();
                if (daoschema::TableExists(*m_connection, statement.intoTable))
                    ThrowDaoException(jet::kTableExists, "Table '" + statement.intoTable + "' already exists.",
                                      "DBExec: " + sql);
                const std::string target = daosql::QuoteName(statement.intoTable);
                std::string defs;
                {
                    // Prepared for its column names and types and not run. The block ends it
                    // before the table is created.
                    auto source = m_connection->Prepare(statement.sql.text);
                    for (int i = 0; i < source->ColumnCount(); ++i) {
                        const char* decl = source->ColumnDeclType(i);
                        // The declared type is copied into the CREATE TABLE text as it stands, so
                        // anything but a plain type is refused. An expression has none and gets a
                        // column without a type.
                        if (decl && !daoschema::IsPlainDeclaredType(decl))
                            throw daosql::SqlError{jet::kSyntaxError, "A column type cannot be copied."};
                        const auto type = daoschema::ColumnTypeFromDecl(decl);
                        std::string def = daosql::QuoteName(source->ColumnName(i));
                        if (decl && *decl)
                            def += std::string(" ") + decl;
                        if (type.adoType == 11)
                            def += " NOT NULL DEFAULT 0";
                        // Comparisons in the new table then ignore the case of ASCII letters; the
                        // engine's own CREATE TABLE AS SELECT would not set this.
                        if (type.kind == DbValue::Kind::Text)
                            def += " COLLATE NOCASE";
                        defs += (i ? ", " : "") + def;
                    }
                }
                std::string select = statement.sql.text;
                // Added where the text has neither a sort nor a limit, since the clause could not
                // follow either; the rows are then copied in table order.
                if (statement.singleTable && statement.orderBy.empty() && statement.limit < 0)
                    select += " ORDER BY _rowid_";
                // A savepoint works inside an owner's transaction as well as without one. If the
                // copy fails, the new table goes with it.
                m_connection->Savepoint("dao_select_into");
                try {
                    m_connection->Exec("CREATE TABLE " + target + " (" + defs + ")");
                    auto insert = m_connection->Prepare("INSERT INTO " + target + " " + select);
                    dao::BindAll(*insert, 1, statement.sql.params);
                    insert->Run();
                    m_connection->ReleaseSavepoint("dao_select_into");
                } catch (...) {
                    m_connection->RollbackSavepoint("dao_select_into");
                    throw;
                }
                return;
            }
            auto prepared = m_connection->Acquire(statement.sql.text);
            // A statement that just reads leaves streaming cursors running.
            if (!prepared->IsReadOnly())
                PrepareForWrite();
            dao::BindAll(*prepared, 1, statement.sql.params);
            prepared->Run();
        } catch (const platform::SqliteError& e) {
            ThrowDaoException(e, "DBExec: " + sql);
        } catch (const daosql::SqlError& e) {
            ThrowDaoException(e.number, e.message, "DBExec: " + sql);
        }
    });
    timer.Done();
}

// A table that is already gone counts as deleted. If the drop reports one of the not-found codes
// but TableExists still finds the table, a second attempt is made; after that the call returns
// without an error. Other failures, such as a lock, pass to the caller.
void CDaoDatabase::DeleteTableDef(const std::string& name)
{
    const dao::SlowOperationTimer timer("DTD");
    for (int attempt = 0;; ++attempt) {
        try {
            InitCatalog();
            if (m_connection) {
                if (IsDeferredTable(name)) {
                    RemoveDeferredTable(name);
                } else {
                    try {
                        const std::string quoted = daosql::QuoteName(name);
                        PrepareForWrite();
                        m_connection->Exec("DROP TABLE " + quoted);
                    } catch (const platform::SqliteError& e) {
                        ThrowDaoException(e, "DBDelTDef");
                    } catch (const daosql::SqlError& e) {
                        ThrowDaoException(e.number, e.message, "DBDelTDef");
                    }
                }
            }
            break;
        } catch (CDaoException& e) {
            const long number = e.GetErrorCode();
            if (number != 0 && number != jet::kObjectNotFound && number != jet::kRecordDeleted &&
                number != jet::kItemNotFound)
                throw;
            if (attempt == 0 && TableExists(name, false))
                continue;
            break;
        }
    }
    timer.Done();
}

bool CDaoDatabase::TableExists(const std::string& name, bool skipRefresh)
{
    if (!skipRefresh)
        RefreshTableDefs();
    // Without a connection there is no table to find (a table definition would open nothing).
    if (!m_connection)
        return false;
    // Opens the name as a table definition and judges by the outcome: kItemNotFound or an error
    // number of 0 means false. Other errors are rethrown, so a locked file is not mistaken for a
    // missing table.
    try {
        CDaoTableDef table(this);
        table.Open(name);
        table.Close();
        return true;
    } catch (CDaoException& e) {
        const long number = e.GetErrorCode();
        if (number == 0 || number == jet::kItemNotFound)
            return false;
        throw;
    }
}

void CDaoDatabase::RefreshTableDefs()
{
    // The engine reads its schema afresh whenever it changes; nothing is cached here.
    const dao::SlowOperationTimer timer("RTD");
    InitCatalog();
    timer.Done();
}

void CDaoDatabase::RefreshCache()
{
    // Each read sees every transaction committed before it began (WAL); nothing to refresh.
    const dao::SlowOperationTimer timer("RFC");
    timer.Done();
}

// The size is that of the main file, or 0 if it cannot be read; the ratio is then 0, which avoids
// a division by zero. With 25 free pages of 4096 bytes in a file of 1024000, 102400 bytes are
// reclaimable and the ratio is 0.1. Without a connection the reclaimable space stays 0.
std::uint64_t CDaoDatabase::GetSpaceUsage(std::uint64_t& reclaimable, std::uint64_t& fileSize, double& ratio)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_path, ec);
    fileSize = ec ? 0 : static_cast<std::uint64_t>(size);
    reclaimable = 0;
    if (m_connection) {
        try {
            const auto freePages = m_connection->QueryInt64("PRAGMA freelist_count");
            const auto pageSize = m_connection->QueryInt64("PRAGMA page_size");
            reclaimable = static_cast<std::uint64_t>(std::max<std::int64_t>(0, freePages * pageSize));
        } catch (const platform::SqliteError& e) {
            ThrowDaoException(e, "DBSpace");
        }
    }
    // A fraction, not a whole-number quotient of the two sizes.
    ratio = fileSize != 0 ? static_cast<double>(reclaimable) / static_cast<double>(fileSize) : 0.0;
    return reclaimable;
}

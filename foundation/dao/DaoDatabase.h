#pragma once

#include "foundation/dao/DbValue.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CDaoRecordset;
class CDaoTableDef;
class CDaoWorkspace;

namespace platform {
class FileLock;
class SqliteConnection;
} // namespace platform

// The connect string the original provider was given: provider, data source, the password under
// the provider's name for it, and the locking mode. Kept for GetConnect; the engine needs none of it.
std::string BuildJetConnectionString(const std::string& path, const std::string& connect);
// "[Name]" -> "Name"; anything else unchanged.
std::string StripBrackets(std::string_view name);

// One open connection to one database file, the base of every database object of the program.
//
// The file is a SQLite database. The SQL the program passes to Execute is in the original
// engine's dialect; it is translated with every value bound (see foundation/dao/DaoSql.h). Failures
// are CDaoExceptions carrying the Jet numbers callers test. Statements and row changes retry on
// lock conflicts (15 attempts, 1..14 ms apart). Transactions are taken by owner name: only the
// outermost owner's begin (BEGIN IMMEDIATE) and commit reach the engine; there is no rollback.
// A derived object learns of each owner and savepoint scope that opens and closes (OnWriteScope*).
//
// Files opened for writing use the WAL journal and a busy timeout; exclusivity against other
// processes is a lock file next to the database ("<file>.lock"), so the program's own
// connections on other threads keep working. The password of the connect string is accepted
// and ignored: the files carry none. A database object belongs to one thread at a time.
class CDaoDatabase {
public:
    CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;
    virtual ~CDaoDatabase();

    virtual void BeginTrans(const std::string& owner);
    virtual void Close();
    virtual void CommitTrans(const std::string& owner);
    // Bytes that compaction would free, the file's size and their ratio; returns the first.
    virtual std::uint64_t GetSpaceUsage(std::uint64_t& reclaimable, std::uint64_t& fileSize, double& ratio);
    virtual void Create(const std::string& path, const std::string& connect = {});
    virtual void DeleteTableDef(const std::string& name);
    // Runs one statement that returns no rows. options are accepted for the original signature.
    virtual void Execute(const std::string& sql, int options = 0);
    virtual std::string GetConnect() const { return m_connect; }
    virtual std::string GetName() const { return m_path; }
    virtual bool IsCatalogAvailable();
    virtual bool IsOpen() const;
    virtual void Open(const std::string& path, bool exclusive = false, bool readOnly = false,
                      const std::string& connect = {});
    virtual void AttachCatalog();

    // Commits like CommitTrans (there is no rollback); exception handlers call it to close the
    // transaction they opened. What it commits counts as kept (OnWriteScopeClosed(true)), so that
    // the writes made before the failure are announced as they are stored.
    void EndTrans(const std::string& owner);
    bool TableExists(const std::string& name, bool skipRefresh = false);
    void RefreshTableDefs();
    void RefreshCache();

    // Execute with "?" placeholders in the text and their values.
    void Execute(const std::string& sql, const std::vector<foundation::DbValue>& params);

    // How long a statement waits for another connection's write lock before it counts as a lock
    // conflict (then the retry rule applies). Default 2000 ms.
    void SetBusyTimeout(int milliseconds);
    int GetBusyTimeout() const { return m_busyTimeoutMs; }
    // Owner names on the transaction stack, the top last.
    const std::vector<std::string>& GetTransactionOwners() const { return m_owners; }
    CDaoWorkspace* GetWorkspace() const { return m_workspace.get(); }

    // ---- for the record sets and table definitions of this database ----
    platform::SqliteConnection* Connection() const { return m_connection.get(); }
    // Called before anything writes through this connection: record sets that are still reading
    // a statement let it go (a reader in the middle of a statement would keep an old snapshot).
    void PrepareForWrite();
    void RegisterRecordset(CDaoRecordset* recordset);
    void UnregisterRecordset(CDaoRecordset* recordset);
    // Tables appended without columns: created when their first column arrives.
    bool IsDeferredTable(std::string_view name) const;
    void AddDeferredTable(std::string_view name);
    void RemoveDeferredTable(std::string_view name);

protected:
    // A writing scope - an owner on the transaction stack or a CDaoSavepoint - opened, or closed
    // again: kept (a commit, EndTrans included), or given back (a savepoint rolled back, a commit
    // that failed or never reached a closed connection). Called once the engine has done it, on the thread that did;
    // the close of the outermost scope is the commit (or its failure). Opens and closes nest.
    virtual void OnWriteScopeOpened() {}
    virtual void OnWriteScopeClosed(bool kept) { (void)kept; }

    void InitConnection() {}
    void InitCatalog() {}
    void SetPathAndConnect(const std::string& path, const std::string& connect);
    void SetCommitProperties();

private:
    friend class CDaoSavepoint;

    void CloseConnection();
    // Pops the owner; the outermost one commits (operation names the failure). What it closes is
    // kept unless the commit fails or never reaches a closed connection.
    void CloseOwnerTransaction(const std::string& owner, const char* operation);
    void ExecuteTranslated(const std::string& sql, const std::vector<foundation::DbValue>* params);

    std::unique_ptr<CDaoWorkspace> m_workspace;
    std::string m_connect;
    std::string m_path;
    std::vector<std::string> m_owners;
    std::unique_ptr<platform::SqliteConnection> m_connection;
    std::unique_ptr<platform::FileLock> m_lock;
    std::vector<CDaoRecordset*> m_recordsets;
    std::set<std::string> m_deferredTables; // lower-cased names
    int m_busyTimeoutMs = -1;               // the write patience
};

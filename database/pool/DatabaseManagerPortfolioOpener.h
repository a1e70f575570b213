#pragma once

#include "database/pool/DatabaseManagerOpener.h"
#include "database/portfolio/UDBDatabase.h"

class CDatabaseManager;

namespace database {

// The portfolio database object the connection pool hands out. It reaches the function database
// through the pool for what a portfolio look-up needs of it (definition names and default
// preprocessing), each time under its own owner tag, so nested acquisitions of the thread share
// the function database object.
class PooledPortfolioDatabase : public CUDBDatabase {
public:
    explicit PooledPortfolioDatabase(CDatabaseManager& pool) : m_pool(pool) {}

    bool LookupFunctionDefName(long functionDefId, std::string& name) override;
    bool LookupFunctionDefPreprocessing(long functionDefId, short& value) override;

private:
    CDatabaseManager& m_pool;
};

// The pool's opener of the portfolio database (kind 0): the first open of a run with the checks
// the options ask for (CUDBDatabase::Open), later ones without (CUDBDatabase::OpenFile).
class DatabaseManagerPortfolioOpener : public DatabaseManagerOpener {
public:
    explicit DatabaseManagerPortfolioOpener(CDatabaseManager& pool) : m_pool(pool) {}

    std::unique_ptr<CKDBDatabase> CreateDatabase(int kind) override;
    void OpenFull(CKDBDatabase& database, int kind, unsigned options) override;
    void OpenQuick(CKDBDatabase& database, int kind, unsigned options) override;
    bool GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId, long& groupId) override;
    bool CheckSizeAndRemindCompact(CKDBDatabase& portfolio, bool post, bool skipReminder) override;
    bool IsNearSizeLimit(CKDBDatabase& portfolio) override;

private:
    CDatabaseManager& m_pool;
};

// The portfolio file's size check behind the compact reminder. Compacting is advisable when it
// would reclaim at least 10,000,000 bytes and the file is 1,500,000,000 bytes or more (a warning,
// whatever the interval), or when the last message is two days old (not counting that with
// ignoreInterval). With post, the message is added (source -3), now (seconds since 1970) is stored
// under "Remind Compact Last Date" and processing state 2 is announced.
bool CheckPortfolioSizeAndRemindCompact(CUDBDatabase& portfolio, bool post, bool ignoreInterval, double now);
// True when the portfolio file is 1,750,000,000 bytes or more: too close to the limit for an import.
bool IsPortfolioNearSizeLimit(CUDBDatabase& portfolio);

} // namespace database

#pragma once

#include "database/DatabaseManagerOpener.h"
#include "database/UDBDatabase.h"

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

private:
    CDatabaseManager& m_pool;
};

} // namespace database

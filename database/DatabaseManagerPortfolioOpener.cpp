/*
 * Builds portfolio database objects for the connection pool, opens them, and answers the look-ups
 * that need a second database or an exchange row. The opener passes its pool to each object it
 * creates, and that object later borrows the function database from the same pool. Each borrow is
 * paired with a release under the same tag, after exceptions have been caught and reported.
 */
#include "database/DatabaseManagerPortfolioOpener.h"

#include "database/DatabaseManager.h"
#include "database/MDBDatabase.h"
#include "database/MDBFunctionDefsTable.h"
#include "foundation/AppServices.h"
#include "foundation/DaoException.h"
#include "foundation/ExchangeInfo.h"

namespace database {

namespace {

// Owner tags of the function database acquisitions.
constexpr const char* kFunctionNameTag = "FS:E";
constexpr const char* kPreprocessingTag = "UDB:DPTFID";

} // namespace

// True means only that the function database was acquired: if the look-up throws, the error is
// reported and name stays empty.
bool PooledPortfolioDatabase::LookupFunctionDefName(long functionDefId, std::string& name)
{
    name.clear();
    CMDBDatabase* functions = m_pool.AcquireFunctionDatabase(kFunctionNameTag);
    if (!functions)
        return false;
    try {
        name = functions->GetFunctionDefName(static_cast<std::int32_t>(functionDefId));
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
    m_pool.ReleaseDatabase(kFunctionNameTag, functions);
    return true;
}

bool PooledPortfolioDatabase::LookupFunctionDefPreprocessing(long functionDefId, short& value)
{
    value = 0;
    CMDBDatabase* functions = m_pool.AcquireFunctionDatabase(kPreprocessingTag);
    if (!functions)
        return false;
    bool found = false;
    try {
        // Declared inside the try so that the set is destroyed before its database goes back to
        // the pool.
        CMDBFunctionDefsSet set(functions);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF()) {
            value = set.m_nDefaultPreprocessing;
            // Set before Close, so a throw from Close is reported but the value already read still
            // counts as found.
            found = true;
        }
        set.Close();
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
    m_pool.ReleaseDatabase(kPreprocessingTag, functions);
    return found;
}

std::unique_ptr<CKDBDatabase> DatabaseManagerPortfolioOpener::CreateDatabase(int kind)
{
    if (kind != kPortfolioDatabase)
        return nullptr;
    return std::make_unique<PooledPortfolioDatabase>(m_pool);
}

// The option bits reach CUDBDatabase::Open unchanged, so 0xA creates a missing file and checks the
// schema, but without 0x4 refuses to upgrade an older one.
void DatabaseManagerPortfolioOpener::OpenFull(CKDBDatabase& database, int, unsigned options)
{
    if (auto* portfolio = dynamic_cast<CUDBDatabase*>(&database))
        portfolio->Open(static_cast<int>(options));
}

void DatabaseManagerPortfolioOpener::OpenQuick(CKDBDatabase& database, int, unsigned)
{
    if (auto* portfolio = dynamic_cast<CUDBDatabase*>(&database))
        portfolio->OpenFile();
}

// On false, groupId keeps the caller's value.
bool DatabaseManagerPortfolioOpener::GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId,
                                                                  long& groupId)
{
    auto* udb = dynamic_cast<CUDBDatabase*>(&portfolio);
    CExchangeInfo exchange;
    if (!udb || !udb->GetExchange(exchangeId, exchange))
        return false;
    groupId = exchange.m_symbolSourceGroupId;
    return true;
}

} // namespace database

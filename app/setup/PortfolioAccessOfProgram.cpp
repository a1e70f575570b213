#include "app/setup/PortfolioAccessOfProgram.h"

#include "app/OrvantaApp.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"

namespace app {

CUDBDatabase* PortfolioAccessOfProgram::AcquirePortfolio(const std::string& tag)
{
    CDatabaseManager* pool = m_appOfAccess.Pool();
    return pool && m_appOfAccess.IsWorkDirectoryOpen() ? pool->AcquirePortfolioDatabase(tag, kAcquireNoMessageBox)
                                                       : nullptr;
}

void PortfolioAccessOfProgram::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    if (CDatabaseManager* pool = m_appOfAccess.Pool(); pool && database)
        pool->ReleaseDatabase(tag, database);
}

} // namespace app

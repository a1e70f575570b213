#include "database/pool/PortfolioHold.h"

#include "database/portfolio/UDBDatabase.h"

namespace database {

PortfolioHold::PortfolioHold(PortfolioAccess* access, std::string tag, CUDBDatabase* given)
    : m_access(access), m_database(given), m_tag(std::move(tag))
{
    if (!m_database && m_access) {
        m_database = m_access->AcquirePortfolio(m_tag);
        m_acquired = m_database != nullptr;
    }
}

PortfolioHold::PortfolioHold(CDatabaseManager* pool, CUDBDatabase* given, std::string tag, unsigned options)
    : m_pool(pool), m_database(given), m_tag(std::move(tag))
{
    if (!m_database && m_pool) {
        m_database = m_pool->AcquirePortfolioDatabase(m_tag, options);
        m_acquired = m_database != nullptr;
    }
}

void PortfolioHold::Release()
{
    if (m_acquired) {
        if (m_access)
            m_access->ReleasePortfolio(m_tag, m_database);
        else if (m_pool)
            m_pool->ReleaseDatabase(m_tag, m_database);
    }
    m_acquired = false;
    m_database = nullptr;
}

} // namespace database

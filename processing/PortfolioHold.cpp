/*
 * Takes the caller's portfolio database, or acquires one from the pool, and gives back only what
 * it acquired itself.
 */
#include "processing/PortfolioHold.h"

#include "database/portfolio/UDBDatabase.h"

namespace processing {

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
    if (m_acquired && m_pool)
        m_pool->ReleaseDatabase(m_tag, m_database);
    // Cleared so that a second call, such as the destructor's, releases nothing.
    m_acquired = false;
    m_database = nullptr;
}

} // namespace processing

#include "database/pool/MDBPoolFormatNames.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"

namespace database {

std::optional<std::string> MDBPoolFormatNames::GetFormatName(long formatId, const char* ownerTag)
{
    CUDBDatabase* portfolio = m_pool.AcquirePortfolioDatabase(ownerTag, kAcquireCloseOnRelease);
    if (!portfolio)
        return std::nullopt;
    std::string name = portfolio->GetFormatName(formatId);
    m_pool.ReleaseDatabase(ownerTag, portfolio);
    return name;
}

std::optional<long> MDBPoolFormatNames::FindFormatId(const std::string& name, const char* ownerTag)
{
    CUDBDatabase* portfolio = m_pool.AcquirePortfolioDatabase(ownerTag, kAcquireCloseOnRelease);
    if (!portfolio)
        return std::nullopt;
    const long id = portfolio->FindFormatId(name);
    m_pool.ReleaseDatabase(ownerTag, portfolio);
    return id;
}

} // namespace database

#pragma once

#include <string>

class CUDBDatabase;

namespace database {

// Where a holder gets a portfolio database and gives it back, under one owner tag. The program's
// hosts implement it over the connection pool; tests over fixed objects. Hold one with
// PortfolioHold rather than pairing the calls by hand.
class PortfolioAccess {
public:
    virtual ~PortfolioAccess() = default;
    // Null when none can be had; a non-null one goes back through ReleasePortfolio with the tag.
    virtual CUDBDatabase* AcquirePortfolio(const std::string& tag) = 0;
    virtual void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) = 0;
};

} // namespace database

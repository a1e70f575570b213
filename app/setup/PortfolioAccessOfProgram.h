#pragma once

#include "database/pool/PortfolioAccess.h"

namespace app {

class COrvantaApp;

// The portfolio access role over the application's pool, shared by the hosts that hand the
// portfolio to code below the user interface: a portfolio only while the work directory is open,
// taken without the pool's failure box (the caller reports a refusal its own way).
class PortfolioAccessOfProgram : public virtual database::PortfolioAccess {
public:
    explicit PortfolioAccessOfProgram(COrvantaApp& app) : m_appOfAccess(app) {}

    CUDBDatabase* AcquirePortfolio(const std::string& tag) override;
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;

private:
    COrvantaApp& m_appOfAccess;
};

} // namespace app

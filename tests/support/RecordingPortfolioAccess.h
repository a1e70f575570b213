#pragma once

#include "database/pool/PortfolioAccess.h"

#include <map>
#include <mutex>
#include <string>

namespace testsupport {

// The portfolio access role over one fixed database (none: every acquisition is refused), with
// the count of acquisitions not yet given back per owner tag. A fake host derives from it beside
// its host interface; a test ends by checking that every count is back at zero. Like the program's
// pool it may be asked from several threads at once (a worker takes the portfolio while the caller
// that started it gives its own back).
class RecordingPortfolioAccess : public virtual database::PortfolioAccess {
public:
    explicit RecordingPortfolioAccess(CUDBDatabase* portfolio = nullptr) : portfolio(portfolio) {}

    CUDBDatabase* AcquirePortfolio(const std::string& tag) override
    {
        std::lock_guard lock(m_mutex);
        if (!portfolio)
            return nullptr;
        ++held[tag];
        return portfolio;
    }
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override
    {
        std::lock_guard lock(m_mutex);
        --held[tag];
        if (database != portfolio)
            ++strayReleases;
    }
    // Whether every acquisition was given back.
    bool AllReleased() const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [tag, count] : held)
            if (count != 0)
                return false;
        return true;
    }

    CUDBDatabase* portfolio;
    std::map<std::string, int> held;
    int strayReleases = 0; // releases of an object this access never handed out

private:
    mutable std::mutex m_mutex;
};

} // namespace testsupport

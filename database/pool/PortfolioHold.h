#pragma once

#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioAccess.h"

#include <string>

class CUDBDatabase;

namespace database {

// One use of a portfolio database: the one the caller handed over, else one acquired under the
// owner tag and given back when the scope ends (or at Release). It is acquired either from an
// access role or straight from the pool (by default: close on release, never a failure box);
// with neither, nothing is acquired.
class PortfolioHold {
public:
    PortfolioHold(PortfolioAccess* access, std::string tag, CUDBDatabase* given = nullptr);
    PortfolioHold(PortfolioAccess& access, std::string tag) : PortfolioHold(&access, std::move(tag)) {}
    PortfolioHold(CDatabaseManager* pool, CUDBDatabase* given, std::string tag,
                  unsigned options = kAcquireCloseOnRelease | kAcquireNoMessageBox);
    ~PortfolioHold() { Release(); }
    PortfolioHold(const PortfolioHold&) = delete;
    PortfolioHold& operator=(const PortfolioHold&) = delete;

    CUDBDatabase* get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }
    CUDBDatabase* operator->() const { return m_database; }

    // Gives an acquired database back now; the hold is empty afterwards.
    void Release();

private:
    PortfolioAccess* m_access = nullptr;
    CDatabaseManager* m_pool = nullptr;
    CUDBDatabase* m_database;
    std::string m_tag;
    bool m_acquired = false;
};

} // namespace database

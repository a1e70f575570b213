#pragma once

#include "database/pool/DatabaseManager.h"

#include <string>

class CUDBDatabase;

namespace processing {

// One use of a portfolio database object: the one the caller handed over, or one acquired from
// the pool under the owner tag (close on release, never a failure box) and released at the end
// of the scope. Without a pool nothing is acquired.
class PortfolioHold {
public:
    PortfolioHold(CDatabaseManager* pool, CUDBDatabase* given, std::string tag,
                  unsigned options = kAcquireCloseOnRelease | kAcquireNoMessageBox);
    ~PortfolioHold() { Release(); }
    PortfolioHold(const PortfolioHold&) = delete;
    PortfolioHold& operator=(const PortfolioHold&) = delete;

    CUDBDatabase* get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }

    void Release();

private:
    CDatabaseManager* m_pool;
    CUDBDatabase* m_database;
    std::string m_tag;
    bool m_acquired = false;
};

} // namespace processing

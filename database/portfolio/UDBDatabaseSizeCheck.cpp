// The portfolio object's own form of the file-size check behind the compact reminder; the rule
// itself is shared with the connection pool's opener.

#include "database/portfolio/UDBDatabase.h"

#include "database/pool/DatabaseManagerPortfolioOpener.h"

#include <ctime>

bool CUDBDatabase::CheckSizeAndRemindCompact(bool post, bool ignoreInterval)
{
    return database::CheckPortfolioSizeAndRemindCompact(*this, post, ignoreInterval,
                                                        static_cast<double>(std::time(nullptr)));
}

bool CUDBDatabase::IsNearSizeLimit()
{
    return database::IsPortfolioNearSizeLimit(*this);
}

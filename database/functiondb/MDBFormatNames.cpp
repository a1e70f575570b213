/*
 * Holds the process-wide look-up in one atomic pointer: the release on install pairs with the
 * acquire on fetch, without a lock.
 */
#include "database/functiondb/MDBFormatNames.h"

#include <atomic>

namespace database {

namespace {
std::atomic<MDBFormatNames*> g_formatNames{nullptr};
}

MDBFormatNames* InstallMDBFormatNames(MDBFormatNames* lookup)
{
    return g_formatNames.exchange(lookup, std::memory_order_acq_rel);
}

MDBFormatNames* GetMDBFormatNames()
{
    return g_formatNames.load(std::memory_order_acquire);
}

} // namespace database

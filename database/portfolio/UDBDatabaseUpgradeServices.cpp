#include "database/portfolio/UDBDatabaseUpgradeServices.h"

#include <atomic>

namespace database {

namespace {
std::atomic<UDBUpgradeServices*> g_services{nullptr};
}

UDBUpgradeServices* InstallUDBUpgradeServices(UDBUpgradeServices* services)
{
    return g_services.exchange(services);
}

UDBUpgradeServices* GetUDBUpgradeServices()
{
    return g_services.load();
}

} // namespace database

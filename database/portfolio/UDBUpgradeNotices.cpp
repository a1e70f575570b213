/*
 * Holds one process-wide pointer to the installed notices, exchanged atomically, and passes
 * messages to it while the user can see them.
 */
#include "database/portfolio/UDBUpgradeNotices.h"

#include "foundation/AppServices.h"

#include <atomic>

namespace database {

namespace {
std::atomic<UDBUpgradeNotices*> g_notices{nullptr};
}

UDBUpgradeNotices* InstallUDBUpgradeNotices(UDBUpgradeNotices* notices)
{
    return g_notices.exchange(notices);
}

void ShowUpgradeNotice(const std::string& title, const std::string& text, bool warning)
{
    // Loaded once, so the test and the call use the same pointer.
    auto* notices = g_notices.load();
    const auto& app = foundation::App();
    if (notices && app.IsInterfaceReady() && !app.IsHiddenInTray())
        notices->ShowNotice(title, text, warning);
}

} // namespace database

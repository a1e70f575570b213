#pragma once

#include <string>

namespace database {

// The notices the portfolio upgrade shows the user about what it changed. The application
// installs an implementation that shows a message box owned by the main window; without one
// (headless, tests) the notices are skipped and the upgrade does the same work.
class UDBUpgradeNotices {
public:
    virtual ~UDBUpgradeNotices() = default;

    // A message box with the information icon, or the warning icon with warning.
    virtual void ShowNotice(const std::string& title, const std::string& text, bool warning) = 0;
};

// Installs the notices (not owned; nullptr removes them). Returns the previous ones.
UDBUpgradeNotices* InstallUDBUpgradeNotices(UDBUpgradeNotices* notices);
// Shows a notice when notices are installed, the main window's interface is ready and it is not
// hidden in the tray; otherwise nothing.
void ShowUpgradeNotice(const std::string& title, const std::string& text, bool warning = false);

} // namespace database

// Upgrade steps over trading styles: the profit options of older files become trading styles, and
// the styles' own settings follow the versions that added them.

#include "database/UDBDatabase.h"

#include "database/UDBDatabaseUpgradeSupport.h"
#include "foundation/AppServices.h"

#include <string>

namespace {

// Until the trading styles are stored, the steps that convert them cannot run; they fail so that
// the file keeps its version and is converted once they can.
bool unavailable(const std::string& step)
{
    foundation::App().AddMessage(0, "The portfolio conversion step \"" + step +
                                        "\" is not available in this version of the program.",
                                 1);
    return false;
}

} // namespace

// ---- open, create and upgrade ----

bool CUDBDatabase::UpgradeProfitOptionsToTradingStyles()
{
    return unavailable("Profit Options");
}

bool CUDBDatabase::MoveTradingInputsToStyle(long, CUDBTradingStyleData&, int)
{
    return unavailable("Trading Inputs");
}

bool CUDBDatabase::UpgradeRenameOldDefaultStyles()
{
    return unavailable("Default Trading Style Names");
}

bool CUDBDatabase::UpgradeTradingStyleSizing()
{
    return unavailable("Trading Style Sizing");
}

bool CUDBDatabase::UpgradeDefaultTradingStyle()
{
    return unavailable("Default Trading Style");
}

bool CUDBDatabase::UpgradeTradingUsage()
{
    return unavailable("Trading Usage");
}

bool CUDBDatabase::UpgradeTradingStyleOptimization()
{
    return unavailable("Trading Style Optimization");
}

bool CUDBDatabase::UpgradeCreateDefaultTradingStyles()
{
    return unavailable("Default Trading Styles");
}

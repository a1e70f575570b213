#include "dialogs/data/DataDialogHost.h"

#include "foundation/time/TimeZone.h"
#include "import/ImportServices.h"

namespace dialogs {

bool DataDialogHost::LoadTimeZones(CTimeZonePtrList& zones, std::string& error)
{
    return zones.LoadFromRegistry(error);
}

std::string DataDialogHost::LookupSymbol(const std::string& ticker, short& marketType, long exchangeId, long sourceId)
{
    if (import::SymbolLookup* lookup = import::GetSymbolLookup())
        return lookup->LookupSymbol(ticker, marketType, exchangeId, sourceId);
    return {};
}

} // namespace dialogs

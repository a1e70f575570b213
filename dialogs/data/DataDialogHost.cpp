#include "dialogs/data/DataDialogHost.h"

#include "foundation/time/TimeZone.h"

namespace dialogs {

bool DataDialogHost::LoadTimeZones(CTimeZonePtrList& zones, std::string& error)
{
    return zones.LoadFromRegistry(error);
}

} // namespace dialogs

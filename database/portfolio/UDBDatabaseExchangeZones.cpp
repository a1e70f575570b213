// Refreshing the zone rules the exchanges store when the system's zone rules have changed (a new
// daylight-saving law), telling the user where bars may have been converted with the old rule.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBExchangesTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/SystemTimeZones.h"

using foundation::App;
using foundation::DateTime;

// ---- exchange time-zone refresh ----

bool CUDBDatabase::UpdateExchangeTimeZones(const foundation::TimeZoneCatalogue* catalogue)
{
    CTimeZonePtrList zones;
    std::string error;
    // A given catalogue takes the place of the registry as the source of the rules. Either way a
    // failed load ends the call before any exchange is touched.
    const bool loaded = catalogue ? zones.LoadFrom(*catalogue, error) : zones.LoadFromRegistry(error);
    if (!loaded)
        return false;
    // Without an exchange table there is nothing to refresh, which counts as success.
    if (!TableExists(tables::kExchanges))
        return true;

    struct Notice {
        long exchangeId;
        std::string name;
        bool updated;
    };
    // Filled during the scan and reported after it, so that IsExchangeUsed runs its own query once
    // the exchange recordset is gone.
    std::vector<Notice> notices;
    foundation::Guarded([&] {
        CUDBExchangesSet set(this);
        set.Open(kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext()) {
            CTimeZone stored;
            set.GetTimeZoneInformation(stored);
            // An equal rule under any name settles the matter and ends the search, even if a
            // same-named zone came earlier. Otherwise the search runs to the end, and the last
            // zone with the stored standard name becomes the replacement.
            const CTimeZone* replacement = nullptr;
            bool current = false;
            for (const auto& zone : zones) {
                if (zone->HasSameRule(stored)) {
                    current = true;
                    break;
                }
                if (zone->m_standardName == stored.m_standardName)
                    replacement = zone.get();
            }
            if (current)
                continue;
            // A stored zone whose name is in the list but whose rule differs is rewritten and
            // noted as updated. One whose name is missing too keeps its row and is noted as not
            // updated.
            if (replacement) {
                set.Edit();
                set.SetTimeZoneInformation(*replacement);
                set.Update();
            }
            notices.push_back({set.m_exchangeId, set.m_name, replacement != nullptr});
        }
    });
    for (const Notice& notice : notices) {
        const std::string lead = "The time zone information for the \"" + notice.name + "\" exchange ";
        // An updated rule is reported if an intraday series uses the exchange, an unmatched one if
        // any series does.
        if (notice.updated && IsExchangeUsed(notice.exchangeId, true))
            App().AddMessage(foundation::kSourceImport,
                             lead + "has been updated. If any intraday data series using this exchange has data "
                                    "that was imported or streamed after a recent daylight savings adjustment, you "
                                    "may want to re-import the data from after that adjustment.",
                             foundation::kMessageInfo, 0, DateTime(0.0));
        else if (!notice.updated && IsExchangeUsed(notice.exchangeId, false))
            App().AddMessage(foundation::kSourceImport,
                             lead + "does not match any known time zones defined in Windows. It could not be "
                                    "verified as being up-to-date.",
                             foundation::kMessageInfo, 0, DateTime(0.0));
    }
    return true;
}

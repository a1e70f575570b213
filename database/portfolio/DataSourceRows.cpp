#include "database/portfolio/DataSourceRows.h"

#include "database/common/DataSourceTypes.h"
#include "foundation/AppServices.h"

namespace database {

bool IsUsableFor(const DataSourceRow& source, std::int32_t requestKinds, bool allowSolutionService)
{
    if (source.dataSourceId == kSourceSolutionService && !allowSolutionService)
        return false;
    if (requestKinds == 0)
        return true;
    if ((requestKinds & DataSourceRow::kRequestIntraday) &&
        (source.flags & (DataSourceRow::kFlagIntraday | DataSourceRow::kFlagIntradayAlt)))
        return true;
    return (requestKinds & DataSourceRow::kRequestEndOfDay) && (source.flags & DataSourceRow::kFlagEndOfDay);
}

bool IsConfigured(const DataSourceRow& source, const std::function<bool(long sourceId)>& hasAccount)
{
    if ((source.flags & DataSourceRow::kFlagNeedsLogin) && !hasAccount(source.dataSourceId))
        return false;
    return !(source.flags & DataSourceRow::kFlagNeedsServer) || !source.server.empty();
}

bool IsConfigured(const DataSourceRow& source)
{
    return IsConfigured(source, [](long sourceId) {
        std::string user, password;
        return foundation::App().GetDataSourceAccount(sourceId, user, password);
    });
}

} // namespace database

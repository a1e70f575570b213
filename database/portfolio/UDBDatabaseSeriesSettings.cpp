// The settings of a series' "Data" row as its editors store them.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"

#include "foundation/AppServices.h"

#include <string>
#include <vector>

void CUDBDatabase::StoreSeriesSettings(long dataId, const database::SeriesSettings& settings, bool withoutNotice)
{
    std::string columns;
    std::vector<foundation::DbValue> values;
    auto set = [&](const char* column, foundation::DbValue value) {
        columns += std::string(columns.empty() ? "" : ", ") + column + " = ?";
        values.push_back(std::move(value));
    };
    if (settings.name)
        set("[Name]", foundation::DbValue(*settings.name));
    if (settings.ticker)
        set("[Ticker]", foundation::DbValue(*settings.ticker));
    if (settings.exchangeId)
        set("[Exchange ID]", foundation::DbValue(static_cast<std::int32_t>(*settings.exchangeId)));
    if (settings.sourceId)
        set("[Data Source ID]", foundation::DbValue(static_cast<std::int32_t>(*settings.sourceId)));
    if (settings.flags)
        set("[Flags]", foundation::DbValue(*settings.flags));
    if (columns.empty())
        return;
    values.emplace_back(static_cast<std::int32_t>(dataId));
    Execute("UPDATE [Data] SET " + columns + " WHERE [Data ID] = ?", values);
    if (withoutNotice)
        return;
    unsigned changes = 0;
    if (settings.name || settings.ticker)
        changes |= kChangeRenamed;
    if (settings.exchangeId || settings.sourceId || settings.flags)
        changes |= kChangeSettings;
    const foundation::DateTime none(0.0);
    foundation::App().NotifySeriesChanged(dataId, 0, changes, none, none, 0);
}

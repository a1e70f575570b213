// The settings of a series' "Data" row as its editors store them.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/tables/UDBDataTable.h"

#include "foundation/AppServices.h"

#include <string>
#include <vector>

database::SeriesSettingsCheck CUDBDatabase::StoreSeriesSettings(long dataId, const database::SeriesSettings& settings,
                                                                bool withoutNotice,
                                                                const database::NoticeOrigin& origin)
{
    using database::NameKind;
    using database::SeriesSettingsCheck;
    if (settings.name && database::CheckName(NameKind::kSeries, *settings.name) != database::NameCheck::kAccepted)
        return SeriesSettingsCheck::kInvalidName;
    if (settings.ticker && database::CheckName(NameKind::kTicker, *settings.ticker) != database::NameCheck::kAccepted)
        return SeriesSettingsCheck::kInvalidTicker;
    {
        // Read inside the caller's transaction: a failure throws like the write's.
        CUDBDataSet row(this);
        row.SetFilterId(CUDBDataSet::kDataId, dataId);
        row.Open(kFirstRowReadOnly);
        if (row.IsEOF())
            return SeriesSettingsCheck::kSeriesMissing;
    }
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
    if (settings.lastFilePath)
        set("[Last File Path]", foundation::DbValue(*settings.lastFilePath));
    if (settings.lastFileTime)
        set("[Last File Time]", foundation::DbValue::Date(settings.lastFileTime->Value()));
    if (settings.baseConversionDataId)
        set("[Base Conversion Data ID]",
            foundation::DbValue(static_cast<std::int32_t>(*settings.baseConversionDataId)));
    if (columns.empty())
        return SeriesSettingsCheck::kStored;
    values.emplace_back(static_cast<std::int32_t>(dataId));
    Execute("UPDATE [Data] SET " + columns + " WHERE [Data ID] = ?", values);
    if (withoutNotice)
        return SeriesSettingsCheck::kStored;
    unsigned changes = 0;
    if (settings.name || settings.ticker)
        changes |= kChangeRenamed;
    if (settings.exchangeId || settings.sourceId || settings.flags)
        changes |= kChangeSettings;
    if (changes != 0)
        Announce({.dataId = dataId, .groupId = origin.groupId, .flags = changes, .sender = origin.sender});
    return SeriesSettingsCheck::kStored;
}

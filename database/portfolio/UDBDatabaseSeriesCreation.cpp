// Creating an empty series, whose bars the user enters by hand or a feed streams.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"

namespace {

// The raw fields of a new series, in the order they are created.
struct RawField {
    const char* name;
    short type;
    const char* format; // null: none
};
constexpr RawField kRawFields[] = {
    {"Date", kFieldTypeMarker, nullptr}, {"Close", kFieldTypeValue, "Price"}, {"High", kFieldTypeValue, "Price"},
    {"Low", kFieldTypeValue, "Price"},   {"Open", kFieldTypeValue, "Price"},  {"Volume", kFieldTypeValue, "Integer"},
};

} // namespace

long CUDBDatabase::CreateSeries(const database::NewSeries& series)
{
    using database::CheckName;
    using database::NameCheck;
    using database::NameKind;
    const std::string& name = series.name.empty() ? series.ticker : series.name;
    if (CheckName(NameKind::kTicker, series.ticker) != NameCheck::kAccepted ||
        CheckName(NameKind::kSeries, name) != NameCheck::kAccepted)
        return 0;
    long id = 0;
    bool complete = false;
    // Whatever is thrown, of any kind, is reported and gives every write back.
    foundation::GuardedAll([&] {
        // The series comes whole or not at all.
        CDaoSavepoint scope(*this, "create_series");
        if (FindOrAddSeries(series.ticker, series.periodFlags, false) != 0)
            return;
        id = FindOrAddSeries(series.ticker, series.periodFlags, true, name);
        if (id == 0)
            return;
        // Announced as created once the whole series stands (below), not as a change of settings.
        if (StoreSeriesSettings(id,
                                {.exchangeId = series.exchangeId, .sourceId = series.sourceId, .flags = series.flags},
                                true) != database::SeriesSettingsCheck::kStored)
            return;
        {
            CUDBDataTradingSet trading(this);
            trading.SetFilterTwoIds(CUDBDataTradingSet::kDataId, id, CUDBDataTradingSet::kFieldId, 0);
            trading.Open(kFirstRowEditable);
            if (trading.IsEOF()) {
                trading.AddNew();
                trading.SetDefaults();
                trading.m_dataId = static_cast<std::int32_t>(id);
                trading.m_fieldId = 0;
            } else {
                trading.Edit();
            }
            trading.m_marketType = series.marketType;
            trading.Update();
            trading.Close();
        }
        CUDBSeriesTable values(this, id, 0);
        if (!values.OpenOrCreate(true, 0))
            return;
        for (const RawField& field : kRawFields) {
            CUDBFieldTypeInfo info;
            info.originFlags = kOriginRawData;
            info.type = field.type;
            info.formatID = field.format ? static_cast<std::int32_t>(FindFormatId(field.format)) : 0;
            if (FindOrCreateSeriesField(id, field.name, kCreateField, info) == 0)
                return;
            // The columns come with the fields, so that bars can be entered at once.
            if (field.type != kFieldTypeMarker && !values.HasField(field.name) &&
                !values.AddFieldColumn(field.name, field.type))
                return;
        }
        values.Close();
        if (!AddSeriesToGroup(id, series.groupId))
            return;
        // Raised with the membership once the savepoint is kept; given back with it otherwise.
        const foundation::DateTime none(0.0);
        Announce({.dataId = id, .flags = kChangeCreated});
        scope.Finish(true);
        complete = true;
    });
    if (!complete)
        // A value table made and given back again must not linger in the cached definitions.
        foundation::GuardedAll([&] { RefreshTableDefs(); });
    return complete ? id : 0;
}

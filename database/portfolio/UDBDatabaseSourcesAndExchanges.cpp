// The rows of the data sources and of the exchanges as their editors store them.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"

#include "foundation/Guarded.h"

#include <type_traits>

using database::DataSourceStore;
using database::ExchangeCheck;

namespace {

// The row that carries the name, compared as the column compares (without regard to case); 0
// when none. A failure throws.
template <typename Set> long idOfName(CUDBDatabase& db, const std::string& name)
{
    Set set(&db);
    set.SetFilterEquals(Set::kName, foundation::DbValue(name));
    set.Open(kFirstRowReadOnly);
    long id = 0;
    if (!set.IsEOF()) {
        if constexpr (std::is_same_v<Set, CUDBDataSourcesSet>)
            id = set.m_dataSourceId;
        else
            id = set.m_exchangeId;
    }
    set.Close();
    return id;
}

} // namespace

DataSourceStore CUDBDatabase::StoreDataSourceSettings(long sourceId, const database::DataSourceSettings& settings)
{
    if (settings.name.empty())
        return DataSourceStore::kNameMissing;
    // Only an existing row is edited: the table does not give a new row its key, and a source
    // keyed 0 would read as "no source" everywhere.
    if (sourceId == 0)
        return DataSourceStore::kSourceMissing;
    DataSourceStore answer = DataSourceStore::kFailed;
    foundation::Guarded([&] {
        const long named = idOfName<CUDBDataSourcesSet>(*this, settings.name);
        if (named != 0 && named != sourceId) {
            answer = DataSourceStore::kNameTaken;
            return;
        }
        CUDBDataSourcesSet set(this);
        set.SetFilterId(CUDBDataSourcesSet::kDataSourceId, sourceId);
        set.Open(kFirstRowEditable);
        if (set.IsEOF()) {
            answer = DataSourceStore::kSourceMissing;
            return;
        }
        set.Edit();
        set.m_name = settings.name;
        set.m_flags = settings.flags;
        set.m_notes = settings.notes;
        set.m_linkForInfo = settings.linkForInfo;
        set.m_linkForSignup = settings.linkForSignup;
        set.m_delayForEod = settings.delayForEod;
        set.Update();
        set.Close();
        answer = DataSourceStore::kStored;
    });
    return answer;
}

DataSourceStore CUDBDatabase::StoreDataSourceConnection(long sourceId, const std::string& server, std::int32_t flags)
{
    DataSourceStore answer = DataSourceStore::kFailed;
    foundation::Guarded([&] {
        CUDBDataSourcesSet set(this);
        set.SetFilterId(CUDBDataSourcesSet::kDataSourceId, sourceId);
        set.Open(kFirstRowEditable);
        if (set.IsEOF()) {
            answer = DataSourceStore::kSourceMissing;
            return;
        }
        if (set.m_server == server && set.m_flags == flags) {
            answer = DataSourceStore::kUnchanged;
            return;
        }
        set.Edit();
        set.m_server = server;
        set.m_flags = flags;
        set.Update();
        set.Close();
        answer = DataSourceStore::kStored;
    });
    return answer;
}

ExchangeCheck CUDBDatabase::CheckExchangeName(long exchangeId, const std::string& name)
{
    if (name.empty())
        return ExchangeCheck::kNameMissing;
    // A failed read is reported and lets the name pass: the write's own check refuses it then.
    long named = 0;
    foundation::Guarded([&] { named = idOfName<CUDBExchangesSet>(*this, name); });
    return named != 0 && named != exchangeId ? ExchangeCheck::kNameTaken : ExchangeCheck::kAccepted;
}

ExchangeCheck CUDBDatabase::StoreExchange(long& exchangeId, const database::ExchangeSettings& settings)
{
    if (settings.name.empty())
        return ExchangeCheck::kNameMissing;
    if (settings.weekdays == 0)
        return ExchangeCheck::kNoTradingDay;
    ExchangeCheck answer = ExchangeCheck::kFailed;
    long stored = 0;
    foundation::Guarded([&] {
        const long named = idOfName<CUDBExchangesSet>(*this, settings.name);
        if (named != 0 && named != exchangeId) {
            answer = ExchangeCheck::kNameTaken;
            return;
        }
        CUDBExchangesSet set(this);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
        set.Open(kFirstRowEditable);
        // A row deleted meanwhile is added again, under the key the table gives it.
        const bool adding = set.IsEOF();
        if (adding)
            set.AddNew();
        else
            set.Edit();
        set.m_name = settings.name;
        set.m_symbolSourceGroupId = static_cast<std::int32_t>(settings.symbolSourceGroupId);
        set.m_flags = settings.weekdays;
        set.m_openTimes = settings.openTimes;
        set.m_closeTimes = settings.closeTimes;
        set.SetTimeZoneInformation(settings.zone);
        set.Update();
        set.Close();
        stored = adding ? idOfName<CUDBExchangesSet>(*this, settings.name) : exchangeId;
        answer = stored != 0 ? ExchangeCheck::kAccepted : ExchangeCheck::kFailed;
    });
    if (answer == ExchangeCheck::kAccepted)
        exchangeId = stored;
    return answer;
}

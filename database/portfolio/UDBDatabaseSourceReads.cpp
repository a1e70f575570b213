// Copies of the data sources' and exchanges' rows for the windows, which read no record set
// themselves.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"

#include "foundation/time/Period.h"

#include <string>

namespace {

std::vector<database::DataSourceRow> dataSourceRows(CUDBDatabase& db, const char* sort)
{
    std::vector<database::DataSourceRow> rows;
    CUDBDataSourcesSet set(&db);
    if (sort)
        set.m_sort = sort;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(set.GetRow());
    return rows;
}

database::ExchangeRow exchangeRowOf(const CUDBExchangesSet& set)
{
    database::ExchangeRow row;
    row.exchangeId = set.m_exchangeId;
    row.name = set.m_name;
    row.symbolSourceGroupId = set.m_symbolSourceGroupId;
    row.flags = set.m_flags;
    row.openTimes = set.m_openTimes;
    row.closeTimes = set.m_closeTimes;
    set.GetTimeZoneInformation(row.zone);
    return row;
}

} // namespace

std::vector<database::DataSourceRow> CUDBDatabase::ReadDataSourceRows()
{
    return dataSourceRows(*this, nullptr);
}

std::vector<database::DataSourceRow> CUDBDatabase::ReadDataSourceRowsByName()
{
    return dataSourceRows(*this, CUDBDataSourcesSet::kName);
}

std::optional<database::DataSourceRow> CUDBDatabase::ReadDataSourceRow(long dataSourceId)
{
    CUDBDataSourcesSet set(this);
    set.SetFilterId(CUDBDataSourcesSet::kDataSourceId, dataSourceId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return set.GetRow();
}

std::vector<database::ExchangeRow> CUDBDatabase::ReadExchangeRows(bool byName)
{
    std::vector<database::ExchangeRow> rows;
    CUDBExchangesSet set(this);
    if (byName)
        set.m_sort = CUDBExchangesSet::kName;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(exchangeRowOf(set));
    return rows;
}

std::optional<database::ExchangeRow> CUDBDatabase::ReadExchangeRow(long exchangeId)
{
    CUDBExchangesSet set(this);
    set.SetFilterId(CUDBExchangesSet::kExchangeId, exchangeId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return exchangeRowOf(set);
}

database::IntradaySeriesPresence CUDBDatabase::ReadIntradaySeriesPresence()
{
    database::IntradaySeriesPresence presence;
    CUDBDataSet set(this);
    set.Open(kScan);
    // The first intraday series that streams settles both answers.
    for (; !set.IsEOF() && !presence.streaming; set.MoveNext())
        if ((set.m_periodFlags & foundation::kPeriodIntradayBit) != 0) {
            presence.intraday = true;
            presence.streaming = (set.m_flags & database::SeriesRow::kFlagStreaming) != 0;
        }
    return presence;
}

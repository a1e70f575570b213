// The group update of an import request: one request node per series that can be brought up to
// date, from its data source or from the file it was last imported from.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <chrono>
#include <filesystem>

namespace {

using foundation::App;
using foundation::DateTime;

// Builds the request tree that brings a group's series up to date. Each series is read from its
// "Data" row and, if it is due, becomes a request node below a top node shared by series of the
// same source or the same file. The dates of the nodes come from the last stored bar, the
// bars-back choice and the exchange's clock; text files are validated once the tree stands. The
// other methods add a single gap-fill request to an existing tree, find out whether a source's
// local data are behind, and keep the one exchange object that the download code reads.
constexpr std::int32_t kFlagUpdate = 0x10;
// Series with this source id start one bar after their last bar whatever barsBack says, and they
// do not move the request's start date.
constexpr long kFileSource = 1;
// MergeSeriesDateRange mode of a series' own first and last bar dates.
constexpr int kExistingDatesMode = 0x12;
// A "Data Sources" row whose source keeps local data that may need an update first.
constexpr std::int32_t kSourceHasLocalData = 0x10000;

// An error of whatever kind clears exists and gives date 0.0, which compares as older than a real
// file time. Otherwise seconds become days: 43200 seconds after the epoch is kUnixEpochDays + 0.5.
DateTime fileTime(const std::string& path, bool& exists)
{
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    exists = !ec;
    if (ec)
        return DateTime(0.0);
    const auto system = std::chrono::file_clock::to_sys(time);
    const double seconds = std::chrono::duration<double>(system.time_since_epoch()).count();
    return DateTime(foundation::kUnixEpochDays + seconds / foundation::kSecondsPerDay);
}

// One series' row of "Data" as the group update reads it.
struct SeriesRow {
    std::string name;
    std::string ticker;
    std::int32_t period = 0;
    DateTime start{0.0};
    DateTime end{0.0};
    std::int32_t flags = 0;
    std::string lastFilePath;
    DateTime lastFileTime{0.0};
    short lastFileType = 0;
    long sourceId = 0;
    long exchangeId = 0;
};

bool readSeries(CUDBDatabase* database, long id, SeriesRow& row)
{
    return foundation::GuardedOr(false, [&] {
        CUDBDataSet set(database);
        set.SetFilterId(CUDBDataSet::kDataId, id);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        // Filled by position, so this list must keep the order of the fields in SeriesRow. Without
        // a matching record the row is left as it was.
        row = {set.m_name,         set.m_ticker,       set.m_periodFlags,  set.m_startDate,
               set.m_endDate,      set.m_flags,        set.m_lastFilePath, set.m_lastFileTime,
               set.m_lastFileType, set.m_dataSourceId, set.m_exchangeId};
        return true;
    });
}

} // namespace

bool CImportRequest::CreateForGroupUpdate(bool updateAll, int barsBack)
{
    bool skipped = false;
    bool unchanged = false;
    if (!CreateGroupUpdateNodes(updateAll, barsBack, skipped, unchanged))
        return false;
    return validateTextFiles(true);
}

// Returns false when a node could not be created. Once the database is acquired, failures clear
// result and leave the loop instead of returning, so that the progress display is ended and the
// database released at the bottom.
bool CImportRequest::CreateGroupUpdateNodes(bool updateAll, int barsBack, bool& skippedSeries, bool& unchangedFiles)
{
    skippedSeries = unchangedFiles = false;
    CUDBDatabase* database = acquire("IR:G_CUN");
    if (!database)
        return false;
    m_overwrite = barsBack != 0;
    const DateTime now = DateTime::Now();
    // Starts at today and is moved back below to the earliest start among the source's requests.
    m_startDate = now.DatePart();
    m_endDate = now;
    bool result = InitializeTree();
    CIDList ids;
    database->GetGroupSeriesIds(m_groupId, ids, true);
    App().BeginProgress("Loading:", static_cast<int>(ids.size()));
    long previousExchange = -1;
    double exchangeOffset = 0;
    // The last date computed for barsBack > 1, for series of the same period, exchange and end.
    struct Cached {
        std::int32_t period = 0;
        long exchange = -1;
        DateTime end{0.0};
        DateTime start{0.0};
    } cached;
    for (const long id : ids) {
        if (!result)
            break;
        App().StepProgress();
        SeriesRow row;
        if (!readSeries(database, id, row))
            continue;
        const short marketType = database->GetMarketType(id, 0);
        if ((row.flags & kFlagUpdate) == 0 && !updateAll) {
            skippedSeries = true;
            continue;
        }
        // The offset is reloaded when the exchange differs from that of the previous series; an
        // exchange that cannot be read counts as offset 0.
        if (row.exchangeId != previousExchange) {
            previousExchange = row.exchangeId;
            CExchangeInfo exchange;
            exchangeOffset = database->GetExchange(row.exchangeId, exchange) ? exchange.GetOffsetFromLocalTime() : 0;
        }
        std::string name = row.name;
        if (row.period != foundation::kPeriodDaily)
            name += CUDBDatabase::DescribePeriodFlags(row.period, true, true, true);
        if (row.sourceId != 0) {
            // The bar length in days: a 360-minute bar gives 0.25. Periods without the intraday
            // bit count as one day, so a weekly series starts on the day after its last bar.
            const double bar = (row.period & foundation::kPeriodIntradayBit) != 0
                                   ? (row.period & foundation::kPeriodLengthMask) / foundation::kMinutesPerDay
                                   : 1.0;
            DateTime start = row.end + bar;
            if (barsBack == 1 && row.sourceId != kFileSource) {
                start = row.end;
            } else if (barsBack > 1 && row.sourceId != kFileSource) {
                // The computed date is reused for a series with the same period, exchange and last
                // bar, provided its own first bar lies before that date.
                if (cached.period == row.period && cached.exchange == row.exchangeId && cached.end == row.end &&
                    row.start < cached.start) {
                    start = cached.start;
                } else {
                    const DateTime found = foundation::GuardedOr(DateTime::Null(), [&] {
                        CUDBSeriesSet series(database, id, 0, 0);
                        // For barsBack 5 the offset is -4, four bars before the last one, so five
                        // stored bars are fetched again.
                        return series.GetDateAtOffset(row.end, 1 - barsBack);
                    });
                    if (found.GetStatus() != DateTime::Status::Null)
                        start = found;
                    cached = {row.period, row.exchangeId, row.end, start};
                }
            } else if (barsBack < 0 && row.sourceId != kFileSource) {
                start = row.start;
            }
            // Leaves out a series whose next bar still lies in the future by the exchange's clock.
            // With a daily bar dated today, barsBack 0 gives tomorrow and skips the series, while
            // barsBack 1 gives today and keeps it.
            if (start > now + exchangeOffset)
                continue;
            if (start < m_startDate && row.sourceId != kFileSource)
                m_startDate = start;
            CImportDataTreeNode* top = nullptr;
            for (int i = 0; i < m_tree->GetChildCount() && !top; ++i)
                if (m_tree->GetChild(i)->data().kind == kSourceKindDataSource &&
                    m_tree->GetChild(i)->data().sourceId == row.sourceId)
                    top = m_tree->GetChild(i);
            // Top nodes are matched by source id alone, so series of different periods share one;
            // it is created with periodicity 0, and the period goes on the request node.
            if (!top)
                top = CreateDataSourceNode(database, row.sourceId, 0);
            if (!top || !CreateRequestNode(top, row.ticker, name, row.exchangeId, id, row.period, start,
                                           m_endDate + exchangeOffset, marketType))
                result = false;
        } else if (!row.lastFilePath.empty()) {
            // For end-of-day files the series continues in other files: those in the same folder
            // with the same extension and a later time than the last imported one each get a node.
            if (row.lastFileType == CUDBDataSet::kLastFileEndOfDay) {
                const std::filesystem::path last(row.lastFilePath);
                std::error_code ec;
                for (const auto& entry : std::filesystem::directory_iterator(last.parent_path(), ec)) {
                    if (!entry.is_regular_file() || entry.path().extension() != last.extension())
                        continue;
                    bool exists = false;
                    if (fileTime(entry.path().string(), exists) > row.lastFileTime &&
                        !AddUpdateFileNode(entry.path().string(), row.ticker, name, id, row.period))
                        result = false;
                }
            } else {
                bool exists = false;
                const DateTime time = fileTime(row.lastFilePath, exists);
                if (!exists)
                    continue;
                // A different time is enough, older or newer. An unchanged file is read again only
                // when bars are to be overwritten.
                if (!(time == row.lastFileTime) || m_overwrite) {
                    if (!AddUpdateFileNode(row.lastFilePath, row.ticker, name, id, row.period))
                        result = false;
                } else {
                    unchangedFiles = true;
                }
            }
        }
    }
    App().EndProgress();
    release("IR:G_CUN", database);
    return result;
}

// Several series can hang below one file node, which is found again by its path as text, so a file
// used by three series appears once in the tree.
bool CImportRequest::AddUpdateFileNode(const std::string& path, const std::string& symbol, const std::string& name,
                                       long seriesId, std::int32_t periodicity)
{
    CImportDataTreeNode* file = nullptr;
    for (int i = 0; m_tree && i < m_tree->GetChildCount() && !file; ++i)
        if (m_tree->GetChild(i)->GetText() == path)
            file = m_tree->GetChild(i);
    if (!file)
        file = CreateFileNode(path);
    if (!file)
        return false;
    CImportDataTreeNode* node =
        CreateRequestNode(file, symbol, name, 0, seriesId, periodicity, DateTime(0.0), DateTime(0.0), 0);
    if (!node)
        return false;
    // Records the first and last dates the series already has on the new node; the period that
    // comes back is not used here.
    if (seriesId != 0 && m_database) {
        std::int32_t period = 0;
        m_database->MergeSeriesDateRange(seriesId, node->data().existingFirst, node->data().existingLast, period,
                                         kExistingDatesMode);
    }
    return true;
}

// Needs a tree that already has a top node, since the request goes below the first one. Returns
// null for an unknown series or one without a period.
CImportDataTreeNode* CImportRequest::AddGapFillNode(CUDBDatabase* database, long seriesId)
{
    if (!database || seriesId == 0 || !m_tree || !m_tree->GetFirstChild())
        return nullptr;
    SeriesRow row;
    if (!readSeries(database, seriesId, row) || row.period == 0)
        return nullptr;
    CImportDataTreeNode* node =
        CreateRequestNode(m_tree->GetFirstChild(), row.ticker, row.name, 0, seriesId, row.period, DateTime(0.0),
                          DateTime(0.0), database->GetMarketType(seriesId, 0));
    if (!node)
        return nullptr;
    // Set directly, because OnHistoricalData drops bars unless the request is running.
    m_state = kRequestRunning;
    m_overwrite = false;
    m_startDate = m_endDate = DateTime(0.0);
    // Emplacing over an existing suspension would end it first, so one already held is kept.
    if (!m_dataManagerSuspension)
        m_dataManagerSuspension.emplace();
    return node;
}

// The answer is worked out once and then kept, so a later call does not overwrite the choice made
// through SetUpdateNeeded. If no database can be acquired, nothing is kept and the next call tries
// again.
bool CImportRequest::CheckDataSourceUpdates()
{
    if (m_sourcesChecked)
        return m_usesUpdatableSource;
    m_usesUpdatableSource = m_updateNeeded = false;
    CUDBDatabase* database = acquire("IR_HDSRED");
    if (!database)
        return false;
    foundation::Guarded([&] {
        // The rows are collected first, so the statement is closed before CheckSourceNeedsUpdate
        // uses the same database.
        std::vector<std::pair<long, int>> sources;
        {
            auto statement = database->Connection()->Prepare(
                "SELECT \"Data Source ID\", \"Flags\", \"Delay For EOD\" FROM \"Data Sources\"");
            while (statement->Step())
                if ((static_cast<std::int32_t>(statement->ColumnDouble(1)) & kSourceHasLocalData) != 0)
                    sources.emplace_back(static_cast<long>(statement->ColumnDouble(0)),
                                         static_cast<int>(statement->ColumnDouble(2)));
        }
        for (const auto& [id, delay] : sources) {
            bool used = false;
            for (int i = 0; m_tree && i < m_tree->GetChildCount() && !used; ++i)
                for (int j = 0; j < m_tree->GetChild(i)->GetChildCount() && !used; ++j)
                    used = m_tree->GetChild(i)->GetChild(j)->GetType() == kNodeRequest &&
                           m_tree->GetChild(i)->GetChild(j)->data().sourceId == id;
            if (!used)
                continue;
            m_usesUpdatableSource = true;
            if (m_dataSource && CheckSourceNeedsUpdate(database, m_dataSource, id, delay))
                m_updateNeeded = true;
        }
    });
    release("IR_HDSRED", database);
    m_sourcesChecked = true;
    return m_usesUpdatableSource;
}

// An id of 0 stands for the request's own exchange; null comes back only when that is 0 too. The
// result points to one shared object that a call for another exchange refills, so callers must
// copy what they need before asking again.
CExchangeInfo* CImportRequest::GetExchangeInfo(CUDBDatabase* database, long exchangeId)
{
    if (exchangeId == 0)
        exchangeId = m_exchangeId;
    if (exchangeId == 0)
        return nullptr;
    if (!m_exchange)
        m_exchange = std::make_unique<CExchangeInfo>();
    if (m_exchangeCacheId != exchangeId) {
        m_exchange->Reset();
        if (database)
            (void)database->GetExchange(exchangeId, *m_exchange);
        m_exchangeCacheId = exchangeId;
    }
    return m_exchange.get();
}

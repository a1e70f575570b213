// Streaming: marked intraday series handed to their sources as streams, finished bars written into
// the series, quote changes passed to the main thread, and streaming stopped and restarted.

#include "database/common/ChangeFlags.h"
#include "database/common/DataSourceTypes.h"
#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/source/DataSource.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "processing/MainThreadDispatcher.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

using foundation::App;
using foundation::DateTime;
using foundation::daosql::QuoteName;

using foundation::kSourceDiagnostic;
using foundation::kSourceImport;
// Compared with a bar length in minutes, not seconds.
constexpr long kHourBar = 60;
constexpr int kRestartSeconds = 30;
constexpr short kUnknownException = -666;
constexpr int kEventSourceFailed = 1;
constexpr int kProcessingStreamingStarted = 5;
constexpr int kProcessingStreamingStopped = 6;
// Bits of a stream update posted to the main thread.
constexpr int kUpdateTrade = CImportManager::kStreamUpdateTrade;
// The bits can be joined, so a quote change and a trade found in the same update travel in one
// post.
constexpr int kUpdateBidAsk = CImportManager::kStreamUpdateBidAsk;
constexpr int kUpdateOutsideSession = CImportManager::kStreamUpdateOutsideSession;
// Quote kinds.
constexpr int kQuoteTickPrice = 15;
// These kinds are the numbers that GetStreamingQuoteValue accepts.
constexpr int kQuoteTickVolume = 16;
constexpr int kQuoteTickTime = 17;
constexpr int kQuoteBidPrice = 18;
constexpr int kQuoteBidSize = 19;
constexpr int kQuoteAskPrice = 20;
constexpr int kQuoteAskSize = 21;
constexpr int kQuoteBidAskTime = 22;
// Date differences are counted in days, so ten seconds is written as a fraction of the 86400 in a
// day.
constexpr double kNoticeGapDays = 10.0 / 86400.0;

// Bars are stored under whole minutes: 09:35:42 becomes 09:35:00. The update in
// StreamingBarDataReady looks for an equal date, so a key with seconds left in would miss the row
// already there.
DateTime withoutSeconds(const DateTime& date)
{
    return DateTime(date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(), 0);
}

// A copy of what streaming needs from a series row, so that the record set is closed before any
// source is called.
struct MarkedSeries {
    std::string ticker;
    std::int32_t period = 0;
    DateTime end{0.0};
    long sourceId = 0;
    long exchangeId = 0;
    // True when the series is intraday and also flagged for streaming; the flag alone on a daily
    // series does not count.
    bool marked = false;
};

// True means the row was read, not that the series is marked, so callers test `marked` as well.
// When the row is absent or the read throws, the result is false and `out` should not be used.
bool readMarked(CUDBDatabase* database, long dataId, MarkedSeries& out)
{
    return foundation::GuardedOr(false, [&] {
        CUDBDataSet set(database);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        out.ticker = set.m_ticker;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for letters beyond ASCII.
        for (char& c : out.ticker)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.period = set.m_periodFlags;
        out.end = set.m_endDate;
        out.sourceId = set.m_dataSourceId;
        out.exchangeId = set.m_exchangeId;
        out.marked = (set.m_periodFlags & foundation::kPeriodIntradayBit) != 0 &&
                     (set.m_flags & CUDBDataSet::kFlagStreaming) != 0;
        return true;
    });
}

// The codes fall into two groups. The first concerns this one series, so others may still start;
// the second concerns the source or the connection. StartStreamingSeries turns the groups into
// results 1 and 2, and unlisted codes belong to the second.
std::string streamStartText(short code, bool& aboutSeries)
{
    aboutSeries = true;
    switch (code) {
    case -16004:
        return "The market type of this symbol could not be determined and is required for downloading from this data "
               "source.";
    case -10037:
        return "Symbol is already in use. A historical request of gap fill is in progress. Try restarting streaming "
               "again in a few minutes.";
    case -10010:
        return "Symbol is already in use. Streaming of a symbol is only available for one periodicity at a time for "
               "this data source.";
    case -11:
        return "eSignal reports this service not available for this symbol.";
    default:
        break;
    }
    aboutSeries = false;
    switch (code) {
    case -14001:
        return "Prophet did not accept request to start streaming. Please check your Internet connection and try "
               "again.";
    case -10032:
        return "eSignal Data Manager not available. Please make sure the eSignal Data Manager is installed on your "
               "computer.";
    case -114:
        return "eSignal Data Manager not available. An attempt to start the eSignal Data Manager took longer than "
               "expected.";
    case kUnknownException:
        return "Internal error. Start streaming encountered unexpected exception.";
    default:
        return "Start streaming failed. (error code = " + std::to_string(code) + ")";
    }
}

} // namespace

// The order is a contract: position i here is position i in a record's fieldIds and in the values
// array of StreamingBarDataReady. Changing the order in one place would write prices into the
// wrong columns.
const std::array<const char*, 6>& CImportManager::StreamingFieldNames()
{
    static const std::array<const char*, 6> names = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};
    return names;
}

// Gives the manager's own database or one borrowed from the pool, and null when neither can be
// had. Pass the result to releaseDatabase with the same tag on each way out.
CUDBDatabase* CImportManager::acquireDatabase(const char* tag)
{
    if (m_database)
        return m_database;
    return m_pool ? m_pool->AcquirePortfolioDatabase(tag, kAcquireCloseOnRelease) : nullptr;
}

// Does nothing for the manager's own database or for null, so callers need not know where theirs
// came from.
void CImportManager::releaseDatabase(const char* tag, CUDBDatabase* database)
{
    if (!m_database && m_pool && database)
        m_pool->ReleaseDatabase(tag, database);
}

void CImportManager::post(std::function<void()> call)
{
    // The main thread may get to it after the manager has shut down or gone.
    if (m_dispatcher)
        m_dispatcher->Post([this, alive = std::weak_ptr<int>(m_alive), call = std::move(call)] {
            // The weak pointer is tested first on purpose: it is captured by value, whereas
            // m_shutdown is read through `this` and may be touched only once the manager is known
            // to exist.
            if (alive.lock() && !m_shutdown)
                call();
        });
}

// Returns 0 for a series that is not streamed. It takes m_streamLock, which is not recursive, so a
// caller holding that lock would deadlock.
long CImportManager::GetStreamingSourceType(long dataId)
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    for (long type = 1; type < kSourceSlots; ++type)
        for (const auto& record : m_streamLists[static_cast<size_t>(type)])
            if (record.dataId == dataId)
                return type;
    return 0;
}

// The record is copied out under the lock, so the caller can use it after the list has changed. As
// with GetStreamingSourceType, m_streamLock must not be held on entry.
bool CImportManager::findStreamRecord(long dataId, CStreamingDataFieldRecord& out, long& type)
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    for (type = 1; type < kSourceSlots; ++type)
        for (const auto& record : m_streamLists[static_cast<size_t>(type)])
            if (record.dataId == dataId) {
                out = record;
                return true;
            }
    // The loop leaves `type` at kSourceSlots when nothing matches. It is put back to 0 because
    // callers test for 0 and otherwise use it as an index.
    type = 0;
    out = {};
    return false;
}

// Collects the marked series, starts them one by one and reports the outcome. The result is
// m_streaming as it stands at the end, so a stop that arrives while series are still starting
// gives false even if some had started. A call while streaming is already on returns true and
// changes nothing. `why` may be null.
bool CImportManager::StartStreaming(bool automaticRestart, std::string* why)
{
    if (m_streaming)
        return true;
    if (m_shutdown) {
        if (why)
            *why = "the program is shutting down";
        return false;
    }
    CUDBDatabase* database = acquireDatabase("IM:SS");
    if (!database) {
        if (why && !m_streaming)
            *why = "the portfolio is not available";
        return m_streaming;
    }
    // Must be set before the loop, because StartStreamingSeries refuses to work while it is false.
    // It also serves as a signal: a stop during the loop clears it, which ends the loop and
    // selects the message afterwards.
    m_streaming = true;
    // A start by hand replaces a pending automatic one.
    if (!automaticRestart && m_autoRestartPending) {
        App().AddMessage(kSourceImport, "Stopping attempts to auto-restart streaming.", foundation::kMessageInfo);
        m_autoRestartPending = false;
    }
    // Counts afresh for this run: StopStreaming arms a new automatic restart only if stream data
    // has arrived since this point.
    m_streamDataSeen = false;
    App().SetProcessingState(kProcessingStreamingStarted);
    int started = 0;
    int failed = 0;
    bool generalFailure = false;
    // The ids are gathered first and the scan closed, because starting a series reads and changes
    // data of its own.
    std::vector<long> marked;
    foundation::Guarded([&] {
        CUDBDataSet set(database);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if ((set.m_periodFlags & foundation::kPeriodIntradayBit) != 0 &&
                (set.m_flags & CUDBDataSet::kFlagStreaming) != 0)
                marked.push_back(set.m_dataId);
    });
    for (const long id : marked) {
        // Result 0 is a started stream and 1 a problem of that series alone; 2, 3 and an exception
        // count as a general failure.
        const int result = foundation::GuardedOr(3, [&] { return StartStreamingSeries(database, id); });
        if (result == 0)
            ++started;
        else if (result == 1)
            ++failed;
        else
            generalFailure = true;
        // A general failure ends the loop only while nothing has started. Results 1, 2 stop at the
        // second series, whereas 0, 2 carry on, since the remaining series may belong to a source
        // that works.
        if ((generalFailure && started == 0) || !m_streaming)
            break;
    }
    releaseDatabase("IM:SS", database);
    if (started > 0) {
        if (m_streaming)
            App().AddMessage(kSourceImport,
                             "Streaming started. Data for streaming symbols since the last update will be imported "
                             "automatically.",
                             foundation::kMessageInfo);
        else
            App().AddMessage(kSourceImport, "Streaming stopped due to an asynchronous error while starting.",
                             foundation::kMessageWarning);
    } else {
        // Takes back the streaming flag and processing state set above. Passing automaticRestart
        // on leaves a pending restart in place, so a failed automatic attempt can be followed by
        // another.
        StopStreaming(false, automaticRestart);
        std::string text;
        if (generalFailure)
            text = automaticRestart ? "Streaming could not be restarted. Will try again in " +
                                          std::to_string(kRestartSeconds) + " seconds."
                                    : "Streaming could not be started due to a general connection error.";
        else if (failed > 0)
            text = "Streaming stopped due to no data series starting successfully.";
        else {
            text = "Streaming updates are not currently enabled for any data series in this portfolio.";
            // With no series marked, a further attempt would find nothing either, so the automatic
            // restart is given up.
            if (automaticRestart)
                m_autoRestartPending = false;
        }
        App().AddMessage(kSourceImport, text, foundation::kMessageWarning);
        if (why)
            *why = text;
    }
    return m_streaming;
}

// Returns 0 when the stream runs, 1 when this series cannot stream, 2 when its source failed, and
// 3 when there was nothing to start with: no database, no valid id, streaming off, or a source
// that could not be had without an initialisation error. The settings are checked before
// GetDataSource, so a badly configured series does not cause a connection.
int CImportManager::StartStreamingSeries(CUDBDatabase* database, long dataId)
{
    if (!database || dataId <= 0 || !m_streaming)
        return 3;
    MarkedSeries series;
    if (!readMarked(database, dataId, series) || !series.marked || series.ticker.empty())
        return 1;
    const short marketType = database->GetMarketType(dataId, 0);
    if (series.sourceId == 0 || series.exchangeId == 0) {
        App().AddSeriesMessage(dataId, "Data series marked for streaming, but missing data source or exchange setting.",
                               foundation::kMessageWarning);
        return 1;
    }
    // Stays 0 if the source's row is absent or cannot be read, and the test below then refuses the
    // series.
    std::int32_t sourceFlags = 0;
    foundation::Guarded([&] {
        auto statement = database->Connection()->Prepare(
            "SELECT \"Flags\" FROM \"Data Sources\" WHERE \"Data Source ID\" = ? LIMIT 1");
        statement->BindDouble(1, static_cast<double>(series.sourceId));
        if (statement->Step())
            sourceFlags = static_cast<std::int32_t>(statement->ColumnDouble(0));
    });
    // The upper bound matters for more than the message: sourceId later indexes m_streamLists.
    if ((sourceFlags & CUDBDataSourcesSet::kFlagIntradayAlt) == 0 || series.sourceId >= kSourceSlots) {
        App().AddSeriesMessage(dataId, "The selected data source is not configured to support streaming.",
                               foundation::kMessageWarning);
        return 1;
    }
    CExchangeInfo exchange;
    if (!database->GetExchange(series.exchangeId, exchange)) {
        App().AddSeriesMessage(dataId, "Internal error. The selected exchange is not valid.",
                               foundation::kMessageError);
        return 1;
    }
    bool failed = false;
    // With `quiet` false an initialisation error has already been shown to the user, so only the
    // result code is left to choose here.
    CDataSource* source = GetDataSource(series.sourceId, true, &failed, false);
    if (!source)
        return failed ? 2 : 3;
    // The source object may still sit in its slot after the connection was lost, so finding one is
    // not enough and the flag is asked as well.
    if (series.sourceId == kSourceIQFeed && m_iqFeedLost) {
        App().AddMessage(kSourceImport,
                         "Orvanta must be restarted in order to support streaming through IQFeed after the connection "
                         "has been lost.",
                         foundation::kMessageWarning);
        import::FireImportEvent(kEventSourceFailed, 0, 0.0);
        return 2;
    }
    // The reverse of MakePeriodFlags for intraday periods: the low bits hold the minutes, so a
    // 5-minute series gives 5 here and 300 for barSeconds.
    const long minutes = series.period & foundation::kPeriodLengthMask;
    // A notice only; the stream is started regardless.
    if (series.sourceId == kSourceInteractiveBrokers && minutes == kHourBar && marketType != kMarketForexSpot)
        App().AddMessage(kSourceImport,
                         "Interactive Brokers hourly historical data does not include partial hours. See \"Importing "
                         "Data from Interactive Brokers\" in the help for more information.",
                         foundation::kMessageWarning);
    CStreamRequestArgs args;
    args.symbol = series.ticker;
    args.dataId = dataId;
    args.barSeconds = minutes * foundation::kSecondsPerMinute;
    args.lastBar = series.end;
    args.exchange.opens = exchange.m_openTimes;
    args.exchange.closes = exchange.m_closeTimes;
    args.exchange.weekdayMask = exchange.TradedWeekdays();
    args.exchange.zoneName = exchange.m_zoneName;
    args.marketType = marketType;
    short code = kUnknownException;
    try {
        code = source->AddStream(args);
    } catch (const std::exception&) {
        code = kUnknownException;
    }
    if (code != 0) {
        bool aboutSeries = false;
        const std::string text = streamStartText(code, aboutSeries);
        if (aboutSeries) {
            App().AddSeriesMessage(dataId, text, foundation::kMessageError);
            return 1;
        }
        App().AddMessage(kSourceImport, text, foundation::kMessageError);
        return 2;
    }
    CStreamingDataFieldRecord record;
    record.dataId = dataId;
    // The field ids are looked up once per stream and kept in the record. StreamingBarDataReady
    // treats an id that is not positive as a field the series does not have.
    for (size_t i = 0; i < StreamingFieldNames().size(); ++i)
        record.fieldIds[i] = database->FindSeriesFieldId(dataId, StreamingFieldNames()[i], true);
    if (record.IsUsable()) {
        {
            std::lock_guard<std::mutex> lock(m_streamLock);
            m_streamLists[static_cast<size_t>(series.sourceId)].push_back(record);
        }
        App().NotifySeriesChanged({.dataId = dataId, .flags = kChangeStreaming});
        return 0;
    }
    {
        // The record is listed even though it is unusable, because StopStreamingSeries finds the
        // source through this list. Without the entry it would return 3 and the stream just added
        // would stay open in the source.
        std::lock_guard<std::mutex> lock(m_streamLock);
        m_streamLists[static_cast<size_t>(series.sourceId)].push_back(record);
    }
    StopStreamingSeries(dataId, false, false);
    App().AddSeriesMessage(dataId, "Data could not be accessed for streaming.", foundation::kMessageError);
    return 1;
}

// `sourceFailed` says the source can no longer be asked to remove its streams one by one;
// `restart` asks for automatic attempts to start again. The result is always true, also when
// streaming was already off.
bool CImportManager::StopStreaming(bool sourceFailed, bool restart)
{
    // An ordinary stop also calls off a restart still waiting; one caused by a failed source, or
    // one that asks for a restart, leaves it alone.
    if (!sourceFailed && !restart)
        m_autoRestartPending = false;
    if (m_streaming) {
        CUDBDatabase* database = acquireDatabase("IM:SStop");
        // Cleared before the series are stopped. StopStreamingSeries calls back into this method
        // when the last stream goes while the flag is set, so the order prevents a nested stop and
        // a second message.
        m_streaming = false;
        CIDList groups;
        for (long type = 1; type < kSourceSlots; ++type) {
            CDataSource* source = m_sources[static_cast<size_t>(type)].get();
            if (!source)
                continue;
            // The ids are copied because StopStreamingSeries takes the same lock and erases from
            // the same list; walking the list itself would deadlock or use a dead iterator.
            std::vector<long> ids;
            {
                std::lock_guard<std::mutex> lock(m_streamLock);
                for (const auto& record : m_streamLists[static_cast<size_t>(type)])
                    ids.push_back(record.dataId);
            }
            for (const long id : ids) {
                // Group updates are turned off here; the groups are collected instead and their
                // date ranges refreshed after all the series have stopped.
                StopStreamingSeries(id, sourceFailed, false);
                if (database)
                    database->GetSeriesGroupIds(id, groups, true);
            }
            foundation::Guarded([&] { source->StopAllStreams(); });
        }
        if (database) {
            for (const long group : groups)
                database->UpdateGroupDateRange(group, 0, 0, false, DateTime(0.0));
            releaseDatabase("IM:SStop", database);
        }
        {
            // Forgetting the exchanges makes the next run treat them as newly seen, with their
            // open or closed state taken from new trades.
            std::lock_guard<std::mutex> lock(m_streamLock);
            m_exchanges.clear();
            m_anyExchangeOpen = m_anyExchangeClosed = false;
        }
        App().SetProcessingState(kProcessingStreamingStopped);
    }
    // Placed outside the block above, so a restart can be armed even when streaming has already
    // been turned off. Without data since the last start no new restart is armed, which keeps a
    // source that never delivered from being tried again on this ground.
    if (restart && m_streamDataSeen) {
        m_autoRestartPending = true;
        // The timer is started once; while it runs, a further stop leaves its countdown as it is.
        if (!m_timerRunning) {
            m_restartCountdown = 0;
            m_host->StartImportTimer();
            m_timerRunning = true;
        }
    }
    return true;
}

// Returns 0 when the stream was removed, 2 when the source refused or threw, and 3 when the series
// was not streamed. With 2 the record is dropped all the same, so the manager no longer counts the
// series as streaming. When the last stream goes, streaming as a whole is ended.
int CImportManager::StopStreamingSeries(long dataId, bool sourceFailed, bool updateGroups)
{
    const long type = dataId > 0 ? GetStreamingSourceType(dataId) : 0;
    CDataSource* source = type > 0 ? m_sources[static_cast<size_t>(type)].get() : nullptr;
    if (!source)
        return 3;
    int result = 0;
    if (!sourceFailed) {
        const short code =
            foundation::GuardedOr<short>(kUnknownException, [&] { return source->RemoveStream(dataId); });
        if (code != 0) {
            result = 2;
            if (App().IsDiagnosticMode())
                App().AddMessage(kSourceDiagnostic,
                                 "BWMode: Stop streaming failed. (return code = " + std::to_string(code) + ")",
                                 foundation::kMessageDiagnostic);
        }
    }
    // Looks at the lists of all sources, under the same lock as the erase, so the answer fits the
    // state this call left behind.
    bool anyLeft = false;
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        std::erase_if(m_streamLists[static_cast<size_t>(type)],
                      [&](const CStreamingDataFieldRecord& r) { return r.dataId == dataId; });
        for (const auto& list : m_streamLists)
            anyLeft = anyLeft || !list.empty();
    }
    // Sent after the lock is released, since a listener may ask the manager about its streams.
    // OnSeriesChanged does not listen for this flag, so the notice does not come back as another
    // stop.
    App().NotifySeriesChanged({.dataId = dataId, .flags = kChangeStreaming});
    if (m_streaming && !anyLeft) {
        App().AddMessage(kSourceImport, "No current data series are marked for streaming. Streaming has been stopped.",
                         foundation::kMessageInfo);
        StopStreaming(false, false);
    }
    // StopStreaming passes false because it refreshes the groups itself at its end.
    if (updateGroups) {
        if (CUDBDatabase* database = acquireDatabase("IM:SDID")) {
            CIDList groups;
            database->GetSeriesGroupIds(dataId, groups, true);
            for (const long group : groups)
                database->UpdateGroupDateRange(group, 0, 0, false, DateTime(0.0));
            releaseDatabase("IM:SDID", database);
        }
    }
    return result;
}

// Compares what the series row now asks for with what is actually streamed, and acts on the
// difference. Notices about values or streaming state are ignored, otherwise each stored bar would
// lead to a read of the settings.
void CImportManager::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    const long dataId = static_cast<long>(notice.dataId);
    const unsigned changeFlags = notice.flags;
    // A new or removed series, a new ticker (the stream's symbol) or new settings (source, marking).
    if (!m_streaming || (changeFlags & (kChangeCreated | kChangeRemoved | kChangeRenamed | kChangeSettings)) == 0)
        return;
    CUDBDatabase* database = acquireDatabase("IM:OSC");
    if (!database)
        return;
    MarkedSeries series;
    // A removed series is not looked up at all and counts as unmarked, so its stream is stopped.
    const bool marked = (changeFlags & kChangeRemoved) == 0 && readMarked(database, dataId, series) && series.marked;
    // This is the source that streams the series now, or 0. The row may already name a different
    // one.
    const long type = GetStreamingSourceType(dataId);
    if (type != 0) {
        if (!marked) {
            StopStreamingSeries(dataId, false, true);
        } else if (series.sourceId != type || (changeFlags & kChangeRenamed) != 0) {
            StopStreamingSeries(dataId, false, true);
            StartStreamingSeries(database, dataId);
        }
    } else if (marked) {
        StartStreamingSeries(database, dataId);
    }
    releaseDatabase("IM:OSC", database);
}

// Called by a source when a quote or trade has come in. It takes the change flags off the stream
// record, turns them into bits and posts them, so the host is called from the dispatcher's thread
// and not from here. The two id lists keep fast quotes from piling up: three bid changes before
// the main thread gets round to them lead to one post, and the host then reads the latest values.
void CImportManager::OnStreamUpdated(CDataSource* source, long dataId)
{
    if (!source || dataId == 0 || m_shutdown)
        return;
    ++m_callbacksInProgress;
    m_streamDataSeen = true;
    if (CStreamRecord* stream = source->FindStream(dataId)) {
        int bits = 0;
        {
            // Two locks are held together, the stream's guard first and then m_idLock. Code that
            // needs both must take them in this order to avoid a deadlock.
            std::lock_guard<std::mutex> streamLock(stream->guard);
            std::lock_guard<std::mutex> lock(m_idLock);
            if (stream->quoteUpdated) {
                // Reset under the guard, so a quote that arrives afterwards raises it again and is
                // not lost.
                stream->quoteUpdated = false;
                if (AddUniqueId(m_bidAskUpdated, dataId))
                    bits |= kUpdateBidAsk;
            }
            if (stream->trade) {
                stream->trade = false;
                if (AddUniqueId(m_tickUpdated, dataId))
                    bits |= kUpdateTrade;
                if (!stream->inSession)
                    bits |= kUpdateOutsideSession;
            }
        }
        if (bits != 0)
            post([this, dataId, bits] { ProcessStreamUpdate(dataId, bits); });
    }
    --m_callbacksInProgress;
}

// The posted half of OnStreamUpdated.
void CImportManager::ProcessStreamUpdate(long dataId, int bits)
{
    {
        // The ids are taken off the lists before the host is called. A change arriving while the
        // host works can then be posted anew; clearing them afterwards would swallow it.
        std::lock_guard<std::mutex> lock(m_idLock);
        if ((bits & kUpdateBidAsk) != 0)
            std::erase(m_bidAskUpdated, dataId);
        if ((bits & kUpdateTrade) != 0)
            std::erase(m_tickUpdated, dataId);
    }
    // Only trades say whether the exchange is in session; a quote change alone leaves its state as
    // it was.
    if ((bits & kUpdateTrade) != 0)
        noteExchange(dataId, (bits & kUpdateOutsideSession) != 0);
    m_host->OnStreamUpdate(dataId, bits);
}

// Keeps one record per exchange with the series seen on it, and announces when it opens or closes.
// The session is not worked out here: `closed` comes from the latest trade. m_streamLock is held
// to the end because `record` points into m_exchanges, so nothing called from here may take that
// lock again.
void CImportManager::noteExchange(long dataId, bool closed)
{
    std::string name;
    long exchangeId = 0;
    bool change = false;
    bool fresh = false;
    CStreamingExchangeRecord* record = nullptr;
    std::lock_guard<std::mutex> lock(m_streamLock);
    // A series already filed under an exchange is found without the database, which matters as
    // this runs for trade after trade.
    for (auto& r : m_exchanges)
        if (std::find(r.dataIds.begin(), r.dataIds.end(), dataId) != r.dataIds.end())
            record = &r;
    if (!record) {
        CUDBDatabase* database = acquireDatabase("IM:PSU");
        if (!database)
            return;
        MarkedSeries series;
        if (readMarked(database, dataId, series))
            exchangeId = series.exchangeId;
        foundation::Guarded([&] {
            auto statement =
                database->Connection()->Prepare("SELECT \"Name\" FROM \"Exchanges\" WHERE \"Exchange ID\" = ?");
            statement->BindDouble(1, static_cast<double>(exchangeId));
            if (statement->Step())
                name = std::string(statement->ColumnText(0));
        });
        releaseDatabase("IM:PSU", database);
        // The database has been released by now. Nothing is remembered for a series without an
        // exchange, so its next trade looks it up again.
        if (exchangeId == 0)
            return;
        // The exchange may be known already through another series; then this series joins that
        // record and no second one is made.
        for (auto& r : m_exchanges)
            if (r.exchangeId == exchangeId)
                record = &r;
        if (record) {
            record->dataIds.push_back(dataId);
        } else {
            // The notice date starts at 0, which the check below takes as never announced, so a
            // first message is not held back.
            m_exchanges.push_back({exchangeId, name, closed, DateTime(0.0), {dataId}});
            record = &m_exchanges.back();
            fresh = true;
        }
    }
    // Left empty when there is nothing to say, for instance when a further trade confirms the
    // known state.
    std::string text;
    bool diagnostic = false;
    if (closed) {
        // A newly seen closed exchange is always worth a message, because no bars will come from
        // it. A newly seen open one is the normal case and is mentioned in diagnostic mode only.
        if (fresh) {
            m_anyExchangeClosed = true;
            text = "currently closed.";
        } else if (!record->closed) {
            record->closed = true;
            change = true;
            text = "now closed.";
        }
        if (!text.empty())
            text += " New streaming bars will not be available until this exchange returns to being open.";
    } else {
        if (fresh) {
            m_anyExchangeOpen = true;
            if (App().IsDiagnosticMode()) {
                text = "currently open.";
                diagnostic = true;
            }
        } else if (record->closed) {
            record->closed = false;
            change = true;
            text = "now open. New streaming bars are now being created.";
        }
    }
    const DateTime now = DateTime::Now();
    // Limits each exchange to one message in ten seconds. If it closes and a trade 4 seconds later
    // shows it open, the second message is left out, but the record still changes to open.
    if (!text.empty() && (record->lastNotice.Value() == 0.0 || now - record->lastNotice > kNoticeGapDays)) {
        App().AddMessage(kSourceImport,
                         std::string(diagnostic ? "BWMode: " : "") + "The exchange \"" + record->name + "\" is " + text,
                         foundation::kMessageInfo);
        record->lastNotice = now;
    }
    // Both flags are worked out again from all records, since one exchange changing says nothing
    // about the others. With one open and one closed, both are true.
    if (change) {
        m_anyExchangeOpen = m_anyExchangeClosed = false;
        for (const auto& r : m_exchanges)
            (r.closed ? m_anyExchangeClosed : m_anyExchangeOpen) = true;
    }
}

// Hands out the bar still being built. `bar` is reset first and stays empty when the series is not
// streamed, the session is closed, the gap fill is in its first stage or no dated bar has begun,
// so the caller must check it for validity.
void CImportManager::GetCurrentStreamingBar(long dataId, CStreamBar& bar)
{
    bar = CStreamBar{};
    const long type = dataId != 0 ? GetStreamingSourceType(dataId) : 0;
    CDataSource* source = type > 0 ? m_sources[static_cast<size_t>(type)].get() : nullptr;
    CStreamRecord* stream = source ? source->FindStream(dataId) : nullptr;
    if (!stream)
        return;
    std::lock_guard<std::mutex> lock(stream->guard);
    // The write index marks the bar under construction; finished bars wait at the read index for
    // StreamingBarDataReady.
    const CStreamBar& building = stream->ring[static_cast<size_t>(stream->writeIndex)];
    if (!stream->inSession || stream->state == 0 || !building.valid || building.date.Value() == 0.0)
        return;
    bar = building;
    // Cut to the minute like the key of a stored bar, so the building bar and the finished one
    // carry the same date.
    bar.date = withoutSeconds(building.date);
}

// Reads one value from the stream record under its guard. An unknown series or kind gives the
// missing value, whereas a time that is not valid gives 0.0, so callers have two different
// "nothing" results to expect.
double CImportManager::GetStreamingQuoteValue(long dataId, int kind)
{
    const long type = dataId != 0 ? GetStreamingSourceType(dataId) : 0;
    CDataSource* source = type > 0 ? m_sources[static_cast<size_t>(type)].get() : nullptr;
    CStreamRecord* stream = source ? source->FindStream(dataId) : nullptr;
    if (!stream)
        return foundation::kMissingValue;
    std::lock_guard<std::mutex> lock(stream->guard);
    switch (kind) {
    case kQuoteTickPrice:
        return stream->tickPrice;
    case kQuoteTickVolume:
        return stream->tickVolume;
    case kQuoteTickTime:
        return stream->tickTime.IsValid() ? stream->tickTime.Value() : 0.0;
    case kQuoteBidPrice:
        return stream->bid;
    case kQuoteBidSize:
        return static_cast<double>(stream->bidSize);
    case kQuoteAskPrice:
        return stream->ask;
    case kQuoteAskSize:
        return static_cast<double>(stream->askSize);
    case kQuoteBidAskTime:
        return stream->bidAskTime.IsValid() ? stream->bidAskTime.Value() : 0.0;
    default:
        return foundation::kMissingValue;
    }
}

// Returns a copy made under the lock; the list may change as soon as the call returns.
std::vector<long> CImportManager::GetDeferredSeries()
{
    std::lock_guard<std::mutex> lock(m_idLock);
    return m_deferred;
}

// Second attempt for bars that could not be written because the database or the series was in use.
void CImportManager::RetryStreamingBar(long dataId)
{
    {
        std::lock_guard<std::mutex> lock(m_idLock);
        // The id must leave the list before the new attempt. StreamingBarDataReady posts a retry
        // only for an id it newly adds, so if the series were still busy with its id on the list,
        // no further retry would follow.
        std::erase(m_deferred, dataId);
    }
    // If the series has stopped streaming in the meantime, the retry ends here.
    const long type = GetStreamingSourceType(dataId);
    if (type > 0)
        if (CDataSource* source = m_sources[static_cast<size_t>(type)].get())
            StreamingBarDataReady(source, dataId);
}

// Moves finished bars from the stream's ring into the series table. It counts the waiting bars,
// writes them oldest first under the series' write lock, takes each off the ring once it is dealt
// with, then widens the series' dates and sends the notices. If the database or the lock cannot be
// had, the bars stay in the ring and a retry is posted through the deferred list.
void CImportManager::StreamingBarDataReady(CDataSource* source, long dataId)
{
    if (!source || dataId == 0)
        return;
    // Lowered by hand on the last line. The method has no return in between; one added there must
    // lower the count too, or shut-down would wait for a handler that has ended.
    ++m_callbacksInProgress;
    // Shut-down does not end the call at once: the waiting bars are still taken off the ring, just
    // not stored.
    bool accept = !m_shutdown;
    CStreamingDataFieldRecord record;
    long type = 0;
    findStreamRecord(dataId, record, type);
    // The caller must be the source that streams the series now. After a series has moved to
    // another source, bars from the old one are refused.
    if (accept && (type == 0 || m_sources[static_cast<size_t>(type)].get() != source)) {
        if (App().IsDiagnosticMode())
            ReportMessage(dataId, "BWMode: StreamingBarDataReady() without active request or stream.",
                          foundation::kMessageDiagnostic);
        accept = false;
    }
    CStreamRecord* stream = source->FindStream(dataId);
    int pending = 0;
    if (stream) {
        std::lock_guard<std::mutex> lock(stream->guard);
        // A snapshot: bars finished while this call is writing are left for a later one.
        pending = stream->count;
    }
    bool busy = false;
    bool written = false;
    // Bars that cannot be stored are discarded, so they do not fill the ring or turn up after a
    // later start.
    if (stream && pending > 0 && (!accept || !record.IsUsable())) {
        for (int i = 0; i < pending; ++i)
            stream->PopBar();
    } else if (stream && pending > 0) {
        m_streamDataSeen = true;
        CUDBDatabase* database = acquireDatabase("IM:C_SBDR");
        if (!database) {
            busy = true;
        } else {
            DateTime start;
            long barSeconds = 0;
            {
                std::lock_guard<std::mutex> lock(stream->guard);
                // The ring is read oldest first, so the first waiting bar gives the start of the
                // changed range.
                start = withoutSeconds(stream->ring[static_cast<size_t>(stream->readIndex)].date);
                barSeconds = stream->barSeconds;
            }
            // The task manager times how long the fields of a cluster of arrivals take to catch up.
            const std::int32_t periodFlags = MakePeriodFlags(3, barSeconds);
            // Paired with OnStreamingClusterUpdated below, which is reached even when the write
            // lock is refused or no bar is stored.
            m_host->OnStreamingClusterBegins(periodFlags, type);
            DateTime latest = start;
            // Held in an optional so that it can be ended at a chosen point, before the database
            // is released, and not at the end of the block.
            std::optional<foundation::SeriesChangeScope> change(std::in_place, dataId, 0, true);
            // The lock lives as long as this if and its else, so it is free again before the
            // series row is edited and listeners are told. When it is refused, no bar has been
            // taken off the ring yet.
            if (foundation::SeriesWriteLock lock(dataId); !lock.Granted()) {
                busy = true;
            } else {
                // The columns of the six fields the series has, named like the fields.
                std::vector<std::pair<size_t, std::string>> columns;
                // Both statements are built from this list alone. A series without Open Interest
                // gets an update of five columns and an insert with six marks, the date being the
                // sixth.
                for (size_t i = 0; i < record.fieldIds.size(); ++i)
                    if (record.fieldIds[i] > 0) {
                        std::string column = StreamingFieldNames()[i];
                        foundation::DotToTilde(column);
                        columns.emplace_back(i, column);
                    }
                const std::string table = QuoteName(CUDBSeriesTable::TableNameFor(dataId, 0));
                std::string assignments;
                std::string names = "\"Date\"";
                std::string marks = "?";
                for (const auto& [index, column] : columns) {
                    (void)index;
                    assignments += (assignments.empty() ? "" : ", ") + QuoteName(column) + " = ?";
                    names += ", " + QuoteName(column);
                    marks += ", ?";
                }
                for (int i = 0; i < pending; ++i) {
                    CStreamBar bar;
                    {
                        // The guard is held just for the copy, so the source can go on adding
                        // ticks while the database writes.
                        std::lock_guard<std::mutex> lock(stream->guard);
                        bar = stream->ring[static_cast<size_t>(stream->readIndex)];
                    }
                    const double barValues[] = {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.openInterest};
                    // A rejected bar is reported and still taken off the ring below; left in place
                    // it would block the bars behind it.
                    if (bar.valid && (!bar.date.IsValid() || bar.date.Value() == 0.0)) {
                        ReportMessage(dataId, "Streaming data buffer had invalid date. Record was skipped.",
                                      foundation::kMessageError);
                    } else if (bar.valid &&
                               !std::all_of(std::begin(barValues), std::end(barValues), import::IsMarketValue)) {
                        // Whatever the source let through, no bar of a value no market sends is stored.
                        ReportMessage(dataId,
                                      "Streaming data buffer had a price or volume no market can have. Record was "
                                      "skipped.",
                                      foundation::kMessageError);
                    } else if (bar.valid) {
                        const DateTime key = withoutSeconds(bar.date);
                        const double values[] = {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.openInterest};
                        // Update and insert share one guard, so a failure in either leaves
                        // `stored` false.
                        const bool stored = foundation::Guarded([&] {
                            database->PrepareForWrite();
                            auto update = database->Connection()->Prepare("UPDATE " + table + " SET " + assignments +
                                                                          " WHERE \"Date\" = ?");
                            // The parameters follow the text of the statement: the values first
                            // and the date last, as it stands in the WHERE clause. The insert
                            // below is the other way round, with the date as parameter 1.
                            int p = 1;
                            for (const auto& [index, column] : columns) {
                                (void)column;
                                update->BindDouble(p++, values[index]);
                            }
                            update->BindDouble(p, key.Value());
                            update->Run();
                            // The update is tried first because a gap fill may have stored this
                            // minute already; the insert runs when no row was changed. A bar of
                            // 09:35:42 thus overwrites the 09:35:00 row and does not add a second
                            // one.
                            if (database->Connection()->Changes() > 0) {
                                if (App().IsDiagnosticMode())
                                    ReportMessage(dataId,
                                                  "Streaming bar overwriting existing data for " +
                                                      key.Format("%m/%d/%Y %#I:%M:%S%p"),
                                                  foundation::kMessageDiagnostic);
                            } else {
                                auto insert = database->Connection()->Prepare("INSERT INTO " + table + " (" + names +
                                                                              ") VALUES (" + marks + ")");
                                insert->BindDouble(1, key.Value());
                                int q = 2;
                                for (const auto& [index, column] : columns) {
                                    (void)column;
                                    insert->BindDouble(q++, values[index]);
                                }
                                insert->Run();
                            }
                        });
                        // The loop ends before PopBar, so this bar and those behind it remain in
                        // order for the next call. If the second of three bars fails, the first is
                        // stored and gone from the ring and two are left.
                        if (!stored)
                            break; // the remaining bars stay in the ring
                        written = true;
                        // Only moves forward, so a bar that arrives out of order does not shorten
                        // the range announced below.
                        if (key > latest)
                            latest = key;
                    }
                    stream->PopBar();
                }
            }
            if (written) {
                const foundation::UpdateScope update("C_SBDR");
                foundation::Guarded([&] {
                    CUDBDataSet set(database);
                    set.SetFilterId(CUDBDataSet::kDataId, dataId);
                    set.Open(kFirstRowEditable);
                    if (set.IsEOF())
                        return;
                    set.Edit();
                    // A start date of 0 means the series was empty; otherwise the stored start is
                    // kept.
                    if (set.m_startDate.IsValid() && set.m_startDate.Value() == 0.0)
                        set.m_startDate = start;
                    // The end date only grows. Bars that overwrite earlier minutes leave it where
                    // it is.
                    if (set.m_endDate < latest)
                        set.m_endDate = latest;
                    set.Update();
                });
                // Sent after the series row has its new dates, so a listener that reads the row
                // sees a range that includes these bars.
                App().NotifySeriesChanged({.dataId = dataId, .flags = kChangeValues, .first = start, .last = latest});
                // The same range is announced for each field the series has, since listeners may
                // follow a field and not the series.
                for (const long field : record.fieldIds)
                    if (field > 0)
                        App().NotifyFieldChanged({.fieldId = field,
                                                  .flags = CUDBDatabase::kChangeFieldValues,
                                                  .first = start,
                                                  .last = latest});
                database->MarkFieldsForChangedData(dataId, start, latest,
                                                   static_cast<int>(database::kRequestBarsStreamed));
            }
            if (written)
                m_host->OnStreamedBars(dataId, start, latest);
            // Ends the change scope while the database is still held and before the host hears
            // that the cluster is complete.
            change.reset();
            releaseDatabase("IM:C_SBDR", database);
            // Stage 0 marks an ordinary streamed bar, as opposed to the gap-fill stages 1 and 2
            // sent by HistoricalBarDataReady.
            m_host->OnStreamingClusterUpdated(periodFlags, type, dataId, 0, false);
        }
    }
    if (busy) {
        bool added = false;
        {
            std::lock_guard<std::mutex> lock(m_idLock);
            // A series already waiting is not posted again: that one retry handles whatever the
            // ring holds by then.
            added = AddUniqueId(m_deferred, dataId);
        }
        if (added)
            post([this, dataId] { RetryStreamingBar(dataId); });
    } else if (!written) {
        ReportMessage(dataId, "Internal error. Streaming bar could not be processed. Will retry with next bar.",
                      foundation::kMessageError);
    }
    --m_callbacksInProgress;
}

#pragma once

#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDatabaseManager;
class CDataSource;
class DataSourceFactory;
struct CStreamBar;
namespace processing {
class MainThreadDispatcher;
}

// A streaming series on a stream list: its id and the ids of its fields "Open", "High", "Low",
// "Close", "Volume" and "Open Interest" (0 when it has no such field).
struct CStreamingDataFieldRecord {
    long dataId = 0;
    std::array<long, 6> fieldIds{};
    bool IsUsable() const
    {
        for (const long id : fieldIds)
            if (id > 0)
                return true;
        return false;
    }
};

// An exchange seen while streaming: whether it is closed and which series stream on it.
struct CStreamingExchangeRecord {
    long exchangeId = 0;
    std::string name;
    bool closed = false;
    foundation::DateTime lastNotice{0.0}; // zero: no notice yet
    std::vector<long> dataIds;
};
class CImportRequest;
class CUDBDatabase;

// What the import manager needs of the main frame and the application: the target group, the
// one-second import timer, the Solution Service update and the import wizard. The program
// implements it; without one there is no window (group 1, no timer, no wizard).
class ImportManagerHost {
public:
    virtual ~ImportManagerHost() = default;
    // The group selected in the portfolio pane or the active view; 0 when none.
    virtual long GetSelectedGroup() { return 0; }
    virtual void StartImportTimer() {}
    virtual void StopImportTimer() {}
    virtual void RunServiceUpdate(int argument) { (void)argument; }
    // Shows the import wizard for the request; 2 on Cancel. -1: there is no main frame.
    virtual int RunImportWizard(CImportRequest& request)
    {
        (void)request;
        return -1;
    }
    // Whether compaction should be suggested now (asked when the queue empties).
    virtual void CheckCompactReminder() {}
    // Asks whether a file of many tickers on one date only updates the group's matching series
    // (true) rather than making one request per ticker; empty: no window to ask in (matching only).
    using TickerQuestion = std::function<bool(const std::string& fileName)>;
    virtual TickerQuestion GetTickerQuestion() { return {}; }
    // Streamed bars of one bar period from one source type begin a cluster of arrivals (the task
    // manager times how long the fields take to catch up).
    virtual void OnStreamingClusterBegins(std::int32_t periodFlags, long sourceType)
    {
        (void)periodFlags, (void)sourceType;
    }
    // A streaming series got its bars (stage 0 streamed, 1 or 2 in gap fill): the task manager
    // may process the series of the streaming cluster.
    virtual void OnStreamingClusterUpdated(std::int32_t periodFlags, long sourceType, long dataId, int stage,
                                           bool notCurrent)
    {
        (void)periodFlags, (void)sourceType, (void)dataId, (void)stage, (void)notCurrent;
    }
    // On the main thread, once the manager applied a stream's update (bits: 0x1 a trade, 0x2 a
    // bid or ask, 0x100 outside the session): the windows show the tick.
    virtual void OnStreamUpdate(long dataId, int bits) { (void)dataId, (void)bits; }
    // Streamed bars of the series, from first to last, were written (on the source's thread).
    virtual void OnStreamedBars(long dataId, foundation::DateTime first, foundation::DateTime last)
    {
        (void)dataId, (void)first, (void)last;
    }
};

// The one object through which the program imports data: it queues import requests and runs them
// one at a time on a worker thread of its own, keeps the task that stands for the queue, and
// gives the one-second tick to a request that waits for its data sources.
class CImportManager {
public:
    // Bits of a stream update the windows hear of (ImportManagerHost::OnStreamUpdate).
    static constexpr int kStreamUpdateTrade = 0x1;
    static constexpr int kStreamUpdateBidAsk = 0x2;
    static constexpr int kStreamUpdateOutsideSession = 0x100;

    // database: a portfolio object lent to every request (tests, a headless run); otherwise the
    // requests acquire theirs from the pool.
    CImportManager(CDatabaseManager* pool, CUDBDatabase* database = nullptr, ImportManagerHost* host = nullptr);
    ~CImportManager();
    CImportManager(const CImportManager&) = delete;
    CImportManager& operator=(const CImportManager&) = delete;

    // Queues an import of the files; false when they were refused, with the reason in the message
    // list and in `refusal` when given.
    bool ImportDataFromFile(long groupId, const std::vector<std::string>& fileNames, bool overwrite,
                            long targetSeriesId, std::string* refusal = nullptr);
    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                              std::int32_t periodicity, foundation::DateTime start, foundation::DateTime end);
    bool UpdateGroupData(long groupId, bool updateAll, int barsBack);
    bool RunImportWizard(long groupId);

    void AddRequest(std::unique_ptr<CImportRequest> request, bool quiet, bool isPart);
    bool RemoveRequest(CImportRequest* request);
    CImportRequest* GetActiveRequest();
    bool IsSeriesInRequests(long dataId);
    int CountRequestsUsingFile(const std::string& fileName);
    long GetDefaultExchange();
    void SetDefaultExchange(long exchangeId) { m_defaultExchange = exchangeId; }
    // Type 1 always; a vendor type when the factory makes its source and that says its client
    // software is there (a temporary object: no slot is touched, nothing initialised).
    bool IsDataSourceInstalled(long type) const { return IsDataSourceInstalled(m_factory, type); }
    static bool IsDataSourceInstalled(DataSourceFactory* factory, long type);

    // ---- data-source slots and callbacks ----
    static constexpr int kSourceSlots = 10;
    // The factory of source objects (the feeds); none: no source can be made.
    void SetDataSourceFactory(DataSourceFactory* factory) { m_factory = factory; }
    CDataSource* GetDataSource(long type, bool create, bool* failed, bool quiet);
    bool ReleaseDataSource(long type);
    const std::string& GetSourceName(long type) const { return m_sourceNames.at(static_cast<size_t>(type)); }
    static std::int32_t MakePeriodFlags(int kind, long barSeconds);
    // The handlers of the callbacks; sourceType names the reporting source.
    void OnDataSourceMessage(long sourceType, short code, long dataId, const std::string& symbol,
                             const std::string& text);
    void OnRequestProgress(long dataId, float percent);
    void HistoricalBarDataReady(CDataSource* source, long dataId);
    // Adds a message about the series (dataId above 0) or of the import.
    static void ReportMessage(long dataId, const std::string& text, int type);

    // ---- streaming ----
    // The field names a stream writes, in the order of CStreamingDataFieldRecord::fieldIds.
    static const std::array<const char*, 6>& StreamingFieldNames();
    void SetMainThreadDispatcher(processing::MainThreadDispatcher* dispatcher) { m_dispatcher = dispatcher; }
    // why, when given, says why streaming did not start (what Messages is told).
    bool StartStreaming(bool automaticRestart, std::string* why = nullptr);
    int StartStreamingSeries(CUDBDatabase* database, long dataId);
    bool StopStreaming(bool sourceFailed, bool restart);
    int StopStreamingSeries(long dataId, bool sourceFailed, bool updateGroups);
    long GetStreamingSourceType(long dataId);
    bool IsStreaming() const { return m_streaming; }
    bool IsAutoRestartPending() const { return m_autoRestartPending; }
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void ProcessStreamUpdate(long dataId, int bits);
    void GetCurrentStreamingBar(long dataId, CStreamBar& bar);
    double GetStreamingQuoteValue(long dataId, int kind);
    void OnStreamUpdated(CDataSource* source, long dataId);
    void StreamingBarDataReady(CDataSource* source, long dataId);
    void RetryStreamingBar(long dataId);
    std::vector<long> GetDeferredSeries();

    void OnImportTimer();
    // Whether the manager wants the import timer's tick (a request runs on or a restart waits).
    bool IsImportTimerWanted() const { return m_timerRunning; }
    void ClearShutdown();
    // Stops everything; true when the worker ended and the queue drained in time. The waits
    // sleep through the sleeper (tests replace it).
    bool Shutdown(foundation::TaskHandle parentTask, bool announce);
    void SetSleeper(std::function<void(int milliseconds)> sleeper) { m_sleeper = std::move(sleeper); }

    // Blocks until the worker thread has ended (tests and headless runs).
    void WaitForWorker();
    size_t QueueLength();
    // Imports not yet ended: queued, running, or out of the queue while their ending (the file's
    // report, the queue's task, the import's last event) still runs. What says the import is idle.
    size_t UnendedImportCount();
    bool IsShutDown() const { return m_shutdown; }
    long TargetGroup(long groupId);

private:
    void startWorker();
    // Queues a part that a running request split off, as the index-th of its parts.
    void queuePart(std::unique_ptr<CImportRequest> part, size_t index);
    void runActiveRequest();
    void workerMain();

    CDatabaseManager* m_pool;
    CUDBDatabase* m_database;
    ImportManagerHost m_ownHost;
    ImportManagerHost* m_host;
    std::mutex m_queueLock;  // the request queue
    std::mutex m_workerLock; // the worker thread
    std::deque<std::unique_ptr<CImportRequest>> m_queue;
    // Requests from their queueing until RemoveRequest (or the shutdown) ended them; with m_queueLock.
    size_t m_unended = 0;
    std::thread m_worker;
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_runAgain{false};
    // Written by the thread that starts the worker, read by the worker when it starts the next
    // request of the queue itself.
    std::atomic<std::thread::id> m_workerId;
    std::atomic<bool> m_shutdown{false};
    std::atomic<bool> m_timerRunning{false};
    std::atomic<bool> m_serviceUpdateRunning{false};
    std::atomic<long> m_defaultExchange{0};
    // The queue's task and its steps; with m_queueLock. A queue dropped without its last request's
    // end (a shut-down) leaves its task failed.
    foundation::HeldTask m_importTask;
    int m_importTaskSteps = 0;
    std::function<void(int)> m_sleeper;
    DataSourceFactory* m_factory = nullptr;
    std::array<std::unique_ptr<CDataSource>, kSourceSlots> m_sources;
    std::array<std::string, kSourceSlots> m_sourceNames;
    std::atomic<int> m_callbacksInProgress{0};

    CUDBDatabase* acquireDatabase(const char* tag);
    void releaseDatabase(const char* tag, CUDBDatabase* database);
    bool findStreamRecord(long dataId, CStreamingDataFieldRecord& record, long& type);
    void noteExchange(long dataId, bool closed);
    void post(std::function<void()> call);

    processing::MainThreadDispatcher* m_dispatcher = nullptr;
    // Gone with the manager: work it posted that is still queued then is dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::mutex m_streamLock; // the stream lists and the exchange records
    std::array<std::vector<CStreamingDataFieldRecord>, kSourceSlots> m_streamLists;
    std::vector<CStreamingExchangeRecord> m_exchanges;
    bool m_anyExchangeOpen = false;
    bool m_anyExchangeClosed = false;
    std::mutex m_idLock; // the three id lists
    std::vector<long> m_deferred;
    std::vector<long> m_bidAskUpdated;
    std::vector<long> m_tickUpdated;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_autoRestartPending{false};
    std::atomic<bool> m_restartInProgress{false};
    std::atomic<int> m_restartCountdown{0};
    std::atomic<bool> m_streamDataSeen{false};
    std::atomic<bool> m_iqFeedLost{false};
};

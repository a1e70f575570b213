#pragma once

#include "feeds/ib/TwsApi.h"
#include "feeds/source/DataSourceBase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace feeds {

// Codes of the Trader Workstation source.
inline constexpr short kIbConnectFailed = -16000;
inline constexpr short kIbConnectionLost = -16001;
inline constexpr short kIbServerError = -16002;
inline constexpr short kIbInterval = -16003;
inline constexpr short kIbSecurityType = -16004;
inline constexpr short kIbQueryCancelled = -16005;
inline constexpr short kIbSystemError = -16007;
inline constexpr short kIbHistoryServerFailed = -16008;

// Where the source finds Trader Workstation (profile settings).
struct IbSettings {
    std::string host = "127.0.0.1";
    unsigned short port = 7496;
    int clientId = 0;    // 0: a random id per connection
    std::string jtsPath; // Trader Workstation's installation folder; empty: not installed
};

enum class IbCommandKind { HistoryChunk = 0, StartMarketData = 1, CancelHistory = 2, CancelMarketData = 3 };

struct CIbCommand {
    long dataId = 0;
    IbCommandKind kind = IbCommandKind::HistoryChunk;
    TwsContract contract;
    foundation::DateTime end{0.0}; // UTC
    std::string duration;
    int barSize = 0;
    std::string whatToShow;
};

} // namespace feeds

// History and streams from a running Trader Workstation through its API client. One worker
// thread owns the client: it connects, pumps the client's messages every 50 ms and sends the
// commands the other operations queue, history chunks at most one per ten seconds (the server's
// pacing). The client calls the handler side on the worker thread.
class CInteractiveBrokersSource : public CDataSourceBase, public feeds::TwsHandler {
public:
    static constexpr long kMarketDataIdOffset = 1000000;
    static constexpr int kHistoryPacingSeconds = 10;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ClientFactory = std::function<std::unique_ptr<feeds::TwsApiCalls>(feeds::TwsHandler&)>;

    explicit CInteractiveBrokersSource(feeds::IbSettings settings = {});
    ~CInteractiveBrokersSource() override;

    // The clock of the history pacing, and the maker of the API client (the socket client unless
    // replaced); set before Initialise.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetClientFactory(ClientFactory factory) { m_makeClient = std::move(factory); }

    bool IsInstalled() override;
    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    short RequestHistory(const CHistoryRequestArgs& request) override;
    short AddStream(const CStreamRequestArgs& request) override;
    short RemoveStream(long dataId) override;
    void StopAllStreams() override;
    short ClearAllRequests() override;
    short StopStreaming() override;
    short ReleaseRequest(long dataId) override;
    void ProcessGapFill(long dataId) override;

    static short ParseIbSymbol(const std::string& text, int marketType, feeds::TwsContract& contract);
    // Builds the next chunk's command of a request (answers its code) and queues it.
    short QueueHistoryChunk(long dataId);
    short QueueMarketDataRequest(long dataId);
    bool IsConnected() const { return m_connected; }
    bool IsWorkerRunning() const { return m_workerRunning; }

    // ---- handler side ----
    void OnTickPrice(long id, int field, double price) override;
    void OnTickSize(long id, int field, long long size) override;
    void OnHistoricalData(long id, const std::string& date, double open, double high, double low, double close,
                          long long volume) override;
    void OnError(long id, int code, const std::string& text) override;
    void OnWinError(const std::string& text, int code) override;
    void OnConnectionClosed() override;
    void OnRefusedMessage(const std::string& text, int code) override;

protected:
    const char* SourceName() const override { return "Trader Workstation"; }

private:
    short StartWorker();
    void StopWorker();
    void WorkerProc();
    bool ConnectToTws(feeds::TwsApiCalls& client);
    bool TakeCommand(feeds::CIbCommand& command, bool& firstHistory, std::chrono::steady_clock::time_point& last);
    void Send(feeds::TwsApiCalls& client, const feeds::CIbCommand& command);
    void Queue(feeds::CIbCommand command);
    void FinishIbRequest(feeds::HistoryRecord& request);
    void ConnectionFailure(const std::string& text);
    void Tick(feeds::StreamRecord& stream, double price, double size);
    void QuoteChanged(feeds::StreamRecord& stream);
    foundation::DateTime ExchangeTimeNow(const foundation::TimeZoneInformation& zone);
    bool OnWorker() const { return std::this_thread::get_id() == m_workerId; }

    feeds::IbSettings m_settings;
    Clock m_clock;
    ClientFactory m_makeClient;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_failureReported{false};
    std::atomic<bool> m_disconnecting{false};
    std::mutex m_workerLock; // start and stop of the worker
    std::thread m_worker;
    std::atomic<std::thread::id> m_workerId{};
    std::mutex m_stopLock; // with m_stopped: the worker's end and its 50 ms sleep
    std::condition_variable m_stopped;
    std::mutex m_queueLock;
    std::deque<feeds::CIbCommand> m_queue;
    // Held while a request record is read or changed by the worker or a caller, before the base's
    // own locks and before the queue lock (one order everywhere).
    std::recursive_mutex m_historyLock;
    std::map<long, feeds::CIbCommand> m_lastChunks; // each request's last chunk, for a retry
};

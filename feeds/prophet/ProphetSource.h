#pragma once

#include "feeds/prophet/StreamingThread.h"
#include "feeds/source/DataSourceBase.h"
#include "platform/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CProphetAuthClient;
class CProphetDataClient;

namespace feeds {

inline constexpr short kErrLoginFailed = -10042;
inline constexpr short kProphetStreamingFailed = -14000;
inline constexpr short kProphetStreamingNotStarted = -14001;
inline constexpr short kProphetHistoryFailed = -14002;

inline constexpr std::int16_t kProphetPartnerId = 82;
inline constexpr const char* kProphetApplicationId = "19";
// Chronological order and zlib compression.
inline constexpr int kProphetBarFlags = 68;

// Where the Prophet servers are and how the source reaches them. The addresses are profile
// settings; the access token lives in the keyring and is read when the source signs in.
struct ProphetSettings {
    std::string loginUrl;                     // https
    std::string dataUrl;                      // https
    std::string streamingUrl;                 // https
    std::function<std::string()> accessToken; // empty answer: the source stays uninitialised
    platform::HttpLimits limits;
    StreamingOptions streaming;
};

} // namespace feeds

// Historical bars and streaming quotes and trades from the Prophet web service: the sign-in, a
// history worker that downloads the queued requests, and the streaming worker whose events
// become quote and tick updates of the streams.
//
// Lock order: the thread lock, then the streams lock, then the pending lock. The streaming worker
// is only ever joined with neither the streams nor the pending lock held, because its events
// take the streams lock.
class CProphetSource : public CDataSourceBase, private CStreamingEventSink {
public:
    explicit CProphetSource(feeds::ProphetSettings settings);
    ~CProphetSource() override;

    bool IsInstalled() override;
    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    short ClearAllRequests() override;
    short StopStreaming() override;
    short AddStream(const CStreamRequestArgs& request) override;
    short RemoveStream(long dataId) override;
    void StopAllStreams() override;
    short RequestHistory(const CHistoryRequestArgs& request) override;

    // ---- state for the program and tests ----
    bool IsStreamingWanted() const { return m_streaming.load(); }
    std::string StreamSymbols() const;
    int StreamingWorkerState() const;

protected:
    const char* SourceName() const override { return "Prophet"; }

private:
    struct PendingDownload {
        long expected = 0;
        long dataId = 0;
        std::string symbol;
        long long start = 0; // UTC seconds
        long long end = 0;
        int period = 0; // 0 daily, 1 weekly, 2 monthly
        bool intraday = false;
        int minutes = 0;
    };

    void OnStreamEvent(int code, int argument) override;
    void OnQuoteChanged(int index);
    void OnTicks(int index);
    // Runs update on every stream of the symbol (under the streams lock, the record kept alive),
    // then tells the import; a symbol whose stream has gone is reported.
    void ForEachStreamOf(const std::string& symbol, const std::function<void(feeds::StreamRecord&)>& update);
    bool StartHistoryWorker();
    void StopHistoryWorker();
    void HistoryWorker();
    void RunDownload(const PendingDownload& download);
    std::string JoinedSymbols() const;
    foundation::DateTime UtcToExchangeTime(std::int32_t seconds, const foundation::TimeZoneInformation& zone) const;

    feeds::ProphetSettings m_settings;
    CDataSourceCallbacks m_callbacks; // the import's, for the stream updates and progress
    std::unique_ptr<CProphetAuthClient> m_auth;
    std::unique_ptr<CProphetDataClient> m_historyClient;
    std::unique_ptr<CProphetDataClient> m_streamingClient;
    std::unique_ptr<CStreamingThread> m_streamingThread;
    std::atomic<bool> m_streaming{false}; // the streaming worker is meant to run
    std::atomic<bool> m_stoppingAll{false};

    mutable std::recursive_mutex m_threadLock;  // history downloads and streaming restarts
    mutable std::recursive_mutex m_streamsLock; // m_streamSymbols; held while an event writes streams
    std::mutex m_pendingLock;                   // m_pending
    std::map<long, std::string> m_streamSymbols;
    std::deque<PendingDownload> m_pending;

    std::mutex m_workerLock; // starting and stopping the history worker
    std::thread m_historyThread;
    std::atomic<bool> m_historyRunning{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
};

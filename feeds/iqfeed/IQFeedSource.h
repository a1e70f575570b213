#pragma once

#include "feeds/iqfeed/IQFeedClient.h"
#include "feeds/iqfeed/IQFeedLineReader.h"
#include "feeds/iqfeed/TimedSocket.h"
#include "feeds/source/DataSourceBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace feeds {

inline constexpr DataSourceErrorCode kErrIQFeedLibrary = -13000; // the client library could not be loaded
inline constexpr DataSourceErrorCode kErrIQFeedLost = -13001;    // the connection to the client was lost

// Where the vendor's client program listens, and the key the vendor issued for the product.
struct IQFeedSettings {
    std::string level1Host = "127.0.0.1";
    std::uint16_t level1Port = 5009;
    std::string historyHost = "127.0.0.1";
    std::uint16_t historyPort = 9100;
    std::string registrationKey; // empty: the client cannot be started by the program
};

// What one level-1 line says: a trade, a quote, or nothing the source takes.
struct IQFeedLevel1 {
    enum class Kind { None, Trade, Quote };
    Kind kind = Kind::None;
    std::string symbol;
    foundation::DateTime when{0.0};
    double price = 0, size = 0;                        // a trade
    double bid = 0, ask = 0, bidSize = 0, askSize = 0; // a quote: market values, sizes that fit 32 bits
};

} // namespace feeds

// The source of the IQFeed client program: quotes and trades arrive as lines on the level-1
// socket and become ticks of the bar builder; history requests go out as command lines on the
// history socket and their reply lines become the request's bars. One reader thread per socket.
class CIQFeedSource : public CDataSourceBase {
public:
    // The moment now, in UTC (tests set their own clock).
    using Clock = std::function<foundation::DateTime()>;

    explicit CIQFeedSource(feeds::IQFeedSettings settings, std::unique_ptr<feeds::IQFeedClient> client = nullptr);
    ~CIQFeedSource() override;

    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    short RequestHistory(const CHistoryRequestArgs& request) override;
    short AddStream(const CStreamRequestArgs& request) override;
    short RemoveStream(long dataId) override;
    void StopAllStreams() override;
    short StopStreaming() override;
    short ClearAllRequests() override;
    int GetMaxHistoryDays(int periodicity) const override;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    const feeds::IQFeedSettings& Settings() const { return m_settings; }

    // The zone of the vendor's time stamps: US Eastern time.
    static foundation::TimeZoneInformation FeedZone();
    // "YYYY-MM-DD HH:MM:SS"; intraday bars (interval above 0) move from the feed's zone to the
    // given one and from the bar's end, as the vendor stamps them, to its start.
    static foundation::DateTime ParseHistoryTimestamp(const std::string& text, int interval,
                                                      const foundation::TimeZoneInformation& zone);
    // "MM/DD/YYYY" and "HH:MM" of a level-1 line, in the given zone.
    static foundation::DateTime ParseLevel1Timestamp(const std::string& date, const std::string& time,
                                                     const foundation::TimeZoneInformation& zone);
    // The history command line of a recorded request, and how many reply lines it expects.
    std::string MakeHistoryCommand(const feeds::HistoryRecord& request, long& expectedLines);
    // One line of the level-1 socket.
    void ProcessLevel1Line(const std::string& line);
    // A level-1 line read for a stream in the given zone.
    static feeds::IQFeedLevel1 ParseLevel1Update(const std::string& line, const foundation::TimeZoneInformation& zone);
    // Hands a trade to the bar builder or stores a quote; false when the stream took nothing.
    bool ApplyLevel1Update(feeds::StreamRecord& stream, const feeds::IQFeedLevel1& update);
    // Bytes of a history reply, cut into lines by the reader: answers how many bar lines it took.
    long ParseHistoryLines(feeds::IQFeedLineReader& reader, std::string_view bytes, feeds::HistoryRecord& request);
    // Lines of either socket skipped for their length.
    long SkippedLines() const { return m_overlongLines.load(); }

protected:
    const char* SourceName() const override { return "IQFeed"; }
    foundation::DateTime LocalNow() override;
    bool LocalToExchangeTime(const foundation::DateTime& local, const foundation::TimeZoneInformation& zone,
                             foundation::DateTime& exchange) override;

private:
    struct HistoryCommand {
        long expectedLines = 0;
        long dataId = 0;
        std::string line;
    };
    // A worker thread with its run flag; the flag is cleared to stop it.
    struct Worker {
        std::thread thread;
        std::atomic<bool> run{false};
        std::atomic<bool> running{false};
    };

    short Connect(const std::string& user, const std::string& password);
    bool ConnectLevel1();
    bool ConnectHistory();
    void OnClientStatus(int first, int second);
    short StartWorker(Worker& worker, void (CIQFeedSource::*proc)());
    void StopWorker(Worker& worker, feeds::TimedSocket& socket);
    void Level1ReaderProc();
    void HistoryThreadProc();
    void RunHistoryCommand(const HistoryCommand& command, feeds::HistoryRecord& request);
    void ReadHistoryReply(const HistoryCommand& command, feeds::HistoryRecord& request);
    void ParseHistoryLine(const std::string& line, feeds::HistoryRecord& request);
    short RemoveStreamLocked(long dataId);
    void Progress(long dataId, float percent);

    feeds::IQFeedSettings m_settings;
    std::unique_ptr<feeds::IQFeedClient> m_client;
    Clock m_clock;
    std::function<void(CDataSource*, long)> m_streamUpdate;
    std::function<void(long, float)> m_requestProgress;
    feeds::TimedSocket m_level1;
    feeds::TimedSocket m_history;
    std::atomic<bool> m_level1Lost{false};  // the reader met a closed or failed socket
    std::atomic<bool> m_historyLost{false}; // the history socket closed or failed
    Worker m_level1Reader;
    Worker m_historyThread;
    std::mutex m_symbolLock; // the symbol map and the level-1 sends; taken before the queue lock
    std::map<long, std::string> m_symbols;
    std::mutex m_queueLock; // the history queue and the request being filled
    std::condition_variable m_queueEvent;
    bool m_queueSignalled = false;
    std::deque<HistoryCommand> m_queue;
    long m_fillingId = 0; // the data id the history thread fills now (0: none)
    std::atomic<bool> m_registered{false};
    std::atomic<bool> m_connected{false}; // set by the client library's status report
    std::mutex m_workerLock;              // starts and stops of the two workers
    std::atomic<bool> m_closing{false};   // Disconnect has begun: no worker starts
    std::atomic<long> m_overlongLines{0};
};

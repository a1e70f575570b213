#pragma once

#include "feeds/esignal/ESignalLibrary.h"
#include "feeds/source/DataSourceBase.h"

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace feeds {

struct ESignalSettings {
    std::string historyServer; // the vendor's history servers as the library names them
    std::chrono::milliseconds connectWait{20000};
    std::chrono::milliseconds managerStartWait{7000};
    std::chrono::milliseconds dayCountWait{5000};
    std::chrono::milliseconds stopWait{5000};
};

enum class ESignalChannelKind { Streaming = 0, Daily = 1, DomesticTick = 2, InternationalTick = 3 };

} // namespace feeds

// Streams and daily, weekly, monthly and intraday history from the vendor's data-manager library:
// four channels (streaming, daily history, domestic and international ticks), each a library
// handle with a worker thread that fetches and dispatches the channel's messages.
class CESignalSource : public CDataSourceBase {
public:
    static constexpr int kMaxOpenRequests = 105;

    // Without a library the source is not installed (the library exists only for another platform).
    CESignalSource(std::shared_ptr<feeds::ESignalLibrary> library, std::shared_ptr<feeds::ESignalDataManager> manager,
                   feeds::ESignalSettings settings = {});
    ~CESignalSource() override;

    bool IsInstalled() override { return m_library != nullptr; }
    int GetMaxHistoryDays(int periodicity) const override;
    int GetSymbolClass(const std::string& symbol) const override;
    short ClearDailyRequests() override;
    short ClearIntradayRequests() override;
    short ClearSecondaryIntradayRequests() override;
    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    short StopStreaming() override;
    short AddStream(const CStreamRequestArgs& request) override;
    short RemoveStream(long dataId) override;
    void StopAllStreams() override;
    short RequestHistory(const CHistoryRequestArgs& request) override;
    short GetConnectionStatus(int& status) override;
    short ReleaseRequest(long dataId) override;
    void ProcessGapFill(long dataId) override;

    bool IsChannelOpen(feeds::ESignalChannelKind kind) const;
    int DayCount(feeds::ESignalChannelKind kind) const;
    // The 26-byte application block of the library's connect.
    static feeds::ESignalLibrary::AppBlock ApplicationBlock(int version, int month, int day, int year);
    static std::string ErrorText(int code);

protected:
    const char* SourceName() const override { return "eSignal"; }

private:
    struct Channel;
    Channel& ChannelOf(feeds::ESignalChannelKind kind) const;
    short OpenChannel(feeds::ESignalChannelKind kind);
    short StartDataManager();
    short CloseChannel(feeds::ESignalChannelKind kind);
    void StopChannelFromWorker(Channel& channel);
    void ChannelWorker(Channel& channel);
    void RunChannel(Channel& channel);
    void Dispatch(Channel& channel, int type, int value, const std::string& symbol, const std::uint8_t* data,
                  std::size_t size);
    void LostHandling(Channel& channel, short code, const std::string& text);
    void StreamingMessage(const std::uint8_t* block, const std::string& symbol);
    void StatusMessage(const std::uint8_t* data);
    void DailyMessage(const std::string& symbol, const std::uint8_t* data, std::size_t size);
    void TickMessage(Channel& channel, const std::string& symbol, const std::uint8_t* data, std::size_t size);
    void RequestFailed(feeds::HistoryRecord& request, short code, const char* text);
    void ForEachStreamOf(const std::string& symbol, const std::function<void(feeds::StreamRecord&)>& action);

    std::shared_ptr<feeds::ESignalLibrary> m_library;
    std::shared_ptr<feeds::ESignalDataManager> m_manager;
    feeds::ESignalSettings m_settings;
    std::unique_ptr<Channel> m_channels[4];
    std::mutex m_streamListLock;
    std::list<std::pair<std::string, long>> m_streamList; // symbol and data id per stream
    std::atomic<bool> m_noData{false};
    std::atomic<bool> m_noPassword{false};
    // Held while a request record is read or changed, before the base's locks (one order).
    std::recursive_mutex m_historyLock;
};

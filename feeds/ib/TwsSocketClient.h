#pragma once

#include "feeds/ib/TwsApi.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace feeds {

// Trader Workstation's API over its TCP socket: a version handshake, then messages framed by a
// four-byte big-endian length, each a list of NUL-terminated text fields led by its message id.
// Reads never wait: ProcessMessages takes what has arrived and keeps an unfinished message for
// the next call. A frame longer than kMaxMessageLength closes the connection before anything is
// allocated for it.
class TwsSocketClient : public TwsApiCalls {
public:
    static constexpr std::uint32_t kMaxMessageLength = 0xFFFFFF;
    static constexpr int kMinServerVersion = 100;
    static constexpr int kMaxClientVersion = 176;
    // Message ids of the protocol.
    enum Outgoing {
        kReqMarketData = 1,
        kCancelMarketData = 2,
        kReqHistoricalData = 20,
        kCancelHistoricalData = 25,
        kStartApi = 71
    };
    enum Incoming { kTickPrice = 1, kTickSize = 2, kErrorMessage = 4, kHistoricalData = 17 };

    explicit TwsSocketClient(TwsHandler& handler,
                             std::chrono::milliseconds connectWait = std::chrono::milliseconds(10000));
    ~TwsSocketClient() override;
    TwsSocketClient(const TwsSocketClient&) = delete;
    TwsSocketClient& operator=(const TwsSocketClient&) = delete;

    bool Connect(const std::string& host, unsigned short port, int clientId) override;
    bool IsConnected() const override;
    void ProcessMessages() override;
    void RequestHistoricalData(long id, const TwsContract& contract, const std::string& end,
                               const std::string& duration, int barSize, const std::string& whatToShow,
                               int regularHoursOnly, int dateFormat) override;
    void CancelHistoricalData(long id) override;
    void RequestMarketData(long id, const TwsContract& contract) override;
    void CancelMarketData(long id) override;
    void Disconnect() override;

    int ServerVersion() const { return m_serverVersion; }
    // The protocol's text of a bar size code ("" for an unknown code).
    static std::string BarSizeText(int code);
    // One frame: the length and the fields, each followed by a NUL.
    static std::string Frame(const std::vector<std::string>& fields);

private:
    struct Impl;
    void Send(const std::vector<std::string>& fields);
    void Dispatch(const std::vector<std::string>& fields);
    void Closed(const std::string& error, int code);

    TwsHandler& m_handler;
    std::chrono::milliseconds m_connectWait;
    std::unique_ptr<Impl> m_impl;
    std::string m_pending; // received bytes of messages not yet whole
    int m_serverVersion = 0;
};

} // namespace feeds

#pragma once

#include "feeds/ib/TwsApi.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace feeds {

// Trader Workstation's API over its TCP socket: a version handshake, then messages framed by a
// four-byte big-endian length, each a list of NUL-terminated text fields led by its message id.
// Reads never wait: ProcessMessages takes what has arrived and keeps an unfinished message for
// the next call. A frame longer than kMaxMessageLength closes the connection before anything is
// allocated for it; so does a message whose numbers are not each one whole number that fits.
class TwsSocketClient : public TwsApiCalls {
public:
    static constexpr std::uint32_t kMaxMessageLength = 0xFFFFFF;
    // The messages are read and written in the layouts of server version 124 on (a historical
    // data reply without its version and gaps fields, a request without its version field).
    static constexpr int kMinServerVersion = 124;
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
    std::string ConnectFailure() const override { return m_failure; }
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
    // Bytes as they came from the socket: every whole message is handed to the handler, the start
    // of the next is kept. False when the connection was closed meanwhile (a frame longer than
    // allowed, or a handler that disconnected).
    bool TakeBytes(std::string_view bytes);
    // The protocol's text of a bar size code ("" for an unknown code).
    static std::string BarSizeText(int code);
    // One frame: the length and the fields, each followed by a NUL.
    static std::string Frame(const std::vector<std::string>& fields);

private:
    struct Impl;
    void Send(const std::vector<std::string>& fields);
    bool DispatchPending();
    void Dispatch(const std::vector<std::string>& fields);
    // A message whose numbers cannot be read whole ends the connection, as an oversized frame does.
    void Refuse(int messageId);
    void Closed(const std::string& error, int code);

    TwsHandler& m_handler;
    std::chrono::milliseconds m_connectWait;
    std::unique_ptr<Impl> m_impl;
    std::string m_pending; // received bytes of messages not yet whole
    int m_serverVersion = 0;
    std::string m_failure;
    unsigned m_closes = 0; // Disconnects so far: a dispatch stops when one happens under it
};

} // namespace feeds

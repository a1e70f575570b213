#pragma once

#include <string>

namespace feeds {

// The instrument of a request as Trader Workstation names it; the source fills only these.
struct TwsContract {
    std::string symbol;
    std::string securityType; // "STK", "IND", "CASH", "FUT", "OPT", "FOP"
    std::string exchange;
};

// What Trader Workstation's API client calls back, on the thread that pumps its messages.
class TwsHandler {
public:
    virtual ~TwsHandler() = default;
    virtual void OnTickPrice(long id, int field, double price) = 0;
    virtual void OnTickSize(long id, int field, long long size) = 0;
    // date is a bar's date text, or a text that starts with "finished" after a request's last bar.
    virtual void OnHistoricalData(long id, const std::string& date, double open, double high, double low, double close,
                                  long long volume) = 0;
    virtual void OnError(long id, int code, const std::string& text) = 0;
    virtual void OnWinError(const std::string& text, int code) = 0;
    virtual void OnConnectionClosed() = 0;
    // The connection was ended because the server sent what the protocol does not allow; a socket
    // failure as far as the handler does not tell the two apart.
    virtual void OnRefusedMessage(const std::string& text, int code) { OnWinError(text, code); }
};

// What the source asks of the API client; every call is made on the source's worker thread.
class TwsApiCalls {
public:
    virtual ~TwsApiCalls() = default;
    virtual bool Connect(const std::string& host, unsigned short port, int clientId) = 0;
    // Why the last Connect failed, when the client knows more than that it failed.
    virtual std::string ConnectFailure() const { return {}; }
    virtual bool IsConnected() const = 0;
    // Delivers the callbacks of what has arrived; never waits for more.
    virtual void ProcessMessages() = 0;
    // end: "%Y%m%d %H:%M:%S UTC"; barSize: the bar size code 1 (1 second) to 11 (1 day).
    virtual void RequestHistoricalData(long id, const TwsContract& contract, const std::string& end,
                                       const std::string& duration, int barSize, const std::string& whatToShow,
                                       int regularHoursOnly, int dateFormat) = 0;
    virtual void CancelHistoricalData(long id) = 0;
    virtual void RequestMarketData(long id, const TwsContract& contract) = 0;
    virtual void CancelMarketData(long id) = 0;
    virtual void Disconnect() = 0;
};

} // namespace feeds

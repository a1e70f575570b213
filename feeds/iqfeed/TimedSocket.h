#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace feeds {

// A TCP client whose every wait is bounded: connect, send and receive each give up after the
// time-out. A receive can also be woken from another thread (Interrupt), so a reader thread
// stops at once rather than at the end of its wait.
class TimedSocket {
public:
    enum class Status { Data, Closed, TimedOut, Interrupted, Error };
    struct Result {
        Status status = Status::Error;
        int count = 0; // bytes received (Data)
        int error = 0; // the system's error number (Error)
    };

    explicit TimedSocket(int timeoutMilliseconds = 2000);
    ~TimedSocket();
    TimedSocket(const TimedSocket&) = delete;
    TimedSocket& operator=(const TimedSocket&) = delete;

    // A dotted IPv4 address is used as it stands; any other text is looked up as a host name.
    bool Connect(const std::string& host, std::uint16_t port);
    bool IsOpen() const { return m_fd >= 0; }
    // Open, and nothing waits to be read: the peer has neither closed nor reset it, nor sent
    // anything since the last receive.
    bool IsQuiet() const;
    // Waits at most the time-out for something to arrive; never more than capacity bytes.
    Result Receive(char* buffer, int capacity);
    // Sends all of the text; false when the peer did not take it within the time-out.
    bool Send(const std::string& text);
    // The system's error number of the last failed send (ETIMEDOUT when the wait expired).
    int SendError() const { return m_sendError; }
    // Wakes a Receive that waits now or starts next (once).
    void Interrupt();
    void Close();

private:
    int m_timeout;
    int m_fd = -1;
    int m_wake = -1; // an eventfd that ends the wait of Receive
    std::mutex m_sendLock;
    int m_sendError = 0;
};

} // namespace feeds

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace asio {
class io_context;
}

// A TCP client that reads what arrives into a bounded receive buffer and hands it out line by
// line; every wait has a time-out, so a silent peer never blocks the caller for longer.
class CLineSocket {
public:
    static constexpr int kBufferSize = 8192; // at most kBufferSize - 1 bytes per receive
    static constexpr int kSendWaitSeconds = 30;
    static constexpr int kConnectWaitSeconds = 30;

    // A host that starts with a letter is looked up by name (its first IPv4 address); anything
    // else is read as a dotted address and never looked up.
    CLineSocket(const std::string& host, std::uint16_t port);
    ~CLineSocket();
    CLineSocket(const CLineSocket&) = delete;
    CLineSocket& operator=(const CLineSocket&) = delete;

    bool IsResolved() const { return m_resolved; }
    bool IsConnected() const;
    bool Connect();
    // Bytes received, 0 when the wait expired, -1 when the peer closed or an error occurred.
    int Receive(int timeoutSeconds);
    // One line without its "\r" and "\n": its length plus one for the line feed; capacity - 1
    // characters of a longer line (the rest comes next); 0 when no whole line arrived within the
    // wait (the part that did is kept and returned from the line's start later); -1 when closed.
    int ReadLine(char* buffer, int capacity, int timeoutSeconds);
    // The count sent, or -1 when the socket did not become writable in time or the send failed.
    int Send(const char* bytes, int count);
    bool SendString(const std::string& text);
    void Close();

private:
    bool WaitFor(bool writable, int timeoutSeconds) const;

    std::unique_ptr<asio::io_context> m_io;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_resolved = false;
    std::array<char, kBufferSize> m_buffer{};
    int m_received = 0;     // bytes in the buffer
    int m_readPosition = 0; // the next unread byte
    std::string m_partial;  // the start of a line whose end has not arrived
};

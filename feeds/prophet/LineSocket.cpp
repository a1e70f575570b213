#include "feeds/prophet/LineSocket.h"

#include <asio.hpp>

#include <cctype>
#include <chrono>
#include <cstring>
#include <poll.h>

struct CLineSocket::Impl {
    explicit Impl(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    asio::ip::tcp::endpoint peer;
};

CLineSocket::CLineSocket(const std::string& host, std::uint16_t port)
    : m_io(std::make_unique<asio::io_context>()), m_impl(std::make_unique<Impl>(*m_io))
{
    asio::error_code error;
    if (!host.empty() && std::isalpha(static_cast<unsigned char>(host[0]))) {
        asio::ip::tcp::resolver resolver(*m_io);
        const auto results = resolver.resolve(asio::ip::tcp::v4(), host, std::to_string(port), error);
        if (!error && !results.empty()) {
            m_impl->peer = results.begin()->endpoint();
            m_resolved = true;
        }
    } else {
        const auto address = asio::ip::make_address_v4(host, error);
        if (!error) {
            m_impl->peer = asio::ip::tcp::endpoint(address, port);
            m_resolved = true;
        }
    }
}

CLineSocket::~CLineSocket()
{
    Close();
}

bool CLineSocket::IsConnected() const
{
    return m_impl->socket.is_open();
}

bool CLineSocket::Connect()
{
    if (IsConnected())
        return true;
    if (!m_resolved)
        return false;
    asio::error_code result = asio::error::timed_out;
    m_impl->socket.async_connect(m_impl->peer, [&result](const asio::error_code& e) { result = e; });
    m_io->restart();
    m_io->run_for(std::chrono::seconds(kConnectWaitSeconds));
    if (result) {
        asio::error_code ignored;
        m_impl->socket.close(ignored);
        return false;
    }
    asio::error_code ignored;
    m_impl->socket.non_blocking(true, ignored);
    return true;
}

bool CLineSocket::WaitFor(bool writable, int timeoutSeconds) const
{
    pollfd fd{};
    fd.fd = m_impl->socket.native_handle();
    fd.events = writable ? POLLOUT : POLLIN;
    const int ready = ::poll(&fd, 1, timeoutSeconds * 1000);
    return ready > 0;
}

int CLineSocket::Receive(int timeoutSeconds)
{
    m_received = 0;
    m_readPosition = 0;
    m_buffer[0] = '\0';
    if (!IsConnected())
        return -1;
    if (!WaitFor(false, timeoutSeconds))
        return 0;
    asio::error_code error;
    const std::size_t n = m_impl->socket.read_some(asio::buffer(m_buffer.data(), kBufferSize - 1), error);
    if (error == asio::error::would_block)
        return 0;
    if (error || n == 0)
        return -1;
    m_received = static_cast<int>(n);
    m_buffer[n] = '\0';
    return m_received;
}

int CLineSocket::ReadLine(char* buffer, int capacity, int timeoutSeconds)
{
    if (capacity <= 0)
        return -1;
    for (;;) {
        while (m_readPosition < m_received) {
            const char c = m_buffer[static_cast<size_t>(m_readPosition++)];
            if (c == '\r')
                continue;
            if (c == '\n') {
                const int length = static_cast<int>(m_partial.size());
                std::memcpy(buffer, m_partial.data(), m_partial.size());
                buffer[length] = '\0';
                m_partial.clear();
                return length + 1;
            }
            m_partial.push_back(c);
            if (static_cast<int>(m_partial.size()) == capacity - 1) {
                std::memcpy(buffer, m_partial.data(), m_partial.size());
                buffer[capacity - 1] = '\0';
                m_partial.clear();
                return capacity - 1;
            }
        }
        const int got = Receive(timeoutSeconds);
        if (got < 0)
            return -1;
        if (got == 0) {
            buffer[0] = '\0';
            return 0;
        }
    }
}

int CLineSocket::Send(const char* bytes, int count)
{
    if (!IsConnected() || count < 0)
        return -1;
    int sent = 0;
    while (sent < count) {
        if (!WaitFor(true, kSendWaitSeconds))
            return -1;
        asio::error_code error;
        const std::size_t n =
            m_impl->socket.write_some(asio::buffer(bytes + sent, static_cast<size_t>(count - sent)), error);
        if (error == asio::error::would_block)
            continue;
        if (error || n == 0)
            return -1;
        sent += static_cast<int>(n);
    }
    return sent;
}

bool CLineSocket::SendString(const std::string& text)
{
    return Send(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

void CLineSocket::Close()
{
    if (!m_impl || !m_impl->socket.is_open())
        return;
    asio::error_code ignored;
    m_impl->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_impl->socket.close(ignored);
}

#include "feeds/iqfeed/TimedSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace feeds {

namespace {

bool resolve(const std::string& host, std::uint16_t port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

TimedSocket::TimedSocket(int timeoutMilliseconds)
    : m_timeout(timeoutMilliseconds), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

TimedSocket::~TimedSocket()
{
    Close();
    if (m_wake >= 0)
        ::close(m_wake);
}

bool TimedSocket::Connect(const std::string& host, std::uint16_t port)
{
    Close();
    if (m_wake >= 0) {
        eventfd_t stale = 0; // a wake-up meant for the previous connection's reader
        eventfd_read(m_wake, &stale);
    }
    sockaddr_in address{};
    if (!resolve(host, port, address))
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        pollfd wait{fd, POLLOUT, 0};
        int error = errno;
        if (error == EINPROGRESS && ::poll(&wait, 1, m_timeout) == 1) {
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        } else if (error == EINPROGRESS) {
            error = ETIMEDOUT;
        }
        if (error != 0) {
            ::close(fd);
            return false;
        }
    }
    m_fd = fd;
    return true;
}

bool TimedSocket::IsQuiet() const
{
    if (m_fd < 0)
        return false;
    pollfd wait{m_fd, POLLIN, 0};
    // A closed or reset connection reads as ready (POLLIN, POLLHUP or POLLERR), like one with data.
    return ::poll(&wait, 1, 0) == 0;
}

TimedSocket::Result TimedSocket::Receive(char* buffer, int capacity)
{
    Result result;
    if (m_fd < 0 || capacity <= 0) {
        result.error = EBADF;
        return result;
    }
    pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    const int ready = ::poll(waits, m_wake >= 0 ? 2 : 1, m_timeout);
    if (ready < 0) {
        result.error = errno;
        return result;
    }
    if (ready == 0) {
        result.status = Status::TimedOut;
        return result;
    }
    if (m_wake >= 0 && (waits[1].revents & POLLIN) != 0) {
        eventfd_t ignored = 0;
        eventfd_read(m_wake, &ignored);
        result.status = Status::Interrupted;
        return result;
    }
    const ssize_t n = ::recv(m_fd, buffer, static_cast<size_t>(capacity), 0);
    if (n > 0) {
        result.status = Status::Data;
        result.count = static_cast<int>(n);
    } else if (n == 0) {
        result.status = Status::Closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        result.status = Status::TimedOut;
    } else {
        result.error = errno;
    }
    return result;
}

bool TimedSocket::Send(const std::string& text)
{
    std::lock_guard lock(m_sendLock);
    size_t sent = 0;
    while (sent < text.size()) {
        if (m_fd < 0) {
            m_sendError = EBADF;
            return false;
        }
        pollfd wait{m_fd, POLLOUT, 0};
        if (::poll(&wait, 1, m_timeout) != 1) {
            m_sendError = ETIMEDOUT;
            return false;
        }
        const ssize_t n = ::send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0) {
            m_sendError = n < 0 ? errno : EPIPE;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

void TimedSocket::Interrupt()
{
    if (m_wake >= 0)
        eventfd_write(m_wake, 1);
}

void TimedSocket::Close()
{
    std::lock_guard lock(m_sendLock);
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
    if (m_wake >= 0) {
        eventfd_t ignored = 0;
        eventfd_read(m_wake, &ignored);
    }
}

} // namespace feeds

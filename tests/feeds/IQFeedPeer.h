#pragma once

#include "FakePeer.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The vendor's client program as the source meets it: a level-1 socket that asks for its key
// back and then carries the lines the test sends, and a history socket that answers each command
// (up to ";") with the pieces the test's reply gives, written one by one so that each arrives as
// a receive of its own. A piece "<close>" closes the history connection instead. Each socket
// takes the given number of connections one after the other; DropConnections closes both, as a
// client that stops does.
class IQFeedPeer {
public:
    using Reply = std::function<std::vector<std::string>(const std::string& command)>;

    explicit IQFeedPeer(Reply reply, int historyConnections = 1, int level1Connections = 1)
        : m_reply(std::move(reply)),
          m_level1([this](asio::ip::tcp::socket& s, int) { ServeLevel1(s); }, level1Connections),
          m_history([this](asio::ip::tcp::socket& s, int) { ServeHistory(s); }, historyConnections)
    {
    }

    unsigned short Level1Port() const { return m_level1.Port(); }
    unsigned short HistoryPort() const { return m_history.Port(); }

    void SendLevel1(const std::string& text)
    {
        std::unique_lock lock(m_lock);
        m_ready.wait_for(lock, std::chrono::seconds(10), [this] { return m_socket != nullptr; });
        if (m_socket)
            FakePeer::Write(*m_socket, text);
    }
    void CloseLevel1()
    {
        std::unique_lock lock(m_lock);
        m_ready.wait_for(lock, std::chrono::seconds(10), [this] { return m_socket != nullptr; });
        if (m_socket) {
            asio::error_code ignored;
            m_socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        }
    }
    // Closes the open level-1 and history connections (a history connection that is between
    // requests too).
    void DropConnections()
    {
        std::lock_guard lock(m_lock);
        asio::error_code ignored;
        if (m_socket)
            m_socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        if (m_historySocket)
            m_historySocket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    }
    // How many level-1 and history connections the source has made.
    int Level1Connections()
    {
        std::lock_guard lock(m_lock);
        return m_level1Count;
    }
    int HistoryConnections()
    {
        std::lock_guard lock(m_lock);
        return m_historyCount;
    }
    // What the source sent on the level-1 socket after the key.
    std::string Level1Received()
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    std::string KeyEcho()
    {
        std::lock_guard lock(m_lock);
        return m_keyEcho;
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard lock(m_lock);
        return m_commands;
    }

private:
    void ServeLevel1(asio::ip::tcp::socket& socket)
    {
        FakePeer::Write(socket, "S,KEY,1234\n");
        asio::streambuf buffer;
        asio::error_code error;
        const std::size_t n = asio::read_until(socket, buffer, '\n', error);
        {
            std::lock_guard lock(m_lock);
            m_keyEcho = std::string(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + n);
        }
        buffer.consume(n);
        FakePeer::Write(socket, "S,SERVER CONNECTED\n");
        {
            std::lock_guard lock(m_lock);
            m_socket = &socket;
            ++m_level1Count;
        }
        m_ready.notify_all();
        char block[512];
        for (;;) {
            const std::size_t got = socket.read_some(asio::buffer(block), error);
            if (error)
                break;
            std::lock_guard lock(m_lock);
            m_received.append(block, got);
        }
        std::lock_guard lock(m_lock);
        m_socket = nullptr;
    }
    void ServeHistory(asio::ip::tcp::socket& socket)
    {
        {
            std::lock_guard lock(m_lock);
            m_historySocket = &socket;
            ++m_historyCount;
        }
        struct Gone {
            IQFeedPeer& peer;
            ~Gone()
            {
                std::lock_guard lock(peer.m_lock);
                peer.m_historySocket = nullptr;
            }
        } gone{*this};
        asio::streambuf buffer;
        for (;;) {
            asio::error_code error;
            const std::size_t n = asio::read_until(socket, buffer, ';', error);
            if (error)
                return;
            const std::string command(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + n);
            buffer.consume(n);
            {
                std::lock_guard lock(m_lock);
                m_commands.push_back(command);
            }
            for (const std::string& piece : m_reply(command)) {
                if (piece == "<close>") {
                    socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
                    return;
                }
                FakePeer::Write(socket, piece);
                FakePeer::Pause(15);
            }
        }
    }

    Reply m_reply;
    std::mutex m_lock;
    std::condition_variable m_ready;
    asio::ip::tcp::socket* m_socket = nullptr;
    asio::ip::tcp::socket* m_historySocket = nullptr;
    int m_level1Count = 0;
    int m_historyCount = 0;
    std::string m_received;
    std::string m_keyEcho;
    std::vector<std::string> m_commands;
    FakePeer m_level1;
    FakePeer m_history;
};

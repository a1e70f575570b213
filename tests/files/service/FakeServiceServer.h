#pragma once

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 standing in for the solution service: each path answers
// with a status, header fields and a body; a slow route sends its body a byte at a time until
// the client goes away or the server stops. Every requested target is recorded.
class FakeServiceServer {
public:
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool slow = false;
    };
    // Answers a request target (path and query) with a reply.
    using Route = std::function<Reply(const std::string& target)>;

    explicit FakeServiceServer(Route route)
        : m_route(std::move(route)),
          m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeServiceServer()
    {
        m_stopping = true;
        // A blocking accept does not wake when its socket is closed: a last connection ends it.
        asio::error_code ignored;
        asio::io_context io;
        asio::ip::tcp::socket wake(io);
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
        m_acceptor.close(ignored);
    }

    std::string BaseUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/service/";
    }
    std::vector<std::string> Targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }
    bool SlowStarted() const { return m_slowStarted.load(); }

private:
    void Serve()
    {
        while (!m_stopping) {
            asio::error_code error;
            asio::ip::tcp::socket socket(m_io);
            m_acceptor.accept(socket, error);
            if (error || m_stopping)
                return;
            asio::streambuf buffer;
            asio::read_until(socket, buffer, "\r\n\r\n", error);
            if (error)
                continue;
            std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
            const size_t first = head.find(' ');
            const size_t second = head.find(' ', first + 1);
            std::string target = head.substr(first + 1, second - first - 1);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_targets.push_back(target);
            }
            const Reply reply = m_route(target);
            std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
            for (const auto& [name, value] : reply.headers)
                text += name + ": " + value + "\r\n";
            text += "Content-Length: " + std::to_string(reply.slow ? 1000000 : reply.body.size()) + "\r\n\r\n";
            asio::write(socket, asio::buffer(text), error);
            if (!reply.slow) {
                asio::write(socket, asio::buffer(reply.body), error);
                continue;
            }
            m_slowStarted = true;
            while (!m_stopping && !error) {
                asio::write(socket, asio::buffer("x", 1), error);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

    Route m_route;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_slowStarted{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

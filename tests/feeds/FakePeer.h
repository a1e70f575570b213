#pragma once

#include <asio.hpp>

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// A TCP peer on 127.0.0.1 that accepts a given number of connections, one after the other, and
// runs the script on each (with its number, from 0).
class FakePeer {
public:
    using Script = std::function<void(asio::ip::tcp::socket&)>;
    using NumberedScript = std::function<void(asio::ip::tcp::socket&, int)>;

    explicit FakePeer(Script script) : FakePeer([script](asio::ip::tcp::socket& s, int) { script(s); }, 1) {}
    FakePeer(NumberedScript script, int connections)
        : m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_thread = std::thread([this, script = std::move(script), connections] {
            for (int i = 0; i < connections; ++i) {
                asio::error_code error;
                asio::ip::tcp::socket socket(m_io);
                m_acceptor.accept(socket, error);
                if (error)
                    return;
                script(socket, i);
            }
        });
    }
    ~FakePeer()
    {
        asio::error_code ignored;
        // A connection that never came (the test failed before it) leaves accept waiting: closing
        // the socket does not wake it, shutting it down does.
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        m_acceptor.close(ignored);
        m_thread.join();
    }

    unsigned short Port() const { return m_acceptor.local_endpoint().port(); }

    static void Write(asio::ip::tcp::socket& socket, const std::string& text)
    {
        asio::error_code ignored;
        asio::write(socket, asio::buffer(text), ignored);
    }
    // Reads a request's head (up to its blank line) and then a body of bodyLength bytes.
    static std::string ReadRequest(asio::ip::tcp::socket& socket, std::size_t bodyLength, std::string& body)
    {
        asio::streambuf buffer;
        asio::error_code ignored;
        const std::size_t n = asio::read_until(socket, buffer, "\r\n\r\n", ignored);
        if (buffer.size() < n + bodyLength)
            asio::read(socket, buffer, asio::transfer_exactly(n + bodyLength - buffer.size()), ignored);
        const std::string all(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
        body = all.substr(std::min(n, all.size()));
        return all.substr(0, n);
    }
    static void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

private:
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
};

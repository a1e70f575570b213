#pragma once

#include "FakePeer.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One HTTP request as a fake Prophet server saw it.
struct SeenRequest {
    std::string head; // request line and header lines
    std::string body;
    std::string Line() const { return head.substr(0, head.find("\r\n")); }
};

// Reads one request: its head up to the blank line and a body of its Content-Length.
inline SeenRequest ReadHttpRequest(asio::ip::tcp::socket& socket)
{
    asio::streambuf buffer;
    asio::error_code ignored;
    const std::size_t n = asio::read_until(socket, buffer, "\r\n\r\n", ignored);
    std::string all(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    SeenRequest request;
    request.head = all.substr(0, n);
    std::size_t length = 0;
    const auto at = request.head.find("Content-Length: ");
    if (at != std::string::npos)
        length = std::stoul(request.head.substr(at + 16));
    if (all.size() < n + length) {
        asio::read(socket, buffer, asio::transfer_exactly(n + length - all.size()), ignored);
        all.assign(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    }
    request.body = all.substr(n, length);
    return request;
}

inline std::string HttpOk(const std::string& body, const std::string& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
}

// A fake server on 127.0.0.1 answering each of `connections` requests with handler(request).
class HttpPeer {
public:
    using Handler = std::function<std::string(const SeenRequest&)>;
    HttpPeer(Handler handler, int connections)
        : m_peer(
              [this, handler = std::move(handler)](asio::ip::tcp::socket& s, int) {
                  const SeenRequest request = ReadHttpRequest(s);
                  {
                      std::lock_guard lock(m_lock);
                      m_requests.push_back(request);
                  }
                  FakePeer::Write(s, handler(request));
              },
              connections)
    {
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_peer.Port()); }
    std::vector<SeenRequest> Requests()
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    std::mutex m_lock;
    std::vector<SeenRequest> m_requests;
    FakePeer m_peer;
};

// A bar record of the download format: big-endian milliseconds, four floats, volume, open interest.
inline std::string BarRecord(std::int64_t seconds, float open, float high, float low, float close, std::int64_t volume,
                             std::int64_t openInterest)
{
    std::string out;
    auto put64 = [&out](std::int64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> shift) & 0xFF));
    };
    auto putFloat = [&out](float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    };
    put64(seconds * 1000);
    putFloat(open);
    putFloat(high);
    putFloat(low);
    putFloat(close);
    put64(volume);
    put64(openInterest);
    return out;
}

inline std::string Deflated(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

// The session token the fake sign-in server hands out.
inline const char* const kToken = "T0KEN0123456789abcdefABCDEF01234";

// Waits until the client closes the connection.
inline void DrainUntilClosed(asio::ip::tcp::socket& s)
{
    char c = 0;
    asio::error_code error;
    while (!error)
        s.read_some(asio::buffer(&c, 1), error);
}

// A zlib bar reply as the data server sends it.
inline std::string ZlibBarReply(const std::string& plain)
{
    return HttpOk(Deflated(plain), "Uncompressed-Size: " + std::to_string(plain.size()) + "\r\n");
}

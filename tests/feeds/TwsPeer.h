/*
 * Plays the server side of the socket protocol for client tests. Serve checks the client's prefix,
 * reads its version frame and answers with the server version, then polls for frames, splits each
 * into fields, records it and passes it to the test's responder. The test reads the record through
 * Message and Of, which copy under m_lock. Close raises a flag that Serve checks between polls,
 * which ends the connection.
 */
#pragma once

#include "FakePeer.h"
#include "feeds/ib/TwsSocketClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The fields of one message of the socket protocol.
using TwsFields = std::vector<std::string>;

// A fake Trader Workstation: answers the version handshake, records every message the client
// sends and lets the test answer each one (or close the connection).
class TwsPeer {
public:
    using Responder = std::function<void(const TwsFields&, asio::ip::tcp::socket&)>;

    // serverVersion: what the peer answers the handshake with.
    explicit TwsPeer(Responder respond = {}, std::string serverVersion = "176")
        : m_respond(std::move(respond)), m_serverVersion(std::move(serverVersion)),
          m_peer([this](asio::ip::tcp::socket& s) { Serve(s); })
    {
    }
    // Raised before the members are destroyed, so that Serve's loops can end while m_peer shuts
    // down.
    ~TwsPeer() { Close(); }

    unsigned short Port() const { return m_peer.Port(); }
    TwsFields Message(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An empty result means that the message has not arrived yet.
        return i < m_received.size() ? m_received[i] : TwsFields{};
    }
    // Messages of one id so far (START_API and the others filtered out).
    std::vector<TwsFields> Of(int id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<TwsFields> found;
        for (const TwsFields& f : m_received)
            if (!f.empty() && f[0] == std::to_string(id))
                found.push_back(f);
        return found;
    }
    void Close() { m_closed = true; }
    static void Send(asio::ip::tcp::socket& s, const TwsFields& fields)
    {
        // Uses the client's own framing, so both sides agree on it.
        FakePeer::Write(s, feeds::TwsSocketClient::Frame(fields));
    }

private:
    void Serve(asio::ip::tcp::socket& s)
    {
        asio::error_code error;
        std::string in(4, '\0');
        asio::read(s, asio::buffer(in), error); // "API\0"
        // The length is given because the text ends in a zero byte, which a plain literal would
        // lose.
        if (error || in != std::string("API\0", 4))
            return;
        // Non-blocking, so that the loop can notice m_closed while the client is silent.
        s.non_blocking(true);
        std::string versions;
        while (!ReadFrame(s, versions))
            if (m_closed)
                return;
            else
                FakePeer::Pause(5);
        // Blocking for the answer, so that the write waits instead of failing when the socket is
        // not ready.
        s.non_blocking(false);
        Send(s, {m_serverVersion, "20260304 12:00:00 EST"});
        s.non_blocking(true);
        std::string body;
        while (!m_closed) {
            if (!ReadFrame(s, body)) {
                if (m_closed)
                    break;
                FakePeer::Pause(5);
                continue;
            }
            TwsFields fields;
            std::size_t start = 0;
            // Each field ends in a zero byte and empty ones are kept: "9\0\0" gives "9" and "".
            for (std::size_t end; (end = body.find('\0', start)) != std::string::npos; start = end + 1)
                fields.push_back(body.substr(start, end - start));
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_received.push_back(fields);
            }
            // Runs after the message is recorded and the lock released, so the responder may call
            // Message or Of.
            if (m_respond)
                m_respond(fields, s);
        }
        s.close(error);
    }
    // One frame, or false when none is whole yet (non-blocking) or the socket failed.
    bool ReadFrame(asio::ip::tcp::socket& s, std::string& body)
    {
        asio::error_code error;
        for (;;) {
            char chunk[4096];
            const std::size_t n = s.read_some(asio::buffer(chunk), error);
            // Ends the loop when nothing more is waiting, and also when the connection fails; both
            // leave it to the buffer whether a frame is whole.
            if (error)
                break;
            m_buffer.append(chunk, n);
        }
        if (m_buffer.size() < 4)
            return false;
        // The length comes high byte first: 00 00 01 02 is 258.
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_buffer[static_cast<size_t>(i)]);
        if (m_buffer.size() < 4 + length)
            return false;
        body = m_buffer.substr(4, length);
        // Bytes of a following frame stay in the buffer for the next call.
        m_buffer.erase(0, 4 + length);
        return true;
    }

    Responder m_respond;
    std::string m_serverVersion;
    std::mutex m_lock;
    std::vector<TwsFields> m_received;
    std::string m_buffer;
    std::atomic<bool> m_closed{false};
    // Declared last, so that it starts after the members Serve uses exist and is destroyed before
    // them.
    FakePeer m_peer;
};

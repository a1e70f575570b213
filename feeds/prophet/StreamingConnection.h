#pragma once

#include "feeds/prophet/LineSocket.h"

#include <cstdint>
#include <memory>
#include <string>

// One HTTP request over a CLineSocket whose reply is then read line by line as it arrives: the
// streaming connection keeps a POST open for as long as the vendor streams.
class CStreamingConnection {
public:
    static constexpr int kHeaderTries = 10;
    static constexpr int kLineCapacity = 4096;

    CStreamingConnection(std::string host, std::uint16_t port);

    // `line` without its "\r\n".
    void AddHeader(const std::string& line);
    // A POST when there is a body, else a GET; true when it went out and the reply headers were
    // read (or ten seconds passed without them).
    bool SendRequest(const std::string& path, const char* body, int length);
    // False when the connection is not open (text untouched) or the peer closed (text emptied);
    // else true with the line, or an empty text when every one-second try expired.
    bool ReadLine(std::string& text, int tries);
    bool SendText(const std::string& text);

private:
    std::string m_host;
    std::uint16_t m_port;
    std::string m_headers; // each line ends in "\r\n"
    std::unique_ptr<CLineSocket> m_socket;
};

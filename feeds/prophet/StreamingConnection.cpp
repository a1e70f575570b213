#include "feeds/prophet/StreamingConnection.h"

#include <vector>

CStreamingConnection::CStreamingConnection(std::string host, std::uint16_t port) : m_host(std::move(host)), m_port(port)
{
}

void CStreamingConnection::AddHeader(const std::string& line)
{
    // A header is one line: a line break inside it would add lines of the caller's choosing.
    if (line.find_first_of("\r\n") != std::string::npos)
        return;
    m_headers += line + "\r\n";
}

bool CStreamingConnection::SendRequest(const std::string& path, const char* body, int length)
{
    m_socket = std::make_unique<CLineSocket>(m_host, m_port);
    if (!m_socket->Connect())
        return false;
    const bool post = length != 0 && body != nullptr;
    const std::string head = std::string(post ? "POST " : "GET ") + path + " HTTP/1.1\r\n" + m_headers + "\r\n";
    if (!m_socket->SendString(head))
        return false;
    if (post && m_socket->Send(body, length) != length)
        return false;
    for (;;) {
        std::string line;
        if (!ReadLine(line, kHeaderTries))
            return false;
        if (line.empty())
            return true;
    }
}

bool CStreamingConnection::ReadLine(std::string& text, int tries)
{
    if (!m_socket || !m_socket->IsConnected())
        return false;
    std::vector<char> buffer(kLineCapacity);
    for (int i = 0; i < tries; ++i) {
        const int n = m_socket->ReadLine(buffer.data(), kLineCapacity, 1);
        if (n < 0) {
            text.clear();
            return false;
        }
        if (n > 0) {
            text.assign(buffer.data());
            return true;
        }
    }
    text.clear();
    return true;
}

bool CStreamingConnection::SendText(const std::string& text)
{
    return m_socket && m_socket->IsConnected() && m_socket->SendString(text);
}

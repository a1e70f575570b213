#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What one HTTP transfer brought back.
struct HttpResponse {
    long status = 0;   // the HTTP status, 0 when no reply arrived
    std::string body;  // at most the client's body cap
    std::string error; // why the transfer failed, empty on success
    // The reply's header fields in arrival order (of the last reply when redirected), at most
    // kMaxHeaders of them.
    std::vector<std::pair<std::string, std::string>> headers;
    static constexpr std::size_t kMaxHeaders = 100;

    // The value of the first header field of that name (case-insensitive); false when there is none.
    bool Header(const std::string& name, std::string& value) const;
};

// What a caller adds to one transfer.
struct HttpRequest {
    // Further header lines "Name: value"; "Name:" sends the field with an empty value. A line with
    // a line break refuses the transfer.
    std::vector<std::string> headers;
    // Asked about once a second while the transfer runs; false stops it (a failed transfer).
    std::function<bool()> keepGoing;
    // When set, the body is handed over here as it arrives instead of being kept (no body cap and
    // no total time-out then: keepGoing bounds the transfer); false stops the transfer.
    std::function<bool(const char* data, std::size_t size)> onBody;
};

// Limits of every transfer of a client.
struct HttpLimits {
    long connectSeconds = 30;             // to reach the server
    long totalSeconds = 120;              // for the whole transfer
    std::size_t maxBodyBytes = 64u << 20; // a longer reply fails
    int maxRedirects = 5;                 // only ever to the same host
    long lowSpeedSeconds = 0;             // not 0: a transfer that stalls this long fails
};

// The program's one HTTP client (libcurl): https only, with certificates verified; plain http is
// accepted for the loopback address alone, so that tests can speak to local fake servers.
// Redirects are followed only to the same host and scheme.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {});

    // False (with the response's error) when the URL is refused or the transfer fails; an HTTP
    // error status is a completed transfer and answers true.
    bool Get(const std::string& url, HttpResponse& response) const;
    bool Post(const std::string& url, const std::string& body, const std::string& contentType,
              HttpResponse& response) const;
    bool Get(const std::string& url, const HttpRequest& request, HttpResponse& response) const;
    bool Post(const std::string& url, const std::string& body, const std::string& contentType,
              const HttpRequest& request, HttpResponse& response) const;

    // Whether a URL may be fetched at all: https, or http to 127.0.0.1, ::1 or localhost.
    static bool IsAllowedUrl(const std::string& url);
    // Percent-encodes everything but the unreserved characters, so that a text is only ever one
    // query value.
    static std::string EncodeQueryValue(const std::string& text);

private:
    bool Transfer(const std::string& url, const std::string* body, const std::string& contentType,
                  const HttpRequest& request, HttpResponse& response) const;

    HttpLimits m_limits;
};

} // namespace platform

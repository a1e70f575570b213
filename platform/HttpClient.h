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
    // Header fields of the final reply, in arrival order (name, value without surrounding blanks).
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header field of that name (names compare without regard to case); false when the
    // reply has none.
    bool FindHeader(const std::string& name, std::string& value) const;
};

// Limits of every transfer of a client.
struct HttpLimits {
    long connectSeconds = 30;             // to reach the server
    long totalSeconds = 120;              // for the whole transfer
    std::size_t maxBodyBytes = 64u << 20; // a longer reply fails
    int maxRedirects = 5;                 // only ever to the same host
    long lowSpeedSeconds = 0;             // not 0: a transfer that stalls this long fails
    // Polled while a transfer runs; answering true stops it (the transfer then fails).
    std::function<bool()> stopRequested;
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

    // Whether a URL may be fetched at all: https, or http to 127.0.0.1, ::1 or localhost.
    static bool IsAllowedUrl(const std::string& url);

private:
    bool Transfer(const std::string& url, const std::string* body, const std::string& contentType,
                  HttpResponse& response) const;

    HttpLimits m_limits;
};

} // namespace platform

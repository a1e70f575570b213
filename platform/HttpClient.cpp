#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <strings.h>

namespace platform {

namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port; // the scheme's default when the URL names none
};

bool splitUrl(const std::string& url, UrlParts& parts)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    const bool ok = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = scheme;
        parts.host = host;
        if (curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            parts.port = port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return ok;
}

bool isLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

struct Sink {
    std::string* body;
    std::size_t cap;
    const std::function<bool(const char*, std::size_t)>* onBody;
    CURL* curl;
    bool overflowed = false;
    bool stopped = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (*sink->onBody) {
        // The body of a refusal is not the stream the caller waits for; a redirect's is dropped.
        long status = 0;
        curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400)
            return n;
        if (status < 400 && (*sink->onBody)(data, n))
            return n;
        sink->stopped = true;
        return 0;
    }
    if (sink->body->size() + n > sink->cap) {
        sink->overflowed = true;
        return 0; // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

// Keeps the header fields of the reply being read; a new status line (a redirect or an interim
// reply) starts them afresh.
size_t writeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos || headers->size() >= HttpResponse::kMaxHeaders)
        return n;
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    headers->emplace_back(line.substr(0, colon), value);
    return n;
}

struct Progress {
    const std::function<bool()>* keepGoing;
    bool stopped = false;
};

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* progress = static_cast<Progress*>(user);
    if (*progress->keepGoing && !(*progress->keepGoing)()) {
        progress->stopped = true;
        return 1;
    }
    return 0;
}

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpClient::HttpClient(HttpLimits limits) : m_limits(limits)
{
    initialiseOnce();
}

bool HttpClient::IsAllowedUrl(const std::string& url)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return false;
    return parts.scheme == "https" || (parts.scheme == "http" && isLoopback(parts.host));
}

std::string HttpClient::EncodeQueryValue(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

bool HttpResponse::Header(const std::string& name, std::string& value) const
{
    for (const auto& [field, text] : headers)
        if (strcasecmp(field.c_str(), name.c_str()) == 0) {
            value = text;
            return true;
        }
    return false;
}

bool HttpClient::Get(const std::string& url, HttpResponse& response) const
{
    return Transfer(url, nullptr, std::string(), HttpRequest{}, response);
}

bool HttpClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                      HttpResponse& response) const
{
    return Transfer(url, &body, contentType, HttpRequest{}, response);
}

bool HttpClient::Get(const std::string& url, const HttpRequest& request, HttpResponse& response) const
{
    return Transfer(url, nullptr, std::string(), request, response);
}

bool HttpClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                      const HttpRequest& request, HttpResponse& response) const
{
    return Transfer(url, &body, contentType, request, response);
}

bool HttpClient::Transfer(const std::string& url, const std::string* body, const std::string& contentType,
                          const HttpRequest& request, HttpResponse& response) const
{
    response = HttpResponse{};
    for (const std::string& line : request.headers)
        if (line.find_first_of("\r\n") != std::string::npos || line.find(':') == std::string::npos) {
            response.error = "A request header is not one line.";
            return false;
        }
    UrlParts first;
    if (!IsAllowedUrl(url) || !splitUrl(url, first)) {
        response.error = "The address is not allowed: only https addresses can be fetched.";
        return false;
    }
    std::string current = url;
    for (int hop = 0; hop <= m_limits.maxRedirects; ++hop) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            response.error = "The HTTP client could not start.";
            return false;
        }
        response.body.clear();
        response.headers.clear();
        Sink sink{&response.body, m_limits.maxBodyBytes, &request.onBody, curl.get()};
        Progress progress{&request.keepGoing};
        curl_slist* headers = nullptr;
        curl_easy_setopt(curl.get(), CURLOPT_URL, current.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
        if (m_limits.lowSpeedSeconds > 0) {
            curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
        }
        // A body streamed to the caller runs for as long as the caller wants it.
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, request.onBody ? 0L : m_limits.totalSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, writeHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response.headers);
        if (request.keepGoing) {
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &progress);
            curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        }
        if (body) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            if (!contentType.empty())
                headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        }
        for (const std::string& line : request.headers) {
            // curl sends a field with an empty value when it ends in ";" rather than ":".
            std::string field = line;
            if (field.back() == ':')
                field.back() = ';';
            headers = curl_slist_append(headers, field.c_str());
        }
        if (headers)
            curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
        const CURLcode code = curl_easy_perform(curl.get());
        curl_slist_free_all(headers);
        if (sink.overflowed) {
            response.error = "The reply is larger than allowed.";
            return false;
        }
        if (sink.stopped || progress.stopped) {
            curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
            response.error = "The transfer was stopped.";
            return false;
        }
        if (code != CURLE_OK) {
            // Names the connection only: the URL's path and query may carry account data.
            UrlParts at;
            splitUrl(current, at);
            response.error = std::string(curl_easy_strerror(code)) + " (connection to " + at.host +
                             (at.port.empty() ? std::string() : ":" + at.port) + ")";
            return false;
        }
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
        char* location = nullptr;
        if (response.status < 300 || response.status >= 400 ||
            curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return true;
        UrlParts next;
        if (!splitUrl(location, next) || next.host != first.host || next.scheme != first.scheme) {
            response.error = "The server redirected to another address, which is not followed.";
            return false;
        }
        current = location;
    }
    response.error = "Too many redirects.";
    return false;
}

} // namespace platform

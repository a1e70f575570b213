#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
};

bool splitUrl(const std::string& url, UrlParts& parts)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    const bool ok = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = scheme;
        parts.host = host;
    }
    curl_free(scheme);
    curl_free(host);
    return ok;
}

bool isLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

struct Sink {
    std::string* body;
    std::size_t cap;
    bool overflowed = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflowed = true;
        return 0; // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

std::string trimmed(std::string text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), [&](char c) { return blank(c); });
    return std::string(first, text.end());
}

// Header lines of each reply of a transfer; a status line starts the list afresh, so that the
// list holds the final reply's fields only.
size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();
        return n;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos && headers->size() < 256)
        headers->emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    return n;
}

int checkStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::function<bool()>*>(user);
    return (*stop)() ? 1 : 0;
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

bool HttpResponse::FindHeader(const std::string& name, std::string& value) const
{
    const auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [key, text] : headers)
        if (same(key, name)) {
            value = text;
            return true;
        }
    return false;
}

bool HttpClient::Get(const std::string& url, HttpResponse& response) const
{
    return Transfer(url, nullptr, std::string(), response);
}

bool HttpClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                      HttpResponse& response) const
{
    return Transfer(url, &body, contentType, response);
}

bool HttpClient::Transfer(const std::string& url, const std::string* body, const std::string& contentType,
                          HttpResponse& response) const
{
    response = HttpResponse{};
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
        Sink sink{&response.body, m_limits.maxBodyBytes};
        curl_slist* headers = nullptr;
        curl_easy_setopt(curl.get(), CURLOPT_URL, current.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, m_limits.totalSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, readHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response.headers);
        if (m_limits.lowSpeedSeconds > 0) {
            curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
        }
        if (m_limits.stopRequested) {
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, checkStop);
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &m_limits.stopRequested);
            curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        }
        if (body) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            if (!contentType.empty()) {
                headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
                curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
            }
        }
        const CURLcode code = curl_easy_perform(curl.get());
        curl_slist_free_all(headers);
        if (sink.overflowed) {
            response.error = "The reply is larger than allowed.";
            return false;
        }
        if (code != CURLE_OK) {
            response.error = curl_easy_strerror(code);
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

#include "feeds/prophet/ProphetDataClient.h"

#include "feeds/prophet/StringTokenizer.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstdio>

using platform::HttpClient;
using namespace feeds;

namespace {

constexpr std::size_t kMaxSizeHeader = 128;
constexpr std::array<int, 5> kPeriodMinutes = {1440, 10080, 43200, 129600, 518400};

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

bool readSize(const std::string& text, std::size_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string encodedList(const std::string& symbols)
{
    std::string out;
    CStringTokenizer tokens(symbols, ',');
    while (auto symbol = tokens.Next())
        out += (out.empty() ? "" : ",") + HttpClient::EncodeQueryValue(*symbol);
    return out;
}

} // namespace

CProphetDataClient::CProphetDataClient(std::string dataUrl, std::string license, std::string streamingUrl,
                                       platform::HttpLimits limits)
    : m_http(limits), m_dataUrl(withoutTrailingSlash(std::move(dataUrl))), m_license(std::move(license)),
      m_streamingUrl(std::move(streamingUrl))
{
}

void CProphetDataClient::SetAuthKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    m_authKey = key;
}

std::string CProphetDataClient::AuthKey() const
{
    std::lock_guard lock(m_lock);
    return m_authKey;
}

std::string CProphetDataClient::ErrorText() const
{
    std::lock_guard lock(m_lock);
    return m_errorText;
}

void CProphetDataClient::SetErrorText(const std::string& text)
{
    std::lock_guard lock(m_lock);
    m_errorText = text;
}

std::string CProphetDataClient::LastSymbols() const
{
    std::lock_guard lock(m_lock);
    return m_lastSymbols;
}

void CProphetDataClient::ResetReplies(const std::string& symbols)
{
    std::lock_guard lock(m_lock);
    m_replies.clear();
    m_currentSecurity = nullptr;
    m_currentItem = nullptr;
    m_itemIndex = 0;
    m_lastSymbols = symbols;
}

void CProphetDataClient::Append(std::unique_ptr<CSecurity> security)
{
    std::lock_guard lock(m_lock);
    m_replies.push_back(std::move(security));
}

int CProphetDataClient::SecurityCount() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_replies.size());
}

CSecurity* CProphetDataClient::SecurityAt(int index) const
{
    std::lock_guard lock(m_lock);
    return index >= 0 && index < static_cast<int>(m_replies.size()) ? m_replies[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

CSecurity* CProphetDataClient::FindSecurity(const std::string& vendorSymbol, int& index) const
{
    std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < m_replies.size(); ++i)
        if (m_replies[i]->VendorSymbol() == vendorSymbol) {
            index = static_cast<int>(i);
            return m_replies[i].get();
        }
    return nullptr;
}

CSecurity* CProphetDataClient::SelectSecurity(int index)
{
    m_currentSecurity = SecurityAt(index);
    m_itemIndex = 0;
    m_currentItem = m_currentSecurity ? m_currentSecurity->GetItem(0) : nullptr;
    return m_currentSecurity;
}

bool CProphetDataClient::NextItem()
{
    if (!m_currentSecurity)
        return false;
    ++m_itemIndex;
    m_currentItem = m_currentSecurity->GetItem(m_itemIndex);
    return m_currentItem != nullptr;
}

bool CProphetDataClient::RequestQuotes(const std::string& symbols, bool fundamental, const std::string& applicationId)
{
    ResetReplies(symbols);
    std::string path = "/servlet/PC?translate&quote=" + encodedList(symbols) +
                       "&authKey=" + HttpClient::EncodeQueryValue(AuthKey()) +
                       "&appID=" + HttpClient::EncodeQueryValue(applicationId);
    if (fundamental)
        path += "&fundamental";
    platform::HttpRequest request;
    request.headers = {"User-Agent: ProphetConnect/2.0", "User-Id:" + m_userId, "Product-Build:1",
                       "Product-License:" + m_license};
    request.keepGoing = m_keepGoing;
    platform::HttpResponse response;
    if (!m_http.Get(m_dataUrl + path, request, response)) {
        SetErrorText("Runtime exception while attempting to get quotes: " + response.error);
        return false;
    }
    if (response.status != 200) {
        SetErrorText("HTTP status: " + std::to_string(response.status));
        return false;
    }
    bool any = false;
    std::size_t position = 0;
    const std::string& body = response.body;
    while (position < body.size()) {
        const std::size_t newline = body.find('\n', position);
        const std::size_t stop = newline == std::string::npos ? body.size() : newline;
        const std::string line = body.substr(position, stop - position);
        position = stop + 1;
        if (line.empty() || line == "\r")
            continue;
        Append(std::make_unique<CQuoteSecurity>(line));
        any = true;
    }
    return any;
}

std::string CProphetDataClient::BarPath(const std::string& symbol, long long start, long long end, int minutes,
                                        int flags, const std::string& applicationId, const std::string& extra) const
{
    char startText[32];
    char endText[32];
    if (end == 0 && start > 0)
        std::snprintf(startText, sizeof startText, "%lldD", start);
    else
        std::snprintf(startText, sizeof startText, "%.0f", static_cast<double>(start) * 1000.0);
    std::snprintf(endText, sizeof endText, "%.0f", static_cast<double>(end) * 1000.0);
    std::string path = std::string("/servlet/SPX?tag&bars") + "&start=" + startText + "&end=" + endText +
                       "&interval=" + std::to_string(minutes) + "&authKey=" + HttpClient::EncodeQueryValue(AuthKey()) +
                       "&symbol=" + HttpClient::EncodeQueryValue(symbol) +
                       "&appID=" + HttpClient::EncodeQueryValue(applicationId);
    if (!extra.empty())
        path += "&" + extra;
    if (flags & kBarsIncludeAfterHours)
        path += "&includeAH";
    if (!(flags & kBarsPadding))
        path += "&noPadding";
    if (flags & kBarsChronological)
        path += "&chronOrder";
    if (flags & kBarsZlib)
        path += "&compress=zlib";
    if (!(flags & kBarsBarSoFar))
        path += "&noBarSoFar";
    if (flags & kBarsAdjustTimestamps)
        path += "&adjustTimestamps";
    return path;
}

bool CProphetDataClient::DownloadBars(const std::string& symbol, long long start, long long end, int minutes, int flags,
                                      const std::string& applicationId, const std::string& extra)
{
    platform::HttpRequest request;
    request.headers = {"User-Agent: ProphetConnect/2.0", "User-Id:" + m_userId, "Product-Build:4",
                       "Product-License:" + m_license, "Accept-Encoding: deflate"};
    request.keepGoing = m_keepGoing;
    platform::HttpResponse response;
    if (!m_http.Get(m_dataUrl + BarPath(symbol, start, end, minutes, flags, applicationId, extra), request, response)) {
        SetErrorText("Runtime exception while attempting to get bars: " + response.error);
        return false;
    }
    if (response.status != 200) {
        SetErrorText("HTTP status: " + std::to_string(response.status));
        return false;
    }
    std::string text;
    std::size_t length = 0;
    if (!response.Header("Content-Length", text) || !readSize(text, length)) {
        SetErrorText("Couldn't read Content-Length header");
        return false;
    }
    if (response.body.size() != length) {
        SetErrorText("Couldn't read Content-Length bytes");
        return false;
    }
    std::string body = std::move(response.body);
    if (flags & kBarsZlib) {
        std::size_t size = 0;
        if (!response.Header("Uncompressed-Size", text) || text.size() > kMaxSizeHeader || !readSize(text, size)) {
            SetErrorText("Can't read Uncompressed-Size header");
            return false;
        }
        if (size > kMaxInflatedBytes) {
            SetErrorText("Couldn't allocate inflate buffer");
            return false;
        }
        std::string inflated(size, '\0');
        uLongf produced = static_cast<uLongf>(size);
        // The output never grows beyond the announced (and capped) size: more is an error.
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &produced,
                       reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size())) != Z_OK) {
            SetErrorText("uncompress failed");
            return false;
        }
        inflated.resize(produced);
        body = std::move(inflated);
    }
    Append(std::make_unique<CBarSecurity>(body));
    return true;
}

bool CProphetDataClient::RequestBars(const std::string& symbols, long long start, long long end, int minutes, int flags,
                                     const std::string& applicationId, const std::string& extra)
{
    ResetReplies(symbols);
    SetErrorText({});
    CStringTokenizer tokens(symbols, ',');
    while (auto symbol = tokens.Next())
        if (!DownloadBars(*symbol, start, end, minutes, flags, applicationId, extra))
            return false;
    return true;
}

bool CProphetDataClient::RequestBarsByPeriod(const std::string& symbols, long long start, long long end, int period,
                                             int flags, const std::string& applicationId, const std::string& extra)
{
    const int minutes = period >= 0 && period < static_cast<int>(kPeriodMinutes.size())
                            ? kPeriodMinutes[static_cast<size_t>(period)]
                            : kPeriodMinutes[0];
    return RequestBars(symbols, start, end, minutes, flags, applicationId, extra);
}

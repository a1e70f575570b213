#pragma once

#include "feeds/prophet/Security.h"
#include "platform/HttpClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace feeds {

// Flag bits of a bar request.
inline constexpr int kBarsIncludeAfterHours = 1 << 1;
inline constexpr int kBarsPadding = 1 << 0; // clear: "&noPadding"
inline constexpr int kBarsChronological = 1 << 2;
inline constexpr int kBarsBarSoFar = 1 << 5; // clear: "&noBarSoFar"
inline constexpr int kBarsZlib = 1 << 6;
inline constexpr int kBarsAdjustTimestamps = 1 << 7;

// The largest inflated bar body accepted (400,000 bars and their header fit well below it).
inline constexpr std::size_t kMaxInflatedBytes = 32u << 20;

} // namespace feeds

// Asks the Prophet data server for quote snapshots and bar histories and keeps the replies as a
// list of securities, walked with a cursor. The streaming worker matches streamed lines against
// the same list. The list and the texts are guarded, so the worker and the source may share it.
class CProphetDataClient {
public:
    // dataUrl and streamingUrl: the servers' addresses (https; http only to this machine).
    CProphetDataClient(std::string dataUrl, std::string license, std::string streamingUrl,
                       platform::HttpLimits limits = {});

    void SetAuthKey(const std::string& key);
    std::string AuthKey() const;
    const std::string& License() const { return m_license; }
    const std::string& StreamingUrl() const { return m_streamingUrl; }
    // Asked about once a second during a download; false stops it.
    void SetKeepGoing(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }

    // True when at least one reply line arrived.
    bool RequestQuotes(const std::string& symbols, bool fundamental, const std::string& applicationId);
    // False when a download failed (ErrorText says why); one request per comma-separated symbol.
    bool RequestBars(const std::string& symbols, long long start, long long end, int minutes, int flags,
                     const std::string& applicationId, const std::string& extra);
    // Period index 0 daily, 1 weekly, 2 monthly, 3 quarterly, 4 yearly.
    bool RequestBarsByPeriod(const std::string& symbols, long long start, long long end, int period, int flags,
                             const std::string& applicationId, const std::string& extra);

    // The security at that place of the reply list (null past the end), its first item current.
    CSecurity* SelectSecurity(int index);
    bool NextItem();
    CMarketItem* CurrentItem() const { return m_currentItem; }
    CSecurity* CurrentSecurity() const { return m_currentSecurity; }

    // ---- for the streaming worker ----
    int SecurityCount() const;
    // The listed security whose vendor symbol is `vendorSymbol` and its place, or null.
    CSecurity* FindSecurity(const std::string& vendorSymbol, int& index) const;
    CSecurity* SecurityAt(int index) const;
    std::string LastSymbols() const;

    std::string ErrorText() const;
    void SetErrorText(const std::string& text);

    // The path of a bar request (without the server's address).
    std::string BarPath(const std::string& symbol, long long start, long long end, int minutes, int flags,
                        const std::string& applicationId, const std::string& extra) const;

private:
    void ResetReplies(const std::string& symbols);
    void Append(std::unique_ptr<CSecurity> security);
    bool DownloadBars(const std::string& symbol, long long start, long long end, int minutes, int flags,
                      const std::string& applicationId, const std::string& extra);

    platform::HttpClient m_http;
    std::string m_dataUrl;
    std::string m_license;
    std::string m_streamingUrl;
    std::string m_userId; // always empty
    std::function<bool()> m_keepGoing;

    mutable std::mutex m_lock; // the texts below and the reply list
    std::string m_authKey;
    std::string m_errorText;
    std::string m_lastSymbols;
    std::vector<std::unique_ptr<CSecurity>> m_replies;

    // The cursor (the caller's thread only).
    CSecurity* m_currentSecurity = nullptr;
    int m_itemIndex = 0;
    CMarketItem* m_currentItem = nullptr;
};

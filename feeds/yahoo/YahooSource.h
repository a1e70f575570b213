#pragma once

#include "feeds/source/DataSourceBase.h"
#include "platform/HttpClient.h"

#include <string>
#include <vector>

namespace feeds {

// Codes of the history-CSV source.
inline constexpr short kYahooNotSupported = -15000;
inline constexpr short kYahooNoInternet = -15001;
inline constexpr short kYahooOpenFailed = -15002;
inline constexpr short kYahooServerError = -15003;
inline constexpr short kYahooBadReply = -15004;
inline constexpr short kYahooTruncated = -15005;
inline constexpr short kYahooUnknownSymbol = -15006;

// One parsed line of the history CSV with the working values of the split adjustment.
struct YahooEntry {
    CStreamBar bar;
    double adjustedClose = 0;
    double ratio = 0;
    double difference = 0;
    double factor = 1;
    double upper = 0.2;
    double lower = -0.1;
};

} // namespace feeds

// Daily, weekly and monthly history downloaded as a CSV file from a history server, on the
// caller's thread; prices are adjusted for splits with the file's adjusted-close column. It has
// no streams.
class CYahooSource : public CDataSourceBase {
public:
    // baseUrl: the history server's address, ending with "/" (a setting).
    explicit CYahooSource(std::string baseUrl, platform::HttpLimits limits = {});

    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short RequestHistory(const CHistoryRequestArgs& request) override;
    short AddStream(const CStreamRequestArgs&) override { return feeds::kYahooNotSupported; }
    short RemoveStream(long) override { return feeds::kYahooNotSupported; }
    void StopAllStreams() override {}
    short StopStreaming() override { return feeds::kYahooNotSupported; }
    std::string ServerAddress() const override { return m_baseUrl; }

    std::string BuildHistoryUrl(const std::string& symbol, int periodicity, foundation::DateTime start,
                                foundation::DateTime end) const;
    // Reads the CSV text into entries (file order); 0, or kYahooBadReply.
    short ReadHistoryCsv(const std::string& text, long dataId, const std::string& symbol,
                         std::vector<feeds::YahooEntry>& entries);
    static void AdjustPrices(std::vector<feeds::YahooEntry>& entries);
    static double SnapRatio(double x);

protected:
    const char* SourceName() const override { return "Yahoo"; }

private:
    short CheckInternet() const;
    short OpenHistoryUrl(const std::string& url, std::string& body) const;

    std::string m_baseUrl;
    platform::HttpClient m_http;
};
